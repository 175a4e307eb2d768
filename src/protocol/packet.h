#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Layout of the Hytek packets on the serial line: 0x01, command, 0x02, data,
// optionally 0x03 "CHK=" and eight hexadecimal digits, then 0x04. Text is
// Latin-1, one byte per character.
namespace HytekPacket {

constexpr char kStartOfHeader = 0x01;
constexpr char kStartOfText = 0x02;
constexpr char kEndOfText = 0x03;
constexpr char kEndOfTransmission = 0x04;

// One reply packet. Text goes out as WireText::latin1() writes it (a name
// outside Latin-1 romanised, "?" where nothing fits). With a checksum the
// packet carries 0x03 "CHK=" and the 32-bit sum of all bytes before the
// digits, as they go out, as eight upper-case hexadecimal digits.
QByteArray buildReply(const QString &command, const QString &data, bool withChecksum);

// Checks a framed request (longer than 4 bytes, 0x01 first, 0x04 last, a 0x02
// somewhere) and splits it into command and data. Control bytes 0x03 and 0x04
// are skipped; bytes after a 0x03 still count as data. False, with command and
// data untouched, when the packet fails the checks.
bool splitRequest(const QByteArray &packet, QString &command, QString &data);

// The fields of request data: split at every ",", empty fields kept.
QStringList splitFields(const QString &data);

} // namespace HytekPacket
