#include "askuntilanswered.h"

#include "programprocess.h"
#include "pseudoterminal.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {

void readAwayLateReplies(PseudoTerminal &line)
{
    while (!line.read(1500, QByteArray("\x04")).isEmpty()) {
    }
}

} // namespace

QByteArray askUntilAnswered(PseudoTerminal &line, const ProgramProcess &program, const QByteArray &request,
                            const std::function<bool(const QByteArray &reply)> &answered, const AskingPace &pace)
{
    QDeadlineTimer deadline(pace.deadlineMs);
    for (int attempt = 0; !deadline.hasExpired() && program.isRunning(); ++attempt) {
        line.write(request);
        const QByteArray reply = line.read(pace.replyWaitMs, QByteArray("\x04"));
        if (answered(reply)) {
            if (attempt > 0)
                readAwayLateReplies(line);
            return reply;
        }
        if (pace.pauseMs > 0)
            QTest::qWait(pace.pauseMs);
    }
    return {};
}
