/*
 * Checks, against a real test database cluster, that heats arriving while the database cannot take
 * them are kept in an on-disk journal and later stored exactly once, into the competition and
 * database they arrived for. Before each test, init points the shared program connection back at
 * the cluster, clears it, builds two meetings with identical heats and bibs, deletes the journal
 * and builds a fresh engine on it. Tests send request packets through repliesTo and compare the
 * short reply. They then poll the results, notice and heat-log tables and the journal's line
 * states until the replay settles. A wrapping statement runner spoils one COMMIT so the engine
 * must find out whether the commit took effect, and cleanup drops the engine and restarts the
 * cluster if a test left it stopped.
 */
#include "database/databaseconnection.h"
#include "journal/resultsjournal.h"
#include "meetingfixture.h"
#include "protocol/hytekengine.h"
#include "replytestsupport.h"
#include "results/heatentries.h"
#include "results/heatstore.h"
#include "results/resultsstorage.h"
#include "testdatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <chrono>
#include <memory>

// Results that arrive while the database cannot take them wait in the
// journal and are stored by the bridge itself once it can, exactly once,
// into the competition they arrived for. Against a real cluster that is
// stopped, started, replaced by a server that never answers, or kept busy
// past the statement time-out.
class TestResultsReplay final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void heatArrivingWhileTheServerIsAwayIsStoredOnceWhenItIsBack_data();
    void heatArrivingWhileTheServerIsAwayIsStoredOnceWhenItIsBack();
    void heatSentAgainWhileTheServerIsDownIsStoredOnce();
    void unmatchedBibIsKeptAndNeverReplayed();
    void waitingHeatGoesToTheCompetitionOfItsArrival();
    void statementCancelledByTheTimeOutIsStoredLater();
    void connectionCutUnderTheResultsIsNotRepeatedBlindly();
    void waitingHeatIsStoredByTheNextEngineOnTheSameJournal();
    void engineWithoutAUsableJournalAnswersAsBefore();
    void journalMovesWithTheEngineToItsThread();
    void lostAnswerToCommitIsAskedForNotGuessed_data();
    void lostAnswerToCommitIsAskedForNotGuessed();
    void heatStoredAfterNokIsNotStoredAgainByAnIdenticalResend();
    void copyAbsorbedWhileToldNokPassesItsClaimOn();
    void transactionTooOldToTellIsSettledFromTheDatabaseNotGuessed_data();
    void transactionTooOldToTellIsSettledFromTheDatabaseNotGuessed();
    void transactionIdFromAnotherServerLifeCountsAsNotCommitted();
    void waitingHeatIsNeverStoredIntoAnotherDatabase();
    void journalOfTheFirstVersionIsStoredOnce_data();
    void journalOfTheFirstVersionIsStoredOnce();

private:
    void makeEngine();
    QStringList resultsOf(const QList<int> &participations) const;
    static int count(const QString &table);
    static QStringList notices();
    QStringList journalLineStates() const;
    // init deletes this file together with its -wal and -shm companions, so every test starts
    // without a journal and nothing waits from the test before.
    QString journalPath() const { return m_dir.filePath(QStringLiteral("results-journal.sqlite")); }

    // Holds the journal file and, in one test, a plain file used to block a journal directory; it
    // is removed together with the test object.
    QTemporaryDir m_dir;
    MeetingFixture m_meeting;
    // A second meeting with the same event, round, heat and bibs, so a heat replayed into the
    // wrong competition would show up on m_otherRunners.
    MeetingFixture m_otherMeeting;
    QList<int> m_runners;        // bibs 301 to 308 in the meeting's heat 2
    QList<int> m_otherRunners;   // the same bibs in the other meeting
    // The engine is given its address; one test changes competitionId after a heat arrives, to
    // show that the journal's own competition is the one the heat is stored into.
    FakeSelection m_selection;
    // Rebuilt by makeEngine, or by tests that give it a local statement runner; those tests reset
    // it before the runner leaves scope.
    std::unique_ptr<HytekEngine> m_engine;
};

namespace {

// The header (event 3, round 1, heat 2) and one line per runner, bibs 301 on.
QByteArray resultsData(bool rfl, int runners, const QString &timePrefix = QStringLiteral("10.0"))
{
    // Two header layouts: with rfl the wind sits in the fifth field as a bare number, otherwise in
    // the sixth with a unit suffix; the tests expect 0.8 to be stored either way.
    QStringList lines{rfl ? QStringLiteral("3,1,2,x,+0.8,x,x") : QStringLiteral("3,1,2,x,x,+0.8M/S,x")};
    for (int i = 1; i <= runners; ++i) {
        const QString bib = QString::number(300 + i);
        // Runner i gets timePrefix followed by i. With the default prefix, runner 1 has 10.01 and
        // runner 8 has 10.08; with the prefix 11.0 every time is at least 11, which one test
        // counts.
        const QString time = timePrefix + QString::number(i);
        // In the RFL layout the place i is written in the first and third fields with the bib
        // between them; the REM layout puts the bib third after a fixed name.
        lines << (rfl ? QStringLiteral("%1,%2,%1,R,T,Team,%3").arg(QString::number(i), bib, time)
                      : QStringLiteral("%1,Runner,%2,Team,x,x,x,%3").arg(QString::number(i), bib, time));
    }
    // Lines are separated and also ended by a carriage return, and the text is encoded as Latin-1.
    return lines.join(QLatin1Char('\r')).toLatin1() + '\r';
}


// Reduces the replies to bytes 1 to 3 of the packet, a space, and replyData, e.g. RER OK, or ROK
// followed by a space when the data is empty. Anything other than exactly one reply becomes none,
// so a missing or doubled reply fails the comparison.
QByteArray replyOf(const QList<QByteArray> &replies)
{
    return replies.size() == 1 ? replies.first().mid(1, 3) + ' ' + replyData(replies.first()) : QByteArray("none");
}

// Waits until the program's connection reaches the server again.
bool serverAnswersTheProgram()
{
    // Asks SELECT 1 every 200 ms for at most 20 seconds, because a cluster just started, or a
    // connection just pointed back, may refuse statements for a while.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (TestDatabase::scalar(QStringLiteral("SELECT 1")).toInt() == 1)
            return true;
        QTest::qWait(200);
    }
    return false;
}

// The program's connection, with the answer to COMMIT lost on the way back
// as a broken network or a killed proxy would lose it: the server may or may
// not have committed, the bridge only sees the statement fail.
class CommitAnswerLosingRunner final : public StatementRunner
{
public:
    // Chooses whether the spoiled COMMIT really commits or rolls back, and what the later
    // txid_status question gets.
    enum class Fault {
        CommittedAnswerLost,
        CommitNeverArrived,
        CommittedAndServerAwayWhenAsked,
        // The server no longer tells (txid_status gives NULL), as for a
        // transaction older than what it keeps.
        CommittedAndTooOldToTell,
        // Like the case before it, but the transaction was rolled back, so none of its rows are in
        // the database.
        NeverCommittedAndTooOldToTell,
    };
    explicit CommitAnswerLosingRunner(Fault fault) : m_fault(fault) {}

    // Passes every statement to the program connection except the spoiled COMMITs and, for some
    // faults, the txid_status questions.
    StatementResult run(const QString &sql, const QVariantList &values, AfterLostConnection afterLost) override
    {
        DatabaseConnection *db = TestDatabase::programConnection();
        // While commitsToSpoil is above zero, the COMMIT is replaced: the committing faults commit
        // for real and the other two roll back, yet both report NotCompleted, so the engine cannot
        // tell which happened. Starting at 1, only the first transaction is affected, and later
        // heats commit normally.
        if (sql == Transaction::kCommit && commitsToSpoil > 0) {
            --commitsToSpoil;
            const bool commits = m_fault != Fault::CommitNeverArrived && m_fault != Fault::NeverCommittedAndTooOldToTell;
            db->run(commits ? Transaction::kCommit : Transaction::kRollback, {}, AfterLostConnection::GiveUp);
            // Arms exactly one failing status question, so the engine's first attempt to learn the
            // outcome fails as if the server were gone, and a later replay pass must ask again.
            if (m_fault == Fault::CommittedAndServerAwayWhenAsked)
                statusQuestionsToFail = 1;
            StatementResult lost;
            lost.failure = StatementFailure::NotCompleted;
            return lost;
        }
        if (sql.contains(QLatin1String("txid_status"))) {
            ++statusQuestions;
            // One row holding NULL is the too-old answer, so the engine cannot learn the outcome
            // from the status question and must settle it from the database's own rows.
            if (m_fault == Fault::CommittedAndTooOldToTell || m_fault == Fault::NeverCommittedAndTooOldToTell) {
                StatementResult forgotten;
                forgotten.ok = true;
                forgotten.rows << QVariantList{QVariant()};
                return forgotten;
            }
            if (statusQuestionsToFail > 0) {
                --statusQuestionsToFail;
                StatementResult away;
                away.failure = StatementFailure::NotCompleted;
                return away;
            }
        }
        // Everything else, including the status question for the other faults, reaches the real
        // server with the caller's afterLost choice.
        return db->run(sql, values, afterLost);
    }

    // Public so tests can read them: statusQuestions counts how often the engine asked, and
    // statusQuestionsToFail is set by the spoiled commit.
    int commitsToSpoil = 1;
    int statusQuestions = 0;
    int statusQuestionsToFail = 0;

private:
    Fault m_fault;
};

} // namespace

void TestResultsReplay::initTestCase()
{
    // Every test stops, starts, locks or redirects the cluster, so without one the whole case
    // fails here.
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(m_dir.isValid());
    QVERIFY(TestDatabase::connectProgram());
}

void TestResultsReplay::init()
{
    // Back to the test cluster, whatever the last test pointed the program at.
    TestDatabase::programConnection()->setPort(TestDatabase::port());
    TestDatabase::programConnection()->setHost(QStringLiteral("127.0.0.1"));
    // The previous test may have just restarted the cluster or redirected the connection, so this
    // waits until statements succeed again.
    QVERIFY(serverAnswersTheProgram());
    // Clears the data, then builds both meetings, so a replay into the wrong competition can be
    // told apart.
    QVERIFY(TestDatabase::clear());
    m_meeting = MeetingFixture::create(QStringLiteral("Indoor meeting"));
    m_otherMeeting = MeetingFixture::create(QStringLiteral("Outdoor meeting"));
    QVERIFY(m_meeting.competition != 0 && m_otherMeeting.competition != 0);
    m_runners = m_meeting.addEightRunners();
    m_otherRunners = m_otherMeeting.addEightRunners();
    m_selection.competitionId = m_meeting.competition;
    // Removing the SQLite write-ahead files as well keeps any leftover journal content from the
    // previous test from reaching the new engine.
    QFile::remove(journalPath());
    QFile::remove(journalPath() + QStringLiteral("-wal"));
    QFile::remove(journalPath() + QStringLiteral("-shm"));
    makeEngine();
}

void TestResultsReplay::cleanup()
{
    // Destroys the engine first, so it has stopped using the connection and the journal before
    // anything is restarted or the next init deletes the files.
    m_engine.reset();
    // An invalid answer means a test left the cluster stopped, e.g. a comparison failed before its
    // start step; starting it here keeps the next init from waiting in vain.
    if (!TestDatabase::scalar(QStringLiteral("SELECT 1")).isValid())
        TestDatabase::cluster(QStringLiteral("start"));
}

void TestResultsReplay::makeEngine()
{
    // Uses the shared program connection, then attaches the journal at journalPath; tests rely on
    // a new engine replaying its journal at start.
    m_engine = std::make_unique<HytekEngine>(&m_selection, TestDatabase::programConnection());
    m_engine->results()->useJournal(journalPath());
}

QStringList TestResultsReplay::resultsOf(const QList<int> &participations) const
{
    QStringList ids;
    for (const int id : participations)
        ids << QString::number(id);
    // Each row comes back as participation|time|wind|timingkind and is ordered by insertion id, so
    // expected lists follow the order of the runners in the data.
    return TestDatabase::rows(QStringLiteral("SELECT participation, time::text, wind::text, timingkind "
                                             "FROM photofinishresults WHERE participation IN (%1) ORDER BY id")
                                  .arg(ids.join(QLatin1Char(','))));
}

int TestResultsReplay::count(const QString &table)
{
    // The table name is placed into the statement as text, so only the fixed names the tests pass
    // belong here.
    return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

QStringList TestResultsReplay::notices()
{
    // The notices the engine writes; tests expect one for each stored sending, with its type and
    // data joined like the result rows.
    return TestDatabase::rows(QStringLiteral("SELECT type, data FROM whatishappening ORDER BY id"));
}

QStringList TestResultsReplay::journalLineStates() const
{
    QStringList states;
    {
        // Opens a separate SQLite connection under a fixed name to read the engine's journal. The
        // inner block ends the QSqlDatabase and QSqlQuery before removeDatabase, which would
        // otherwise warn that the connection is still in use.
        QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        look.setDatabaseName(journalPath());
        // If the journal cannot be opened the list stays empty, and any comparison against
        // expected states then fails.
        if (look.open()) {
            QSqlQuery query(look);
            // Ordered by entry, then position, so the states follow each heat's lines in the order
            // they arrived.
            query.exec(QStringLiteral("SELECT state FROM lines ORDER BY entry, position"));
            while (query.next())
                states << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return states;
}

void TestResultsReplay::heatArrivingWhileTheServerIsAwayIsStoredOnceWhenItIsBack_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("serverStopped"); // else: a server that never answers
    QTest::addColumn<QByteArray>("reply");

    // While the heat waits, REM is answered RER NOK, and RFL is answered ROK with empty data even
    // though the heat still waits.
    QTest::newRow("REM of 8 while the server is stopped") << QByteArray("REM") << true << QByteArray("RER NOK");
    QTest::newRow("RFL of 8 while the server is stopped") << QByteArray("RFL") << true << QByteArray("ROK ");
    QTest::newRow("RFL of 8 while the server never answers") << QByteArray("RFL") << false << QByteArray("ROK ");
    QTest::newRow("REM of 8 while the server never answers") << QByteArray("REM") << false << QByteArray("RER NOK");
}

void TestResultsReplay::heatArrivingWhileTheServerIsAwayIsStoredOnceWhenItIsBack()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, serverStopped);
    QFETCH(QByteArray, reply);
    const bool rfl = command == "RFL";

    // Listened on only in the never-answering case; declared here so it lives until the end of the
    // test.
    QTcpServer silent;
    if (serverStopped) {
        QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    } else {
        // Takes the connection and never says a word, like a server behind a
        // cable that was pulled.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TestDatabase::programConnection()->setPort(silent.serverPort());
        TestDatabase::programConnection()->setHost(QStringLiteral("127.0.0.1"));
    }
    // waitingHeatsChanged carries the number of waiting heats; the test expects it to go to 1 on
    // arrival and to end at 0.
    QSignalSpy waiting(m_engine->results(), &ResultsStorage::waitingHeatsChanged);
    QSignalSpy storedLater(m_engine->results(), &ResultsStorage::heatStoredLater);

    // QTest fails the test if this warning is not emitted, so the heat must really be sent to the
    // journal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket(command, resultsData(rfl, 8)))), reply);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().first().toInt(), 1);

    // The test only brings the server back; the engine has to notice this and replay on its own,
    // with no call to replayJournal.
    if (serverStopped) {
        QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    } else {
        TestDatabase::programConnection()->setPort(TestDatabase::port());
        TestDatabase::programConnection()->setHost(QStringLiteral("127.0.0.1"));
    }
    // Back, and nothing was stored while it was away.
    QCOMPARE(count(QStringLiteral("photofinishresults")), 0);
    QCOMPARE(count(QStringLiteral("whatishappening")), 0);

    // Polls for up to 10 s for the replay the engine starts by itself.
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(m_runners).size(), 8, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 2000);
    QStringList expected;
    for (int i = 0; i < 8; ++i) {
        // Runner i+1 has time 10.0 followed by i+1, so the first expected row is the participation
        // id, then 10.01, 0.8 and PHF.
        expected << QStringLiteral("%1|10.0%2|0.8|PHF").arg(QString::number(m_runners.at(i)), QString::number(i + 1));
    }
    QCOMPARE(resultsOf(m_runners), expected);
    // One heat-log row for each runner: 8 means the heat went in once, not twice.
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(notices(), QStringList{QStringLiteral("zentravik results|%1;hytek emulator").arg(m_meeting.heat)});
    // The RFL data also sets lane order and initial order to the runner's place i, and the replay
    // must store those too.
    if (rfl) {
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT laneorder, initialorder FROM participations WHERE id = %1")
                                            .arg(m_runners.at(i))),
                     QStringList{QStringLiteral("%1|%1").arg(i + 1)});
        }
    }
    QCOMPARE(storedLater.size(), 1);
    // The signal carries event, round and heat, matching the 3,1,2 header of the data.
    QCOMPARE(storedLater.first(), (QList<QVariant>{3u, 1u, 2u}));
    QCOMPARE(waiting.last().first().toInt(), 0);
    // The default DatabaseIdentity is the one used by tests that never choose a database.
    QCOMPARE(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), 0);

    // Done means done: later passes store nothing again.
    m_engine->results()->replayJournal();
    QTest::qWait(300);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
}

void TestResultsReplay::heatSentAgainWhileTheServerIsDownIsStoredOnce()
{
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    // Two warnings are expected, one for each sending, since both arrive while the server is down.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8, QStringLiteral("11.0"))))),
             QByteArray("RER NOK"));
    // The timing system's operator corrected a time and sent the heat again.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8, QStringLiteral("10.0"))))),
             QByteArray("RER NOK"));
    // The second sending takes the place of the first in the journal: one heat waits, not two.
    QCOMPARE(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), 1);
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));

    QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 10000);
    QTest::qWait(2500); // a further replay pass would show now
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    // None of the first sending's times, all 11.0x, may be stored; only the corrected 10.0x heat
    // counts.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM photofinishresults WHERE time >= 11")).toInt(), 0);
}

void TestResultsReplay::unmatchedBibIsKeptAndNeverReplayed()
{
    QSignalSpy unmatched(m_engine->results(), &ResultsStorage::resultLineUnmatched);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bib \"999\" matches no participation")));
    // Four runner lines; the second carries bib 999, which no participation has.
    const QByteArray data = "3,1,2,x,x,+0.8M/S,x\r1,R,301,T,x,x,x,10.01\r2,R,999,T,x,x,x,10.02\r"
                            "3,R,302,T,x,x,x,10.03\r4,R,303,T,x,x,x,10.04\r";
    // Answered OK, because the three matching lines are stored at once and the unmatched one is
    // only reported.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", data))), QByteArray("RER OK"));

    QCOMPARE(resultsOf(m_runners).size(), 3);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    QCOMPARE(unmatched.size(), 1);
    // The signal carries event, round, heat and the bib that matched nothing.
    QCOMPARE(unmatched.first(), (QList<QVariant>{3u, 1u, 2u, QStringLiteral("999")}));
    // The unmatched line keeps its own state at its position, so it is not waiting and replay has
    // nothing to retry.
    QCOMPARE(journalLineStates(),
             (QStringList{QStringLiteral("stored"), QStringLiteral("unmatched"), QStringLiteral("stored"),
                          QStringLiteral("stored")}));
    // Remembered so the checks after replay can show nothing was logged again.
    const int heatLogged = count(QStringLiteral("heatlog"));

    // Neither a replay pass nor the next start on the same journal touches it.
    m_engine->results()->replayJournal();
    // A new engine on the same journal replays at its start; after 500 ms nothing more may have
    // been stored.
    makeEngine();
    QTest::qWait(500);
    QCOMPARE(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), 0);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 3);
    QCOMPARE(count(QStringLiteral("heatlog")), heatLogged);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
}

void TestResultsReplay::waitingHeatGoesToTheCompetitionOfItsArrival()
{
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8)))), QByteArray("RER NOK"));
    // Both meetings have event 3, round 1, heat 2 with bibs 301 to 308.
    m_selection.competitionId = m_otherMeeting.competition;
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));

    // The results go to the first meeting's runners, the competition selected when the heat
    // arrived, not the one selected now.
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(m_runners).size(), 8, 10000);
    QCOMPARE(resultsOf(m_otherRunners), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(notices(), QStringList{QStringLiteral("zentravik results|%1;hytek emulator").arg(m_meeting.heat)}, 2000);
}

void TestResultsReplay::statementCancelledByTheTimeOutIsStoredLater()
{
    // Another program holds the results table longer than the statement
    // time-out allows.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other program"));
    other.setHostName(QStringLiteral("127.0.0.1"));
    other.setPort(TestDatabase::port());
    other.setDatabaseName(QStringLiteral("velmora"));
    other.setUserName(QStringLiteral("test"));
    other.setPassword(QStringLiteral("wirf"));
    // A second plain connection as the same test user, whose lock holds up the engine's insert.
    QVERIFY(other.open());
    QVERIFY(other.transaction());
    QSqlQuery lock(other);
    // EXCLUSIVE mode still lets plain reads through but blocks writes, so the test's own counts
    // work while the engine's insert waits.
    QVERIFY(lock.exec(QStringLiteral("LOCK TABLE photofinishresults IN EXCLUSIVE MODE")));
    // A time-out of one second stands in for the real ten: the same path, sooner.
    DatabaseConnection *connection = TestDatabase::programConnection();
    // Restores the default statement time-out whichever way the test ends, so later tests do not
    // run with one second.
    const auto realTimeOut = qScopeGuard([connection] {
        connection->setStatementTimeout(std::chrono::milliseconds(DatabaseConnection::kStatementTimeoutMs));
        connection->setHost(QStringLiteral("127.0.0.1"));
    });
    connection->setStatementTimeout(std::chrono::milliseconds(1000));
    connection->setHost(QStringLiteral("127.0.0.1"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    // The insert waits on the lock until the one-second time-out cancels it, and the heat goes to
    // the journal.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 3)))), QByteArray("RER NOK"));
    // All three lines are waiting; none is marked stored.
    QCOMPARE(journalLineStates(),
             (QStringList{QStringLiteral("waiting"), QStringLiteral("waiting"), QStringLiteral("waiting")}));

    // Committing releases the lock; the engine's replay must then store the heat without any call
    // from the test.
    QVERIFY(other.commit());
    lock.finish();
    other.close();
    // The handle is dropped before removeDatabase so Qt does not warn that the connection is still
    // in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other program"));

    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(m_runners).size(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 2000);
    QCOMPARE(journalLineStates(),
             (QStringList{QStringLiteral("stored"), QStringLiteral("stored"), QStringLiteral("stored")}));
}

void TestResultsReplay::connectionCutUnderTheResultsIsNotRepeatedBlindly()
{
    // The results statement is on its way (held up by another program's
    // lock) when its connection is cut, and the lock goes with the other
    // program's: whether the statement took effect is unknown to the bridge,
    // which must not send it again on a fresh connection at once.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other program"));
    other.setHostName(QStringLiteral("127.0.0.1"));
    other.setPort(TestDatabase::port());
    other.setDatabaseName(QStringLiteral("velmora"));
    other.setUserName(QStringLiteral("test"));
    other.setPassword(QStringLiteral("wirf"));
    QVERIFY(other.open());
    QVERIFY(other.transaction());
    QSqlQuery lock(other);
    QVERIFY(lock.exec(QStringLiteral("LOCK TABLE photofinishresults IN EXCLUSIVE MODE")));
    // Runs psql through the helper named in the environment. It sleeps 2 s so the engine's insert
    // is already blocked, then ends every other test-user backend that waits on a lock or sits
    // idle in a transaction.
    QProcess cutter;
    cutter.start(qEnvironmentVariable("VELMORA_PG_CLUSTER"),
                 {QStringLiteral("psql"), qEnvironmentVariable("VELMORA_PG_DIR"), QStringLiteral("-c"),
                  QStringLiteral("SELECT pg_sleep(2); SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE usename = 'test' AND pid <> pg_backend_pid() "
                                 "AND (wait_event_type = 'Lock' OR state = 'idle in transaction')")});
    QVERIFY(cutter.waitForStarted());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    // The blocked insert fails when its backend is ended, and the heat goes to the journal.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 3)))), QByteArray("RER NOK"));
    QVERIFY(cutter.waitForFinished(20000));
    // Two rows of t, one for each ended backend, show that both the engine's connection and the
    // locking connection were cut.
    QVERIFY2(cutter.readAllStandardOutput().contains("\n t\n t\n"), "the connections were not cut");
    // Still waiting: the engine has not sent the statement again on a fresh connection.
    QCOMPARE(journalLineStates(),
             (QStringList{QStringLiteral("waiting"), QStringLiteral("waiting"), QStringLiteral("waiting")}));
    lock.finish();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other program"));
    // The locking transaction ended without a commit and the engine has not retried yet, so the
    // table is still empty.
    QCOMPARE(count(QStringLiteral("photofinishresults")), 0);

    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(m_runners).size(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 2000);
    // Waits past a further replay pass, then checks the heat went in once: 3 rows and 3 log lines,
    // not 6.
    QTest::qWait(2500);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 3);
    QCOMPARE(count(QStringLiteral("heatlog")), 3);
}

void TestResultsReplay::waitingHeatIsStoredByTheNextEngineOnTheSameJournal()
{
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    // RFL gets ROK even while its heat waits.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("RFL", resultsData(true, 8)))), QByteArray("ROK "));
    // The engine is destroyed while its heat waits, so only the journal file carries the heat.
    m_engine.reset();
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QVERIFY(serverAnswersTheProgram());

    makeEngine(); // replays at its start
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(m_runners).size(), 8, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 2000);
    QCOMPARE(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), 0);
}

void TestResultsReplay::engineWithoutAUsableJournalAnswersAsBefore()
{
    // A plain file where the journal's directory would be makes the journal path unusable.
    QFile blocker(m_dir.filePath(QStringLiteral("a-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_engine = std::make_unique<HytekEngine>(&m_selection, TestDatabase::programConnection());
    m_engine->results()->useJournal(m_dir.filePath(QStringLiteral("a-file/results-journal.sqlite")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be used")));
    // Without a usable journal the heat is stored directly and answered OK as usual.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8)))), QByteArray("RER OK"));
    QCOMPARE(resultsOf(m_runners).size(), 8);
    QCOMPARE(notices().size(), 1);
    QTest::qWait(200); // the start-up pass finds nothing to do, and warns no more
}

void TestResultsReplay::journalMovesWithTheEngineToItsThread()
{
    // The journal's file connection belongs to the thread that opens it: the
    // engine's, wherever that is, never the thread that made the engine.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("thread"), QRegularExpression::CaseInsensitiveOption));
    m_engine.reset();
    QThread worker;
    // A connection of the engine's own, as in the program: opened by its
    // first statement on the worker, closed there as the engine goes.
    auto *connection = new DatabaseConnection(QStringLiteral("tst_resultsreplay-worker"));
    connection->setSettings(TestDatabase::programSettings());
    auto *engine = new HytekEngine(&m_selection, connection);
    // Moved before useJournal and before the worker starts, so the journal connection is opened on
    // the worker thread.
    engine->moveToThread(&worker);
    // The engine is deleted on the worker as its event loop ends, so it is destroyed on the thread
    // that used it.
    connect(&worker, &QThread::finished, engine, &QObject::deleteLater);
    // Direct: on the worker, while it deletes the engine.
    connect(engine, &QObject::destroyed, [connection] { delete connection; });
    engine->results()->useJournal(journalPath());
    QSignalSpy replies(engine, &HytekEngine::replyPacket);
    QSignalSpy waiting(engine->results(), &ResultsStorage::waitingHeatsChanged);
    worker.start();

    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    // Queued, so the command runs on the worker thread; the spy records the reply emitted there.
    QMetaObject::invokeMethod(engine, "onHytekCommand", Qt::QueuedConnection,
                              Q_ARG(QByteArray, requestPacket("REM", resultsData(false, 8))));
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 10000);
    // Only the reply's data is checked: NOK while the server is stopped.
    QCOMPARE(replyData(replies.first().first().toByteArray()), QByteArray("NOK"));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));

    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(m_runners).size(), 8, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notices().size(), 1, 2000);
    QTRY_VERIFY(!waiting.isEmpty() && waiting.last().first().toInt() == 0);
    worker.quit();
    QVERIFY(worker.wait(10000));
    // The worker connection's name is gone from Qt's registry, so it was closed and removed when
    // the engine was deleted.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("tst_resultsreplay-worker")));
    QCOMPARE(journalLineStates(), QStringList(8, QStringLiteral("stored")));
}

void TestResultsReplay::lostAnswerToCommitIsAskedForNotGuessed_data()
{
    using Fault = CommitAnswerLosingRunner::Fault;
    // The fault is kept as an int so the column uses a built-in type; the test turns it back into
    // the enum.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("reply");

    // The server says it committed: stored, and answered so.
    QTest::newRow("committed, its answer lost") << int(Fault::CommittedAnswerLost) << QByteArray("RER OK");
    // The server says it did not: nothing is there, the heat waits and goes in once.
    QTest::newRow("COMMIT never reached the server") << int(Fault::CommitNeverArrived) << QByteArray("RER NOK");
    // Nobody to ask: the heat waits with its question, which the replay asks.
    QTest::newRow("committed, and the server away when asked") << int(Fault::CommittedAndServerAwayWhenAsked)
                                                               << QByteArray("RER NOK");
}

void TestResultsReplay::lostAnswerToCommitIsAskedForNotGuessed()
{
    QFETCH(int, fault);
    QFETCH(QByteArray, reply);
    // A local runner: the engine holds its address, so the engine is reset at the end of the test
    // before the runner goes out of scope.
    CommitAnswerLosingRunner runner{CommitAnswerLosingRunner::Fault(fault)};
    m_engine = std::make_unique<HytekEngine>(&m_selection, &runner);
    m_engine->results()->useJournal(journalPath());

    // Only the faults that leave the outcome undecided at first keep the heat in the journal and
    // warn.
    if (reply != "RER OK")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8)))), reply);
    // At least one txid_status question shows the engine asked rather than assuming either
    // outcome.
    QVERIFY(runner.statusQuestions >= 1);

    // Up to 15 s, since in the away-when-asked case a replay pass has to ask again before the heat
    // is settled.
    QTRY_COMPARE_WITH_TIMEOUT(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), 0, 15000);
    QCOMPARE(resultsOf(m_runners).size(), 8);
    // Eight heat-log rows in every case: where the commit happened the journal must not add a
    // second copy, and where it was rolled back it must add the first.
    QCOMPARE(count(QStringLiteral("heatlog")), 8);
    QCOMPARE(notices(), QStringList{QStringLiteral("zentravik results|%1;hytek emulator").arg(m_meeting.heat)});
    // Nothing is left to try: another pass stores nothing.
    m_engine->results()->replayJournal();
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    m_engine.reset();
}

void TestResultsReplay::heatStoredAfterNokIsNotStoredAgainByAnIdenticalResend()
{
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    // The same bytes are reused, so later sendings are byte-for-byte identical copies.
    const QByteArray heat = resultsData(false, 8);
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", heat))), QByteArray("RER NOK"));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), 0, 15000);
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);

    // Told NOK, the timing system's operator sends the heat again: it is the
    // heat the bridge stored on its behalf.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", heat))), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    // The copy is absorbed: no new rows and no new notice.
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    // The same again, or changed: sending results again stores them again.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", heat))), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 16);
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8, QStringLiteral("11.0"))))),
             QByteArray("RER OK"));
    // 24 rows and three notices: the stored heat plus two new sendings.
    QCOMPARE(count(QStringLiteral("photofinishresults")), 24);
    QCOMPARE(count(QStringLiteral("whatishappening")), 3);

    // Also across a restart on the same journal.
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    const QByteArray changed = resultsData(false, 8, QStringLiteral("12.0"));
    // This changed heat is still waiting in the journal when the engine is destroyed.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", changed))), QByteArray("RER NOK"));
    m_engine.reset();
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QVERIFY(serverAnswersTheProgram());
    makeEngine();
    // The next engine's start replays it: 24 + 8 = 32 rows.
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), 32, 15000);
    // The timing system was last told NOK for this heat, so the same copy sent now is absorbed:
    // still 32 rows, and a fourth notice only from the replay.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", changed))), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 32);
    QCOMPARE(count(QStringLiteral("whatishappening")), 4);
}

// The answer to COMMIT lost, the heat sent again while the server is away
// (answered NOK), then the server back: the replay finds the first copy
// committed and absorbs the second. The timing system was last told NOK, so
// the third copy its operator sends is still the same heat.
void TestResultsReplay::copyAbsorbedWhileToldNokPassesItsClaimOn()
{
    // The first COMMIT really commits but is reported as lost, and the first status question
    // fails, so the outcome stays undecided.
    CommitAnswerLosingRunner runner{CommitAnswerLosingRunner::Fault::CommittedAndServerAwayWhenAsked};
    m_engine = std::make_unique<HytekEngine>(&m_selection, &runner);
    m_engine->results()->useJournal(journalPath());
    const QByteArray heat = resultsData(false, 8);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", heat))), QByteArray("RER NOK"));
    // Eight rows are already there although the reply was NOK: the commit happened, but its answer
    // was lost.
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);

    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    // A second copy arrives while the server is stopped and waits in the journal as well.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", heat))), QByteArray("RER NOK"));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QVERIFY(serverAnswersTheProgram());
    // Asks for a pass instead of waiting for the engine's own retry.
    m_engine->results()->replayJournalSoon();
    QTRY_COMPARE_WITH_TIMEOUT(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), 0, 15000);
    // Still 8: the first copy was found committed and the second was absorbed into it.
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);

    // The third copy, sent after a NOK, is taken as the same heat.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", heat))), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 8);
    QCOMPARE(count(QStringLiteral("whatishappening")), 1);
    // Now told it is stored: the next copy is a new sending.
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", heat))), QByteArray("RER OK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), 16);
    QCOMPARE(count(QStringLiteral("whatishappening")), 2);
    m_engine.reset();
}

void TestResultsReplay::transactionTooOldToTellIsSettledFromTheDatabaseNotGuessed_data()
{
    using Fault = CommitAnswerLosingRunner::Fault;
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("stored");

    // Its notice, with the transaction's id on the row, says it committed.
    QTest::newRow("committed") << int(Fault::CommittedAndTooOldToTell) << 8;
    // Nothing says it did, nor that it did not: held, never stored on a guess.
    QTest::newRow("never committed") << int(Fault::NeverCommittedAndTooOldToTell) << 0;
}

void TestResultsReplay::transactionTooOldToTellIsSettledFromTheDatabaseNotGuessed()
{
    QFETCH(int, fault);
    QFETCH(int, stored);
    CommitAnswerLosingRunner runner{CommitAnswerLosingRunner::Fault(fault)};
    m_engine = std::make_unique<HytekEngine>(&m_selection, &runner);
    m_engine->results()->useJournal(journalPath());
    // journalProblem reports a heat the engine cannot settle; it must be emitted once and not
    // again on later passes.
    QSignalSpy problems(m_engine->results(), &ResultsStorage::journalProblem);

    if (stored == 0) {
        // The critical message is expected only when nothing in the database shows the commit.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("can no longer tell whether")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    }
    const QByteArray reply = replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8))));
    QCOMPARE(reply, stored ? QByteArray("RER OK") : QByteArray("RER NOK"));
    QCOMPARE(count(QStringLiteral("photofinishresults")), stored);
    // A heat held undecided still counts as pending.
    QCOMPARE(HeatEntries::pendingCount(*m_engine->results()->journal(), DatabaseIdentity()), stored ? 0 : 1);
    QCOMPARE(problems.size(), stored ? 0 : 1);

    // Later passes ask again; the held heat is not stored, nor reported again.
    m_engine->results()->replayJournal();
    m_engine->results()->replayJournal();
    QCOMPARE(count(QStringLiteral("photofinishresults")), stored);
    QCOMPARE(count(QStringLiteral("whatishappening")), stored ? 1 : 0);
    QCOMPARE(problems.size(), stored ? 0 : 1);
    m_engine.reset();
}

// An id this server never handed out (the database set up anew since): the
// server says so, and nothing of that transaction can be there.
void TestResultsReplay::transactionIdFromAnotherServerLifeCountsAsNotCommitted()
{
    // txid_current returns an id issued now; one a million higher cannot have been handed out yet.
    const qint64 now = TestDatabase::scalar(QStringLiteral("SELECT txid_current()")).toLongLong();
    // An id the server has not issued is reported as Aborted, so a journal entry carrying it is
    // treated as not committed.
    QCOMPARE(transactionStatus(*TestDatabase::programConnection(), QString::number(now + 1000000), m_meeting.heat),
             TransactionStatus::Aborted);
    // The id from the scalar statement belongs to a transaction that has already ended with a
    // commit, so it reads as Committed.
    QCOMPARE(transactionStatus(*TestDatabase::programConnection(), QString::number(now), m_meeting.heat),
             TransactionStatus::Committed);
}

void TestResultsReplay::waitingHeatIsNeverStoredIntoAnotherDatabase()
{
    // Both identities name the same server and port; only the database name and the display name
    // differ.
    const DatabaseIdentity live{QStringLiteral("127.0.0.1"), TestDatabase::port(), QStringLiteral("velmora"),
                                QStringLiteral("Stadium database")};
    const DatabaseIdentity training{QStringLiteral("127.0.0.1"), TestDatabase::port(), QStringLiteral("training"),
                                    QStringLiteral("Training database")};
    // Chosen before the heat arrives, so the waiting heat is tagged with the live database.
    m_engine->results()->useDatabase(live);
    QSignalSpy elsewhere(m_engine->results(), &ResultsStorage::waitingElsewhereChanged);
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept in the journal to be stored later")));
    QCOMPARE(replyOf(repliesTo(*m_engine, requestPacket("REM", resultsData(false, 8)))), QByteArray("RER NOK"));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QVERIFY(serverAnswersTheProgram());

    // The operator chose another database: the heat waits for its own.
    m_engine->results()->useDatabase(training);
    // A pass while training is chosen must leave the heat alone.
    m_engine->results()->replayJournal();
    QCOMPARE(count(QStringLiteral("photofinishresults")), 0);
    // Pending counts are kept per database identity: none for training.
    QCOMPARE(HeatEntries::pendingCount(*m_engine->results()->journal(), training), 0);
    QVERIFY(!elsewhere.isEmpty());
    // The message names the display name of the database the heat waits for.
    QCOMPARE(elsewhere.last().first().toString(), QStringLiteral("1 heat waiting for Stadium database"));

    m_engine->results()->useDatabase(live);
    // Back on live, a pass stores the heat and the waiting-elsewhere message is cleared to an
    // empty string.
    m_engine->results()->replayJournalSoon();
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("photofinishresults")), 8, 10000);
    QTRY_COMPARE(elsewhere.last().first().toString(), QString());
    QCOMPARE(notices().size(), 1);
}

void TestResultsReplay::journalOfTheFirstVersionIsStoredOnce_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("REM") << QByteArray("REM");
    // The first version kept results files as "RFL" data too.
    QTest::newRow("RFL") << QByteArray("RFL");
}

// A journal as the first version left it: no database, transaction or
// resend columns, "open" for waiting, notice_written. Its heat goes into the
// first database chosen, once, also when the bridge starts again on it.
void TestResultsReplay::journalOfTheFirstVersionIsStoredOnce()
{
    QFETCH(QByteArray, command);
    // The engine is destroyed first so the test can write the journal file itself.
    m_engine.reset();
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(journalPath());
        QVERIFY(old.open());
        QSqlQuery query(old);
        // Tables in the older layout, without database, transaction or resend columns; the new
        // engine must still store from them.
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, arrived TEXT NOT NULL,"
            " command TEXT NOT NULL, data BLOB NOT NULL, competition INTEGER NOT NULL,"
            " event_number INTEGER NOT NULL, round_number INTEGER NOT NULL, heat_number INTEGER NOT NULL,"
            " heat INTEGER NOT NULL DEFAULT 0, notice_written INTEGER NOT NULL DEFAULT 0,"
            " state TEXT NOT NULL DEFAULT 'open')")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE lines (entry INTEGER NOT NULL REFERENCES entries (id)"
                                          " ON DELETE CASCADE, position INTEGER NOT NULL, state TEXT NOT NULL,"
                                          " PRIMARY KEY (entry, position)) WITHOUT ROWID")));
        // One entry for event 3, round 1, heat 2 of the first meeting, with its state left at the
        // table's default.
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO entries (arrived, command, data, competition, event_number,"
                                             " round_number, heat_number) VALUES (?, ?, ?, ?, 3, 1, 2)")));
        query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        query.addBindValue(QString::fromLatin1(command));
        query.addBindValue(resultsData(command == "RFL", 8));
        query.addBindValue(m_meeting.competition);
        QVERIFY(query.exec());
        // Eight lines at positions 0 to 7, all waiting.
        for (int position = 0; position < 8; ++position)
            QVERIFY(query.exec(QStringLiteral("INSERT INTO lines VALUES (1, %1, 'waiting')").arg(position)));
        // The query is finished and the connection closed before removeDatabase, so the connection
        // is no longer in use.
        query.finish();
        old.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    // The display name is left empty; only host, port and database name are given.
    const DatabaseIdentity live{QStringLiteral("127.0.0.1"), TestDatabase::port(), QStringLiteral("velmora"), {}};
    // Two starts on the same journal: the first stores the heat, and the second must find nothing
    // pending and store nothing more.
    for (int start = 1; start <= 2; ++start) {
        m_engine = std::make_unique<HytekEngine>(&m_selection, TestDatabase::programConnection());
        m_engine->results()->useDatabase(live);
        m_engine->results()->useJournal(journalPath());
        // What the start's own replay does, here and now.
        m_engine->results()->replayJournal();
        // Counted for live: the old entry, which has no database of its own, belongs to the first
        // database chosen.
        QCOMPARE(HeatEntries::pendingCount(*m_engine->results()->journal(), live), 0);
        QCOMPARE(resultsOf(m_runners).size(), 8);
        QCOMPARE(notices().size(), 1);
        QCOMPARE(journalLineStates(), QStringList(8, QStringLiteral("stored")));
    }
}

// Runs without a GUI; QTest's event loop still drives the engine's timers and signals that the
// replays depend on.
QTEST_GUILESS_MAIN(TestResultsReplay)
#include "tst_resultsreplay.moc"
