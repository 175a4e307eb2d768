// Splitting a request packet into command and data, and data into fields.
#include "fuzzcheck.h"
#include "protocol/packet.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// True when any character is one of the four framing bytes 0x01 to 0x04, which split text must
// never hold.
bool holdsControlByte(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x01 && c.unicode() <= 0x04)
            return true;
    }
    return false;
}

// Turns framing bytes into spaces in the copy it was given, so the built packet's only framing
// bytes are the ones added around the parts.
QByteArray withoutControlBytes(QByteArray bytes)
{
    for (char &byte : bytes) {
        if (byte >= 0x01 && byte <= 0x04)
            byte = ' ';
    }
    return bytes;
}

void checkFields(const QString &data)
{
    const QStringList fields = HytekPacket::splitFields(data);
    // Empty fields are kept, so ,a, gives three fields with an empty one at each end, and joining
    // them back gives the data again.
    FUZZ_CHECK(fields.size() == data.count(QLatin1Char(',')) + 1, data);
    FUZZ_CHECK(fields.join(QLatin1Char(',')) == data, data);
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
    const QByteArray packet(reinterpret_cast<const char *>(bytes), qsizetype(size));

    // Any bytes: either refused untouched, or split into text free of the
    // bytes that frame a packet.
    QString command = QStringLiteral("untouched");
    QString data = QStringLiteral("untouched");
    const bool accepted = HytekPacket::splitRequest(packet, command, data);
    // The shape the splitter must accept, and nothing else: more than 4 bytes, start-of-header
    // first, end-of-transmission last, and a start-of-text anywhere.
    const bool wellFormed = packet.size() > 4 && packet.front() == HytekPacket::kStartOfHeader
        && packet.back() == HytekPacket::kEndOfTransmission && packet.contains(HytekPacket::kStartOfText);
    FUZZ_CHECK(accepted == wellFormed, visible(packet));
    if (!accepted) {
        FUZZ_CHECK(command == QLatin1String("untouched") && data == QLatin1String("untouched"), visible(packet));
    } else {
        FUZZ_CHECK(!holdsControlByte(command) && !holdsControlByte(data), visible(packet));
        // Header, start-of-text and end byte take at least three bytes, so command and data
        // together cannot exceed what remains.
        FUZZ_CHECK(command.size() + data.size() <= packet.size() - 3, visible(packet));
        checkFields(data);
    }

    // A packet built from a command and data without framing bytes gives
    // them back, also behind a checksum trailer.
    FuzzedDataProvider input(bytes, size);
    // The same bytes are read again from the start, now as the parts of a packet, with up to 8
    // bytes of command.
    const QByteArray partCommand = withoutControlBytes(QByteArray::fromStdString(input.ConsumeRandomLengthString(8)));
    const bool checksummed = input.ConsumeBool();
    const QByteArray partData = withoutControlBytes(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));
    QByteArray built = "\x01" + partCommand + "\x02" + partData;
    // The digits are fixed and need not match the byte sum, yet the packet must still split into
    // the same command and data.
    if (checksummed)
        built += "\x03" "CHK=0000ABCD";
    built += "\x04";
    // Empty command and data give only three bytes, and one byte in either gives four; both are
    // too short to be accepted, so they are skipped.
    if (built.size() > 4) {
        FUZZ_CHECK(HytekPacket::splitRequest(built, command, data), visible(built));
        FUZZ_CHECK(command == QString::fromLatin1(partCommand), visible(built));
        FUZZ_CHECK(data == QString::fromLatin1(partData), visible(built));
        checkFields(data);
    }
    return 0;
}
