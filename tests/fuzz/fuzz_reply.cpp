// Building a reply: framed once, text in Latin-1, the checksum the sum of the
// bytes before it, and read back whole by the framer on the other side.
#include "fuzzcheck.h"
#include "protocol/packet.h"
#include "protocol/replyvalues.h"
#include "serial/packetframer.h"

#include <fuzzer/FuzzedDataProvider.h>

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

// Characters the reply holds: a surrogate pair is one.
qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return count;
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
    const QString command = ReplyValues::withoutFramingCharacters(textFrom(input, 4));
    const QString data = ReplyValues::withoutFramingCharacters(textFrom(input, 2048));

    const QByteArray reply = HytekPacket::buildReply(command, data, withChecksum);
    const qsizetype commandBytes = characterCount(command);
    const qsizetype dataBytes = characterCount(data);
    const qsizetype trailer = withChecksum ? 1 + 4 + 8 : 0;
    FUZZ_CHECK(reply.size() == 1 + commandBytes + 1 + dataBytes + trailer + 1, visible(reply));
    FUZZ_CHECK(reply.front() == HytekPacket::kStartOfHeader && reply.back() == HytekPacket::kEndOfTransmission,
               visible(reply));
    FUZZ_CHECK(reply.at(1 + commandBytes) == HytekPacket::kStartOfText, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kStartOfHeader) == 1, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kStartOfText) == 1, visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kEndOfText) == (withChecksum ? 1 : 0), visible(reply));
    FUZZ_CHECK(reply.count(HytekPacket::kEndOfTransmission) == 1, visible(reply));
    // Characters beyond Latin-1 go out as "?", those within it unchanged.
    const QByteArray dataOnWire = reply.mid(2 + commandBytes, dataBytes);
    if (dataBytes == data.size()) {
        for (qsizetype i = 0; i < data.size(); ++i) {
            const char16_t c = data.at(i).unicode();
            FUZZ_CHECK(static_cast<unsigned char>(dataOnWire.at(i)) == (c <= 0xFF ? c : u'?'), visible(reply));
        }
    }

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
