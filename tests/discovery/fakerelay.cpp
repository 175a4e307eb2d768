// Stands in for the relay program in tests: notes its arguments in the file
// "started-with" of its working directory, then waits to be stopped. One
// process, no children, so the process list shows exactly one entry for it.

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Written aside and renamed, so a reader never sees it half written.
    if (std::FILE *file = std::fopen("started-with.part", "w")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(file, i > 1 ? " %s" : "%s", argv[i]);
        std::fprintf(file, "\n");
        std::fclose(file);
        std::rename("started-with.part", "started-with");
    }
    for (;;)
        ::pause();
}
