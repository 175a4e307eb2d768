#pragma once

#include <QByteArray>

#include <functional>

class ProgramProcess;
class PseudoTerminal;

// How long to go on asking, how long to wait for each reply, and the pause
// between attempts.
struct AskingPace
{
    int deadlineMs = 30000;
    int replyWaitMs = 1000;
    int pauseMs = 0;
};

// Writes the request until a reply is `answered`: the program may still be
// starting or connecting. Requests that went unanswered in time may still be
// answered late; those replies are read away, not left for the next request.
// Returns the answered reply as read, empty when none came before the
// deadline or the program ended.
QByteArray askUntilAnswered(PseudoTerminal &line, const ProgramProcess &program, const QByteArray &request,
                            const std::function<bool(const QByteArray &reply)> &answered,
                            const AskingPace &pace = {});
