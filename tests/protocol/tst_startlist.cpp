/*
 * Checks the engine's start lists in the SLR and SRP formats against a fixture reloaded before
 * each test, and checks the framed replies the dispatcher sends for SLM, SRQ, IDM and NXE
 * requests. startListReply takes event, round and heat numbers, a request field that SLR echoes,
 * and the format flag; the selected competition decides which event those numbers name. Other
 * tests rewrite single rows to see how names, missing values and framing bytes come out. One stops
 * the database server, and one adds a second heat with the same numbers.
 */
#include "database/databaseconnection.h"
#include "protocol/hytekengine.h"
#include "replytestsupport.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// Start lists for "SLM" (SLR format) and "SRQ" (SRP format), read from a real
// competition database.
class TestStartList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void startList_data();
    void startList();
    void noCompetitionChosen_data();
    void noCompetitionChosen();
    void athleteEnteredInTwoCompetitionsListedOnceWithOwnBib();
    void relayListsItsFirstRunnerOnly();
    void namesOnTheWire_data();
    void namesOnTheWire();
    void missingValuesReadAsEmptyOrZero_data();
    void missingValuesReadAsEmptyOrZero();
    void dispatcherSendsStartLists_data();
    void dispatcherSendsStartLists();
    void framingBytesInDatabaseTextBecomeSpaces();
    void databaseGoneReadsAsNothingFound();
    void heatOfTheSameNumbersTwiceUsesTheLowestIdsAndWarns_data();
    void heatOfTheSameNumbersTwiceUsesTheLowestIdsAndWarns();

private:
    // Declared before m_engine, which takes its address; tests change competitionId between calls.
    FakeSelection m_selection;
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
};

namespace {

const int kCompetition = 1;
const int kOtherCompetition = 2;

// Event 3 "100m" of competition 1 with the rounds 1 "Final", 2 "*", 3 without
// a name and 4 with an empty name, each with a heat 2; lane 4 of the heats of
// rounds 1 and 2 holds bib 123 (L F, 1990, team T), whose licence is entered
// in competition 2 as well, with bib 999 there. Event 9 exists in
// competition 2 only. Event 4 "4x100-m" has a relay, a heat of several
// runners in lanes 8, 2 and 5, and a heat 3 whose one participation has no
// first person (only persons 2 and 3).
const char *const kMeeting = R"sql(
INSERT INTO competitions (id, name) VALUES (1, 'Indoor meeting'), (2, 'Outdoor meeting');
INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES (1, 'sprint', 'T', 1);
INSERT INTO events (id, competition, seqno, name, type) VALUES
    (10, 1, 3, '100m', 1), (11, 2, 9, '60m', 1), (12, 1, 4, '4x100-m', 1), (13, 2, 3, '200m', 1);
INSERT INTO rounds (id, event, seqno, name) VALUES
    (20, 10, 1, 'Final'), (21, 10, 2, '*'), (22, 10, 3, NULL), (23, 10, 4, ''),
    (24, 11, 1, 'Final'), (25, 12, 1, 'Semi-Final'), (26, 13, 1, 'Final');
INSERT INTO heats (id, round, seqno) VALUES
    (30, 20, 2), (31, 21, 2), (32, 22, 2), (33, 23, 2), (34, 24, 1), (35, 25, 1), (36, 25, 2),
    (37, 26, 2), (38, 25, 3);
INSERT INTO teams (id, name) VALUES (1, 'T'), (2, 'Relay club');
INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES
    (1, 'F', 'L', 'M', '1990-05-01'),
    (2, 'Ann', 'Runner-One', 'W', '1994-01-01'),
    (3, 'Bea', 'Runner-Two', 'W', '1995-01-01'),
    (4, 'Cid', 'Eight', 'M', '1996-01-01'),
    (5, 'Dan', 'Two', 'M', '1997-01-01'),
    (6, 'Eve', 'Five', 'W', '1998-12-31');
INSERT INTO licenses (id, athlete, team, licensenumber) VALUES
    (1, 1, 1, '9001'), (2, 2, 2, '9002'), (3, 3, 2, '9003'), (4, 4, 1, 'X-4'), (5, 5, 1, '9005'),
    (6, 6, 1, '9006');
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES
    (100, 1, 1, 1, '123'), (200, 2, 1, 1, '999'),
    (101, 1, 2, 2, '301'), (102, 1, 3, 3, '302'),
    (103, 1, 4, 4, 'A8'), (104, 1, 5, 5, ''), (105, 1, 6, 6, '55');
INSERT INTO participations (id, heat, laneorder) VALUES
    (5512, 30, 4), (5513, 31, 4), (5514, 37, 4),
    (6001, 35, 3),
    (6008, 36, 8), (6002, 36, 2), (6005, 36, 5),
    (6101, 38, 1);
INSERT INTO participants (participation, competitor, seqno) VALUES
    (5512, 100, 1), (5513, 100, 1), (5514, 200, 1),
    (6001, 102, 2), (6001, 101, 1),
    (6008, 103, 1), (6002, 104, 1), (6005, 105, 1),
    (6101, 101, 2), (6101, 102, 3);
)sql";

} // namespace

void TestStartList::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestStartList::init()
{
    QVERIFY(TestDatabase::clear());
    QVERIFY(TestDatabase::exec(QString::fromUtf8(kMeeting)));
    m_selection.competitionId = kCompetition;
    m_selection.sessionId = 0;
}

void TestStartList::startList_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("round");
    QTest::addColumn<int>("heat");
    QTest::addColumn<int>("requestField");
    QTest::addColumn<bool>("srpFormat");
    QTest::addColumn<QString>("expected");

    const QString nok = QStringLiteral("NOK");

    // SLR header: event, round, heat, the request field, then a space and the round name before
    // "heat N". Each participant line is lane, bib, "last first", birth year, team.
    QTest::newRow("SLR: round with a name follows the request field after one space")
        << 3 << 1 << 2 << 7 << false
        << QStringLiteral("3,1,2,7, Final heat 2\r4,123,L F,1990,T\r");
    // SRP header: event, round, heat, then the event name and round name. Each line starts with an
    // empty field, then bib, lane, last name, first name, "team (year)" and the participation id.
    QTest::newRow("SRP: event name, space, round name; participant with its participation id")
        << 3 << 1 << 2 << 0 << true
        << QStringLiteral("3,1,2,100m Final heat 2\r,123,4,L,F,T (1990),5512\r");
    // A round named "*", without a name or with an empty name, leaves only the space before "heat
    // 2" in SLR and only the event name in SRP.
    QTest::newRow("SLR: round named * leaves the fifth field empty")
        << 3 << 2 << 2 << 7 << false << QStringLiteral("3,2,2,7, heat 2\r4,123,L F,1990,T\r");
    QTest::newRow("SRP: round named * leaves the event name alone")
        << 3 << 2 << 2 << 0 << true
        << QStringLiteral("3,2,2,100m heat 2\r,123,4,L,F,T (1990),5513\r");
    QTest::newRow("SLR: heat without participants is the header alone")
        << 3 << 3 << 2 << 7 << false << QStringLiteral("3,3,2,7, heat 2\r");
    QTest::newRow("SRP: round without a name")
        << 3 << 3 << 2 << 0 << true << QStringLiteral("3,3,2,100m heat 2\r");
    QTest::newRow("SLR: round with an empty name")
        << 3 << 4 << 2 << 0 << false << QStringLiteral("3,4,2,0, heat 2\r");
    QTest::newRow("SRP: round with an empty name")
        << 3 << 4 << 2 << 0 << true << QStringLiteral("3,4,2,100m heat 2\r");
    QTest::newRow("SRP: names keep their dashes")
        << 4 << 1 << 1 << 0 << true
        << QStringLiteral("4,1,1,4x100-m Semi-Final heat 1\r,301,3,Runner-One,Ann,Relay club (1994),6001\r");
    // The participations were inserted in lanes 8, 2 and 5; the lines come sorted as 2, 5, 8. Lane
    // 2's empty bib gives "2,,".
    QTest::newRow("SLR: participants in ascending lane order")
        << 4 << 1 << 2 << 1 << false
        << QStringLiteral("4,1,2,1, Semi-Final heat 2\r"
                          "2,,Two Dan,1997,T\r"
                          "5,55,Five Eve,1998,T\r"
                          "8,A8,Eight Cid,1996,T\r");
    QTest::newRow("SRP: empty bib gives two leading commas, bib with letters kept")
        << 4 << 1 << 2 << 0 << true
        << QStringLiteral("4,1,2,4x100-m Semi-Final heat 2\r"
                          ",,2,Two,Dan,T (1997),6002\r"
                          ",55,5,Five,Eve,T (1998),6005\r"
                          ",A8,8,Eight,Cid,T (1996),6008\r");
    // Only the participant with seqno 1 stands for a participation. Heat 3's only participation
    // holds seqnos 2 and 3, so it gives no line.
    QTest::newRow("SLR: heat whose participation has no first person is the header alone")
        << 4 << 1 << 3 << 7 << false << QStringLiteral("4,1,3,7, Semi-Final heat 3\r");
    QTest::newRow("SRP: heat whose participation has no first person is the header alone")
        << 4 << 1 << 3 << 0 << true << QStringLiteral("4,1,3,4x100-m Semi-Final heat 3\r");
    // The request field is written as a signed int, down to the smallest int.
    QTest::newRow("SLR: negative request field stays signed")
        << 3 << 3 << 2 << -1 << false << QStringLiteral("3,3,2,-1, heat 2\r");
    QTest::newRow("SLR: smallest request field stays signed")
        << 3 << 3 << 2 << int(-2147483648LL) << false << QStringLiteral("3,3,2,-2147483648, heat 2\r");

    // Each number that matches nothing gives NOK, never a header alone. Event 9 exists only in
    // competition 2.
    QTest::newRow("event only in another competition") << 9 << 1 << 1 << 0 << false << nok;
    QTest::newRow("round that does not exist") << 3 << 5 << 2 << 0 << false << nok;
    QTest::newRow("heat that does not exist") << 3 << 1 << 3 << 0 << true << nok;
    QTest::newRow("event that does not exist") << 5 << 1 << 2 << 7 << false << nok;
    QTest::newRow("all numbers 0") << 0 << 0 << 0 << 0 << true << nok;
    QTest::newRow("negative event number matches nothing") << -3 << 1 << 2 << 0 << false << nok;
    QTest::newRow("negative heat number matches nothing") << 3 << 1 << -2 << 0 << true << nok;
    QTest::newRow("largest event number") << 2147483647 << 1 << 2 << 0 << false << nok;
}

void TestStartList::startList()
{
    QFETCH(int, event);
    QFETCH(int, round);
    QFETCH(int, heat);
    QFETCH(int, requestField);
    QFETCH(bool, srpFormat);
    QFETCH(QString, expected);

    // Numbers that match nothing still make statements that run.
    LogCapture complaints("velmora.database", true);
    QCOMPARE(m_engine.startListReply(event, round, heat, requestField, srpFormat), expected);
    // No logged complaint shows the NOK came from finding no rows, not from a failed statement.
    QCOMPARE(complaints.lines(), QStringList());
}

void TestStartList::noCompetitionChosen_data()
{
    QTest::addColumn<int>("competition");
    QTest::addColumn<bool>("srpFormat");

    QTest::newRow("no competition, SLR") << 0 << false;
    QTest::newRow("no competition, SRP") << 0 << true;
    // A competition id without a row gives NOK, just as 0 does.
    QTest::newRow("competition that does not exist") << 77 << false;
}

void TestStartList::noCompetitionChosen()
{
    QFETCH(int, competition);
    QFETCH(bool, srpFormat);

    m_selection.competitionId = competition;
    QCOMPARE(m_engine.startListReply(3, 1, 2, 7, srpFormat), QStringLiteral("NOK"));
}

void TestStartList::athleteEnteredInTwoCompetitionsListedOnceWithOwnBib()
{
    // One licence, two entries: bib 123 here, bib 999 in the other meeting.
    QCOMPARE(m_engine.startListReply(3, 1, 2, 7, false),
             QStringLiteral("3,1,2,7, Final heat 2\r4,123,L F,1990,T\r"));

    // In competition 2 the same numbers 3,1,2 name the 200m final, where the same licence runs
    // with bib 999 and participation 5514.
    m_selection.competitionId = kOtherCompetition;
    QCOMPARE(m_engine.startListReply(3, 1, 2, 0, true),
             QStringLiteral("3,1,2,200m Final heat 2\r,999,4,L,F,T (1990),5514\r"));

    // A third entry of the same licence changes nothing in either start list.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name) VALUES (3, 'Next season');"
        "INSERT INTO competitors (id, competition, athlete, license, bib) VALUES (300, 3, 1, 1, '7');")));
    m_selection.competitionId = kCompetition;
    // Still one line with bib 123: the bib comes from the entry in the chosen competition, not
    // from every entry of the licence.
    QCOMPARE(m_engine.startListReply(3, 1, 2, 0, true),
             QStringLiteral("3,1,2,100m Final heat 2\r,123,4,L,F,T (1990),5512\r"));
}

void TestStartList::relayListsItsFirstRunnerOnly()
{
    // Participation 6001 holds runner 2 (bib 302) before runner 1 (bib 301).
    QCOMPARE(m_engine.startListReply(4, 1, 1, 0, false),
             QStringLiteral("4,1,1,0, Semi-Final heat 1\r3,301,Runner-One Ann,1994,Relay club\r"));
}

void TestStartList::namesOnTheWire_data()
{
    // Bound values carry these texts unchanged into the rows. The sent columns show that
    // placeholders, quotes, "?" and "$1" come back as written, commas are dropped from names and
    // teams, and characters outside Latin-1 are romanised.
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("team");
    QTest::addColumn<QString>("bib");
    // As the reply carries them.
    QTest::addColumn<QString>("lastNameSent");
    QTest::addColumn<QString>("firstNameSent");
    QTest::addColumn<QString>("teamSent");

    QTest::newRow("placeholders in every name")
        << QStringLiteral("%1") << QStringLiteral("%2 %8") << QStringLiteral("Club %7") << QStringLiteral("%3")
        << QStringLiteral("%1") << QStringLiteral("%2 %8") << QStringLiteral("Club %7");
    QTest::newRow("quotes kept, a comma would add a field")
        << QStringLiteral("O'Brien") << QStringLiteral("\"Jo\", Jr") << QStringLiteral("A, B & C")
        << QStringLiteral("12") << QStringLiteral("O'Brien") << QStringLiteral("\"Jo\" Jr")
        << QStringLiteral("A B & C");
    // Ł becomes L and Δ becomes D; ë is in Latin-1 and stays.
    QTest::newRow("characters outside Latin-1 romanised, Latin-1 kept")
        << QStringLiteral("Łukasiewicz") << QStringLiteral("Zoë") << QStringLiteral("Δ club")
        << QStringLiteral("14") << QStringLiteral("Lukasiewicz") << QStringLiteral("Zoë")
        << QStringLiteral("D club");
    QTest::newRow("statement text in a name")
        << QStringLiteral("x'); DROP TABLE athletes; --") << QStringLiteral("?") << QStringLiteral("$1")
        << QStringLiteral("16") << QStringLiteral("x'); DROP TABLE athletes; --") << QStringLiteral("?")
        << QStringLiteral("$1");
}

void TestStartList::namesOnTheWire()
{
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    QFETCH(QString, team);
    QFETCH(QString, bib);
    QFETCH(QString, lastNameSent);
    QFETCH(QString, firstNameSent);
    QFETCH(QString, teamSent);

    QSqlQuery update(TestDatabase::fixture());
    QVERIFY(update.prepare(QStringLiteral("UPDATE athletes SET lastname = ?, firstname = ? WHERE id = 1")));
    update.addBindValue(lastName);
    update.addBindValue(firstName);
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE teams SET name = ? WHERE id = 1")));
    update.addBindValue(team);
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE competitors SET bib = ? WHERE id = 100")));
    update.addBindValue(bib);
    QVERIFY(update.exec());

    // SLR joins the last and first name with a space in one field. SRP gives them separate fields
    // and puts the birth year in brackets after the team.
    QCOMPARE(m_engine.startListReply(3, 1, 2, 7, false),
             QStringLiteral("3,1,2,7, Final heat 2\r4,") + bib + QLatin1Char(',') + lastNameSent
                 + QLatin1Char(' ') + firstNameSent + QStringLiteral(",1990,") + teamSent + QLatin1Char('\r'));
    QCOMPARE(m_engine.startListReply(3, 1, 2, 0, true),
             QStringLiteral("3,1,2,100m Final heat 2\r,") + bib + QStringLiteral(",4,") + lastNameSent
                 + QLatin1Char(',') + firstNameSent + QLatin1Char(',') + teamSent
                 + QStringLiteral(" (1990),5512\r"));
}

void TestStartList::missingValuesReadAsEmptyOrZero_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("slrLine");
    QTest::addColumn<QString>("srpLine");

    // Each row changes one value of bib 123's line in heat 30, and the two expectations show the
    // same gap in both formats.
    QTest::newRow("no lane")
        << QStringLiteral("UPDATE participations SET laneorder = NULL WHERE id = 5512")
        << QStringLiteral("0,123,L F,1990,T\r") << QStringLiteral(",123,0,L,F,T (1990),5512\r");
    QTest::newRow("no bib")
        << QStringLiteral("UPDATE competitors SET bib = NULL WHERE id = 100")
        << QStringLiteral("4,,L F,1990,T\r") << QStringLiteral(",,4,L,F,T (1990),5512\r");
    // A null date has no year; Qt's date type reports 0.
    QTest::newRow("no birth date")
        << QStringLiteral("UPDATE athletes SET birthdate = NULL WHERE id = 1")
        << QStringLiteral("4,123,L F,0,T\r") << QStringLiteral(",123,4,L,F,T (0),5512\r");
    // With no names, the SLR name field holds only the joining space.
    QTest::newRow("no names")
        << QStringLiteral("UPDATE athletes SET lastname = NULL, firstname = NULL WHERE id = 1")
        << QStringLiteral("4,123, ,1990,T\r") << QStringLiteral(",123,4,,,T (1990),5512\r");
    // Names come through the licence; without one the line keeps bib and lane.
    QTest::newRow("competitor without a licence keeps bib and lane")
        << QStringLiteral("UPDATE competitors SET license = NULL WHERE id = 100")
        << QStringLiteral("4,123, ,0,\r") << QStringLiteral(",123,4,,, (0),5512\r");
    // Lane -1 comes out as its unsigned 32-bit value, 2^32 - 1 = 4294967295.
    QTest::newRow("negative lane written as unsigned 32-bit")
        << QStringLiteral("UPDATE participations SET laneorder = -1 WHERE id = 5512")
        << QStringLiteral("4294967295,123,L F,1990,T\r")
        << QStringLiteral(",123,4294967295,L,F,T (1990),5512\r");
}

void TestStartList::missingValuesReadAsEmptyOrZero()
{
    QFETCH(QString, change);
    QFETCH(QString, slrLine);
    QFETCH(QString, srpLine);

    // init reloads the fixture before each row, so only this row's change is in place.
    QVERIFY(TestDatabase::exec(change));
    QCOMPARE(m_engine.startListReply(3, 1, 2, 7, false),
             QStringLiteral("3,1,2,7, Final heat 2\r") + slrLine);
    QCOMPARE(m_engine.startListReply(3, 1, 2, 0, true),
             QStringLiteral("3,1,2,100m Final heat 2\r") + srpLine);
}

void TestStartList::dispatcherSendsStartLists_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    // SLM's fifth field is ignored and its request field 7 is echoed. The SLR reply is 0x01, SLR,
    // 0x02, the data and 0x04, with no checksum part.
    QTest::newRow("SLM gets the SLR start list without checksum")
        << requestPacket("SLM", "3,1,2,7,anything")
        << QByteArray("\x01SLR\x02" "3,1,2,7, Final heat 2\r4,123,L F,1990,T\r\x04");
    QTest::newRow("SLM with an empty fifth field")
        << requestPacket("SLM", "3,2,2,7,")
        << QByteArray("\x01SLR\x02" "3,2,2,7, heat 2\r4,123,L F,1990,T\r\x04");
    // NOK is still framed as SLR data.
    QTest::newRow("SLM for a heat that does not exist")
        << requestPacket("SLM", "3,1,9,7,") << QByteArray("\x01SLR\x02NOK\x04");
    // An SRQ that names a heat with direction x answers that heat's own start list, unlike
    // 0,0,0,x, which gives NOK. SRP replies add 0x03 and a CHK field before 0x04.
    QTest::newRow("SRQ naming a heat gets its SRP start list with checksum")
        << requestPacket("SRQ", "3,1,2,x")
        << QByteArray("\x01SRP\x02" "3,1,2,100m Final heat 2\r,123,4,L,F,T (1990),5512\r"
                      "\x03" "CHK=00000D27\x04");
    QTest::newRow("SRQ naming a heat in another competition")
        << requestPacket("SRQ", "9,1,1,x") << QByteArray("\x01SRP\x02NOK\x03" "CHK=000002F6\x04");
}

void TestStartList::dispatcherSendsStartLists()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    QCOMPARE(repliesTo(m_engine, request), QList<QByteArray>{reply});
}

void TestStartList::framingBytesInDatabaseTextBecomeSpaces()
{
    // Text typed elsewhere may hold anything; in a reply the bytes that frame
    // a packet or end a line would cut it short or split it at the timing system.
    QSqlQuery update(TestDatabase::fixture());
    // Each framing byte becomes one space. "F\r\ny" gives "F  y" with two spaces, and "T\x04"
    // gives "T ", so SRP shows "T  (1990)".
    QVERIFY(update.prepare(QStringLiteral("UPDATE athletes SET lastname = ?, firstname = ? WHERE id = 1")));
    update.addBindValue(QStringLiteral("L\x01x"));
    update.addBindValue(QStringLiteral("F\r\ny"));
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE teams SET name = ? WHERE id = 1")));
    update.addBindValue(QStringLiteral("T\x04"));
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE events SET name = ? WHERE id = 10")));
    update.addBindValue(QStringLiteral("100\x02m"));
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE rounds SET name = ? WHERE id = 20")));
    update.addBindValue(QStringLiteral("Fi\x03nal"));
    QVERIFY(update.exec());

    const struct
    {
        QByteArray request;
        QByteArray data;
    } exchanges[] = {
        {requestPacket("SLM", "3,1,2,7,"), QByteArray("3,1,2,7, Fi nal heat 2\r4,123,L x F  y,1990,T \r")},
        {requestPacket("SRQ", "3,1,2,x"), QByteArray("3,1,2,100 m Fi nal heat 2\r,123,4,L x,F  y,T  (1990),5512\r")},
        {requestPacket("IDM", "123,"), QByteArray("123,M,L x,F  y,1990,T \r")},
    };
    // Exactly one of each framing byte per reply shows that none from the data reached the wire.
    // The IDM request asks for bib 123.
    for (const auto &exchange : exchanges) {
        const QList<QByteArray> replies = repliesTo(m_engine, exchange.request);
        QCOMPARE(replies.size(), 1);
        const QByteArray &reply = replies.first();
        QCOMPARE(replyData(reply), exchange.data);
        QCOMPARE(reply.count('\x01'), 1);
        QCOMPARE(reply.count('\x02'), 1);
        QCOMPARE(reply.count('\x04'), 1);
    }
}

void TestStartList::databaseGoneReadsAsNothingFound()
{
    // Every answer built while the server is down is the one for "nothing
    // found"; none is made of rows from before.
    QCOMPARE(m_engine.startListReply(3, 1, 2, 7, false),
             QStringLiteral("3,1,2,7, Final heat 2\r4,123,L F,1990,T\r"));
    // Stops the server the engine's connection points at.
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));

    QCOMPARE(m_engine.startListReply(3, 1, 2, 7, false), QStringLiteral("NOK"));
    QCOMPARE(m_engine.startListReply(3, 1, 2, 0, true), QStringLiteral("NOK"));
    // The competitor answers keep their empty shape, with no names and year 0.
    QCOMPARE(m_engine.competitorReply(123, QString(), false), QStringLiteral(",F,,,0,\r"));
    QCOMPARE(m_engine.competitorReply(123, QString(), true), QStringLiteral(",,, (0)\r"));
    QCOMPARE(m_engine.scheduleReply(), QString());
    QCOMPARE(m_engine.scheduleStepReply(HytekEngine::ScheduleStep::First), QStringLiteral("NOK"));

    // Same engine object: the answer must come back from live rows within 30000 ms of the restart,
    // polled by QTRY_COMPARE_WITH_TIMEOUT.
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(m_engine.startListReply(3, 1, 2, 7, false),
                              QStringLiteral("3,1,2,7, Final heat 2\r4,123,L F,1990,T\r"), 30000);
}

void TestStartList::heatOfTheSameNumbersTwiceUsesTheLowestIdsAndWarns_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("warning");

    // The second event 3 is inserted after the first, so its heat id 40 is above 30. Heat 30 is
    // used, giving lane 4 with bib 123 rather than lane 6 with bib 55.
    const QString twoHeats = QStringLiteral("2 heats match (ids 30, 40); heat 30 is used");
    QTest::newRow("SLM: the start list of the heat of the lowest ids")
        << requestPacket("SLM", "3,1,2,7,") << QByteArray("3,1,2,7, Final heat 2\r4,123,L F,1990,T\r")
        << QStringLiteral("Start list 3/1/2: ") + twoHeats;
    QTest::newRow("SRQ naming the heat")
        << requestPacket("SRQ", "3,1,2,x") << QByteArray("3,1,2,100m Final heat 2\r,123,4,L,F,T (1990),5512\r")
        << QStringLiteral("Start list 3/1/2: ") + twoHeats;
    // NXE sends no reply. It writes the chosen heat id, 30, to whatishappening and warns under its
    // own prefix.
    QTest::newRow("NXE: the notice names the heat of the lowest ids")
        << requestPacket("NXE", "3,1,2") << QByteArray() << QStringLiteral("Next event 3/1/2: ") + twoHeats;
}

// A database edited by hand: a second event 3 of the competition with a
// round 1 and a heat 2 of its own, entered after the first.
void TestStartList::heatOfTheSameNumbersTwiceUsesTheLowestIdsAndWarns()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, data);
    QFETCH(QString, warning);

    // Repeats event 3, round 1, heat 2 in competition 1 with a participant of its own, so choosing
    // heat 40 would show bib 55 in lane 6.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO events (id, competition, seqno, name, type) VALUES (14, 1, 3, '100m again', 1);"
        "INSERT INTO rounds (id, event, seqno, name) VALUES (27, 14, 1, 'Final');"
        "INSERT INTO heats (id, round, seqno) VALUES (40, 27, 2);"
        "INSERT INTO participations (id, heat, laneorder) VALUES (5515, 40, 6);"
        "INSERT INTO participants (participation, competitor, seqno) VALUES (5515, 105, 1);")));

    // Records each commandOutcome as a list of its arguments, text first and severity second.
    QSignalSpy outcomes(&m_engine, &HytekEngine::commandOutcome);
    QStringList logged;
    QList<QByteArray> replies;
    {
        // The capture lives only for the exchange, so lines() holds just what this request logged.
        LogCapture protocolLog("velmora.protocol");
        replies = repliesTo(m_engine, request);
        logged = protocolLog.lines();
    }
    // Empty expected data marks the NXE row.
    if (data.isEmpty()) {
        QCOMPARE(replies, QList<QByteArray>());
        QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT data FROM whatishappening")),
                 QStringList{QStringLiteral("30;hytek emulator")});
    } else {
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replyData(replies.first()), data);
    }
    // The warning must reach both the protocol log and a commandOutcome of Warning severity whose
    // untranslated source text is the same.
    QVERIFY2(logged.contains(warning), qPrintable(logged.join(QLatin1Char('\n'))));
    const auto warned = std::find_if(outcomes.cbegin(), outcomes.cend(), [&](const QList<QVariant> &outcome) {
        return outcome.at(0).value<TranslatableText>().source() == warning
            && outcome.at(1).value<ActivitySeverity>() == ActivitySeverity::Warning;
    });
    QVERIFY2(warned != outcomes.cend(), qPrintable(warning));
}

QTEST_GUILESS_MAIN(TestStartList)
#include "tst_startlist.moc"
