// Stands in for a program the platform layer starts (the relay): writes its
// arguments, one a line, to the file "started-with" of its working directory,
// then waits until it is stopped from outside, or ends by itself after ten
// minutes, so that a suite that failed before stopping it leaves nothing
// running (a stand-in left behind keeps the suite's output pipe open, and
// ctest waits on that). Plain C++, so the same file serves on Linux and on
// Windows.

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char *argv[])
{
    // Written aside and renamed, so a reader never sees it half written; in
    // binary mode, as Windows' text mode would end each line with "\r\n".
    if (std::FILE *file = std::fopen("started-with.part", "wb")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(file, "%s\n", argv[i]);
        std::fclose(file);
        std::rename("started-with.part", "started-with");
    }
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
}
