// The competition and session boxes of the window, filled from a real
// PostgreSQL cluster that a loopback discovery answer points the window at.

#include "bridgesettle.h"
#include "discovery/discoveryprotocol.h"
#include "testdatabase.h"
#include "vlhytekemulatordialog.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

const QString kMissingDevice = QStringLiteral("/nonexistent/tty-velmora");

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int row = 0; row < box->count(); ++row)
        items.append(box->itemText(row));
    return items;
}

// The server processes that serve the window's connections now: every client
// of the login but this test's fixture connection. Asked through the fixture,
// on this thread: the window's connections belong to its worker threads.
QStringList programBackends()
{
    return TestDatabase::rows(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE usename = 'test' AND backend_type = 'client backend' "
        "AND pid <> pg_backend_pid() ORDER BY pid"));
}

bool noneInCommon(const QStringList &first, const QStringList &second)
{
    for (const QString &entry : first) {
        if (second.contains(entry))
            return false;
    }
    return true;
}

} // namespace

class TestWindowCompetitionLists final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void listsAfterAServerChoice_data();
    void listsAfterAServerChoice();
    void sessionChoiceIsReadAtEveryUse();
    void choosingTheSameServerAgainReconnectsAndReloads();
    void anotherCompetitionBringsItsOwnSessions();
    void listsFillOnceTheServerIsBack();

private:
    QComboBox *box(const char *name) const
    {
        return m_dialog->findChild<QComboBox *>(QLatin1String(name));
    }
    QLabel *label(const char *name) const { return m_dialog->findChild<QLabel *>(QLatin1String(name)); }
    // What the operator's choice of the (one) server does, also when it is
    // already the current row: the combo box reports no change then.
    bool chooseServerAgain()
    {
        const bool invoked = QMetaObject::invokeMethod(m_dialog.get(), "onServerChanged", Qt::DirectConnection,
                                                       Q_ARG(int, box("cmbServers")->currentIndex()));
        settle();
        return invoked;
    }
    // The lists arrive from the bridge's worker thread.
    void settle() { settleBridge(*m_dialog->bridge()); }

    std::unique_ptr<VLHytekEmulatorDialog> m_dialog;
};

void TestWindowCompetitionLists::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(TestDatabase::clear());

    // The window listens for ten seconds after it is built.
    m_dialog = std::make_unique<VLHytekEmulatorDialog>(nullptr, QStringList{kMissingDevice});
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString payload = QStringLiteral("Test cluster^test^wirf^^^^%1").arg(QString::number(TestDatabase::port()));
    QVERIFY(server.writeDatagram(discoveryAnswer(payload, 0), QHostAddress::LocalHost,
                                 kDiscoveryAnswerPort) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(box("cmbServers")->count(), 1, 5000);
    QCOMPARE(m_dialog->bridge()->databaseSettings().hostName, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_dialog->bridge()->databaseSettings().port, TestDatabase::port());
}

void TestWindowCompetitionLists::init()
{
    QVERIFY(TestDatabase::clear());
    // Ids come back in every case: a choice remembered by one must not steer the next.
    QSettings().clear();
}

void TestWindowCompetitionLists::cleanupTestCase()
{
    m_dialog.reset();
}

void TestWindowCompetitionLists::listsAfterAServerChoice_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("competitions");
    QTest::addColumn<int>("competitionId");
    QTest::addColumn<QStringList>("sessions");

    // The database gives them newest first: 7, 3, 5.
    const QString threeCompetitions = QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES "
        "(7, 'Open 2026', '2026-06-13'), (3, 'Open 2025', '2025-06-14'), (5, 'Indoor 2024', '2024-02-03');");
    // Sessions too are listed by id, not by the date order they come in.
    QTest::newRow("competitions 7, 3, 5 are listed 3, 5, 7 with 3 current")
        << threeCompetitions + QStringLiteral(
               "INSERT INTO sessions (id, competition, name, date) VALUES "
               "(30, 3, 'Zondag', '2025-06-15 10:00'), (31, 3, 'Zaterdag', '2025-06-14 10:00'), "
               "(50, 5, 'Indoor', '2024-02-03 10:00');")
        << QStringList{QStringLiteral("Open 2025"), QStringLiteral("Indoor 2024"), QStringLiteral("Open 2026")}
        << 3
        << QStringList{QStringLiteral("<alle>"), QStringLiteral("Zondag"), QStringLiteral("Zaterdag")};
    QTest::newRow("competition without sessions offers the all-sessions row alone")
        << threeCompetitions
        << QStringList{QStringLiteral("Open 2025"), QStringLiteral("Indoor 2024"), QStringLiteral("Open 2026")}
        << 3 << QStringList{QStringLiteral("<alle>")};
    QTest::newRow("empty competitions table turns both lists off")
        << QString() << QStringList() << 0 << QStringList();
    QTest::newRow("competition with id 0 is listed but has no session list")
        << QStringLiteral("INSERT INTO competitions (id, name, startdate) VALUES (0, 'Zero', '2025-01-01');"
                          "INSERT INTO sessions (id, competition, name) VALUES (1, 0, 'Ochtend');")
        << QStringList{QStringLiteral("Zero")} << 0 << QStringList();
}

void TestWindowCompetitionLists::listsAfterAServerChoice()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, competitions);
    QFETCH(int, competitionId);
    QFETCH(QStringList, sessions);
    if (!fixture.isEmpty())
        QVERIFY(TestDatabase::exec(fixture));

    QVERIFY(chooseServerAgain());

    QComboBox *competitionBox = box("cmbCompetitions");
    QComboBox *sessionBox = box("cmbSessions");
    const bool anyCompetition = !competitions.isEmpty();
    QCOMPARE(competitionBox->isEnabled(), anyCompetition);
    QCOMPARE(label("lblCompetition")->isEnabled(), anyCompetition);
    QCOMPARE(itemsOf(competitionBox), competitions);
    QCOMPARE(competitionBox->currentIndex(), anyCompetition ? 0 : -1);
    QCOMPARE(m_dialog->currentCompetitionId(), competitionId);

    const bool anySession = !sessions.isEmpty();
    QCOMPARE(sessionBox->isEnabled(), anySession);
    QCOMPARE(label("lblSession")->isEnabled(), anySession);
    QCOMPARE(sessionBox->currentIndex(), anySession ? 0 : -1);
    if (anySession)
        QCOMPARE(itemsOf(sessionBox), sessions);
    QCOMPARE(m_dialog->currentSessionId(), 0);
}

void TestWindowCompetitionLists::sessionChoiceIsReadAtEveryUse()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (4, 'Open', '2025-06-14');"
        "INSERT INTO sessions (id, competition, name, date) VALUES "
        "(12, 4, 'Zaterdag', '2025-06-14 10:00'), (13, 4, 'Zondag', '2025-06-15 10:00');")));
    QVERIFY(chooseServerAgain());
    QComboBox *sessionBox = box("cmbSessions");
    QCOMPARE(itemsOf(sessionBox), QStringList({QStringLiteral("<alle>"), QStringLiteral("Zaterdag"),
                                               QStringLiteral("Zondag")}));

    sessionBox->setCurrentIndex(1);
    QCOMPARE(m_dialog->currentSessionId(), 12);
    sessionBox->setCurrentIndex(2);
    QCOMPARE(m_dialog->currentSessionId(), 13);
    // Back to all sessions.
    sessionBox->setCurrentIndex(0);
    QCOMPARE(m_dialog->currentSessionId(), 0);
    QCOMPARE(m_dialog->currentCompetitionId(), 4);
}

void TestWindowCompetitionLists::choosingTheSameServerAgainReconnectsAndReloads()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (8, 'Open', '2025-06-14'), (9, 'Indoor', '2025-02-01');"
        "INSERT INTO sessions (id, competition, name) VALUES (90, 9, 'Avond');")));
    QVERIFY(chooseServerAgain());
    QComboBox *competitionBox = box("cmbCompetitions");
    QComboBox *sessionBox = box("cmbSessions");
    competitionBox->setCurrentIndex(1);
    settle();
    sessionBox->setCurrentIndex(1);
    QCOMPARE(m_dialog->currentSessionId(), 90);
    const QStringList backendsBefore = programBackends();
    QVERIFY(!backendsBefore.isEmpty());

    // Added after the lists were filled: shown only after a new server choice.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (2, 'Clubkampioenschappen', '2025-09-01')")));
    QCOMPARE(competitionBox->count(), 2);

    QVERIFY(chooseServerAgain());
    // Each old server process ends a moment after its client closed.
    QTRY_VERIFY_WITH_TIMEOUT(!programBackends().isEmpty() && noneInCommon(programBackends(), backendsBefore),
                             10000);
    QCOMPARE(itemsOf(competitionBox), QStringList({QStringLiteral("Clubkampioenschappen"),
                                                   QStringLiteral("Open"), QStringLiteral("Indoor")}));
    // The earlier choice on this database is chosen again; within the same
    // run, the session too (it is not kept across a restart).
    QCOMPARE(m_dialog->currentCompetitionId(), 9);
    QCOMPARE(itemsOf(sessionBox), QStringList({QStringLiteral("<alle>"), QStringLiteral("Avond")}));
    QCOMPARE(m_dialog->currentSessionId(), 90);
}

void TestWindowCompetitionLists::anotherCompetitionBringsItsOwnSessions()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (1, 'Open', '2025-06-14'), (2, 'Indoor', '2025-02-01');"
        "INSERT INTO sessions (id, competition, name, date) VALUES "
        "(10, 1, 'Zaterdag', '2025-06-14 10:00'), (11, 1, 'Zondag', '2025-06-15 10:00'), "
        "(20, 2, 'Avond', '2025-02-01 18:00');")));
    QVERIFY(chooseServerAgain());
    QComboBox *competitionBox = box("cmbCompetitions");
    QComboBox *sessionBox = box("cmbSessions");
    sessionBox->setCurrentIndex(2);
    QCOMPARE(m_dialog->currentSessionId(), 11);

    // A session row of the first competition must not carry over.
    competitionBox->setCurrentIndex(1);
    settle();
    QCOMPARE(m_dialog->currentCompetitionId(), 2);
    QCOMPARE(itemsOf(sessionBox), QStringList({QStringLiteral("<alle>"), QStringLiteral("Avond")}));
    QCOMPARE(sessionBox->currentIndex(), 0);
    QCOMPARE(m_dialog->currentSessionId(), 0);
    QVERIFY(sessionBox->isEnabled());
}

// The server chosen while it was down: the lists come once it is back,
// without the operator choosing it again.
void TestWindowCompetitionLists::listsFillOnceTheServerIsBack()
{
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO competitions (id, name, startdate) VALUES (4, 'Club meeting', '2026-05-02');")));
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    auto restart = qScopeGuard([] { TestDatabase::cluster(QStringLiteral("start")); });
    QVERIFY(chooseServerAgain());
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->activityFeed()->status().database() != BridgeStatus::Database::Connected,
                             20000);
    QCOMPARE(box("cmbCompetitions")->count(), 0);

    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    restart.dismiss();
    QTRY_COMPARE_WITH_TIMEOUT(itemsOf(box("cmbCompetitions")), QStringList{QStringLiteral("Club meeting")}, 30000);
    QVERIFY(box("cmbCompetitions")->isEnabled());
}

QTEST_MAIN(TestWindowCompetitionLists)
#include "tst_windowcompetitionlists.moc"
