#include "packet.h"

#include "timingtext/wiretext.h"

#include <cctype>

namespace HytekPacket {

namespace {

// Latin-1 bytes of a text, as WireText::latin1() makes them (names outside
// Latin-1 romanised, "?" where nothing fits).
void appendLatin1(QByteArray &bytes, const QString &text)
{
    bytes.append(WireText::latin1(text).toLatin1());
}

quint32 byteSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (const char byte : bytes)
        sum += static_cast<unsigned char>(byte);
    return sum;
}

// A timing system that checksums its requests ends them with 0x03, "CHK=" and
// eight hexadecimal digits. Nothing verifies that checksum, but it must not
// end up in the data: glued to the last field it would turn the last runner's
// time or a heat number into something else. Other bytes after 0x03 stay data.
qsizetype endOfRequestContent(const QByteArray &packet)
{
    constexpr qsizetype kTrailerSize = 1 + 4 + 8 + 1; // 0x03, "CHK=", digits, 0x04
    if (packet.size() < kTrailerSize + 2)
        return packet.size();
    const qsizetype etx = packet.size() - kTrailerSize;
    if (packet.at(etx) != kEndOfText || packet.mid(etx + 1, 4) != "CHK=")
        return packet.size();
    for (const char digit : packet.mid(etx + 5, 8)) {
        if (!std::isxdigit(static_cast<unsigned char>(digit)))
            return packet.size();
    }
    return etx;
}

} // namespace

QByteArray buildReply(const QString &command, const QString &data, bool withChecksum)
{
    QByteArray packet;
    packet.reserve(command.size() + data.size() + 16);
    packet.append(kStartOfHeader);
    appendLatin1(packet, command);
    packet.append(kStartOfText);
    appendLatin1(packet, data);
    if (withChecksum) {
        packet.append(kEndOfText);
        packet.append("CHK=");
        packet.append(QByteArray::number(byteSum(packet), 16).rightJustified(8, '0').toUpper());
    }
    packet.append(kEndOfTransmission);
    return packet;
}

bool splitRequest(const QByteArray &packet, QString &command, QString &data)
{
    if (packet.size() <= 4 || packet.front() != kStartOfHeader
        || packet.back() != kEndOfTransmission || !packet.contains(kStartOfText)) {
        return false;
    }

    QString commandText;
    QString dataText;
    bool inData = false;
    for (const char byte : packet.first(endOfRequestContent(packet))) {
        switch (byte) {
        case kStartOfHeader:
            inData = false;
            break;
        case kStartOfText:
            inData = true;
            break;
        case kEndOfText:
        case kEndOfTransmission:
            break;
        default:
            (inData ? dataText : commandText).append(QLatin1Char(byte));
            break;
        }
    }
    command = commandText;
    data = dataText;
    return true;
}

QStringList splitFields(const QString &data)
{
    return data.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

} // namespace HytekPacket
