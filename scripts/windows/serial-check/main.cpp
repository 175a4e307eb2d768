// serial-check PORT SECONDS qt|win32: opens the port, writes one line
// ("hello from windows via <how>"), then waits up to SECONDS for a line from
// the other side and prints what it read. Exit status: 0 a line was read,
// 1 nothing was read, 2 the port could not be opened or written.
// "qt" goes through QSerialPort as the bridge does; "win32" through blocking
// ReadFile and WriteFile, to tell Wine's serial port from Qt's use of it.

#include <QByteArray>
#include <QCoreApplication>
#include <QSerialPort>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int checkWithQt(const char *name, int seconds)
{
    QSerialPort port(QString::fromLocal8Bit(name));
    if (!port.open(QIODevice::ReadWrite)) {
        say("cannot open the port: ", port.errorString().toUtf8());
        return 2;
    }
    int status = 1;
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        say("read: ", port.readAll());
        status = 0;
        QCoreApplication::quit();
    });
    QObject::connect(&port, &QSerialPort::bytesWritten, [](qint64 count) {
        std::printf("written: %lld bytes\n", count);
        std::fflush(stdout);
    });
    QObject::connect(&port, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError)
            return;
        say("error: ", port.errorString().toUtf8());
        status = 2;
        QCoreApplication::quit();
    });
    port.write("hello from windows via qt\n");
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    if (status == 1)
        say("nothing read");
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        say("usage: serial-check PORT SECONDS qt|win32");
        return 2;
    }
    const int seconds = std::atoi(argv[2]);
    return std::strcmp(argv[3], "qt") == 0 ? checkWithQt(argv[1], seconds) : checkWithWin32(argv[1], seconds);
}
