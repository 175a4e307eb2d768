#include "testdatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kEchoPort = 17000;
constexpr int kProxyPort = 17001;
constexpr int kDatabaseProxyPort = 17002;
constexpr int kNobodyPort = 17003;

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads until `size` bytes came or the peer ended the stream.
QByteArray receive(int fd, qsizetype size)
{
    QByteArray received;
    char buffer[65536];
    while (received.size() < size) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    return received;
}

// Round trips of 40 messages of 100 bytes over one connection to `port`, in
// microseconds, fastest first; empty when the connection or a message fails.
QList<double> sortedRoundTripsUs(int port)
{
    QList<double> roundTripsUs;
    const int fd = connectTo(port);
    if (fd < 0)
        return roundTripsUs;
    for (int i = 0; i < 40; ++i) {
        const QByteArray message = QByteArray::number(i).rightJustified(100, 'x');
        const auto start = std::chrono::steady_clock::now();
        if (!sendAll(fd, message) || receive(fd, message.size()) != message) {
            roundTripsUs.clear();
            break;
        }
        roundTripsUs << std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    close(fd);
    std::sort(roundTripsUs.begin(), roundTripsUs.end());
    return roundTripsUs;
}

// A server on loopback that sends back what it reads, one client at a time,
// on a thread of its own so the test may block on its own socket.
class EchoServer final
{
public:
    explicit EchoServer(int port)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in address = loopback(port);
        m_listening = ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                      && listen(m_listener, 4) == 0;
        m_thread = std::thread([this] { serve(); });
    }
    ~EchoServer()
    {
        m_stopping = true;
        // Also when a test failed half-way with its connection still open.
        if (const int client = m_client.load(); client >= 0)
            shutdown(client, SHUT_RDWR);
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    EchoServer(const EchoServer &) = delete;
    EchoServer &operator=(const EchoServer &) = delete;

    bool isListening() const { return m_listening; }

private:
    void serve()
    {
        while (!m_stopping) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            m_client = client;
            const int on = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            char buffer[65536];
            for (;;) {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0 || !sendAll(client, QByteArray(buffer, n)))
                    break;
            }
            m_client = -1;
            close(client);
        }
    }

    int m_listener = -1;
    bool m_listening = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_client{-1};
    std::thread m_thread;
};

} // namespace

class TestDelayProxy final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void roundTripTakesTheDelay_data();
    void roundTripTakesTheDelay();
    void bytesPassUnchangedBothWays();
    void endOfStreamFollowsTheData();
    void unreachableTargetClosesTheClient();
    void databaseBehindTheProxy();
    void wrongOptionsAreRefused_data();
    void wrongOptionsAreRefused();

private:
    bool startProxy(int listenPort, int targetPort, int delayUs);
    void stopProxy();

    QProcess m_proxy;
};

bool TestDelayProxy::startProxy(int listenPort, int targetPort, int delayUs)
{
    m_proxy.start(QStringLiteral(VELMORA_DELAY_PROXY),
                  {QStringLiteral("--listen"), QString::number(listenPort), QStringLiteral("--target"),
                   QString::number(targetPort), QStringLiteral("--delay-us"), QString::number(delayUs)});
    if (!m_proxy.waitForStarted(5000))
        return false;
    while (!m_proxy.canReadLine()) {
        if (!m_proxy.waitForReadyRead(5000))
            return false;
    }
    return m_proxy.readLine().startsWith("listening on 127.0.0.1:");
}

void TestDelayProxy::stopProxy()
{
    if (m_proxy.state() != QProcess::NotRunning) {
        m_proxy.terminate();
        QVERIFY(m_proxy.waitForFinished(5000));
    }
}

void TestDelayProxy::cleanup()
{
    stopProxy();
}

void TestDelayProxy::roundTripTakesTheDelay_data()
{
    QTest::addColumn<int>("delayUs");

    QTest::newRow("one millisecond each way is a two-millisecond round trip") << 1000;
    QTest::newRow("a quarter of a millisecond each way") << 250;
    QTest::newRow("five milliseconds each way") << 5000;
}

void TestDelayProxy::roundTripTakesTheDelay()
{
    QFETCH(int, delayUs);
    EchoServer echo(kEchoPort);
    QVERIFY(echo.isListening());
    // The round trip through the proxy without a delay, as the machine is now:
    // a busy machine stretches it, and the delayed round trip as much.
    QVERIFY(startProxy(kProxyPort, kEchoPort, 0));
    const QList<double> undelayedUs = sortedRoundTripsUs(kProxyPort);
    QVERIFY(!undelayedUs.isEmpty());
    const double undelayedMiddle = undelayedUs.at(undelayedUs.size() / 2);
    stopProxy();
    QVERIFY(startProxy(kProxyPort, kEchoPort, delayUs));
    const QList<double> roundTripsUs = sortedRoundTripsUs(kProxyPort);
    QVERIFY(!roundTripsUs.isEmpty());

    // Never shorter than the delay there and back; the median close to it
    // (a busy machine may stretch single round trips, not the median much).
    const double fastest = roundTripsUs.first();
    const double middle = roundTripsUs.at(roundTripsUs.size() / 2);
    qInfo("median %.0f us, without the delay %.0f us", middle, undelayedMiddle);
    QVERIFY2(fastest >= 2.0 * delayUs, qPrintable(QStringLiteral("fastest %1 us").arg(fastest)));
    QVERIFY2(middle < 2.0 * delayUs + 2.0 * undelayedMiddle + 3000,
             qPrintable(QStringLiteral("median %1 us, without the delay %2 us").arg(middle).arg(undelayedMiddle)));
}

void TestDelayProxy::bytesPassUnchangedBothWays()
{
    EchoServer echo(kEchoPort);
    QVERIFY(echo.isListening());
    QVERIFY(startProxy(kProxyPort, kEchoPort, 1000));

    // More than the proxy reads at once and than a socket buffer holds, with
    // every byte value, so reordering, loss or truncation would show.
    QByteArray payload(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>((i * 7 + i / 251) & 0xff);

    const int fd = connectTo(kProxyPort);
    QVERIFY(fd >= 0);
    QByteArray received;
    std::thread writer([fd, &payload] { sendAll(fd, payload); });
    received = receive(fd, payload.size());
    writer.join();
    close(fd);
    QCOMPARE(received.size(), payload.size());
    QVERIFY(received == payload);
}

void TestDelayProxy::endOfStreamFollowsTheData()
{
    EchoServer echo(kEchoPort);
    QVERIFY(echo.isListening());
    QVERIFY(startProxy(kProxyPort, kEchoPort, 1000));

    const int fd = connectTo(kProxyPort);
    QVERIFY(fd >= 0);
    QVERIFY(sendAll(fd, "last words"));
    shutdown(fd, SHUT_WR);
    // The echo sends the words back, sees the end and closes; both pass the
    // proxy in that order.
    QCOMPARE(receive(fd, 1024), QByteArray("last words"));
    char byte = 0;
    QCOMPARE(recv(fd, &byte, 1, 0), ssize_t(0));
    close(fd);
}

void TestDelayProxy::unreachableTargetClosesTheClient()
{
    QVERIFY(startProxy(kProxyPort, kNobodyPort, 1000));
    const int fd = connectTo(kProxyPort);
    QVERIFY(fd >= 0);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(receive(fd, 1), QByteArray());
    QVERIFY(timer.elapsed() < 5000);
    close(fd);
    QCOMPARE(m_proxy.state(), QProcess::Running);
}

void TestDelayProxy::databaseBehindTheProxy()
{
    QVERIFY(TestDatabase::available());
    QVERIFY(startProxy(kDatabaseProxyPort, TestDatabase::port(), 1000));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("through-proxy"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(kDatabaseProxyPort);
        db.setDatabaseName(QStringLiteral("velmora"));
        db.setUserName(QStringLiteral("test"));
        db.setPassword(QStringLiteral("wirf"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));

        QSqlQuery query(db);
        QList<qint64> statementsUs;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY(query.exec(QStringLiteral("SELECT %1 + 1").arg(i)));
            QVERIFY(query.next());
            statementsUs << timer.nsecsElapsed() / 1000;
            QCOMPARE(query.value(0).toInt(), i + 1);
        }
        // Each statement is one round trip to the server and back.
        QVERIFY2(*std::min_element(statementsUs.cbegin(), statementsUs.cend()) >= 2000,
                 qPrintable(QStringLiteral("fastest statement %1 us").arg(
                     *std::min_element(statementsUs.cbegin(), statementsUs.cend()))));

        // A result far bigger than one read arrives whole.
        QVERIFY(query.exec(QStringLiteral("SELECT repeat('0123456789', 100000)")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("0123456789").repeated(100000));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("through-proxy"));
}

void TestDelayProxy::wrongOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no options") << QStringList();
    QTest::newRow("target missing") << QStringList{QStringLiteral("--listen"), QStringLiteral("17004")};
    QTest::newRow("port out of range")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("70000"), QStringLiteral("--target"),
                       QStringLiteral("5432")};
    QTest::newRow("negative delay")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("17004"), QStringLiteral("--target"),
                       QStringLiteral("5432"), QStringLiteral("--delay-us"), QStringLiteral("-5")};
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("17004"), QStringLiteral("--target"),
                       QStringLiteral("5432"), QStringLiteral("--bind"), QStringLiteral("0.0.0.0")};
}

void TestDelayProxy::wrongOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QProcess proxy;
    proxy.start(QStringLiteral(VELMORA_DELAY_PROXY), arguments);
    QVERIFY(proxy.waitForFinished(5000));
    QCOMPARE(proxy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proxy.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestDelayProxy)

#include "tst_delayproxy.moc"
