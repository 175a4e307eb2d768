#include "callwatchdog.h"

#include "logging.h"

#include <libpq-fe.h>
#include <sys/socket.h>

CallWatchdog::CallWatchdog(const QString &connectionName, std::chrono::milliseconds cancelAfter,
                           std::chrono::milliseconds dropAfter)
    : m_connectionName(connectionName)
    , m_cancelAfter(cancelAfter)
    , m_dropAfter(dropAfter)
{
}

CallWatchdog::~CallWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // A cancel request still waiting for a hung server holds nothing of
    // ours: it ends when the server takes it or the line gives up.
    if (m_cancelThread.joinable()) {
        if (m_cancelDone->load())
            m_cancelThread.join();
        else
            m_cancelThread.detach();
    }
}

void CallWatchdog::watch(pg_conn *connection)
{
    // Asked on the connection's thread: the cancel key is read from the connection.
    std::shared_ptr<pg_cancel> cancel;
    if (connection)
        cancel.reset(PQgetCancel(connection), PQfreeCancel);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_connection = connection;
        m_cancel = std::move(cancel);
    }
    if (connection && !m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void CallWatchdog::begin()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_inCall = true;
        ++m_callNumber;
        m_callStart = Clock::now();
        m_cut = false;
    }
    m_changed.notify_all();
}

bool CallWatchdog::end()
{
    bool cut = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_inCall = false;
        cut = m_cut;
        m_cut = false;
    }
    m_changed.notify_all();
    return cut;
}

void CallWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    quint64 seenThrough = 0;
    while (!m_stopping) {
        if (!m_inCall || m_callNumber == seenThrough) {
            m_changed.wait(lock);
            continue;
        }
        const quint64 call = m_callNumber;
        seenThrough = call;
        if (!m_connection)
            continue;
        const Clock::time_point cancelAt = m_callStart + m_cancelAfter;
        if (waitUntilCallEnds(lock, call, cancelAt))
            continue;
        qCWarning(lcDatabase).nospace() << "no answer from the server for " << m_cancelAfter.count()
                                        << " ms on " << m_connectionName << ": asking it to cancel the statement";
        sendCancelRequest();
        if (waitUntilCallEnds(lock, call, cancelAt + m_dropAfter))
            continue;
        qCWarning(lcDatabase).nospace() << "still no answer " << m_dropAfter.count() << " ms after the cancel request on "
                                        << m_connectionName << ": connection dropped";
        cutConnection();
    }
}

bool CallWatchdog::waitUntilCallEnds(std::unique_lock<std::mutex> &lock, quint64 call, Clock::time_point until)
{
    return m_changed.wait_until(lock, until,
                                [this, call] { return m_stopping || !m_inCall || m_callNumber != call; });
}

// Sent from a thread of its own: PQcancel waits until the server has taken
// the request, and a hung server may never take it. While an earlier request
// still waits, a second would only wait behind it.
void CallWatchdog::sendCancelRequest()
{
    if (m_cancelThread.joinable()) {
        if (!m_cancelDone->load()) {
            qCWarning(lcDatabase) << "the server has not taken the last cancel request yet on" << m_connectionName;
            return;
        }
        m_cancelThread.join();
    }
    if (!m_cancel)
        return;
    m_cancelDone = std::make_shared<std::atomic<bool>>(false);
    // It touches nothing but what it holds, as it may outlive the watchdog;
    // whether the request got through shows 3 s later, in the call.
    m_cancelThread = std::thread([cancel = m_cancel, done = m_cancelDone] {
        char error[256] = {};
        PQcancel(cancel.get(), error, sizeof error);
        done->store(true);
    });
}

// With the lock held during the call: the connection's thread cannot close
// the connection (watch() waits for the lock) while its socket is cut.
void CallWatchdog::cutConnection()
{
    const int socket = PQsocket(m_connection);
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    m_cut = true;
}
