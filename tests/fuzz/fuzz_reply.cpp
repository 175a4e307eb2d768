// Building a reply: database text made into a field holds only Latin-1 and no
// separator or framing byte; the reply is framed once, the checksum the sum
// of the bytes before it, and read back whole by the framer on the other side.
#include "fuzzcheck.h"
#include "protocol/packet.h"
#include "timingtext/wiretext.h"
#include "serial/packetframer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

namespace {

QString textFrom(FuzzedDataProvider &input, std::size_t maxLength)
{
    // Two bytes a character: Latin-1, beyond it and lone surrogates all occur.
    const std::string raw = input.ConsumeRandomLengthString(maxLength * 2);
    QString text;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const char16_t high = static_cast<unsigned char>(raw[i]);
        const char16_t low = static_cast<unsigned char>(raw[i + 1]);
        // Mostly Latin-1, as names are.
        text.append(QChar(high % 4 == 0 ? char16_t(high << 8 | low) : low));
    }
    return text;
}

quint32 byteSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (const char byte : bytes)
        sum += static_cast<unsigned char>(byte);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    using FuzzSupport::visible;
    FuzzedDataProvider input(bytes, size);
    const bool withChecksum = input.ConsumeBool();
    const QString rawCommand = textFrom(input, 4);
    const QString rawData = textFrom(input, 2048);
    const QString command = WireText::field(rawCommand);
    const QString data = WireText::field(rawData);

    // Latin-1 only, once converted; converting again changes nothing.
    const QString rawOnWire = WireText::latin1(rawData);
    FUZZ_CHECK(std::all_of(rawOnWire.cbegin(), rawOnWire.cend(), [](QChar c) { return c.unicode() <= 0xFF; }),
               visible(rawOnWire.toUtf8()));
    FUZZ_CHECK(WireText::latin1(rawOnWire) == rawOnWire, visible(rawOnWire.toUtf8()));
    // A field never holds the separator, a framing byte or a line end.
    for (const QChar c : data) {
        const char16_t code = c.unicode();
        FUZZ_CHECK(code <= 0xFF && code != u',' && !(code >= 0x01 && code <= 0x04) && code != u'\r'
                       && code != u'\n',
                   visible(data.toLatin1()));
    }

    const QByteArray reply = HytekPacket::buildReply(command, data, withChecksum);
    const qsizetype commandBytes = command.size();
    const qsizetype dataBytes = data.size();
    const qsizetype trailer = withChecksum ? 1 + 4 + 8 : 0;
    FUZZ_CHECK(reply.size() == 1 + commandBytes + 1 + dataBytes + trailer + 1, visible(reply));
    FUZZ_CHECK(reply.front() == HytekPacket::kStartOfHeader && reply.back() == HytekPacket::kEndOfTransmission,
               visible(reply));
    FUZZ_CHECK(reply.at(1 + commandBytes) == HytekPacket::kStartOfText, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kStartOfHeader) == 1, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kStartOfText) == 1, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kEndOfText) == (withChecksum ? 1 : 0), visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kEndOfTransmission) == 1, visible(reply));
    // The field goes out byte for byte.
    FUZZ_CHECK(reply.mid(2 + commandBytes, dataBytes) == data.toLatin1(), visible(reply));

    if (withChecksum) {
        const qsizetype digitsAt = reply.size() - 1 - 8;
        FUZZ_CHECK(reply.mid(digitsAt - 5, 5) == QByteArray("\x03" "CHK="), visible(reply));
        const QByteArray digits = reply.mid(digitsAt, 8);
        bool isHex = false;
        const quint32 written = digits.toUInt(&isHex, 16);
        FUZZ_CHECK(isHex && digits == digits.toUpper(), visible(reply));
        FUZZ_CHECK(written == byteSum(reply.first(digitsAt)), visible(reply));
    }

    // The timing system's framer finds exactly this packet.
    PacketFramer framer;
    FUZZ_CHECK(framer.feed(reply) == QList<QByteArray>{reply}, visible(reply));
    return 0;
}
