#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The outcome of one statement, its rows read completely, so a caller may run
// further statements while it walks them.
struct StatementResult
{
    bool ok = false;             // the statement ran
    QList<QVariantList> rows;    // every row, columns in select order; NULL as an invalid QVariant

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    // The value at row and column; an invalid QVariant (reads as 0 or empty)
    // when there is no such row or column.
    QVariant value(qsizetype row, qsizetype column) const;
};

// Runs statements with bound values ("?" placeholders). The protocol engine is
// handed one instead of reaching for the process-wide connection, so it can
// own a connection on its own thread and tests can hand it another.
class StatementRunner
{
public:
    virtual ~StatementRunner() = default;
    // A failed statement gives ok == false and no rows. Values must match the
    // placeholders in number.
    virtual StatementResult run(const QString &sql, const QVariantList &values = {}) = 0;
};
