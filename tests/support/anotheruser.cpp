#include "anotheruser.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kCannotBeMade = 2;

// A /proc of our own that shows each user only their own processes; the
// mount stays in this child's mount namespace.
bool hideOtherUsersProcesses()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=invisible") == 0;
}

bool becomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// The parent is root's: nobody may not signal it, and with hidden processes
// does not see it either.
bool parentIsOutOfReach(pid_t parent, bool processesHidden)
{
    if (::kill(parent, 0) == 0 || errno != EPERM)
        return false;
    const bool seen = ::access(QByteArray("/proc/" + QByteArray::number(parent)).constData(), F_OK) == 0;
    return seen != processesHidden;
}

} // namespace

namespace AnotherUser {

Answer ask(bool processesHidden, const std::function<bool()> &question)
{
    if (::geteuid() != 0)
        return Answer::CannotBeMade;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        if ((processesHidden && !hideOtherUsersProcesses()) || !becomeNobody()
            || !parentIsOutOfReach(parent, processesHidden))
            ::_exit(kCannotBeMade);
        ::_exit(question() ? kYes : kNo);
    }
    if (child < 0)
        return Answer::CannotBeMade;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return Answer::CannotBeMade;
    switch (WEXITSTATUS(status)) {
    case kYes:
        return Answer::Yes;
    case kNo:
        return Answer::No;
    default:
        return Answer::CannotBeMade;
    }
}

} // namespace AnotherUser
