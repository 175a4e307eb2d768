#pragma once

#include <QVariant>

// How values are bound into the statements on the competition database.
namespace StatementValues {

// Numbers travel as unsigned 32-bit values: a negative request number becomes
// its large unsigned equivalent. Bound as a 64-bit integer (the statements
// cast the placeholder to bigint), so such a number matches nothing instead
// of overflowing the integer column's type and failing the statement.
inline QVariant unsignedBound(int number)
{
    return QVariant(static_cast<qint64>(static_cast<quint32>(number)));
}

} // namespace StatementValues
