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

int StatementLog::countSinceMark() const
{
    QFile log(m_logPath);
    if (m_markOffset < 0 || !log.open(QIODevice::ReadOnly) || !log.seek(m_markOffset))
        return -1;
    int count = 0;
    const QByteArray text = log.readAll();
    for (const QByteArray &line : text.split('\n')) {
        if (isStatementLine(line, m_userTag))
            ++count;
    }
    return count;
}

bool StatementLog::isStatementLine(QByteArrayView line, QByteArrayView userTag)
{
    // Simple-query statements log as "statement:", extended-protocol
    // executions as "execute <name>:"; continuation lines of a long
    // statement carry no prefix and are not counted again.
    const qsizetype tag = line.indexOf(userTag);
    if (tag < 0 || (tag > 0 && line.at(tag - 1) != ' '))
        return false;
    const QByteArrayView rest = line.sliced(tag + userTag.size());
    return rest.startsWith(" LOG:  statement: ") || rest.startsWith(" LOG:  execute ");
}
