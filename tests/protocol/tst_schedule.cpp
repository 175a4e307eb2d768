/*
 * Checks the engine's schedule answer and its stepping from heat to heat against a fixture
 * competition that is reloaded before each test. Each test sets the competition and session on the
 * FakeSelection the engine was built with. It then reads scheduleReply, or scheduleStepReply
 * through stepFrom (which turns the heading of the reply into a Heat), or the framed replies of
 * the request dispatcher. The fixture's two sessions, field events and decathlon disciplines fix
 * both the expected order and the lines left out. Several tests first rewrite one fixture row to
 * move a heat time, rename an event or round, or change a discipline type.
 */
#include "database/databaseconnection.h"
#include "protocol/hytekengine.h"
#include "replytestsupport.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

// The schedule ("SCM") and the steps through it ("SRQ"), read from a real
// competition database.
class TestSchedule final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void examplesOfTheTwoKindsOfLine();
    void scheduleList_data();
    void scheduleList();
    void disciplineOfCombinedEvent_data();
    void disciplineOfCombinedEvent();
    void eventTypeWithoutFieldTypeIsTimed();
    void namesGoOutUnchangedButForDashes_data();
    void namesGoOutUnchangedButForDashes();
    void steps_data();
    void steps();
    void stepsFollowHeatTimesListFollowsRounds_data();
    void stepsFollowHeatTimesListFollowsRounds();
    void dispatcherAnswersScheduleRequests_data();
    void dispatcherAnswersScheduleRequests();

private:
    // Declared before m_engine, so its address is valid when m_engine is built. Tests change
    // competitionId and sessionId between calls, and the engine's next answer follows the new
    // values.
    FakeSelection m_selection;
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
};

namespace {

// Ids from kMeeting. A sessionId of 0 means every session of the competition, and a competitionId
// of 0 means none is chosen.
const int kCompetition = 1;
const int kOtherCompetition = 2;
const int kCompetitionWithoutEvents = 3;
const int kMorning = 11;
const int kAfternoon = 12;
const int kSessionOfOtherCompetition = 21;

// Competition 1, morning session 11 and afternoon session 12:
//   event 1 "100-m": round 1 "Heats" (morning, heats 1 and 2), round 2
//     "Semi-Final" (afternoon);
//   event 2 high jump ("H") and event 3 pole vault ("V"): never listed;
//   event 7 "Decathlon" (10 disciplines): round 1 "100m" (track discipline,
//     morning), round 2 "Long-jump" ("Vx"), round 3 "Shot" ("H"), round 4
//     "400m" (no discipline type, afternoon), round 5 "1500m" (discipline type
//     without a field type, afternoon);
//   event 5 "200m": round 1 "*" and round 2 "--" (morning).
// Every heat is timed like its round. Competition 2 has one heat, competition 3 none.
const char *const kMeeting = R"sql(
INSERT INTO competitions (id, name) VALUES (1, 'Meeting'), (2, 'Other meeting'), (3, 'Empty meeting');
INSERT INTO sessions (id, competition, name, date) VALUES
    (11, 1, 'Morning', '2026-06-01 09:00'), (12, 1, 'Afternoon', '2026-06-01 14:00'),
    (21, 2, 'Only session', '2026-06-01 09:00');
INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES
    (1, 'sprint', 'T', NULL), (2, 'high jump', 'H', 1), (3, 'pole vault', 'V', 1),
    (4, 'decathlon', 'T', 10), (5, 'long jump', 'Vx', 1), (6, 'shot put', 'H', 1),
    (7, 'unknown discipline', NULL, 1), (8, '100m', 'T', 1);
INSERT INTO events (id, competition, seqno, name, type) VALUES
    (101, 1, 1, '100-m', 1), (102, 1, 2, 'High jump', 2), (103, 1, 3, 'Pole vault', 3),
    (107, 1, 7, 'Decathlon', 4), (105, 1, 5, '200m', 1), (110, 2, 1, 'Other 100m', 1);
INSERT INTO rounds (id, event, seqno, name, session, timescheduled, combinedeventtype) VALUES
    (201, 101, 1, 'Heats', 11, '2026-06-01 10:00', NULL),
    (202, 101, 2, 'Semi-Final', 12, '2026-06-01 15:00', NULL),
    (203, 102, 1, 'Final', 11, '2026-06-01 10:30', NULL),
    (213, 103, 1, 'Final', 11, '2026-06-01 10:35', NULL),
    (204, 107, 1, '100m', 11, '2026-06-01 10:20', 8),
    (205, 107, 2, 'Long-jump', 11, '2026-06-01 10:40', 5),
    (206, 107, 3, 'Shot', 11, '2026-06-01 10:50', 6),
    (207, 107, 4, '400m', 12, '2026-06-01 16:00', NULL),
    (208, 107, 5, '1500m', 12, '2026-06-01 17:00', 7),
    (209, 105, 1, '*', 11, '2026-06-01 11:00', NULL),
    (210, 105, 2, '--', 11, '2026-06-01 11:30', NULL),
    (211, 110, 1, 'Final', 21, '2026-06-01 10:00', NULL);
INSERT INTO heats (id, round, seqno, timescheduled) VALUES
    (301, 201, 1, '2026-06-01 10:00'), (302, 201, 2, '2026-06-01 10:05'),
    (303, 202, 1, '2026-06-01 15:00'), (304, 203, 1, '2026-06-01 10:30'),
    (314, 213, 1, '2026-06-01 10:35'), (305, 204, 1, '2026-06-01 10:20'),
    (306, 205, 1, '2026-06-01 10:40'), (312, 206, 1, '2026-06-01 10:50'),
    (307, 207, 1, '2026-06-01 16:00'), (308, 208, 1, '2026-06-01 17:00'),
    (309, 209, 1, '2026-06-01 11:00'), (310, 210, 1, '2026-06-01 11:30'),
    (311, 211, 1, '2026-06-01 10:00');
INSERT INTO teams (id, name) VALUES (1, 'T');
INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES (1, 'Fred', 'Fast', 'M', '1999-02-03');
INSERT INTO licenses (id, athlete, team, licensenumber) VALUES (1, 1, 1, '4711');
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES (100, 1, 1, 1, '7');
INSERT INTO participations (id, heat, laneorder) VALUES (4001, 301, 3);
INSERT INTO participants (participation, competitor, seqno) VALUES (4001, 100, 1);
)sql";

// Expected schedule lines: event, round, heat, then a fourth field that is 0 for a plain event and
// 7 for the decathlon's disciplines, then the title. The title drops dashes from both names
// ("100-m" becomes "100m", "Semi-Final" becomes "SemiFinal"). It leaves out a round name of "*" or
// one that is empty once its dashes are gone, so both 200m rounds read "200m heat 1".
const QString kHeats1 = QStringLiteral("1,1,1,0,100m Heats heat 1\r\n");
const QString kHeats2 = QStringLiteral("1,1,2,0,100m Heats heat 2\r\n");
const QString kDecathlon100 = QStringLiteral("7,1,1,7,Decathlon 100m heat 1\r\n");
const QString k200Star = QStringLiteral("5,1,1,0,200m heat 1\r\n");
const QString k200Dashes = QStringLiteral("5,2,1,0,200m heat 1\r\n");
const QString kSemiFinal = QStringLiteral("1,2,1,0,100m SemiFinal heat 1\r\n");
const QString kDecathlon400 = QStringLiteral("7,4,1,7,Decathlon 400m heat 1\r\n");
const QString kDecathlon1500 = QStringLiteral("7,5,1,7,Decathlon 1500m heat 1\r\n");

// Heat numbers as a step reaches them; -1 stands for no heat reached.
struct Heat
{
    int event = -1;
    int round = -1;
    int heat = -1;
};

} // namespace

// Registers Heat so it can be a QTest data column. The macro must stand at global scope, which is
// why it sits between the two anonymous namespaces.
Q_DECLARE_METATYPE(Heat)

namespace {

// QCOMPARE on two Heats uses this equality. All three numbers must match.
bool operator==(const Heat &a, const Heat &b)
{
    return a.event == b.event && a.round == b.round && a.heat == b.heat;
}

// QCOMPARE prints a failing Heat through this overload, found by argument-dependent lookup.
// Heat{7, 5, 1} prints as "7,5,1", and QTest frees the returned string.
char *toString(const Heat &heat)
{
    return QTest::toString(QStringLiteral("%1,%2,%3")
                               .arg(QString::number(heat.event), QString::number(heat.round),
                                    QString::number(heat.heat)));
}

// One step ("first", "last", "previous" or "next") from the current heat, as
// the heading of the start list the engine answers it with names the heat;
// "NOK" (no heat reached) reads -1.
Heat stepFrom(HytekEngine &engine, const QString &operation, const Heat &current)
{
    using Step = HytekEngine::ScheduleStep;
    QString reply;
    // Only the exact words first, last and previous are matched; every other text steps Next.
    // First and Last ignore current.
    if (operation == QLatin1String("first"))
        reply = engine.scheduleStepReply(Step::First);
    else if (operation == QLatin1String("last"))
        reply = engine.scheduleStepReply(Step::Last);
    else if (operation == QLatin1String("previous"))
        reply = engine.scheduleStepReply(Step::Previous, current.event, current.round, current.heat);
    else
        reply = engine.scheduleStepReply(Step::Next, current.event, current.round, current.heat);
    // NOK maps to the default Heat, so it compares equal to kUntouched.
    if (reply == QLatin1String("NOK"))
        return Heat{};
    // "event,round,heat,title\r" and then the runners.
    const QStringList heading = reply.section(QLatin1Char('\r'), 0, 0).split(QLatin1Char(','));
    // A reply of "1,1,1,100-m Heats heat 1\r,7,..." gives the heading "1,1,1,100-m Heats heat 1".
    // Its first three fields give Heat{1, 1, 1}, and the title is never read. value() returns an
    // empty string past the end, which makes toInt fail for a short heading.
    bool eventOk = false, roundOk = false, heatOk = false;
    const Heat reached{heading.value(0).toInt(&eventOk), heading.value(1).toInt(&roundOk),
                       heading.value(2).toInt(&heatOk)};
    // A heading that is not one shows as a heat no test expects.
    return eventOk && roundOk && heatOk ? reached : Heat{-2, -2, -2};
}

// The expected result of every step that reaches no heat: the all -1 Heat that NOK maps to.
const Heat kUntouched{};

} // namespace

void TestSchedule::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestSchedule::init()
{
    // init runs before every test function and every data row, so each starts from kMeeting alone,
    // with earlier rows' edits gone.
    QVERIFY(TestDatabase::clear());
    QVERIFY(TestDatabase::exec(QString::fromUtf8(kMeeting)));
    m_selection.competitionId = kCompetition;
    // Every session, as the all-sessions row of scheduleList_data shows.
    m_selection.sessionId = 0;
}

void TestSchedule::examplesOfTheTwoKindsOfLine()
{
    // Competition 4's rounds have no session, yet with sessionId 0 they are listed. Event seqno 3
    // with heat seqno 2 gives "3,1,2,0,..."; the decathlon's round 2, with a timed discipline,
    // gives "7,2,1,7,...". The earlier round comes first.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name) VALUES (4, 'Two lines');"
        "INSERT INTO events (id, competition, seqno, name, type) VALUES"
        "    (401, 4, 3, '100m', 1), (402, 4, 7, 'Decathlon', 4);"
        "INSERT INTO rounds (id, event, seqno, name, timescheduled, combinedeventtype) VALUES"
        "    (411, 401, 1, 'Final', '2026-06-02 10:00', NULL),"
        "    (412, 402, 2, '400m', '2026-06-02 11:00', 8);"
        "INSERT INTO heats (id, round, seqno) VALUES (421, 411, 2), (422, 412, 1);")));
    m_selection.competitionId = 4;

    QCOMPARE(m_engine.scheduleReply(),
             QStringLiteral("3,1,2,0,100m Final heat 2\r\n7,2,1,7,Decathlon 400m heat 1\r\n"));
}

void TestSchedule::scheduleList_data()
{
    QTest::addColumn<int>("competition");
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("expected");

    // Morning round times come first, then afternoon. The high jump, the pole vault and the
    // decathlon's long jump ("Vx") and shot ("H") are missing. The decathlon's 400m (no discipline
    // type) and 1500m (a discipline type without a field type) stay in.
    QTest::newRow("all sessions: by session and round time, field events left out")
        << kCompetition << 0
        << kHeats1 + kHeats2 + kDecathlon100 + k200Star + k200Dashes + kSemiFinal + kDecathlon400
               + kDecathlon1500;
    QTest::newRow("morning session only")
        << kCompetition << kMorning << kHeats1 + kHeats2 + kDecathlon100 + k200Star + k200Dashes;
    QTest::newRow("afternoon session only")
        << kCompetition << kAfternoon << kSemiFinal + kDecathlon400 + kDecathlon1500;
    // A session outside the chosen competition yields nothing, not the heats of the competition it
    // belongs to.
    QTest::newRow("session of another competition")
        << kCompetition << kSessionOfOtherCompetition << QString();
    QTest::newRow("another competition")
        << kOtherCompetition << 0 << QStringLiteral("1,1,1,0,Other 100m Final heat 1\r\n");
    QTest::newRow("competition without events") << kCompetitionWithoutEvents << 0 << QString();
    // With no competition chosen the reply is empty, even when a session is still set.
    QTest::newRow("no competition chosen") << 0 << 0 << QString();
    QTest::newRow("no competition chosen, a session still set") << 0 << kMorning << QString();
    QTest::newRow("competition that does not exist") << 99 << 0 << QString();
}

void TestSchedule::scheduleList()
{
    QFETCH(int, competition);
    QFETCH(int, session);
    QFETCH(QString, expected);

    m_selection.competitionId = competition;
    m_selection.sessionId = session;
    QCOMPARE(m_engine.scheduleReply(), expected);
}

void TestSchedule::disciplineOfCombinedEvent_data()
{
    QTest::addColumn<QVariant>("fieldType");        // of the discipline of decathlon round 1
    QTest::addColumn<QVariant>("disciplineCount");  // of the decathlon's event type
    QTest::addColumn<QString>("lines");             // the decathlon's morning lines
    // Where a Next step from heat 2 of the 100-m heats lands. It is the decathlon's 100m when that
    // is listed; otherwise it is the first 200m heat, because the decathlon's other morning rounds
    // are left out too.
    QTest::addColumn<Heat>("nextAfterHeats2");

    // 10 disciplines make event type 4 a combined event; 1 or NULL make the decathlon a plain
    // event of type "T".
    const QVariant combined(10);
    const QVariant null;
    const Heat decathlon100{7, 1, 1};
    const Heat skippedTo200{5, 1, 1};
    // Not a combined event: its field disciplines are not looked at.
    const QString plainEvent = QStringLiteral("7,1,1,0,Decathlon 100m heat 1\r\n"
                                              "7,2,1,0,Decathlon Longjump heat 1\r\n"
                                              "7,3,1,0,Decathlon Shot heat 1\r\n");

    // Only an upper-case first letter counts. "Vertical" and "Horizontal" drop out like "V" and
    // "H", while "v", NULL and an empty string keep the 100m in.
    QTest::newRow("track discipline listed") << QVariant(QStringLiteral("T")) << combined
                                             << kDecathlon100 << decathlon100;
    QTest::newRow("V discipline left out") << QVariant(QStringLiteral("V")) << combined << QString()
                                           << skippedTo200;
    QTest::newRow("H discipline left out") << QVariant(QStringLiteral("H")) << combined << QString()
                                           << skippedTo200;
    QTest::newRow("field type beginning with V left out")
        << QVariant(QStringLiteral("Vertical")) << combined << QString() << skippedTo200;
    QTest::newRow("field type beginning with H left out")
        << QVariant(QStringLiteral("Horizontal")) << combined << QString() << skippedTo200;
    QTest::newRow("lower-case v is no field type")
        << QVariant(QStringLiteral("v")) << combined << kDecathlon100 << decathlon100;
    QTest::newRow("NULL field type listed") << null << combined << kDecathlon100 << decathlon100;
    QTest::newRow("empty field type listed")
        << QVariant(QStringLiteral("")) << combined << kDecathlon100 << decathlon100;
    // Without a combined event, the test applies to the event's own type ("T"). All three morning
    // rounds are then listed with a fourth field of 0, and the round names lose their dashes
    // ("Longjump").
    QTest::newRow("one discipline is no combined event: all listed, fourth field 0")
        << QVariant(QStringLiteral("V")) << QVariant(1) << plainEvent << decathlon100;
    QTest::newRow("no number of disciplines is no combined event")
        << QVariant(QStringLiteral("H")) << null << plainEvent << decathlon100;
}

void TestSchedule::disciplineOfCombinedEvent()
{
    QFETCH(QVariant, fieldType);
    QFETCH(QVariant, disciplineCount);
    QFETCH(QString, lines);
    QFETCH(Heat, nextAfterHeats2);

    // Bound values let a NULL QVariant reach the column as SQL NULL, and an empty string reach it
    // as a value that is not NULL.
    QSqlQuery update(TestDatabase::fixture());
    QVERIFY(update.prepare(QStringLiteral("UPDATE eventtypes SET fieldtype = ? WHERE id = 8")));
    update.addBindValue(fieldType);
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE eventtypes SET combinedeventsquantity = ? WHERE id = 4")));
    update.addBindValue(disciplineCount);
    QVERIFY(update.exec());
    // Confirms the updates before the engine reads them. Rows come out as id 8, then id 4, each as
    // "fieldtype IS NULL|combinedeventsquantity IS NULL". Type 8's quantity and type 4's field
    // type are never NULL in kMeeting, so only one column of each row varies.
    QCOMPARE(TestDatabase::rows(QStringLiteral(
                 "SELECT fieldtype IS NULL, combinedeventsquantity IS NULL FROM eventtypes"
                 " WHERE id IN (8, 4) ORDER BY id DESC")),
             QStringList({fieldType.isNull() ? QStringLiteral("true|false") : QStringLiteral("false|false"),
                          disciplineCount.isNull() ? QStringLiteral("false|true") : QStringLiteral("false|false")}));

    // Morning only, so the decathlon's afternoon rounds stay out of the expected list.
    m_selection.sessionId = kMorning;
    QCOMPARE(m_engine.scheduleReply(), kHeats1 + kHeats2 + lines + k200Star + k200Dashes);

    // The steps must leave out exactly what the list leaves out.
    QCOMPARE(stepFrom(m_engine, QStringLiteral("next"), Heat{1, 1, 2}), nextAfterHeats2);
}

void TestSchedule::eventTypeWithoutFieldTypeIsTimed()
{
    // Only the field events ("V", "H") stay out; a type that names no field
    // type at all is a race like any other.
    QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE eventtypes SET fieldtype = NULL WHERE id = 1")));
    m_selection.sessionId = kMorning;
    QCOMPARE(m_engine.scheduleReply(), kHeats1 + kHeats2 + kDecathlon100 + k200Star + k200Dashes);

    // First still reaches the 100-m heats, so a NULL field type did not drop the sprint from the
    // steps either.
    QCOMPARE(stepFrom(m_engine, QStringLiteral("first"), Heat{}), (Heat{1, 1, 1}));
}

void TestSchedule::namesGoOutUnchangedButForDashes_data()
{
    QTest::addColumn<QString>("eventName");
    QTest::addColumn<QString>("roundName");
    QTest::addColumn<QString>("title");

    // "%1-%3" loses its dash, and no placeholder is filled in, so the title reads "%2 %5 %1%3 heat
    // 1".
    QTest::newRow("placeholders in both names")
        << QStringLiteral("%2 %5") << QStringLiteral("%1-%3") << QStringLiteral("%2 %5 %1%3 heat 1");
    // Commas never reach the title: "A, B,C" comes out as "A B C", while both kinds of quote stay.
    QTest::newRow("quotes kept, a comma would add a field")
        << QStringLiteral("O'Brien \"Mile\"") << QStringLiteral("A, B,C")
        << QStringLiteral("O'Brien \"Mile\" A B C heat 1");
    // Ł and ź become L and z, and the Cyrillic round name becomes Latin letters. ó, which Latin-1
    // holds, stays.
    QTest::newRow("names outside Latin-1 romanised, Latin-1 kept")
        << QStringLiteral("Łódź 100m") << QStringLiteral("Финал") << QStringLiteral("Lódz 100m Final heat 1");
    // "-*" loses its dash, leaving "*", which counts as no round name, so the title is "60m heat
    // 1".
    QTest::newRow("round name of a dash and an asterisk counts as no name")
        << QStringLiteral("60m") << QStringLiteral("-*") << QStringLiteral("60m heat 1");
    // The trailing "--" of the event name is dropped, leaving it ending in a space. The space that
    // joins the round name then gives two spaces before "?".
    QTest::newRow("statement text in a name")
        << QStringLiteral("x'); DROP TABLE events; --") << QStringLiteral("?")
        << QStringLiteral("x'); DROP TABLE events;  ? heat 1");
}

void TestSchedule::namesGoOutUnchangedButForDashes()
{
    QFETCH(QString, eventName);
    QFETCH(QString, roundName);
    QFETCH(QString, title);

    // Bound values carry quotes, placeholders and statement text into the row unchanged, so only
    // the engine's handling shows in the title.
    QSqlQuery update(TestDatabase::fixture());
    QVERIFY(update.prepare(QStringLiteral("UPDATE events SET name = ? WHERE id = 110")));
    update.addBindValue(eventName);
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE rounds SET name = ? WHERE id = 211")));
    update.addBindValue(roundName);
    QVERIFY(update.exec());

    // Competition 2 has a single heat, so its one line is the whole reply.
    m_selection.competitionId = kOtherCompetition;
    QCOMPARE(m_engine.scheduleReply(), QStringLiteral("1,1,1,0,") + title + QStringLiteral("\r\n"));
}

void TestSchedule::steps_data()
{
    QTest::addColumn<int>("competition");
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Heat>("current");
    QTest::addColumn<Heat>("expected");

    const QString first = QStringLiteral("first");
    const QString last = QStringLiteral("last");
    const QString previous = QStringLiteral("previous");
    const QString next = QStringLiteral("next");
    const Heat none;

    // Across all sessions, steps follow scheduleList's all-sessions order: first is heat 1 of the
    // 100-m heats, last the decathlon's 1500m.
    QTest::newRow("first heat") << kCompetition << 0 << first << none << Heat{1, 1, 1};
    QTest::newRow("last heat") << kCompetition << 0 << last << none << Heat{7, 5, 1};
    QTest::newRow("next heat of the same round")
        << kCompetition << 0 << next << Heat{1, 1, 1} << Heat{1, 1, 2};
    // Steps skip the decathlon's long jump and shot exactly as the list does, in both directions.
    QTest::newRow("next passes over field disciplines")
        << kCompetition << 0 << next << Heat{7, 1, 1} << Heat{5, 1, 1};
    QTest::newRow("previous passes over field disciplines")
        << kCompetition << 0 << previous << Heat{5, 1, 1} << Heat{7, 1, 1};
    // With every session chosen, steps cross from the morning's last heat into the afternoon's
    // first.
    QTest::newRow("next into the afternoon")
        << kCompetition << 0 << next << Heat{5, 2, 1} << Heat{1, 2, 1};
    QTest::newRow("previous from the first heat finds nothing")
        << kCompetition << 0 << previous << Heat{1, 1, 1} << kUntouched;
    QTest::newRow("next from the last heat finds nothing")
        << kCompetition << 0 << next << Heat{7, 5, 1} << kUntouched;
    // A heat that is not found is treated as standing after everything: previous falls back to the
    // last heat, and next finds nothing. Negative numbers and the high jump's heat, which is never
    // listed, behave the same way.
    QTest::newRow("previous from a heat not in the schedule is the last heat")
        << kCompetition << 0 << previous << Heat{9, 9, 9} << Heat{7, 5, 1};
    QTest::newRow("next from a heat not in the schedule finds nothing")
        << kCompetition << 0 << next << Heat{9, 9, 9} << kUntouched;
    QTest::newRow("previous from a field event's heat is the last heat")
        << kCompetition << 0 << previous << Heat{2, 1, 1} << Heat{7, 5, 1};
    // A left-out decathlon discipline still has a place in the order. From the long jump (7,2,1),
    // next reaches the 200m; from the shot (7,3,1), previous reaches the decathlon's 100m.
    QTest::newRow("next from a left-out discipline")
        << kCompetition << 0 << next << Heat{7, 2, 1} << Heat{5, 1, 1};
    QTest::newRow("previous from a left-out discipline")
        << kCompetition << 0 << previous << Heat{7, 3, 1} << Heat{7, 1, 1};
    QTest::newRow("previous from negative numbers is the last heat")
        << kCompetition << 0 << previous << Heat{-1, -1, -1} << Heat{7, 5, 1};

    // With a session chosen, steps stay inside it. An afternoon heat asked about from the morning
    // counts as not found, so previous gives the morning's last heat.
    QTest::newRow("morning: last heat") << kCompetition << kMorning << last << none << Heat{5, 2, 1};
    QTest::newRow("morning: next from its last heat finds nothing")
        << kCompetition << kMorning << next << Heat{5, 2, 1} << kUntouched;
    QTest::newRow("morning: previous from an afternoon heat is the morning's last")
        << kCompetition << kMorning << previous << Heat{1, 2, 1} << Heat{5, 2, 1};
    QTest::newRow("afternoon: first heat") << kCompetition << kAfternoon << first << none << Heat{1, 2, 1};
    QTest::newRow("afternoon: previous from its first heat finds nothing")
        << kCompetition << kAfternoon << previous << Heat{1, 2, 1} << kUntouched;

    // Competition 2's single heat is both its first and its last. Its numbers 1,1,1 equal those of
    // heat 1 of the 100-m heats in competition 1, which must not be reached from here.
    QTest::newRow("other competition: first heat")
        << kOtherCompetition << 0 << first << none << Heat{1, 1, 1};
    QTest::newRow("other competition: next finds nothing of this one")
        << kOtherCompetition << 0 << next << Heat{1, 1, 1} << kUntouched;

    // Each of the four operations finds nothing, even from a heat that exists in competition 1,
    // when the chosen competition and session list no heat.
    for (const QString &operation : {first, last, previous, next}) {
        QTest::addRow("empty schedule: %s", qPrintable(operation))
            << kCompetitionWithoutEvents << 0 << operation << Heat{1, 1, 1} << kUntouched;
        QTest::addRow("no competition chosen: %s", qPrintable(operation))
            << 0 << 0 << operation << Heat{1, 1, 1} << kUntouched;
        QTest::addRow("session without heats: %s", qPrintable(operation))
            << kCompetition << kSessionOfOtherCompetition << operation << Heat{1, 1, 1} << kUntouched;
    }
}

void TestSchedule::steps()
{
    QFETCH(int, competition);
    QFETCH(int, session);
    QFETCH(QString, operation);
    QFETCH(Heat, current);
    QFETCH(Heat, expected);

    m_selection.competitionId = competition;
    m_selection.sessionId = session;
    // Any line logged under velmora.database fails the row, so steps that match nothing must still
    // run their statements without error.
    LogCapture complaints("velmora.database", true);
    QCOMPARE(stepFrom(m_engine, operation, current), expected);
    QCOMPARE(complaints.lines(), QStringList());
}

void TestSchedule::stepsFollowHeatTimesListFollowsRounds_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Heat>("current");
    QTest::addColumn<Heat>("expected");

    // Steps go by heat time. Heat 2 of the heats now runs earliest, then the semi-final despite
    // its afternoon session, then heat 1. A heat with no time sorts after every timed one, so last
    // is the "--" 200m heat.
    QTest::newRow("first is the earliest heat") << QStringLiteral("first") << Heat{} << Heat{1, 1, 2};
    QTest::newRow("next by heat time") << QStringLiteral("next") << Heat{1, 1, 2} << Heat{1, 2, 1};
    QTest::newRow("next by heat time again") << QStringLiteral("next") << Heat{1, 2, 1} << Heat{1, 1, 1};
    QTest::newRow("previous by heat time") << QStringLiteral("previous") << Heat{1, 1, 1} << Heat{1, 2, 1};
    QTest::newRow("heats without a time come last") << QStringLiteral("last") << Heat{} << Heat{5, 2, 1};
}

void TestSchedule::stepsFollowHeatTimesListFollowsRounds()
{
    // Heat 2 of the heats and the semi-final are run first, and the second
    // 200m heat has no time yet; the list keeps its session and round order.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "UPDATE heats SET timescheduled = '2026-06-01 08:00' WHERE id = 302;"
        "UPDATE heats SET timescheduled = '2026-06-01 08:30' WHERE id = 303;"
        "UPDATE heats SET timescheduled = NULL WHERE id = 310;")));
    // The list ignores the moved heat times and keeps session and round order, exactly as in
    // scheduleList's all-sessions row.
    QCOMPARE(m_engine.scheduleReply(),
             kHeats1 + kHeats2 + kDecathlon100 + k200Star + k200Dashes + kSemiFinal + kDecathlon400
                 + kDecathlon1500);

    // The rows are fetched after the edits, which run again for each row because init reloads
    // kMeeting first.
    QFETCH(QString, operation);
    QFETCH(Heat, current);
    QFETCH(Heat, expected);

    QCOMPARE(stepFrom(m_engine, operation, current), expected);
}

void TestSchedule::dispatcherAnswersScheduleRequests_data()
{
    QTest::addColumn<int>("competition");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("replyCommand");
    QTest::addColumn<QByteArray>("expectedData");

    const QByteArray srp("SRP");
    const QByteArray nok("NOK");
    // SRP start list of the first heat. The header is event, round, heat and the title with its
    // dashes kept. It is followed by one line per participant: an empty first field, bib 7, lane
    // 3, last and first name, the team with the birth year in brackets, and participation 4001.
    const QByteArray firstHeat("1,1,1,100-m Heats heat 1\r,7,3,Fast,Fred,T (1999),4001\r");
    const QByteArray lastHeat("7,5,1,Decathlon 1500m heat 1\r");

    QTest::newRow("SCM gets the whole schedule")
        << kCompetition << requestPacket("SCM", "") << QByteArray("SCR")
        << QByteArray("1,1,1,0,100m Heats heat 1\r\n1,1,2,0,100m Heats heat 2\r\n"
                      "7,1,1,7,Decathlon 100m heat 1\r\n5,1,1,0,200m heat 1\r\n"
                      "5,2,1,0,200m heat 1\r\n1,2,1,0,100m SemiFinal heat 1\r\n"
                      "7,4,1,7,Decathlon 400m heat 1\r\n7,5,1,7,Decathlon 1500m heat 1\r\n");
    QTest::newRow("SCM on an empty schedule gets empty data")
        << kCompetitionWithoutEvents << requestPacket("SCM", "") << QByteArray("SCR") << QByteArray();
    // 0,0,0 names no heat: + gives the first start list and - the last. An unknown heat such as
    // 9,9,9 gives NOK for + but the last list for -. Spaces around the direction are ignored, and
    // any other direction without a heat gives NOK.
    QTest::newRow("no heat and + gets the first start list")
        << kCompetition << requestPacket("SRQ", "0,0,0,+") << srp << firstHeat;
    QTest::newRow("no heat and - gets the last start list")
        << kCompetition << requestPacket("SRQ", "0,0,0,-") << srp << lastHeat;
    QTest::newRow("direction with spaces around it")
        << kCompetition << requestPacket("SRQ", "0,0,0, + ") << srp << firstHeat;
    QTest::newRow("no heat and another direction")
        << kCompetition << requestPacket("SRQ", "0,0,0,x") << srp << nok;
    QTest::newRow("+ on an empty schedule")
        << kCompetitionWithoutEvents << requestPacket("SRQ", "0,0,0,+") << srp << nok;
    QTest::newRow("- from the first heat") << kCompetition << requestPacket("SRQ", "1,1,1,-") << srp << nok;
    QTest::newRow("+ from the last heat") << kCompetition << requestPacket("SRQ", "7,5,1,+") << srp << nok;
    QTest::newRow("+ passes over the field disciplines")
        << kCompetition << requestPacket("SRQ", "7,1,1,+") << srp << QByteArray("5,1,1,200m heat 1\r");
    // SRP keeps the round name "--", which the schedule title drops.
    QTest::newRow("start lists keep the dashes the schedule drops")
        << kCompetition << requestPacket("SRQ", "5,1,1,+") << srp << QByteArray("5,2,1,200m -- heat 1\r");
    QTest::newRow("- from a heat not in the schedule")
        << kCompetition << requestPacket("SRQ", "9,9,9,-") << srp << lastHeat;
    QTest::newRow("+ from a heat not in the schedule")
        << kCompetition << requestPacket("SRQ", "9,9,9,+") << srp << nok;
    QTest::newRow("no competition chosen") << 0 << requestPacket("SRQ", "0,0,0,+") << srp << nok;
}

void TestSchedule::dispatcherAnswersScheduleRequests()
{
    QFETCH(int, competition);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, replyCommand);
    QFETCH(QByteArray, expectedData);

    m_selection.competitionId = competition;
    // Each request must get exactly one reply, opening with byte 0x01, the reply command and 0x02,
    // and its data part must match byte for byte.
    const QList<QByteArray> replies = repliesTo(m_engine, request);
    QCOMPARE(replies.size(), 1);
    QVERIFY(replies.first().startsWith('\x01' + replyCommand + '\x02'));
    QCOMPARE(replyData(replies.first()), expectedData);
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
