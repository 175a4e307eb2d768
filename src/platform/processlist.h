#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The few process calls the relay helper and the journal lock need, over
// each system's own interfaces (processlist_linux.cpp, processlist_windows.cpp).
namespace ProcessList {

struct ProcessInfo
{
    qint64 pid = 0;
    QString name;         // Linux: the kernel's short name; Windows: the program's file name
    QString commandLine;  // Linux: the arguments separated by spaces; Windows: the program's path

    // "<pid> <name> <command line>": what a search through the list looks at.
    QString line() const;
};

// Every running process (Linux: zombies left out, read from /proc; Windows:
// a Toolhelp32 snapshot).
QList<ProcessInfo> runningProcesses();

// True while the process runs, as far as we may know: one of another user,
// which we may not signal or look at, runs, and so does one that a /proc
// hidden from us (a service's sandbox, hidepid) does not show. Linux: a
// zombie, ended but not yet collected by its parent, does not run. Windows:
// it has not ended, or it is there but not ours to look at.
bool isRunning(qint64 pid);

// The file name of a program called baseName here: "<baseName>.exe" on
// Windows, baseName itself elsewhere.
QString executableFileName(const QString &baseName);

} // namespace ProcessList

// A program started in the background, detached from us. Linux: its own
// session, no terminal, stdin/stdout/stderr on /dev/null; not our child, so
// it outlives us; terminate() reaches exactly this process even after its id
// has been given to another one (pidfd), where the kernel allows. Windows: a
// hidden window and a process group of its own, none of our handles
// inherited; the process handle we keep holds its id, so terminate() cannot
// reach another process either.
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

    // Linux: sends SIGTERM; Windows: ends the process through its handle.
    // False when the process is gone or was never started.
    bool terminate();

private:
    DetachedProcess(qint64 pid, qintptr handle) : m_pid(pid), m_handle(handle) {}
    void release();

    qint64 m_pid = -1;
    // Linux: a pidfd; Windows: the process HANDLE. -1 when there is none.
    qintptr m_handle = -1;
};
