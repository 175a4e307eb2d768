// The operator's activity list and status line, fed as the bridge feeds them.

#include "activity/activityfeed.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {

// Texts in row order, which the tests below expect to be newest first.
QStringList textsOf(const ActivityLog &log)
{
    QStringList texts;
    for (int row = 0; row < log.rowCount(); ++row)
        texts << log.eventAt(row).text;
    return texts;
}

// Activity lines are log lines too; the test expects each one it causes.
void expectLogLine(ActivitySeverity severity, const QString &text)
{
    // Warning maps to a warning message and every other severity to an info message; QTest fails
    // the test when an expected message never comes.
    QTest::ignoreMessage(severity == ActivitySeverity::Warning ? QtWarningMsg : QtInfoMsg,
                         qPrintable(text));
}

// Dutch for one line, as a loaded .qm file would have it.
class OneLineTranslator final : public QTranslator
{
public:
    // A translator without a loaded file counts as empty, and installTranslator() then reports
    // failure, which the QVERIFY around it would catch.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null QString means "no translation", so every other text falls back to its source.
        if (qstrcmp(context, "ActivityFeed") == 0 && qstrcmp(sourceText, "Serial line %1 lost") == 0)
            return QStringLiteral("Seriële lijn %1 verloren");
        return QString();
    }
};

} // namespace

class TestActivityFeed final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newestFirstAndOnlyTheLastFew();
    void lineShowsTimeAndTooltipTheWholeText();
    void eachEventIsALogLineOfItsSeverity();
    void logKeepsTheTextAsWrittenWhileTheListIsTranslated();
    void statusLine_data();
    void statusLine();
    void serialLineOpenedFailedAndLost();
    void databaseDownWithHeatsWaitingAndBack();
    void refusalIsToldOnceForEachReason();
    void statusChangeIsSignalledOnceAndOnlyOnChange();
};

void TestActivityFeed::newestFirstAndOnlyTheLastFew()
{
    // Room for three events: after five adds only events 5, 4 and 3 remain, newest in row 0.
    ActivityLog log(3);
    for (int i = 1; i <= 5; ++i) {
        expectLogLine(ActivitySeverity::Info, QStringLiteral("event %1").arg(i));
        log.add(QStringLiteral("event %1").arg(i), ActivitySeverity::Info);
    }
    QCOMPARE(textsOf(log), (QStringList{QStringLiteral("event 5"), QStringLiteral("event 4"),
                                        QStringLiteral("event 3")}));
    // Rows past the end or below zero give an event with an empty text rather than failing.
    QCOMPARE(log.eventAt(3).text, QString());
    QCOMPARE(log.eventAt(-1).text, QString());
}

void TestActivityFeed::lineShowsTimeAndTooltipTheWholeText()
{
    ActivityLog log;
    const QString text = QStringLiteral("Start list 3/1/2 sent, 8 runners");
    expectLogLine(ActivitySeverity::Info, text);
    // With a fixed time the display text is "hh:mm:ss", two spaces, then the text; the tooltip
    // puts the date before the time.
    log.add(text, ActivitySeverity::Info, QDateTime(QDate(2026, 6, 13), QTime(10, 15, 2)));
    const QModelIndex row = log.index(0);
    QCOMPARE(log.data(row, Qt::DisplayRole).toString(), QStringLiteral("10:15:02  ") + text);
    QCOMPARE(log.data(row, Qt::ToolTipRole).toString(), QStringLiteral("2026-06-13 10:15:02  ") + text);
    QCOMPARE(log.data(row, ActivityLog::TextRole).toString(), text);
    // Only row 0 exists, so row 1 gives an invalid QVariant.
    QCOMPARE(log.data(log.index(1), Qt::DisplayRole), QVariant());
}

void TestActivityFeed::eachEventIsALogLineOfItsSeverity()
{
    ActivityLog log;
    QSignalSpy added(&log, &ActivityLog::eventAdded);
    expectLogLine(ActivitySeverity::Warning, QStringLiteral("Results 1/1/2: bib 99 matches nobody"));
    log.add(QStringLiteral("Results 1/1/2: bib 99 matches nobody"), ActivitySeverity::Warning);
    expectLogLine(ActivitySeverity::Info, QStringLiteral("Results 1/1/2: 4 stored"));
    log.add(QStringLiteral("Results 1/1/2: 4 stored"), ActivitySeverity::Info);
    QCOMPARE(added.size(), 2);
    // The warning was added first, so it sits in row 1 below the newer info line.
    QCOMPARE(log.data(log.index(1), ActivityLog::SeverityRole).toInt(), int(ActivitySeverity::Warning));
    QCOMPARE(log.data(log.index(0), ActivityLog::SeverityRole).toInt(), int(ActivitySeverity::Info));
}

// The log is read by support in any language; the officials read the list.
void TestActivityFeed::logKeepsTheTextAsWrittenWhileTheListIsTranslated()
{
    // Installed before the feed exists and removed at the end, so no other test sees Dutch.
    OneLineTranslator dutch;
    QVERIFY(QCoreApplication::installTranslator(&dutch));
    ActivityFeed feed;
    expectLogLine(ActivitySeverity::Info, QStringLiteral("Serial line ttyUSB0 open"));
    feed.onSerialPortOpened(QStringLiteral("ttyUSB0"), true);
    expectLogLine(ActivitySeverity::Warning, QStringLiteral("Serial line ttyUSB0 lost"));
    feed.onSerialPortOpened(QStringLiteral("ttyUSB0"), false);
    const ActivityLog &log = *feed.log();
    // eventAt() keeps the source text that went to the log, while TextRole returns the
    // translation.
    QCOMPARE(log.eventAt(0).text, QStringLiteral("Serial line ttyUSB0 lost"));
    QCOMPARE(log.data(log.index(0), ActivityLog::TextRole).toString(), QStringLiteral("Seriële lijn ttyUSB0 verloren"));
    QVERIFY(log.data(log.index(0), Qt::DisplayRole).toString().endsWith(QStringLiteral("  Seriële lijn ttyUSB0 verloren")));
    QVERIFY(log.data(log.index(0), Qt::ToolTipRole).toString().endsWith(QStringLiteral("  Seriële lijn ttyUSB0 verloren")));
    // A line without translation shows as written.
    QCOMPARE(log.data(log.index(1), ActivityLog::TextRole).toString(), QStringLiteral("Serial line ttyUSB0 open"));
    // Once the translator is gone TextRole shows the source again, so the list translates when
    // read, not when the event is added.
    QCoreApplication::removeTranslator(&dutch);
    QCOMPARE(log.data(log.index(0), ActivityLog::TextRole).toString(), QStringLiteral("Serial line ttyUSB0 lost"));
}

void TestActivityFeed::statusLine_data()
{
    using Line = BridgeStatus::SerialLine;
    using Database = BridgeStatus::Database;
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("database");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("attention");

    // Enum values travel as int and are cast back in statusLine(). None of the rows shows the port
    // name in the text, and attention is set in each row with a lost line, an unreachable database
    // or a heat waiting.
    QTest::newRow("at start") << int(Line::NoPort) << QString() << int(Database::NoServer) << 0
                              << QStringLiteral("Serial: no port \u00b7 Database: no server \u00b7 nothing waiting")
                              << false;
    QTest::newRow("all well")
        << int(Line::Open) << QStringLiteral("/tmp/velmora-demo.x1y2/bridge-line") << int(Database::Connected) << 0
        << QStringLiteral("Serial open \u00b7 Database connected \u00b7 nothing waiting") << false;
    QTest::newRow("database down, one heat waiting")
        << int(Line::Open) << QStringLiteral("ttyUSB0") << int(Database::Unreachable) << 1
        << QStringLiteral("Serial open \u00b7 Database unreachable \u00b7 1 heat waiting") << true;
    QTest::newRow("heats waiting while connected")
        << int(Line::Open) << QStringLiteral("ttyUSB0") << int(Database::Connected) << 3
        << QStringLiteral("Serial open \u00b7 Database connected \u00b7 3 heats waiting") << true;
    QTest::newRow("line lost")
        << int(Line::Lost) << QStringLiteral("/dev/ttyUSB0") << int(Database::Connecting) << 0
        << QStringLiteral("Serial line lost \u00b7 Database connecting \u00b7 nothing waiting") << true;
}

void TestActivityFeed::statusLine()
{
    QFETCH(int, line);
    QFETCH(QString, port);
    QFETCH(int, database);
    QFETCH(int, waiting);
    QFETCH(QString, text);
    QFETCH(bool, attention);

    BridgeStatus status;
    // Each setter is called once, in this order, on a fresh status for every row.
    status.setSerialLine(BridgeStatus::SerialLine(line), port);
    status.setDatabase(BridgeStatus::Database(database));
    status.setWaitingHeats(waiting);
    QCOMPARE(status.text(), text);
    QCOMPARE(status.needsAttention(), attention);
}

void TestActivityFeed::serialLineOpenedFailedAndLost()
{
    ActivityFeed feed;
    // A port that was never open and fails to open is NotOpen, not Lost.
    QTest::ignoreMessage(QtWarningMsg, "Serial line /dev/ttyS9 cannot be opened");
    feed.onSerialPortOpened(QStringLiteral("/dev/ttyS9"), false);
    QCOMPARE(feed.status().serialLine(), BridgeStatus::SerialLine::NotOpen);

    QTest::ignoreMessage(QtInfoMsg, "Serial line /dev/ttyUSB0 open");
    feed.onSerialPortOpened(QStringLiteral("/dev/ttyUSB0"), true);
    QCOMPARE(feed.status().serialLine(), BridgeStatus::SerialLine::Open);

    // The same port reported not open: the adapter was pulled.
    QTest::ignoreMessage(QtWarningMsg, "Serial line /dev/ttyUSB0 lost");
    // After it was open, the same port reported not open is Lost and logged as a warning.
    feed.onSerialPortOpened(QStringLiteral("/dev/ttyUSB0"), false);
    QCOMPARE(feed.status().serialLine(), BridgeStatus::SerialLine::Lost);

    // Three rows, newest first: the lost warning, the open line, then the failed open.
    QCOMPARE(feed.log()->eventAt(0).severity, ActivitySeverity::Warning);
    QCOMPARE(feed.log()->eventAt(1).severity, ActivitySeverity::Info);
    QCOMPARE(feed.log()->rowCount(), 3);
}

// Both connections of the bridge meet the same refusal at each attempt: one
// line and one tray message for it, again only for another reason, another
// server, or after a connection opened.
void TestActivityFeed::refusalIsToldOnceForEachReason()
{
    ActivityFeed feed;
    QSignalSpy notifications(&feed, &ActivityFeed::notification);
    // The chosen server's name appears in the refusal and connected lines below.
    feed.onServerChosen(QStringLiteral("db:5432"));
    const QString untrusted = QStringLiteral("the server's certificate is not signed by the certificate authority");
    expectLogLine(ActivitySeverity::Warning, QStringLiteral("Database db:5432 refused the connection: ") + untrusted);
    feed.onDatabaseRefused(TranslatableText::plain(untrusted));
    // The same reason a second time gives no log line (none is expected) and no second
    // notification.
    feed.onDatabaseRefused(TranslatableText::plain(untrusted));
    QCOMPARE(notifications.size(), 1);
    // Notification arguments are the text at 0 and the severity at 1.
    QCOMPARE(notifications.at(0).at(1).value<ActivitySeverity>(), ActivitySeverity::Warning);

    const QString password = QStringLiteral("the server refused the password of user test");
    expectLogLine(ActivitySeverity::Warning, QStringLiteral("Database db:5432 refused the connection: ") + password);
    // A different reason is told again, with its own line and notification.
    feed.onDatabaseRefused(TranslatableText::plain(password));
    QCOMPARE(notifications.size(), 2);

    expectLogLine(ActivitySeverity::Info, QStringLiteral("Database connected (db:5432)"));
    // Going through connected and then unreachable makes the earlier reason news again.
    feed.onDatabaseReachable(true);
    expectLogLine(ActivitySeverity::Warning, QStringLiteral("Database unreachable"));
    feed.onDatabaseReachable(false);
    expectLogLine(ActivitySeverity::Warning, QStringLiteral("Database db:5432 refused the connection: ") + password);
    feed.onDatabaseRefused(TranslatableText::plain(password));
    QCOMPARE(notifications.size(), 3);
    // The newest line is the repeated refusal.
    QCOMPARE(textsOf(*feed.log()).constFirst(), QStringLiteral("Database db:5432 refused the connection: ") + password);
}

void TestActivityFeed::databaseDownWithHeatsWaitingAndBack()
{
    ActivityFeed feed;
    QSignalSpy notifications(&feed, &ActivityFeed::notification);
    feed.onServerChosen(QStringLiteral("Stadium database"));
    QTest::ignoreMessage(QtInfoMsg, "Database connected (Stadium database)");
    // The status line starts at Connecting, so the first reachable report is news and logs a line.
    feed.onDatabaseReachable(true);
    feed.onDatabaseReachable(true); // no news, no line

    QTest::ignoreMessage(QtWarningMsg, "Database unreachable");
    // Losing the database logs a warning but raises no notification by itself; the only one
    // counted comes with the waiting heat.
    feed.onDatabaseReachable(false);
    QTest::ignoreMessage(QtWarningMsg, "Database unreachable: 1 heat waiting");
    feed.onWaitingHeatsChanged(1);
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications.at(0).at(0).value<TranslatableText>().source(), QStringLiteral("Database unreachable: 1 heat waiting"));
    QTest::ignoreMessage(QtWarningMsg, "Database unreachable: 2 heats waiting");
    // A changed count while still unreachable logs its own line but raises no second notification.
    feed.onWaitingHeatsChanged(2);
    // One message for the trouble, not one per heat.
    QCOMPARE(notifications.size(), 1);
    QVERIFY(feed.status().text().endsWith(QStringLiteral("Database unreachable \u00b7 2 heats waiting")));

    QTest::ignoreMessage(QtInfoMsg, "Database connected (Stadium database)");
    // Reconnecting logs a line again, with the server name chosen earlier.
    feed.onDatabaseReachable(true);
    feed.onWaitingHeatsChanged(1); // one stored, one still waiting: no line
    QTest::ignoreMessage(QtInfoMsg, "Waiting heats stored");
    // The count reaching zero after the database is back gives an info line and a notification,
    // and the status needs no attention any more.
    feed.onWaitingHeatsChanged(0);
    QCOMPARE(notifications.size(), 2);
    QCOMPARE(notifications.at(1).at(0).value<TranslatableText>().source(), QStringLiteral("Waiting heats stored"));
    QCOMPARE(notifications.at(1).at(1).value<ActivitySeverity>(), ActivitySeverity::Info);
    QVERIFY(!feed.status().needsAttention());

    // Newest first: the change from two heats to one added no line between these two.
    QCOMPARE(feed.log()->eventAt(0).text, QStringLiteral("Waiting heats stored"));
    QCOMPARE(feed.log()->eventAt(1).text, QStringLiteral("Database connected (Stadium database)"));
}

void TestActivityFeed::statusChangeIsSignalledOnceAndOnlyOnChange()
{
    ActivityFeed feed;
    QSignalSpy changed(&feed, &ActivityFeed::statusChanged);
    // Two choices, one statusChanged: the status text reads "Database connecting" whatever the
    // server is called, so the second choice changes nothing.
    feed.onServerChosen(QStringLiteral("A"));
    feed.onServerChosen(QStringLiteral("B"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(changed.at(0).at(0).toString().contains(QStringLiteral("Database connecting")));
    QTest::ignoreMessage(QtInfoMsg, "Start list 3/1/2 sent, 8 runners");
    // A command outcome is logged but leaves the status line alone.
    feed.onCommandOutcome(TranslatableText::plain(QStringLiteral("Start list 3/1/2 sent, 8 runners")), ActivitySeverity::Info);
    QCOMPARE(changed.size(), 1);
    // Zero waiting heats when none were waiting is no change.
    feed.onWaitingHeatsChanged(0);
    QCOMPARE(changed.size(), 1);
}

// A core application without a GUI; installTranslator() in the translation test needs an
// application object.
QTEST_GUILESS_MAIN(TestActivityFeed)
#include "tst_activityfeed.moc"
