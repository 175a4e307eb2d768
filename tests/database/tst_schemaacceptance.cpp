/*
 * Runs the SQL statements the timing side sends, filled in by plain text substitution, against the
 * demo meetings on the fixture connection, and checks that the database accepts each one and
 * returns the expected rows. statementRuns is data-driven and checks a row count and a first-row
 * prefix for each statement. A second data-driven test expects server errors where numeric casts
 * meet letters. One test contrasts a join on the licence with a join on the competitor. The last
 * two chain lookups into writes and read back what was stored. Every check goes through runFilled,
 * which flattens each row into one "|"-joined string, so expectations are written as such strings.
 */
#include "testdatabase.h"

#include <QtTest>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// The competition database must take the statements the timing-system side
// has always sent, word for word, with plain values pasted in. They run here
// against the demo meeting on the test's own connection; the program itself
// sends bound values through its connection instead.
//
// Demo ids read: events 1EE / 2EE per meeting, rounds event * 100 + round,
// heats round * 10 + heat.
class TestSchemaAcceptance final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before any test function, and a failed check here stops the whole class.
    void initTestCase();

    void statementRuns_data();
    void statementRuns();
    void castingStatementsFailOnLettersInTheNewerMeeting_data();
    void castingStatementsFailOnLettersInTheNewerMeeting();
    void participantJoinByLicenceRepeatsAthletesOfAnEarlierMeeting();
    void resultStatementsStoreWhatTheyAreGiven();
    void nextEventStatementsPostTheNotice();
};

namespace {

// %1 is the competition id and %2 the event's seqno; with competition 2 and seqno 3 the demo id
// scheme gives event id 203.
const QString kEventLookup = QStringLiteral(
    "SELECT events.id, events.name FROM events WHERE events.competition = %1 AND events.seqno = %2");
const QString kRoundLookup = QStringLiteral(
    "SELECT rounds.id, rounds.name FROM rounds WHERE rounds.event = %1 AND rounds.seqno = %2");
const QString kHeatLookup = QStringLiteral(
    "SELECT heats.id FROM heats WHERE heats.round = %1 AND heats.seqno = %2");
// The join runs on the licence, so one participation yields one row for each competitor record
// that shares its licence. The participation id is the seventh column (index 6), which the join
// test reads.
const QString kStartListParticipants = QStringLiteral(
    "SELECT p.participations_laneorder, c.competitors_bib, c.athletes_firstname, c.athletes_lastname, "
    "c.athletes_birthdate, c.teams_name, p.participations_id FROM (_participants p JOIN participants p1 "
    "ON p.participants_id = p1.id) JOIN _competitors c ON p.competitors_license = c.licenses_id WHERE "
    "p.participations_heat = %1 AND p1.seqno = 1 ORDER BY p.participations_laneorder ASC");
// %2 appears twice, so one value is matched against both the licence number and the bib as
// numbers. %3 is appended text such as kMen, or empty. Because both columns are cast, a single
// stored value with letters makes the whole statement fail.
const QString kCompetitorLookup = QStringLiteral(
    "SELECT competitors.bib, athletes.gender, athletes.lastname, athletes.firstname, athletes.birthdate, "
    "teams.name FROM athletes, competitors, licenses, teams WHERE competitors.competition = %1 AND "
    "(CAST(licenses.licensenumber AS numeric) = %2 OR CAST(competitors.bib AS numeric) = %2) AND "
    "competitors.athlete = athletes.id AND competitors.license = licenses.id AND licenses.team = teams.id %3");
// This differs from kScheduleList only in ordering by the heat's scheduled time first. Both drop
// events whose field type is V or H, and %2 is an extra clause such as " AND rounds.session = 21
// ".
const QString kScheduleForSteps = QStringLiteral(
    "SELECT events.seqno, rounds.seqno, heats.seqno, events.name, rounds.name, "
    "eventtypes.combinedeventsquantity, rounds.combinedeventtype FROM events, rounds, heats, eventtypes "
    "WHERE eventtypes.id = events.type AND events.id = rounds.event AND rounds.id = heats.round AND "
    "eventtypes.fieldtype != 'V' AND eventtypes.fieldtype != 'H' AND events.competition = %1 %2 ORDER BY "
    "heats.timescheduled ASC, rounds.session ASC, rounds.timescheduled ASC, rounds.id ASC, heats.seqno ASC");
const QString kScheduleList = QStringLiteral(
    "SELECT events.seqno, rounds.seqno, heats.seqno, events.name, rounds.name, "
    "eventtypes.combinedeventsquantity, rounds.combinedeventtype FROM events, rounds, heats, eventtypes "
    "WHERE eventtypes.id = events.type AND events.id = rounds.event AND rounds.id = heats.round AND "
    "eventtypes.fieldtype != 'V' AND eventtypes.fieldtype != 'H' AND events.competition = %1 %2 ORDER BY "
    "rounds.session ASC, rounds.timescheduled ASC, rounds.id ASC, heats.seqno ASC");
const QString kFieldType = QStringLiteral("SELECT fieldtype FROM eventtypes WHERE id = %1");
// %1 is a bib compared as an integer and %2 a heat id; each bib in the heat is cast, so letters in
// any bib there break the statement.
const QString kParticipationByBib = QStringLiteral(
    "SELECT participations_id FROM _participants WHERE (CASE WHEN competitors_bib = NULL OR "
    "competitors_bib = '' THEN 1 = 0 ELSE CAST(competitors_bib AS integer) = %1 END) AND "
    "participations_heat = %2");
// %4 and %6 already sit inside quotes, so callers pass bare text. %3 may be the text NULL, which
// casts to a NULL numeric.
const QString kStoreResult = QStringLiteral(
    "SELECT photofinishresult(CAST(%1 AS integer), CAST(%2 AS numeric), CAST(%3 AS numeric), "
    "CAST('%4' AS varchar), CAST(%5 AS smallint), CAST('%6' AS varchar), 0);");
const QString kLogHeat = QStringLiteral(
    "SELECT zentraviklogheat(CAST(%1 AS integer), CAST('%2' AS varchar));");
// %2 is used twice, so lane order and initial order receive the same value.
const QString kSetLane = QStringLiteral(
    "UPDATE participations SET laneorder = %2, initialorder = %2 WHERE id = %1");
// The stored data reads "<heat id>;" followed by the system text, e.g. "103011;" plus kSystem.
const QString kResultsNotice = QStringLiteral(
    "INSERT INTO whatishappening (type, data) VALUES ('zentravik results', '%1;hytek emulator')");
// There is no competition filter, so one set of numbers can match a heat in each meeting: 3, 1, 2
// gives both 103012 and 203012.
const QString kNextEventHeat = QStringLiteral(
    "SELECT heats.id FROM heats, rounds, events WHERE heats.round = rounds.id AND rounds.event = "
    "events.id AND events.seqno = %1 AND rounds.seqno = %2 AND heats.seqno = %3");
const QString kNextEventNotice = QStringLiteral(
    "INSERT INTO whatishappening (type, data) VALUES ('zentravik next event', '%1;hytek emulator')");
const QString kCompetitions = QStringLiteral(
    "SELECT competitions.id, competitions.name FROM competitions ORDER BY competitions.startdate DESC");
const QString kSessions = QStringLiteral(
    "SELECT sessions.id, sessions.name FROM sessions WHERE sessions.competition = %1 ORDER BY "
    "sessions.date ASC");

// These are filled in as %3 of kCompetitorLookup and appended after the joins.
const QString kMen = QStringLiteral("AND athletes.gender = 'M'");
const QString kWomen = QStringLiteral("AND athletes.gender = 'W'");
// This is an empty string, so the statement is left unfiltered.
const QString kNoFilter;
// This equals the system text written literally into the two notice statements.
const QString kSystem = QStringLiteral("hytek emulator");

// Fills %1, %2, ... with plain text in one pass, as the statements were
// always filled.
QString filled(const QString &statement, const QStringList &values)
{
    // The multi-argument QString::arg fills every marker in a single pass. A value that itself
    // holds "%2" is therefore not expanded again, and a repeated marker gets the same value each
    // time. Only 0, 1, 2, 3 or 6 values are supported; any other count aborts through qFatal.
    QString sql = statement;
    switch (values.size()) {
    case 0: break;
    case 1: sql = statement.arg(values[0]); break;
    case 2: sql = statement.arg(values[0], values[1]); break;
    case 3: sql = statement.arg(values[0], values[1], values[2]); break;
    case 6: sql = statement.arg(values[0], values[1], values[2], values[3], values[4], values[5]); break;
    default: qFatal("no filling for %d values", int(values.size()));
    }
    return sql;
}

// ok stays false until exec succeeds. error is set only on failure, and rows is then empty.
struct Outcome
{
    bool ok = false;
    QString error;
    QStringList rows;   // columns joined by "|", NULL as "<null>"
};

Outcome runFilled(const QString &statement, const QStringList &values)
{
    Outcome outcome;
    // This runs on the test's own fixture connection, not the program's.
    QSqlQuery query(TestDatabase::fixture());
    outcome.ok = query.exec(filled(statement, values));
    if (!outcome.ok) {
        outcome.error = query.lastError().text();
        return outcome;
    }
    while (query.next()) {
        QStringList columns;
        // Dates are written as ISO text such as 2002-02-02, and NULL as <null>. An empty text
        // therefore stays distinguishable: the round with an empty name reads "20201|".
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            columns << (query.isNull(i) ? QStringLiteral("<null>")
                        : value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate)
                                                               : value.toString());
        }
        outcome.rows << columns.join(QLatin1Char('|'));
    }
    return outcome;
}

} // namespace

void TestSchemaAcceptance::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(TestDatabase::fixture().isOpen());
    // At least two are needed because the tests read competitions 1 and 2.
    QVERIFY2(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM competitions")).toInt() >= 2,
             "the demo meeting is not loaded");
}

void TestSchemaAcceptance::statementRuns_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("rowCount");        // -1: any number of rows
    QTest::addColumn<QString>("firstRow");    // empty: not checked

    // Competition 2, event seqno 3 gives id 203 (2EE), matching the id scheme.
    QTest::newRow("event of the newer meeting")
        << kEventLookup << QStringList{QStringLiteral("2"), QStringLiteral("3")} << 1 << QStringLiteral("203|100m");
    QTest::newRow("same event number in the older meeting")
        << kEventLookup << QStringList{QStringLiteral("1"), QStringLiteral("3")} << 1 << QStringLiteral("103|100m");
    QTest::newRow("event number that is not in the meeting")
        << kEventLookup << QStringList{QStringLiteral("2"), QStringLiteral("99")} << 0 << QString();
    // 20301 is event 203 times 100 plus round 1.
    QTest::newRow("round with a name")
        << kRoundLookup << QStringList{QStringLiteral("203"), QStringLiteral("1")} << 1 << QStringLiteral("20301|Final");
    QTest::newRow("round named with a dash only")
        << kRoundLookup << QStringList{QStringLiteral("208"), QStringLiteral("1")} << 1 << QStringLiteral("20801|-");
    QTest::newRow("round with an empty name")
        << kRoundLookup << QStringList{QStringLiteral("202"), QStringLiteral("1")} << 1 << QStringLiteral("20201|");
    QTest::newRow("round named with an asterisk")
        << kRoundLookup << QStringList{QStringLiteral("204"), QStringLiteral("1")} << 1 << QStringLiteral("20401|*");
    // 203012 is round 20301 times 10 plus heat 2; this lookup returns the id only.
    QTest::newRow("heat 2 of the round")
        << kHeatLookup << QStringList{QStringLiteral("20301"), QStringLiteral("2")} << 1 << QStringLiteral("203012");
    // The expected prefix ends with "|", so startsWith checks every column up to the team and
    // leaves the participation id unchecked.
    QTest::newRow("start list of a heat")
        << kStartListParticipants << QStringList{QStringLiteral("105011")} << 4 << QStringLiteral("3|51|Iris|Kuipers|2002-02-02|AV Zuid-Oost|");
    // -1 asks only for at least one row.
    QTest::newRow("start list of a relay heat")
        << kStartListParticipants << QStringList{QStringLiteral("104011")} << -1 << QString();
    // Heat 0 does not exist; the statement still succeeds with no rows.
    QTest::newRow("start list of a heat without participants")
        << kStartListParticipants << QStringList{QStringLiteral("0")} << 0 << QString();
    QTest::newRow("competitor by bib, men")
        << kCompetitorLookup << QStringList{QStringLiteral("1"), QStringLiteral("11"), kMen}
        << 1 << QStringLiteral("11|M|de Vries|Daan|2001-03-14|AV Velmora");
    QTest::newRow("competitor by licence number, women")
        << kCompetitorLookup << QStringList{QStringLiteral("1"), QStringLiteral("1645521"), kWomen}
        << 1 << QStringLiteral("41|W|de Jong|Anouk|2004-07-21|AV Velmora");
    // Comparing as numbers ignores leading zeros, so the value written without the zero still
    // matches.
    QTest::newRow("competitor by a licence number with a leading zero, no filter")
        << kCompetitorLookup << QStringList{QStringLiteral("1"), QStringLiteral("987654"), kNoFilter}
        << 1 << QStringLiteral("54|W|Hermans|Eline|2000-03-13|AV Zuid-Oost");
    // Bib 11 matches with the men filter above, so the women filter leaves nothing.
    QTest::newRow("competitor of the other gender")
        << kCompetitorLookup << QStringList{QStringLiteral("1"), QStringLiteral("11"), kWomen} << 0 << QString();
    QTest::newRow("schedule steps through the whole newer meeting")
        << kScheduleForSteps << QStringList{QStringLiteral("2"), kNoFilter}
        << 21 << QStringLiteral("5|1|1|Decathlon|100m|10|1");
    QTest::newRow("schedule steps through one session")
        << kScheduleForSteps << QStringList{QStringLiteral("2"), QStringLiteral(" AND rounds.session = 21 ")}
        << 7 << QStringLiteral("5|1|1|Decathlon|100m|10|1");
    QTest::newRow("schedule list of the whole newer meeting")
        << kScheduleList << QStringList{QStringLiteral("2"), kNoFilter}
        << 21 << QStringLiteral("5|1|1|Decathlon|100m|10|1");
    QTest::newRow("schedule list of the Sunday")
        << kScheduleList << QStringList{QStringLiteral("2"), QStringLiteral(" AND rounds.session = 23 ")}
        << 7 << QStringLiteral("5|6|1|Decathlon|110m hurdles|10|5");
    // The older meeting's schedule starts with a different combined event.
    QTest::newRow("schedule list of the older meeting")
        << kScheduleList << QStringList{QStringLiteral("1"), kNoFilter}
        << 14 << QStringLiteral("5|1|1|Heptathlon|100m hurdles|7|6");
    // Competition 3 exists (three are listed below) but has no events, so the result is empty
    // rather than an error.
    QTest::newRow("schedule list of a meeting not yet planned")
        << kScheduleList << QStringList{QStringLiteral("3"), kNoFilter} << 0 << QString();
    // V and H are exactly the field types the schedule statements leave out.
    QTest::newRow("field type of a jump measured in distance")
        << kFieldType << QStringList{QStringLiteral("10")} << 1 << QStringLiteral("V");
    QTest::newRow("field type of a jump measured in height")
        << kFieldType << QStringList{QStringLiteral("15")} << 1 << QStringLiteral("H");
    QTest::newRow("participation by bib in a heat")
        << kParticipationByBib << QStringList{QStringLiteral("41"), QStringLiteral("103011")} << 1 << QString();
    QTest::newRow("bib that is not in the heat")
        << kParticipationByBib << QStringList{QStringLiteral("42"), QStringLiteral("103011")} << 0 << QString();
    // Two rows, one heat from each meeting, because the statement does not filter on competition.
    QTest::newRow("heat by its numbers in any meeting")
        << kNextEventHeat << QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")} << 2 << QString();
    QTest::newRow("heat numbers without a heat")
        << kNextEventHeat << QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("9")} << 0 << QString();
    // Ordered by start date descending, so the newest meeting, id 3, comes first.
    QTest::newRow("competitions, newest first")
        << kCompetitions << QStringList() << 3 << QStringLiteral("3|Clubkampioenschappen AV Velmora 2026");
    QTest::newRow("sessions of the newer meeting")
        << kSessions << QStringList{QStringLiteral("2")} << 3 << QStringLiteral("21|Zaterdag ochtend");
    QTest::newRow("sessions of a meeting not yet planned")
        << kSessions << QStringList{QStringLiteral("3")} << 0 << QString();
}

void TestSchemaAcceptance::statementRuns()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, values);
    QFETCH(int, rowCount);
    QFETCH(QString, firstRow);

    const Outcome outcome = runFilled(statement, values);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    // A negative rowCount only asks for a non-empty result.
    if (rowCount >= 0)
        QCOMPARE(outcome.rows.size(), rowCount);
    else
        QVERIFY(!outcome.rows.isEmpty());
    // An empty firstRow skips the prefix check; on a mismatch the message shows the actual first
    // row.
    if (!firstRow.isEmpty())
        QVERIFY2(outcome.rows.first().startsWith(firstRow), qPrintable(outcome.rows.first()));
}

void TestSchemaAcceptance::castingStatementsFailOnLettersInTheNewerMeeting_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("values");

    // Licence numbers of the German, Polish and Belgian federations hold
    // letters, and so do two bibs. Statements that cast these to numbers
    // fail on the server, which is why the program compares text.
    QTest::newRow("competitor look-up meets licence numbers with letters")
        << kCompetitorLookup << QStringList{QStringLiteral("2"), QStringLiteral("104"), kNoFilter};
    // 201011 is heat 1 of round 1 of event 201 in meeting 2.
    QTest::newRow("bib look-up in a heat with bib A12")
        << kParticipationByBib << QStringList{QStringLiteral("104"), QStringLiteral("201011")};
    QTest::newRow("bib look-up in a heat with the guest's bib G1")
        << kParticipationByBib << QStringList{QStringLiteral("301"), QStringLiteral("208011")};
}

void TestSchemaAcceptance::castingStatementsFailOnLettersInTheNewerMeeting()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, values);

    const Outcome outcome = runFilled(statement, values);
    QVERIFY(!outcome.ok);
    // "invalid input syntax" is the text PostgreSQL gives when a cast from text fails.
    QVERIFY2(outcome.error.contains(QStringLiteral("invalid input syntax")), qPrintable(outcome.error));
}

void TestSchemaAcceptance::participantJoinByLicenceRepeatsAthletesOfAnEarlierMeeting()
{
    // Heat 2 of the 100m final: six women, three of whom ran last year too,
    // on the same licence and with another bib.
    const Outcome byLicence = runFilled(kStartListParticipants, {QStringLiteral("203012")});
    QVERIFY2(byLicence.ok, qPrintable(byLicence.error));
    QStringList participations;
    QStringList bibs;
    for (const QString &row : byLicence.rows) {
        // Field 6 is the participation id and field 1 the bib.
        participations << row.section(QLatin1Char('|'), 6, 6);
        bibs << row.section(QLatin1Char('|'), 1, 1);
    }
    // After removing duplicates, 9 rows collapse to 6 participations. The 3 extra rows come from
    // the earlier meeting's competitor records that share a licence.
    participations.removeDuplicates();
    QCOMPARE(participations.size(), 6);
    QCOMPARE(byLicence.rows.size(), 9);
    // Bib 42 belongs to the earlier meeting, so its presence shows rows leaking in from that
    // meeting.
    QVERIFY(bibs.contains(QStringLiteral("42")));   // Fleur Bos's bib of 2025

    // Joined on the competitor, each participation is listed once, with this
    // meeting's bib.
    QString byCompetitor = kStartListParticipants;
    // The rewrite works only while this exact join text is in the statement. If the text is not
    // found, replace changes nothing and the 6-row check below fails.
    byCompetitor.replace(QStringLiteral("p.competitors_license = c.licenses_id"),
                         QStringLiteral("p.competitors_id = c.competitors_id"));
    const Outcome mended = runFilled(byCompetitor, {QStringLiteral("203012")});
    QVERIFY2(mended.ok, qPrintable(mended.error));
    QCOMPARE(mended.rows.size(), 6);
    QStringList mendedBibs;
    for (const QString &row : mended.rows)
        mendedBibs << row.section(QLatin1Char('|'), 0, 3);
    QCOMPARE(mendedBibs, (QStringList{
        QStringLiteral("2|407|Chloé|Dupont"), QStringLiteral("3|403|Fleur|Bos"),
        QStringLiteral("4|401|Zoë|Müller"), QStringLiteral("5|409|Zuzanna|Kamińska"),
        QStringLiteral("6|405|Saar|Dekker"), QStringLiteral("7|411|Emma|de Boer")}));
}

void TestSchemaAcceptance::resultStatementsStoreWhatTheyAreGiven()
{
    // The lookups chain event, then round, then heat, each taking the first row's first field.
    // rows.value(0) yields an empty string when nothing is found, and that empty text is then
    // passed on to the next lookup.
    const QString event = runFilled(kEventLookup, {QStringLiteral("1"), QStringLiteral("3")}).rows.value(0).section(QLatin1Char('|'), 0, 0);
    const QString round = runFilled(kRoundLookup, {event, QStringLiteral("1")}).rows.value(0).section(QLatin1Char('|'), 0, 0);
    const QString heat = runFilled(kHeatLookup, {round, QStringLiteral("1")}).rows.value(0);
    // Competition 1, event seqno 3 and round 1 give event 103, round 10301 and heat 103011.
    QCOMPARE(heat, QStringLiteral("103011"));
    const QString participation = runFilled(kParticipationByBib, {QStringLiteral("41"), heat}).rows.value(0);
    QVERIFY(participation.toInt() > 0);

    // The first result passes wind "+0.8", which is read back as 0.8. The second passes the text
    // NULL, which is stored as a NULL wind.
    Outcome outcome = runFilled(kStoreResult, {participation, QStringLiteral("10.52"), QStringLiteral("+0.8"),
                                               kSystem, QStringLiteral("1"), QStringLiteral("PHF")});
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    outcome = runFilled(kStoreResult, {participation, QStringLiteral("10.5"), QStringLiteral("NULL"),
                                       kSystem, QStringLiteral("1"), QStringLiteral("PHM")});
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    outcome = runFilled(kLogHeat, {participation, kSystem});
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    outcome = runFilled(kSetLane, {participation, QStringLiteral("5")});
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    outcome = runFilled(kResultsNotice, {heat});
    QVERIFY2(outcome.ok, qPrintable(outcome.error));

    // Exactly these two rows are expected, in insertion order by id, so the results table must
    // hold nothing else at this point.
    QCOMPARE(TestDatabase::rows(QStringLiteral(
                 "SELECT participation, time, wind, system, attempt, timingkind, flags "
                 "FROM photofinishresults ORDER BY id")),
             (QStringList{participation + QStringLiteral("|10.52|0.8|hytek emulator|1|PHF|0"),
                          participation + QStringLiteral("|10.5|<null>|hytek emulator|1|PHM|0")}));
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT participation, system FROM heatlog")),
             QStringList{participation + QStringLiteral("|hytek emulator")});
    QCOMPARE(TestDatabase::rows(QStringLiteral(
                 "SELECT laneorder, initialorder FROM participations WHERE id = ") + participation),
             QStringList{QStringLiteral("5|5")});
    // contains rather than equality, because the notice table may already hold other rows.
    QVERIFY(TestDatabase::rows(QStringLiteral("SELECT type, data FROM whatishappening"))
                .contains(QStringLiteral("zentravik results|103011;hytek emulator")));
}

void TestSchemaAcceptance::nextEventStatementsPostTheNotice()
{
    const Outcome heats = runFilled(kNextEventHeat, {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY2(heats.ok, qPrintable(heats.error));
    // A set is compared because the statement has no ORDER BY.
    QCOMPARE(QSet<QString>(heats.rows.cbegin(), heats.rows.cend()),
             (QSet<QString>{QStringLiteral("103012"), QStringLiteral("203012")}));

    // The notice is posted for whichever heat id came back first.
    const Outcome notice = runFilled(kNextEventNotice, {heats.rows.first()});
    QVERIFY2(notice.ok, qPrintable(notice.error));
    QVERIFY(TestDatabase::rows(QStringLiteral("SELECT type, data FROM whatishappening"))
                .contains(QStringLiteral("zentravik next event|") + heats.rows.first()
                          + QStringLiteral(";hytek emulator")));
}

QTEST_GUILESS_MAIN(TestSchemaAcceptance)
#include "tst_schemaacceptance.moc"
