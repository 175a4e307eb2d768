// Discovery end to end in the private network namespace: ServerDiscovery
// broadcasts on loopback, the real discovery-responder answers, and test
// sockets play misbehaving or late servers.

#include "discoverytestsupport.h"

#include "discovery/discoveryprotocol.h"
#include "discovery/serverdiscovery.h"
#include "discovery/serverslistmodel.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using DiscoveryTestSupport::sendDatagram;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
constexpr quint32 kLoopbackAddress = 0x7F000001;

QHostAddress loopbackHost(int last)
{
    return QHostAddress(kLoopbackAddress - 1 + quint32(last));
}

QByteArray validAnswer(const QString &name)
{
    return discoveryAnswer(name + QStringLiteral("^anna^geheim^x^^^5433"), 7);
}

// The server name of the latest answer, empty before the first. Datagrams
// sent to one socket are read in the order they were sent: once an answer
// sent last is the latest, whatever was sent before it has been read. Tests
// wait for that instead of for a while, however slow the machine.
QString latestName(const QSignalSpy &answered)
{
    return answered.isEmpty() ? QString() : displayNameFromDescriptor(answered.constLast().at(1).toString());
}

// The window keeps servers the way the dialog does: a table and its model.
struct ServerList
{
    QMap<quint32, QString> table;
    ServersListModel model;

    explicit ServerList(ServerDiscovery &discovery)
    {
        model.setServerTable(&table);
        QObject::connect(&discovery, &ServerDiscovery::serverAnswered, &model, &ServersListModel::addServer);
    }

    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.data(model.index(row)).toString();
        return shown;
    }
};

} // namespace

class TestServerDiscovery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loopbackHasABroadcastAddress();
    void limitedBroadcastGoesNowhere();
    void requestGoesToTheBroadcastAddressFromTheAnswerPort_data();
    void requestGoesToTheBroadcastAddressFromTheAnswerPort();
    void responderAnswerArrivesWithTheServersLogin_data();
    void responderAnswerArrivesWithTheServersLogin();
    void twoAnswersFromOneAddressLeaveOneRowWithTheLaterName();
    void serversListedByAddress();
    void junkDatagramsAreIgnored_data();
    void junkDatagramsAreIgnored();
    void answerFromIPv6SenderIgnored();
    void answerAfterTheWindowIsNotRead();
    void secondStartKeepsItsOwnFullWindow();
    void newStartFromInsideAnAnswerHandler();
    void answerPortTakenDoesNotStopDiscovery();
};

void TestServerDiscovery::initTestCase()
{
    // Discovery broadcasts on every interface: never outside the namespace.
    QVERIFY2(DiscoveryTestSupport::onlyLoopbackNetwork(),
             "refusing to broadcast: run this test through scripts/with-private-net.sh");
    QVERIFY2(QFileInfo(ResponderProcess::programPath()).isExecutable(), "discovery-responder is not built");
}

void TestServerDiscovery::loopbackHasABroadcastAddress()
{
    bool found = false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            found = found || entry.broadcast() == QHostAddress(QStringLiteral("127.255.255.255"));
    }
    QVERIFY2(found, "loopback lists no broadcast address: discovery could not reach a local responder");
}

void TestServerDiscovery::limitedBroadcastGoesNowhere()
{
    // Discovery sends to 255.255.255.255 too; in the namespace that has no
    // route, so the send fails and nothing is delivered.
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, kDiscoveryRequestPort, QUdpSocket::ShareAddress));
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(discoveryRequest(1), QHostAddress(QHostAddress::Broadcast), kDiscoveryRequestPort),
             qint64(-1));
    QVERIFY(!listener.waitForReadyRead(300));
}

void TestServerDiscovery::requestGoesToTheBroadcastAddressFromTheAnswerPort_data()
{
    QTest::addColumn<int>("exponent");
    QTest::newRow("exponent 1") << 1;
    QTest::newRow("exponent 2") << 2;
    QTest::newRow("exponent 6") << 6;
}

void TestServerDiscovery::requestGoesToTheBroadcastAddressFromTheAnswerPort()
{
    QFETCH(int, exponent);

    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::AnyIPv4, kDiscoveryRequestPort, QUdpSocket::ShareAddress));
    ServerDiscovery discovery(exponent, nullptr);
    // Longer than the test: the window must not end while the requests are read.
    discovery.setListeningWindow(30000);
    discovery.startServerDiscovery();
    QVERIFY(discovery.isListening());

    // Every copy of the request that has come, until the one to loopback's
    // broadcast address.
    int requests = 0;
    bool reachedBroadcast = false;
    QDeadlineTimer deadline(10000);
    while (!reachedBroadcast && (server.hasPendingDatagrams() || server.waitForReadyRead(int(deadline.remainingTime())))) {
        while (server.hasPendingDatagrams()) {
            const QNetworkDatagram request = server.receiveDatagram();
            QCOMPARE(request.data(), discoveryRequest(exponent));
            QCOMPARE(request.senderPort(), int(kDiscoveryAnswerPort));
            reachedBroadcast = reachedBroadcast
                || request.destinationAddress() == QHostAddress(QStringLiteral("127.255.255.255"));
            ++requests;
        }
    }
    QVERIFY(requests >= 1);
    QVERIFY(reachedBroadcast);
    // 255.255.255.255 has no route here; the failed send left discovery listening.
    QVERIFY(discovery.isListening());
}

void TestServerDiscovery::responderAnswerArrivesWithTheServersLogin_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");

    QTest::newRow("name, login and port 5433 with a fixed key")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Stadion Nord"), QStringLiteral("--user"),
                       QStringLiteral("anna"), QStringLiteral("--password"), QStringLiteral("Geheim42"),
                       QStringLiteral("--port"), QStringLiteral("5433"), QStringLiteral("--key"), QStringLiteral("1234")}
        << QStringLiteral("Stadion Nord") << QStringLiteral("anna") << QStringLiteral("Geheim42") << 5433;
    QTest::newRow("default login, random key")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Halle")}
        << QStringLiteral("Halle") << QStringLiteral("test") << QStringLiteral("wirf") << 5432;
    QTest::newRow("negative key")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Halle"), QStringLiteral("--key"), QStringLiteral("-7")}
        << QStringLiteral("Halle") << QStringLiteral("test") << QStringLiteral("wirf") << 5432;
    QTest::newRow("z in name and user with a random key")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Zwolle Zuid"), QStringLiteral("--user"),
                       QStringLiteral("zeno")}
        << QStringLiteral("Zwolle Zuid") << QStringLiteral("zeno") << QStringLiteral("wirf") << 5432;
    QTest::newRow("semicolon in the password")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Halle"), QStringLiteral("--password"),
                       QStringLiteral("ge;heim"), QStringLiteral("--port"), QStringLiteral("5440")}
        << QStringLiteral("Halle") << QStringLiteral("test") << QStringLiteral("ge;heim") << 5440;
    QTest::newRow("extra fields before the port")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Halle"), QStringLiteral("--field"), QStringLiteral("a"),
                       QStringLiteral("--field"), QStringLiteral("b"), QStringLiteral("--field"), QStringLiteral("c"),
                       QStringLiteral("--field"), QStringLiteral("d"), QStringLiteral("--port"), QStringLiteral("6543")}
        << QStringLiteral("Halle") << QStringLiteral("test") << QStringLiteral("wirf") << 6543;
}

void TestServerDiscovery::responderAnswerArrivesWithTheServersLogin()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, port);

    ResponderProcess responder;
    QVERIFY2(responder.start(arguments), qPrintable(responder.errorText()));

    ServerDiscovery discovery(3, nullptr);
    discovery.setListeningWindow(30000);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);
    discovery.startServerDiscovery();

    QVERIFY(answered.wait(10000));
    QCOMPARE(answered.at(0).at(0).value<quint32>(), kLoopbackAddress);
    const QString descriptor = answered.at(0).at(1).toString();
    QCOMPARE(displayNameFromDescriptor(descriptor), name);
    const ServerLogin login = loginFromDescriptor(descriptor);
    QCOMPARE(login.userName, userName);
    QCOMPARE(login.password, password);
    QCOMPARE(login.port, port);

    QVERIFY(responder.waitForAnswers(1));
    QVERIFY2(responder.answerLines().constFirst().startsWith(QLatin1String("answered 127.0.0.1 challenge 512 key ")),
             qPrintable(responder.answerLines().constFirst()));
}

void TestServerDiscovery::twoAnswersFromOneAddressLeaveOneRowWithTheLaterName()
{
    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(30000);
    ServerList servers(discovery);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);

    {
        ResponderProcess alpha;
        QVERIFY2(alpha.start({QStringLiteral("--name"), QStringLiteral("Alpha")}), qPrintable(alpha.errorText()));
        discovery.startServerDiscovery();
        QVERIFY(answered.wait(10000));
        QCOMPARE(servers.names(), QStringList{QStringLiteral("Alpha")});
    }

    ResponderProcess beta;
    QVERIFY2(beta.start({QStringLiteral("--name"), QStringLiteral("Beta"), QStringLiteral("--port"),
                         QStringLiteral("5433")}),
             qPrintable(beta.errorText()));
    answered.clear();
    discovery.startServerDiscovery();
    QVERIFY(answered.wait(10000));

    QCOMPARE(servers.names(), QStringList{QStringLiteral("Beta")});
    QCOMPARE(servers.model.addressAt(0), kLoopbackAddress);
    QCOMPARE(loginFromDescriptor(servers.model.descriptorFor(kLoopbackAddress)).port, 5433);
}

void TestServerDiscovery::serversListedByAddress()
{
    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(30000);
    ServerList servers(discovery);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);
    discovery.startServerDiscovery();

    QVERIFY(sendDatagram(validAnswer(QStringLiteral("nine")), loopbackHost(9), kLoopback, kDiscoveryAnswerPort));
    QVERIFY(answered.wait(10000));
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("three")), loopbackHost(3), kLoopback, kDiscoveryAnswerPort));
    QTRY_COMPARE(answered.count(), 2);

    QCOMPARE(servers.names(), (QStringList{QStringLiteral("three"), QStringLiteral("nine")}));
    QCOMPARE(servers.model.addressAt(0), kLoopbackAddress + 2);
    QCOMPARE(servers.model.addressAt(1), kLoopbackAddress + 8);
}

void TestServerDiscovery::junkDatagramsAreIgnored_data()
{
    QTest::addColumn<QByteArray>("junk");

    QTest::newRow("text of another program") << QByteArray("hello");
    QTest::newRow("empty datagram") << QByteArray();
    QTest::newRow("a request") << QByteArray("VLZENTRAVIK;64;");
    QTest::newRow("answer with three fields") << QByteArray("VLZENTRAVIKANSWER;0;a^b^c");
    QTest::newRow("answer without payload") << QByteArray("VLZENTRAVIKANSWER;7");
    QTest::newRow("sixty thousand bytes of junk") << QByteArray(60000, '\xAB');
}

void TestServerDiscovery::junkDatagramsAreIgnored()
{
    QFETCH(QByteArray, junk);

    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(30000);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);
    discovery.startServerDiscovery();

    QVERIFY(sendDatagram(junk, loopbackHost(5), kLoopback, kDiscoveryAnswerPort));
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("Halle")), loopbackHost(7), kLoopback, kDiscoveryAnswerPort));
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("last")), loopbackHost(8), kLoopback, kDiscoveryAnswerPort));

    QTRY_COMPARE_WITH_TIMEOUT(latestName(answered), QStringLiteral("last"), 10000);
    QCOMPARE(answered.count(), 2);
    QCOMPARE(answered.at(0).at(0).value<quint32>(), kLoopbackAddress + 6);
    QCOMPARE(displayNameFromDescriptor(answered.at(0).at(1).toString()), QStringLiteral("Halle"));
}

void TestServerDiscovery::answerFromIPv6SenderIgnored()
{
    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(30000);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);
    discovery.startServerDiscovery();

    const QHostAddress ipv6Loopback(QHostAddress::LocalHostIPv6);
    if (!sendDatagram(validAnswer(QStringLiteral("six")), ipv6Loopback, ipv6Loopback, kDiscoveryAnswerPort))
        QSKIP("this system has no IPv6 loopback");
    // IPv4 answers right after show the IPv6 one was read and dropped, not late.
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("four")), loopbackHost(9), kLoopback, kDiscoveryAnswerPort));
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("last")), loopbackHost(10), kLoopback, kDiscoveryAnswerPort));
    QTRY_COMPARE_WITH_TIMEOUT(latestName(answered), QStringLiteral("last"), 10000);
    QCOMPARE(answered.count(), 2);
    QCOMPARE(answered.at(0).at(0).value<quint32>(), kLoopbackAddress + 8);
    QCOMPARE(displayNameFromDescriptor(answered.at(0).at(1).toString()), QStringLiteral("four"));
}

void TestServerDiscovery::answerAfterTheWindowIsNotRead()
{
    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(1000);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);
    QElapsedTimer clock;
    clock.start();
    discovery.startServerDiscovery();

    QVERIFY(sendDatagram(validAnswer(QStringLiteral("early")), loopbackHost(2), kLoopback, kDiscoveryAnswerPort));
    QVERIFY(answered.wait(900));

    QTRY_VERIFY_WITH_TIMEOUT(!discovery.isListening(), 3000);
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(!discovery.udpSocket());

    sendDatagram(validAnswer(QStringLiteral("late")), loopbackHost(3), kLoopback, kDiscoveryAnswerPort);
    QVERIFY(!answered.wait(500));
    QCOMPARE(answered.count(), 1);
}

void TestServerDiscovery::secondStartKeepsItsOwnFullWindow()
{
    constexpr int window = 4000;
    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(window);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);

    QElapsedTimer sinceFirstStart;
    sinceFirstStart.start();
    discovery.startServerDiscovery();
    QUdpSocket *firstSocket = discovery.udpSocket();
    QTest::qWait(window / 2);
    QElapsedTimer sinceSecondStart;
    sinceSecondStart.start();
    discovery.startServerDiscovery();
    QVERIFY(discovery.udpSocket() != firstSocket);

    // Just past the end of the first start's window, counted from that start
    // so that a late wake-up above leaves more of the second window, not less:
    // the answer has window / 2 less a quarter second to arrive in.
    QTest::qWait(int(qMax<qint64>(0, window + 250 - sinceFirstStart.elapsed())));
    QVERIFY(discovery.isListening());
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("late but in time")), loopbackHost(4), kLoopback,
                         kDiscoveryAnswerPort));
    QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, window);
    QCOMPARE(displayNameFromDescriptor(answered.at(0).at(1).toString()), QStringLiteral("late but in time"));

    QTRY_VERIFY_WITH_TIMEOUT(!discovery.isListening(), window + 5000);
    QVERIFY2(sinceSecondStart.elapsed() >= window, qPrintable(QString::number(sinceSecondStart.elapsed())));
}

void TestServerDiscovery::newStartFromInsideAnAnswerHandler()
{
    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(30000);
    QSignalSpy answered(&discovery, &ServerDiscovery::serverAnswered);
    int restarts = 0;
    connect(&discovery, &ServerDiscovery::serverAnswered, this, [&discovery, &restarts] {
        if (restarts++ == 0)
            discovery.startServerDiscovery();   // F5 from a nested event loop
    });
    discovery.startServerDiscovery();

    // Both reach the first socket; the restart on the first one releases it.
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("one")), loopbackHost(2), kLoopback, kDiscoveryAnswerPort));
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("two")), loopbackHost(3), kLoopback, kDiscoveryAnswerPort));
    QVERIFY(answered.wait(10000));
    QVERIFY(discovery.isListening());

    // The new socket listens: an answer sent to it now is read, once, and last.
    QVERIFY(sendDatagram(validAnswer(QStringLiteral("three")), loopbackHost(4), kLoopback, kDiscoveryAnswerPort));
    QTRY_COMPARE_WITH_TIMEOUT(latestName(answered), QStringLiteral("three"), 10000);
    int threes = 0;
    for (const QList<QVariant> &answer : answered)
        threes += displayNameFromDescriptor(answer.at(1).toString()) == QStringLiteral("three") ? 1 : 0;
    QCOMPARE(threes, 1);
}

void TestServerDiscovery::answerPortTakenDoesNotStopDiscovery()
{
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::Any, kDiscoveryAnswerPort, QUdpSocket::DontShareAddress));
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::AnyIPv4, kDiscoveryRequestPort, QUdpSocket::ShareAddress));

    ServerDiscovery discovery(2, nullptr);
    discovery.setListeningWindow(1000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot listen on UDP port 1218")));
    discovery.startServerDiscovery();

    // Requests still go out, and the window still ends.
    QVERIFY(server.waitForReadyRead(3000));
    QCOMPARE(server.receiveDatagram().data(), discoveryRequest(2));
    QTRY_VERIFY_WITH_TIMEOUT(!discovery.isListening(), 3000);
}

QTEST_GUILESS_MAIN(TestServerDiscovery)
#include "tst_serverdiscovery.moc"
