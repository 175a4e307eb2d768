#include "hytekwire.h"

namespace HytekWire {

QByteArray request(const QByteArray &command, const QByteArray &data)
{
    QByteArray packet;
    packet.reserve(command.size() + data.size() + 3);
    packet += SOH;
    packet += command;
    packet += STX;
    packet += data;
    packet += EOT;
    return packet;
}

qsizetype packetLength(const QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf(EOT);
    return end < 0 ? 0 : end + 1;
}

std::optional<Reply> parseReply(const QByteArray &packet)
{
    if (packet.size() < 3 || packet.front() != SOH || packet.back() != EOT)
        return std::nullopt;
    const qsizetype separator = packet.indexOf(STX);
    if (separator < 0)
        return std::nullopt;

    Reply reply;
    reply.command = packet.mid(1, separator - 1);
    const qsizetype trailer = packet.indexOf(ETX, separator);
    if (trailer < 0) {
        reply.data = packet.mid(separator + 1, packet.size() - separator - 2);
        return reply;
    }

    // 0x03 "CHK=" and eight hexadecimal digits: the sum of every byte up to
    // and including the "=".
    reply.data = packet.mid(separator + 1, trailer - separator - 1);
    reply.hasChecksum = true;
    const QByteArray checksumPart = packet.mid(trailer + 1, packet.size() - trailer - 2);
    if (checksumPart.size() != 12 || !checksumPart.startsWith("CHK="))
        return std::nullopt;
    bool ok = false;
    const quint32 stated = checksumPart.mid(4).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    quint32 sum = 0;
    for (qsizetype i = 0; i < trailer + 5; ++i)
        sum += static_cast<quint8>(packet.at(i));
    reply.checksumOk = sum == stated && checksumPart.mid(4) == checksumPart.mid(4).toUpper();
    return reply;
}

double wireSeconds(qsizetype bytes, int baud)
{
    return static_cast<double>(bytes) * 10.0 / baud;
}

} // namespace HytekWire
