/*
 * Tests a separate delay-proxy program, run as a child process, by placing it between a client
 * socket and a server: a local echo server, a scripted server speaking a reduced PostgreSQL wire
 * protocol, or the test database. Most tests start their own server object on a fixed loopback
 * port, then call startProxy, which waits for the proxy's "listening on" line, and then drive raw
 * sockets or Qt SQL connections through it. cleanup stops the proxy after every test. The proxy's
 * output is gathered in m_proxyOutput, so waitForProxyLine can wait for its notices and
 * readProxyReport can count them afterwards. The server classes block in a thread of their own,
 * and their destructors shut their sockets down so that thread can return.
 */
#include "lostanswerrun.h"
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
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Fixed loopback ports, one per role; nothing here listens on kNobodyPort, so the proxy's
// connection to it fails.
constexpr int kEchoPort = 17000;
constexpr int kProxyPort = 17001;
constexpr int kDatabaseProxyPort = 17002;
constexpr int kNobodyPort = 17003;
constexpr int kScriptedServerPort = 17005;

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Returns a connected socket or -1, closing the socket when connect fails. TCP_NODELAY makes each
// small message leave at once, so measured round trips hold no batching wait.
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

// send may write only part of what was asked, so this loops until all is out. MSG_NOSIGNAL turns a
// write to a closed peer into an error instead of SIGPIPE, which would end the test process. On
// false, some bytes may already have gone.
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
    // One recv may take up to 64 KiB, so the result can exceed `size` when more was waiting;
    // receiveExactly is for when that matters.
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
        // Each message differs: for i = 7 it is 99 'x' followed by "7", so an echo of the wrong
        // message fails the comparison.
        const QByteArray message = QByteArray::number(i).rightJustified(100, 'x');
        const auto start = std::chrono::steady_clock::now();
        // Any failure clears the list, so callers only ever see a complete run of 40.
        if (!sendAll(fd, message) || receive(fd, message.size()) != message) {
            roundTripsUs.clear();
            break;
        }
        roundTripsUs << std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    close(fd);
    // After sorting, first() is the fastest and at(size / 2) the median, index 20 of 40.
    std::sort(roundTripsUs.begin(), roundTripsUs.end());
    return roundTripsUs;
}

// A server on loopback that sends back what it reads, one client at a time,
// on a thread of its own so the test may block on its own socket.
class EchoServer final
{
public:
    // SO_REUSEADDR lets the port be bound again right after the previous test's server, while its
    // old connections linger. The thread starts even when bind or listen failed; its accept then
    // fails and it returns.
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
        // Set before the shutdowns, so a serve loop that returns from accept afterwards ends
        // instead of waiting again.
        m_stopping = true;
        // Also when a test failed half-way with its connection still open.
        if (const int client = m_client.load(); client >= 0)
            shutdown(client, SHUT_RDWR);
        // Shutting the listener down makes the accept blocked in serve return an error, so the
        // join below ends.
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        // Closed only after the join, so the thread never uses a descriptor number that may have
        // been reused.
        close(m_listener);
    }
    EchoServer(const EchoServer &) = delete;
    EchoServer &operator=(const EchoServer &) = delete;

    bool isListening() const { return m_listening; }

private:
    void serve()
    {
        while (!m_stopping) {
            // The next client is accepted only after the current one has ended.
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            // Published atomically so the destructor, on the test's thread, can shut this client
            // down.
            m_client = client;
            const int on = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            char buffer[65536];
            for (;;) {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                // Echoes each chunk as it comes; ends on end of stream, a read error or a failed
                // send.
                if (n <= 0 || !sendAll(client, QByteArray(buffer, n)))
                    break;
            }
            m_client = -1;
            close(client);
        }
    }

    int m_listener = -1;
    bool m_listening = false;
    // Written by the test's thread and read by the server thread.
    std::atomic<bool> m_stopping{false};
    // -1 while no client is connected.
    std::atomic<int> m_client{-1};
    std::thread m_thread;
};

// Exactly `size` bytes, not one more: the rest stays for the next read.
// Fewer when the peer ended the stream.
QByteArray receiveExactly(int fd, qsizetype size)
{
    QByteArray received(size, '\0');
    qsizetype done = 0;
    while (done < size) {
        // Asks only for the bytes still missing, so anything after `size` stays in the socket.
        // With size 5 and a peer that sends 3 bytes and closes, 3 bytes come back.
        const ssize_t n = recv(fd, received.data() + done, size_t(size - done), 0);
        if (n <= 0)
            break;
        done += n;
    }
    received.truncate(done);
    return received;
}

// PostgreSQL protocol messages, as a server and a client send them.
QByteArray int32(quint32 value)
{
    // Four bytes, big-endian: int32(8) is 00 00 00 08.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray message(char type, const QByteArray &body)
{
    // The length counts itself and the body but not the type byte: message('Z', "I") is 'Z', 00 00
    // 00 05, 'I', six bytes.
    return QByteArray(1, type) + int32(quint32(4 + body.size())) + body;
}

QByteArray query(const QByteArray &text)
{
    // query("BEGIN") is 'Q', length 10, "BEGIN\0": eleven bytes.
    return message('Q', text + '\0');
}

QByteArray startupMessage()
{
    // A startup packet has no type byte, only the length and then the body. The explicit size is
    // needed because the literal holds NULs, where a plain char pointer would stop at the first.
    const QByteArray body = int32(196608) + QByteArray("user\0test\0database\0velmora\0\0", 29);
    return int32(quint32(4 + body.size())) + body;
}

QByteArray sslRequest()
{
    // Eight bytes, shaped like a startup packet, so the server can tell it apart by comparing the
    // whole packet.
    return int32(8) + int32(80877103);
}

QByteArray greeting()
{
    // The 'Z' message carries the transaction status the client reads: 'I' when idle.
    return message('R', int32(0)) + message('Z', "I");
}

QByteArray answerTo(const QByteArray &command)
{
    // answerTo("COMMIT") is 'C', length 11, "COMMIT\0" followed by 'Z', length 5, 'I': 18 bytes.
    // After BEGIN the status is 'T', in a transaction.
    return message('C', command + '\0') + message('Z', command == "BEGIN" ? "T" : "I");
}

// A database server reduced to its protocol, for one client: it answers a
// request for TLS with `tlsAnswer` (and goes on unencrypted whatever it
// said), greets, and answers every simple query as done. Each query is noted
// before its answer goes out, and the answer to a COMMIT waits until the test
// lets it go, so the test sees the COMMIT at the server while its answer is
// not yet sent.
class ScriptedServer final
{
public:
    ScriptedServer(int port, char tlsAnswer) : m_tlsAnswer(tlsAnswer)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in address = loopback(port);
        m_listening = ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                      && listen(m_listener, 4) == 0;
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        // Releases a held COMMIT first; otherwise a test that failed before answerCommit would
        // leave serve waiting and the join would never end.
        answerCommit();
        // The listener's shutdown ends an accept with no client yet; the client's ends a blocked
        // read.
        shutdown(m_listener, SHUT_RDWR);
        if (const int client = m_client.load(); client >= 0)
            shutdown(client, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    bool isListening() const { return m_listening; }
    // Returns a copy taken under the lock, since serve appends from its own thread; the test polls
    // this.
    QList<QByteArray> queries() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_queries;
    }
    // The flag is set under the lock so the waiting predicate cannot miss it; calling this twice,
    // as the test and then the destructor do, does no harm.
    void answerCommit()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_commitMayBeAnswered = true;
        m_commitAnswerable.notify_all();
    }

private:
    void serve()
    {
        // Only one client is served; when it ends, the thread finishes.
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        m_client = client;
        QByteArray startup = receiveStartupPacket(client);
        // When the first packet is the TLS request, the server answers with the single byte and
        // reads the real startup packet next; it stays unencrypted whatever it answered.
        if (startup == sslRequest() && sendAll(client, QByteArray(1, m_tlsAnswer)))
            startup = receiveStartupPacket(client);
        // An empty startup means the client left, so no greeting goes out.
        if (!startup.isEmpty() && sendAll(client, greeting())) {
            for (;;) {
                // Every message has a five-byte header: type and length. For query("BEGIN") the
                // length is 10, so a body of 6 bytes, "BEGIN\0", follows.
                const QByteArray header = receiveExactly(client, 5);
                if (header.size() < 5)
                    break;
                const QByteArray body = receiveExactly(client, qFromBigEndian<quint32>(header.constData() + 1) - 4);
                // Any message other than a simple query ends the session.
                if (header.at(0) != 'Q')
                    break;
                // Drops the terminating NUL.
                const QByteArray text = body.chopped(1);
                std::unique_lock<std::mutex> lock(m_mutex);
                // Noted before any wait, so the test sees the COMMIT recorded while its answer is
                // still held.
                m_queries << text;
                if (text == "COMMIT")
                    m_commitAnswerable.wait(lock, [this] { return m_commitMayBeAnswered; });
                // Unlocked before sending, so queries() and answerCommit are not held up by the
                // send.
                lock.unlock();
                if (!sendAll(client, answerTo(text)))
                    break;
            }
        }
        m_client = -1;
        close(client);
    }

    static QByteArray receiveStartupPacket(int client)
    {
        const QByteArray length = receiveExactly(client, 4);
        // The length prefix counts itself, so the remaining bytes are length - 4. A short prefix
        // gives an empty result, which serve takes to mean the client is gone.
        return length.size() == 4 ? length + receiveExactly(client, qFromBigEndian<quint32>(length.constData()) - 4)
                                  : QByteArray();
    }

    // The one byte sent back to a TLS request.
    const char m_tlsAnswer;
    int m_listener = -1;
    bool m_listening = false;
    std::atomic<int> m_client{-1};
    // Guards m_commitMayBeAnswered and m_queries; it is mutable so that const queries() can lock
    // it.
    mutable std::mutex m_mutex;
    std::condition_variable m_commitAnswerable;
    bool m_commitMayBeAnswered = false;
    QList<QByteArray> m_queries;
    std::thread m_thread;
};

// True when the connection has neither data nor an end to read now.
bool quiet(int fd)
{
    // With a timeout of 0, poll returns at once; 0 means nothing is ready, so there are no bytes
    // and no end of stream. An error also gives false.
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 0;
}

} // namespace

// QtTest runs the private slots in turn, feeding each one that has a _data slot with one row at a
// time, and runs cleanup after each run.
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
    void commitAndItsAnswer_data();
    void commitAndItsAnswer();
    void databaseCommitsWithoutTellingTheClient();
    void wrongOptionsAreRefused_data();
    void wrongOptionsAreRefused();

private:
    bool startProxy(int listenPort, int targetPort, int delayUs, const QStringList &cutOptions = {});
    // Waits for a line of the proxy's output that holds `text`; those before it are passed over.
    bool waitForProxyLine(const QByteArray &text);
    void stopProxy();

    // One member process is used for every test; a test may stop it and start it again, as
    // roundTripTakesTheDelay does.
    QProcess m_proxy;
    QByteArray m_proxyOutput;   // the lines read from it so far
};

bool TestDelayProxy::startProxy(int listenPort, int targetPort, int delayUs, const QStringList &cutOptions)
{
    // The program path comes from the VELMORA_DELAY_PROXY macro; the cut options are appended
    // after the port and delay options.
    m_proxy.start(QStringLiteral(VELMORA_DELAY_PROXY),
                  QStringList{QStringLiteral("--listen"), QString::number(listenPort), QStringLiteral("--target"),
                              QString::number(targetPort), QStringLiteral("--delay-us"), QString::number(delayUs)}
                      + cutOptions);
    if (!m_proxy.waitForStarted(5000))
        return false;
    // Waiting for this first line means the proxy's port takes connections before a test connects.
    while (!m_proxy.canReadLine()) {
        if (!m_proxy.waitForReadyRead(5000))
            return false;
    }
    // Replaces rather than appends, so the report only counts output from the current proxy run.
    m_proxyOutput = m_proxy.readLine();
    // Only the prefix is checked; the port the proxy names is not compared.
    return m_proxyOutput.startsWith("listening on 127.0.0.1:");
}

bool TestDelayProxy::waitForProxyLine(const QByteArray &text)
{
    // Every line read is kept in m_proxyOutput, including those passed over. The wait ends in
    // false once no new output has come for 10 s.
    for (;;) {
        while (m_proxy.canReadLine()) {
            const QByteArray line = m_proxy.readLine();
            m_proxyOutput += line;
            if (line.contains(text))
                return true;
        }
        if (!m_proxy.waitForReadyRead(10000))
            return false;
    }
}

void TestDelayProxy::stopProxy()
{
    if (m_proxy.state() != QProcess::NotRunning) {
        // On Unix, terminate sends SIGTERM. A failed QVERIFY in this helper records the failure
        // but returns only from stopProxy.
        m_proxy.terminate();
        QVERIFY(m_proxy.waitForFinished(5000));
    }
}

void TestDelayProxy::cleanup()
{
    // Runs after every test function and data row, so the fixed proxy port is free for the next
    // one.
    stopProxy();
}

void TestDelayProxy::roundTripTakesTheDelay_data()
{
    // The delay each way, in microseconds.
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
    // A baseline taken under the machine's present load, so the upper bound below stretches with
    // it.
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
    // The delay is applied in each direction: with 1000 µs, no round trip may be under 2000 µs.
    QVERIFY2(fastest >= 2.0 * delayUs, qPrintable(QStringLiteral("fastest %1 us").arg(fastest)));
    // With a delay of 1000 µs and an undelayed median of 150 µs, the bound is 2000 + 300 + 3000 =
    // 5300 µs.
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
    // Sending on a second thread while this one reads prevents a deadlock: unread, 3 MiB would
    // fill the socket and proxy buffers and block the send. The thread is joined before payload
    // goes out of scope; its result is not checked, since a failed send shows up as a short
    // receive.
    std::thread writer([fd, &payload] { sendAll(fd, payload); });
    received = receive(fd, payload.size());
    writer.join();
    close(fd);
    // Comparing sizes first makes a truncation report its length.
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
    // A half-close: the echo's recv returns 0, while this socket can still read.
    shutdown(fd, SHUT_WR);
    // The echo sends the words back, sees the end and closes; both pass the
    // proxy in that order.
    QCOMPARE(receive(fd, 1024), QByteArray("last words"));
    char byte = 0;
    // A read of 0 bytes means the end of stream came after the data, not before it.
    QCOMPARE(recv(fd, &byte, 1, 0), ssize_t(0));
    close(fd);
}

void TestDelayProxy::unreachableTargetClosesTheClient()
{
    QVERIFY(startProxy(kProxyPort, kNobodyPort, 1000));
    // The connection succeeds because the proxy itself accepts; only its onward connection fails.
    const int fd = connectTo(kProxyPort);
    QVERIFY(fd >= 0);
    QElapsedTimer timer;
    timer.start();
    // Empty means the proxy ended the client's connection without data, which must happen within 5
    // s.
    QCOMPARE(receive(fd, 1), QByteArray());
    QVERIFY(timer.elapsed() < 5000);
    close(fd);
    // A failed target must not bring the proxy down.
    QCOMPARE(m_proxy.state(), QProcess::Running);
}

void TestDelayProxy::databaseBehindTheProxy()
{
    QVERIFY(TestDatabase::available());
    QVERIFY(startProxy(kDatabaseProxyPort, TestDatabase::port(), 1000));

    {
        // A named connection, inside a block, so that db and the query are destroyed before
        // removeDatabase runs.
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
            // nsecsElapsed / 1000 gives microseconds.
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

void TestDelayProxy::commitAndItsAnswer_data()
{
    // Passed to the proxy as the option text. cut means the client should see its connection end
    // without the COMMIT answer, and commitsSeen is the number of commits readProxyReport should
    // count.
    QTest::addColumn<QString>("probability");
    QTest::addColumn<QByteArray>("tlsAnswer");   // empty: the client asks for no TLS
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QByteArray>("proxyLine");
    QTest::addColumn<int>("commitsSeen");

    const QByteArray cutLine = "commit 1 on connection 1 reached the server; its answer withheld, connection cut";
    QTest::newRow("never cut: the answer comes")
        << QStringLiteral("0") << QByteArray() << false << QByteArray("commit 1 on connection 1: let through") << 1;
    QTest::newRow("always cut: the COMMIT reaches the server, its answer nobody")
        << QStringLiteral("1") << QByteArray() << true << cutLine << 1;
    QTest::newRow("TLS asked for and refused: read all the same")
        << QStringLiteral("1") << QByteArray("N") << true << cutLine << 1;
    // What follows an 'S' would be TLS records: the proxy passes them on unread.
    QTest::newRow("TLS taken: passed on unread, and said so")
        << QStringLiteral("1") << QByteArray("S") << false << QByteArray("connection 1 is encrypted") << 0;
}

void TestDelayProxy::commitAndItsAnswer()
{
    QFETCH(QString, probability);
    QFETCH(QByteArray, tlsAnswer);
    QFETCH(bool, cut);
    QFETCH(QByteArray, proxyLine);
    QFETCH(int, commitsSeen);
    // Without a TLS request the server's answer byte is never used.
    ScriptedServer server(kScriptedServerPort, tlsAnswer.isEmpty() ? 'N' : tlsAnswer.at(0));
    QVERIFY(server.isListening());
    // Delay 0, so only the commit handling is exercised.
    QVERIFY(startProxy(kProxyPort, kScriptedServerPort, 0,
                       {QStringLiteral("--cut-after-commit-probability"), probability}));

    const int fd = connectTo(kProxyPort);
    QVERIFY(fd >= 0);
    // The client goes on in plain text whatever the answer was, which the scripted server accepts.
    if (!tlsAnswer.isEmpty()) {
        QVERIFY(sendAll(fd, sslRequest()));
        QCOMPARE(receive(fd, 1), tlsAnswer);
    }
    QVERIFY(sendAll(fd, startupMessage()));
    QCOMPARE(receive(fd, greeting().size()), greeting());
    QVERIFY(sendAll(fd, query("BEGIN")));
    QCOMPARE(receive(fd, answerTo("BEGIN").size()), answerTo("BEGIN"));

    QVERIFY(sendAll(fd, query("COMMIT")));
    // Polls until the server has recorded both queries; the COMMIT's answer is still held.
    QTRY_COMPARE(server.queries(), (QList<QByteArray>{"BEGIN", "COMMIT"}));
    // The server has the COMMIT and has not answered: the connection stands.
    QVERIFY(quiet(fd));
    // Once released, the client gets either an end of stream with no byte or the whole 18-byte
    // answer.
    server.answerCommit();
    if (cut)
        QCOMPARE(receive(fd, 1), QByteArray());
    else
        QCOMPARE(receive(fd, answerTo("COMMIT").size()), answerTo("COMMIT"));
    // Waiting for the notice makes m_proxyOutput hold it before the counting.
    QVERIFY(waitForProxyLine(proxyLine));
    close(fd);
    // As the bench counts what the proxy printed.
    const ProxyReport report = readProxyReport(m_proxyOutput);
    QCOMPARE(report.commits, commitsSeen);
    QCOMPARE(report.cuts, cut ? 1 : 0);
    QCOMPARE(report.encrypted, tlsAnswer == "S");
}

void TestDelayProxy::databaseCommitsWithoutTellingTheClient()
{
    QVERIFY(TestDatabase::available());
    // Removes rows left by an earlier run, so the count of 1 below holds.
    QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM whatishappening WHERE type = 'proxy cut'")));
    const int refusalMs = 3000;
    // Probability 1 cuts every COMMIT; according to the proxy's notices, it then refuses
    // connections for refusalMs.
    QVERIFY(startProxy(kDatabaseProxyPort, TestDatabase::port(), 0,
                       {QStringLiteral("--cut-after-commit-probability"), QStringLiteral("1"),
                        QStringLiteral("--refuse-for-ms"), QString::number(refusalMs)}));
    const auto throughProxy = [](const QString &name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(kDatabaseProxyPort);
        db.setDatabaseName(QStringLiteral("velmora"));
        db.setUserName(QStringLiteral("test"));
        db.setPassword(QStringLiteral("wirf"));
        // The proxy reads only what is not encrypted.
        db.setConnectOptions(QStringLiteral("sslmode=disable;connect_timeout=5"));
        return db;
    };

    {
        // Opened before the cut, to show that an idle connection is cut too.
        QSqlDatabase bystander = throughProxy(QStringLiteral("bystander"));
        QVERIFY2(bystander.open(), qPrintable(bystander.lastError().text()));
        QSqlDatabase db = throughProxy(QStringLiteral("committing"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO whatishappening (type, data) VALUES ('proxy cut', 'one')")));
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        // The commit fails at the client because its answer never arrives.
        QVERIFY(!db.commit());
        // Committed all the same.
        QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM whatishappening WHERE type = 'proxy cut'"))
                     .toInt(),
                 1);
        // The text matches refusalMs.
        QVERIFY(waitForProxyLine("refusing connections for 3000 ms"));
        // The server is away for everyone: the idle connection was cut too.
        QSqlQuery probe(bystander);
        QVERIFY(!probe.exec(QStringLiteral("SELECT 1")));

        // A new connection is refused until the time is up (a slow machine
        // may try only after it), then taken.
        QSqlDatabase again = throughProxy(QStringLiteral("again"));
        // Either this first attempt is refused, or the refusal time had already passed when it
        // ran.
        QVERIFY(!again.open() || sinceCommit.elapsed() >= refusalMs);
        // Retries until the open succeeds, for up to refusalMs + 20 s; isOpen ends the retries
        // once open.
        QTRY_VERIFY_WITH_TIMEOUT(again.isOpen() || again.open(), refusalMs + 20000);
        // Success may never come before the refusal time is over.
        QVERIFY2(sinceCommit.elapsed() >= refusalMs, qPrintable(QString::number(sinceCommit.elapsed())));
        QVERIFY(waitForProxyLine("accepting connections again"));
        QSqlQuery read(again);
        QVERIFY(read.exec(QStringLiteral("SELECT count(*) FROM whatishappening WHERE type = 'proxy cut'")));
        QVERIFY(read.next());
        // The new connection sees the row that was committed.
        QCOMPARE(read.value(0).toInt(), 1);
        again.close();
        db.close();
        bystander.close();
    }
    // After the block, no QSqlDatabase handle remains, so the connections can be removed.
    for (const QString &name : {QStringLiteral("bystander"), QStringLiteral("committing"), QStringLiteral("again")})
        QSqlDatabase::removeDatabase(name);
    QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM whatishappening WHERE type = 'proxy cut'")));
}

void TestDelayProxy::wrongOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Each row is a command line the proxy must reject; port 17004 is not otherwise used here.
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
    const QStringList ports{QStringLiteral("--listen"), QStringLiteral("17004"), QStringLiteral("--target"),
                            QStringLiteral("5432")};
    QTest::newRow("probability above one")
        << ports + QStringList{QStringLiteral("--cut-after-commit-probability"), QStringLiteral("1.5")};
    QTest::newRow("probability not a number")
        << ports + QStringList{QStringLiteral("--cut-after-commit-probability"), QStringLiteral("often")};
    // A seed or a refusal time is only accepted together with a cut probability.
    QTest::newRow("seed without cuts") << ports + QStringList{QStringLiteral("--seed"), QStringLiteral("7")};
    QTest::newRow("refusal without cuts")
        << ports + QStringList{QStringLiteral("--refuse-for-ms"), QStringLiteral("1000")};
    QTest::newRow("negative refusal")
        << ports + QStringList{QStringLiteral("--cut-after-commit-probability"), QStringLiteral("0.5"),
                               QStringLiteral("--refuse-for-ms"), QStringLiteral("-1")};
    // 4294967296 is 2^32, one past the largest unsigned 32-bit value.
    QTest::newRow("seed beyond 32 bits")
        << ports + QStringList{QStringLiteral("--cut-after-commit-probability"), QStringLiteral("0.5"),
                               QStringLiteral("--seed"), QStringLiteral("4294967296")};
}

void TestDelayProxy::wrongOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QProcess proxy;
    // A local process rather than m_proxy, because it is expected to exit on its own within 5 s.
    proxy.start(QStringLiteral(VELMORA_DELAY_PROXY), arguments);
    QVERIFY(proxy.waitForFinished(5000));
    // NormalExit rules out a crash; exit code 2 is the one expected for rejected options.
    QCOMPARE(proxy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proxy.exitCode(), 2);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDelayProxy)

#include "tst_delayproxy.moc"
