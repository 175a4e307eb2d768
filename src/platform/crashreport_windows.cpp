#include "crashreport.h"

#include <cstdio>

#include <windows.h>

namespace {

// The exception's code and address; a call stack would need the debugging
// help library and symbols the package does not ship. Then the process ends
// with the exception's code, without the system's error dialog: unattended,
// nobody would close it, and the dead program would hold the COM port.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *exception)
{
    const EXCEPTION_RECORD *record = exception->ExceptionRecord;
    std::fprintf(stderr, "velmora-hytek: fatal exception 0x%08lx at %p\n", record->ExceptionCode,
                 record->ExceptionAddress);
    std::fflush(stderr);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void CrashReport::install()
{
    ::SetUnhandledExceptionFilter(onUnhandledException);
}
