/*
 * Counts the SQL statements the engine sends to the database for one serial-line request, by
 * reading the database server's log for the program connection's server process only. Each test
 * sends its request once so that the statements the program keeps are prepared, then marks the
 * log, sends the same request again and counts only what that second send added. initTestCase has
 * to run first: it switches statement logging on, empties the database and loads the one small
 * meeting that every expected reply is built on. The engine and its selection are fields, so
 * prepared statements and the chosen competition carry over from test to test.
 */
#include "database/databaseconnection.h"
#include "protocol/hytekengine.h"
#include "replytestsupport.h"
#include "statementlog.h"
#include "testdatabase.h"

#include <QtTest>

// How many statements each question of the timing system costs, read from
// the database server's own log: on a database a few milliseconds away every
// statement is a round trip, so a question answered line by line or look-up
// by look-up would keep the serial line waiting.
class TestStatementCounts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here ends the whole class before any test runs, so no count is ever read from an
    // unlogged or empty database.
    void initTestCase();

    void oneStatementPerQuestion_data();
    void oneStatementPerQuestion();
    void nextEventNoticeIsOneStatement();
    void resultsOfAHeatInAtMostFourStatements_data();
    void resultsOfAHeatInAtMostFourStatements();

private:
    // Declared before m_engine so that it is constructed first; the engine is given its address,
    // and initTestCase sets the competition on it later.
    FakeSelection m_selection;
    // Lives for the whole class on the program connection, whose server process id is the one the
    // log is filtered by.
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
};

namespace {

// Event 1 "100m": round 1 with heats 1 and 2, three runners in heat 2.
// Event 2, a decathlon, with the disciplines 100m, long jump, 400m and high
// jump, one heat each: the schedule leaves out the two field disciplines.
const char *const kMeeting = R"sql(
INSERT INTO competitions (id, name) VALUES (1, 'Meeting');
INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES
    (1, '100m', 'T', 1), (2, 'Decathlon', 'M', 10), (3, 'Long jump', 'V', 1), (4, '400m', 'T', 1),
    (5, 'High jump', 'H', 1);
INSERT INTO events (id, competition, seqno, name, type) VALUES (10, 1, 1, '100m', 1), (11, 1, 2, 'Decathlon', 2);
INSERT INTO rounds (id, event, seqno, name, timescheduled, combinedeventtype) VALUES
    (20, 10, 1, 'Final', '2026-06-01 10:00', NULL), (21, 11, 1, '100m', '2026-06-01 11:00', 1),
    (22, 11, 2, 'Long jump', '2026-06-01 12:00', 3), (23, 11, 3, '400m', '2026-06-01 13:00', 4),
    (24, 11, 4, 'High jump', '2026-06-01 14:00', 5);
INSERT INTO heats (id, round, seqno, timescheduled) VALUES
    (30, 20, 1, '2026-06-01 10:00'), (31, 20, 2, '2026-06-01 10:10'), (32, 21, 1, '2026-06-01 11:00'),
    (33, 22, 1, '2026-06-01 12:00'), (34, 23, 1, '2026-06-01 13:00'), (35, 24, 1, '2026-06-01 14:00');
INSERT INTO teams (id, name) VALUES (1, 'T');
INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES
    (1, 'Ann', 'Ash', 'W', '1990-01-01'), (2, 'Bob', 'Birch', 'M', '1991-01-01'),
    (3, 'Cy', 'Cedar', 'M', '1992-01-01');
INSERT INTO licenses (id, athlete, team, licensenumber) VALUES (1, 1, 1, '9001'), (2, 2, 1, '9002'), (3, 3, 1, '9003');
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES
    (100, 1, 1, 1, '101'), (101, 1, 2, 2, '102'), (102, 1, 3, 3, '103');
INSERT INTO participations (id, heat, laneorder) VALUES (500, 31, 3), (501, 31, 4), (502, 31, 5);
INSERT INTO participants (participation, competitor, seqno) VALUES (500, 100, 1), (501, 101, 1), (502, 102, 1);
)sql";

// Runs on the program connection itself, so it must be called before StatementLog::mark or its own
// SELECT would be counted.
int programBackendPid()
{
    return TestDatabase::programConnection()->run(QStringLiteral("SELECT pg_backend_pid()")).value(0, 0).toInt();
}

} // namespace

void TestStatementCounts::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(TestDatabase::logProgramStatements());
    // Clearing first means replies and counts see only the rows of kMeeting.
    QVERIFY(TestDatabase::clear());
    QVERIFY(TestDatabase::exec(QString::fromUtf8(kMeeting)));
    // Competition 1 is the one kMeeting inserts; every request below is answered for it.
    m_selection.competitionId = 1;
}

void TestStatementCounts::oneStatementPerQuestion_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("replyStart");

    // Every reply is checked, so one statement is one statement of a right answer.
    QTest::newRow("SLM: heat and its three runners")
        << requestPacket("SLM", "1,1,2,0,0") << QByteArray("\x01SLR\x02" "1,1,2,0, Final heat 2\r3,101,Ash Ann,");
    QTest::newRow("SRQ +: the next heat's start list")
        << requestPacket("SRQ", "1,1,1,+") << QByteArray("\x01SRP\x02" "1,1,2,100m Final heat 2\r,101,3,");
    QTest::newRow("SRQ -: the previous heat's start list")
        << requestPacket("SRQ", "2,1,1,-") << QByteArray("\x01SRP\x02" "1,1,2,100m Final heat 2\r,101,3,");
    // With no heat given, + starts from the beginning: event 1, round 1, heat 1, which has no
    // runners, so the reply ends right after its title.
    QTest::newRow("SRQ + from no heat: the first heat")
        << requestPacket("SRQ", "0,0,0,+") << QByteArray("\x01SRP\x02" "1,1,1,100m Final heat 1\r\x03");
    // With no heat given, - walks back from the end: the high jump (round 4) and long jump (round
    // 2) heats are field disciplines and are passed over, so the reply names event 2, round 3, the
    // 400m.
    QTest::newRow("SRQ - from no heat: the last heat, past the field disciplines")
        << requestPacket("SRQ", "0,0,0,-") << QByteArray("\x01SRP\x02" "2,3,1,Decathlon 400m heat 1\r\x03");
    QTest::newRow("SRQ naming its heat") << requestPacket("SRQ", "1,1,2,=")
                                         << QByteArray("\x01SRP\x02" "1,1,2,100m Final heat 2\r,101,3,");
    // Heats 33 and 35, the long jump and high jump, are absent from the list, so four heats remain
    // out of six.
    QTest::newRow("SCM: four heats, combined-event disciplines looked at")
        << requestPacket("SCM", "")
        << QByteArray("\x01SCR\x02" "1,1,1,0,100m Final heat 1\r\n1,1,2,0,100m Final heat 2\r\n"
                      "2,1,1,2,Decathlon 100m heat 1\r\n2,3,1,2,Decathlon 400m heat 1\r\n\x04");
    // Bib 102 belongs to competitor 101, athlete Bob Birch of team T.
    QTest::newRow("IDM by bib") << requestPacket("IDM", "102,M") << QByteArray("\x01IDR\x02" "102,M,Birch,Bob,1991,T\r");
    // Licence number 9003 is Cy Cedar's, whose bib is 103.
    QTest::newRow("IRQ by licence") << requestPacket("IRQ", "M9003") << QByteArray("\x01IRP\x02" "103,Cedar,Cy,T (1992)\r");
}

void TestStatementCounts::oneStatementPerQuestion()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, replyStart);

    // The first time prepares the statements the program keeps; counted is
    // what every later time costs.
    QList<QByteArray> replies = repliesTo(m_engine, request);
    // Checked on the warm-up send too, so a request the engine rejects cannot pass with a low
    // count.
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.first().startsWith(replyStart), replies.first().constData());

    // The pid query comes before mark, so it falls outside the counted span.
    StatementLog log(TestDatabase::serverLogPath(), '[' + QByteArray::number(programBackendPid()) + ']');
    QVERIFY(log.mark());
    replies = repliesTo(m_engine, request);
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.first().startsWith(replyStart), replies.first().constData());
    const QStringList statements = log.statementsSinceMark();
    // On failure every logged statement is printed, one per line, to show which ones were extra.
    QVERIFY2(statements.size() == 1, qPrintable(statements.join(QLatin1Char('\n'))));
}

void TestStatementCounts::nextEventNoticeIsOneStatement()
{
    // Heat id 31 in the notice data is heat 2 of round 20, the heat that NXE 1,1,2 names.
    const QString countNotices = QStringLiteral(
        "SELECT count(*) FROM whatishappening WHERE type = 'zentravik next event' AND data = '31;hytek emulator'");
    const int before = TestDatabase::scalar(countNotices).toInt();
    // NXE gets no reply; its only effect is the notice row.
    QVERIFY(repliesTo(m_engine, requestPacket("NXE", "1,1,2")).isEmpty());

    StatementLog log(TestDatabase::serverLogPath(), '[' + QByteArray::number(programBackendPid()) + ']');
    QVERIFY(log.mark());
    QVERIFY(repliesTo(m_engine, requestPacket("NXE", "1,1,2")).isEmpty());
    const QStringList statements = log.statementsSinceMark();
    QVERIFY2(statements.size() == 1, qPrintable(statements.join(QLatin1Char('\n'))));
    // Both sends, the warm-up and the counted one, each add one notice, so the count grows by two.
    QCOMPARE(TestDatabase::scalar(countNotices).toInt(), before + 2);
}

void TestStatementCounts::resultsOfAHeatInAtMostFourStatements_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("statements");

    // BEGIN, the heat with all its results and notice at once, its lanes
    // after them (RFL), COMMIT.
    QTest::newRow("REM of three results")
        << requestPacket("REM", "1,1,2,x,x,+0.5M/S,x\r1,A,101,T,x,x,x,10.11\r2,B,102,T,x,x,x,10.22\r"
                                "3,C,103,T,x,x,x,10.33\r")
        << QByteArray("\x01RER\x02OK\x04") << 3;
    // Same heat and runners as the REM row, with lanes 3, 4 and 5 given, so one statement more is
    // allowed.
    QTest::newRow("RFL of three results with lanes")
        << requestPacket("RFL", "1,1,2,x,+0.5,x,x\r1,101,3,A,T,T,10.11\r2,102,4,B,T,T,10.22\r3,103,5,C,T,T,10.33\r")
        << QByteArray("\x01ROK\x02") << 4;
}

void TestStatementCounts::resultsOfAHeatInAtMostFourStatements()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(int, statements);
    const QString countResults = QStringLiteral("SELECT count(*) FROM photofinishresults");
    // Read per data row, because both rows add results to the same table.
    const int before = TestDatabase::scalar(countResults).toInt();

    QList<QByteArray> replies = repliesTo(m_engine, request);
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.first().startsWith(reply), replies.first().constData());

    StatementLog log(TestDatabase::serverLogPath(), '[' + QByteArray::number(programBackendPid()) + ']');
    QVERIFY(log.mark());
    replies = repliesTo(m_engine, request);
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.first().startsWith(reply), replies.first().constData());
    const QStringList sent = log.statementsSinceMark();
    QVERIFY2(sent.size() == statements, qPrintable(sent.join(QLatin1Char('\n'))));
    // Each of the two sends stores three results, one per runner, so six rows are added.
    QCOMPARE(TestDatabase::scalar(countResults).toInt(), before + 6);
}

QTEST_GUILESS_MAIN(TestStatementCounts)
#include "tst_statementcounts.moc"
