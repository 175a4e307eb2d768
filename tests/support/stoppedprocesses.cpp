#include "stoppedprocesses.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/types.h>

namespace {

// The fields of /proc/PID/stat after the command name (which may hold
// spaces): state first, then the parent's pid.
QList<QByteArray> statFieldsAfterName(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::number(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    return nameEnd < 0 ? QList<QByteArray>() : text.mid(nameEnd + 2).split(' ');
}

} // namespace

StoppedProcesses::StoppedProcesses(const QList<qint64> &pids)
    : m_pids(pids)
{
    for (const qint64 pid : m_pids)
        ::kill(pid_t(pid), SIGSTOP);
}

StoppedProcesses::~StoppedProcesses()
{
    resume();
}

bool StoppedProcesses::allStopped() const
{
    if (m_pids.isEmpty() || m_sent)
        return false;
    for (const qint64 pid : m_pids) {
        const QList<QByteArray> fields = statFieldsAfterName(pid);
        if (fields.isEmpty() || fields.first() != "T")
            return false;
    }
    return true;
}

void StoppedProcesses::resume()
{
    if (m_sent)
        return;
    m_sent = true;
    for (const qint64 pid : m_pids)
        ::kill(pid_t(pid), SIGCONT);
}

QList<qint64> StoppedProcesses::childrenOf(qint64 parentPid)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QList<QByteArray> fields = statFieldsAfterName(pid);
        if (fields.size() > 1 && fields.at(1).toLongLong() == parentPid)
            children << pid;
    }
    return children;
}
