#include "callwatchdog.h"

#include <thread>

#include "logging.h"
#include "platform/lines.h"

#include <libpq-fe.h>

#include <algorithm>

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
    // A cancel request the server is taking ends within milliseconds: waited
    // for, so nothing of it is left when the program ends. One still waiting
    // for a hung server holds nothing of ours: it ends when the server takes
    // it or the line gives up.
    if (m_cancelThread.joinable()) {
        const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kCancelEndsWithinMs);
        while (!m_cancelDone->load() && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

void CallWatchdog::hurry(std::chrono::milliseconds cancelAfter, std::chrono::milliseconds dropAfter)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hurried)
            return;
        m_hurried = true;
        m_hurriedSince = Clock::now();
        m_hurriedCancelAfter = cancelAfter;
        m_hurriedDropAfter = dropAfter;
    }
    m_changed.notify_all();
}

void CallWatchdog::setCancelAfter(std::chrono::milliseconds cancelAfter)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelAfter = cancelAfter;
    }
    m_changed.notify_all();
}

CallWatchdog::Clock::time_point CallWatchdog::cancelTime() const
{
    const Clock::time_point usual = m_callStart + m_cancelAfter;
    if (!m_hurried)
        return usual;
    return std::min(usual, std::max(m_callStart, m_hurriedSince) + m_hurriedCancelAfter);
}

CallWatchdog::Clock::time_point CallWatchdog::cutTime() const
{
    const Clock::time_point usual = m_cancelSent + m_dropAfter;
    if (!m_hurried)
        return usual;
    return std::min(usual, std::max(m_cancelSent, m_hurriedSince) + m_hurriedDropAfter);
}

// Each turn looks at the call under way afresh: a call that ended, a new
// call or hurry() changes what is due.
void CallWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const quint64 call = m_callNumber;
        if (!m_inCall || !m_connection || m_cutCall == call) {
            m_changed.wait(lock);
            continue;
        }
        if (m_cancelledCall != call) {
            if (waitForChange(lock, call, cancelTime()))
                continue;
            qCWarning(lcDatabase).nospace()
                << "no answer from the server for "
                << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_callStart).count()
                << " ms on " << m_connectionName
                << (m_hurried ? ": the program ends, asking the server to cancel the statement"
                              : ": asking it to cancel the statement");
            sendCancelRequest();
            m_cancelledCall = call;
            m_cancelSent = Clock::now();
            continue;
        }
        if (waitForChange(lock, call, cutTime()))
            continue;
        qCWarning(lcDatabase).nospace()
            << "still no answer "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_cancelSent).count()
            << " ms after the cancel request on " << m_connectionName << ": connection dropped";
        cutConnection();
        m_cutCall = call;
    }
}

bool CallWatchdog::waitForChange(std::unique_lock<std::mutex> &lock, quint64 call, Clock::time_point until)
{
    const bool hurried = m_hurried;
    return m_changed.wait_until(lock, until, [this, call, hurried] {
        return m_stopping || !m_inCall || m_callNumber != call || m_hurried != hurried;
    });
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
        Lines::cutSocket(socket);
    m_cut = true;
}
