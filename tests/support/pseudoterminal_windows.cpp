#include "pseudoterminal.h"

#include <QDeadlineTimer>
#include <QList>
#include <QStringList>

#include <mutex>

#include <windows.h>

namespace {

// A write the other end does not take within this long has failed.
constexpr DWORD kWriteTimeoutMs = 3000;
// Once bytes come, a read returns when the line has been quiet this long.
constexpr DWORD kQuietAfterBytesMs = 5;

struct ComPair
{
    QString programPort;
    QString testPort;
    bool taken = false;
};

// The pairs of the whole process: tests hold two or three at a time.
class ComPairPool
{
public:
    // -1 when every pair is taken or none was given.
    int take()
    {
        const std::lock_guard lock(mutex);
        for (int i = 0; i < pairs.size(); ++i) {
            if (!pairs[i].taken) {
                pairs[i].taken = true;
                return i;
            }
        }
        qWarning("PseudoTerminal: no free COM port pair among \"%s\" (scripts/windows/with-com-pairs.sh)",
                 qgetenv("VELMORA_TEST_COM_PAIRS").constData());
        return -1;
    }

    void giveBack(int pair)
    {
        const std::lock_guard lock(mutex);
        pairs[pair].taken = false;
    }

    ComPair pair(int index)
    {
        const std::lock_guard lock(mutex);
        return pairs.at(index);
    }

    static ComPairPool &instance()
    {
        static ComPairPool pool;
        return pool;
    }

private:
    ComPairPool()
    {
        const QStringList given = QString::fromLocal8Bit(qgetenv("VELMORA_TEST_COM_PAIRS"))
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &entry : given) {
            const QStringList ports = entry.split(QLatin1Char(':'));
            if (ports.size() == 2)
                pairs.append(ComPair{ports.at(0), ports.at(1)});
        }
    }

    std::mutex mutex;
    QList<ComPair> pairs;
};

HANDLE openPort(const QString &portName)
{
    const std::wstring path = (QStringLiteral("\\\\.\\") + portName).toStdWString();
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// What an earlier test left on the line must not reach the next one.
void discardWaitingBytes(HANDLE port)
{
    ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

// Raw bytes at the timing system's settings, as the program sets its end.
bool makeRaw(HANDLE port)
{
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!::GetCommState(port, &settings))
        return false;
    settings.BaudRate = CBR_9600;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    return ::SetCommState(port, &settings) != 0;
}

bool setReadTimeout(HANDLE port, DWORD timeoutMs)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = kQuietAfterBytesMs;
    timeouts.ReadTotalTimeoutConstant = timeoutMs;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    return ::SetCommTimeouts(port, &timeouts) != 0;
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    ComPairPool &pool = ComPairPool::instance();
    m_pair = pool.take();
    if (m_pair < 0)
        return;
    const ComPair pair = pool.pair(m_pair);
    const HANDLE testEnd = openPort(pair.testPort);
    if (testEnd == INVALID_HANDLE_VALUE || !makeRaw(testEnd) || !setReadTimeout(testEnd, 1)) {
        qWarning("PseudoTerminal: cannot use %s: error %lu", qPrintable(pair.testPort), ::GetLastError());
        if (testEnd != INVALID_HANDLE_VALUE)
            ::CloseHandle(testEnd);
        pool.giveBack(m_pair);
        m_pair = -1;
        return;
    }
    discardWaitingBytes(testEnd);
    const HANDLE programEnd = openPort(pair.programPort);
    if (programEnd != INVALID_HANDLE_VALUE) {
        discardWaitingBytes(programEnd);
        ::CloseHandle(programEnd);
    }
    m_testEnd = testEnd;
    m_slavePath = pair.programPort;
}

PseudoTerminal::~PseudoTerminal()
{
    if (!isValid())
        return;
    ::CloseHandle(m_testEnd);
    ComPairPool::instance().giveBack(m_pair);
}

bool PseudoTerminal::isValid() const
{
    return m_testEnd != nullptr;
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(m_testEnd, bytes.constData() + done, DWORD(bytes.size() - done), &written, nullptr)
            || written == 0)
            return false;
        done += written;
    }
    return true;
}

QByteArray PseudoTerminal::read(int timeoutMs, const QByteArray &until)
{
    QByteArray received;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!setReadTimeout(m_testEnd, DWORD(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        char buffer[4096];
        DWORD count = 0;
        // Windows ends a read that timed out with no bytes, Wine with an error.
        if (!::ReadFile(m_testEnd, buffer, sizeof buffer, &count, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_TIMEOUT && error != ERROR_SEM_TIMEOUT)
                break;
        }
        received.append(buffer, qsizetype(count));
        if (!until.isEmpty() && received.endsWith(until))
            break;
    }
    return received;
}
