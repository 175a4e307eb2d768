#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Counts the statements one database user sent, from the server's own log:
// the server logs every statement of that user (log_statement = all) with a
// line prefix that names user and database ("... test@velmora LOG:  ...").
// The count therefore includes whatever the client sends besides its own
// queries (PREPARE, DEALLOCATE, transaction control, probes).
class StatementLog final
{
public:
    // `userTag` is the "user@database" part of the line prefix (or any other
    // part that names the sender, such as the "[pid]" of one backend).
    StatementLog(const QString &logPath, const QByteArray &userTag);

    // Remembers where the log ends now; false when it cannot be read.
    bool mark();
    // Statements of the user logged since the last mark(); -1 when the log
    // cannot be read.
    int countSinceMark() const;
    // Their texts as logged (first line of each), in order; empty when the
    // log cannot be read.
    QStringList statementsSinceMark() const;

    // One log line: true when it reports a statement of that user.
    static bool isStatementLine(QByteArrayView line, QByteArrayView userTag);

private:
    // The statement text of a statement line of that user.
    static std::optional<QByteArrayView> statementOf(QByteArrayView line, QByteArrayView userTag);
    std::optional<QByteArray> logSinceMark() const;

    QString m_logPath;
    QByteArray m_userTag;
    qint64 m_markOffset = -1;
};
