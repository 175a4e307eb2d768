#pragma once

#include <QByteArray>
#include <optional>

// The packet layout of the Hytek serial line as the timing system writes it,
// kept apart from the program's own code so the bench checks the program
// from the outside.
namespace HytekWire {

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;

// 0x01, command, 0x02, data, 0x04.
QByteArray request(const QByteArray &command, const QByteArray &data);

struct Reply
{
    QByteArray command;
    QByteArray data;
    bool hasChecksum = false;
    bool checksumOk = false;   // meaningful only with hasChecksum
};

// Length of the first whole packet at the start of `buffer` (up to and
// including its 0x04), or 0 while the packet is still incomplete.
qsizetype packetLength(const QByteArray &buffer);

// Splits one reply packet; nullopt when it is not 0x01 ... 0x02 ... 0x04 or
// its checksum part is malformed.
std::optional<Reply> parseReply(const QByteArray &packet);

// Seconds a packet of `bytes` takes on a line at `baud` with 10 bits a byte
// (start bit, eight data bits, stop bit).
double wireSeconds(qsizetype bytes, int baud = 9600);

} // namespace HytekWire
