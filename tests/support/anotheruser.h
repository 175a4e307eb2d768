#pragma once

#include <functional>

// A question put by a process of another user, as the service's sandbox runs
// it: a child of the suite, turned into the user nobody, which may not
// signal the suite's processes, and, where processesHidden, sees only its
// own user's processes in /proc (hidepid=invisible, as systemd's
// ProtectProc=invisible). Root alone can make that child.
namespace AnotherUser {

enum class Answer { Yes, No, CannotBeMade };

// The child runs question between fork and exit: only the call under test,
// no event loop, no test macros.
Answer ask(bool processesHidden, const std::function<bool()> &question);

} // namespace AnotherUser
