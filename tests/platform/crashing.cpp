// A program that dies of a bad address with the crash report installed, as
// the bridge would on a fault of its own.

#include "platform/crashreport.h"

#include <cstdint>

// Not file-local, so its name is among the program's exported symbols. The
// address is the top page, the kernel's on Linux and Windows alike: page 0
// may be mapped under Wine, which keeps the lowest memory for DOS programs.
[[gnu::noinline]] void writeToForbiddenAddress()
{
    volatile int *forbidden = reinterpret_cast<int *>(~std::uintptr_t(0xfff));
    *forbidden = 1;
}

int main()
{
    CrashReport::install();
    writeToForbiddenAddress();
    return 0;
}
