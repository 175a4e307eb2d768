// The bridge's state in one line for the service manager ("systemctl
// status"), composed from what the activity feed hears, and told again only
// when the line changes.

#include "activity/activityfeed.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestServiceStatus final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusLine_data();
    void statusLine();
    void portNamedWithoutItsFolder_data();
    void portNamedWithoutItsFolder();
    void feedTellsOnlyChangesOfTheLine();
    void unreachableSinceTheMomentItWentAway();
    void lastHeatStoredWithItsTime();
};

void TestServiceStatus::statusLine_data()
{
    using Line = BridgeStatus::SerialLine;
    using Database = BridgeStatus::Database;
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("database");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<int>("heldInMemory");
    QTest::addColumn<QString>("lastHeat");
    QTest::addColumn<QString>("text");

    const QString none;
    QTest::newRow("at start")
        << int(Line::NoPort) << none << int(Database::NoServer) << 0 << none << 0 << none
        << QStringLiteral("No serial line \u00b7 no database server yet \u00b7 0 heats waiting");
    QTest::newRow("all well, a heat stored")
        << int(Line::Open) << QStringLiteral("/dev/ttyUSB0") << int(Database::Connected) << 0 << none << 0
        << QStringLiteral("3/1/2")
        << QStringLiteral("Line ttyUSB0 open \u00b7 database db1 connected \u00b7 0 heats waiting \u00b7 "
                          "last: Results 3/1/2 stored 12:03:04");
    QTest::newRow("connecting")
        << int(Line::Open) << QStringLiteral("/dev/ttyS0") << int(Database::Connecting) << 0 << none << 0 << none
        << QStringLiteral("Line ttyS0 open \u00b7 database db1 connecting \u00b7 0 heats waiting");
    QTest::newRow("database down, one heat waiting")
        << int(Line::Open) << QStringLiteral("/dev/ttyUSB0") << int(Database::Unreachable) << 1 << none << 0
        << QStringLiteral("3/1/1")
        << QStringLiteral("Line ttyUSB0 open \u00b7 database unreachable since 12:01 \u00b7 1 heat waiting \u00b7 "
                          "last: Results 3/1/1 stored 12:03:04");
    QTest::newRow("line cannot be opened")
        << int(Line::NotOpen) << QStringLiteral("/dev/ttyUSB0") << int(Database::Connected) << 0 << none << 0 << none
        << QStringLiteral("Line ttyUSB0 cannot be opened \u00b7 database db1 connected \u00b7 0 heats waiting");
    QTest::newRow("line lost, heats waiting while connected")
        << int(Line::Lost) << QStringLiteral("/dev/ttyACM1") << int(Database::Connected) << 3 << none << 0 << none
        << QStringLiteral("Line ttyACM1 lost \u00b7 database db1 connected \u00b7 3 heats waiting");
    QTest::newRow("journal not writable, one heat in memory")
        << int(Line::Open) << QStringLiteral("/dev/ttyUSB0") << int(Database::Unreachable) << 1 << none << 1 << none
        << QStringLiteral("Line ttyUSB0 open \u00b7 database unreachable since 12:01 \u00b7 1 heat waiting \u00b7 "
                          "journal not writable: 1 heat held in memory only");
    QTest::newRow("journal not writable, two heats in memory")
        << int(Line::Open) << QStringLiteral("/dev/ttyUSB0") << int(Database::Unreachable) << 2 << none << 2 << none
        << QStringLiteral("Line ttyUSB0 open \u00b7 database unreachable since 12:01 \u00b7 2 heats waiting \u00b7 "
                          "journal not writable: 2 heats held in memory only");
    QTest::newRow("heats kept for another database")
        << int(Line::Open) << QStringLiteral("/dev/ttyUSB0") << int(Database::Connected) << 0
        << QStringLiteral("2 heats waiting for Stadium database") << 0 << none
        << QStringLiteral("Line ttyUSB0 open \u00b7 database db1 connected \u00b7 0 heats waiting \u00b7 "
                          "2 heats waiting for Stadium database");
}

void TestServiceStatus::statusLine()
{
    QFETCH(int, line);
    QFETCH(QString, port);
    QFETCH(int, database);
    QFETCH(int, waiting);
    QFETCH(QString, elsewhere);
    QFETCH(int, heldInMemory);
    QFETCH(QString, lastHeat);
    QFETCH(QString, text);

    ServiceStatus status;
    status.bridge.setSerialLine(BridgeStatus::SerialLine(line), port);
    status.bridge.setDatabase(BridgeStatus::Database(database));
    status.bridge.setWaitingHeats(waiting);
    status.bridge.setWaitingElsewhere(elsewhere);
    status.bridge.setHeldInMemory(heldInMemory);
    status.serverName = QStringLiteral("db1");
    status.unreachableSince = QTime(12, 1, 30);
    status.lastStoredHeat = lastHeat;
    status.lastStoredAt = QTime(12, 3, 4);
    QCOMPARE(status.text(), text);
    // One line, whatever it holds: systemd shows it as it is.
    QVERIFY(!status.text().contains(QLatin1Char('\n')));
}

void TestServiceStatus::portNamedWithoutItsFolder_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("USB adapter") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("ttyUSB0");
    QTest::newRow("pseudo-terminal") << QStringLiteral("/dev/pts/4") << QStringLiteral("pts/4");
    QTest::newRow("outside /dev") << QStringLiteral("/run/timing-line") << QStringLiteral("/run/timing-line");
    QTest::newRow("Windows port") << QStringLiteral("COM3") << QStringLiteral("COM3");
}

void TestServiceStatus::portNamedWithoutItsFolder()
{
    QFETCH(QString, port);
    QFETCH(QString, shortName);
    QCOMPARE(ServiceStatus::shortPortName(port), shortName);
}

// Every change of the state the line shows is told once; what leaves the
// line as it was (an activity line, the same state again) is not told.
void TestServiceStatus::feedTellsOnlyChangesOfTheLine()
{
    ActivityFeed feed;
    QSignalSpy told(&feed, &ActivityFeed::serviceStatusChanged);
    QTest::ignoreMessage(QtInfoMsg, "Serial line /dev/ttyUSB0 open");
    feed.onSerialPortOpened(QStringLiteral("/dev/ttyUSB0"), true);
    feed.onServerChosen(QStringLiteral("db1"));
    QTest::ignoreMessage(QtInfoMsg, "Database connected (db1)");
    feed.onDatabaseReachable(true);
    feed.onDatabaseReachable(true);
    feed.onWaitingHeatsChanged(0);
    QTest::ignoreMessage(QtInfoMsg, "Start list 3/1/2 sent, 8 runners");
    feed.onCommandOutcome(TranslatableText::plain(QStringLiteral("Start list 3/1/2 sent, 8 runners")), ActivitySeverity::Info);

    QStringList texts;
    for (const QList<QVariant> &arguments : told)
        texts << arguments.at(0).toString();
    QCOMPARE(texts, (QStringList{
                        QStringLiteral("Line ttyUSB0 open \u00b7 no database server yet \u00b7 0 heats waiting"),
                        QStringLiteral("Line ttyUSB0 open \u00b7 database db1 connecting \u00b7 0 heats waiting"),
                        QStringLiteral("Line ttyUSB0 open \u00b7 database db1 connected \u00b7 0 heats waiting"),
                    }));
    QCOMPARE(feed.serviceStatus().text(), texts.constLast());

    // Another server while the first is still being connected to: the
    // window's line stays, the service's names the other one.
    feed.onServerChosen(QStringLiteral("db2"));
    feed.onServerChosen(QStringLiteral("db3"));
    QCOMPARE(told.size(), 5);
    QCOMPARE(told.constLast().at(0).toString(),
             QStringLiteral("Line ttyUSB0 open \u00b7 database db3 connecting \u00b7 0 heats waiting"));
}

void TestServiceStatus::unreachableSinceTheMomentItWentAway()
{
    ActivityFeed feed;
    feed.onServerChosen(QStringLiteral("db1"));
    QTest::ignoreMessage(QtInfoMsg, "Database connected (db1)");
    feed.onDatabaseReachable(true);
    const QTime before = QTime::currentTime();
    QTest::ignoreMessage(QtWarningMsg, "Database unreachable");
    feed.onDatabaseReachable(false);
    const QTime after = QTime::currentTime();
    const QTime since = feed.serviceStatus().unreachableSince;
    QVERIFY(since >= before && since <= after);
    QCOMPARE(feed.serviceStatus().text(),
             QStringLiteral("No serial line \u00b7 database unreachable since %1 \u00b7 0 heats waiting")
                 .arg(since.toString(QStringLiteral("hh:mm"))));

    // Still away at the next failure: since when stays.
    QSignalSpy told(&feed, &ActivityFeed::serviceStatusChanged);
    feed.onDatabaseReachable(false);
    QCOMPARE(feed.serviceStatus().unreachableSince, since);
    QCOMPARE(told.size(), 0);

    QTest::ignoreMessage(QtInfoMsg, "Database connected (db1)");
    feed.onDatabaseReachable(true);
    QCOMPARE(told.size(), 1);
    QVERIFY(told.at(0).at(0).toString().contains(QStringLiteral("database db1 connected")));
}

// Stored on arrival or after waiting, the last heat and when it went in.
void TestServiceStatus::lastHeatStoredWithItsTime()
{
    ActivityFeed feed;
    QSignalSpy told(&feed, &ActivityFeed::serviceStatusChanged);
    QCOMPARE(feed.serviceStatus().lastStoredHeat, QString());
    feed.onHeatStored(3, 1, 2);
    QCOMPARE(feed.serviceStatus().lastStoredHeat, QStringLiteral("3/1/2"));
    QCOMPARE(told.size(), 1);
    static const QRegularExpression last(QStringLiteral(" \u00b7 last: Results 3/1/2 stored \\d\\d:\\d\\d:\\d\\d$"));
    QVERIFY2(last.match(told.at(0).at(0).toString()).hasMatch(), qPrintable(told.at(0).at(0).toString()));

    feed.onHeatStored(12, 2, 1);
    QVERIFY(told.constLast().at(0).toString().contains(QStringLiteral("last: Results 12/2/1 stored ")));
}

QTEST_GUILESS_MAIN(TestServiceStatus)
#include "tst_servicestatus.moc"
