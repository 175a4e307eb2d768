#include "database/databaseconnection.h"
#include "meetingfixture.h"
#include "protocol/hytekengine.h"
#include "protocol/resultsstore.h"
#include "replytestsupport.h"
#include "testdatabase.h"

#include <QRegularExpression>
#include <QtTest>

// The results of a heat in a few statements whatever its size, and the same
// rows, calls and call order as line by line; a batch that one line's
// function refuses falls back to line by line.
class TestResultsStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void batchStoresWhatLineByLineStores_data();
    void batchStoresWhatLineByLineStores();
    void lineWhoseFunctionRaisesFallsBackAndLeavesTheOthersStored();
    void statementsPerHeatDoNotGrowWithItsSize();

private:
    struct Snapshot
    {
        QStringList rows;
        QList<ResultLineState> states;
        HeatStoreOutcome outcome = HeatStoreOutcome::NotStored;
        int statements = 0;
    };
    // A fresh meeting with the same ids every time, the data stored one way.
    Snapshot storeFromScratch(const QString &data, bool rfl, bool batch);
};

namespace {

// Runs statements on the program's connection and counts them.
class CountingRunner final : public StatementRunner
{
public:
    StatementResult run(const QString &sql, const QVariantList &values, AfterLostConnection afterLost) override
    {
        ++statements;
        return DatabaseConnection::instance()->run(sql, values, afterLost);
    }
    int statements = 0;
};

const char *const kTraceSetup = R"(
CREATE TABLE IF NOT EXISTS calltrace (id serial PRIMARY KEY, call text NOT NULL);
GRANT SELECT, INSERT, TRUNCATE ON calltrace TO test;
GRANT USAGE ON SEQUENCE calltrace_id_seq TO test;
CREATE OR REPLACE FUNCTION trace_call() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_TABLE_NAME = 'heatlog' THEN
        INSERT INTO calltrace (call) VALUES ('log ' || NEW.participation);
    ELSE
        INSERT INTO calltrace (call) VALUES ('result ' || NEW.participation || ' ' || NEW.time);
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER trace_result AFTER INSERT ON photofinishresults FOR EACH ROW EXECUTE FUNCTION trace_call();
CREATE TRIGGER trace_log AFTER INSERT ON heatlog FOR EACH ROW EXECUTE FUNCTION trace_call();
CREATE OR REPLACE FUNCTION refuse_time_99() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.time = 99.99 THEN
        RAISE EXCEPTION 'time % refused', NEW.time;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER refuse_99 BEFORE INSERT ON photofinishresults FOR EACH ROW EXECUTE FUNCTION refuse_time_99();
)";

const char *const kTraceTeardown = R"(
DROP TRIGGER IF EXISTS trace_result ON photofinishresults;
DROP TRIGGER IF EXISTS trace_log ON heatlog;
DROP TRIGGER IF EXISTS refuse_99 ON photofinishresults;
DROP FUNCTION IF EXISTS trace_call();
DROP FUNCTION IF EXISTS refuse_time_99();
DROP TABLE IF EXISTS calltrace;
)";

QString remData(const QStringList &lines)
{
    return (QStringList{QStringLiteral("3,1,2,x,x,+1.1M/S,x")} + lines).join(QLatin1Char('\r'));
}

QString rflData(const QStringList &lines)
{
    return (QStringList{QStringLiteral("3,1,2,x,-0.4,x,x")} + lines).join(QLatin1Char('\r'));
}

QString remLine(const QString &bib, const QString &time)
{
    return QStringLiteral("1,Runner,%1,Team,x,x,x,%2").arg(bib, time);
}

QString rflLine(const QString &bib, const QString &lane, const QString &time)
{
    return QStringLiteral("1,%1,%2,Runner,Test,Team,%3").arg(bib, lane, time);
}

} // namespace

void TestResultsStore::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
    QVERIFY(TestDatabase::execAsSuperuser(QString::fromLatin1(kTraceTeardown) + QString::fromLatin1(kTraceSetup)));
}

void TestResultsStore::cleanupTestCase()
{
    TestDatabase::execAsSuperuser(QString::fromLatin1(kTraceTeardown));
}

TestResultsStore::Snapshot TestResultsStore::storeFromScratch(const QString &data, bool rfl, bool batch)
{
    Snapshot snapshot;
    // Restarting the ids takes the owner of the sequences.
    TestDatabase::execAsSuperuser(QStringLiteral(
        "TRUNCATE calltrace, whatishappening, heatlog, photofinishresults, participants, participations, "
        "competitors, licenses, athletes, teams, heats, rounds, events, eventtypes, sessions, competitions "
        "RESTART IDENTITY CASCADE"));
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Meeting"));

    const HeatResults results = parseHeatResults(data, rfl);
    const QList<ResultLineState> due(results.lines.size(), ResultLineState::Waiting);
    CountingRunner runner;
    snapshot.outcome = storeHeatResults(
        runner, meeting.competition, results, due,
        [&snapshot](const PreparedCommit &prepared) { snapshot.states = prepared.lines; },
        batch ? StoreWay::AllAtOnce : StoreWay::LineByLine);
    snapshot.statements = runner.statements;

    // Every column but the ids a refused batch leaves gaps in, in the order
    // of the ids; the calls of the two functions in the order they came.
    snapshot.rows << TestDatabase::rows(QStringLiteral(
        "SELECT participation, time::text, wind::text, system, attempt, timingkind, flags "
        "FROM photofinishresults ORDER BY id"));
    snapshot.rows << TestDatabase::rows(QStringLiteral("SELECT participation, system FROM heatlog ORDER BY id"));
    snapshot.rows << TestDatabase::rows(QStringLiteral("SELECT id, heat, laneorder, initialorder FROM participations ORDER BY id"));
    snapshot.rows << TestDatabase::rows(QStringLiteral("SELECT call FROM calltrace ORDER BY id"));
    return snapshot;
}

void TestResultsStore::batchStoresWhatLineByLineStores_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("rfl");
    QTest::addColumn<bool>("batchAlone"); // no line makes the batch fall back

    QTest::newRow("REM: times of every kind, bibs padded and with leading zeros")
        << remData({remLine(QStringLiteral("123"), QStringLiteral("10.52")), remLine(QStringLiteral(" 45 "), QStringLiteral("10.5")),
                    remLine(QStringLiteral("0201"), QStringLiteral("1:05.25")), remLine(QStringLiteral("202"), QStringLiteral("1663.351")),
                    remLine(QStringLiteral("123"), QStringLiteral("10"))})
        << false << true;
    QTest::newRow("RFL: lanes, a lane of 0 and of letters, both runners of a relay")
        << rflData({rflLine(QStringLiteral("123"), QStringLiteral("4"), QStringLiteral("10.52")),
                    rflLine(QStringLiteral("45"), QStringLiteral("0"), QStringLiteral("10.61")),
                    rflLine(QStringLiteral("201"), QStringLiteral("6"), QStringLiteral("10.70")),
                    rflLine(QStringLiteral("202"), QStringLiteral("7"), QStringLiteral("10.71")),
                    rflLine(QStringLiteral("123"), QStringLiteral("x"), QStringLiteral("10.80"))})
        << true << true;
    QTest::newRow("REM with a bib of nobody and a bib of letters")
        << remData({remLine(QStringLiteral("123"), QStringLiteral("10.52")), remLine(QStringLiteral("999"), QStringLiteral("10.6")),
                    remLine(QStringLiteral("A7"), QStringLiteral("10.7")), remLine(QStringLiteral("45"), QStringLiteral("10.8"))})
        << false << false;
    // Such a lane is no lane: the result goes in without it.
    QTest::newRow("RFL with a lane the column cannot hold")
        << rflData({rflLine(QStringLiteral("123"), QStringLiteral("3"), QStringLiteral("10.52")),
                    rflLine(QStringLiteral("45"), QStringLiteral("4294967295"), QStringLiteral("10.61")),
                    rflLine(QStringLiteral("201"), QStringLiteral("5"), QStringLiteral("10.7"))})
        << true << true;
    QTest::newRow("RFL with a time the database refuses")
        << rflData({rflLine(QStringLiteral("123"), QStringLiteral("3"), QStringLiteral("10.52")),
                    rflLine(QStringLiteral("45"), QStringLiteral("4"), QStringLiteral("99.99")),
                    rflLine(QStringLiteral("201"), QStringLiteral("5"), QStringLiteral("10.7"))})
        << true << false;
}

void TestResultsStore::batchStoresWhatLineByLineStores()
{
    QFETCH(QString, data);
    QFETCH(bool, rfl);
    QFETCH(bool, batchAlone);

    const Snapshot lineByLine = storeFromScratch(data, rfl, false);
    const Snapshot batch = storeFromScratch(data, rfl, true);

    QCOMPARE(lineByLine.outcome, HeatStoreOutcome::Committed);
    QCOMPARE(batch.outcome, HeatStoreOutcome::Committed);
    QVERIFY(!lineByLine.rows.isEmpty());
    QCOMPARE(batch.rows, lineByLine.rows);
    QCOMPARE(batch.states, lineByLine.states);
    // BEGIN, the heat in one statement, COMMIT.
    if (batchAlone)
        QCOMPARE(batch.statements, 3);
    else
        QVERIFY(batch.statements > 3); // it fell back
}

void TestResultsStore::lineWhoseFunctionRaisesFallsBackAndLeavesTheOthersStored()
{
    QVERIFY(TestDatabase::clear());
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Meeting"));
    FakeSelection selection;
    selection.competitionId = meeting.competition;
    HytekEngine engine(&selection, DatabaseConnection::instance());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the result of bib \"45\" was refused by the database")));
    const QList<QByteArray> replies = repliesTo(
        engine, requestPacket("REM", remData({remLine(QStringLiteral("123"), QStringLiteral("10.52")),
                                              remLine(QStringLiteral("45"), QStringLiteral("99.99")),
                                              remLine(QStringLiteral("201"), QStringLiteral("10.7"))})
                                         .toLatin1()));
    // Sending it again cannot mend a refused line: the heat counts as stored.
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replyData(replies.first()), QByteArray("OK"));
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT participation, time::text FROM photofinishresults ORDER BY id")),
             (QStringList{QStringLiteral("%1|10.52").arg(meeting.bib123), QStringLiteral("%1|10.7").arg(meeting.relay)}));
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT type, data FROM whatishappening")),
             QStringList{QStringLiteral("zentravik results|%1;hytek emulator").arg(meeting.heat)});
}

void TestResultsStore::statementsPerHeatDoNotGrowWithItsSize()
{
    QVERIFY(TestDatabase::clear());
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Meeting"));
    FakeSelection selection;
    selection.competitionId = meeting.competition;
    CountingRunner runner;
    HytekEngine engine(&selection, &runner);
    const auto statementsFor = [&](const QByteArray &command, const QString &data) {
        runner.statements = 0;
        repliesTo(engine, requestPacket(command, data.toLatin1()));
        return runner.statements;
    };

    // A heat that does not exist: BEGIN, the statement that finds nothing, ROLLBACK.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^results not stored: heat 9 ")));
    QCOMPARE(statementsFor("REM", QStringLiteral("3,1,9,x,x,+1.1,x\r") + remLine(QStringLiteral("123"), QStringLiteral("10.1"))), 3);

    for (const int size : {1, 40}) {
        QStringList rem;
        QStringList rfl;
        for (int i = 0; i < size; ++i) {
            const QString bib = i % 2 ? QStringLiteral("123") : QStringLiteral("45");
            rem << remLine(bib, QStringLiteral("10.%1").arg(10 + i));
            rfl << rflLine(bib, QString::number(1 + i % 8), QStringLiteral("10.%1").arg(10 + i));
        }
        // BEGIN, the heat with its results, lanes and notice, COMMIT.
        QCOMPARE(statementsFor("REM", remData(rem)), 3);
        QCOMPARE(statementsFor("RFL", rflData(rfl)), 3);
    }
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM photofinishresults")).toInt(), 82);
}

QTEST_GUILESS_MAIN(TestResultsStore)
#include "tst_resultsstore.moc"
