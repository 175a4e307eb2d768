#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The few process calls the relay helper needs, over Linux's own interfaces.
namespace ProcessList {

struct ProcessInfo
{
    qint64 pid = 0;
    QString name;         // the kernel's short name of the process
    QString commandLine;  // the arguments separated by spaces

    // "<pid> <name> <command line>": what a search through the list looks at.
    QString line() const;
};

// Every running process (zombies left out), read from /proc.
QList<ProcessInfo> runningProcesses();

// True when the process runs (exists and is no zombie).
bool isRunning(qint64 pid);

} // namespace ProcessList

// A program started in the background, detached from us: its own session, no
// terminal, stdin/stdout/stderr on /dev/null. It is not our child, so it
// outlives us; terminate() reaches exactly this process even after its id
// has been given to another one (pidfd), where the kernel allows.
class DetachedProcess final
{
public:
    DetachedProcess() = default;
    ~DetachedProcess();
    DetachedProcess(DetachedProcess &&other) noexcept;
    DetachedProcess &operator=(DetachedProcess &&other) noexcept;
    DetachedProcess(const DetachedProcess &) = delete;
    DetachedProcess &operator=(const DetachedProcess &) = delete;

    // Starts the program (a path, not searched in PATH) with the arguments in
    // the working directory. Invalid when it could not be started.
    static DetachedProcess start(const QString &program, const QStringList &arguments,
                                 const QString &workingDirectory);

    bool isValid() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }

    // Sends SIGTERM; false when the process is gone or was never started.
    bool terminate();

private:
    DetachedProcess(qint64 pid, int pidFd) : m_pid(pid), m_pidFd(pidFd) {}
    void release();

    qint64 m_pid = -1;
    int m_pidFd = -1;
};
