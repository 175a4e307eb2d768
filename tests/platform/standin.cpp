// Stands in for a program the platform layer starts (the relay): writes its
// arguments, one a line, to the file "started-with" of its working directory,
// then waits until it is stopped from outside. Plain C++, so the same file
// serves on Linux and on Windows.

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char *argv[])
{
    // Written aside and renamed, so a reader never sees it half written.
    if (std::FILE *file = std::fopen("started-with.part", "w")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(file, "%s\n", argv[i]);
        std::fclose(file);
        std::rename("started-with.part", "started-with");
    }
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
