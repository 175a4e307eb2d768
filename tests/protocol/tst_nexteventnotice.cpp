/*
 * Checks that announceNextEvent takes event, round and heat numbers from the first three
 * comma-separated fields. It then either writes one notice row into whatishappening naming that
 * heat's id in the selected competition and returns true, or writes nothing and returns false.
 * Each test starts from a cleared database holding two meetings that reuse the same numbers, with
 * the selection on the first, and a test may move the selection between calls.
 */
#include "database/databaseconnection.h"
#include "meetingfixture.h"
#include "protocol/hytekengine.h"
#include "testdatabase.h"

#include <QtTest>

// "NXE": the timing system moves to a heat and the other programs on the
// database are told which one, through a notice row.
class TestNextEventNotice final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void announce_data();
    void announce();
    void twoCompetitionsSharingTheNumbers();
    void noCompetitionChosenWritesNothing();
    void announcingAgainWritesAgain();

private:
    static QStringList notices();
    static QString noticeOfHeat(int heatId);

    MeetingFixture m_meeting;
    MeetingFixture m_otherMeeting;
    FakeSelection m_selection;
    // The engine keeps the address of m_selection, so setting competitionId between calls changes
    // which competition the next call looks in.
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
};

void TestNextEventNotice::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestNextEventNotice::init()
{
    QVERIFY(TestDatabase::clear());
    m_meeting = MeetingFixture::create(QStringLiteral("Indoor meeting"));
    m_otherMeeting = MeetingFixture::create(QStringLiteral("Outdoor meeting"));
    QVERIFY(m_meeting.competition != 0);
    QVERIFY(m_otherMeeting.competition != 0);
    m_selection.competitionId = m_meeting.competition;
}

QStringList TestNextEventNotice::notices()
{
    // Ordering by id makes the list follow the order of the calls, which the tests expecting two
    // notices rely on.
    return TestDatabase::rows(QStringLiteral("SELECT type, data FROM whatishappening ORDER BY id"));
}

QString TestNextEventNotice::noticeOfHeat(int heatId)
{
    // Expected row: the type, a '|', then the heat's database id followed by the fixed source
    // suffix; heat id 17 would give the type, "|17;" and the suffix.
    return QStringLiteral("zentravik next event|%1;hytek emulator").arg(QString::number(heatId));
}

void TestNextEventNotice::announce_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("announcedHeat"); // "heat", "firstHeat" or "" for none

    const QString heat2 = QStringLiteral("heat");
    const QString none;
    QTest::newRow("event, round and heat") << QStringLiteral("3,1,2") << heat2;
    // Heat number 1 of the same round resolves to the fixture's firstHeat rather than its heat.
    QTest::newRow("another heat of the round") << QStringLiteral("3,1,1") << QStringLiteral("firstHeat");
    // Only the first three fields count, so a fourth field, filled or empty, changes nothing.
    QTest::newRow("fields after the third are ignored") << QStringLiteral("3,1,2,9") << heat2;
    QTest::newRow("empty fourth field") << QStringLiteral("3,1,2,") << heat2;
    QTest::newRow("two fields") << QStringLiteral("3,1") << none;
    QTest::newRow("no data") << QString() << none;
    QTest::newRow("heat that does not exist") << QStringLiteral("3,1,7") << none;
    QTest::newRow("event that does not exist") << QStringLiteral("4,1,2") << none;
    QTest::newRow("event of letters") << QStringLiteral("x,1,2") << none;
    QTest::newRow("negative round") << QStringLiteral("3,-1,2") << none;
    QTest::newRow("empty heat field") << QStringLiteral("3,1,") << none;
    // 4294967296 is 2^32 and overflows 32 bits; 4294967295 still fits an unsigned 32-bit value but
    // exceeds 2147483647, the top of a signed integer column. Neither may find a heat.
    QTest::newRow("event beyond 32 bits") << QStringLiteral("4294967296,1,2") << none;
    QTest::newRow("event beyond the integer column") << QStringLiteral("4294967295,1,2") << none;
    // Heat fields holding SQL text are not numbers, so they match no heat; the snapshot check in
    // announce shows the heats table stays as it was.
    QTest::newRow("SQL in the heat field") << QStringLiteral("3,1,2 OR 1=1") << none;
    QTest::newRow("statement in the heat field") << QStringLiteral("3,1,2; DELETE FROM heats; --") << none;
    QTest::newRow("quote in the heat field") << QStringLiteral("3,1,2'); DELETE FROM heats; --") << none;
}

void TestNextEventNotice::announce()
{
    QFETCH(QString, data);
    QFETCH(QString, announcedHeat);

    const QStringList before = meetingSnapshot();
    const bool announced = m_engine.announceNextEvent(data);

    QCOMPARE(announced, !announcedHeat.isEmpty());
    QStringList expected;
    if (announcedHeat == QLatin1String("heat"))
        expected << noticeOfHeat(m_meeting.heat);
    else if (announcedHeat == QLatin1String("firstHeat"))
        expected << noticeOfHeat(m_meeting.firstHeat);
    QCOMPARE(notices(), expected);
    // Announcing writes only the notice: the meeting snapshot must equal the one taken before the
    // call.
    QCOMPARE(meetingSnapshot(), before);
}

void TestNextEventNotice::twoCompetitionsSharingTheNumbers()
{
    // Both meetings have event 3, round 1, heat 2: the chosen one is announced.
    QVERIFY(m_engine.announceNextEvent(QStringLiteral("3,1,2")));
    // Same numbers, new selection: the second call must name the other meeting's heat.
    m_selection.competitionId = m_otherMeeting.competition;
    QVERIFY(m_engine.announceNextEvent(QStringLiteral("3,1,2")));

    QCOMPARE(notices(), (QStringList{noticeOfHeat(m_meeting.heat), noticeOfHeat(m_otherMeeting.heat)}));
}

void TestNextEventNotice::noCompetitionChosenWritesNothing()
{
    // A competitionId of 0 means no competition is chosen; the engine refuses and writes no row.
    m_selection.competitionId = 0;
    QVERIFY(!m_engine.announceNextEvent(QStringLiteral("3,1,2")));
    QCOMPARE(notices(), QStringList());
}

void TestNextEventNotice::announcingAgainWritesAgain()
{
    // There is no de-duplication, so announcing the same heat twice gives two identical rows.
    QVERIFY(m_engine.announceNextEvent(QStringLiteral("3,1,2")));
    QVERIFY(m_engine.announceNextEvent(QStringLiteral("3,1,2")));
    QCOMPARE(notices(), (QStringList{noticeOfHeat(m_meeting.heat), noticeOfHeat(m_meeting.heat)}));
}

QTEST_GUILESS_MAIN(TestNextEventNotice)
#include "tst_nexteventnotice.moc"
