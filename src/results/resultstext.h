#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

// How the text of "REM" and "RFL" results is read: pure functions, so the
// reading can be checked apart from the database.
namespace ResultsText {

// Whether the text is one or more of the digits 0 to 9 and nothing else.
bool isDigits(QStringView text);

// The lines of results data: CR ends a line, LF is taken as well; empty lines
// are dropped.
QStringList splitLines(const QString &data);

// Whether a time text holds a time at all: "DNF", "DNS", "DQ" or an empty
// text do not, and are never stored as a time.
bool holdsTime(const QString &timeText);

// The time as a plain decimal text with exactly the digits the timing system
// sent (1:02:03.40 gives 3723.40; whole seconds of any length are reckoned
// exactly); the empty text when the text holds no time.
QString timeAsDecimalText(const QString &timeText);

// The time in seconds as a double (0 for a text without a time).
double secondsOfTime(const QString &timeText);

// "PHM" for a time given to tenths (10.5, 1:05.3), "PHF" for any other.
QString timingKind(const QString &timeText);

// The wind of a heat as a numeric text ("+0.8M/S" gives "+0.8"), or NULL (an
// invalid QVariant) when the text holds no plain number.
QVariant windValue(const QString &windText);

} // namespace ResultsText
