#include "crashreport.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

#ifndef VELMORA_SANITIZER_REPORTS
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFramesShown = 64;

// A stack overflow leaves no stack to report it on (the main thread's).
alignas(16) char g_alternateStack[64 * 1024];

void writeText(const char *text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Only what may run in a signal handler: write(2) and glibc's backtrace,
// loaded beforehand (its first call may allocate).
extern "C" void onFault(int signalNumber)
{
    writeText("velmora-hytek: fatal signal ");
    writeText(sigabbrev_np(signalNumber) ? sigabbrev_np(signalNumber) : "?");
    writeText(", call stack:\n");
    void *frames[kFramesShown];
    const int count = ::backtrace(frames, kFramesShown);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // The handler was reset on entry: the signal now takes its default action.
    ::raise(signalNumber);
}

} // namespace
#endif

void CrashReport::install()
{
#ifndef VELMORA_SANITIZER_REPORTS
    void *warmUp[1];
    ::backtrace(warmUp, 1);
    stack_t alternate = {};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action = {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signalNumber : kFaultSignals)
        ::sigaction(signalNumber, &action, nullptr);
#endif
}
