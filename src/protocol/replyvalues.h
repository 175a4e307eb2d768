#pragma once

#include "database/statementrunner.h"
#include "database/statementvalues.h"
#include "timingtext/wiretext.h"

#include <QDate>
#include <QString>
#include <QVariant>

// Small conversions shared by the reply builders that read the competition
// database: how a number is bound and written, and how a column is read.
namespace ReplyValues {

using StatementValues::unsignedBound;

inline QString unsignedText(int number)
{
    return QString::number(static_cast<quint32>(number));
}

// A column as an integer; NULL, a missing row or a value that does not
// convert reads as 0.
inline int intAt(const StatementResult &result, qsizetype row, qsizetype column)
{
    return result.value(row, column).toInt();
}

// A column as text, safe to put into reply data as one field (see
// WireText::field); NULL or a missing row reads as the empty text.
inline QString textAt(const StatementResult &result, qsizetype row, qsizetype column)
{
    return WireText::field(result.value(row, column).toString());
}

// The year of a date column as written in replies. A NULL date has no year
// of its own; it is written as the year the date type reports for a null date.
inline QString yearAt(const StatementResult &result, qsizetype row, qsizetype column)
{
    return QString::number(result.value(row, column).toDate().year());
}

} // namespace ReplyValues
