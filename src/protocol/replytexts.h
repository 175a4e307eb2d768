#pragma once

#include <QString>

// The fixed texts the engine answers with and signs its rows with, in one
// place: the timing system and the other programs compare them byte for byte.
namespace ReplyTexts {

// Nothing found: start lists, schedule steps, and REM results not stored.
inline const QString kNotFound = QStringLiteral("NOK");
// More than one competitor matches an IRQ look-up; also its reply command.
inline const QString kAmbiguous = QStringLiteral("AMB");
// No competitor matches an IDM or IRQ look-up.
inline const QString kNoCompetitor = QStringLiteral("0,,,,,\r");
// How this program names itself in the rows it writes.
inline const QString kSystemName = QStringLiteral("hytek emulator");

} // namespace ReplyTexts
