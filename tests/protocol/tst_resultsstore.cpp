/*
 * Stores a heat's results both all at once and line by line, and compares the rows, line states
 * and database call order the two ways leave. initTestCase installs triggers that write each
 * insert into photofinishresults and heatlog to calltrace and that refuse a time of 99.99.
 * storeFromScratch empties the tables and restarts their ids so two stores of the same data
 * compare row for row, while CountingRunner counts the statements sent. Other tests drive
 * HytekEngine with REM and RFL packets and swap photofinishresult for functions that also update
 * or raise, putting the saved definition back after each case.
 */
#include "database/databaseconnection.h"
#include "meetingfixture.h"
#include "protocol/hytekengine.h"
#include "protocol/wireresults.h"
#include "results/heatstore.h"
#include "results/heatentries.h"
#include "results/resultsstorage.h"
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
    // QtTest runs initTestCase once before the first test and cleanupTestCase once after the last,
    // so the calltrace triggers, including the one that refuses 99.99, are active in every test in
    // between.
    void initTestCase();
    void cleanupTestCase();

    // Each _data slot fills a table; QtTest runs the slot of the same name without the suffix once
    // per row, and that slot reads the columns with QFETCH.
    void batchStoresWhatLineByLineStores_data();
    void batchStoresWhatLineByLineStores();
    void lineWhoseFunctionRaisesFallsBackAndLeavesTheOthersStored();
    void statementsPerHeatDoNotGrowWithItsSize();
    void resultsFunctionsThatDoMoreThanInsert_data();
    void resultsFunctionsThatDoMoreThanInsert();

private:
    // Read in initTestCase before any case replaces the function; an empty definition fails
    // initTestCase.
    QString m_standInFunction; // the schema's own photofinishresult, put back after each case
    // What one store leaves behind. rows holds the output of four queries one after another, so a
    // difference in any of those tables, or in the call order, makes the lists differ.
    struct Snapshot
    {
        QStringList rows;
        QList<ResultLineState> states;
        // Overwritten by storeFromScratch with the outcome storeHeatResults reports.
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
    // Adds one to the count for each statement, whatever its result, then hands the statement on
    // with afterLost as given.
    StatementResult run(const QString &sql, const QVariantList &values, AfterLostConnection afterLost) override
    {
        ++statements;
        return TestDatabase::programConnection()->run(sql, values, afterLost);
    }
    int statements = 0;
};

// The AFTER INSERT triggers write one calltrace row per inserted row, 'log <participation>' or
// 'result <participation> <time>', so calltrace's serial ids keep the order of those inserts. The
// BEFORE INSERT trigger raises for a time of 99.99, making that line's insert fail. The trigger
// function runs with the rights of whoever inserts, so the test role needs INSERT on calltrace and
// USAGE on its sequence.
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

// Every object is dropped with IF EXISTS, so this runs without error when nothing is installed.
// initTestCase runs it before kTraceSetup because CREATE TRIGGER there has no OR REPLACE and would
// fail on triggers left from an earlier run.
const char *const kTraceTeardown = R"(
DROP TRIGGER IF EXISTS trace_result ON photofinishresults;
DROP TRIGGER IF EXISTS trace_log ON heatlog;
DROP TRIGGER IF EXISTS refuse_99 ON photofinishresults;
DROP FUNCTION IF EXISTS trace_call();
DROP FUNCTION IF EXISTS refuse_time_99();
DROP TABLE IF EXISTS calltrace;
)";

// Puts the REM heat header before the result lines and joins everything with carriage returns. The
// header's third field is the heat, as the heat 9 packet in statementsPerHeatDoNotGrowWithItsSize
// shows.
QString remData(const QStringList &lines)
{
    return (QStringList{QStringLiteral("3,1,2,x,x,+1.1M/S,x")} + lines).join(QLatin1Char('\r'));
}

// Same as remData, with the RFL header, whose fields are laid out differently.
QString rflData(const QStringList &lines)
{
    return (QStringList{QStringLiteral("3,1,2,x,-0.4,x,x")} + lines).join(QLatin1Char('\r'));
}

// One REM line: the bib is the third field and the time the eighth, both inserted as given, so
// cases can pass padded bibs or odd time formats untouched.
QString remLine(const QString &bib, const QString &time)
{
    return QStringLiteral("1,Runner,%1,Team,x,x,x,%2").arg(bib, time);
}

// One RFL line: bib second, lane third, time last. The lane is text so cases can pass 0, letters
// or a number too large for the column.
QString rflLine(const QString &bib, const QString &lane, const QString &time)
{
    return QStringLiteral("1,%1,%2,Runner,Test,Team,%3").arg(bib, lane, time);
}

} // namespace

void TestResultsStore::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
    QVERIFY(TestDatabase::execAsSuperuser(QString::fromLatin1(kTraceTeardown) + QString::fromLatin1(kTraceSetup)));
    // pg_get_functiondef returns a complete CREATE OR REPLACE FUNCTION statement, so this text can
    // be run again as is to restore the function.
    m_standInFunction = TestDatabase::scalar(
                            QStringLiteral("SELECT pg_get_functiondef('photofinishresult'::regproc)")).toString();
    QVERIFY(!m_standInFunction.isEmpty());
}

void TestResultsStore::cleanupTestCase()
{
    // The result is ignored: every drop is IF EXISTS.
    TestDatabase::execAsSuperuser(QString::fromLatin1(kTraceTeardown));
}

// Both calls in batchStoresWhatLineByLineStores go through here. Each starts from empty tables
// with restarted sequences, so the fixture gets the same ids both times and the snapshots can
// include participation ids and still compare equal.
TestResultsStore::Snapshot TestResultsStore::storeFromScratch(const QString &data, bool rfl, bool batch)
{
    Snapshot snapshot;
    // Restarting the ids takes the owner of the sequences.
    TestDatabase::execAsSuperuser(QStringLiteral(
        "TRUNCATE calltrace, whatishappening, heatlog, photofinishresults, participants, participations, "
        "competitors, licenses, athletes, teams, heats, rounds, events, eventtypes, sessions, competitions "
        "RESTART IDENTITY CASCADE"));
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Meeting"));

    // WireResults::read parses the text by the origin lineOrigin picks for REM or RFL. The store
    // then gets one Waiting state per parsed line.
    const HeatResults results = WireResults::read(lineOrigin(rfl), data);
    const QList<ResultLineState> due(results.lines.size(), ResultLineState::Waiting);
    CountingRunner runner;
    // The lambda keeps the line states of the PreparedCommit it is handed. Of the returned value
    // only the outcome is kept.
    snapshot.outcome = storeHeatResults(
                           runner, meeting.competition, results, due,
                           [&snapshot](const PreparedCommit &prepared) { snapshot.states = prepared.lines; },
                           batch ? StoreWay::AllAtOnce : StoreWay::LineByLine)
                           .outcome;
    // Read after the store returns, so the count covers every statement of either way, fallback
    // included.
    snapshot.statements = runner.statements;

    // Every column but the ids a refused batch leaves gaps in, in the order
    // of the ids; the calls of the two functions in the order they came.
    snapshot.rows << TestDatabase::rows(QStringLiteral(
        "SELECT participation, time::text, wind::text, system, attempt, timingkind, flags "
        "FROM photofinishresults ORDER BY id"));
    // After the results come the heatlog rows, then each participation's id, lane order and
    // initial order, then calltrace, whose ids give the order in which the triggers fired.
    snapshot.rows << TestDatabase::rows(QStringLiteral("SELECT participation, system FROM heatlog ORDER BY id"));
    snapshot.rows << TestDatabase::rows(QStringLiteral("SELECT id, heat, laneorder, initialorder FROM participations ORDER BY id"));
    snapshot.rows << TestDatabase::rows(QStringLiteral("SELECT call FROM calltrace ORDER BY id"));
    return snapshot;
}

// Where the last column is false, some line makes the batch fall back, and the test then asks only
// for more than four statements.
void TestResultsStore::batchStoresWhatLineByLineStores_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("rfl");
    QTest::addColumn<bool>("batchAlone"); // no line makes the batch fall back

    // Bib 123 appears twice, one bib has spaces around it, one has a leading zero, and the times
    // include minutes, three decimals and no decimals. The batch must treat each of these as the
    // line-by-line way does.
    QTest::newRow("REM: times of every kind, bibs padded and with leading zeros")
        << remData({remLine(QStringLiteral("123"), QStringLiteral("10.52")), remLine(QStringLiteral(" 45 "), QStringLiteral("10.5")),
                    remLine(QStringLiteral("0201"), QStringLiteral("1:05.25")), remLine(QStringLiteral("202"), QStringLiteral("1663.351")),
                    remLine(QStringLiteral("123"), QStringLiteral("10"))})
        << false << true;
    // Bib 123 appears twice, the second time with lane x, and bib 45 has lane 0.
    QTest::newRow("RFL: lanes, a lane of 0 and of letters, both runners of a relay")
        << rflData({rflLine(QStringLiteral("123"), QStringLiteral("4"), QStringLiteral("10.52")),
                    rflLine(QStringLiteral("45"), QStringLiteral("0"), QStringLiteral("10.61")),
                    rflLine(QStringLiteral("201"), QStringLiteral("6"), QStringLiteral("10.70")),
                    rflLine(QStringLiteral("202"), QStringLiteral("7"), QStringLiteral("10.71")),
                    rflLine(QStringLiteral("123"), QStringLiteral("x"), QStringLiteral("10.80"))})
        << true << true;
    // Bibs 999 and A7 match no participant. The batch falls back, yet its rows and states must
    // still equal those of the line-by-line store.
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
    // 99.99 meets the refuse_99 trigger from kTraceSetup, so the batch falls back and must still
    // end Committed, as the line-by-line store does.
    QTest::newRow("RFL with a time the database refuses")
        << rflData({rflLine(QStringLiteral("123"), QStringLiteral("3"), QStringLiteral("10.52")),
                    rflLine(QStringLiteral("45"), QStringLiteral("4"), QStringLiteral("99.99")),
                    rflLine(QStringLiteral("201"), QStringLiteral("5"), QStringLiteral("10.7"))})
        << true << false;
}

// Stores the same data line by line and then all at once, each from scratch, and requires the same
// rows, calls, line states and outcome.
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
    // BEGIN, the heat in one statement, its lanes in another (RFL), COMMIT.
    if (batchAlone)
        QCOMPARE(batch.statements, rfl ? 4 : 3);
    else
        QVERIFY(batch.statements > 4); // it fell back
}

// Sends a REM packet through HytekEngine on the program's connection, with the middle line meeting
// the refuse_99 trigger. The engine must warn, reply once with OK, keep the other two results and
// write one activity row for the heat.
void TestResultsStore::lineWhoseFunctionRaisesFallsBackAndLeavesTheOthersStored()
{
    QVERIFY(TestDatabase::clear());
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Meeting"));
    FakeSelection selection;
    selection.competitionId = meeting.competition;
    HytekEngine engine(&selection, TestDatabase::programConnection());

    // ignoreMessage both requires this warning and keeps it from failing the test. The pattern
    // ends with the message raised by refuse_time_99.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the result of bib 45 was refused by the database and is not stored: time 99.99 refused")));
    const QList<QByteArray> replies = repliesTo(
        engine, requestPacket("REM", remData({remLine(QStringLiteral("123"), QStringLiteral("10.52")),
                                              remLine(QStringLiteral("45"), QStringLiteral("99.99")),
                                              remLine(QStringLiteral("201"), QStringLiteral("10.7"))})
                                         .toLatin1()));
    // Sending it again cannot mend a refused line: the heat counts as stored.
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replyData(replies.first()), QByteArray("OK"));
    // Bib 201's result is stored against meeting.relay. Nothing is stored for bib 45, whose insert
    // raised.
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT participation, time::text FROM photofinishresults ORDER BY id")),
             (QStringList{QStringLiteral("%1|10.52").arg(meeting.bib123), QStringLiteral("%1|10.7").arg(meeting.relay)}));
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT type, data FROM whatishappening")),
             QStringList{QStringLiteral("zentravik results|%1;hytek emulator").arg(meeting.heat)});
}

// Counts the statements HytekEngine sends per heat through a CountingRunner and requires the same
// count for one line as for forty.
void TestResultsStore::statementsPerHeatDoNotGrowWithItsSize()
{
    QVERIFY(TestDatabase::clear());
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Meeting"));
    FakeSelection selection;
    selection.competitionId = meeting.competition;
    CountingRunner runner;
    HytekEngine engine(&selection, &runner);
    // Resets the count before each packet so the returned value covers that packet alone; the
    // replies are not checked here.
    const auto statementsFor = [&](const QByteArray &command, const QString &data) {
        runner.statements = 0;
        repliesTo(engine, requestPacket(command, data.toLatin1()));
        return runner.statements;
    };

    // A heat that does not exist: BEGIN, the statement that finds nothing, ROLLBACK.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^results not stored: heat 9 ")));
    // The fixture has no heat 9. The store rolls back after the statement that finds no heat, so
    // three statements are sent and nothing is stored.
    QCOMPARE(statementsFor("REM", QStringLiteral("3,1,9,x,x,+1.1,x\r") + remLine(QStringLiteral("123"), QStringLiteral("10.1"))), 3);

    for (const int size : {1, 40}) {
        QStringList rem;
        QStringList rfl;
        for (int i = 0; i < size; ++i) {
            // Even i gives bib 45 and odd i gives bib 123, so a heat of size 1 sends only bib 45.
            // The time for i is 10.(10+i): 10.10 for i = 0, up to 10.49 for i = 39. The lane is 1
            // + i % 8, cycling through 1 to 8.
            const QString bib = i % 2 ? QStringLiteral("123") : QStringLiteral("45");
            rem << remLine(bib, QStringLiteral("10.%1").arg(10 + i));
            rfl << rflLine(bib, QString::number(1 + i % 8), QStringLiteral("10.%1").arg(10 + i));
        }
        // BEGIN, the heat with its results and notice, its lanes (RFL), COMMIT.
        QCOMPARE(statementsFor("REM", remData(rem)), 3);
        QCOMPARE(statementsFor("RFL", rflData(rfl)), 4);
    }
    // Every packet adds rows to the same heat: REM and RFL give 2 for size 1 and 80 for size 40,
    // so 82 in all; the heat 9 packet stores none.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM photofinishresults")).toInt(), 82);
}

namespace {

// Results functions as a competition database's own may be written: they
// do more than insert a row.
QString resultsFunction(const QString &body)
{
    // The given body runs before the insert, and the function returns the new row's id. An empty
    // body gives a function that only inserts.
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION photofinishresult(p_participation integer, p_time numeric,"
               " p_wind numeric, p_system varchar, p_attempt smallint, p_timingkind varchar, p_flags integer)"
               " RETURNS integer LANGUAGE plpgsql AS $f$ DECLARE new_id integer; BEGIN %1"
               " INSERT INTO photofinishresults (participation, time, wind, system, attempt, timingkind, flags)"
               " VALUES (p_participation, p_time, p_wind, p_system, p_attempt, p_timingkind, p_flags)"
               " RETURNING id INTO new_id; RETURN new_id; END $f$;")
        .arg(body);
}

// Writes the participation's row without changing a value, so both the results insert and the
// lanes update touch that row.
const QString kMarksTheParticipation =
    QStringLiteral("UPDATE participations SET initialorder = initialorder WHERE id = p_participation;");
// Looks the bib up through _participants, trimmed before the comparison, and raises only for bib
// 45.
const QString kRaisesForBib45 = QStringLiteral(
    "IF EXISTS (SELECT 1 FROM _participants WHERE participations_id = p_participation"
    " AND trim(competitors_bib) = '45') THEN RAISE EXCEPTION 'bib 45 is disqualified'; END IF;");
const QString kRaisesForEveryone = QStringLiteral("RAISE EXCEPTION 'results of this heat are closed';");
// The trigger raises only when laneorder changes. Setting lanes therefore fails, while other
// writes to the row, such as kMarksTheParticipation's, still go through.
const QString kLanesLocked = QStringLiteral(
    "CREATE OR REPLACE FUNCTION lanes_locked() RETURNS trigger LANGUAGE plpgsql AS $f$"
    " BEGIN RAISE EXCEPTION 'lanes are locked'; END $f$;"
    " CREATE TRIGGER lanes_locked BEFORE UPDATE ON participations FOR EACH ROW"
    " WHEN (OLD.laneorder IS DISTINCT FROM NEW.laneorder) EXECUTE FUNCTION lanes_locked();");
// Run before each case's setup and again by the restore guard, so a lanes_locked trigger from one
// case never reaches the next.
const QString kNoLanesLocked = QStringLiteral(
    "DROP TRIGGER IF EXISTS lanes_locked ON participations; DROP FUNCTION IF EXISTS lanes_locked();");

} // namespace

// RFL with and without lanes, and REM, each get three rows: a function that writes the
// participation, one that raises for bib 45, and one that only inserts. These are followed by
// functions that raise for every bib and a trigger that locks the lanes.
void TestResultsStore::resultsFunctionsThatDoMoreThanInsert_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("withLanes");
    QTest::addColumn<QStringList>("stored");      // bib|time of the rows
    QTest::addColumn<QStringList>("lanes");       // laneorder|initialorder of bibs 123 and 45
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("summary");         // the activity's line for the heat
    QTest::addColumn<QString>("warning");         // a further warning it must show; empty: none

    // lanesSet is what RFL lanes 7 and 8 leave in laneorder and initialorder. noLanes is what both
    // participations keep when no lane is set.
    const QStringList both{QStringLiteral("123|10.52"), QStringLiteral("45|10.61")};
    const QStringList lanesSet{QStringLiteral("7|7"), QStringLiteral("8|8")};
    const QStringList noLanes{QStringLiteral("<null>|<null>"), QStringLiteral("<null>|<null>")};
    const QString allStored = QStringLiteral("Results 3/1/2: 2 stored");
    for (const QByteArray &command : {QByteArray("RFL"), QByteArray("REM")}) {
        const bool rfl = command == "RFL";
        // For REM, the check adds the reply's data to its code, so a stored heat reads RER OK.
        const QByteArray stored = rfl ? QByteArray("ROK") : QByteArray("RER OK");
        for (const bool withLanes : {true, false}) {
            if (!rfl && withLanes)
                continue; // REM carries no lanes
            const QByteArray in = " (" + command + (withLanes ? " with lanes)" : " without lanes)");
            const QStringList lanes = withLanes ? lanesSet : noLanes;
            QTest::newRow("marks the participation it stores for" + in)
                << resultsFunction(kMarksTheParticipation) << command << withLanes << both << lanes << stored
                << allStored << QString();
            // Bib 45's line is refused, so only bib 123's result, and with lanes only its lane,
            // remain. The outcome also carries the database's message.
            QTest::newRow("raises for one bib" + in)
                << resultsFunction(kRaisesForBib45) << command << withLanes << QStringList{QStringLiteral("123|10.52")}
                << (withLanes ? QStringList{QStringLiteral("7|7"), QStringLiteral("<null>|<null>")} : noLanes) << stored
                << QStringLiteral("Results 3/1/2: 1 stored, 1 refused")
                << QStringLiteral("Results 3/1/2: bib 45 refused by the database, not stored: bib 45 is disqualified");
            QTest::newRow("inserts only" + in) << resultsFunction(QString()) << command << withLanes << both << lanes
                                               << stored << allStored << QString();
        }
    }
    // Nothing of the heat is stored: not answered as stored, no notice.
    QTest::newRow("raises for every bib (REM)")
        << resultsFunction(kRaisesForEveryone) << QByteArray("REM") << false << QStringList() << noLanes
        << QByteArray("RER NOK") << QStringLiteral("Results 3/1/2: 0 stored, 2 refused")
        << QStringLiteral("Results 3/1/2: bib 123 refused by the database, not stored: results of this heat are closed");
    // Unlike REM's RER NOK, RFL still answers ROK although nothing is stored, and no lane is set.
    QTest::newRow("raises for every bib (RFL with lanes)")
        << resultsFunction(kRaisesForEveryone) << QByteArray("RFL") << true << QStringList() << noLanes
        << QByteArray("ROK") << QStringLiteral("Results 3/1/2: 0 stored, 2 refused")
        << QStringLiteral("Results 3/1/2: bib 45 refused by the database, not stored: results of this heat are closed");
    // The lanes do not take the results with them.
    QTest::newRow("lanes refused by a trigger, a function that marks the participation (RFL with lanes)")
        << resultsFunction(kMarksTheParticipation) + kLanesLocked << QByteArray("RFL") << true << both << noLanes
        << QByteArray("ROK") << allStored
        << QStringLiteral("Results 3/1/2: lanes not set, refused by the database: lanes are locked");
}

// Replaces photofinishresult with the row's function and sends two lines through HytekEngine. It
// then checks the reply, the stored results, both participations' lanes, the activity row, and
// what ResultsStorage::outcome reported.
void TestResultsStore::resultsFunctionsThatDoMoreThanInsert()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, command);
    QFETCH(bool, withLanes);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, lanes);
    QFETCH(QByteArray, reply);
    QFETCH(QString, summary);
    QFETCH(QString, warning);

    QVERIFY(TestDatabase::clear());
    const MeetingFixture meeting = MeetingFixture::create(QStringLiteral("Meeting"));
    // The guard runs on every exit, including a failed QVERIFY or QCOMPARE that returns early. It
    // drops lanes_locked and re-creates the saved function so later cases see the schema's own.
    const auto putBack = qScopeGuard([this] { TestDatabase::execAsSuperuser(kNoLanesLocked + m_standInFunction); });
    QVERIFY(TestDatabase::execAsSuperuser(kNoLanesLocked + setup));
    FakeSelection selection;
    selection.competitionId = meeting.competition;
    HytekEngine engine(&selection, TestDatabase::programConnection());
    // Collects every ResultsStorage::outcome emission during the store.
    QSignalSpy outcomes(engine.results(), &ResultsStorage::outcome);

    const bool rfl = command == "RFL";
    // Lane 0 sets no lane, which gives the noLanes expectation; REM lines carry no lane at all.
    const QString lane123 = withLanes ? QStringLiteral("7") : QStringLiteral("0");
    const QString lane45 = withLanes ? QStringLiteral("8") : QStringLiteral("0");
    const QString data = rfl ? rflData({rflLine(QStringLiteral("123"), lane123, QStringLiteral("10.52")),
                                        rflLine(QStringLiteral("45"), lane45, QStringLiteral("10.61"))})
                             : remData({remLine(QStringLiteral("123"), QStringLiteral("10.52")),
                                        remLine(QStringLiteral("45"), QStringLiteral("10.61"))});
    const QList<QByteArray> replies = repliesTo(engine, requestPacket(command, data.toLatin1()));
    QCOMPARE(replies.size(), 1);
    // The three bytes after the first are taken as the reply's code. For REM, a space and the
    // reply's data are appended, so a code of RER with data OK reads "RER OK".
    QCOMPARE(replies.first().mid(1, 3) + (rfl ? QByteArray() : " " + replyData(replies.first())), reply);

    QCOMPARE(TestDatabase::rows(QStringLiteral(
                 "SELECT trim(competitors_bib), time::text FROM photofinishresults"
                 " JOIN _participants ON participations_id = participation ORDER BY photofinishresults.id")),
             stored);
    // ORDER BY id = bib123 DESC sorts the true row first, so bib 123's participation comes before
    // bib 45's whatever their ids.
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT laneorder, initialorder FROM participations"
                                               " WHERE id IN (%1, %2) ORDER BY id = %1 DESC")
                                    .arg(QString::number(meeting.bib123), QString::number(meeting.bib45))),
             lanes);
    // One activity row when anything was stored, and none when every line was refused.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM whatishappening")).toInt(),
             stored.isEmpty() ? 0 : 1);

    QStringList said;
    for (const QList<QVariant> &outcome : std::as_const(outcomes))
        said << outcome.at(0).value<TranslatableText>().source();
    // Each outcome's first argument is read as a TranslatableText and matched by its source
    // string. On failure, every text that was said is printed.
    QVERIFY2(said.contains(summary), qPrintable(said.join(QLatin1Char('\n'))));
    if (!warning.isEmpty())
        QVERIFY2(said.contains(warning), qPrintable(said.join(QLatin1Char('\n'))));
}

// Q_OBJECT is declared in this .cpp, so its moc output is included at the end. QTEST_GUILESS_MAIN
// runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestResultsStore)
#include "tst_resultsstore.moc"
