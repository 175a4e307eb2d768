// serial-check PORT SECONDS: opens the port, writes one line ("hello from
// windows via win32"), then waits up to SECONDS for a line from the other side
// and prints what it read. Exit status: 0 a line was read, 1 nothing was read,
// 2 the port could not be opened or written. Plain blocking ReadFile and
// WriteFile: Wine's serial port alone, apart from the program's use of it.

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include <windows.h>

namespace {

void say(const char *what, const QByteArray &data = {})
{
    std::printf("%s%s\n", what, data.toPercentEncoding(" ").constData());
    std::fflush(stdout);
}

int checkWithWin32(const char *name, int seconds)
{
    const HANDLE port = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        say("cannot open the port");
        return 2;
    }
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 100;
    timeouts.ReadTotalTimeoutConstant = DWORD(seconds) * 1000;
    ::SetCommTimeouts(port, &timeouts);
    const QByteArray hello("hello from windows via win32\n");
    DWORD count = 0;
    if (!::WriteFile(port, hello.constData(), DWORD(hello.size()), &count, nullptr) || count != DWORD(hello.size())) {
        say("cannot write");
        return 2;
    }
    say("written: ", hello);
    char buffer[256];
    count = 0;
    const bool read = ::ReadFile(port, buffer, sizeof buffer, &count, nullptr) && count > 0;
    ::CloseHandle(port);
    if (!read) {
        say("nothing read");
        return 1;
    }
    say("read: ", QByteArray(buffer, int(count)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        say("usage: serial-check PORT SECONDS");
        return 2;
    }
    return checkWithWin32(argv[1], std::atoi(argv[2]));
}
