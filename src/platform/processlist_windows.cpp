#include "processlist.h"

#include "windowsarguments.h"

#include <QDir>

#include <string>

#include <windows.h>
#include <tlhelp32.h>

namespace {

HANDLE handleOf(qintptr value)
{
    return reinterpret_cast<HANDLE>(value);
}

// The program's full path, where we may ask (not for other users' services).
QString imagePathOf(DWORD pid)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return QString();
    wchar_t path[MAX_PATH * 4];
    DWORD size = DWORD(std::size(path));
    QString result;
    if (::QueryFullProcessImageNameW(process, 0, path, &size))
        result = QDir::fromNativeSeparators(QString::fromWCharArray(path, int(size)));
    ::CloseHandle(process);
    return result;
}

bool hasEnded(HANDLE process)
{
    return ::WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
}

} // namespace

namespace ProcessList {

QList<ProcessInfo> runningProcesses()
{
    QList<ProcessInfo> processes;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == 0)
            continue;   // the idle process
        processes.append(ProcessInfo{qint64(entry.th32ProcessID), QString::fromWCharArray(entry.szExeFile),
                                     imagePathOf(entry.th32ProcessID)});
    }
    ::CloseHandle(snapshot);
    return processes;
}

bool isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED;   // there, but not ours to look at
    const bool running = !hasEnded(process);
    ::CloseHandle(process);
    return running;
}

QString executableFileName(const QString &baseName)
{
    return baseName + QStringLiteral(".exe");
}

} // namespace ProcessList

void DetachedProcess::release()
{
    if (m_handle != -1)
        ::CloseHandle(handleOf(m_handle));
    m_handle = -1;
    m_pid = -1;
}

DetachedProcess DetachedProcess::start(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory)
{
    const QString nativeProgram = QDir::toNativeSeparators(program);
    QString commandLine = WindowsArguments::quoted(nativeProgram);
    for (const QString &argument : arguments)
        commandLine += QLatin1Char(' ') + WindowsArguments::quoted(argument);
    // CreateProcessW may write into the command line it is given.
    std::wstring command = commandLine.toStdWString();
    const std::wstring application = nativeProgram.toStdWString();
    const std::wstring directory = QDir::toNativeSeparators(workingDirectory).toStdWString();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started{};
    // No inherited handles: our sockets and files must not live on in it. Its
    // own process group: a Ctrl+C in our console is not its business.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    if (!::CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup, &started))
        return DetachedProcess();
    ::CloseHandle(started.hThread);
    return DetachedProcess(qint64(started.dwProcessId), reinterpret_cast<qintptr>(started.hProcess));
}

bool DetachedProcess::terminate()
{
    if (!isValid() || m_handle == -1)
        return false;
    const HANDLE process = handleOf(m_handle);
    if (hasEnded(process))
        return false;
    // A relay has no window to close and no console of ours to share, so no
    // gentler request reaches it; it keeps nothing that needs saving.
    return ::TerminateProcess(process, 1) != 0;
}
