#include "terminationsignals.h"

#include <atomic>

#include <windows.h>

// Windows ends a process five seconds after a close, log-off or shut-down
// event reached it (and at once when its handler returns): the handler waits
// for the stop, short of that.
struct TerminationSignals::Watch
{
    std::function<void()> post;   // onSignalArrived on the event loop, from any thread
    HANDLE stopped = nullptr;     // set when the watcher goes, the program having stopped
};

namespace {

constexpr DWORD kStopWaitMs = 4500;

std::atomic<TerminationSignals::Watch *> g_watch{nullptr};

bool endsProcessOnReturn(DWORD event)
{
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Runs on a thread the system starts for the event.
BOOL WINAPI onConsoleControl(DWORD event)
{
    TerminationSignals::Watch *watch = g_watch.load();
    if (!watch)
        return FALSE;
    watch->post();
    if (endsProcessOnReturn(event))
        ::WaitForSingleObject(watch->stopped, kStopWaitMs);
    return TRUE;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject *parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    auto watch = std::make_unique<Watch>();
    watch->post = [this] { QMetaObject::invokeMethod(this, [this] { onSignalArrived(); }, Qt::QueuedConnection); };
    watch->stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!watch->stopped)
        return;
    g_watch = watch.get();
    if (!::SetConsoleCtrlHandler(onConsoleControl, TRUE)) {
        g_watch = nullptr;
        ::CloseHandle(watch->stopped);
        return;
    }
    m_watch = std::move(watch);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_watch)
        return;
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    g_watch = nullptr;
    // A handler may still wait on the event: it is set, never closed, and
    // the Watch stays with it until the process ends.
    ::SetEvent(m_watch->stopped);
    [[maybe_unused]] Watch *kept = m_watch.release();
}

bool TerminationSignals::sessionEndComesAsRequestToSave()
{
    return true;
}

void TerminationSignals::onSignalArrived()
{
    m_onSignal();
}
