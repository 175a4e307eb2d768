#pragma once

#include <QString>

// Text as it goes onto the serial line: one Latin-1 byte a character, fields
// separated by commas. The timing system prints names on the photo-finish
// image and in its results, so a name keeps every letter Latin-1 has and the
// others become the closest Latin letters rather than question marks.
namespace WireText {

// The text in NFC with every character Latin-1 has kept as it is; a run of
// other characters is romanised by ICU (Cyrillic by the BGN/PCGN system of
// its language, Greek by UNGEGN, other scripts by ICU's Any-Latin) and folded
// to ASCII ("Ł" -> "L", "Ярослава" -> "Yaroslava"). What has no Latin form
// (an emoji) becomes one "?". Every character of the result is at most 0xFF.
// Safe to call from any thread.
QString latin1(const QString &text);

// Database text as one field of reply data: latin1(), then the bytes that
// frame a packet (0x01 to 0x04) and the line ends of reply data (CR, LF)
// become spaces, and so does the field separator (see the .cpp for why).
QString field(const QString &databaseText);

} // namespace WireText
