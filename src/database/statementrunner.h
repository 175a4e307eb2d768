#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Why a statement failed.
enum class StatementFailure {
    None,
    // The server refused the statement for what it is (a value it cannot
    // take, an exception raised by a function): sending it again fails again.
    Refused,
    // The statement did not complete: the server could not be reached, the
    // connection died under it, or the server cancelled it (statement
    // time-out, shutting down). It may succeed later; whether one that was
    // sent took effect is unknown.
    NotCompleted,
};

// What run() does when the connection turns out dead under a statement.
enum class AfterLostConnection {
    // Reconnect and run the statement once more: for statements that only read.
    Repeat,
    // Report it as not completed: a write whose outcome is unknown must not
    // be repeated blindly.
    GiveUp,
};

// The outcome of one statement, its rows read completely, so a caller may run
// further statements while it walks them.
struct StatementResult
{
    bool ok = false;             // the statement ran
    StatementFailure failure = StatementFailure::None;
    QList<QVariantList> rows;    // every row, columns in select order; NULL as an invalid QVariant
    QString errorText;           // when it failed: why, in the server's words where it said so

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    // The value at row and column; an invalid QVariant (reads as 0 or empty)
    // when there is no such row or column.
    QVariant value(qsizetype row, qsizetype column) const;
};

// Transaction control, run through StatementRunner::run() as fixed texts
// without values, so every runner sees every round trip.
namespace Transaction {
inline const QString kBegin = QStringLiteral("BEGIN");
inline const QString kCommit = QStringLiteral("COMMIT");
inline const QString kRollback = QStringLiteral("ROLLBACK");
// One savepoint at a time is all the results need.
inline const QString kSavepoint = QStringLiteral("SAVEPOINT line");
inline const QString kReleaseSavepoint = QStringLiteral("RELEASE SAVEPOINT line");
inline const QString kRollbackToSavepoint = QStringLiteral("ROLLBACK TO SAVEPOINT line");

bool isControl(const QString &sql);
} // namespace Transaction

// Runs statements with bound values ("?" placeholders). The protocol engine is
// handed one instead of reaching for the process-wide connection, so it can
// own a connection on its own thread and tests can hand it another.
class StatementRunner
{
public:
    virtual ~StatementRunner() = default;
    // A failed statement gives ok == false, no rows and why it failed. Values
    // must match the placeholders in number.
    virtual StatementResult run(const QString &sql, const QVariantList &values = {},
                                AfterLostConnection afterLost = AfterLostConnection::Repeat) = 0;
};
