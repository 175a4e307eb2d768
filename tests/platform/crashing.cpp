// A program that dies of a bad address with the crash report installed, as
// the bridge would on a fault of its own.

#include "platform/crashreport.h"

// Not file-local, so its name is among the program's exported symbols.
[[gnu::noinline]] void writeThroughNullPointer()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

int main()
{
    CrashReport::install();
    writeThroughNullPointer();
    return 0;
}
