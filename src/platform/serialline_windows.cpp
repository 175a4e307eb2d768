#include "serialline.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <thread>

#include <windows.h>

namespace {

// A read waits this long for its first byte before the line looks whether
// its device is still there: the only wake-up of an idle line. A vanished
// device usually fails the waiting read at once; this is for drivers that
// leave it waiting, so the loss is still seen within 3 s.
constexpr DWORD kIdleReadMs = 2000;
// Once bytes come, a read returns when the line has been quiet this long: at
// 9600 baud a byte takes about 1 ms, so a packet's bytes come closer together.
// (Windows' "return as soon as a byte is there" setting, both multipliers at
// MAXDWORD, makes Wine's overlapped read wait for a full buffer instead.)
constexpr DWORD kQuietAfterBytesMs = 5;
// A write the device does not take within this long (a stuck adapter) fails.
constexpr DWORD kWriteTimeoutMs = 5000;
// Reads in a row that come back empty without having waited: the device no
// longer waits for bytes (a vanished device, a closed pseudo-terminal under Wine).
constexpr int kQuickEmptyReadsOfADeadDevice = 20;
constexpr DWORD kBufferBytes = 4096;

QString systemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("system error %1").arg(error);
    ::LocalFree(text);
    return message;
}

QString openError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("No such port");
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return QStringLiteral("The port is in use by another program");
    default:
        return systemMessage(error);
    }
}

// "COM3" as the device name Windows opens ("\\.\COM3", which also reaches
// COM10 and above); a name given that way already is kept.
std::wstring devicePath(const QString &portName)
{
    const QString prefix = QStringLiteral("\\\\.\\");
    return (portName.startsWith(prefix) ? portName : prefix + portName).toStdWString();
}

// Win32 calls on the line's own thread: an overlapped read that returns as
// soon as a byte is there, and overlapped writes beside it, so a reply never
// waits behind a read that waits for the timing system.
class Win32SerialLine final : public SerialLine
{
public:
    ~Win32SerialLine() override { close(); }

    bool open(const QString &portName, qint32 baudRate) override
    {
        close();
        name = portName;
        lineBaudRate = baudRate;
        return reopen();
    }

    bool reopen() override
    {
        close();
        const HANDLE device = ::CreateFileW(devicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            error = openError(::GetLastError());
            return false;
        }
        if (!applyLineSettings(device)) {
            ::CloseHandle(device);
            return false;
        }
        handle = device;
        wakeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        stopping = false;
        hangUpReported = false;
        readyReadPosted = false;
        lineThread = std::thread([this] { serve(); });
        return true;
    }

    void close() override
    {
        if (handle == INVALID_HANDLE_VALUE)
            return;
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        ::SetEvent(wakeEvent);
        lineThread.join();
        ::CloseHandle(wakeEvent);
        ::CloseHandle(handle);
        wakeEvent = nullptr;
        handle = INVALID_HANDLE_VALUE;
        const std::lock_guard lock(mutex);
        received.clear();
        toWrite.clear();
    }

    bool isOpen() const override { return handle != INVALID_HANDLE_VALUE; }
    QString portName() const override { return name; }
    QString errorString() const override { return error; }

    QByteArray readAll() override
    {
        const std::lock_guard lock(mutex);
        readyReadPosted = false;
        return std::exchange(received, {});
    }

    void write(const QByteArray &bytes) override
    {
        if (!isOpen())
            return;
        {
            const std::lock_guard lock(mutex);
            toWrite += bytes;
        }
        ::SetEvent(wakeEvent);
    }

private:
    bool applyLineSettings(HANDLE device)
    {
        DCB settings{};
        settings.DCBlength = sizeof settings;
        // A device without serial settings is no serial port (a printer, a file).
        if (!::GetCommState(device, &settings)) {
            error = QStringLiteral("Not a serial port");
            return false;
        }
        settings.BaudRate = DWORD(lineBaudRate);
        settings.ByteSize = 8;
        settings.Parity = NOPARITY;
        settings.StopBits = ONESTOPBIT;
        settings.fBinary = TRUE;
        settings.fParity = FALSE;
        settings.fOutxCtsFlow = FALSE;
        settings.fOutxDsrFlow = FALSE;
        settings.fDsrSensitivity = FALSE;
        settings.fDtrControl = DTR_CONTROL_ENABLE;
        settings.fRtsControl = RTS_CONTROL_ENABLE;
        settings.fOutX = FALSE;
        settings.fInX = FALSE;
        settings.fNull = FALSE;
        settings.fErrorChar = FALSE;
        settings.fAbortOnError = FALSE;
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = kQuietAfterBytesMs;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = kIdleReadMs;
        timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
        if (!::SetCommState(device, &settings) || !::SetCommTimeouts(device, &timeouts)) {
            error = QStringLiteral("Cannot set the line's settings: %1").arg(systemMessage(::GetLastError()));
            return false;
        }
        ::SetupComm(device, kBufferBytes, kBufferBytes);
        ::PurgeComm(device, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
        return true;
    }

    // The line's thread: one read always under way, a write beside it when
    // there is something to write, until close() or the device is gone.
    void serve()
    {
        Transfer reading;
        Transfer writing;
        char buffer[kBufferBytes];
        while (!stopRequested()) {
            if (!reading.pending) {
                const DWORD count = startRead(reading, buffer);
                if (reading.failed)
                    break;
                if (!reading.pending && !takeRead(buffer, count))
                    break;
                if (!reading.pending)
                    continue;
            }
            if (!writing.pending && !startWrite(writing))
                break;
            const HANDLE waits[] = {wakeEvent, reading.overlapped.hEvent, writing.overlapped.hEvent};
            ::WaitForMultipleObjects(writing.pending ? 3 : 2, waits, FALSE, INFINITE);
            if (reading.pending && finished(reading)) {
                DWORD count = 0;
                reading.pending = false;
                if (!readResult(reading, count) || !takeRead(buffer, count))
                    break;
            }
            if (writing.pending && finished(writing) && !finishWrite(writing))
                break;
        }
        ::CancelIoEx(handle, nullptr);
        for (Transfer *transfer : {&reading, &writing}) {
            DWORD count = 0;
            if (transfer->pending)
                ::GetOverlappedResult(handle, &transfer->overlapped, &count, TRUE);
        }
        if (!stopRequested())
            reportHangUp();
    }

    struct Transfer
    {
        Transfer() { overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
        ~Transfer() { ::CloseHandle(overlapped.hEvent); }
        Transfer(const Transfer &) = delete;
        Transfer &operator=(const Transfer &) = delete;

        void reset()
        {
            const HANDLE event = overlapped.hEvent;
            overlapped = {};
            overlapped.hEvent = event;
            ::ResetEvent(event);
        }

        OVERLAPPED overlapped{};
        bool pending = false;
        bool failed = false;
        QByteArray bytes; // a write's, kept until it is done
    };

    static bool finished(const Transfer &transfer)
    {
        return ::WaitForSingleObject(transfer.overlapped.hEvent, 0) == WAIT_OBJECT_0;
    }

    // The bytes count when the read is done at once; pending otherwise.
    DWORD startRead(Transfer &reading, char *buffer)
    {
        reading.reset();
        readStartedAt = ::GetTickCount64();
        DWORD count = 0;
        if (::ReadFile(handle, buffer, kBufferBytes, &count, &reading.overlapped))
            return count;
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_PENDING)
            reading.pending = true;
        else if (error != ERROR_TIMEOUT && error != ERROR_SEM_TIMEOUT)
            reading.failed = true;
        return 0;
    }

    // False when the read failed. Windows ends an idle read with success and
    // no bytes; Wine with a time-out error.
    bool readResult(Transfer &reading, DWORD &count)
    {
        if (::GetOverlappedResult(handle, &reading.overlapped, &count, FALSE))
            return true;
        const DWORD error = ::GetLastError();
        return error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT;
    }

    // False when the device is gone.
    bool takeRead(const char *buffer, DWORD count)
    {
        if (count == 0) {
            // The idle read's time is up: still a serial device there?
            DWORD errors = 0;
            if (!::ClearCommError(handle, &errors, nullptr))
                return false;
            const bool waited = ::GetTickCount64() - readStartedAt >= kIdleReadMs / 2;
            quickEmptyReads = waited ? 0 : quickEmptyReads + 1;
            return quickEmptyReads < kQuickEmptyReadsOfADeadDevice;
        }
        quickEmptyReads = 0;
        const std::lock_guard lock(mutex);
        received.append(buffer, qsizetype(count));
        if (!readyReadPosted) {
            readyReadPosted = true;
            QMetaObject::invokeMethod(this, [this] { Q_EMIT readyRead(); }, Qt::QueuedConnection);
        }
        return true;
    }

    // False when the device is gone.
    bool startWrite(Transfer &writing)
    {
        {
            const std::lock_guard lock(mutex);
            if (toWrite.isEmpty())
                return true;
            writing.bytes = std::exchange(toWrite, {});
        }
        writing.reset();
        DWORD count = 0;
        if (::WriteFile(handle, writing.bytes.constData(), DWORD(writing.bytes.size()), &count, &writing.overlapped))
            return true;
        if (::GetLastError() != ERROR_IO_PENDING)
            return false;
        writing.pending = true;
        return true;
    }

    bool finishWrite(Transfer &writing)
    {
        DWORD count = 0;
        writing.pending = false;
        if (!::GetOverlappedResult(handle, &writing.overlapped, &count, FALSE))
            return false;
        // A device that stopped taking bytes: what it did not take is lost,
        // as on a line without flow control; the next reply goes out afresh.
        if (count < DWORD(writing.bytes.size()))
            qWarning("serial line %s took %lu of %lld bytes", qPrintable(name), count, writing.bytes.size());
        return true;
    }

    bool stopRequested()
    {
        const std::lock_guard lock(mutex);
        return stopping;
    }

    void reportHangUp()
    {
        QMetaObject::invokeMethod(this, [this] {
            if (hangUpReported || !isOpen())
                return;
            hangUpReported = true;
            Q_EMIT hungUp();
        }, Qt::QueuedConnection);
    }

    QString name;
    qint32 lineBaudRate = 9600;
    QString error;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE wakeEvent = nullptr;
    std::thread lineThread;
    ULONGLONG readStartedAt = 0; // the line's thread's alone
    int quickEmptyReads = 0;     // the line's thread's alone
    bool hangUpReported = false;   // the owner's thread's alone

    std::mutex mutex; // guards what follows
    bool stopping = false;
    bool readyReadPosted = false;
    QByteArray received;
    QByteArray toWrite;
};

} // namespace

std::unique_ptr<SerialLine> SerialLine::create()
{
    return std::make_unique<Win32SerialLine>();
}
