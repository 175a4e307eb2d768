/*
 * Checks that start lists and stored results still work when the _participants and _competitors
 * views carry only a reduced set of columns. initTestCase replaces both views as superuser, loads
 * two meetings that share one licence, and only then connects the program, so the engine only ever
 * reads the reduced views. One test reads heat 2 of event 3 in both start list formats; the other
 * stores one result line and reads back the row it wrote.
 */
#include "meetingfixture.h"
#include "testdatabase.h"

#include "database/databaseconnection.h"
#include "protocol/hytekengine.h"

#include <QtTest>

// Other databases of the family define _participants and _competitors their
// own way. Here the views hold only the columns the bridge may rely on, and
// start lists and results must work all the same.
class TestSharedViewColumns final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startListOfAnAthleteEnteredTwice_data();
    void startListOfAnAthleteEnteredTwice();
    void resultsFindTheParticipationByBib();

private:
    // Declared before m_engine, which takes its address.
    FakeSelection m_selection;
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
};

namespace {

// Licence 1 (L F, 1990, team T) is entered in both meetings: bib 123 in
// meeting 1, bib 999 in meeting 2. Heat 30 of meeting 1 has her in lane 4 and
// a guest without a licence, bib G1, in lane 5.
const char *const kMeetings = R"sql(
INSERT INTO competitions (id, name) VALUES (1, 'This meeting'), (2, 'Last year');
INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES (1, '100m', 'T', 1);
INSERT INTO events (id, competition, seqno, name, type) VALUES (10, 1, 3, '100m', 1), (11, 2, 3, '100m', 1);
INSERT INTO rounds (id, event, seqno, name) VALUES (20, 10, 1, 'Final'), (21, 11, 1, 'Final');
INSERT INTO heats (id, round, seqno) VALUES (30, 20, 2), (31, 21, 2);
INSERT INTO teams (id, name) VALUES (1, 'T');
INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES
    (1, 'F', 'L', 'W', '1990-05-01'), (2, 'Gus', 'Guest', 'M', '1988-01-01');
INSERT INTO licenses (id, athlete, team, licensenumber) VALUES (1, 1, 1, '4711');
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES
    (100, 1, 1, 1, '123'), (200, 2, 1, 1, '999'), (101, 1, 2, NULL, 'G1');
INSERT INTO participations (id, heat, laneorder) VALUES (5512, 30, 4), (5513, 30, 5), (5514, 31, 4);
INSERT INTO participants (participation, competitor, seqno) VALUES (5512, 100, 1), (5513, 101, 1), (5514, 200, 1);
)sql";

// Both views are dropped and re-created in one transaction. _competitors joins licenses with an
// inner join and has no competition column. A competitor without a licence, bib G1, has no row in
// it, and bibs 123 and 999 both sit under licence 1. The GRANT lets role test read the new views.
const char *const kViewsWithSharedColumnsOnly = R"sql(
BEGIN;
DROP VIEW _participants;
DROP VIEW _competitors;
CREATE VIEW _participants AS
SELECT pa.id AS participations_id, pa.laneorder AS participations_laneorder,
       pa.heat AS participations_heat, pt.id AS participants_id,
       c.license AS competitors_license, c.bib AS competitors_bib
  FROM participations pa
  JOIN participants pt ON pt.participation = pa.id
  JOIN competitors c ON c.id = pt.competitor;
CREATE VIEW _competitors AS
SELECT c.bib AS competitors_bib, a.firstname AS athletes_firstname, a.lastname AS athletes_lastname,
       a.birthdate AS athletes_birthdate, t.name AS teams_name, l.id AS licenses_id
  FROM competitors c
  JOIN athletes a ON a.id = c.athlete
  JOIN licenses l ON l.id = c.license
  LEFT JOIN teams t ON t.id = l.team;
GRANT SELECT ON _participants, _competitors TO test;
COMMIT;
)sql";

} // namespace

void TestSharedViewColumns::initTestCase()
{
    // Stops at once without a test database cluster, before any view is touched.
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(TestDatabase::execAsSuperuser(QString::fromUtf8(kViewsWithSharedColumnsOnly)));
    QVERIFY(TestDatabase::clear());
    QVERIFY(TestDatabase::exec(QString::fromUtf8(kMeetings)));
    QVERIFY(TestDatabase::connectProgram());
    // There is no init(), so this selection and the rows loaded above hold for both tests.
    m_selection.competitionId = 1;
}

void TestSharedViewColumns::startListOfAnAthleteEnteredTwice_data()
{
    QTest::addColumn<bool>("srpFormat");
    QTest::addColumn<QString>("expected");
    // G1 has no row in _competitors, so its line keeps lane and bib but has no names, year 0 and
    // no team. Bib 123 appears once, though its licence is entered in both meetings.
    QTest::newRow("SLR") << false
                         << QStringLiteral("3,1,2,7, Final heat 2\r4,123,L F,1990,T\r5,G1, ,0,\r");
    QTest::newRow("SRP") << true
                         << QStringLiteral("3,1,2,100m Final heat 2\r,123,4,L,F,T (1990),5512\r"
                                           ",G1,5,,, (0),5513\r");
}

void TestSharedViewColumns::startListOfAnAthleteEnteredTwice()
{
    QFETCH(bool, srpFormat);
    QFETCH(QString, expected);
    // The request field 7 goes into the SLR header only; the SRP call passes 0.
    QCOMPARE(m_engine.startListReply(3, 1, 2, srpFormat ? 0 : 7, srpFormat), expected);
}

void TestSharedViewColumns::resultsFindTheParticipationByBib()
{
    // The heading names event 3, round 1, heat 2 with wind "+0.8M/S"; the result line gives bib
    // 123 and time 10.52. The participation is found from bib 123 in competition 1, which gives
    // 5512 rather than 5514 of bib 999.
    QVERIFY(m_engine.storeResults(
        QStringLiteral("3,1,2,x,x,+0.8M/S,x\r1,0,123,L,F,T,0,10.52\r"), ResultsOrigin::SetResults));
    QCOMPARE(TestDatabase::rows(QStringLiteral(
                 "SELECT participation, time, wind FROM photofinishresults ORDER BY id")),
             QStringList{QStringLiteral("5512|10.52|0.8")});
}

QTEST_GUILESS_MAIN(TestSharedViewColumns)
#include "tst_sharedviewcolumns.moc"
