#include "crashreport.h"

#include <cstdio>

#include <windows.h>

namespace {

// The exception's code and address; a call stack would need the debugging
// help library and symbols the package does not ship.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *exception)
{
    const EXCEPTION_RECORD *record = exception->ExceptionRecord;
    std::fprintf(stderr, "velmora-hytek: fatal exception 0x%08lx at %p\n", record->ExceptionCode,
                 record->ExceptionAddress);
    std::fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void CrashReport::install()
{
    ::SetUnhandledExceptionFilter(onUnhandledException);
}
