#include "statementlog.h"

#include <QFile>

StatementLog::StatementLog(const QString &logPath, const QByteArray &userTag)
    : m_logPath(logPath), m_userTag(userTag)
{
}

bool StatementLog::mark()
{
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    m_markOffset = log.size();
    return true;
}

std::optional<QByteArray> StatementLog::logSinceMark() const
{
    QFile log(m_logPath);
    if (m_markOffset < 0 || !log.open(QIODevice::ReadOnly) || !log.seek(m_markOffset))
        return std::nullopt;
    return log.readAll();
}

int StatementLog::countSinceMark() const
{
    const std::optional<QByteArray> text = logSinceMark();
    if (!text)
        return -1;
    int count = 0;
    for (const QByteArray &line : text->split('\n')) {
        if (isStatementLine(line, m_userTag))
            ++count;
    }
    return count;
}

QStringList StatementLog::statementsSinceMark() const
{
    QStringList statements;
    const std::optional<QByteArray> text = logSinceMark();
    if (!text)
        return statements;
    for (const QByteArray &line : text->split('\n')) {
        if (const std::optional<QByteArrayView> statement = statementOf(line, m_userTag))
            statements << QString::fromUtf8(*statement);
    }
    return statements;
}

bool StatementLog::isStatementLine(QByteArrayView line, QByteArrayView userTag)
{
    return statementOf(line, userTag).has_value();
}

std::optional<QByteArrayView> StatementLog::statementOf(QByteArrayView line, QByteArrayView userTag)
{
    // Simple-query statements log as "statement:", extended-protocol
    // executions as "execute <name>:"; continuation lines of a long
    // statement carry no prefix and are not counted again.
    const qsizetype tag = line.indexOf(userTag);
    if (tag < 0 || (tag > 0 && line.at(tag - 1) != ' '))
        return std::nullopt;
    const QByteArrayView rest = line.sliced(tag + userTag.size());
    const QByteArrayView statement(" LOG:  statement: ");
    if (rest.startsWith(statement))
        return rest.sliced(statement.size());
    const QByteArrayView execute(" LOG:  execute ");
    if (!rest.startsWith(execute))
        return std::nullopt;
    const qsizetype colon = rest.indexOf(QByteArrayView(": "), execute.size());
    return colon < 0 ? rest.sliced(rest.size()) : rest.sliced(colon + 2);
}
