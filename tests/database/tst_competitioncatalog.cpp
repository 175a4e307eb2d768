/*
 * Checks that CompetitionCatalog reads competitions and sessions from a live database into
 * id-to-text maps, and that the list models show those maps in key order. Each case starts from
 * emptied tables, fills them with SQL through the fixture connection, then reads through the
 * program's connection. A session map puts an id-0 row with the caller's text ahead of the real
 * sessions. There is no such row when the competition id is zero or negative, and a session whose
 * own id is 0 takes its place. With a wrong login the competition map is empty but the id-0
 * session row remains; connectProgram restores the login afterwards.
 */
#include "database/competitioncatalog.h"
#include "database/competitionslistmodel.h"
#include "database/databaseconnection.h"
#include "database/sessionslistmodel.h"
#include "testdatabase.h"

#include <QtTest>

using IdTextMap = QMap<int, QString>;

namespace {

// The connection the lists are read through: the test's own, on its thread.
DatabaseConnection &lists()
{
    return *TestDatabase::programConnection();
}

} // namespace

// What the competition and session boxes are filled with, read from a real
// database.
class TestCompetitionCatalog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void competitionsListByIdWhateverTheDateOrder();
    void noCompetitionsGivesAnEmptyList();
    void nullColumnsReadAsZeroAndEmpty();
    void sessionsStartWithTheAllSessionsRow();
    void competitionWithoutSessionsGivesTheAllSessionsRowAlone();
    void noCompetitionGivesNoSessions_data();
    void noCompetitionGivesNoSessions();
    void sessionWithIdZeroTakesTheAllSessionsPlace();
    void namesComeBackUnchanged();
    void unreachableDatabaseGivesNoCompetitionsAndTheAllSessionsRow();

private:
    // The label passed to loadSessions for the id-0 row; the cases expect it back unchanged, so
    // any text works as long as both sides use this one.
    static const QString kAll;
};

const QString TestCompetitionCatalog::kAll = QStringLiteral("<alle>");

void TestCompetitionCatalog::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestCompetitionCatalog::init()
{
    // Every case starts with empty tables; noCompetitionsGivesAnEmptyList inserts nothing and
    // depends on this.
    QVERIFY(TestDatabase::clear());
}

void TestCompetitionCatalog::competitionsListByIdWhateverTheDateOrder()
{
    // Newest first from the database: 7, 3, 5.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES "
        "(3, 'Velmora Open 2025', '2025-06-14'), "
        "(5, 'Indoor 2024', '2024-02-03'), "
        "(7, 'Velmora Open 2026', '2026-06-13')")));

    const IdTextMap competitions = CompetitionCatalog::loadCompetitions(lists());
    // QMap orders by key, so the ids come back as 3, 5, 7 even though by date they run 7, 3, 5.
    QCOMPARE(competitions, (IdTextMap{{3, QStringLiteral("Velmora Open 2025")},
                                      {5, QStringLiteral("Indoor 2024")},
                                      {7, QStringLiteral("Velmora Open 2026")}}));

    CompetitionsListModel model;
    model.setItems(competitions);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.idAt(0), 3);
    QCOMPARE(model.idAt(1), 5);
    QCOMPARE(model.idAt(2), 7);
    QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("Velmora Open 2025"));
    // Asking past the last of three rows gives 0, the same id the all-sessions row carries.
    QCOMPARE(model.idAt(3), 0);
}

void TestCompetitionCatalog::noCompetitionsGivesAnEmptyList()
{
    QVERIFY(CompetitionCatalog::loadCompetitions(lists()).isEmpty());
}

void TestCompetitionCatalog::nullColumnsReadAsZeroAndEmpty()
{
    // The schema forbids NULL names, so a superuser lifts the constraint just long enough to store
    // them.
    QVERIFY(TestDatabase::execAsSuperuser(QStringLiteral(
        "ALTER TABLE competitions ALTER COLUMN name DROP NOT NULL; "
        "ALTER TABLE sessions ALTER COLUMN name DROP NOT NULL")));
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (4, NULL, NULL), (6, 'Meeting', NULL); "
        "INSERT INTO sessions (id, competition, name, date) VALUES (8, 4, NULL, NULL)")));
    // Both reads happen before the schema is restored and before any QCOMPARE, because a failing
    // compare leaves the function and would skip the restore.
    const IdTextMap competitions = CompetitionCatalog::loadCompetitions(lists());
    const IdTextMap sessions = CompetitionCatalog::loadSessions(lists(), 4, kAll);
    // The NULL rows must go first, or SET NOT NULL would fail on them.
    QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM sessions; DELETE FROM competitions")));
    QVERIFY(TestDatabase::execAsSuperuser(QStringLiteral(
        "ALTER TABLE competitions ALTER COLUMN name SET NOT NULL; "
        "ALTER TABLE sessions ALTER COLUMN name SET NOT NULL")));

    QCOMPARE(competitions, (IdTextMap{{4, QString()}, {6, QStringLiteral("Meeting")}}));
    // A NULL name reads as an empty QString and the row is kept, listed after the id-0 row.
    QCOMPARE(sessions, (IdTextMap{{0, kAll}, {8, QString()}}));
}

void TestCompetitionCatalog::sessionsStartWithTheAllSessionsRow()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (5, 'Velmora Open 2026', '2026-06-13'), "
        "(9, 'Other meeting', '2026-07-01'); "
        "INSERT INTO sessions (id, competition, name, date) VALUES "
        "(12, 5, 'Zaterdag ochtend', '2026-06-13 09:00'), "
        "(4, 5, 'Zondag', '2026-06-14 09:30'), "
        "(20, 9, 'Elsewhere', '2026-07-01 10:00')")));

    const IdTextMap sessions = CompetitionCatalog::loadSessions(lists(), 5, kAll);
    // By key, 4 comes before 12 although session 12 starts earlier.
    QCOMPARE(sessions, (IdTextMap{{0, kAll},
                                  {4, QStringLiteral("Zondag")},
                                  {12, QStringLiteral("Zaterdag ochtend")}}));

    SessionsListModel model;
    model.setItems(sessions);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.idAt(0), 0);
    QCOMPARE(model.data(model.index(0)).toString(), kAll);
    QCOMPARE(model.idAt(1), 4);
    QCOMPARE(model.idAt(2), 12);
}

void TestCompetitionCatalog::competitionWithoutSessionsGivesTheAllSessionsRowAlone()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (5, 'Club championships', '2026-09-05'), "
        "(6, 'Busy meeting', '2026-09-12'); "
        "INSERT INTO sessions (id, competition, name, date) VALUES (1, 6, 'Ochtend', '2026-09-12 09:00')")));

    // Session 1 belongs to competition 6, so competition 5 gets only the id-0 row: sessions are
    // filtered by competition.
    QCOMPARE(CompetitionCatalog::loadSessions(lists(), 5, kAll), (IdTextMap{{0, kAll}}));
}

void TestCompetitionCatalog::noCompetitionGivesNoSessions_data()
{
    QTest::addColumn<int>("competitionId");
    // For 0 and for a negative id the map must be empty, without even the id-0 row.
    QTest::newRow("no competition chosen") << 0;
    QTest::newRow("negative id") << -3;
}

void TestCompetitionCatalog::noCompetitionGivesNoSessions()
{
    QFETCH(int, competitionId);
    // Sessions that hang on no competition must not show up either.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name) VALUES (1, 'Meeting'); "
        "INSERT INTO sessions (id, competition, name) VALUES (2, 1, 'Ochtend')")));
    // Session 2 exists, so an unfiltered query would make this map non-empty.
    QVERIFY(CompetitionCatalog::loadSessions(lists(), competitionId, kAll).isEmpty());
}

void TestCompetitionCatalog::sessionWithIdZeroTakesTheAllSessionsPlace()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name) VALUES (5, 'Meeting'); "
        "INSERT INTO sessions (id, competition, name, date) VALUES "
        "(0, 5, 'Opening', '2026-06-13 08:00'), (3, 5, 'Ochtend', '2026-06-13 09:00')")));
    // Map keys are unique, so the session with id 0 and the all-sessions row share one key, and
    // the session's name is the one that remains.
    QCOMPARE(CompetitionCatalog::loadSessions(lists(), 5, kAll),
             (IdTextMap{{0, QStringLiteral("Opening")}, {3, QStringLiteral("Ochtend")}}));
}

void TestCompetitionCatalog::namesComeBackUnchanged()
{
    // Quotes, semicolons, %1/%2 markers and markup would all show any escaping or string
    // formatting applied on the way in or out.
    const QString competition = QString::fromUtf8("Łódź–Velmora 100-m meeting 'Zoë' %1 <b>");
    const QString session = QString::fromUtf8("Zaterdag; ochtend \"Müller\" %2");
    // The names are bound rather than spliced into SQL, so the test's own insert does not change
    // them.
    QSqlQuery insert(TestDatabase::fixture());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO competitions (id, name) VALUES (1, ?)")));
    insert.addBindValue(competition);
    QVERIFY(insert.exec());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO sessions (id, competition, name) VALUES (2, 1, ?)")));
    insert.addBindValue(session);
    QVERIFY(insert.exec());

    QCOMPARE(CompetitionCatalog::loadCompetitions(lists()), (IdTextMap{{1, competition}}));
    QCOMPARE(CompetitionCatalog::loadSessions(lists(), 1, kAll), (IdTextMap{{0, kAll}, {2, session}}));
}

void TestCompetitionCatalog::unreachableDatabaseGivesNoCompetitionsAndTheAllSessionsRow()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name) VALUES (5, 'Meeting'); "
        "INSERT INTO sessions (id, competition, name) VALUES (2, 5, 'Ochtend')")));

    DatabaseConnection *connection = TestDatabase::programConnection();
    // A bad password plus setHost makes the connection reopen with the wrong login, so both reads
    // below fail to connect.
    connection->setPassword(QStringLiteral("wrong"));
    connection->setHost(QStringLiteral("127.0.0.1"));
    const IdTextMap competitions = CompetitionCatalog::loadCompetitions(lists());
    const IdTextMap sessions = CompetitionCatalog::loadSessions(lists(), 5, kAll);
    // The login is restored before the checks, so a failing check cannot leave later cases with a
    // wrong password.
    TestDatabase::connectProgram();

    QVERIFY(competitions.isEmpty());
    QCOMPARE(sessions, (IdTextMap{{0, kAll}}));
    // With the login right again the lists are back.
    QCOMPARE(CompetitionCatalog::loadCompetitions(lists()), (IdTextMap{{5, QStringLiteral("Meeting")}}));
}

QTEST_GUILESS_MAIN(TestCompetitionCatalog)
#include "tst_competitioncatalog.moc"
