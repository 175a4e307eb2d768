// The real program stopped by SIGTERM (a service stop, a log-out; in the
// window the same path as the tray menu's Quit) at the moments a database
// connection is busy: while each worker connects to a server that never
// answers, while a statement of the lists or of the results waits on the
// server, while the server hangs in the middle of one, and while the results
// journal replays. Each time the program must end on its own, with status 0,
// within moments. Built with the sanitizers, status 0 also means that
// LeakSanitizer found nothing: a connection left open, or still being made,
// when the process ends is reported as a leak and ends it with another status.

#include "askuntilanswered.h"
#include "database/databaseconnection.h"
#include "meetingfixture.h"
#include "programprocess.h"
#include "pseudoterminal.h"
#include "silenthost.h"
#include "stoppedprocesses.h"
#include "tablelock.h"
#include "testdatabase.h"
#include "wirepacket.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);

// Room for a busy machine and a sanitized program's own ending (the leak
// check reads the whole heap) on top of the wait the program itself may take.
constexpr int kEndingMarginMs = 2500;
// While a connection attempt is under way: it runs out its time-out.
constexpr int kStopWhileConnectingMs = DatabaseConnection::kLongestExitWaitMs + kEndingMarginMs;
// While a statement waits on a server that answers: cancelled at once.
constexpr int kStopWhileServerWorksMs = DatabaseConnection::kExitCancelAfterMs + kEndingMarginMs;
// While the server does not even take the cancel request: the connection is cut.
constexpr int kStopWhileServerHangsMs =
    DatabaseConnection::kExitCancelAfterMs + DatabaseConnection::kExitDropAfterMs + kEndingMarginMs;

// Results for the eight runners of the meeting's heat 2 of round 1 of event 3.
QByteArray resultsOfEight()
{
    QByteArray data = "3,1,2,x,x,+0.8M/S,x\r";
    for (int i = 1; i <= 8; ++i)
        data += QStringLiteral("%1,Runner,%2,Team,x,x,x,10.0%1\r")
                    .arg(QString::number(i), QString::number(300 + i))
                    .toLatin1();
    return data;
}

int count(const QString &table)
{
    return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// The program's statements the server keeps waiting for a table lock: every
// waiting session of the login but the test's own.
QStringList backendsWaitingOnALock()
{
    return TestDatabase::rows(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE usename = 'test' AND wait_event_type = 'Lock' "
        "AND pid <> pg_backend_pid()"));
}

// The process has its own handler for SIGTERM (the caught signals in /proc).
bool catchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(QString::number(pid)));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

bool anyBesides(const QStringList &found, const QStringList &excluded)
{
    return std::any_of(found.cbegin(), found.cend(), [&](const QString &item) { return !excluded.contains(item); });
}

} // namespace

class TestProgramStop final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void stopsPromptlyAndCleanly_data();
    void stopsPromptlyAndCleanly();
    void stopsWhileStoringAndReplayingLoseNoHeat_data();
    void stopsWhileStoringAndReplayingLoseNoHeat();

private:
    enum class Moment {
        StartingUp,              // just started: the line, the workers and the first connections on their way
        ListsConnecting,         // the lists' worker connects to a server that never answers
        ResultsConnecting,       // the engine connects to it for results
        ListsStatementWaits,     // the competitions are read from a locked table
        ResultsStatementWaits,   // the results go into a locked table
        ResultsStatementHangs,   // ... and the server process serving it is frozen
    };

    QStringList arguments(const QString &mode, const QString &server, const QString &journal) const;
    std::unique_ptr<ProgramProcess> start(const QString &mode, const QString &server, const QString &journal);
    // Asks for the heat's start list until the program answers it from the
    // database: the competition is chosen and the engine connected.
    static bool waitUntilConnected(PseudoTerminal &line, const ProgramProcess &program);
    // Stops the program and checks it ended on its own, normally, with status
    // 0, within boundMs. A macro's worth of checks, so it ends the test.
    static void expectCleanStop(ProgramProcess &program, int boundMs);

    QTemporaryDir m_dir;
    int m_runs = 0;             // each run its own journal
    PseudoTerminal m_line;
    MeetingFixture m_meeting;
};

void TestProgramStop::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(m_dir.isValid());
    QVERIFY(m_line.isValid());
}

void TestProgramStop::init()
{
    QVERIFY(TestDatabase::clear());
    m_meeting = MeetingFixture::create(QStringLiteral("Indoor meeting"));
    QVERIFY(m_meeting.competition != 0);
    m_meeting.addEightRunners();
    // Replies to requests of an earlier test that were still on their way.
    while (!m_line.read(200).isEmpty()) {
    }
}

QStringList TestProgramStop::arguments(const QString &mode, const QString &server, const QString &journal) const
{
    QStringList result{QStringLiteral("--port"), m_line.slavePath(), QStringLiteral("--server"), server,
                       QStringLiteral("--journal"), journal};
    if (mode == QLatin1String("headless"))
        result << QStringLiteral("--headless") << QStringLiteral("--competition")
               << QString::number(m_meeting.competition);
    return result;
}

std::unique_ptr<ProgramProcess> TestProgramStop::start(const QString &mode, const QString &server,
                                                       const QString &journal)
{
    return std::make_unique<ProgramProcess>(kProgram, arguments(mode, server, journal));
}

bool TestProgramStop::waitUntilConnected(PseudoTerminal &line, const ProgramProcess &program)
{
    const auto fromTheDatabase = [](const QByteArray &reply) { return reply.contains("\r0,308,"); };
    return !askUntilAnswered(line, program, packet("SLM", "3,1,2,0,"), fromTheDatabase,
                             AskingPace{30000, 1000, 300})
                .isEmpty();
}

void TestProgramStop::expectCleanStop(ProgramProcess &program, int boundMs)
{
    VERIFY_SHOWING_ERRORS(program, program.isRunning());
    QElapsedTimer ending;
    ending.start();
    VERIFY_SHOWING_ERRORS(program, program.sendSignal(SIGTERM));
    // A minute: it ends on its own, however long it takes, or not at all.
    VERIFY_SHOWING_ERRORS(program, program.waitForFinished(60000));
    const qint64 tookMs = ending.elapsed();
    qInfo("ended %lld ms after SIGTERM", tookMs);
    VERIFY_SHOWING_ERRORS(program, !program.errors().contains("LeakSanitizer"));
    VERIFY_SHOWING_ERRORS(program, program.endedNormally());
    QVERIFY2(tookMs <= boundMs,
             qPrintable(QStringLiteral("%1 ms, more than %2 ms").arg(QString::number(tookMs), QString::number(boundMs))));
}

void TestProgramStop::stopsPromptlyAndCleanly_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("moment");
    QTest::addColumn<int>("boundMs");

    for (const QString &mode : {QStringLiteral("window"), QStringLiteral("headless")}) {
        const QByteArray in = " (" + mode.toLatin1() + ")";
        QTest::newRow("as soon as it has started" + in) << mode << int(Moment::StartingUp) << kStopWhileConnectingMs;
        QTest::newRow("while the lists connect to a server that never answers" + in)
            << mode << int(Moment::ListsConnecting) << kStopWhileConnectingMs;
        QTest::newRow("while the lists wait on a locked table" + in)
            << mode << int(Moment::ListsStatementWaits) << kStopWhileServerWorksMs;
        QTest::newRow("while results wait on a locked table" + in)
            << mode << int(Moment::ResultsStatementWaits) << kStopWhileServerWorksMs;
    }
    // The service goes on to the competition of its command line once the
    // lists gave up; the window has none to ask about then.
    QTest::newRow("while the engine connects for results to a server that never answers (headless)")
        << QStringLiteral("headless") << int(Moment::ResultsConnecting) << kStopWhileConnectingMs;
    QTest::newRow("while results wait on a server that is frozen (headless)")
        << QStringLiteral("headless") << int(Moment::ResultsStatementHangs) << kStopWhileServerHangsMs;
}

void TestProgramStop::stopsPromptlyAndCleanly()
{
    QFETCH(QString, mode);
    QFETCH(int, moment);
    QFETCH(int, boundMs);
    const QString journal = m_dir.filePath(QStringLiteral("stop-%1.sqlite").arg(QString::number(++m_runs)));
    const QString database = QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port()));
    SilentHost silent;
    QVERIFY(silent.isListening());
    const QString silentServer = QStringLiteral("127.0.0.1:%1").arg(QString::number(silent.port()));

    std::unique_ptr<ProgramProcess> program;
    std::unique_ptr<TableLock> lock;
    std::unique_ptr<StoppedProcesses> frozen;   // resumed before the lock goes
    switch (Moment(moment)) {
    case Moment::StartingUp:
        program = start(mode, database, journal);
        QVERIFY(program->waitForStarted());
        // From the moment it takes SIGTERM over, before the rest of its start.
        QTRY_VERIFY_WITH_TIMEOUT(catchesSigterm(program->processId()), 10000);
        break;
    case Moment::ListsConnecting:
        program = start(mode, silentServer, journal);
        QVERIFY(program->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(silent.connectionsTaken() >= 1, 10000);
        break;
    case Moment::ResultsConnecting:
        program = start(mode, silentServer, journal);
        QVERIFY(program->waitForStarted());
        // The lists give up after the connection time-out; then the engine
        // connects for the first results it has a competition for.
        QTRY_VERIFY_WITH_TIMEOUT(silent.connectionsClosed() >= 1, 15000);
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_line.write(packet("REM", resultsOfEight()));
            if (QTest::qWaitFor([&] { return silent.connectionsTaken() >= 2; }, 1000))
                break;
            m_line.read(100);
        }
        QVERIFY(silent.connectionsTaken() >= 2);
        break;
    case Moment::ListsStatementWaits:
        lock = std::make_unique<TableLock>(QStringLiteral("LOCK TABLE competitions IN ACCESS EXCLUSIVE MODE"));
        QVERIFY(lock->isHeld());
        program = start(mode, database, journal);
        QVERIFY(program->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!backendsWaitingOnALock().isEmpty(), 15000);
        break;
    case Moment::ResultsStatementWaits:
    case Moment::ResultsStatementHangs:
        program = start(mode, database, journal);
        QVERIFY(program->waitForStarted());
        QVERIFY(waitUntilConnected(m_line, *program));
        lock = std::make_unique<TableLock>(QStringLiteral("LOCK TABLE photofinishresults IN ACCESS EXCLUSIVE MODE"));
        QVERIFY(lock->isHeld());
        m_line.write(packet("REM", resultsOfEight()));
        QTRY_VERIFY_WITH_TIMEOUT(!backendsWaitingOnALock().isEmpty(), 15000);
        if (Moment(moment) == Moment::ResultsStatementHangs) {
            QList<qint64> backends;
            for (const QString &pid : backendsWaitingOnALock())
                backends << pid.toLongLong();
            frozen = std::make_unique<StoppedProcesses>(backends);
            QTRY_VERIFY_WITH_TIMEOUT(frozen->allStopped(), 5000);
        }
        break;
    }

    expectCleanStop(*program, boundMs);
}

void TestProgramStop::stopsWhileStoringAndReplayingLoseNoHeat_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("window") << QStringLiteral("window");
    QTest::newRow("headless") << QStringLiteral("headless");
}

// Stopped while the results of a heat wait on the server, and again while
// they are replayed from the journal at the next start: the heat is stored
// once, by the start after that.
void TestProgramStop::stopsWhileStoringAndReplayingLoseNoHeat()
{
    QFETCH(QString, mode);
    const QString journal = m_dir.filePath(QStringLiteral("replay-%1.sqlite").arg(QString::number(++m_runs)));
    const QString database = QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port()));

    {
        std::unique_ptr<ProgramProcess> storing = start(mode, database, journal);
        QVERIFY(storing->waitForStarted());
        QVERIFY(waitUntilConnected(m_line, *storing));
        TableLock held(QStringLiteral("LOCK TABLE photofinishresults IN ACCESS EXCLUSIVE MODE"));
        QVERIFY(held.isHeld());
        m_line.write(packet("REM", resultsOfEight()));
        QTRY_VERIFY_WITH_TIMEOUT(!backendsWaitingOnALock().isEmpty(), 15000);
        expectCleanStop(*storing, kStopWhileServerWorksMs);
        if (QTest::currentTestFailed())
            return;

        // Nothing is asked this time: what waits on the lock is the replay.
        while (!m_line.read(200).isEmpty()) {
        }
        // On a busy machine the cancel request may not have gone through
        // before the connection was cut: its server process then still waits
        // on the lock, and must not be taken for the replay's.
        const QStringList leftBehind = backendsWaitingOnALock();
        std::unique_ptr<ProgramProcess> replaying = start(mode, database, journal);
        QVERIFY(replaying->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(anyBesides(backendsWaitingOnALock(), leftBehind), 15000);
        expectCleanStop(*replaying, kStopWhileServerWorksMs);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(count(QStringLiteral("photofinishresults")), 0);

    std::unique_ptr<ProgramProcess> storingLater = start(mode, database, journal);
    QVERIFY(storingLater->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), 8, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("whatishappening")), 1, 10000);
    expectCleanStop(*storingLater, kStopWhileServerWorksMs);
    // Once: nothing more came before the program ended.
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
}

QTEST_GUILESS_MAIN(TestProgramStop)
#include "tst_programstop.moc"
