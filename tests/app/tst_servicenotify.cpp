// The real program as a service tells its service manager how it is, through
// a notification socket of the test's own in the place of systemd's
// ($NOTIFY_SOCKET, $WATCHDOG_USEC): ready once its line is tried and its
// competition chosen, its state in one line whenever that changes (and only
// then), and the watchdog fed by its main loop also while the database
// server hangs in the middle of a statement.

#include "meetingfixture.h"
#include "programprocess.h"
#include "pseudoterminal.h"
#include "stoppedprocesses.h"
#include "tablelock.h"
#include "testdatabase.h"
#include "wirepacket.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);
// How long the service manager waits for the watchdog: the program says it
// runs every half of it.
constexpr int kWatchdogTimeoutMs = 2000;
const QString kDot = QStringLiteral(" \u00b7 ");

// Results for the eight runners of the meeting's heat 2 of round 1 of event 3.
QByteArray resultsOfEight()
{
    QByteArray data = "3,1,2,x,x,+0.8M/S,x\r";
    for (int i = 1; i <= 8; ++i)
        data += QStringLiteral("%1,Runner,%2,Team,x,x,x,10.0%1\r")
                    .arg(QString::number(i), QString::number(300 + i))
                    .toLatin1();
    return data;
}

// systemd's side of the notification socket: a datagram socket that keeps
// every message with the moment it came, while the event loop runs.
class NotifySocket final
{
public:
    struct Message
    {
        qint64 atMs;
        QByteArray text;
    };

    explicit NotifySocket(const QString &path)
        : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = path.toLocal8Bit();
        if (m_fd < 0 || encoded.size() >= qsizetype(sizeof(address.sun_path)))
            return;
        qstrncpy(address.sun_path, encoded.constData(), sizeof(address.sun_path));
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            return;
        m_bound = true;
        m_clock.start();
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readAll(); });
    }
    ~NotifySocket()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NotifySocket(const NotifySocket &) = delete;
    NotifySocket &operator=(const NotifySocket &) = delete;

    bool isBound() const { return m_bound; }
    QString path() const { return m_path; }
    qint64 nowMs() const { return m_clock.elapsed(); }
    const QList<Message> &messages() const { return m_messages; }

    // The assignments of one kind ("STATUS"), in the order they came, each
    // message's own.
    QStringList values(const QByteArray &name) const
    {
        QStringList found;
        for (const Message &message : m_messages) {
            for (const QByteArray &line : message.text.split('\n')) {
                if (line.startsWith(name + '='))
                    found << QString::fromUtf8(line.mid(name.size() + 1));
            }
        }
        return found;
    }
    // The message that said READY=1, empty until one did.
    QByteArray readyMessage() const
    {
        for (const Message &message : m_messages) {
            if (message.text.split('\n').contains("READY=1"))
                return message.text;
        }
        return {};
    }
    // The last status told up to and with READY=1.
    QString statusWhenReady() const
    {
        QString status;
        for (const Message &message : m_messages) {
            const QList<QByteArray> lines = message.text.split('\n');
            for (const QByteArray &line : lines) {
                if (line.startsWith("STATUS="))
                    status = QString::fromUtf8(line.mid(7));
            }
            if (lines.contains("READY=1"))
                return status;
        }
        return {};
    }
    QString lastStatus() const
    {
        const QStringList statuses = values("STATUS");
        return statuses.isEmpty() ? QString() : statuses.constLast();
    }
    int watchdogsSince(qint64 fromMs) const
    {
        int count = 0;
        for (const Message &message : m_messages)
            count += message.atMs >= fromMs && message.text == "WATCHDOG=1";
        return count;
    }

private:
    void readAll()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t size = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (size < 0)
                return;
            m_messages.append({m_clock.elapsed(), QByteArray(buffer, qsizetype(size))});
        }
    }

    const QString m_path;
    int m_fd = -1;
    bool m_bound = false;
    QElapsedTimer m_clock;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<Message> m_messages;
};

// The program's statements the server keeps waiting for a table lock: every
// waiting session of the login but the test's own.
QList<qint64> backendsWaitingOnALock()
{
    QList<qint64> pids;
    const QStringList rows = TestDatabase::rows(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE usename = 'test' AND wait_event_type = 'Lock' "
        "AND pid <> pg_backend_pid()"));
    for (const QString &pid : rows)
        pids << pid.toLongLong();
    return pids;
}

// A loopback port nothing listens on: connections to it are refused at once.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class TestServiceNotify final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void readyOnceTheLineIsTriedAndTheChoicesMade_data();
    void readyOnceTheLineIsTriedAndTheChoicesMade();
    void statusFollowsTheHeatsAndIsToldOnlyWhenItChanges();
    void watchdogFedByTheMainLoopWhileTheDatabaseHangs();

private:
    std::unique_ptr<ProgramProcess> start(const QStringList &arguments);
    QString databaseServer() const
    {
        return QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port()));
    }
    QStringList serviceArguments(const QString &port, const QString &server) const;

    QTemporaryDir m_dir;
    PseudoTerminal m_line;
    MeetingFixture m_meeting;
    std::unique_ptr<NotifySocket> m_socket;
    int m_runs = 0;
};

void TestServiceNotify::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(m_dir.isValid());
    QVERIFY(m_line.isValid());
}

void TestServiceNotify::init()
{
    QVERIFY(TestDatabase::clear());
    m_meeting = MeetingFixture::create(QStringLiteral("Indoor meeting"));
    QVERIFY(m_meeting.competition != 0);
    m_meeting.addEightRunners();
    while (!m_line.read(200).isEmpty()) {
    }
    m_socket = std::make_unique<NotifySocket>(m_dir.filePath(QStringLiteral("notify-%1").arg(++m_runs)));
    QVERIFY(m_socket->isBound());
}

QStringList TestServiceNotify::serviceArguments(const QString &port, const QString &server) const
{
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--port"), port,
                          QStringLiteral("--competition"), QString::number(m_meeting.competition),
                          QStringLiteral("--journal"),
                          m_dir.filePath(QStringLiteral("journal-%1.sqlite").arg(m_runs))};
    if (!server.isEmpty())
        arguments << QStringLiteral("--server") << server;
    return arguments;
}

std::unique_ptr<ProgramProcess> TestServiceNotify::start(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), m_socket->path());
    environment.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(kWatchdogTimeoutMs * 1000));
    return std::make_unique<ProgramProcess>(kProgram, arguments, environment);
}

void TestServiceNotify::readyOnceTheLineIsTriedAndTheChoicesMade_data()
{
    QTest::addColumn<QString>("port");   // empty: the test's pseudo-terminal
    QTest::addColumn<QString>("server"); // "database", "refusing" or empty: discovery
    QTest::addColumn<QString>("status"); // the status READY=1 comes with
    QTest::addColumn<QByteArray>("logged"); // said in the log before

    const QString port = QStringLiteral("pts/\\d+");
    const QString database = QStringLiteral("127\\.0\\.0\\.1:\\d+");
    QTest::newRow("line open, competition checked in the database")
        << QString() << QStringLiteral("database")
        << QStringLiteral("Line %1 open · database %2 connected · 0 heats waiting").arg(port, database)
        << QByteArray("competition %1 session 0");
    QTest::newRow("line that cannot be opened")
        << QStringLiteral("/dev/velmora-no-such-line") << QStringLiteral("database")
        << QStringLiteral("Line velmora-no-such-line cannot be opened · database %1 connected · 0 heats waiting")
               .arg(database)
        << QByteArray("competition %1 session 0");
    QTest::newRow("database that refuses connections: the competition given is served meanwhile")
        << QString() << QStringLiteral("refusing")
        << QStringLiteral("Line %1 open · database unreachable since \\d\\d:\\d\\d · 0 heats waiting").arg(port)
        << QByteArray("the database cannot be reached: its lists are asked for again");
    QTest::newRow("no server answers the discovery")
        << QString() << QString()
        << QStringLiteral("Line %1 open · no database server yet · 0 heats waiting").arg(port)
        << QByteArray("serial line open");
}

void TestServiceNotify::readyOnceTheLineIsTriedAndTheChoicesMade()
{
    QFETCH(QString, port);
    QFETCH(QString, server);
    QFETCH(QString, status);
    QFETCH(QByteArray, logged);

    const QString serverArgument = server == QLatin1String("database")
        ? databaseServer()
        : server == QLatin1String("refusing") ? QStringLiteral("127.0.0.1:%1").arg(closedPort()) : QString();
    const auto program = start(serviceArguments(port.isEmpty() ? m_line.slavePath() : port, serverArgument));
    VERIFY_SHOWING_ERRORS(*program, program->waitForStarted());
    // Discovery listens 10 s before it gives up on an answer.
    QTRY_VERIFY_WITH_TIMEOUT(!m_socket->readyMessage().isEmpty() || !program->isRunning(), 30000);
    VERIFY_SHOWING_ERRORS(*program, !m_socket->readyMessage().isEmpty());

    // The status as it stood when READY=1 came, told before or with it.
    const QString statusWhenReady = m_socket->statusWhenReady();
    const QRegularExpression expected(QStringLiteral("^%1$").arg(status));
    QVERIFY2(expected.match(statusWhenReady).hasMatch(), qPrintable(statusWhenReady));
    const QByteArray loggedText = logged.replace("%1", QByteArray::number(m_meeting.competition));
    VERIFY_SHOWING_ERRORS(*program, program->errors().contains(loggedText));
    // Said once.
    QCOMPARE(m_socket->values("READY").size(), 1);
}

void TestServiceNotify::statusFollowsTheHeatsAndIsToldOnlyWhenItChanges()
{
    const auto program = start(serviceArguments(m_line.slavePath(), databaseServer()));
    VERIFY_SHOWING_ERRORS(*program, program->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!m_socket->readyMessage().isEmpty() || !program->isRunning(), 30000);
    VERIFY_SHOWING_ERRORS(*program, !m_socket->readyMessage().isEmpty());

    m_line.write(packet("REM", resultsOfEight()));
    QVERIFY(m_line.read(15000, "\x04").contains("RER\x02OK"));
    static const QRegularExpression stored(
        QStringLiteral("^Line pts/\\d+ open · database 127\\.0\\.0\\.1:\\d+ connected · 0 heats waiting · "
                       "last: Results 3/1/2 stored \\d\\d:\\d\\d:\\d\\d$"));
    QTRY_VERIFY2_WITH_TIMEOUT(stored.match(m_socket->lastStatus()).hasMatch(), qPrintable(m_socket->lastStatus()),
                              10000);

    // The status is told when it changes, never the same twice running.
    const QStringList statuses = m_socket->values("STATUS");
    for (qsizetype i = 1; i < statuses.size(); ++i)
        QVERIFY2(statuses.at(i) != statuses.at(i - 1), qPrintable(statuses.at(i)));
    // Nothing but the program's own words.
    for (const NotifySocket::Message &message : m_socket->messages())
        QVERIFY2(message.text == "WATCHDOG=1" || message.text.startsWith("STATUS=")
                     || message.text == "READY=1" || message.text.startsWith("READY=1\nSTATUS="),
                 message.text.constData());
}

// The engine waits on a statement of a server that froze in the middle of
// it, until the bridge gives it up (12 s, then 3 s more to drop the
// connection). All that while the main loop goes on saying that it runs:
// the watchdog is fed by it, not by the database's thread, so a hung server
// never gets the bridge restarted.
void TestServiceNotify::watchdogFedByTheMainLoopWhileTheDatabaseHangs()
{
    const auto program = start(serviceArguments(m_line.slavePath(), databaseServer()));
    VERIFY_SHOWING_ERRORS(*program, program->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!m_socket->readyMessage().isEmpty() || !program->isRunning(), 30000);
    VERIFY_SHOWING_ERRORS(*program, !m_socket->readyMessage().isEmpty());
    // Fed at half the time the manager waits.
    QTRY_VERIFY_WITH_TIMEOUT(m_socket->watchdogsSince(0) >= 2, 10 * kWatchdogTimeoutMs);

    TableLock lock(QStringLiteral("LOCK TABLE photofinishresults IN ACCESS EXCLUSIVE MODE"));
    QVERIFY(lock.isHeld());
    m_line.write(packet("REM", resultsOfEight()));
    QTRY_VERIFY_WITH_TIMEOUT(!backendsWaitingOnALock().isEmpty(), 15000);
    StoppedProcesses frozen(backendsWaitingOnALock());
    QTRY_VERIFY_WITH_TIMEOUT(frozen.allStopped(), 5000);
    const qint64 frozenAtMs = m_socket->nowMs();

    // The engine gives the heat up to the journal only after the cancel
    // went unanswered and the connection was dropped.
    QTRY_VERIFY2_WITH_TIMEOUT(m_socket->lastStatus().contains(QStringLiteral(" · 1 heat waiting")),
                              qPrintable(m_socket->lastStatus()), 60000);
    const qint64 hungMs = m_socket->nowMs() - frozenAtMs;
    const int fed = m_socket->watchdogsSince(frozenAtMs);
    qInfo("the engine waited %lld ms on the frozen server; the main loop fed the watchdog %d times meanwhile",
          hungMs, fed);
    QVERIFY2(hungMs >= 10000, qPrintable(QStringLiteral("%1 ms").arg(hungMs)));
    // About once a second; a third of that leaves room for a busy machine.
    QVERIFY2(fed >= int(hungMs / kWatchdogTimeoutMs / 2 / 3) && fed >= 3, qPrintable(QString::number(fed)));
    VERIFY_SHOWING_ERRORS(*program, program->isRunning());

    // The server back: the heat that waited goes in, and the status says so.
    frozen.resume();
    lock.release();
    static const QRegularExpression stored(QStringLiteral(" · 0 heats waiting · last: Results 3/1/2 stored "));
    QTRY_VERIFY2_WITH_TIMEOUT(stored.match(m_socket->lastStatus()).hasMatch(), qPrintable(m_socket->lastStatus()),
                              60000);
}

QTEST_GUILESS_MAIN(TestServiceNotify)
#include "tst_servicenotify.moc"
