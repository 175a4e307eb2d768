#include "terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the signal handler, which may do nothing but write(2).
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    if (g_writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

// The handler writes into a pipe whose other end the event loop watches.
struct TerminationSignals::Watch
{
    int pipe[2] = {-1, -1};
    QSocketNotifier *notifier = nullptr;
};

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject *parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    auto watch = std::make_unique<Watch>();
    if (::pipe2(watch->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    watch->notifier = new QSocketNotifier(watch->pipe[0], QSocketNotifier::Read, this);
    connect(watch->notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignalArrived);
    g_writeEnd = watch->pipe[1];
    m_watch = std::move(watch);
    setHandler(onTerminationSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_watch)
        return;
    setHandler(SIG_DFL);
    g_writeEnd = -1;
    delete m_watch->notifier;
    ::close(m_watch->pipe[0]);
    ::close(m_watch->pipe[1]);
}

bool TerminationSignals::sessionEndComesAsRequestToSave()
{
    return false;
}

void TerminationSignals::onSignalArrived()
{
    char bytes[16];
    while (::read(m_watch->pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_onSignal();
}
