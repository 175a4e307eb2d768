// The real program with its results journal: killed while a heat waits and
// started again on the same journal, its journal deleted while a heat waits
// and then killed or stopped, started on a journal file or folder it cannot
// use, and started a second time on a journal another one holds. The
// database is a real cluster that the discovery responder announces on
// loopback; the timing system plays on a pseudo-terminal. The tests run as
// root, so a journal that cannot be written is one with a file or folder in
// the way, not one without write permission.

#include "askuntilanswered.h"
#include "meetingfixture.h"
#include "programprocess.h"
#include "pseudoterminal.h"
#include "stadiumresponder.h"
#include "testdatabase.h"
#include "wirepacket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);
const QString kResponder = QStringLiteral(VELMORA_DISCOVERY_RESPONDER);

// The reply's command and data, "none" when nothing came.
QByteArray textOf(const QByteArray &reply)
{
    if (!reply.startsWith('\x01') || !reply.endsWith('\x04'))
        return QByteArray("none");
    QByteArray body = reply.mid(1, reply.size() - 2);
    const qsizetype checksum = body.indexOf('\x03');
    if (checksum >= 0)
        body.truncate(checksum);
    return body.replace('\x02', ' ');
}

QByteArray ask(PseudoTerminal &line, const QByteArray &request, int timeoutMs = 10000)
{
    line.write(request);
    return textOf(line.read(timeoutMs, QByteArray("\x04")));
}

QByteArray resultsOfEight()
{
    QByteArray data = "3,1,2,x,x,+0.8M/S,x\r";
    for (int i = 1; i <= 8; ++i)
        data += QStringLiteral("%1,Runner,%2,Team,x,x,x,10.0%1\r").arg(QString::number(i), QString::number(300 + i)).toLatin1();
    return data;
}

// The same eight runners from FinishLynx, each in the lane of its number.
QByteArray resultsOfEightWithLanes()
{
    QByteArray data = "3,1,2,x,+0.8,x,x\r";
    for (int i = 1; i <= 8; ++i)
        data += QStringLiteral("%1,%2,%1,Runner,Test,Team,10.0%1\r").arg(QString::number(i), QString::number(300 + i)).toLatin1();
    return data;
}

// A results function as a competition database's own may be: it marks the
// participation it stores a result for, and refuses bibs from refusedBib on.
QString resultsFunctionMarkingTheParticipation(int refusedBib)
{
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION photofinishresult(p_participation integer, p_time numeric,"
               " p_wind numeric, p_system varchar, p_attempt smallint, p_timingkind varchar, p_flags integer)"
               " RETURNS integer LANGUAGE plpgsql AS $f$ DECLARE new_id integer; BEGIN"
               " UPDATE participations SET initialorder = initialorder WHERE id = p_participation;"
               " IF EXISTS (SELECT 1 FROM _participants WHERE participations_id = p_participation"
               " AND CAST(trim(competitors_bib) AS integer) >= %1) THEN"
               " RAISE EXCEPTION 'bib is disqualified'; END IF;"
               " INSERT INTO photofinishresults (participation, time, wind, system, attempt, timingkind, flags)"
               " VALUES (p_participation, p_time, p_wind, p_system, p_attempt, p_timingkind, p_flags)"
               " RETURNING id INTO new_id; RETURN new_id; END $f$;")
        .arg(QString::number(refusedBib));
}

int count(const QString &table)
{
    return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// The process id on the first line of a lock file, 0 when there is none.
qint64 pidInLockFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Asks "WHM" until the program answers: it may still be starting. Replies to
// requests that were answered late are read away, not left for the next one.
bool answersOn(PseudoTerminal &line, const ProgramProcess &program)
{
    const auto identified = [](const QByteArray &reply) {
        return textOf(reply) == QByteArray("WHR Velmora - Hytek");
    };
    return !askUntilAnswered(line, program, packet("WHM"), identified).isEmpty();
}

// The id of a process that has ended and been reaped: nobody runs under it.
qint64 idOfAnEndedProcess()
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("60")});
    if (!process.waitForStarted(10000))
        return 0;
    const qint64 pid = process.processId();
    process.kill();
    process.waitForFinished(10000);
    return pid;
}

} // namespace

class TestJournalProgram final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void heatWaitingWhenTheProgramIsKilledIsStoredOnceAfterItsRestart();
    void programKilledAtAnyStepOfStoringAHeatStoresItOnce_data();
    void programKilledAtAnyStepOfStoringAHeatStoresItOnce();
    void journalDeletedWhileAHeatWaitsThenProgramEndsStoresItOnce_data();
    void journalDeletedWhileAHeatWaitsThenProgramEndsStoresItOnce();
    void journalOnAFilesystemThatFillsUpOrTurnsReadOnly_data();
    void journalOnAFilesystemThatFillsUpOrTurnsReadOnly();
    void waitingHeatInAJournalOnAReadOnlyFilesystemIsStoredOnce();
    void programStartsAndAnswersWithAJournalItCannotUse_data();
    void programStartsAndAnswersWithAJournalItCannotUse();
    void secondProgramOnTheSameJournalRefusesWhileTheFirstRuns_data();
    void secondProgramOnTheSameJournalRefusesWhileTheFirstRuns();
    void lockOfAProgramThatIsGoneIsTakenOver_data();
    void lockOfAProgramThatIsGoneIsTakenOver();
    void serviceRefusesAJournalItCannotUseUnlessToldToRunWithout_data();
    void serviceRefusesAJournalItCannotUseUnlessToldToRunWithout();
    void resultsFunctionThatMarksTheParticipation_data();
    void resultsFunctionThatMarksTheParticipation();

private:
    bool startProgram(const QString &journal);
    bool startProgram(const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // The arguments of a program beside the first, on the second line.
    QStringList onTheSecondLine(const QStringList &arguments) const;
    // Asks for the heat's start list until the program has found the server.
    bool waitUntilConnected();

    QTemporaryDir m_dir;
    QProcess m_responder;
    PseudoTerminal m_line;
    PseudoTerminal m_secondLine; // for a second program beside the first
    std::unique_ptr<ProgramProcess> m_program;
    int m_competition = 0;
};

void TestJournalProgram::initTestCase()
{
    QVERIFY(TestDatabase::available());
    QVERIFY(m_dir.isValid());
    QVERIFY(m_line.isValid());
    QVERIFY(m_secondLine.isValid());
    const QByteArray said = startStadiumResponder(m_responder, kResponder);
    QVERIFY2(said.contains("listening"), said.constData());
}

void TestJournalProgram::init()
{
    QVERIFY(TestDatabase::clear());
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Indoor meeting"));
    QVERIFY(meeting.competition != 0);
    meeting.addEightRunners();
    m_competition = meeting.competition;
}

void TestJournalProgram::cleanup()
{
    m_program.reset();
    if (!TestDatabase::scalar(QStringLiteral("SELECT 1")).isValid())
        TestDatabase::cluster(QStringLiteral("start"));
}

void TestJournalProgram::cleanupTestCase()
{
    m_responder.kill();
    m_responder.waitForFinished(5000);
}

bool TestJournalProgram::startProgram(const QString &journal)
{
    return startProgram({QStringLiteral("--journal"), journal});
}

bool TestJournalProgram::startProgram(const QStringList &arguments, const QProcessEnvironment &environment)
{
    m_program.reset();
    m_program = std::make_unique<ProgramProcess>(
        kProgram, QStringList{QStringLiteral("--port"), m_line.slavePath()} + arguments, environment);
    return m_program->waitForStarted();
}

QStringList TestJournalProgram::onTheSecondLine(const QStringList &arguments) const
{
    return QStringList{QStringLiteral("--port"), m_secondLine.slavePath()} + arguments;
}

bool TestJournalProgram::waitUntilConnected()
{
    const auto fromTheDatabase = [](const QByteArray &reply) { return reply.contains("\r0,308,"); };
    return !askUntilAnswered(m_line, *m_program, packet("SLM", "3,1,2,0,"), fromTheDatabase,
                             AskingPace{30000, 1000, 300})
                .isEmpty();
}

void TestJournalProgram::heatWaitingWhenTheProgramIsKilledIsStoredOnceAfterItsRestart()
{
    const QString journal = m_dir.filePath(QStringLiteral("killed/results-journal.sqlite"));
    QVERIFY(startProgram(journal));
    QVERIFY(waitUntilConnected());

    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER NOK"));
    // No chance to tidy up: the heat is only in the journal file.
    VERIFY_SHOWING_ERRORS(*m_program, m_program->sendSignal(SIGKILL));
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForFinished(5000));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 0);

    QVERIFY(startProgram(journal));
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), 8, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("whatishappening")), 1, 5000);
    // Stored once: nothing comes after it.
    QTest::qWait(3000);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    QCOMPARE(ask(m_line, packet("WHM")), QByteArray("WHR Velmora - Hytek"));
}

namespace {

// Holds the program's storage of a heat at a chosen step while a flag row is
// there: in the results statement, or in its COMMIT (a deferred trigger on the
// notice runs at commit time), for as long as the trigger sleeps.
const char *const kHoldSetup = R"sql(
CREATE TABLE IF NOT EXISTS hold (step text PRIMARY KEY);
GRANT SELECT, INSERT, DELETE ON hold TO test;
CREATE OR REPLACE FUNCTION hold_here() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM hold WHERE step = TG_ARGV[0]) THEN
        PERFORM pg_sleep(CAST(TG_ARGV[1] AS double precision));
    END IF;
    RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS hold_statement ON photofinishresults;
CREATE TRIGGER hold_statement BEFORE INSERT ON photofinishresults
    FOR EACH ROW EXECUTE FUNCTION hold_here('statement', '8');
DROP TRIGGER IF EXISTS hold_commit ON whatishappening;
CREATE CONSTRAINT TRIGGER hold_commit AFTER INSERT ON whatishappening
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION hold_here('commit', '3');
)sql";

const char *const kHoldTeardown = R"sql(
DROP TRIGGER IF EXISTS hold_statement ON photofinishresults;
DROP TRIGGER IF EXISTS hold_commit ON whatishappening;
DROP TABLE IF EXISTS hold;
)sql";

// Messages in the journal file that still have to reach the database.
int pendingInJournal(const QString &journal)
{
    int pending = -1;
    {
        QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        look.setDatabaseName(journal);
        look.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (look.open()) {
            QSqlQuery query(look);
            if (query.exec(QStringLiteral("SELECT count(*) FROM entries WHERE state IN ('open', 'committing')"))
                && query.next())
                pending = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return pending;
}

// The program's statement held by the server now (prepared statements run
// as EXECUTE).
bool programIsAt(const QString &statementStart)
{
    return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = 'test' "
                                               "AND wait_event = 'PgSleep' AND pid <> pg_backend_pid() "
                                               "AND query LIKE '%1%'")
                                    .arg(statementStart))
               .toInt()
        > 0;
}

} // namespace

void TestJournalProgram::programKilledAtAnyStepOfStoringAHeatStoresItOnce_data()
{
    QTest::addColumn<QString>("step");          // where the server holds the heat, empty: nowhere
    QTest::addColumn<QString>("runningThere");   // the statement running when the program dies
    QTest::addColumn<bool>("endHeldBackend");   // the server ends the dead program's session
    QTest::addColumn<bool>("waitForTheAnswer"); // killed only after the reply came

    QTest::newRow("during the results statement") << QStringLiteral("statement") << QStringLiteral("EXECUTE")
                                                  << true << false;
    QTest::newRow("after COMMIT was sent, the server commits")
        << QStringLiteral("commit") << QStringLiteral("COMMIT") << false << false;
    QTest::newRow("after COMMIT was sent, the server rolls back")
        << QStringLiteral("commit") << QStringLiteral("COMMIT") << true << false;
    QTest::newRow("after the answer came") << QString() << QString() << false << true;
}

void TestJournalProgram::programKilledAtAnyStepOfStoringAHeatStoresItOnce()
{
    QFETCH(QString, step);
    QFETCH(QString, runningThere);
    QFETCH(bool, endHeldBackend);
    QFETCH(bool, waitForTheAnswer);
    QVERIFY(TestDatabase::execAsSuperuser(QString::fromLatin1(kHoldTeardown) + QString::fromLatin1(kHoldSetup)));
    const auto teardown = qScopeGuard([] { TestDatabase::execAsSuperuser(QString::fromLatin1(kHoldTeardown)); });
    const QString journal = m_dir.filePath(QStringLiteral("steps/%1.sqlite").arg(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(startProgram(journal));
    QVERIFY(waitUntilConnected());

    if (!step.isEmpty())
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO hold VALUES ('%1')").arg(step)));
    if (waitForTheAnswer) {
        QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER OK"));
    } else {
        m_line.write(packet("REM", resultsOfEight()));
        QTRY_VERIFY_WITH_TIMEOUT(programIsAt(runningThere), 10000);
    }
    VERIFY_SHOWING_ERRORS(*m_program, m_program->sendSignal(SIGKILL));
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForFinished(5000));
    QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM hold")));
    if (endHeldBackend) {
        QVERIFY(TestDatabase::execAsSuperuser(QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'test' AND state = 'active' "
            "AND query LIKE '%1%'").arg(runningThere)));
    }

    QVERIFY(startProgram(journal));
    QTRY_COMPARE_WITH_TIMEOUT(pendingInJournal(journal), 0, 30000);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    QCOMPARE(ask(m_line, packet("WHM")), QByteArray("WHR Velmora - Hytek"));
}

namespace {

// Runs a command in the mount namespace of a process (as root).
bool inMountsOf(qint64 pid, const QString &script)
{
    QProcess command;
    command.start(QStandardPaths::findExecutable(QStringLiteral("nsenter")),
                  {QStringLiteral("--target"), QString::number(pid), QStringLiteral("--mount"), QStringLiteral("--"),
                   QStringLiteral("sh"), QStringLiteral("-c"), script});
    return command.waitForFinished(30000) && command.exitStatus() == QProcess::NormalExit
        && command.exitCode() == 0;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestJournalProgram::journalDeletedWhileAHeatWaitsThenProgramEndsStoresItOnce_data()
{
    QTest::addColumn<int>("endWith");
    QTest::newRow("killed") << int(SIGKILL);
    QTest::newRow("stopped") << int(SIGTERM);
}

// The journal is deleted while a heat waits for the server and nothing more
// arrives; the program makes it anew on its own and says so, so that the heat
// is stored, once, by the program started after it ended.
void TestJournalProgram::journalDeletedWhileAHeatWaitsThenProgramEndsStoresItOnce()
{
    QFETCH(int, endWith);
    const QString folder =
        m_dir.filePath(QStringLiteral("deleted-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    const QString journal = folder + QStringLiteral("/results-journal.sqlite");
    const QString log = folder + QStringLiteral(".log");
    const QStringList arguments{QStringLiteral("--journal"), journal, QStringLiteral("--log-file"), log};
    QVERIFY(startProgram(arguments));
    QVERIFY(waitUntilConnected());
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER NOK"));
    QCOMPARE(pendingInJournal(journal), 1);

    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(journal + suffix);
    QTRY_COMPARE_WITH_TIMEOUT(pendingInJournal(journal), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        fileContents(log).contains("removed or replaced while in use: made anew with the 1 heat still waiting"), 5000);
    QCOMPARE(::kill(static_cast<pid_t>(m_program->processId()), endWith), 0);
    QVERIFY(m_program->waitForFinished(10000));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 0);

    QVERIFY(startProgram(arguments));
    QTRY_COMPARE_WITH_TIMEOUT(pendingInJournal(journal), 0, 40000);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
}

void TestJournalProgram::journalOnAFilesystemThatFillsUpOrTurnsReadOnly_data()
{
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<QString>("mendIt");

    QTest::newRow("disk full") << QStringLiteral("cat /dev/zero > \"$J/filler\" 2>/dev/null; test -s \"$J/filler\"")
                               << QStringLiteral("rm \"$J/filler\"");
}

// The journal's folder is a small filesystem of the program's own (a mount
// namespace): filled up, or made read-only, while the server is down. The
// heat is answered as ever, held in memory and said loudly, stored once when
// the server is back, and written to the journal once it has room again.
void TestJournalProgram::journalOnAFilesystemThatFillsUpOrTurnsReadOnly()
{
    QFETCH(QString, breakIt);
    QFETCH(QString, mendIt);
    if (::geteuid() != 0)
        QSKIP("a filesystem of the program's own needs root (mount namespace)");
    const QString folder = m_dir.filePath(QStringLiteral("small-disk-%1").arg(QString::fromLatin1(QTest::currentDataTag())).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(QDir().mkpath(folder));
    const QString log = m_dir.filePath(QStringLiteral("%1.log").arg(QFileInfo(folder).fileName()));
    m_program = std::make_unique<ProgramProcess>(
        QStandardPaths::findExecutable(QStringLiteral("unshare")),
        QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                    QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\" && shift && exec \"$@\""),
                    QStringLiteral("sh"), folder, kProgram, QStringLiteral("--port"), m_line.slavePath(),
                    QStringLiteral("--journal"), folder + QStringLiteral("/results-journal.sqlite"),
                    QStringLiteral("--log-file"), log});
    QVERIFY(m_program->waitForStarted());
    QVERIFY(waitUntilConnected());
    const qint64 pid = m_program->processId();
    const QString withFolder = QStringLiteral("J='%1'; ").arg(folder);
    QVERIFY(inMountsOf(pid, withFolder + QStringLiteral("test -s \"$J/results-journal.sqlite\"")));

    QVERIFY(inMountsOf(pid, withFolder + breakIt));
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER NOK"));
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(log).contains("held in memory only"), 10000);
    // Said by the window's thread, which may come to it after the heat is in.
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(log).contains("results journal cannot be written: 1 heat held in memory only"),
                             10000);

    // Stored from memory once the server is back, once.
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), 8, 40000);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("whatishappening")), 1, 5000);

    // Said once, however often the journal tried the file meanwhile.
    QCOMPARE(fileContents(log).count("cannot be written: results that cannot be stored at once"), 1);
    QCOMPARE(fileContents(log).count("results journal cannot be written: 1 heat held in memory only"), 1);

    // Room again: what it holds goes to the file, and nothing is stored twice.
    QVERIFY(inMountsOf(pid, withFolder + mendIt));
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(log).contains("nothing held in memory only"), 40000);
    QCOMPARE(ask(m_line, packet("WHM")), QByteArray("WHR Velmora - Hytek"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
}

// The journal a killed program left with a heat waiting, found after a
// restart on a filesystem mounted read-only: the heat is stored, once, the
// timing system's copy of it is not stored again, and the alarm is raised
// until the filesystem can be written.
void TestJournalProgram::waitingHeatInAJournalOnAReadOnlyFilesystemIsStoredOnce()
{
    if (::geteuid() != 0)
        QSKIP("a filesystem of the program's own needs root (mount namespace)");
    const QString earlier = m_dir.filePath(QStringLiteral("before-read-only"));
    QVERIFY(startProgram(earlier + QStringLiteral("/results-journal.sqlite")));
    QVERIFY(waitUntilConnected());
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER NOK"));
    VERIFY_SHOWING_ERRORS(*m_program, m_program->sendSignal(SIGKILL));
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForFinished(5000));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));

    const QString folder = m_dir.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkpath(folder));
    const QString log = m_dir.filePath(QStringLiteral("read-only.log"));
    m_program = std::make_unique<ProgramProcess>(
        QStandardPaths::findExecutable(QStringLiteral("unshare")),
        QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                    QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\" && cp -a \"$2\"/. \"$1\"/"
                                   " && mount -o remount,ro \"$1\" && shift 2 && exec \"$@\""),
                    QStringLiteral("sh"), folder, earlier, kProgram, QStringLiteral("--port"), m_line.slavePath(),
                    QStringLiteral("--journal"), folder + QStringLiteral("/results-journal.sqlite"),
                    QStringLiteral("--log-file"), log});
    QVERIFY(m_program->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(log).contains("cannot be written"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), 8, 40000);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("whatishappening")), 1, 5000);
    // Said by the window's thread, which may come to it after the heat is in.
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(log).contains("results journal cannot be written: 1 heat held in memory only"),
                             10000);

    // Told NOK before the kill, the timing system's operator sends it again.
    QVERIFY(waitUntilConnected());
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);

    QVERIFY(inMountsOf(m_program->processId(), QStringLiteral("mount -o remount,rw '%1'").arg(folder)));
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(log).contains("nothing held in memory only"), 40000);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
}

void TestJournalProgram::programStartsAndAnswersWithAJournalItCannotUse_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("damaged journal file: moved aside, a new one made") << QStringLiteral("damaged");
    QTest::newRow("journal folder that cannot be made: no journal") << QStringLiteral("folder");
}

void TestJournalProgram::programStartsAndAnswersWithAJournalItCannotUse()
{
    QFETCH(QString, kind);
    const QString base = m_dir.filePath(kind);
    QVERIFY(QDir().mkpath(base));
    QString journal;
    if (kind == QLatin1String("damaged")) {
        journal = base + QStringLiteral("/results-journal.sqlite");
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a journal\n").repeated(1000));
    } else {
        QFile file(base + QStringLiteral("/a-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        journal = base + QStringLiteral("/a-file/results-journal.sqlite");
    }

    QVERIFY(startProgram(journal));
    QVERIFY(waitUntilConnected());
    QCOMPARE(ask(m_line, packet("WHM")), QByteArray("WHR Velmora - Hytek"));
    QCOMPARE(ask(m_line, packet("REM", resultsOfEight())), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);

    if (kind == QLatin1String("damaged")) {
        QCOMPARE(QDir(base).entryList({QStringLiteral("results-journal.sqlite.damaged-*")}, QDir::Files).size(), 1);
        QFile fresh(journal);
        QVERIFY(fresh.open(QIODevice::ReadOnly));
        QVERIFY(fresh.read(16).startsWith("SQLite format 3"));
    }
}

void TestJournalProgram::secondProgramOnTheSameJournalRefusesWhileTheFirstRuns_data()
{
    QTest::addColumn<QStringList>("secondOptions");
    QTest::newRow("second in the window") << QStringList{};
    QTest::newRow("second as a service") << QStringList{QStringLiteral("--headless")};
}

void TestJournalProgram::secondProgramOnTheSameJournalRefusesWhileTheFirstRuns()
{
    QFETCH(QStringList, secondOptions);
    const QString journal = m_dir.filePath(QStringLiteral("shared/results-journal.sqlite"));
    QVERIFY(startProgram(journal));
    QVERIFY(answersOn(m_line, *m_program));
    const qint64 firstPid = m_program->processId();

    ProgramProcess second(kProgram, onTheSecondLine(QStringList{QStringLiteral("--journal"), journal} + secondOptions));
    VERIFY_SHOWING_ERRORS(second, second.waitForFinished(30000));
    VERIFY_SHOWING_ERRORS(second, second.exitCode() == 3);
    const QString inUse = QStringLiteral("results journal %1 is in use by process %2 (host %3)")
                              .arg(journal, QString::number(firstPid), QSysInfo::machineHostName());
    VERIFY_SHOWING_ERRORS(second, QString::fromLocal8Bit(second.errors()).contains(inUse));

    // The first works on, its lock untouched.
    VERIFY_SHOWING_ERRORS(*m_program, m_program->isRunning());
    QCOMPARE(pidInLockFile(journal + QStringLiteral(".lock")), firstPid);
    QCOMPARE(ask(m_line, packet("WHM")), QByteArray("WHR Velmora - Hytek"));
}

void TestJournalProgram::lockOfAProgramThatIsGoneIsTakenOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("program killed, started again in the window")
        << QStringLiteral("killed") << QStringList{};
    // The service restarted after a crash must not stay down for its own lock.
    QTest::newRow("program killed, started again as a service")
        << QStringLiteral("killed") << QStringList{QStringLiteral("--headless")};
    QTest::newRow("lock file of a process that has ended, as a service")
        << QStringLiteral("ended") << QStringList{QStringLiteral("--headless")};
}

void TestJournalProgram::lockOfAProgramThatIsGoneIsTakenOver()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    const QTemporaryDir rowDir(m_dir.filePath(QStringLiteral("gone-XXXXXX")));
    QVERIFY(rowDir.isValid());
    const QString journal = rowDir.filePath(QStringLiteral("results-journal.sqlite"));
    const QString lockFile = journal + QStringLiteral(".lock");
    qint64 gonePid = 0;
    if (kind == QLatin1String("killed")) {
        QVERIFY(startProgram(journal));
        QVERIFY(answersOn(m_line, *m_program));
        gonePid = m_program->processId();
        VERIFY_SHOWING_ERRORS(*m_program, m_program->sendSignal(SIGKILL));
        VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForFinished(5000));
    } else {
        gonePid = idOfAnEndedProcess();
        QVERIFY(gonePid > 0);
        QVERIFY(writeFile(lockFile, QByteArray::number(gonePid) + "\nvelmora-hytek\n"
                                        + QSysInfo::machineHostName().toUtf8() + '\n'));
    }
    QCOMPARE(pidInLockFile(lockFile), gonePid);

    QVERIFY(startProgram(QStringList{QStringLiteral("--journal"), journal} + options));
    QVERIFY(answersOn(m_line, *m_program));
    QCOMPARE(pidInLockFile(lockFile), m_program->processId());
}

void TestJournalProgram::serviceRefusesAJournalItCannotUseUnlessToldToRunWithout_data()
{
    // Paths below the test's folder "unusable", where "a-file" is a file and
    // "a-folder.sqlite" a folder.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("dataFolder"); // XDG_DATA_HOME; empty: as given
    QTest::addColumn<QString>("journal");    // named in the refusal; empty: it runs
    QTest::addColumn<QString>("why");

    const QString headless = QStringLiteral("--headless");
    const QString base = m_dir.filePath(QStringLiteral("unusable"));
    const QString belowAFile = base + QStringLiteral("/a-file/results-journal.sqlite");
    const QString aFolder = base + QStringLiteral("/a-folder.sqlite");
    const QString defaultJournal = base + QStringLiteral("/a-file/data/Velmora/velmora-hytek/results-journal.sqlite");

    QTest::newRow("journal below a file: refused")
        << QStringList{headless, QStringLiteral("--journal"), belowAFile} << QString() << belowAFile
        << QStringLiteral("a-file is not a folder");
    QTest::newRow("journal that is a folder: refused")
        << QStringList{headless, QStringLiteral("--journal"), aFolder} << QString() << aFolder
        << QStringLiteral("a-folder.sqlite is a folder, not a file");
    QTest::newRow("journal in a data folder that cannot be made: refused")
        << QStringList{headless} << base + QStringLiteral("/a-file/data") << defaultJournal
        << QStringLiteral("cannot be made");
    QTest::newRow("journal in a data folder that cannot be made, --no-journal: runs")
        << QStringList{headless, QStringLiteral("--no-journal")} << base + QStringLiteral("/a-file/data") << QString()
        << QString();
}

void TestJournalProgram::serviceRefusesAJournalItCannotUseUnlessToldToRunWithout()
{
    QFETCH(QStringList, options);
    QFETCH(QString, dataFolder);
    QFETCH(QString, journal);
    QFETCH(QString, why);
    const QString base = m_dir.filePath(QStringLiteral("unusable"));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/a-folder.sqlite")));
    QVERIFY(writeFile(base + QStringLiteral("/a-file"), "not a folder\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!dataFolder.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder);

    if (journal.isEmpty()) {
        QVERIFY(startProgram(options, environment));
        QVERIFY(answersOn(m_line, *m_program));
        return;
    }
    ProgramProcess service(kProgram, onTheSecondLine(options), environment);
    VERIFY_SHOWING_ERRORS(service, service.waitForFinished(30000));
    VERIFY_SHOWING_ERRORS(service, service.exitCode() == 4);
    const QString said = QString::fromLocal8Bit(service.errors());
    const QString refusal = QStringLiteral("results journal %1 cannot be used: ").arg(journal);
    VERIFY_SHOWING_ERRORS(service, said.contains(refusal));
    VERIFY_SHOWING_ERRORS(service, said.contains(why));
    VERIFY_SHOWING_ERRORS(service, said.contains(QStringLiteral("--no-journal")));
    QVERIFY(!QFileInfo(journal + QStringLiteral(".lock")).isFile());
}

// A results function that also updates the participation it stores for: the
// lanes set after the results see what it did, in the window and in the
// service; a bib it refuses is named with the database's words.
void TestJournalProgram::resultsFunctionThatMarksTheParticipation_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<int>("refusedBib");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("said");

    for (const bool headless : {false, true}) {
        const QByteArray in = headless ? " (headless)" : " (window)";
        const QStringList mode = headless ? QStringList{QStringLiteral("--headless"), QStringLiteral("--competition")}
                                          : QStringList();
        QTest::newRow("every bib taken" + in) << mode << 1000 << 8 << QStringLiteral("Results 3/1/2: 8 stored");
        QTest::newRow("bib 308 refused" + in) << mode << 308 << 7 << QStringLiteral("Results 3/1/2: 7 stored, 1 refused");
    }
}

void TestJournalProgram::resultsFunctionThatMarksTheParticipation()
{
    QFETCH(QStringList, mode);
    QFETCH(int, refusedBib);
    QFETCH(int, stored);
    QFETCH(QString, said);

    const QString standIn =
        TestDatabase::scalar(QStringLiteral("SELECT pg_get_functiondef('photofinishresult'::regproc)")).toString();
    QVERIFY(!standIn.isEmpty());
    const auto putBack = qScopeGuard([&standIn] { TestDatabase::execAsSuperuser(standIn); });
    QVERIFY(TestDatabase::execAsSuperuser(resultsFunctionMarkingTheParticipation(refusedBib)));
    if (!mode.isEmpty())
        mode << QString::number(m_competition);
    QVERIFY(startProgram(QStringList{QStringLiteral("--journal"),
                                     m_dir.filePath(QStringLiteral("marks-%1/results-journal.sqlite")
                                                        .arg(QString::fromLatin1(QTest::currentDataTag())))}
                         + mode));
    QVERIFY(waitUntilConnected());

    QCOMPARE(ask(m_line, packet("RFL", resultsOfEightWithLanes())), QByteArray("ROK "));
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), stored, 10000);
    QCOMPARE(TestDatabase::scalar(QStringLiteral(
                 "SELECT count(*) FROM participations JOIN _participants ON participations_id = participations.id"
                 " WHERE laneorder = CAST(competitors_bib AS integer) - 300 AND initialorder = laneorder")).toInt(),
             stored);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForErrors(said.toUtf8()));
    if (stored < 8)
        VERIFY_SHOWING_ERRORS(*m_program, m_program->errors().contains(
                                              "bib 308 refused by the database, not stored: bib is disqualified"));
}

QTEST_GUILESS_MAIN(TestJournalProgram)
#include "tst_journalprogram.moc"
