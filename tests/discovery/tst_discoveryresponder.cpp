// The discovery-responder tool from outside: its options, its answers on the
// wire, and what it leaves unanswered.

#include "discoverytestsupport.h"

#include "discovery/discoveryprotocol.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

using DiscoveryTestSupport::sendDatagram;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);

struct Answer
{
    qint64 key = 0;
    QString plainPayload;
    QHostAddress sender;
};

// Plays the asking program: a socket on the answer port.
class Asker final
{
public:
    bool open() { return m_socket.bind(QHostAddress::AnyIPv4, kDiscoveryAnswerPort, QUdpSocket::ShareAddress); }

    bool ask(const QByteArray &request)
    {
        return m_socket.writeDatagram(request, kLoopback, kDiscoveryRequestPort) == request.size();
    }

    std::optional<Answer> nextAnswer(int timeoutMs)
    {
        if (!m_socket.hasPendingDatagrams() && !m_socket.waitForReadyRead(timeoutMs))
            return std::nullopt;
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        const QByteArray data = datagram.data();
        const QByteArray prefix = QByteArrayLiteral("VLZENTRAVIKANSWER;");
        if (!data.startsWith(prefix))
            return Answer{-1, QString::fromLatin1(data), datagram.senderAddress()};
        const qsizetype keyEnd = data.indexOf(';', prefix.size());
        if (keyEnd < 0)
            return Answer{-1, QString::fromLatin1(data), datagram.senderAddress()};
        Answer answer;
        answer.key = data.mid(prefix.size(), keyEnd - prefix.size()).toLongLong();
        answer.plainPayload = descrambleAnswer(QString::fromLatin1(data.mid(keyEnd + 1)), answer.key);
        answer.sender = datagram.senderAddress();
        return answer;
    }

private:
    QUdpSocket m_socket;
};

} // namespace

class TestDiscoveryResponder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void helpNamesEveryOption();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void answersWithTheScrambledLogin_data();
    void answersWithTheScrambledLogin();
    void randomKeysCarryEveryLetter();
    void leavesOtherDatagramsUnanswered_data();
    void leavesOtherDatagramsUnanswered();
    void portInUseIsReported();
};

void TestDiscoveryResponder::initTestCase()
{
    QVERIFY2(DiscoveryTestSupport::onlyLoopbackNetwork(),
             "refusing to open discovery ports: run this test through scripts/with-private-net.sh");
}

void TestDiscoveryResponder::helpNamesEveryOption()
{
    QProcess process;
    process.start(ResponderProcess::programPath(), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const char *option : {"--name", "--user", "--password", "--port", "--field", "--key", "--bind"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

void TestDiscoveryResponder::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("port 0") << QStringList{QStringLiteral("--port"), QStringLiteral("0")} << QStringLiteral("--port");
    QTest::newRow("port above 65535")
        << QStringList{QStringLiteral("--port"), QStringLiteral("65536")} << QStringLiteral("--port");
    QTest::newRow("port of letters")
        << QStringList{QStringLiteral("--port"), QStringLiteral("abc")} << QStringLiteral("--port");
    QTest::newRow("key of letters") << QStringList{QStringLiteral("--key"), QStringLiteral("x1")} << QStringLiteral("--key");
    QTest::newRow("key beyond 32 bits, which servers cannot read back")
        << QStringList{QStringLiteral("--key"), QStringLiteral("2147483648")} << QStringLiteral("--key");
    QTest::newRow("caret in the name")
        << QStringList{QStringLiteral("--name"), QStringLiteral("a^b")} << QStringLiteral("\"^\"");
    QTest::newRow("caret in an extra field")
        << QStringList{QStringLiteral("--field"), QStringLiteral("x^y")} << QStringLiteral("\"^\"");
    QTest::newRow("text outside Latin-1")
        << QStringList{QStringLiteral("--name"), QString::fromUtf8("\xe2\x82\xac uro")} << QStringLiteral("Latin-1");
    QTest::newRow("z with a key that cannot carry it")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Zwolle"), QStringLiteral("--key"), QStringLiteral("1")}
        << QStringLiteral("letter z");
    QTest::newRow("bind address that is none")
        << QStringList{QStringLiteral("--bind"), QStringLiteral("here")} << QStringLiteral("--bind");
    QTest::newRow("unexpected argument") << QStringList{QStringLiteral("extra")} << QStringLiteral("unexpected");
}

void TestDiscoveryResponder::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);

    QProcess process;
    process.start(ResponderProcess::programPath(), arguments);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.contains(complaint), qPrintable(errors));
    QVERIFY(process.readAllStandardOutput().isEmpty());   // never started listening
}

void TestDiscoveryResponder::answersWithTheScrambledLogin_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<QString>("payload");

    QTest::newRow("defaults pad to seven fields with port 5432")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Nord"), QStringLiteral("--key"), QStringLiteral("3")}
        << QByteArray("VLZENTRAVIK;64;") << qint64(3) << QStringLiteral("Nord^test^wirf^^^^5432");
    QTest::newRow("login, extra fields and port")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Stadion"), QStringLiteral("--user"),
                       QStringLiteral("anna"), QStringLiteral("--password"), QStringLiteral("ge;heim"),
                       QStringLiteral("--field"), QStringLiteral("a"), QStringLiteral("--field"), QStringLiteral("b"),
                       QStringLiteral("--port"), QStringLiteral("5433"), QStringLiteral("--key"), QStringLiteral("-11")}
        << QByteArray("VLZENTRAVIK;655;") << qint64(-11) << QStringLiteral("Stadion^anna^ge;heim^a^b^^5433");
    QTest::newRow("more extra fields than fit before the port")
        << QStringList{QStringLiteral("--name"), QStringLiteral("N"), QStringLiteral("--field"), QStringLiteral("1"),
                       QStringLiteral("--field"), QStringLiteral("2"), QStringLiteral("--field"), QStringLiteral("3"),
                       QStringLiteral("--field"), QStringLiteral("4"), QStringLiteral("--key"), QStringLiteral("0")}
        << QByteArray("VLZENTRAVIK;8;") << qint64(0) << QStringLiteral("N^test^wirf^1^2^3^4^5432");
    QTest::newRow("any decimal challenge is answered")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Nord"), QStringLiteral("--key"), QStringLiteral("24")}
        << QByteArray("VLZENTRAVIK;1;") << qint64(24) << QStringLiteral("Nord^test^wirf^^^^5432");
}

void TestDiscoveryResponder::answersWithTheScrambledLogin()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, request);
    QFETCH(qint64, key);
    QFETCH(QString, payload);

    ResponderProcess responder;
    QVERIFY2(responder.start(arguments), qPrintable(responder.errorText()));
    Asker asker;
    QVERIFY(asker.open());
    QVERIFY(asker.ask(request));

    const std::optional<Answer> answer = asker.nextAnswer(3000);
    QVERIFY(answer);
    QCOMPARE(answer->key, key);
    QCOMPARE(answer->plainPayload, payload);
    QCOMPARE(answer->sender.toIPv4Address(), kLoopback.toIPv4Address());

    QVERIFY(responder.waitForAnswers(1));
    const QByteArray challenge = request.mid(12, request.size() - 13);
    QCOMPARE(responder.answerLines().constFirst(),
             QStringLiteral("answered 127.0.0.1 challenge %1 key %2")
                 .arg(QString::fromLatin1(challenge), QString::number(key)));
}

void TestDiscoveryResponder::randomKeysCarryEveryLetter()
{
    const QString name = QStringLiteral("Zwolle Zuid abcdefghijklmnopqrstuvwxyz");
    ResponderProcess responder;
    QVERIFY2(responder.start({QStringLiteral("--name"), name}), qPrintable(responder.errorText()));
    Asker asker;
    QVERIFY(asker.open());

    QSet<qint64> keys;
    for (int i = 0; i < 20; ++i) {
        QVERIFY(asker.ask(discoveryRequest(1 + i % 6)));
        const std::optional<Answer> answer = asker.nextAnswer(3000);
        QVERIFY(answer);
        QCOMPARE(answer->plainPayload, name + QStringLiteral("^test^wirf^^^^5432"));
        QVERIFY(answer->key >= std::numeric_limits<qint32>::min() && answer->key <= std::numeric_limits<qint32>::max());
        keys.insert(answer->key);
    }
    QVERIFY2(keys.size() > 1, "the key should differ between answers");
}

void TestDiscoveryResponder::leavesOtherDatagramsUnanswered_data()
{
    QTest::addColumn<QByteArray>("datagram");

    QTest::newRow("an answer") << QByteArray("VLZENTRAVIKANSWER;0;a^b^c^d");
    QTest::newRow("challenge of letters") << QByteArray("VLZENTRAVIK;abc;");
    QTest::newRow("request without closing semicolon") << QByteArray("VLZENTRAVIK;64");
    QTest::newRow("other text") << QByteArray("hello");
    QTest::newRow("empty datagram") << QByteArray();
}

void TestDiscoveryResponder::leavesOtherDatagramsUnanswered()
{
    QFETCH(QByteArray, datagram);

    ResponderProcess responder;
    QVERIFY2(responder.start({QStringLiteral("--name"), QStringLiteral("Nord")}), qPrintable(responder.errorText()));
    Asker asker;
    QVERIFY(asker.open());

    QVERIFY(asker.ask(datagram));
    QVERIFY(!asker.nextAnswer(500));

    // Still alive and answering.
    QVERIFY(asker.ask(discoveryRequest(2)));
    const std::optional<Answer> answer = asker.nextAnswer(3000);
    QVERIFY(answer);
    QCOMPARE(answer->plainPayload, QStringLiteral("Nord^test^wirf^^^^5432"));
    QVERIFY(responder.waitForAnswers(1));
    QCOMPARE(responder.answerLines().size(), 1);
}

void TestDiscoveryResponder::portInUseIsReported()
{
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, kDiscoveryRequestPort, QUdpSocket::DontShareAddress));

    QProcess process;
    process.start(ResponderProcess::programPath(), {QStringLiteral("--name"), QStringLiteral("Nord")});
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(process.readAllStandardError()).contains(QLatin1String("cannot listen")));
}

QTEST_GUILESS_MAIN(TestDiscoveryResponder)
#include "tst_discoveryresponder.moc"
