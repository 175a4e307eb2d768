// Stands in for the relay program in tests: notes its arguments in the file
// "started-with" of its working directory, then waits to be stopped. On
// SIGTERM it notes when (steady clock, in milliseconds) in "stopped-at" and
// ends: a test learns when the stop came, however late it looks. One process,
// no children, so the process list shows exactly one entry for it.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Taken by sigwait below instead of ending the process at once.
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigprocmask(SIG_BLOCK, &termination, nullptr);

    // Files are written aside and renamed, so a reader never sees one half written.
    if (std::FILE *file = std::fopen("started-with.part", "w")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(file, i > 1 ? " %s" : "%s", argv[i]);
        std::fprintf(file, "\n");
        std::fclose(file);
        std::rename("started-with.part", "started-with");
    }

    int signal = 0;
    while (sigwait(&termination, &signal) != 0) {
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (std::FILE *file = std::fopen("stopped-at.part", "w")) {
        std::fprintf(file, "%lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        std::fclose(file);
        std::rename("stopped-at.part", "stopped-at");
    }
    return 0;
}
