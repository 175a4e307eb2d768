#pragma once

#include <QString>

// The fixed texts the engine answers with, in one place: the timing system
// compares them byte for byte.
namespace ReplyTexts {

// Nothing found: start lists, schedule steps, and REM results not stored.
inline const QString kNotFound = QStringLiteral("NOK");
// More than one competitor matches an IRQ look-up; also its reply command.
inline const QString kAmbiguous = QStringLiteral("AMB");
// No competitor matches an IDM or IRQ look-up.
inline const QString kNoCompetitor = QStringLiteral("0,,,,,\r");

} // namespace ReplyTexts
