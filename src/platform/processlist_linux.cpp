#include "processlist.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const QString kProcRoot = QStringLiteral("/proc");

QByteArray readProcFile(qint64 pid, const char *entry)
{
    QFile file(QStringLiteral("%1/%2/%3")
                   .arg(kProcRoot, QString::number(pid), QString::fromLatin1(entry)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

struct ProcessStatus
{
    bool exists = false;
    char state = '?';
    QString name;
};

// /proc/<pid>/stat reads "pid (name) state ...", the name may hold anything,
// ")" and spaces included, so the state follows the last ")".
ProcessStatus readStatus(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    ProcessStatus status;
    if (open < 0 || close < open || close + 2 >= stat.size())
        return status;
    status.exists = true;
    status.name = QFile::decodeName(stat.mid(open + 1, close - open - 1));
    status.state = stat.at(close + 2);
    return status;
}

bool isGone(const ProcessStatus &status)
{
    // Z: a zombie waiting for its parent; X: dead.
    return !status.exists || status.state == 'Z' || status.state == 'X';
}

QString readCommandLine(qint64 pid)
{
    QByteArray arguments = readProcFile(pid, "cmdline");
    while (arguments.endsWith('\0'))
        arguments.chop(1);
    arguments.replace('\0', ' ');
    return QFile::decodeName(arguments);
}

void closeQuietly(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool writeAll(int fd, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// Bytes read until size or end of file.
size_t readAll(int fd, void *data, size_t size)
{
    char *bytes = static_cast<char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

struct Pipe
{
    int read = -1;
    int write = -1;

    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }

    void closeBoth()
    {
        closeQuietly(read);
        closeQuietly(write);
    }
};

// Runs in the grandchild, between fork and exec: async-signal-safe calls only.
[[noreturn]] void execDetached(const char *program, char *const argv[], const char *workingDirectory,
                               int errorFd)
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals would stay ignored across exec.
    for (int sig = 1; sig < NSIG; ++sig)
        ::signal(sig, SIG_DFL);

    int error = 0;
    if (workingDirectory[0] != '\0' && ::chdir(workingDirectory) != 0)
        error = errno;
    if (error == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull < 0) {
            error = errno;
        } else {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            if (devNull > STDERR_FILENO)
                ::close(devNull);
            // Our sockets and files must not live on in the started program.
            ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
            ::execve(program, argv, environ);
            error = errno;
        }
    }
    writeAll(errorFd, &error, sizeof error);
    ::_exit(127);
}

} // namespace

namespace ProcessList {

QList<ProcessInfo> runningProcesses()
{
    QList<ProcessInfo> processes;
    const QStringList entries = QDir(kProcRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid <= 0)
            continue;
        const ProcessStatus status = readStatus(pid);
        if (isGone(status))
            continue;   // ended meanwhile, or a zombie
        processes.append(ProcessInfo{pid, status.name, readCommandLine(pid)});
    }
    return processes;
}

bool isRunning(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // EPERM: there, but another user's.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // kill() still reaches a zombie, which has ended and may wait long for a
    // parent to collect it (a detached program's): /proc tells, where it
    // shows the process; where it hides it, the answer above stands.
    const ProcessStatus status = readStatus(pid);
    return !status.exists || !isGone(status);
}

QString executableFileName(const QString &baseName)
{
    return baseName;
}

} // namespace ProcessList

void DetachedProcess::release()
{
    int pidFd = int(m_handle);
    closeQuietly(pidFd);
    m_handle = -1;
    m_pid = -1;
}

DetachedProcess DetachedProcess::start(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory)
{
    // Everything the children need is prepared before fork: after it, only
    // async-signal-safe calls are allowed in a threaded program.
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray directory = QFile::encodeName(workingDirectory);
    std::vector<QByteArray> encoded{programPath};
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // pidPipe: the grandchild's pid; errorPipe: errno of a failed exec, closed
    // unread when exec succeeds; releasePipe: holds the middle child until we
    // have a pidfd, so the grandchild's pid cannot be reused before that.
    Pipe pidPipe, errorPipe, releasePipe;
    if (!pidPipe.open() || !errorPipe.open() || !releasePipe.open()) {
        pidPipe.closeBoth();
        errorPipe.closeBoth();
        releasePipe.closeBoth();
        return DetachedProcess();
    }

    const pid_t middle = ::fork();
    if (middle == 0) {
        // Our copy of the release pipe's write end would keep its read open.
        ::close(releasePipe.write);
        ::close(pidPipe.read);
        ::close(errorPipe.read);
        // Own session, so the program has no controlling terminal and the
        // terminal's signals do not reach it; the grandchild is no session
        // leader and cannot acquire one either.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            execDetached(programPath.constData(), argv.data(), directory.constData(), errorPipe.write);
        writeAll(pidPipe.write, &grandchild, sizeof grandchild);
        char released;
        readAll(releasePipe.read, &released, 1);
        ::_exit(0);
    }

    closeQuietly(pidPipe.write);
    closeQuietly(errorPipe.write);
    closeQuietly(releasePipe.read);

    pid_t pid = -1;
    if (middle < 0 || readAll(pidPipe.read, &pid, sizeof pid) != sizeof pid)
        pid = -1;
    const int pidFd = pid > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    closeQuietly(releasePipe.write);
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    int execError = 0;
    const bool execFailed = readAll(errorPipe.read, &execError, sizeof execError) == sizeof execError;
    closeQuietly(pidPipe.read);
    closeQuietly(errorPipe.read);

    if (pid <= 0 || execFailed) {
        int fd = pidFd;
        closeQuietly(fd);
        return DetachedProcess();
    }
    return DetachedProcess(pid, pidFd >= 0 ? qintptr(pidFd) : -1);
}

bool DetachedProcess::terminate()
{
    if (!isValid())
        return false;
    if (m_handle >= 0)
        return ::syscall(SYS_pidfd_send_signal, int(m_handle), SIGTERM, nullptr, 0) == 0;
    // Without pidfd (old kernels) the pid is all we have.
    return ::kill(pid_t(m_pid), SIGTERM) == 0;
}
