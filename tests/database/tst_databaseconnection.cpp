#include "database/databaseconnection.h"
#include "statementlog.h"
#include "stoppedprocesses.h"
#include "testdatabase.h"

#include <QScopeGuard>
#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// The statement time-out for the cases that wait for it or for the deadline
// after it, so they do not wait out the real ten seconds; one case checks that
// the real one is what the server is told.
constexpr std::chrono::milliseconds kShortStatementTimeout{1000};

// The one connection of the program against a real server: when it opens,
// when it keeps its handle, how it comes back after the server went away, and
// how long an unreachable server may hold up a command.
class TestDatabaseConnection final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    // Must run first: the record is created once per process.
    void creationOpensNothingAndGivesOneRecord();
    void databaseOpensOnDemandAndKeepsAnOpenHandle();
    void setHostReopensForTheSameHost();
    void statementAfterAServerRestartReconnects();
    void statementWhileTheServerIsDownFailsAndTheServerIsUsedWhenBack();
    void wrongPasswordGivesNoRows();
    void failingStatementKeepsTheConnection_data();
    void failingStatementKeepsTheConnection();
    void keptStatementDoesNotReuseOldValues();
    void keptStatementPreparedAgainWhenItsViewChanges();
    void unreachableServerCostsOneTimeoutPerCommand();
    void statementBlockedByAnotherProgramGivesUp();
    void stalledConnectionGivesUpInsteadOfHanging();
    void statementTimeoutIsSetAfterOpeningNotAtStartUp();
    void callTheServerDoesNotFinishEndsByTheDeadline_data();
    void callTheServerDoesNotFinishEndsByTheDeadline();
    void abandonEndsTheCallUnderWayAndBeginsNothing_data();
    void abandonEndsTheCallUnderWayAndBeginsNothing();

private:
    static int backendPid();
    static bool backendIsGone(int pid);
    static void pointAtTestServer();
    static QSqlDatabase defaultRegistration();
};

void TestDatabaseConnection::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(TestDatabase::fixture().isOpen());
    // The server logs the program's statements (in its log, "[pid]" of the backend).
    QVERIFY(TestDatabase::execAsSuperuser(QStringLiteral("ALTER ROLE test SET log_statement = 'all'")));
}

void TestDatabaseConnection::init()
{
    // Each case leaves the record pointed at the test cluster with the right login.
    if (QByteArray(QTest::currentTestFunction()) != "creationOpensNothingAndGivesOneRecord")
        pointAtTestServer();
}

int TestDatabaseConnection::backendPid()
{
    return TestDatabase::programConnection()->run(QStringLiteral("SELECT pg_backend_pid()"))
        .value(0, 0).toInt();
}

bool TestDatabaseConnection::backendIsGone(int pid)
{
    return TestDatabase::scalar(
               QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1")
                   .arg(QString::number(pid)))
               .toInt()
        == 0;
}

void TestDatabaseConnection::pointAtTestServer()
{
    DatabaseConnection *connection = TestDatabase::programConnection();
    connection->setUserName(QStringLiteral("test"));
    connection->setPassword(QStringLiteral("wirf"));
    connection->setDatabaseName(QStringLiteral("velmora"));
    connection->setPort(TestDatabase::port());
}

QSqlDatabase TestDatabaseConnection::defaultRegistration()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

void TestDatabaseConnection::creationOpensNothingAndGivesOneRecord()
{
    // Several threads asking at once must still get one record.
    constexpr int kThreads = 8;
    std::vector<DatabaseConnection *> seen(kThreads, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&seen, &go, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[size_t(i)] = TestDatabase::programConnection();
        });
    }
    go.store(true);
    for (std::thread &thread : threads)
        thread.join();

    DatabaseConnection *connection = TestDatabase::programConnection();
    QVERIFY(connection != nullptr);
    for (DatabaseConnection *fromThread : seen)
        QCOMPARE(fromThread, connection);
    QCOMPARE(TestDatabase::programConnection(), connection);

    QVERIFY2(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)),
             "creating the record registered a connection");
    QCOMPARE(connection->hostName(), QStringLiteral("127.0.0.1"));
    QCOMPARE(connection->userName(), QStringLiteral("test"));
    QCOMPARE(connection->password(), QStringLiteral("wirf"));
    QCOMPARE(connection->databaseName(), QStringLiteral("velmora"));
    QCOMPARE(connection->port(), 5432);
}

void TestDatabaseConnection::databaseOpensOnDemandAndKeepsAnOpenHandle()
{
    DatabaseConnection *connection = TestDatabase::programConnection();
    QVERIFY(connection->database().isOpen());
    QCOMPARE(connection->database().driverName(), QStringLiteral("QPSQL"));
    QCOMPARE(connection->database().connectionName(),
             QLatin1String(QSqlDatabase::defaultConnection));

    const int pid = backendPid();
    QVERIFY(pid > 0);
    QVERIFY(connection->database().isOpen());
    QVERIFY(connection->database().isOpen());
    QCOMPARE(backendPid(), pid);
    QVERIFY(!backendIsGone(pid));
}

void TestDatabaseConnection::setHostReopensForTheSameHost()
{
    DatabaseConnection *connection = TestDatabase::programConnection();
    const int before = backendPid();
    QVERIFY(before > 0);

    connection->setHost(connection->hostName());

    QVERIFY(defaultRegistration().isOpen());
    const int after = backendPid();
    QVERIFY(after > 0);
    QVERIFY(after != before);
    // The old connection is closed, not left behind on the server.
    QTRY_VERIFY(backendIsGone(before));
}

void TestDatabaseConnection::statementAfterAServerRestartReconnects()
{
    const int before = backendPid();
    QVERIFY(before > 0);

    QVERIFY(TestDatabase::cluster(QStringLiteral("restart")));

    const StatementResult result =
        TestDatabase::programConnection()->run(QStringLiteral("SELECT pg_backend_pid()"));
    QVERIFY(result.ok);
    QCOMPARE(result.size(), 1);
    QVERIFY(result.value(0, 0).toInt() > 0);
    QVERIFY(result.value(0, 0).toInt() != before);
}

void TestDatabaseConnection::statementWhileTheServerIsDownFailsAndTheServerIsUsedWhenBack()
{
    DatabaseConnection *connection = TestDatabase::programConnection();
    QVERIFY(backendPid() > 0);
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));

    QElapsedTimer timer;
    timer.start();
    const StatementResult whileDown = connection->run(QStringLiteral("SELECT 1"));
    QVERIFY(!whileDown.ok);
    QVERIFY(whileDown.isEmpty());
    QVERIFY2(timer.elapsed() < 2000, "a refused connection must fail at once");

    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QTest::qWait(DatabaseConnection::kReopenPauseMs + 200);

    // No operator action: the next statement finds the server again.
    const StatementResult back = connection->run(QStringLiteral("SELECT 1"));
    QVERIFY(back.ok);
    QCOMPARE(back.value(0, 0).toInt(), 1);
}

void TestDatabaseConnection::wrongPasswordGivesNoRows()
{
    DatabaseConnection *connection = TestDatabase::programConnection();
    connection->setPassword(QStringLiteral("falsch"));
    connection->setHost(QStringLiteral("127.0.0.1"));
    QVERIFY(!connection->database().isOpen());

    QTest::qWait(DatabaseConnection::kReopenPauseMs + 100);
    const StatementResult refused =
        connection->run(QStringLiteral("SELECT competitions.id FROM competitions"));
    QVERIFY(!refused.ok);
    QVERIFY(refused.isEmpty());
    QVERIFY(!refused.value(0, 0).isValid());

    connection->setPassword(QStringLiteral("wirf"));
    connection->setHost(QStringLiteral("127.0.0.1"));
    QVERIFY(connection->run(QStringLiteral("SELECT 1")).ok);
}

void TestDatabaseConnection::failingStatementKeepsTheConnection_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("missing table") << QStringLiteral("SELECT id FROM nosuchtable") << QVariantList();
    QTest::newRow("missing column")
        << QStringLiteral("SELECT competitions.nosuchcolumn FROM competitions") << QVariantList();
    QTest::newRow("syntax error") << QStringLiteral("SELEC 1") << QVariantList();
    QTest::newRow("bib of letters cast to a number")
        << QStringLiteral("SELECT CAST(? AS integer)") << QVariantList{QStringLiteral("A12")};
    QTest::newRow("division by zero")
        << QStringLiteral("SELECT 1 / CAST(? AS integer)") << QVariantList{0};
    // Rows come one by one: two arrive before the error does.
    QTest::newRow("failing after its first rows")
        << QStringLiteral("SELECT CASE WHEN g < 3 THEN g ELSE 1 / (g - g) END FROM generate_series(1, CAST(? AS integer)) AS g")
        << QVariantList{5};
    QTest::newRow("fewer values than placeholders")
        << QStringLiteral("SELECT CAST(? AS integer) + CAST(? AS integer) + 1") << QVariantList{1};
    QTest::newRow("more values than placeholders")
        << QStringLiteral("SELECT CAST(? AS integer)") << QVariantList{1, 2};
    QTest::newRow("result function refuses a participation that does not exist")
        << QStringLiteral("SELECT photofinishresult(CAST(? AS integer), CAST(? AS numeric), NULL, "
                          "CAST(? AS varchar), CAST(1 AS smallint), CAST(? AS varchar), 0)")
        << QVariantList{0, 10.52, QStringLiteral("hytek emulator"), QStringLiteral("PHF")};
}

void TestDatabaseConnection::failingStatementKeepsTheConnection()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);

    const int pid = backendPid();
    QVERIFY(pid > 0);

    StatementLog log(TestDatabase::serverLogPath(), '[' + QByteArray::number(pid) + ']');
    QVERIFY(log.mark());
    const StatementResult result = TestDatabase::programConnection()->run(sql, values);
    QVERIFY(!result.ok);
    QVERIFY(result.isEmpty());

    // The error says the server is there: nothing is sent to ask it again.
    const QStringList sent = log.statementsSinceMark();
    QVERIFY2(!sent.contains(QStringLiteral("SELECT 1")), qPrintable(sent.join(QLatin1Char('\n'))));
    // A statement of its own making is no reason to reconnect.
    QCOMPARE(backendPid(), pid);
}

void TestDatabaseConnection::keptStatementDoesNotReuseOldValues()
{
    DatabaseConnection *connection = TestDatabase::programConnection();
    const QString sql = QStringLiteral("SELECT CAST(? AS integer) + CAST(? AS integer)");
    const StatementResult full = connection->run(sql, {1, 2});
    QVERIFY(full.ok);
    QCOMPARE(full.value(0, 0).toInt(), 3);

    // The second value of the first run must not stand in for the missing one.
    const StatementResult short_ = connection->run(sql, {5});
    QVERIFY(!short_.ok);
    QVERIFY(short_.isEmpty());

    const StatementResult again = connection->run(sql, {5, 6});
    QVERIFY(again.ok);
    QCOMPARE(again.value(0, 0).toInt(), 11);
}

void TestDatabaseConnection::keptStatementPreparedAgainWhenItsViewChanges()
{
    // Another program of the family changes a view during the meeting; the
    // statement the program keeps for it must still run, on the same connection.
    QVERIFY(TestDatabase::execAsSuperuser(QStringLiteral(
        "CREATE OR REPLACE VIEW changing_view AS SELECT 1 AS first;"
        " GRANT SELECT ON changing_view TO test")));
    DatabaseConnection *connection = TestDatabase::programConnection();
    const QString sql = QStringLiteral("SELECT * FROM changing_view WHERE first = CAST(? AS integer)");
    const StatementResult before = connection->run(sql, {1});
    QVERIFY(before.ok);
    QCOMPARE(before.rows, QList<QVariantList>{QVariantList{1}});
    const int pid = backendPid();

    QVERIFY(TestDatabase::execAsSuperuser(
        QStringLiteral("CREATE OR REPLACE VIEW changing_view AS SELECT 1 AS first, 'added' AS second")));
    const StatementResult after = connection->run(sql, {1});
    QVERIFY(after.ok);
    QCOMPARE(after.rows, (QList<QVariantList>{QVariantList{1, QStringLiteral("added")}}));
    QCOMPARE(backendPid(), pid);
    QVERIFY(TestDatabase::execAsSuperuser(QStringLiteral("DROP VIEW changing_view")));
}

void TestDatabaseConnection::unreachableServerCostsOneTimeoutPerCommand()
{
    // A server that takes the connection and never says a word, like one
    // behind a pulled cable or a hung machine.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> accepted;
    auto acceptAll = [&silent, &accepted] {
        QCoreApplication::processEvents();
        while (QTcpSocket *socket = silent.nextPendingConnection())
            accepted << socket;
        return accepted.size();
    };

    DatabaseConnection *connection = TestDatabase::programConnection();
    connection->setPort(silent.serverPort());
    constexpr qint64 kBoundMs = 6000;

    QElapsedTimer timer;
    timer.start();
    connection->setHost(QStringLiteral("127.0.0.1"));
    const qint64 openMs = timer.elapsed();
    QVERIFY2(openMs < kBoundMs, qPrintable(QString::number(openMs)));
    QVERIFY2(openMs > 1000, "the attempt should have waited for the silent server");
    QTRY_COMPARE(acceptAll(), 1);

    // database() on a closed handle tries once per call.
    timer.restart();
    QVERIFY(!connection->database().isOpen());
    QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE(acceptAll(), 2);

    // The other statements of the same command do not wait once more.
    timer.restart();
    for (int i = 0; i < 3; ++i) {
        const StatementResult result = connection->run(QStringLiteral("SELECT 1"));
        QVERIFY(!result.ok);
        QVERIFY(result.isEmpty());
    }
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(acceptAll(), 2);

    // The next command, a moment later, tries the server again.
    QTest::qWait(DatabaseConnection::kReopenPauseMs + 200);
    timer.restart();
    const StatementResult later = connection->run(QStringLiteral("SELECT 1"));
    QVERIFY(!later.ok);
    QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE(acceptAll(), 3);

    qDeleteAll(accepted);
    pointAtTestServer();
    connection->setHost(QStringLiteral("127.0.0.1"));
    QVERIFY(connection->run(QStringLiteral("SELECT 1")).ok);
}

void TestDatabaseConnection::statementBlockedByAnotherProgramGivesUp()
{
    // Another program of the family holds a lock on the table for as long as
    // it likes.
    QSqlQuery locker(TestDatabase::fixture());
    QVERIFY(locker.exec(QStringLiteral("BEGIN")));
    QVERIFY(locker.exec(QStringLiteral("LOCK TABLE whatishappening IN ACCESS EXCLUSIVE MODE")));
    DatabaseConnection *connection = TestDatabase::programConnection();
    const auto realTimeOut = qScopeGuard([connection] {
        connection->setStatementTimeout(std::chrono::milliseconds(DatabaseConnection::kStatementTimeoutMs));
        connection->setHost(QStringLiteral("127.0.0.1"));
    });
    connection->setStatementTimeout(kShortStatementTimeout);
    connection->setHost(QStringLiteral("127.0.0.1"));
    const qint64 timeoutMs = kShortStatementTimeout.count();

    QElapsedTimer timer;
    timer.start();
    const StatementResult blocked = connection->run(
        QStringLiteral("INSERT INTO whatishappening (type, data) VALUES (?, ?)"),
        {QStringLiteral("zentravik next event"), QStringLiteral("1;hytek emulator")});
    const qint64 waitedMs = timer.elapsed();
    QVERIFY(locker.exec(QStringLiteral("ROLLBACK")));

    QVERIFY(!blocked.ok);
    QVERIFY2(waitedMs >= timeoutMs - 100, qPrintable(QString::number(waitedMs)));
    // Ended by the server's time-out, before the client's own deadline.
    QVERIFY2(waitedMs < connection->callDeadline().count(), qPrintable(QString::number(waitedMs)));
    // Cancelled, not half done, and the connection is still good.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM whatishappening")).toInt(), 0);
    QVERIFY(TestDatabase::programConnection()->run(QStringLiteral("SELECT 1")).ok);
}

void TestDatabaseConnection::stalledConnectionGivesUpInsteadOfHanging()
{
    // The loopback cannot lose packets here, so check what makes a send that
    // is never acknowledged fail: the options on the program's own socket.
    const StatementResult port =
        TestDatabase::programConnection()->run(QStringLiteral("SELECT inet_client_port()"));
    QVERIFY(port.ok);
    const int localPort = port.value(0, 0).toInt();
    QVERIFY(localPort > 0);

    int found = -1;
    DIR *fds = opendir("/proc/self/fd");
    QVERIFY(fds != nullptr);
    while (dirent *entry = readdir(fds)) {
        const int fd = atoi(entry->d_name);
        sockaddr_in address {};
        socklen_t length = sizeof address;
        if (fd <= 2 || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0
            || address.sin_family != AF_INET || ntohs(address.sin_port) != localPort)
            continue;
        found = fd;
    }
    closedir(fds);
    QVERIFY2(found >= 0, "the program's socket to the server was not found");

    unsigned int userTimeout = 0;
    socklen_t length = sizeof userTimeout;
    QCOMPARE(getsockopt(found, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, &length), 0);
    QCOMPARE(int(userTimeout), DatabaseConnection::kStalledSendTimeoutMs);

    int keepAlive = 0;
    length = sizeof keepAlive;
    QCOMPARE(getsockopt(found, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &length), 0);
    QCOMPARE(keepAlive, 1);

    // A server that vanished while the connection was idle is noticed
    // within about ten seconds.
    const struct
    {
        int option;
        int expected;
    } probes[] = {{TCP_KEEPIDLE, DatabaseConnection::kKeepAliveIdleSeconds},
                  {TCP_KEEPINTVL, DatabaseConnection::kKeepAliveIntervalSeconds},
                  {TCP_KEEPCNT, DatabaseConnection::kKeepAliveProbes}};
    for (const auto &probe : probes) {
        int value = 0;
        length = sizeof value;
        QCOMPARE(getsockopt(found, IPPROTO_TCP, probe.option, &value, &length), 0);
        QCOMPARE(value, probe.expected);
    }
    QVERIFY(DatabaseConnection::kKeepAliveIdleSeconds
                + DatabaseConnection::kKeepAliveProbes * DatabaseConnection::kKeepAliveIntervalSeconds
            <= 12);
}

namespace {

// The start-up parameters a client sends, read by a listener that plays the
// first step of a server (or of a connection pooler in front of one) and
// then hangs up. Encryption requests are declined so the plain start-up follows.
QStringList startUpParameterNames(int listener)
{
    QStringList names;
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0)
        return names;
    auto readFully = [client](char *into, size_t size) {
        size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(client, into + done, size - done);
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
    };
    for (int round = 0; round < 4; ++round) {
        quint32 length = 0;
        if (!readFully(reinterpret_cast<char *>(&length), sizeof length))
            break;
        length = ntohl(length);
        if (length < 8 || length > 10000)
            break;
        QByteArray body(qsizetype(length - 4), '\0');
        if (!readFully(body.data(), size_t(body.size())))
            break;
        const quint32 code = ntohl(*reinterpret_cast<const quint32 *>(body.constData()));
        if (code == 80877103 || code == 80877104) { // SSLRequest, GSSENCRequest
            if (::write(client, "N", 1) != 1)
                break;
            continue;
        }
        const QList<QByteArray> parts = body.mid(4).split('\0');
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            if (!parts.at(i).isEmpty())
                names << QString::fromLatin1(parts.at(i));
        }
        break;
    }
    ::close(client);
    return names;
}

} // namespace

void TestDatabaseConnection::statementTimeoutIsSetAfterOpeningNotAtStartUp()
{
    // Connection poolers refuse a start-up "options" parameter, so the time-out
    // must not travel there.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 1), 0);
    QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);

    QStringList names;
    std::thread server([&names, listener] { names = startUpParameterNames(listener); });
    DatabaseConnection *connection = TestDatabase::programConnection();
    connection->setPort(ntohs(address.sin_port));
    connection->setHost(QStringLiteral("127.0.0.1"));
    server.join();
    ::close(listener);

    QVERIFY2(names.contains(QStringLiteral("user")), qPrintable(names.join(QLatin1Char(' '))));
    QVERIFY2(!names.contains(QStringLiteral("options")), qPrintable(names.join(QLatin1Char(' '))));

    // Against the real server the time-out is in force, also after a reconnect.
    pointAtTestServer();
    connection->setHost(QStringLiteral("127.0.0.1"));
    QCOMPARE(connection->run(QStringLiteral("SELECT current_setting('statement_timeout')")).value(0, 0).toString(),
             QStringLiteral("%1s").arg(DatabaseConnection::kStatementTimeoutMs / 1000));
    // So is the end of a transaction left open by a client that vanished.
    QCOMPARE(connection->run(QStringLiteral("SELECT current_setting('idle_in_transaction_session_timeout')"))
                 .value(0, 0)
                 .toString(),
             QStringLiteral("%1s").arg(DatabaseConnection::kIdleInTransactionTimeoutMs / 1000));
}

void TestDatabaseConnection::callTheServerDoesNotFinishEndsByTheDeadline_data()
{
    QTest::addColumn<QString>("hang");
    QTest::addColumn<bool>("cut");
    // The server's own time-out lifted (as a pooler in front of it may do):
    // the cancel request ends the statement, the connection stays.
    QTest::newRow("the server runs the statement on: cancelled") << QStringLiteral("sleep") << false;
    // The server takes the cancel request, the connection's process never
    // acts on it: the connection is cut.
    QTest::newRow("the connection's server process stopped: cut") << QStringLiteral("backend") << true;
    // Nothing of the server answers, not even the cancel request.
    QTest::newRow("the whole server stopped: cut") << QStringLiteral("server") << true;
}

// A call on a connection whose server hangs ends by the client's own
// deadline, and the next statement works again once the server does.
void TestDatabaseConnection::callTheServerDoesNotFinishEndsByTheDeadline()
{
    QFETCH(QString, hang);
    QFETCH(bool, cut);
    DatabaseConnection *connection = TestDatabase::programConnection();
    const auto realTimeOut = qScopeGuard([connection] {
        connection->setStatementTimeout(std::chrono::milliseconds(DatabaseConnection::kStatementTimeoutMs));
    });
    connection->setStatementTimeout(kShortStatementTimeout);
    connection->setHost(QStringLiteral("127.0.0.1"));
    const qint64 kCancelMs = connection->callDeadline().count();
    const qint64 kCutMs = kCancelMs + DatabaseConnection::kDropAfterCancelMs;
    const int pid = backendPid();
    QVERIFY(pid > 0);
    QList<bool> reachability;
    connection->setReachabilityListener([&reachability](bool reachable) { reachability << reachable; });
    const auto stopListening = qScopeGuard([connection] { connection->setReachabilityListener({}); });

    QString sql = QStringLiteral("SELECT 1");
    std::unique_ptr<StoppedProcesses> frozen;
    if (hang == QLatin1String("sleep")) {
        QVERIFY(connection->run(QStringLiteral("SELECT set_config('statement_timeout', '0', false)")).ok);
        sql = QStringLiteral("SELECT pg_sleep(60)");
    } else {
        const QList<qint64> processes = hang == QLatin1String("backend") ? QList<qint64>{pid}
                                                                         : TestDatabase::serverProcesses();
        QVERIFY(!processes.isEmpty());
        frozen = std::make_unique<StoppedProcesses>(processes);
        QTRY_VERIFY(frozen->allStopped());
    }

    QElapsedTimer timer;
    timer.start();
    const StatementResult hung = connection->run(sql);
    const qint64 tookMs = timer.elapsed();
    qInfo("the statement failed after %lld ms", tookMs);
    if (frozen)
        frozen->resume();
    QVERIFY(!hung.ok);
    QCOMPARE(hung.failure, StatementFailure::NotCompleted);
    QVERIFY2(tookMs >= (cut ? kCutMs : kCancelMs) - 200, qPrintable(QString::number(tookMs)));
    QVERIFY2(tookMs < (cut ? kCutMs + 3000 : kCutMs), qPrintable(QString::number(tookMs)));
    QCOMPARE(reachability, cut ? QList<bool>{false} : QList<bool>{});

    // A cancelled statement leaves the connection as it was; a cut one is
    // replaced by the next statement.
    const int after = backendPid();
    QVERIFY(after > 0);
    QCOMPARE(after != pid, cut);
    QCOMPARE(reachability, cut ? (QList<bool>{false, true}) : QList<bool>{});
    connection->setStatementTimeout(std::chrono::milliseconds(DatabaseConnection::kStatementTimeoutMs));
    connection->setHost(QStringLiteral("127.0.0.1"));   // the server's time-out back in force
}

void TestDatabaseConnection::abandonEndsTheCallUnderWayAndBeginsNothing_data()
{
    QTest::addColumn<bool>("frozen");
    // The server takes the cancel request: the statement ends at once.
    QTest::newRow("statement the server works on: cancelled") << false;
    // The server process does not even take that: the connection is cut.
    QTest::newRow("the connection's server process stopped: cut") << true;
}

// As when the program ends: the connection works on a thread of its own, and
// another thread abandons it while a statement waits on the server. The
// statement gets a moment to finish, is then cancelled (cut when the server
// does not answer even that), and nothing runs or connects afterwards; the
// connection is closed and its registration removed on its own thread.
void TestDatabaseConnection::abandonEndsTheCallUnderWayAndBeginsNothing()
{
    QFETCH(bool, frozen);
    using namespace std::chrono;
    const QString name = QStringLiteral("abandoned-%1").arg(QString::number(frozen));
    std::promise<DatabaseConnection *> made;
    std::promise<StatementResult> sleeping;
    std::promise<std::pair<StatementResult, qint64>> afterwards;   // and how long it took
    std::promise<void> mayEnd;
    std::thread worker([&, mayEnd = mayEnd.get_future()] {
        DatabaseConnection connection(name);
        connection.setSettings(TestDatabase::programSettings());
        // The server's own time-out must not end the statement first.
        connection.run(QStringLiteral("SELECT set_config('statement_timeout', '0', false)"));
        made.set_value(&connection);
        sleeping.set_value(connection.run(QStringLiteral("SELECT pg_sleep(60)")));
        QElapsedTimer timer;
        timer.start();
        const StatementResult next = connection.run(QStringLiteral("SELECT 1"));
        afterwards.set_value({next, timer.elapsed()});
        mayEnd.wait();
    });
    DatabaseConnection *connection = made.get_future().get();
    // However the test ends, the worker is not left waiting on the server.
    auto joinWorker = qScopeGuard([&] {
        connection->abandon();
        mayEnd.set_value();
        worker.join();
    });
    std::future<StatementResult> slept = sleeping.get_future();
    QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::rows(QStringLiteral(
                                  "SELECT pid FROM pg_stat_activity WHERE usename = 'test' "
                                  "AND wait_event = 'PgSleep' AND pid <> pg_backend_pid()")).size(),
                              1, 10000);
    std::unique_ptr<StoppedProcesses> stopped;
    if (frozen) {
        const QStringList sleeper = TestDatabase::rows(QStringLiteral(
            "SELECT pid FROM pg_stat_activity WHERE usename = 'test' AND wait_event = 'PgSleep' "
            "AND pid <> pg_backend_pid()"));
        QCOMPARE(sleeper.size(), 1);
        stopped = std::make_unique<StoppedProcesses>(QList<qint64>{sleeper.constFirst().toLongLong()});
        QTRY_VERIFY(stopped->allStopped());
    }

    QElapsedTimer timer;
    timer.start();
    connection->abandon();
    QVERIFY(connection->isAbandoned());
    QVERIFY2(slept.wait_for(seconds(30)) == std::future_status::ready, "the statement did not end");
    const qint64 tookMs = timer.elapsed();
    qInfo("the statement ended %lld ms after abandon()", tookMs);
    if (stopped)
        stopped->resume();
    const StatementResult result = slept.get();
    QVERIFY(!result.ok);
    QCOMPARE(result.failure, StatementFailure::NotCompleted);
    constexpr qint64 kCancelMs = DatabaseConnection::kExitCancelAfterMs;
    constexpr qint64 kCutMs = kCancelMs + DatabaseConnection::kExitDropAfterMs;
    QVERIFY2(tookMs >= (frozen ? kCutMs : kCancelMs) - 100, qPrintable(QString::number(tookMs)));
    QVERIFY2(tookMs < (frozen ? kCutMs + 2000 : kCutMs), qPrintable(QString::number(tookMs)));

    // Nothing more reaches the server, not even a new connection.
    const std::pair<StatementResult, qint64> next = afterwards.get_future().get();
    QVERIFY(!next.first.ok);
    QCOMPARE(next.first.failure, StatementFailure::NotCompleted);
    QVERIFY2(next.second < 100, qPrintable(QString::number(next.second)));

    joinWorker.dismiss();
    mayEnd.set_value();
    worker.join();
    QVERIFY(!QSqlDatabase::contains(name));
}

QTEST_GUILESS_MAIN(TestDatabaseConnection)
#include "tst_databaseconnection.moc"
