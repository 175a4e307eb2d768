#include "killrun.h"

#include "benchconnection.h"
#include "databaseoutage.h"
#include "measurement.h"
#include "seasontargets.h"
#include "serialline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

const QString kConnection = QStringLiteral("kill-run");
constexpr auto kReplyTimeout = std::chrono::seconds(15);
constexpr auto kQuietFor = std::chrono::seconds(5);
// A kill just after a reply falls within this many ms of it.
constexpr double kAfterReplyWindowMs = 50;
// Before any reply was timed, storing a heat is taken to last this long.
constexpr double kFirstGuessReplyMs = 20;
constexpr qsizetype kRecentReplies = 5;

struct Course
{
    int sends = 0;
    int sentAgain = 0;
    int answeredOk = 0;
    int answeredNok = 0;
    int unanswered = 0;
    int killsBeforeReply = 0;
    int killsBeforeReplyWithReplyOut = 0;
    int killsAfterReply = 0;
    int killsBetweenHeats = 0;
    int killsWhileDown = 0;
    int stoppedByItself = 0;
    QList<double> replyMs;
};

QString momentText(KillMoment moment)
{
    switch (moment) {
    case KillMoment::BeforeReply:
        return QStringLiteral("before the reply");
    case KillMoment::AfterReply:
        return QStringLiteral("after the reply");
    case KillMoment::BetweenHeats:
        return QStringLiteral("between heats");
    }
    return QString();
}

void pause(std::chrono::microseconds length, DatabaseOutage &outage)
{
    const auto end = std::chrono::steady_clock::now() + length;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        outage.poll();
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
        QThread::usleep(static_cast<unsigned long>(std::min<qint64>(left.count(), 5000)));
    }
}

std::chrono::microseconds microseconds(double ms)
{
    return std::chrono::microseconds(static_cast<qint64>(ms * 1000));
}

bool restartProgram(SerialLine &line, ProgramSession &session, int competitionId, DatabaseOutage &outage,
                    QTextStream &err)
{
    QString error;
    if (restartUntilTakingResults(line, session, competitionId, [&outage] { outage.poll(); }, &error))
        return true;
    err << "kill run: the program did not take results again after its start: " << error << '\n';
    return false;
}

// Kills the program and forgets what it left on the line: a reply it had
// written in full before it died has reached the timing system, the rest of
// the line is as a closed port leaves it.
Answer killProgram(SerialLine &line, ProgramSession &session, const SentHeat &heat, DatabaseOutage &outage)
{
    session.killProgram();
    const Answer answer = readAnswer(line, heat, std::chrono::milliseconds(50), [&outage] { outage.poll(); });
    line.drain(std::chrono::milliseconds(20));
    line.forgetProgramEnd();
    return answer;
}

// Sends one heat; a kill planned for this message falls around it.
Answer sendHeat(SerialLine &line, ProgramSession &session, const SentHeat &heat,
                const std::optional<PlannedKill> &kill, int stepMs, DatabaseOutage &outage, Course &course,
                QTextStream &err)
{
    // The last few replies: storing takes longer with the database there than without it.
    const double typicalMs = course.replyMs.isEmpty() ? kFirstGuessReplyMs : median(course.replyMs.mid(
                                 std::max<qsizetype>(0, course.replyMs.size() - kRecentReplies)));
    QElapsedTimer sent;
    line.write(heat.request);
    sent.start();
    if (kill && kill->moment == KillMoment::BeforeReply) {
        // Spread over the time storing a heat takes, and a little beyond.
        pause(microseconds(kill->share * 1.5 * typicalMs), outage);
        const double killedAfterMs = sent.nsecsElapsed() / 1e6;
        const Answer answer = killProgram(line, session, heat, outage);
        ++course.killsBeforeReply;
        course.killsBeforeReplyWithReplyOut += answer == Answer::None ? 0 : 1;
        err << "  kill at message " << course.sends << " (" << heat.name() << "): " << momentText(kill->moment)
            << ", " << QString::number(killedAfterMs, 'f', 1) << " ms after the message (storing takes about "
            << QString::number(typicalMs, 'f', 1) << " ms); reply "
            << (answer == Answer::None ? "not out" : "already out") << Qt::endl;
        return answer;
    }

    const Answer answer = readAnswer(line, heat, kReplyTimeout, [&outage] { outage.poll(); });
    const double replyMs = sent.nsecsElapsed() / 1e6;
    if (answer != Answer::None)
        course.replyMs << replyMs;
    if (!kill)
        return answer;
    const double windowMs = kill->moment == KillMoment::AfterReply ? kAfterReplyWindowMs
                                                                    : std::max(0.0, stepMs - replyMs - 100);
    pause(microseconds(kill->share * windowMs), outage);
    const double killedAfterMs = sent.nsecsElapsed() / 1e6 - replyMs;
    killProgram(line, session, heat, outage);
    (kill->moment == KillMoment::AfterReply ? course.killsAfterReply : course.killsBetweenHeats) += 1;
    err << "  kill at message " << course.sends << " (" << heat.name() << "): " << momentText(kill->moment) << ", "
        << QString::number(killedAfterMs, 'f', 1) << " ms after it" << Qt::endl;
    return answer;
}

void printCourse(QTextStream &out, const KillRunPlan &plan, const QList<SentHeat> &heats, const Course &course)
{
    const auto finishLynx = std::count_if(heats.cbegin(), heats.cend(),
                                          [](const SentHeat &heat) { return heat.fromFinishLynx(); });
    out << "\nKill run: " << heats.size() << " heats of results (" << (heats.size() - finishLynx) << " REM, "
        << finishLynx << " RFL), one message every " << QString::number(plan.stepMs / 1000.0, 'f', 1)
        << " s; the program killed (SIGKILL) " << plan.kills
        << " times and started again on the same journal and line; the database stopped "
        << plan.downAtSecond << " s after the first message for " << plan.downForSeconds << " s.\n";
    out << "  seed " << plan.seed << " (scripts/bench.sh --kill-run-only --kill-seed " << plan.seed
        << " plans the same run)\n";
    out << "  messages " << course.sends << ", " << course.sentAgain
        << " of them a heat again with the same data; answered OK " << course.answeredOk << ", NOK "
        << course.answeredNok << ", not at all " << course.unanswered << '\n';
    out << "  kills: " << course.killsBeforeReply << " while a heat was being stored (its reply already out "
        << course.killsBeforeReplyWithReplyOut << "), " << course.killsAfterReply << " just after a reply, "
        << course.killsBetweenHeats << " between heats; " << course.killsWhileDown
        << " while the database was down";
    if (course.stoppedByItself > 0)
        out << "; the program stopped by itself " << course.stoppedByItself << " times";
    out << "\n\n";
}

} // namespace

QList<PlannedKill> planKills(quint32 seed, int count, int firstSend, int lastSend)
{
    QRandomGenerator random(seed);
    QList<int> sends;
    for (int send = firstSend; send <= lastSend; ++send)
        sends << send;
    QList<KillMoment> moments;
    for (int i = 0; i < std::min<qsizetype>(count, sends.size()); ++i)
        moments << static_cast<KillMoment>(i % 3);
    shuffle(sends, random);
    shuffle(moments, random);
    sends = sends.mid(0, moments.size());
    std::sort(sends.begin(), sends.end());

    QList<PlannedKill> kills;
    for (qsizetype i = 0; i < sends.size(); ++i)
        kills << PlannedKill{sends.at(i), moments.at(i), random.generateDouble()};
    return kills;
}

int runKillRun(const ProgramSession::Tools &tools, const QString &clusterDir, int databasePort,
               const KillRunPlan &plan, QTextStream &out, QTextStream &err)
{
    const QString clusterScript = qEnvironmentVariable("VELMORA_PG_CLUSTER");
    if (clusterScript.isEmpty()) {
        err << "kill run: VELMORA_PG_CLUSTER is not set (run me through scripts/with-test-db.sh)\n";
        return 2;
    }
    QSqlDatabase db = benchConnection(kConnection, clusterDir, databasePort);
    QSqlQuery first(db);
    if (!first.exec(QStringLiteral("SELECT min(id) FROM competitions")) || !first.next()) {
        err << "kill run: no competition: " << first.lastError().text() << '\n';
        return 2;
    }
    const int competitionId = first.value(0).toInt();
    QString error;
    const std::optional<QList<HeatTarget>> targets = findResultHeats(db, competitionId, plan.heats, &error);
    if (!targets || targets->size() < plan.heats) {
        err << "kill run: the season lacks " << plan.heats << " heats to send results for " << error << '\n';
        return 2;
    }
    QList<SentHeat> heats = sentHeats(*targets, plan.seed);
    // Only what this run stores is counted.
    if (!clearRowsOf(db, heats, &error)) {
        err << "kill run: " << error << '\n';
        return 2;
    }

    SerialLine line;
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/velmora-kill.XXXXXX"));
    work.setAutoRemove(qEnvironmentVariableIsEmpty("VELMORA_BENCH_KEEP"));
    ProgramSession session(tools, work.path());
    DatabaseOutage outage(clusterScript, clusterDir, std::chrono::seconds(plan.downAtSecond),
                          std::chrono::seconds(plan.downForSeconds));
    // As a service runs it: no window, its competition named, so that it
    // takes results after a start even while the database is away.
    const QStringList asService{QStringLiteral("--headless"), QStringLiteral("--competition"),
                                QString::number(competitionId), QStringLiteral("--log-file"),
                                work.filePath(QStringLiteral("velmora-hytek.log"))};
    if (!line.isValid() || !session.startResponder(databasePort, &error)
        || !session.startProgram(line.slavePath(), &error, asService)
        || !waitUntilTakingResults(line, session, 0, competitionId, [&outage] { outage.poll(); })) {
        err << "kill run: the program did not get ready: " << error << session.programLogTail() << '\n';
        return 2;
    }
    line.drain(std::chrono::milliseconds(100));
    err << "kill run: seed " << plan.seed << Qt::endl;

    const QList<PlannedKill> kills = planKills(plan.seed, plan.kills, 1, plan.heats - 1);
    qsizetype nextKill = 0;
    OperatorQueue due(heats.size(), plan.seed);

    Course course;
    QElapsedTimer clock;
    clock.start();
    outage.begin();
    qint64 nextSendAtMs = 0;
    while (!due.isEmpty()) {
        while (clock.elapsed() < nextSendAtMs) {
            outage.poll();
            QThread::msleep(5);
        }
        nextSendAtMs = clock.elapsed() + plan.stepMs;
        if (!session.programRunning()) {
            ++course.stoppedByItself;
            err << "kill run: the program stopped by itself:\n" << session.programLogTail() << '\n';
            line.forgetProgramEnd();
            if (!restartProgram(line, session, competitionId, outage, err))
                return 2;
        }

        const qsizetype index = due.takeNext();
        SentHeat &heat = heats[index];
        std::optional<PlannedKill> kill;
        if (nextKill < kills.size() && kills.at(nextKill).atSend == course.sends)
            kill = kills.at(nextKill++);
        course.sentAgain += heat.sends > 0 ? 1 : 0;
        ++heat.sends;
        const Answer answer = sendHeat(line, session, heat, kill, plan.stepMs, outage, course, err);
        ++course.sends;
        course.answeredOk += answer == Answer::Ok ? 1 : 0;
        course.answeredNok += answer == Answer::Nok ? 1 : 0;
        course.unanswered += answer == Answer::None ? 1 : 0;
        if (kill) {
            course.killsWhileDown += outage.isDown() ? 1 : 0;
            if (!restartProgram(line, session, competitionId, outage, err))
                return 2;
        }
        due.answered(index, heat.sends, answer);
    }
    err << "kill run: every heat sent (" << course.sends << " messages); waiting for the last results" << Qt::endl;

    if (!outage.finish(std::chrono::seconds(120))) {
        err << "kill run: the database did not start again\n";
        return 2;
    }
    const RowsReader read = [&] { return storedRows(benchConnection(kConnection, clusterDir, databasePort), heats); };
    rowsOnceAllIn(read, std::chrono::seconds(plan.settleSeconds));
    // One more start on the same journal, as the next day brings: whatever
    // it still holds goes in now rather than after the run.
    session.stopProgram();
    line.forgetProgramEnd();
    if (!restartProgram(line, session, competitionId, outage, err))
        return 2;
    // Counted once nothing has changed for a while.
    const std::optional<QList<HeatRows>> rows = rowsOnceQuiet(read, kQuietFor, std::chrono::seconds(60));
    session.stop();
    if (!rows) {
        err << "kill run: cannot read the stored rows\n";
        return 2;
    }

    const HeatTally tally = tallyRows(*rows);
    printCourse(out, plan, heats, course);
    printHeatTable(out, tally);
    if (!work.autoRemove())
        err << "kill run: logs and journal kept in " << work.path() << '\n';
    return tally.clean() ? 0 : 1;
}
