/*
 * Plays the timing system against the program while its database connection runs through a proxy
 * that lets COMMITs reach the server and then withholds their answers, and counts what each heat
 * left in the database. runLostAnswerRun runs one round per plan and sums the tallies. runRound
 * prepares the heats, starts proxy and program, then loops: the OperatorQueue names the next heat,
 * sendHeat writes it and reads its reply, and the answer goes back to the queue. A Course lives
 * for one round, and the proxy log is read before and after each message to tell cuts during a
 * message from cuts at other times.
 */
#include "lostanswerrun.h"

#include "benchconnection.h"
#include "operatorheats.h"
#include "seasontargets.h"
#include "serialline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

// The one connection name that runRound's first query and the rows reader both pass to
// benchConnection.
const QString kConnection = QStringLiteral("lost-answer-run");
// Passed to readAnswer as the longest wait for one heat's reply; it is far longer than stepMs, so
// an unanswered message holds up the next send.
constexpr auto kReplyTimeout = std::chrono::seconds(15);
// The stored rows must stay unchanged this long before rowsOnceQuiet's result is counted; the
// search for such a pause gives up after 60 s.
constexpr auto kQuietFor = std::chrono::seconds(5);

// Counts for one round, filled by sendHeat and by runRound's loop, then read by printCourse and
// printDuplicates.
struct Course
{
    // Messages so far, repeats included; it is also the number printed in sendHeat's err line,
    // which therefore counts from 0.
    int sends = 0;
    // Messages that carried a heat already sent at least once.
    int sentAgain = 0;
    int answeredOk = 0;
    int answeredNok = 0;
    int unanswered = 0;
    int cutsWhileStoring = 0;   // during a message, before its reply
    // Times the loop found the program gone before a send and had to restart it.
    int stoppedByItself = 0;
    // Indexed like the heats list; runRound resizes it to the number of heats before the first
    // send, since sendHeat writes to it by index.
    QList<QStringList> answersOf;   // per heat, what each of its messages got
};

// The word printed for a reply; the empty string after the switch is reached only by a value
// outside the three enumerators.
QString answerText(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Nok:
        return QStringLiteral("NOK");
    case Answer::None:
        return QStringLiteral("none");
    }
    return QString();
}

// Passed as the poll callback wherever a helper waits on the line; this run has nothing to do
// during those waits.
void nothingToPoll() {}

// The same run again: the proxy's choices, the heats' formats and the order
// of sending again come from the seed; what the program does meanwhile may
// shift which heat a chosen COMMIT belongs to.
QString repeatHint(quint32 seed)
{
    return QStringLiteral("scripts/bench.sh --lost-answer-run-only --lost-answer-seed %1").arg(seed);
}

// The proxy is started before the program because the program is pointed at the proxy's port
// rather than the database's; the 0 passed to startProxy is its delay, so the proxy adds no delay
// and only cuts.
bool startSession(ProgramSession &session, SerialLine &line, const LostAnswerPlan &plan, int competitionId,
                  int databasePort, int proxyPort, const QString &logFile, QString *error)
{
    // All three of the proxy's choices come from the plan, so the same seed repeats the same
    // choice of COMMITs to cut.
    const QStringList cuts{QStringLiteral("--cut-after-commit-probability"), QString::number(plan.cutProbability),
                           QStringLiteral("--seed"), QString::number(plan.seed), QStringLiteral("--refuse-for-ms"),
                           QString::number(plan.refuseForMs)};
    // As a service runs it, its server named rather than found, and without
    // TLS: the proxy reads the protocol to find the COMMITs.
    const QStringList asService{QStringLiteral("--headless"), QStringLiteral("--competition"),
                                QString::number(competitionId), QStringLiteral("--server"),
                                QStringLiteral("127.0.0.1:%1").arg(proxyPort), QStringLiteral("--db-sslmode"),
                                QStringLiteral("disable"), QStringLiteral("--log-file"), logFile};
    // The checks short-circuit: an invalid pseudo-terminal starts nothing, and a proxy that fails
    // to start means the program is never started.
    if (!line.isValid() || !session.startProxy(proxyPort, databasePort, 0, error, cuts)
        || !session.startProgram(line.slavePath(), error, asService))
        return false;
    if (waitUntilTakingResults(line, session, 0, competitionId, nothingToPoll))
        return true;
    *error = QStringLiteral("the program does not take results:\n") + session.programLogTail();
    return false;
}

// Sends one heat and waits for its reply; notes a cut made meanwhile.
Answer sendHeat(SerialLine &line, ProgramSession &session, SentHeat &heat, qsizetype index, Course &course,
                QTextStream &err)
{
    // This must be read before the increment below: a heat's first message has sends at 0 and adds
    // nothing, while its second adds 1.
    course.sentAgain += heat.sends > 0 ? 1 : 0;
    ++heat.sends;
    // Read before the write, so the difference after the reply covers any cut made while this
    // message was in flight, including a cut hitting a replay in that window.
    const int cutsBefore = readProxyReport(session.proxyLog()).cuts;
    line.write(heat.request);
    const Answer answer = readAnswer(line, heat, kReplyTimeout, nothingToPoll);
    const bool cut = readProxyReport(session.proxyLog()).cuts > cutsBefore;
    course.cutsWhileStoring += cut ? 1 : 0;
    course.answeredOk += answer == Answer::Ok ? 1 : 0;
    course.answeredNok += answer == Answer::Nok ? 1 : 0;
    course.unanswered += answer == Answer::None ? 1 : 0;
    // Most often the COMMIT of this heat; a replay under way when it came may have had it.
    const QString got = cut ? QStringLiteral("a COMMIT's answer lost meanwhile, reply %1") : QStringLiteral("%1");
    // For example, a cut during a message answered NOK records "a COMMIT's answer lost meanwhile,
    // reply NOK" under that heat.
    course.answersOf[index] << got.arg(answerText(answer));
    // Only cuts and replies other than OK reach err, so a message that went smoothly prints
    // nothing.
    if (cut || answer != Answer::Ok)
        err << "  message " << course.sends << " (" << heat.name() << "): "
            << (cut ? "the answer to a COMMIT lost meanwhile; " : "") << "reply " << answerText(answer) << Qt::endl;
    ++course.sends;
    return answer;
}

void printCourse(QTextStream &out, const LostAnswerPlan &plan, const QList<SentHeat> &heats, const Course &course,
                 const ProxyReport &proxy)
{
    // Heats from FinishLynx are printed as RFL, and all the others as REM.
    const auto finishLynx = std::count_if(heats.cbegin(), heats.cend(),
                                          [](const SentHeat &heat) { return heat.fromFinishLynx(); });
    out << "\nLost-answer run: " << heats.size() << " heats of results (" << (heats.size() - finishLynx) << " REM, "
        << finishLynx << " RFL), one message every " << QString::number(plan.stepMs / 1000.0, 'f', 1)
        << " s; the program reaches the database through a proxy that lets a COMMIT through and cuts the "
           "connection before its answer, for each COMMIT with a chance of "
        << QString::number(plan.cutProbability) << ", and then refuses connections for "
        << QString::number(plan.refuseForMs / 1000.0, 'f', 1) << " s.\n";
    out << "  seed " << plan.seed << " (" << repeatHint(plan.seed) << " makes the same choices)\n";
    out << "  messages " << course.sends << ", " << course.sentAgain
        << " of them a heat again with the same data; answered OK " << course.answeredOk << ", NOK "
        << course.answeredNok << ", not at all " << course.unanswered << '\n';
    // The remainder counts cuts outside any message; for example, 5 cuts in the proxy log with 3
    // seen during messages prints 2 at other times.
    out << "  COMMITs " << proxy.commits << ", answers lost " << proxy.cuts << ": " << course.cutsWhileStoring
        << " while a message was being stored, " << (proxy.cuts - course.cutsWhileStoring)
        << " at other times (the journal's replay)";
    if (course.stoppedByItself > 0)
        out << "; the program stopped by itself " << course.stoppedByItself << " times";
    out << '\n';
}

// The heats stored more than once, with what their messages got.
void printDuplicates(QTextStream &out, const QList<SentHeat> &heats, const QList<HeatRows> &rows,
                     const Course &course)
{
    // A heat counts as stored twice when it has more than one notice or some line has more than
    // one row, and the larger of the two is printed. For example, 1 notice with rows per line {1,
    // 2, 1} prints "stored 2 times".
    for (qsizetype i = 0; i < heats.size(); ++i) {
        // An empty rowsPerLine gives 0, so max_element is never applied to an empty range.
        const int mostRows = rows.at(i).rowsPerLine.isEmpty()
                                 ? 0
                                 : *std::max_element(rows.at(i).rowsPerLine.cbegin(), rows.at(i).rowsPerLine.cend());
        if (rows.at(i).notices > 1 || mostRows > 1)
            out << "  stored " << std::max(rows.at(i).notices, mostRows) << " times: " << heats.at(i).name()
                << ", its messages: " << course.answersOf.at(i).join(QStringLiteral("; ")) << '\n';
    }
}

// One round; nullopt when it could not be made.
std::optional<HeatTally> runRound(const ProgramSession::Tools &tools, const QString &clusterDir, int databasePort,
                                  int proxyPort, const LostAnswerPlan &plan, QTextStream &out, QTextStream &err)
{
    QSqlDatabase db = benchConnection(kConnection, clusterDir, databasePort);
    QSqlQuery first(db);
    // The lowest competition id is the one the program is told to take results for.
    if (!first.exec(QStringLiteral("SELECT min(id) FROM competitions")) || !first.next()) {
        err << "lost-answer run: no competition: " << first.lastError().text() << '\n';
        return std::nullopt;
    }
    const int competitionId = first.value(0).toInt();
    QString error;
    const std::optional<QList<HeatTarget>> targets = findResultHeats(db, competitionId, plan.heats, &error);
    // Finding fewer heats than the plan asks for fails the round rather than running a smaller
    // one.
    if (!targets || targets->size() < plan.heats) {
        err << "lost-answer run: the season lacks " << plan.heats << " heats to send results for " << error << '\n';
        return std::nullopt;
    }
    QList<SentHeat> heats = sentHeats(*targets, plan.seed);
    // Only what this round stores is counted.
    if (!clearRowsOf(db, heats, &error)) {
        err << "lost-answer run: " << error << '\n';
        return std::nullopt;
    }

    SerialLine line;
    // Holds the program's log and journal; the directory stays after the run only when
    // VELMORA_BENCH_KEEP is set.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/velmora-lost-answer.XXXXXX"));
    work.setAutoRemove(qEnvironmentVariableIsEmpty("VELMORA_BENCH_KEEP"));
    ProgramSession session(tools, work.path());
    if (!startSession(session, line, plan, competitionId, databasePort, proxyPort,
                      work.filePath(QStringLiteral("velmora-hytek.log")), &error)) {
        err << "lost-answer run: the program did not get ready: " << error << '\n';
        return std::nullopt;
    }
    // Drops whatever the readiness probing left on the line, so the first reply read belongs to
    // the first heat.
    line.drain(std::chrono::milliseconds(100));
    err << "lost-answer run: seed " << plan.seed << Qt::endl;

    OperatorQueue due(heats.size(), plan.seed);
    Course course;
    course.answersOf.resize(heats.size());
    QElapsedTimer clock;
    clock.start();
    qint64 nextSendAtMs = 0;
    // The loop ends only when the queue has nothing left to send; a heat answered NOK or not at
    // all comes back out of takeNext later.
    while (!due.isEmpty()) {
        // The next send time is set after the sleep from the elapsed clock, so the step counts
        // from the start of each send. A message that waited its full 15 s for a reply is followed
        // by the next one at once, with no pause.
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, nextSendAtMs - clock.elapsed())));
        nextSendAtMs = clock.elapsed() + plan.stepMs;
        // The program is checked before each send, so a message is never written to a program that
        // has already stopped.
        if (!session.programRunning()) {
            ++course.stoppedByItself;
            err << "lost-answer run: the program stopped by itself:\n" << session.programLogTail() << '\n';
            // Called before each restart, as at the stop after the sending, so the program end
            // seen here does not count against the new program.
            line.forgetProgramEnd();
            if (!restartUntilTakingResults(line, session, competitionId, nothingToPoll, &error)) {
                err << "lost-answer run: the program did not take results again: " << error << '\n';
                return std::nullopt;
            }
        }
        const qsizetype index = due.takeNext();
        const Answer answer = sendHeat(line, session, heats[index], index, course, err);
        // The queue gets the send count and the answer, and from them decides whether and when the
        // heat comes out again.
        due.answered(index, heats.at(index).sends, answer);
    }
    err << "lost-answer run: every heat sent (" << course.sends << " messages); waiting for the last results"
        << Qt::endl;

    // Each call opens the connection anew, so both the settle wait and the quiet read below see
    // current rows.
    const RowsReader read = [&] { return storedRows(benchConnection(kConnection, clusterDir, databasePort), heats); };
    // Its result is not used: the restart and the quiet read follow whether or not every row came
    // in time.
    rowsOnceAllIn(read, std::chrono::seconds(plan.settleSeconds));
    // One more start on the same journal, as the next day brings: whatever
    // it still holds goes in now rather than after the run.
    session.stopProgram();
    line.forgetProgramEnd();
    if (!restartUntilTakingResults(line, session, competitionId, nothingToPoll, &error)) {
        err << "lost-answer run: the program did not take results again: " << error << '\n';
        return std::nullopt;
    }
    // Counted once nothing has changed for a while.
    const std::optional<QList<HeatRows>> rows = rowsOnceQuiet(read, kQuietFor, std::chrono::seconds(60));
    // Read after the last restart, so the figures include cuts made while the journal was
    // replayed.
    const ProxyReport proxy = readProxyReport(session.proxyLog());
    session.stop();
    if (!work.autoRemove())
        err << "lost-answer run: logs and journal kept in " << work.path() << '\n';
    if (!rows) {
        err << "lost-answer run: cannot read the stored rows\n";
        return std::nullopt;
    }
    // If the proxy could not read the protocol, its COMMIT and cut counts mean nothing, so the
    // round fails rather than reports them.
    if (proxy.encrypted) {
        err << "lost-answer run: the program's connection was encrypted, the proxy could not see its COMMITs\n";
        return std::nullopt;
    }

    const HeatTally tally = tallyRows(*rows);
    printCourse(out, plan, heats, course, proxy);
    printDuplicates(out, heats, *rows, course);
    printHeatTable(out, tally);
    return tally;
}

} // namespace

// Only lines beginning with "commit " are counted, and they are sorted by their ending. Either
// "let through" or "to be cut from its answer" counts a COMMIT, and ", connection cut" counts a
// cut. Any other line only sets encrypted if it mentions "is encrypted", and a commit line with
// any other ending counts nothing.
ProxyReport readProxyReport(const QByteArray &proxyLog)
{
    ProxyReport report;
    for (const QByteArray &line : proxyLog.split('\n')) {
        if (!line.startsWith("commit "))
            report.encrypted = report.encrypted || line.contains("is encrypted");
        else if (line.endsWith(": let through") || line.endsWith(": to be cut from its answer"))
            ++report.commits;
        else if (line.endsWith(", connection cut"))
            ++report.cuts;
    }
    return report;
}

// Rounds run one after another. The first round that cannot be made returns 2 at once, without the
// sum, and the exit code then comes from the summed tally.
int runLostAnswerRun(const ProgramSession::Tools &tools, const QString &clusterDir, int databasePort, int proxyPort,
                     const QList<LostAnswerPlan> &rounds, QTextStream &out, QTextStream &err)
{
    HeatTally sum;
    QStringList seeds;
    for (const LostAnswerPlan &plan : rounds) {
        const std::optional<HeatTally> tally = runRound(tools, clusterDir, databasePort, proxyPort, plan, out, err);
        if (!tally)
            return 2;
        sum += *tally;
        seeds << QString::number(plan.seed);
    }
    if (rounds.size() > 1) {
        out << "\nLost-answer run, the " << rounds.size() << " seeds together (" << seeds.join(QStringLiteral(", "))
            << "):\n";
        printHeatTable(out, sum);
    }
    return sum.clean() ? 0 : 1;
}
