// The bridge without any window (a plain QCoreApplication): the serial line on
// a pseudo-terminal, the engine on its worker thread, and a database host that
// accepts connections and never answers.

#include "bridge/bridge.h"
#include "bridge/unattendedchoice.h"
#include "discovery/discoveryprotocol.h"
#include "database/databaseconnection.h"
#include "latenessprobe.h"
#include "logcapture.h"
#include "pseudoterminal.h"
#include "silenthost.h"
#include "stoppedprocesses.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace {

QByteArray request(const char *command, const QByteArray &data)
{
    return QByteArray("\x01") + command + QByteArray("\x02") + data + QByteArray("\x04");
}

QByteArray reply(const char *command, const QByteArray &data)
{
    return request(command, data);
}

// Reads replies from the line until `count` packets have come or the deadline
// passes, running this thread's event loop meanwhile. Each reply with the
// milliseconds since `since` at which its last byte was read.
QList<QPair<QByteArray, qint64>> readReplies(PseudoTerminal &line, int count, int timeoutMs,
                                             const QElapsedTimer &since)
{
    QList<QPair<QByteArray, qint64>> replies;
    QByteArray pending;
    QDeadlineTimer deadline(timeoutMs);
    while (replies.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pending += line.read(5);
        qsizetype end = -1;
        while ((end = pending.indexOf('\x04')) >= 0) {
            replies.append({pending.left(end + 1), since.elapsed()});
            pending.remove(0, end + 1);
        }
    }
    return replies;
}

// Everything that arrives on the line until `done` holds or the time is up,
// running this thread's event loop meanwhile.
QByteArray readUntil(PseudoTerminal &line, const std::function<bool()> &done, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bytes += line.read(5);
    }
    return bytes;
}

bool anyLineMatches(const QStringList &lines, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    for (const QString &text : lines) {
        if (expression.match(text).hasMatch())
            return true;
    }
    return false;
}

int resultRows()
{
    return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM photofinishresults")).toInt();
}

constexpr int kConnectTimeoutMs = DatabaseConnection::kConnectTimeoutSeconds * 1000;
const QByteArray kResultsOfHeat1("1,1,1,0,0,0.0M/S,0\r1,0,11,de Vries,Daan,AV Velmora,0,10.42\r"
                                 "2,0,14,Bakker,Lars,AV Velmora,0,10.57\r");
const QByteArray kResultsOfHeat2("1,1,2,0,0,-0.3M/S,0\r1,0,13,van den Berg,Thijs,AV Velmora,0,10.61\r"
                                 "2,0,22,Meijer,Ruben,Atletiekclub Noorderkwartier,0,10.9\r");

} // namespace

class TestBridge final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutAnyWindow();
    void portReports();
    void choosingACompetitionStartsOnAllItsSessions();
    void listsAndAnswersFromTheChosenServer();
    void unattendedChoice_data();
    void unattendedChoice();
    void eventLoopKeepsRunningWhileTheDatabaseNeverAnswers();
    void endingWhileTheWorkerWaitsIsBoundedAndFreesTheLine();
    void replyToARequestOfTheOldLineIsNotSentOnTheNewOne();
    void answersAtOnceWhileTheServerHangsAndNeverLate_data();
    void answersAtOnceWhileTheServerHangsAndNeverLate();
    void serverHungPastTheWatchdogResultsWaitAndAnswersComeBack();
};

void TestBridge::answersWithoutAnyWindow()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    Bridge bridge;
    QSignalSpy handled(&bridge, &Bridge::commandHandled);
    bridge.openPort(line.slavePath());
    QVERIFY(bridge.isPortOpen());

    QVERIFY(line.write(request("WHM", {})));
    QElapsedTimer clock;
    clock.start();
    const auto replies = readReplies(line, 1, 5000, clock);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.constFirst().first, reply("WHR", "Velmora - Hytek"));
    QTRY_COMPARE(handled.count(), 1);
    QCOMPARE(handled.constFirst().constFirst().toString(), QStringLiteral("WHM"));
}

void TestBridge::portReports()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    Bridge bridge;
    QSignalSpy opened(&bridge, &Bridge::portOpened);
    QSignalSpy failed(&bridge, &Bridge::portFailed);

    bridge.openPort(QStringLiteral("/nonexistent/tty-velmora"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.constFirst().constFirst().toString(), QStringLiteral("/nonexistent/tty-velmora"));
    QVERIFY(!bridge.isPortOpen());

    bridge.openPort(line.slavePath());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.constFirst().constFirst().toString(), line.slavePath());
    QCOMPARE(failed.count(), 1);
}

void TestBridge::choosingACompetitionStartsOnAllItsSessions()
{
    Bridge bridge;
    bridge.chooseCompetition(4);
    bridge.chooseSession(12);
    QCOMPARE(bridge.competitionId(), 4);
    QCOMPARE(bridge.sessionId(), 12);
    // The same competition again keeps the session ...
    bridge.chooseCompetition(4);
    QCOMPARE(bridge.sessionId(), 12);
    // ... another one must not narrow its schedule to a session it lacks.
    bridge.chooseCompetition(5);
    QCOMPARE(bridge.competitionId(), 5);
    QCOMPARE(bridge.sessionId(), 0);
}

// With the demo meeting: the lists arrive by signals, and the engine answers
// from the server chosen, for the competition chosen.
void TestBridge::listsAndAnswersFromTheChosenServer()
{
    QVERIFY2(TestDatabase::available(), "runs with the demo meeting only");
    PseudoTerminal line;
    QVERIFY(line.isValid());
    Bridge bridge;
    bridge.openPort(line.slavePath());
    QSignalSpy competitions(&bridge, &Bridge::competitionsLoaded);
    QSignalSpy sessions(&bridge, &Bridge::sessionsLoaded);

    bridge.chooseServerSettings(TestDatabase::programSettings());
    QVERIFY(bridge.isServerChosen());
    QTRY_COMPARE_WITH_TIMEOUT(competitions.count(), 1, 10000);
    const auto competitionList = competitions.constFirst().constFirst().value<QMap<int, QString>>();
    QCOMPARE(competitionList.keys(), QList<int>({1, 2, 3}));
    QCOMPARE(competitionList.value(1), QStringLiteral("Velmora Open 2025"));

    bridge.loadSessions(1, QStringLiteral("<alle>"));
    QTRY_COMPARE_WITH_TIMEOUT(sessions.count(), 1, 10000);
    QCOMPARE(sessions.constFirst().at(0).toInt(), 1);
    const auto sessionList = sessions.constFirst().at(1).value<QMap<int, QString>>();
    QCOMPARE(sessionList.keys(), QList<int>({0, 11, 12}));
    QCOMPARE(sessionList.value(0), QStringLiteral("<alle>"));

    bridge.chooseCompetition(1);
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    QElapsedTimer clock;
    clock.start();
    auto replies = readReplies(line, 1, 10000, clock);
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.constFirst().first.startsWith("\x01SLR\x02" "1,1,1,0,"), replies.constFirst().first.constData());
    QVERIFY2(replies.constFirst().first.contains("de Vries"), replies.constFirst().first.constData());

    // Another competition is read at the next request.
    bridge.chooseCompetition(2);
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    replies = readReplies(line, 1, 10000, clock);
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.constFirst().first.contains("van den Berg"), replies.constFirst().first.constData());
}

void TestBridge::unattendedChoice_data()
{
    QTest::addColumn<int>("competitionGiven"); // 0: none
    QTest::addColumn<int>("sessionGiven");     // 0: none
    QTest::addColumn<int>("competition");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no competition given: the smallest id, with a warning")
        << 0 << 0 << 1 << QStringLiteral("no --competition given: using the competition with the smallest id")
        << QString();
    QTest::newRow("the competition given") << 2 << 0 << 2 << QString() << QString();
    QTest::newRow("competition and session given") << 2 << 22 << 2 << QString() << QString();
    QTest::newRow("a competition the database lacks is refused")
        << 9 << 0 << 0 << QString() << QStringLiteral("competition 9 (--competition) is not in the database's list");
    QTest::newRow("a session the competition lacks is refused")
        << 2 << 29 << 2 << QString() << QStringLiteral("session 29 (--session) is not a session of competition 2");
}

// Without a window: the first server that answers the discovery is chosen,
// then the competition and session of the command line.
void TestBridge::unattendedChoice()
{
    QFETCH(int, competitionGiven);
    QFETCH(int, sessionGiven);
    QFETCH(int, competition);
    QFETCH(QString, warning);
    QFETCH(QString, refusal);
    QVERIFY2(TestDatabase::available(), "runs with the demo meeting only");

    Bridge bridge;
    UnattendedChoice choice(&bridge, competitionGiven ? std::optional<int>(competitionGiven) : std::nullopt,
                            sessionGiven ? std::optional<int>(sessionGiven) : std::nullopt);
    QSignalSpy chosen(&bridge, &Bridge::serverChosen);
    QSignalSpy competitions(&bridge, &Bridge::competitionsLoaded);
    QSignalSpy refused(&choice, &UnattendedChoice::refused);
    QSignalSpy sessions(&bridge, &Bridge::sessionsLoaded);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    // No serial line here: said, and the rest goes on.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no serial port")));
    choice.start({});

    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    const QByteArray answer = discoveryAnswer(
        QStringLiteral("Stadium database^test^wirf^^^^%1").arg(QString::number(TestDatabase::port())), 0);
    QVERIFY(server.writeDatagram(answer, QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(competitions.count(), 1, 10000);
    QCOMPARE(bridge.competitionId(), competition);
    if (!refusal.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 10000);
        QVERIFY2(refused.constFirst().constFirst().toString().startsWith(refusal),
                 qPrintable(refused.constFirst().constFirst().toString()));
        return;
    }
    QCOMPARE(bridge.sessionId(), sessionGiven);
    // The session given is checked against the competition's list, and passes.
    if (sessionGiven != 0)
        QTRY_COMPARE_WITH_TIMEOUT(sessions.count(), 1, 10000);
    QCOMPARE(refused.count(), 0);

    // A second server is listed, never switched to.
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    QVERIFY(other.writeDatagram(discoveryAnswer(QStringLiteral("Back-up^test^wirf^^^^9"), 0),
                                QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(bridge.serverTable().size(), 2, 5000);
    QTest::qWait(100);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(bridge.databaseSettings().port, TestDatabase::port());
}

// Requests that need the database wait for the connection attempt to time
// out, on the worker: this thread's event loop runs on, and each request gets
// its "nothing found" answer once the time-out has passed.
void TestBridge::eventLoopKeepsRunningWhileTheDatabaseNeverAnswers()
{
    SilentHost host;
    QVERIFY(host.isListening());
    PseudoTerminal line;
    QVERIFY(line.isValid());
    Bridge bridge;
    bridge.openPort(line.slavePath());
    QSignalSpy competitions(&bridge, &Bridge::competitionsLoaded);

    LatenessProbe probe;
    QElapsedTimer clock;
    clock.start();
    bridge.chooseServerSettings(host.settings());
    bridge.chooseCompetition(1);
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    QVERIFY(line.write(request("REM", "1,1,1,0,0,0.0M/S,0\r1,0,11,de Vries,Daan,AV Velmora,0,10.42")));
    // Framing goes on meanwhile: a request that needs no database is read
    // and answered at once, ahead of the two that wait.
    QVERIFY(line.write(request("WHM", {})));

    const auto replies = readReplies(line, 3, 4 * kConnectTimeoutMs + 5000, clock);
    const qint64 worst = probe.worstMs();
    qInfo("worst lateness of the event loop while the database did not answer: %lld ms", worst);
    QCOMPARE(replies.size(), 3);
    QCOMPARE(replies.at(0).first, reply("WHR", "Velmora - Hytek"));
    QCOMPARE(replies.at(1).first, reply("SLR", "NOK"));
    QCOMPARE(replies.at(2).first, reply("RER", "NOK"));
    QVERIFY2(replies.at(0).second < kConnectTimeoutMs - 200, qPrintable(QString::number(replies.at(0).second)));
    // They really waited on the host: at least one connection attempt's time-out.
    QVERIFY2(replies.at(1).second >= kConnectTimeoutMs - 200, qPrintable(QString::number(replies.at(1).second)));
    QVERIFY(host.connectionsTaken() >= 1);
    QVERIFY2(worst < 100, qPrintable(QStringLiteral("event loop stalled %1 ms").arg(worst)));
    // The lists came back empty rather than never.
    QTRY_COMPARE_WITH_TIMEOUT(competitions.count(), 1, 2 * kConnectTimeoutMs + 2000);
    const auto loaded = competitions.constFirst().constFirst().value<QMap<int, QString>>();
    QVERIFY(loaded.isEmpty());
}

// Ending the bridge (the program's quit) while the worker waits on a silent
// host takes at most the rest of that one attempt, and closes the line.
void TestBridge::endingWhileTheWorkerWaitsIsBoundedAndFreesTheLine()
{
    SilentHost host;
    QVERIFY(host.isListening());
    PseudoTerminal line;
    QVERIFY(line.isValid());
    auto bridge = std::make_unique<Bridge>();
    bridge->openPort(line.slavePath());
    bridge->chooseServerSettings(host.settings());
    bridge->chooseCompetition(1);
    // Several requests queue up behind the attempt; none of them may add its own wait.
    for (int i = 0; i < 5; ++i)
        QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    QTRY_VERIFY_WITH_TIMEOUT(host.connectionsTaken() >= 1, 2000);
    QTest::qWait(300);

    QElapsedTimer ending;
    ending.start();
    bridge.reset();
    const qint64 tookMs = ending.elapsed();
    qInfo("ending while the worker waited took %lld ms", tookMs);
    QVERIFY2(tookMs <= kConnectTimeoutMs + 1000, qPrintable(QString::number(tookMs)));

    // The line was closed: another bridge can take it (ports are opened exclusively).
    Bridge again;
    QSignalSpy opened(&again, &Bridge::portOpened);
    again.openPort(line.slavePath());
    QCOMPARE(opened.count(), 1);
}

// The operator switches the line while a request waits on the database: the
// timing system on the new line must not get an answer it never asked for.
void TestBridge::replyToARequestOfTheOldLineIsNotSentOnTheNewOne()
{
    SilentHost host;
    QVERIFY(host.isListening());
    PseudoTerminal oldLine;
    PseudoTerminal newLine;
    QVERIFY(oldLine.isValid() && newLine.isValid());
    Bridge bridge;
    bridge.openPort(oldLine.slavePath());
    bridge.chooseServerSettings(host.settings());
    bridge.chooseCompetition(1);
    QVERIFY(oldLine.write(request("SLM", "1,1,1,0,")));
    QTRY_VERIFY_WITH_TIMEOUT(host.connectionsTaken() >= 1, 2000);

    bridge.openPort(newLine.slavePath());
    QVERIFY(bridge.isPortOpen());
    QVERIFY(newLine.write(request("WHM", {})));
    QElapsedTimer clock;
    clock.start();
    // Long enough for the start list's "nothing found" to have come back.
    const auto replies = readReplies(newLine, 2, kConnectTimeoutMs + 2000, clock);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.constFirst().first, reply("WHR", "Velmora - Hytek"));
}

void TestBridge::answersAtOnceWhileTheServerHangsAndNeverLate_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("results wait on the hung server")
        << QByteArray("REM") << kResultsOfHeat2 << QStringLiteral("Set results");
    QTest::newRow("a start list waits on the hung server")
        << QByteArray("SLM") << QByteArray("1,1,1,0,") << QStringLiteral("Question for start list");
}

// The server stops answering (every process of it stopped) with a request
// under way and another queued behind it. "Who are you" is answered at once
// all the same; the waiting request's reply comes before its deadline or
// never, also once the server goes on; the queued one, which only reads, is
// not run at all; results that came in are stored, however late.
void TestBridge::answersAtOnceWhileTheServerHangsAndNeverLate()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, data);
    QFETCH(QString, logLine);
    QVERIFY2(TestDatabase::available(), "runs with the demo meeting only");
    constexpr int kDeadlineSeconds = 3;
    PseudoTerminal line;
    QVERIFY(line.isValid());
    Bridge bridge;
    bridge.setReplyDeadline(kDeadlineSeconds);
    QSignalSpy handled(&bridge, &Bridge::commandHandled);
    bridge.openPort(line.slavePath());
    bridge.chooseServerSettings(TestDatabase::programSettings());
    bridge.chooseCompetition(1);
    QElapsedTimer clock;
    clock.start();
    // The engine's connection is open before the server hangs.
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    auto replies = readReplies(line, 1, 10000, clock);
    QCOMPARE(replies.size(), 1);
    QVERIFY(replies.constFirst().first.startsWith("\x01SLR\x02" "1,1,1,0,"));
    const int resultsBefore = resultRows();

    LogCapture protocolLog("velmora.protocol", true);
    StoppedProcesses frozen(TestDatabase::serverProcesses());
    QTRY_VERIFY(frozen.allStopped());
    const qint64 askedAtMs = clock.elapsed();
    QVERIFY(line.write(request(command.constData(), data)));
    QVERIFY(line.write(request("SLM", "1,1,2,0,")));
    QTRY_VERIFY(protocolLog.lines().contains(logLine));

    const qint64 whoAskedAtMs = clock.elapsed();
    QVERIFY(line.write(request("WHM", {})));
    replies = readReplies(line, 1, 2000, clock);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.constFirst().first, reply("WHR", "Velmora - Hytek"));
    qInfo("WHM answered %lld ms after it was asked, while the server hung",
          replies.constFirst().second - whoAskedAtMs);

    // The server still hangs: nothing comes before the waiting request's deadline ...
    const qint64 untilDeadlineMs = askedAtMs + kDeadlineSeconds * 1000 + 300 - clock.elapsed();
    QCOMPARE(readUntil(line, [] { return false; }, int(qMax<qint64>(untilDeadlineMs, 0))), QByteArray());
    // ... nor after it, once the server goes on and both requests are done with.
    frozen.resume();
    const qsizetype handledBefore = handled.count();
    QByteArray late = readUntil(line, [&] { return handled.count() >= handledBefore + 2; }, 30000);
    QCOMPARE(handled.count(), handledBefore + 2);
    late += line.read(300);   // a reply is written before its request counts as handled
    QCOMPARE(late, QByteArray());

    const QStringList lines = protocolLog.lines();
    QVERIFY2(anyLineMatches(lines, QStringLiteral("^%1 request \\d+ ms old, past the reply deadline of %2 ms: "
                                                  "reply not sent$")
                                       .arg(QString::fromLatin1(command), QString::number(kDeadlineSeconds * 1000))),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(anyLineMatches(lines, QStringLiteral("^SLM request \\d+ ms old, past the reply deadline of %1 ms: not run$")
                                       .arg(QString::number(kDeadlineSeconds * 1000))),
             qPrintable(lines.join(QLatin1Char('\n'))));
    if (command == "REM")
        QCOMPARE(resultRows(), resultsBefore + 2);

    // And the next request is answered as ever.
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    replies = readReplies(line, 1, 10000, clock);
    QCOMPARE(replies.size(), 1);
    QVERIFY(replies.constFirst().first.startsWith("\x01SLR\x02" "1,1,1,0,"));
}

// The server hangs longer than the connection's watchdog waits: the results
// fail on the client by its deadline and wait in the journal, their late
// "not stored" reply is not sent, and once the server is back the bridge
// connects afresh, answers again and stores the waiting results.
void TestBridge::serverHungPastTheWatchdogResultsWaitAndAnswersComeBack()
{
    QVERIFY2(TestDatabase::available(), "runs with the demo meeting only");
    QTemporaryDir journalDir;
    QVERIFY(journalDir.isValid());
    PseudoTerminal line;
    QVERIFY(line.isValid());
    Bridge bridge;
    QCOMPARE(bridge.replyDeadlineSeconds(), kDefaultReplyDeadlineSeconds);
    QVERIFY(DatabaseConnection::kCallDeadlineMs + DatabaseConnection::kDropAfterCancelMs
            > kDefaultReplyDeadlineSeconds * 1000);
    bridge.useResultsJournal(journalDir.filePath(QStringLiteral("results-journal.sqlite")));
    QSignalSpy handled(&bridge, &Bridge::commandHandled);
    bridge.openPort(line.slavePath());
    bridge.chooseServerSettings(TestDatabase::programSettings());
    bridge.chooseCompetition(1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    auto replies = readReplies(line, 1, 10000, clock);
    QCOMPARE(replies.size(), 1);
    const int resultsBefore = resultRows();

    LogCapture protocolLog("velmora.protocol", true);
    auto frozen = std::make_unique<StoppedProcesses>(TestDatabase::serverProcesses());
    QTRY_VERIFY(frozen->allStopped());
    const qsizetype handledBefore = handled.count();
    QVERIFY(line.write(request("REM", kResultsOfHeat1)));
    QVERIFY(line.write(request("SLM", "1,1,2,0,")));
    constexpr int kWatchdogMs = DatabaseConnection::kCallDeadlineMs + DatabaseConnection::kDropAfterCancelMs;
    const QByteArray late = readUntil(line, [&] { return handled.count() >= handledBefore + 2; }, kWatchdogMs + 15000);
    QCOMPARE(handled.count(), handledBefore + 2);
    QCOMPARE(late + line.read(300), QByteArray());
    const QStringList lines = protocolLog.lines();
    QVERIFY2(anyLineMatches(lines, QStringLiteral("^REM request \\d+ ms old, .*: reply not sent$")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(anyLineMatches(lines, QStringLiteral("^SLM request \\d+ ms old, .*: not run$")),
             qPrintable(lines.join(QLatin1Char('\n'))));

    frozen.reset();
    QVERIFY(line.write(request("SLM", "1,1,1,0,")));
    replies = readReplies(line, 1, 15000, clock);
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.constFirst().first.startsWith("\x01SLR\x02" "1,1,1,0,"), replies.constFirst().first.constData());
    QTRY_COMPARE_WITH_TIMEOUT(resultRows(), resultsBefore + 2, 30000);
}

QTEST_GUILESS_MAIN(TestBridge)
#include "tst_bridge.moc"
