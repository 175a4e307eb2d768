#include "benchcommands.h"
#include "commitcutplan.h"
#include "hytekwire.h"
#include "killrun.h"
#include "measurement.h"
#include "pgconversation.h"
#include "report.h"
#include "serialline.h"
#include "statementlog.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

class TestBenchParts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestPacket();
    void parseReply_data();
    void parseReply();
    void packetLength_data();
    void packetLength();
    void wireTime();
    void serialLineCarriesRequests();
    void serialLineTimesTheFirstByte();
    void serialLineSeparatesPackets();
    void serialLineForgetsWhatADeadProgramLeft();
    void statementLine_data();
    void statementLine();
    void statementsCountedSinceMark();
    void orderStatistics_data();
    void orderStatistics();
    void resultsData_data();
    void resultsData();
    void figures_data();
    void figures();
    void killPlan_data();
    void killPlan();
    void killPlanRepeatsWithItsSeed();
    void operatorQueue_data();
    void operatorQueue();
    void operatorQueueRepeatsWithItsSeed();
    void heatTally_data();
    void heatTally();
    void commitText_data();
    void commitText();
    void commitsInTheClientStream_data();
    void commitsInTheClientStream();
    void commitFoundHoweverTheReadsSplitIt();
    void answersInTheServerStream();
    void encryptionAnswer_data();
    void encryptionAnswer();
    void nonsenseLengthStopsTheReading_data();
    void nonsenseLengthStopsTheReading();
    void cutPlan_data();
    void cutPlan();
    void cutPlanRepeatsWithItsSeed();

private:
    static HeatTarget twoRunnerHeat();
};

void TestBenchParts::requestPacket()
{
    QCOMPARE(HytekWire::request("SLM", "3,1,2,0,0"), QByteArray("\x01SLM\x02" "3,1,2,0,0\x04"));
    QCOMPARE(HytekWire::request("WHM", QByteArray()), QByteArray("\x01WHM\x02\x04"));
}

void TestBenchParts::parseReply_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("hasChecksum");
    QTest::addColumn<bool>("checksumOk");

    QTest::newRow("ROK with its checksum")
        << QByteArray("\x01ROK\x02\x03" "CHK=00000205\x04") << true << QByteArray("ROK") << QByteArray()
        << true << true;
    QTest::newRow("HMM with version and checksum")
        << QByteArray("\x01HMM\x02Velmora version 201508121\x03" "CHK=000009DB\x04") << true
        << QByteArray("HMM") << QByteArray("Velmora version 201508121") << true << true;
    QTest::newRow("checksum over bytes above 0x7F")
        << QByteArray("\x01IRP\x02M\xfcller \xe9\xff\x03" "CHK=00000704\x04") << true << QByteArray("IRP")
        << QByteArray("M\xfcller \xe9\xff") << true << true;
    QTest::newRow("checksum off by one is wrong")
        << QByteArray("\x01ROK\x02\x03" "CHK=00000206\x04") << true << QByteArray("ROK") << QByteArray()
        << true << false;
    QTest::newRow("checksum in lower case is not the format")
        << QByteArray("\x01" "AMB\x02\x03" "CHK=000001e9\x04") << true << QByteArray("AMB") << QByteArray()
        << true << false;
    QTest::newRow("reply without checksum keeps line ends")
        << QByteArray("\x01SCR\x02" "3,1,2,0,100m Final heat 2\r\n\x04") << true << QByteArray("SCR")
        << QByteArray("3,1,2,0,100m Final heat 2\r\n") << false << false;
    QTest::newRow("reply with empty data") << QByteArray("\x01RER\x02\x04") << true << QByteArray("RER")
                                           << QByteArray() << false << false;
    QTest::newRow("no separator is no reply") << QByteArray("\x01WHR\x04") << false << QByteArray()
                                              << QByteArray() << false << false;
    QTest::newRow("no start byte is no reply") << QByteArray("WHR\x02x\x04") << false << QByteArray()
                                               << QByteArray() << false << false;
    QTest::newRow("short checksum is no reply")
        << QByteArray("\x01ROK\x02\x03" "CHK=205\x04") << false << QByteArray() << QByteArray() << false << false;
    QTest::newRow("checksum that is no number is no reply")
        << QByteArray("\x01ROK\x02\x03" "CHK=0000020X\x04") << false << QByteArray() << QByteArray() << false
        << false;
}

void TestBenchParts::parseReply()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, valid);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, data);
    QFETCH(bool, hasChecksum);
    QFETCH(bool, checksumOk);

    const std::optional<HytekWire::Reply> reply = HytekWire::parseReply(packet);
    QCOMPARE(reply.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(reply->command, command);
    QCOMPARE(reply->data, data);
    QCOMPARE(reply->hasChecksum, hasChecksum);
    if (hasChecksum)
        QCOMPARE(reply->checksumOk, checksumOk);
}

void TestBenchParts::packetLength_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<qsizetype>("length");

    QTest::newRow("half a packet") << QByteArray("\x01SLR\x02" "3,1,2") << qsizetype(0);
    QTest::newRow("one packet") << QByteArray("\x01WHR\x02x\x04") << qsizetype(7);
    QTest::newRow("a packet and the start of the next")
        << QByteArray("\x01WHR\x02x\x04\x01SL") << qsizetype(7);
    QTest::newRow("nothing") << QByteArray() << qsizetype(0);
}

void TestBenchParts::packetLength()
{
    QFETCH(QByteArray, buffer);
    QFETCH(qsizetype, length);
    QCOMPARE(HytekWire::packetLength(buffer), length);
}

void TestBenchParts::wireTime()
{
    // 960 bytes of 10 bits each fill one second at 9600 baud.
    QCOMPARE(HytekWire::wireSeconds(960), 1.0);
    QCOMPARE(HytekWire::wireSeconds(21), 21.0 / 960.0);
    QCOMPARE(HytekWire::wireSeconds(960, 19200), 0.5);
}

namespace {

// The program's end of the bench's line.
int openProgramEnd(const SerialLine &line)
{
    return ::open(line.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
}

bool writeProgramEnd(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
}

} // namespace

void TestBenchParts::serialLineCarriesRequests()
{
    SerialLine line;
    QVERIFY(line.isValid());
    const int program = openProgramEnd(line);
    QVERIFY(program >= 0);

    // Every byte value passes unchanged: no echo, no CR/LF translation.
    QByteArray request = HytekWire::request("REM", "3,1,2,x,x,+0.8,x\r1,4,123,L,F,T,0.1,10.52\r\n");
    for (int value = 0; value < 256; ++value)
        request += static_cast<char>(value);
    QVERIFY(line.write(request).has_value());

    QByteArray arrived;
    char buffer[1024];
    while (arrived.size() < request.size()) {
        const ssize_t n = ::read(program, buffer, sizeof buffer);
        QVERIFY(n > 0);
        arrived.append(buffer, n);
    }
    QCOMPARE(arrived, request);
    ::close(program);
}

void TestBenchParts::serialLineTimesTheFirstByte()
{
    SerialLine line;
    QVERIFY(line.isValid());
    const int program = openProgramEnd(line);
    QVERIFY(program >= 0);

    // A reply written in two parts 50 ms apart is one packet, timed by its
    // first part.
    const auto before = SerialLine::Clock::now();
    std::thread writer([program] {
        writeProgramEnd(program, "\x01SLR\x02" "3,1,2,0, Final heat 2\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writeProgramEnd(program, "4,123,L F,1990,T\r\x04");
    });
    const std::optional<SerialLine::Received> received = line.readPacket(std::chrono::seconds(5));
    const auto after = SerialLine::Clock::now();
    writer.join();

    QVERIFY(received.has_value());
    QCOMPARE(received->packet, QByteArray("\x01SLR\x02" "3,1,2,0, Final heat 2\r4,123,L F,1990,T\r\x04"));
    QVERIFY(received->firstByte >= before);
    QVERIFY(after - received->firstByte >= std::chrono::milliseconds(40));
    QVERIFY(!line.hasPending());
    ::close(program);
}

void TestBenchParts::serialLineSeparatesPackets()
{
    SerialLine line;
    QVERIFY(line.isValid());
    const int program = openProgramEnd(line);
    QVERIFY(program >= 0);

    // Noise before a packet is dropped; two packets in one write are two.
    QVERIFY(writeProgramEnd(program, "xx\x01WHR\x02Velmora - Hytek\x04\x01RER\x02OK\x04"));
    std::optional<SerialLine::Received> first = line.readPacket(std::chrono::seconds(5));
    QVERIFY(first.has_value());
    QCOMPARE(first->packet, QByteArray("\x01WHR\x02Velmora - Hytek\x04"));
    QVERIFY(line.hasPending());
    std::optional<SerialLine::Received> second = line.readPacket(std::chrono::seconds(5));
    QVERIFY(second.has_value());
    QCOMPARE(second->packet, QByteArray("\x01RER\x02OK\x04"));
    QVERIFY(!line.hasPending());

    // Nothing more comes: no packet, after the time allowed.
    QVERIFY(!line.readPacket(std::chrono::milliseconds(50)).has_value());
    ::close(program);
}

void TestBenchParts::serialLineForgetsWhatADeadProgramLeft()
{
    SerialLine line;
    QVERIFY(line.isValid());
    int program = openProgramEnd(line);
    QVERIFY(program >= 0);

    // The program dies before it reads a message: the one started next must
    // not find it on the line, only what comes after.
    QVERIFY(line.write(HytekWire::request("REM", "3,1,2,x,x,+0.8,x\r1,4,123,L,F,T,0.1,10.52\r")).has_value());
    ::close(program);
    line.forgetProgramEnd();
    program = openProgramEnd(line);
    QVERIFY(program >= 0);
    const QByteArray next = HytekWire::request("WHM", QByteArray());
    QVERIFY(line.write(next).has_value());

    QByteArray arrived;
    char buffer[1024];
    pollfd pfd{program, POLLIN, 0};
    while (arrived.size() < next.size() && ::poll(&pfd, 1, 5000) > 0) {
        const ssize_t n = ::read(program, buffer, sizeof buffer);
        QVERIFY(n > 0);
        arrived.append(buffer, n);
    }
    QCOMPARE(arrived, next);
    ::close(program);
}

void TestBenchParts::statementLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("counted");

    const QByteArray prefix = "2026-12-12 14:14:57.284 UTC [10346] ";
    QTest::newRow("simple statement of the program's login")
        << prefix + "test@velmora LOG:  statement: EXECUTE qpsqlpstmt_3 (1, 18)" << true;
    QTest::newRow("preparing counts: it is a round trip too")
        << prefix + "test@velmora LOG:  statement: PREPARE qpsqlpstmt_3 AS SELECT 1" << true;
    QTest::newRow("extended-protocol execution")
        << prefix + "test@velmora LOG:  execute <unnamed>: SELECT heats.id FROM heats" << true;
    QTest::newRow("statement of another login") << prefix + "postgres@velmora LOG:  statement: SELECT 1" << false;
    QTest::newRow("login whose name ends like the program's")
        << prefix + "contest@velmora LOG:  statement: SELECT 1" << false;
    QTest::newRow("same login on another database") << prefix + "test@postgres LOG:  statement: SELECT 1"
                                                    << false;
    QTest::newRow("detail of a prepared statement")
        << prefix + "test@velmora DETAIL:  prepare: PREPARE qpsqlpstmt_3 AS SELECT 1" << false;
    QTest::newRow("error report") << prefix + "test@velmora ERROR:  participation 0 does not exist" << false;
    QTest::newRow("statement quoted after an error")
        << prefix + "test@velmora STATEMENT:  EXECUTE qpsqlpstmt_f (0, 10.5)" << false;
    QTest::newRow("continuation of a long statement") << QByteArray("\t  FROM heats WHERE heats.id = 1") << false;
    QTest::newRow("server message without login") << prefix + "LOG:  checkpoint starting: time" << false;
}

void TestBenchParts::statementLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, counted);
    QCOMPARE(StatementLog::isStatementLine(line, "test@velmora"), counted);
}

void TestBenchParts::statementsCountedSinceMark()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("server.log")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("t [1] test@velmora LOG:  statement: SELECT version()\n");
    file.flush();

    StatementLog log(file.fileName(), "test@velmora");
    QVERIFY(log.mark());
    QCOMPARE(log.countSinceMark(), 0);

    file.write("t [1] test@velmora LOG:  statement: EXECUTE qpsqlpstmt_1 (1)\n"
               "t [1] test@velmora DETAIL:  prepare: PREPARE qpsqlpstmt_1 AS SELECT $1\n"
               "t [2] postgres@velmora LOG:  statement: SELECT count(*) FROM heats\n"
               "t [1] test@velmora LOG:  statement: EXECUTE qpsqlpstmt_2 (7)\n");
    file.flush();
    QCOMPARE(log.countSinceMark(), 2);

    QVERIFY(log.mark());
    QCOMPARE(log.countSinceMark(), 0);

    StatementLog missing(dir.filePath(QStringLiteral("absent.log")), "test@velmora");
    QVERIFY(!missing.mark());
    QCOMPARE(missing.countSinceMark(), -1);
}

void TestBenchParts::orderStatistics_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("expectedMedian");
    QTest::addColumn<double>("expectedP95");

    QList<double> hundred;
    for (int i = 100; i >= 1; --i)
        hundred << i;
    QList<double> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << i;

    QTest::newRow("no values") << QList<double>() << 0.0 << 0.0;
    QTest::newRow("one value") << QList<double>{5} << 5.0 << 5.0;
    QTest::newRow("even count takes the mean of the middle two") << QList<double>{4, 1, 3, 2} << 2.5 << 4.0;
    QTest::newRow("odd count unsorted") << QList<double>{9, 1, 5} << 5.0 << 9.0;
    QTest::newRow("twenty values: p95 is the nineteenth") << twenty << 10.5 << 19.0;
    QTest::newRow("a hundred values in reverse: p95 is the ninety-fifth") << hundred << 50.5 << 95.0;
    QTest::newRow("one slow request moves p95, not the median")
        << QList<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 400} << 1.0 << 1.0;
}

void TestBenchParts::orderStatistics()
{
    QFETCH(QList<double>, values);
    QFETCH(double, expectedMedian);
    QFETCH(double, expectedP95);
    QCOMPARE(median(values), expectedMedian);
    QCOMPARE(percentile95(values), expectedP95);
}

HeatTarget TestBenchParts::twoRunnerHeat()
{
    HeatTarget heat;
    heat.heatId = 111;
    heat.eventSeqno = 18;
    heat.roundSeqno = 2;
    heat.heatSeqno = 3;
    heat.eventName = QStringLiteral("400m Men, U20");
    heat.runners = {
        {QStringLiteral("697"), 4, QStringLiteral("de Graaf"), QStringLiteral("Daan"),
         QStringLiteral("Club Athl\u00e9tique de Leuven")},
        {QStringLiteral("733"), 5, QStringLiteral("Kami\u0144ska, Jr"), QStringLiteral("L\u00e9on"),
         QStringLiteral("KS \u0141\u00f3d\u017a")},
    };
    return heat;
}

void TestBenchParts::resultsData_data()
{
    QTest::addColumn<bool>("fromFinishLynx");
    QTest::addColumn<int>("windField");
    QTest::addColumn<int>("bibField");
    QTest::addColumn<int>("laneField");   // -1: the line carries no lane the program reads
    QTest::addColumn<int>("timeField");
    QTest::addColumn<int>("minimumFields");

    QTest::newRow("REM: wind in header field 5, bib in field 2, time in field 7") << false << 5 << 2 << -1 << 7 << 8;
    QTest::newRow("RFL: wind in header field 4, bib 1, lane 2, time 6") << true << 4 << 1 << 2 << 6 << 7;
}

void TestBenchParts::resultsData()
{
    QFETCH(bool, fromFinishLynx);
    QFETCH(int, windField);
    QFETCH(int, bibField);
    QFETCH(int, laneField);
    QFETCH(int, timeField);
    QFETCH(int, minimumFields);

    const HeatTarget heat = twoRunnerHeat();
    const QByteArray data = fromFinishLynx ? rflData(heat) : remData(heat);
    QList<QByteArray> lines = data.split('\r');
    lines.removeAll(QByteArray());
    QCOMPARE(lines.size(), 3);

    const QList<QByteArray> header = lines.at(0).split(',');
    QVERIFY2(header.size() >= 7, lines.at(0).constData());
    QCOMPARE(header.mid(0, 3), (QList<QByteArray>{"18", "2", "3"}));
    QVERIFY(header.at(windField).startsWith("+0.8"));

    // Commas inside names must not shift the fields; names go out as Latin-1.
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> fields = lines.at(i + 1).split(',');
        QCOMPARE(fields.size(), minimumFields);
        QCOMPARE(fields.at(bibField), heat.runners.at(i).bib.toLatin1());
        if (laneField >= 0)
            QCOMPARE(fields.at(laneField), QByteArray::number(heat.runners.at(i).lane));
        QCOMPARE(fields.at(timeField), QByteArray::number(10.21 + 0.13 * (i + 1), 'f', 2));
    }
    QVERIFY(data.contains("Club Athl\xe9tique de Leuven"));
    QVERIFY(data.contains("KS ?\xf3" "d?"));
}

void TestBenchParts::figures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("short time to the hundredth") << QStringLiteral("ms") << 0.444 << QStringLiteral("0.44");
    QTest::newRow("tens of ms to the tenth") << QStringLiteral("ms") << 13.26 << QStringLiteral("13.3");
    QTest::newRow("hundreds of ms whole") << QStringLiteral("ms") << 363.4 << QStringLiteral("363");
    QTest::newRow("small ratio with three decimals") << QStringLiteral("ratio") << 0.0364 << QStringLiteral("0.036");
    QTest::newRow("ratio below a thousandth is not shown as zero")
        << QStringLiteral("ratio") << 0.00036 << QStringLiteral("<0.001");
    QTest::newRow("ratio above ten with one") << QStringLiteral("ratio") << 43.61 << QStringLiteral("43.6");
    QTest::newRow("whole statement count") << QStringLiteral("count") << 124.0 << QStringLiteral("124");
    QTest::newRow("count that varied between requests") << QStringLiteral("count") << 4.5 << QStringLiteral("4.50");
    QTest::newRow("unknown count") << QStringLiteral("count") << -1.0 << QStringLiteral("?");
    QTest::newRow("time in 2 ms round trips") << QStringLiteral("round trips") << 9.2 << QStringLiteral("4.6");
    QTest::newRow("no round trips to count on loopback") << QStringLiteral("loopback") << 5.0 << QStringLiteral("-");
}

void TestBenchParts::figures()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, text);
    if (kind == QLatin1String("ms"))
        QCOMPARE(formatMs(value), text);
    else if (kind == QLatin1String("round trips"))
        QCOMPARE(formatRoundTrips(value, 2.0), text);
    else if (kind == QLatin1String("loopback"))
        QCOMPARE(formatRoundTrips(value, 0.0), text);
    else if (kind == QLatin1String("ratio"))
        QCOMPARE(formatRatio(value), text);
    else
        QCOMPARE(formatCount(value), text);
}

void TestBenchParts::killPlan_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstSend");
    QTest::addColumn<int>("lastSend");
    QTest::addColumn<int>("planned");

    QTest::newRow("ten kills among the first thirty messages") << 7u << 10 << 1 << 29 << 10;
    QTest::newRow("another seed") << 4000000000u << 10 << 1 << 29 << 10;
    QTest::newRow("as many kills as messages") << 3u << 5 << 2 << 6 << 5;
    QTest::newRow("more kills than messages: one with each") << 3u << 8 << 0 << 3 << 4;
    QTest::newRow("no kill") << 3u << 0 << 1 << 29 << 0;
}

void TestBenchParts::killPlan()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(int, firstSend);
    QFETCH(int, lastSend);
    QFETCH(int, planned);

    const QList<PlannedKill> kills = planKills(seed, count, firstSend, lastSend);
    QCOMPARE(kills.size(), planned);
    int moments[3] = {0, 0, 0};
    for (qsizetype i = 0; i < kills.size(); ++i) {
        const PlannedKill &kill = kills.at(i);
        QVERIFY(kill.atSend >= firstSend && kill.atSend <= lastSend);
        // In the order they come, never two with one message.
        if (i > 0)
            QVERIFY(kill.atSend > kills.at(i - 1).atSend);
        QVERIFY(kill.share >= 0 && kill.share < 1);
        ++moments[static_cast<int>(kill.moment)];
    }
    // Each moment as often as the others, give or take one.
    const auto [fewest, most] = std::minmax({moments[0], moments[1], moments[2]});
    QVERIFY(most - fewest <= 1);
}

void TestBenchParts::killPlanRepeatsWithItsSeed()
{
    const auto sameKills = [](const QList<PlannedKill> &a, const QList<PlannedKill> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a.at(i).atSend != b.at(i).atSend || a.at(i).moment != b.at(i).moment || a.at(i).share != b.at(i).share)
                return false;
        }
        return true;
    };
    QVERIFY(sameKills(planKills(12345, 10, 1, 29), planKills(12345, 10, 1, 29)));
    QVERIFY(!sameKills(planKills(12345, 10, 1, 29), planKills(12346, 10, 1, 29)));
}

namespace {

// The heats in the order an operator sends them when the heats in `refused`
// are never answered OK.
QList<qsizetype> sendingOrder(OperatorQueue &queue, int heats, const QList<qsizetype> &refused, Answer refusal,
                              QList<qsizetype> *othersWaiting = nullptr)
{
    QList<qsizetype> order;
    QList<int> sends(heats, 0);
    while (!queue.isEmpty()) {
        const qsizetype index = queue.takeNext();
        order << index;
        ++sends[index];
        if (othersWaiting)
            *othersWaiting << (queue.isEmpty() ? 0 : 1);
        queue.answered(index, sends.at(index), refused.contains(index) ? refusal : Answer::Ok);
    }
    return order;
}

} // namespace

void TestBenchParts::operatorQueue_data()
{
    QTest::addColumn<int>("heats");
    QTest::addColumn<QList<qsizetype>>("refused");
    QTest::addColumn<Answer>("refusal");

    QTest::newRow("every heat answered OK: each once, in turn") << 6 << QList<qsizetype>() << Answer::Nok;
    QTest::newRow("a heat answered NOK every time") << 6 << QList<qsizetype>{2} << Answer::Nok;
    QTest::newRow("a heat never answered") << 6 << QList<qsizetype>{0} << Answer::None;
    QTest::newRow("two refused, among few") << 3 << QList<qsizetype>{1, 2} << Answer::Nok;
    QTest::newRow("the last heat refused") << 20 << QList<qsizetype>{19} << Answer::None;
}

void TestBenchParts::operatorQueue()
{
    QFETCH(int, heats);
    QFETCH(QList<qsizetype>, refused);
    QFETCH(Answer, refusal);

    OperatorQueue queue(heats, 99);
    QList<qsizetype> othersWaiting;
    const QList<qsizetype> order = sendingOrder(queue, heats, refused, refusal, &othersWaiting);

    // Each heat in turn the first time.
    QList<qsizetype> firstSends;
    for (const qsizetype index : order) {
        if (!firstSends.contains(index))
            firstSends << index;
    }
    QList<qsizetype> inTurn;
    for (qsizetype i = 0; i < heats; ++i)
        inTurn << i;
    QCOMPARE(firstSends, inTurn);
    // A refused heat until the operator gives up, the others once.
    for (qsizetype i = 0; i < heats; ++i)
        QCOMPARE(order.count(i), refused.contains(i) ? OperatorQueue::kMostSends : 1);
    // Again one to three messages later; right after itself only when no other heat waited.
    for (qsizetype at = 0; at < order.size(); ++at) {
        const qsizetype next = order.indexOf(order.at(at), at + 1);
        if (next < 0)
            continue;
        QVERIFY2(next - at <= 4, qPrintable(QStringLiteral("message %1 again at %2").arg(at).arg(next)));
        if (othersWaiting.at(at))
            QVERIFY2(next - at >= 2, qPrintable(QStringLiteral("message %1 again at %2").arg(at).arg(next)));
    }
}

void TestBenchParts::operatorQueueRepeatsWithItsSeed()
{
    const auto order = [](quint32 seed) {
        OperatorQueue queue(12, seed);
        return sendingOrder(queue, 12, {1, 4, 7}, Answer::Nok);
    };
    QCOMPARE(order(5), order(5));
    QVERIFY(order(5) != order(6));
}

void TestBenchParts::heatTally_data()
{
    QTest::addColumn<QList<int>>("rowsOfFirstHeat");
    QTest::addColumn<int>("noticesOfFirstHeat");
    QTest::addColumn<QList<int>>("rowsOfSecondHeat");
    QTest::addColumn<int>("noticesOfSecondHeat");
    // heats and lines stored, duplicated, lost
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("everything once") << QList<int>{1, 1, 1} << 1 << QList<int>{1, 1} << 1
                                     << QList<int>{2, 5, 0, 0, 0, 0};
    QTest::newRow("a heat stored twice: every line and the notice") << QList<int>{2, 2, 2} << 2 << QList<int>{1, 1} << 1
                                                                   << QList<int>{2, 5, 1, 3, 0, 0};
    QTest::newRow("one line three times, the others once") << QList<int>{1, 3, 1} << 1 << QList<int>{1, 1} << 1
                                                          << QList<int>{2, 5, 0, 2, 0, 0};
    QTest::newRow("a heat lost: no line, no notice") << QList<int>{1, 1, 1} << 1 << QList<int>{0, 0} << 0
                                                    << QList<int>{1, 3, 0, 0, 1, 2};
    QTest::newRow("lines in but the notice lost") << QList<int>{1, 1, 1} << 0 << QList<int>{1, 1} << 1
                                                 << QList<int>{1, 5, 0, 0, 1, 0};
    QTest::newRow("one line lost while another is there twice") << QList<int>{0, 2, 1} << 1 << QList<int>{1, 1} << 1
                                                               << QList<int>{2, 4, 0, 1, 0, 1};
}

void TestBenchParts::heatTally()
{
    QFETCH(QList<int>, rowsOfFirstHeat);
    QFETCH(int, noticesOfFirstHeat);
    QFETCH(QList<int>, rowsOfSecondHeat);
    QFETCH(int, noticesOfSecondHeat);
    QFETCH(QList<int>, expected);

    const HeatTally tally =
        tallyRows({HeatRows{rowsOfFirstHeat, noticesOfFirstHeat}, HeatRows{rowsOfSecondHeat, noticesOfSecondHeat}});
    QCOMPARE(tally.heatsSent, 2);
    QCOMPARE(tally.linesSent, int(rowsOfFirstHeat.size() + rowsOfSecondHeat.size()));
    const QList<int> figures{tally.heatsStored, tally.linesStored, tally.duplicateNotices,
                             tally.duplicateRows, tally.heatsLost, tally.linesLost};
    QCOMPARE(figures, expected);
    QCOMPARE(tally.clean(), expected.mid(2) == QList<int>(4, 0));
}

namespace {

// PostgreSQL protocol messages as client and server send them.
QByteArray int32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray startupPacket(quint32 code, const QByteArray &body = QByteArray())
{
    return int32(quint32(8 + body.size())) + int32(code) + body;
}

QByteArray startupMessage(const QByteArray &user = "test")
{
    return startupPacket(196608, QByteArray("user\0", 5) + user + QByteArray("\0database\0velmora\0\0", 19));
}

QByteArray sslRequest()
{
    return startupPacket(80877103);
}

QByteArray message(char type, const QByteArray &body)
{
    return QByteArray(1, type) + int32(quint32(4 + body.size())) + body;
}

QByteArray query(const QByteArray &text)
{
    return message('Q', text + '\0');
}

QByteArray readyForQuery()
{
    return message('Z', "I");
}

// The start of a session as a server answers it: logged in, settings, ready.
QByteArray serverGreeting()
{
    return message('R', int32(0)) + message('S', QByteArray("TimeZone\0UTC\0", 13))
           + message('K', int32(42) + int32(7)) + readyForQuery();
}

QList<qsizetype> offsets(const std::vector<std::size_t> &found)
{
    QList<qsizetype> list;
    for (const std::size_t offset : found)
        list << qsizetype(offset);
    return list;
}

QList<qsizetype> commitsIn(PgConversation &conversation, const QByteArray &bytes)
{
    return offsets(conversation.fromClient(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

QList<qsizetype> answersIn(PgConversation &conversation, const QByteArray &bytes)
{
    return offsets(conversation.fromServer(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

} // namespace

void TestBenchParts::commitText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("commits");

    QTest::newRow("COMMIT, as QtSql sends it") << QByteArray("COMMIT") << true;
    QTest::newRow("lower case with a semicolon") << QByteArray("commit;") << true;
    QTest::newRow("spaces and line breaks around it") << QByteArray("  COMMIT \n") << true;
    QTest::newRow("COMMIT WORK") << QByteArray("COMMIT WORK") << true;
    QTest::newRow("commit transaction") << QByteArray("commit transaction") << true;
    QTest::newRow("END") << QByteArray("END") << true;
    QTest::newRow("BEGIN") << QByteArray("BEGIN") << false;
    QTest::newRow("ROLLBACK") << QByteArray("ROLLBACK") << false;
    QTest::newRow("the word in a SELECT") << QByteArray("SELECT 'COMMIT'") << false;
    QTest::newRow("a longer word") << QByteArray("COMMITTED") << false;
    QTest::newRow("COMMIT PREPARED of a two-phase transaction") << QByteArray("COMMIT PREPARED 'x'") << false;
    QTest::newRow("nothing") << QByteArray("") << false;
}

void TestBenchParts::commitText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, commits);
    QCOMPARE(PgConversation::isCommit(std::string_view(text.constData(), size_t(text.size()))), commits);
}

void TestBenchParts::commitsInTheClientStream_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("commit");   // ends where a COMMIT is expected; empty: none
    QTest::addColumn<QByteArray>("after");

    const QByteArray session = startupMessage() + message('p', QByteArray("md5secret\0", 10));
    // Portal "", statement "s1", one text value "COMMIT".
    const QByteArray bindCommit = message('B', QByteArray("\0s1\0\0\0\0\1\0\0\0\6COMMIT\0\0", 20));
    QTest::newRow("a transaction of simple queries") << session + query("BEGIN") + query("INSERT INTO t VALUES (1)")
                                                     << query("COMMIT") << QByteArray();
    // The program's statements are prepared: Parse, Bind, Execute, Sync.
    QTest::newRow("after prepared statements, with a query behind it")
        << session + query("BEGIN") + message('P', QByteArray("s1\0INSERT INTO t VALUES ($1)\0\0\0", 31))
               + bindCommit + message('E', QByteArray("\0\0\0\0\0", 5)) + message('S', QByteArray())
        << query("commit;") << query("SELECT 1");
    QTest::newRow("a bound value COMMIT is no COMMIT")
        << session + bindCommit << QByteArray() << QByteArray();
    QTest::newRow("a COMMIT message inside the login's name is no COMMIT")
        << startupMessage(query("COMMIT")) << QByteArray() << query("SELECT 1");
    QTest::newRow("a query longer than any COMMIT")
        << session << QByteArray() << query("COMMIT" + QByteArray(100, ' '));
    QTest::newRow("no COMMIT before the startup message ended")
        << QByteArray() << QByteArray() << startupPacket(196608, query("COMMIT") + '\0');
}

void TestBenchParts::commitsInTheClientStream()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, commit);
    QFETCH(QByteArray, after);

    PgConversation conversation;
    const QList<qsizetype> expected =
        commit.isEmpty() ? QList<qsizetype>() : QList<qsizetype>{before.size() + commit.size()};
    QCOMPARE(commitsIn(conversation, before + commit + after), expected);
    QVERIFY(conversation.readable());
}

void TestBenchParts::commitFoundHoweverTheReadsSplitIt()
{
    const QByteArray before = startupMessage() + query("BEGIN");
    const QByteArray commit = query("COMMIT");
    const QByteArray stream = before + commit + query("SELECT 2");
    const qsizetype commitEnd = before.size() + commit.size();
    for (qsizetype split = 1; split < stream.size(); ++split) {
        PgConversation conversation;
        const QList<qsizetype> inFirst = commitsIn(conversation, stream.left(split));
        const QList<qsizetype> inSecond = commitsIn(conversation, stream.mid(split));
        if (split >= commitEnd) {
            QCOMPARE(inFirst, QList<qsizetype>{commitEnd});
            QCOMPARE(inSecond, QList<qsizetype>());
        } else {
            QCOMPARE(inFirst, QList<qsizetype>());
            QCOMPARE(inSecond, QList<qsizetype>{commitEnd - split});
        }
    }
    // A byte at a time: found once, with its last byte.
    PgConversation conversation;
    QList<qsizetype> foundAt;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        if (!commitsIn(conversation, stream.mid(i, 1)).isEmpty())
            foundAt << i + 1;
    }
    QCOMPARE(foundAt, QList<qsizetype>{commitEnd});
}

void TestBenchParts::answersInTheServerStream()
{
    // The greeting, then the answer to a COMMIT, with a notice before it.
    const QByteArray greeting = serverGreeting();
    const QByteArray answer = message('N', QByteArray("SWARNING\0\0", 10)) + message('C', QByteArray("COMMIT\0", 7))
                              + readyForQuery();
    const QByteArray stream = greeting + answer;
    for (qsizetype split = 0; split <= stream.size(); ++split) {
        PgConversation conversation;
        const qsizetype inFirst = answersIn(conversation, stream.left(split)).size();
        const qsizetype inSecond = answersIn(conversation, stream.mid(split)).size();
        QCOMPARE(inFirst + inSecond, 2);
        QCOMPARE(inFirst, qsizetype(split >= greeting.size()) + qsizetype(split == stream.size()));
        QVERIFY(conversation.readable());
    }
    PgConversation conversation;
    QCOMPARE(answersIn(conversation, stream), (QList<qsizetype>{greeting.size(), stream.size()}));
}

void TestBenchParts::encryptionAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("readable");

    QTest::newRow("TLS refused: the connection goes on unencrypted") << QByteArray("N") << true;
    QTest::newRow("TLS taken") << QByteArray("S") << false;
    QTest::newRow("GSS encryption taken") << QByteArray("G") << false;
}

void TestBenchParts::encryptionAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, readable);

    PgConversation conversation;
    QCOMPARE(commitsIn(conversation, sslRequest()), QList<qsizetype>());
    QCOMPARE(answersIn(conversation, answer), QList<qsizetype>());
    // Refused, the client starts again unencrypted; taken, what follows is
    // encrypted and only looks like messages.
    const QByteArray session = startupMessage() + query("COMMIT");
    QCOMPARE(commitsIn(conversation, session), readable ? QList<qsizetype>{session.size()} : QList<qsizetype>());
    QCOMPARE(answersIn(conversation, serverGreeting()).size(), readable ? 1 : 0);
    QCOMPARE(conversation.readable(), readable);
    QCOMPARE(conversation.encrypted(), !readable);
}

void TestBenchParts::nonsenseLengthStopsTheReading_data()
{
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("a startup packet too short") << int32(3) + query("COMMIT");
    QTest::newRow("a startup packet too long") << int32(1'000'000) + query("COMMIT");
    QTest::newRow("a message shorter than its length field")
        << startupMessage() + QByteArray("Q") + int32(2) + query("COMMIT");
}

void TestBenchParts::nonsenseLengthStopsTheReading()
{
    QFETCH(QByteArray, start);
    PgConversation conversation;
    QCOMPARE(commitsIn(conversation, start), QList<qsizetype>());
    QVERIFY(!conversation.readable());
    QVERIFY(!conversation.encrypted());
    QCOMPARE(commitsIn(conversation, query("COMMIT")), QList<qsizetype>());
}

void TestBenchParts::cutPlan_data()
{
    QTest::addColumn<double>("probability");
    QTest::addColumn<int>("fewest");
    QTest::addColumn<int>("most");

    // Of 4000 COMMITs; a seeded generator, so the count is the same each run.
    QTest::newRow("never") << 0.0 << 0 << 0;
    QTest::newRow("always") << 1.0 << 4000 << 4000;
    QTest::newRow("one in ten") << 0.1 << 320 << 480;
    QTest::newRow("half") << 0.5 << 1850 << 2150;
}

void TestBenchParts::cutPlan()
{
    QFETCH(double, probability);
    QFETCH(int, fewest);
    QFETCH(int, most);

    CommitCutPlan plan(20240607, probability);
    int cuts = 0;
    for (int i = 0; i < 4000; ++i)
        cuts += plan.cutNext() ? 1 : 0;
    QVERIFY2(cuts >= fewest && cuts <= most, qPrintable(QString::number(cuts)));
}

void TestBenchParts::cutPlanRepeatsWithItsSeed()
{
    const auto choices = [](quint32 seed) {
        CommitCutPlan plan(seed, 0.3);
        QList<bool> cuts;
        for (int i = 0; i < 200; ++i)
            cuts << plan.cutNext();
        return cuts;
    };
    QCOMPARE(choices(77), choices(77));
    QVERIFY(choices(77) != choices(78));
}

QTEST_APPLESS_MAIN(TestBenchParts)

#include "tst_benchparts.moc"
