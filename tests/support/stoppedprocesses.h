#pragma once

#include <QList>
#include <QtGlobal>

// Processes held with SIGSTOP while this lives, as a server whose machine
// froze: their sockets stay open and the kernel still takes connections,
// but nothing answers. Resumed (SIGCONT) when it ends, however the test ends.
class StoppedProcesses final
{
public:
    explicit StoppedProcesses(const QList<qint64> &pids);
    ~StoppedProcesses();
    StoppedProcesses(const StoppedProcesses &) = delete;
    StoppedProcesses &operator=(const StoppedProcesses &) = delete;

    // True when every process was stopped and none is running (state "T").
    bool allStopped() const;
    // Lets them go on; once only.
    void resume();

    // The processes whose parent is parentPid, read from /proc.
    static QList<qint64> childrenOf(qint64 parentPid);

private:
    QList<qint64> m_pids;
    bool m_sent = false;
};
