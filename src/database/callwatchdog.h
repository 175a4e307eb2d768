#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct pg_conn;
struct pg_cancel;

// Ends a call on a PostgreSQL connection that the server does not finish,
// whatever the server does: once the call has waited cancelAfter, it asks the
// server to cancel it (as psql's Ctrl+C does); when the call has still not
// returned dropAfter later, it cuts the connection in both directions, so the
// blocked call fails at once. A server whose statement time-out works never
// gets that far; a hung one (a frozen machine, a stopped process) does.
//
// The connection's own thread says when a call begins and ends; the watchdog
// waits on a thread of its own, started with the first connection watched and
// ended, promptly, with the watchdog. A cancel request waits for the server to
// take it, possibly as long as the server hangs, so it goes out on a thread
// of its own that the watchdog does not wait for when it ends.
class CallWatchdog final
{
public:
    CallWatchdog(const QString &connectionName, std::chrono::milliseconds cancelAfter,
                 std::chrono::milliseconds dropAfter);
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog &) = delete;
    CallWatchdog &operator=(const CallWatchdog &) = delete;

    // The open connection whose calls are watched, or none; called on the
    // connection's thread, never during a call. Before closing a connection,
    // watch none, so the watchdog cannot touch a connection being closed.
    void watch(pg_conn *connection);

    // A call on the watched connection begins or ends (the connection's
    // thread). end() is true when the watchdog cut the connection during the
    // call: the connection is dead, whatever the call returned.
    void begin();
    bool end();

    // The program is ending (any thread): the call under way, and any call
    // begun from now on, is cancelled once it has had cancelAfter since the
    // later of its start and this, and cut dropAfter after the cancel request,
    // instead of after the usual, much longer times.
    void hurry(std::chrono::milliseconds cancelAfter, std::chrono::milliseconds dropAfter);

    // From the next call on, a call is cancelled once it has waited this long.
    void setCancelAfter(std::chrono::milliseconds cancelAfter);

private:
    using Clock = std::chrono::steady_clock;
    // How long the end of the watchdog waits for a cancel request under way.
    static constexpr int kCancelEndsWithinMs = 1000;

    void run();
    // With the lock held: when the call under way is due to be cancelled, and
    // when to be cut once the cancel request went out.
    Clock::time_point cancelTime() const;
    Clock::time_point cutTime() const;
    // With the lock held, for the call numbered `call`: false once `until`
    // has passed with the call still under way and nothing else changed.
    bool waitForChange(std::unique_lock<std::mutex> &lock, quint64 call, Clock::time_point until);
    void sendCancelRequest();
    void cutConnection();
    void startThread();

    const QString m_connectionName;
    std::chrono::milliseconds m_cancelAfter;
    const std::chrono::milliseconds m_dropAfter;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    pg_conn *m_connection = nullptr;
    std::shared_ptr<pg_cancel> m_cancel;        // for the watched connection
    std::thread m_cancelThread;                 // the last cancel request sent
    std::shared_ptr<std::atomic<bool>> m_cancelDone;
    bool m_inCall = false;
    quint64 m_callNumber = 0;
    Clock::time_point m_callStart;
    quint64 m_cancelledCall = 0;                // the last call a cancel request went out for
    Clock::time_point m_cancelSent;
    quint64 m_cutCall = 0;                      // the last call whose connection was cut
    bool m_cut = false;                         // during the current call
    // Set once by hurry(): the shorter times, counted from then at the earliest.
    bool m_hurried = false;
    Clock::time_point m_hurriedSince;
    std::chrono::milliseconds m_hurriedCancelAfter{0};
    std::chrono::milliseconds m_hurriedDropAfter{0};
    bool m_stopping = false;
    std::thread m_thread;
};
