// The discovery wire format: challenge, request, unscrambling, the server
// descriptor an answer yields and the login read back from it.

#include "discovery/discoveryprotocol.h"

#include <QTest>

#include <limits>

namespace {

QByteArray answer(const char *text)
{
    return QByteArray(text);
}

// A datagram that holds NUL bytes, taken whole from the literal.
template <std::size_t N>
QByteArray withNul(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

} // namespace

class TestDiscoveryProtocol final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void challenge_data();
    void challenge();
    void request_data();
    void request();
    void challengeFromRequest_data();
    void challengeFromRequest();
    void descramble_data();
    void descramble();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void zNeedsShiftZero_data();
    void zNeedsShiftZero();
    void descriptorFromAnswer_data();
    void descriptorFromAnswer();
    void largeDatagrams_data();
    void largeDatagrams();
    void loginFromDescriptor_data();
    void loginFromDescriptor();
    void loginFromAnswer_data();
    void loginFromAnswer();
    void hostText_data();
    void hostText();
};

void TestDiscoveryProtocol::challenge_data()
{
    QTest::addColumn<quint32>("exponent");
    QTest::addColumn<quint64>("challenge");

    QTest::newRow("exponent 1") << 1u << quint64(8);
    QTest::newRow("exponent 2") << 2u << quint64(64);
    QTest::newRow("exponent 3") << 3u << quint64(512);
    QTest::newRow("exponent 4 wraps modulo 863") << 4u << quint64(644);
    QTest::newRow("exponent 5") << 5u << quint64(837);
    QTest::newRow("exponent 6") << 6u << quint64(655);
    QTest::newRow("exponent 0 gives 1") << 0u << quint64(1);
    // 863 is prime: 8^862 = 1 (mod 863).
    QTest::newRow("exponent 862 gives 1") << 862u << quint64(1);
    QTest::newRow("largest exponent does not overflow") << std::numeric_limits<quint32>::max() << quint64(2);
}

void TestDiscoveryProtocol::challenge()
{
    QFETCH(quint32, exponent);
    QFETCH(quint64, challenge);
    QCOMPARE(discoveryChallenge(exponent), challenge);
}

void TestDiscoveryProtocol::request_data()
{
    QTest::addColumn<int>("exponent");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("exponent 1") << 1 << QByteArray("VLZENTRAVIK;8;");
    QTest::newRow("exponent 2 is fifteen bytes") << 2 << QByteArray("VLZENTRAVIK;64;");
    QTest::newRow("exponent 6") << 6 << QByteArray("VLZENTRAVIK;655;");
}

void TestDiscoveryProtocol::request()
{
    QFETCH(int, exponent);
    QFETCH(QByteArray, request);
    QCOMPARE(discoveryRequest(exponent), request);
}

void TestDiscoveryProtocol::challengeFromRequest_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("isRequest");
    QTest::addColumn<quint64>("challenge");

    QTest::newRow("request of exponent 2") << QByteArray("VLZENTRAVIK;64;") << true << quint64(64);
    QTest::newRow("request of exponent 6") << QByteArray("VLZENTRAVIK;655;") << true << quint64(655);
    QTest::newRow("no closing semicolon") << QByteArray("VLZENTRAVIK;64") << false << quint64(0);
    QTest::newRow("letters instead of a number") << QByteArray("VLZENTRAVIK;abc;") << false << quint64(0);
    QTest::newRow("no number") << QByteArray("VLZENTRAVIK;;") << false << quint64(0);
    QTest::newRow("negative number") << QByteArray("VLZENTRAVIK;-8;") << false << quint64(0);
    QTest::newRow("more after the number") << QByteArray("VLZENTRAVIK;64;x") << false << quint64(0);
    QTest::newRow("an answer is no request") << QByteArray("VLZENTRAVIKANSWER;0;a^b^c^d") << false << quint64(0);
    QTest::newRow("number beyond 64 bits") << QByteArray("VLZENTRAVIK;99999999999999999999999;") << false << quint64(0);
    QTest::newRow("empty datagram") << QByteArray() << false << quint64(0);
}

void TestDiscoveryProtocol::challengeFromRequest()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, isRequest);
    QFETCH(quint64, challenge);

    const std::optional<quint64> found = ::challengeFromRequest(datagram);
    QCOMPARE(found.has_value(), isRequest);
    if (isRequest)
        QCOMPARE(*found, challenge);
}

void TestDiscoveryProtocol::descramble_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<QString>("plain");

    QTest::newRow("shift 0 only swaps the case of letters")
        << QStringLiteral("AbcXyZ 12;^-") << qint64(0) << QStringLiteral("aBCxYz 12;^-");
    QTest::newRow("key 25 is shift 0") << QStringLiteral("hALLE") << qint64(25) << QStringLiteral("Halle");
    QTest::newRow("shift 1 turns b into A") << QStringLiteral("b") << qint64(1) << QStringLiteral("A");
    QTest::newRow("shift 1 turns a into Y") << QStringLiteral("a") << qint64(1) << QStringLiteral("Y");
    QTest::newRow("shift 1 turns z into Y as well") << QStringLiteral("z") << qint64(1) << QStringLiteral("Y");
    QTest::newRow("shift 1 upper case: B A Z to a y y")
        << QStringLiteral("BAZ") << qint64(1) << QStringLiteral("ayy");
    QTest::newRow("key 26 is shift 1, the modulus is 25") << QStringLiteral("b") << qint64(26) << QStringLiteral("A");
    QTest::newRow("shift 3 wraps over 25 positions")
        << QStringLiteral("dEfaBc") << qint64(3) << QStringLiteral("AbCWxY");
    // 2^64 - 1 = 15 (mod 25): a signed remainder would give another shift.
    QTest::newRow("key -1 is 2^64-1 as unsigned: shift 15")
        << QStringLiteral("pQ") << qint64(-1) << QStringLiteral("Ab");
    QTest::newRow("key -25 is shift 16, not 0") << QStringLiteral("q") << qint64(-25) << QStringLiteral("A");
    QTest::newRow("smallest 64-bit key is shift 8")
        << QStringLiteral("i") << std::numeric_limits<qint64>::min() << QStringLiteral("A");
    QTest::newRow("digits and punctuation unchanged")
        << QStringLiteral("0123456789;^ .,-_@[]{}`/") << qint64(7) << QStringLiteral("0123456789;^ .,-_@[]{}`/");
    QTest::newRow("characters above ASCII unchanged")
        << QString::fromLatin1("\xe9\xdc\xff") << qint64(4) << QString::fromLatin1("\xe9\xdc\xff");
    QTest::newRow("empty payload") << QString() << qint64(9) << QString();
}

void TestDiscoveryProtocol::descramble()
{
    QFETCH(QString, payload);
    QFETCH(qint64, key);
    QFETCH(QString, plain);
    QCOMPARE(descrambleAnswer(payload, key), plain);
}

void TestDiscoveryProtocol::scrambleRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<qint64>("key");

    const QString login = QStringLiteral("Stadion Nord^anna^Geheim;42^x^^-1^5433");
    QTest::newRow("shift 0") << login << qint64(0);
    QTest::newRow("shift 1") << login << qint64(1);
    QTest::newRow("shift 24") << login << qint64(24);
    QTest::newRow("large positive key") << login << qint64(2147483647);
    QTest::newRow("negative key") << login << qint64(-2147483648LL);
    QTest::newRow("every letter but z") << QStringLiteral("abcdefghijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXY")
                                        << qint64(13);
    QTest::newRow("z with shift 0") << QStringLiteral("Zwolle zuid") << qint64(50);
    QTest::newRow("Latin-1 text") << QString::fromLatin1("Z\xfcrich^m\xfcller") << qint64(75);
}

void TestDiscoveryProtocol::scrambleRoundTrip()
{
    QFETCH(QString, plain);
    QFETCH(qint64, key);

    QVERIFY(canScrambleAnswer(plain, key));
    const QString scrambled = scrambleAnswer(plain, key);
    QCOMPARE(descrambleAnswer(scrambled, key), plain);
}

void TestDiscoveryProtocol::zNeedsShiftZero_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<bool>("possible");

    QTest::newRow("lower z, shift 1") << QStringLiteral("zuid") << qint64(1) << false;
    QTest::newRow("upper Z, shift 24") << QStringLiteral("Zwolle") << qint64(24) << false;
    QTest::newRow("Z with key 25") << QStringLiteral("Zwolle") << qint64(25) << true;
    QTest::newRow("Z with key -25, shift 16") << QStringLiteral("Zwolle") << qint64(-25) << false;
    QTest::newRow("no z at all") << QStringLiteral("Halle") << qint64(1) << true;
}

void TestDiscoveryProtocol::zNeedsShiftZero()
{
    QFETCH(QString, plain);
    QFETCH(qint64, key);
    QFETCH(bool, possible);

    QCOMPARE(canScrambleAnswer(plain, key), possible);
    QCOMPARE(descrambleAnswer(scrambleAnswer(plain, key), key) == plain, possible);
}

void TestDiscoveryProtocol::descriptorFromAnswer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("fields");

    const QStringList none;
    // With key 0 the scrambled text is the plain text with the case swapped.
    QTest::newRow("four fields: field 4 is 0, field 5 from field 1, port 5432")
        << answer("VLZENTRAVIKANSWER;0;hALLE^TEST^WIRF^X") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("test"), QStringLiteral("wirf"), QStringLiteral("x"),
                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5432")};
    QTest::newRow("four fields whose second is a number")
        << answer("VLZENTRAVIKANSWER;0;hALLE^42^WIRF^X") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("42"), QStringLiteral("wirf"), QStringLiteral("x"),
                       QStringLiteral("0"), QStringLiteral("42"), QStringLiteral("5432")};
    QTest::newRow("seven fields with port 5433")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^7^B^5433") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("a"),
                       QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("5433")};
    QTest::newRow("negative field 5 wraps to 4294967295")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^-1^B^5433") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("a"),
                       QStringLiteral("-1"), QStringLiteral("4294967295"), QStringLiteral("5433")};
    QTest::newRow("field 5 of letters reads as 0")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^B^C^5433") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("a"),
                       QStringLiteral("b"), QStringLiteral("0"), QStringLiteral("5433")};
    QTest::newRow("seven fields with port 0 give 5432")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^7^B^0") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("a"),
                       QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("5432")};
    QTest::newRow("seven fields with a port of letters give 5432")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^7^B^PORT") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("a"),
                       QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("5432")};
    QTest::newRow("negative port wraps like field 5")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^7^B^-1") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("a"),
                       QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("4294967295")};
    QTest::newRow("six fields: the last one is no port")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^9^B^5433") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("9"),
                       QStringLiteral("b"), QStringLiteral("9"), QStringLiteral("5432")};
    QTest::newRow("eight fields: port last, field 5 third from the end")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^B^12^C^5433") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("geheim"), QStringLiteral("a"),
                       QStringLiteral("b"), QStringLiteral("12"), QStringLiteral("5433")};
    // b(1)+1 = c, o(14)+1 = P, ...: "Bob^test^wirf^x" scrambled with key 1.
    QTest::newRow("key 1 unscrambled")
        << answer("VLZENTRAVIKANSWER;1;cPC^UFTU^XJSG^Y") << true
        << QStringList{QStringLiteral("Bob"), QStringLiteral("test"), QStringLiteral("wirf"), QStringLiteral("x"),
                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5432")};
    QTest::newRow("empty fields kept")
        << answer("VLZENTRAVIKANSWER;0;^^^") << true
        << QStringList{QString(), QString(), QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("5432")};
    QTest::newRow("semicolon in the payload stays inside its field")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GE;HEIM^A^7^B^5433") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("ge;heim"), QStringLiteral("a"),
                       QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("5433")};
    QTest::newRow("backslash in the payload stays inside its field")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GE\\;^A^7^B^5433") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("anna"), QStringLiteral("ge\\;"), QStringLiteral("a"),
                       QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("5433")};
    QTest::newRow("prefix followed by more characters before the first semicolon")
        << answer("VLZENTRAVIKANSWERXYZ;0;hALLE^TEST^WIRF^X") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("test"), QStringLiteral("wirf"), QStringLiteral("x"),
                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5432")};
    QTest::newRow("bytes above 0x7F kept one character per byte")
        << answer("VLZENTRAVIKANSWER;0;z\xfcRICH^M\xdcLLER^\xff^X") << true
        << QStringList{QString::fromLatin1("Z\xfcrich"), QString::fromLatin1("m\xdcller"), QString::fromLatin1("\xff"),
                       QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5432")};
    QTest::newRow("NUL bytes kept")
        << withNul("VLZENTRAVIKANSWER;0;a\0b^U^P^X") << true
        << QStringList{QString::fromLatin1("A\0B", 3), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("x"),
                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5432")};
    QTest::newRow("key that is not a number reads as 0")
        << answer("VLZENTRAVIKANSWER;abc;hALLE^TEST^WIRF^X") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("test"), QStringLiteral("wirf"), QStringLiteral("x"),
                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5432")};
    QTest::newRow("key beyond 32 bits reads as 0")
        << answer("VLZENTRAVIKANSWER;99999999999;hALLE^TEST^WIRF^X") << true
        << QStringList{QStringLiteral("Halle"), QStringLiteral("test"), QStringLiteral("wirf"), QStringLiteral("x"),
                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5432")};

    QTest::newRow("dropped: wrong prefix") << answer("VLZENTRAVIKANSWR;0;a^b^c^d") << false << none;
    QTest::newRow("dropped: prefix in lower case") << answer("vlzentravikanswer;0;a^b^c^d") << false << none;
    QTest::newRow("dropped: junk before the prefix") << answer(" VLZENTRAVIKANSWER;0;a^b^c^d") << false << none;
    QTest::newRow("dropped: a request") << answer("VLZENTRAVIK;64;") << false << none;
    QTest::newRow("dropped: no semicolon") << answer("VLZENTRAVIKANSWER") << false << none;
    QTest::newRow("dropped: one semicolon") << answer("VLZENTRAVIKANSWER;0") << false << none;
    QTest::newRow("dropped: three fields") << answer("VLZENTRAVIKANSWER;0;a^b^c") << false << none;
    QTest::newRow("dropped: empty payload") << answer("VLZENTRAVIKANSWER;0;") << false << none;
    QTest::newRow("dropped: empty datagram") << QByteArray() << false << none;
    QTest::newRow("dropped: fields split by semicolons only")
        << answer("VLZENTRAVIKANSWER;0;a;b;c;d") << false << none;
}

void TestDiscoveryProtocol::descriptorFromAnswer()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QFETCH(QStringList, fields);

    const std::optional<QString> descriptor = ::descriptorFromAnswer(datagram);
    QCOMPARE(descriptor.has_value(), accepted);
    if (!accepted)
        return;
    QCOMPARE(descriptorFields(*descriptor), fields);
    QCOMPARE(displayNameFromDescriptor(*descriptor), fields.constFirst());
}

void TestDiscoveryProtocol::largeDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");

    QTest::newRow("sixty thousand separators")
        << QByteArray("VLZENTRAVIKANSWER;0;") + QByteArray(60000, '^') << true << QString();
    QTest::newRow("sixty thousand letters, no separator")
        << QByteArray("VLZENTRAVIKANSWER;0;") + QByteArray(60000, 'a') << false << QString();
    QTest::newRow("sixty thousand semicolons")
        << QByteArray("VLZENTRAVIKANSWER;0;") + QByteArray(60000, ';') << false << QString();
    QTest::newRow("long name")
        << QByteArray("VLZENTRAVIKANSWER;0;") + QByteArray(65000, 'a') + QByteArray("^U^P^X") << true
        << QString(65000, QLatin1Char('A'));
}

void TestDiscoveryProtocol::largeDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QFETCH(QString, name);

    const std::optional<QString> descriptor = ::descriptorFromAnswer(datagram);
    QCOMPARE(descriptor.has_value(), accepted);
    if (accepted) {
        QCOMPARE(displayNameFromDescriptor(*descriptor), name);
        QCOMPARE(descriptorFields(*descriptor).size(), 7);
        QCOMPARE(::loginFromDescriptor(*descriptor).port, 5432);
    }
}

void TestDiscoveryProtocol::loginFromDescriptor_data()
{
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");

    QTest::newRow("seven fields with port 5433")
        << QStringLiteral("Halle;anna;geheim;x;0;0;5433") << QStringLiteral("anna") << QStringLiteral("geheim") << 5433;
    QTest::newRow("seven fields with port 0 give 5432")
        << QStringLiteral("Halle;anna;geheim;x;0;0;0") << QStringLiteral("anna") << QStringLiteral("geheim") << 5432;
    QTest::newRow("seven fields with a port of letters give 5432")
        << QStringLiteral("Halle;anna;geheim;x;0;0;abc") << QStringLiteral("anna") << QStringLiteral("geheim") << 5432;
    QTest::newRow("empty port gives 5432")
        << QStringLiteral("Halle;anna;geheim;x;0;0;") << QStringLiteral("anna") << QStringLiteral("geheim") << 5432;
    QTest::newRow("highest TCP port kept")
        << QStringLiteral("Halle;anna;geheim;x;0;0;65535") << QStringLiteral("anna") << QStringLiteral("geheim") << 65535;
    QTest::newRow("port above 65535 gives 5432")
        << QStringLiteral("Halle;anna;geheim;x;0;0;65536") << QStringLiteral("anna") << QStringLiteral("geheim") << 5432;
    QTest::newRow("wrapped negative port gives 5432")
        << QStringLiteral("Halle;anna;geheim;x;0;0;4294967295") << QStringLiteral("anna") << QStringLiteral("geheim")
        << 5432;
    QTest::newRow("two fields: default password, port from field 1")
        << QStringLiteral("Halle;anna") << QStringLiteral("anna") << QStringLiteral("wirf") << 5432;
    QTest::newRow("two fields with a number in field 1")
        << QStringLiteral("Halle;5433") << QStringLiteral("5433") << QStringLiteral("wirf") << 5433;
    QTest::newRow("one field: default login")
        << QStringLiteral("Halle") << QStringLiteral("test") << QStringLiteral("wirf") << 5432;
    QTest::newRow("empty descriptor: default login")
        << QString() << QStringLiteral("test") << QStringLiteral("wirf") << 5432;
    QTest::newRow("empty user and password kept empty")
        << QStringLiteral("Halle;;;x;0;0;5433") << QString() << QString() << 5433;
    QTest::newRow("escaped semicolon inside the password")
        << QStringLiteral("Halle;anna;ge\\;heim;x;0;0;5433") << QStringLiteral("anna") << QStringLiteral("ge;heim")
        << 5433;
    QTest::newRow("escaped backslash inside the user name")
        << QStringLiteral("Halle;an\\\\na;geheim;x;0;0;5433") << QStringLiteral("an\\na") << QStringLiteral("geheim")
        << 5433;
}

void TestDiscoveryProtocol::loginFromDescriptor()
{
    QFETCH(QString, descriptor);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, port);

    const ServerLogin login = ::loginFromDescriptor(descriptor);
    QCOMPARE(login.userName, userName);
    QCOMPARE(login.password, password);
    QCOMPARE(login.port, port);
}

void TestDiscoveryProtocol::loginFromAnswer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");

    QTest::newRow("plain login")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A^B^7^5433") << QStringLiteral("anna")
        << QStringLiteral("geheim") << 5433;
    QTest::newRow("semicolon in the password does not shift the port")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GE;HEIM^A^B^7^5433") << QStringLiteral("anna")
        << QStringLiteral("ge;heim") << 5433;
    QTest::newRow("semicolons and backslashes everywhere")
        << answer("VLZENTRAVIKANSWER;0;;\\;^;AN\\NA;^\\;\\^A^B^7^5434") << QStringLiteral(";an\\na;")
        << QStringLiteral("\\;\\") << 5434;
    QTest::newRow("four fields: default port")
        << answer("VLZENTRAVIKANSWER;0;hALLE^ANNA^GEHEIM^A") << QStringLiteral("anna") << QStringLiteral("geheim")
        << 5432;
}

void TestDiscoveryProtocol::loginFromAnswer()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, port);

    const std::optional<QString> descriptor = ::descriptorFromAnswer(datagram);
    QVERIFY(descriptor);
    const ServerLogin login = ::loginFromDescriptor(*descriptor);
    QCOMPARE(login.userName, userName);
    QCOMPARE(login.password, password);
    QCOMPARE(login.port, port);
}

void TestDiscoveryProtocol::hostText_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("text");

    QTest::newRow("192.168.1.5") << quint32(0xC0A80105) << QStringLiteral("192.168.1.5");
    QTest::newRow("no padding of small bytes") << quint32(0x0A000009) << QStringLiteral("10.0.0.9");
    QTest::newRow("address 0") << quint32(0) << QStringLiteral("0.0.0.0");
    QTest::newRow("every byte 255") << quint32(0xFFFFFFFF) << QStringLiteral("255.255.255.255");
    QTest::newRow("loopback") << quint32(0x7F000001) << QStringLiteral("127.0.0.1");
}

void TestDiscoveryProtocol::hostText()
{
    QFETCH(quint32, address);
    QFETCH(QString, text);
    QCOMPARE(::hostText(address), text);
}

QTEST_APPLESS_MAIN(TestDiscoveryProtocol)
#include "tst_discoveryprotocol.moc"
