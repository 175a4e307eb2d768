#include "protocol/hytekengine.h"

#include "database/databaseconnection.h"
#include "fakeselection.h"
#include "logcapture.h"
#include "pseudoterminal.h"
#include "serial/serialcomthread.h"
#include "testdatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Where the dispatcher's own line must stand among the protocol's log lines;
// the handlers may add lines of their own.
enum class LogCheck { Silent, Exactly, First, Last };

QByteArray request(const char *command, const QByteArray &data)
{
    return QByteArray("\x01") + command + QByteArray("\x02") + data + QByteArray("\x04");
}

QByteArray reply(const char *command, const QByteArray &data)
{
    return request(command, data);
}

QByteArray replyWithChecksum(const char *command, const QByteArray &data, const char *checksum)
{
    return QByteArray("\x01") + command + QByteArray("\x02") + data + QByteArray("\x03" "CHK=")
           + checksum + QByteArray("\x04");
}

const QByteArray kRokExample("\x01\x52\x4F\x4B\x02\x03\x43\x48\x4B\x3D" "00000205\x04");
const QByteArray kSrpNotFound = replyWithChecksum("SRP", "NOK", "000002F6");
const QByteArray kNoCompetitor("0,,,,,\r");

QByteArrayList repliesTo(HytekEngine &engine, const QByteArray &packet)
{
    QSignalSpy replies(&engine, &HytekEngine::replyPacket);
    engine.onHytekCommand(packet);
    QByteArrayList sent;
    for (const QList<QVariant> &arguments : replies)
        sent.append(arguments.at(0).toByteArray());
    return sent;
}

QByteArray onlyReplyTo(HytekEngine &engine, const QByteArray &packet)
{
    const QByteArrayList sent = repliesTo(engine, packet);
    return sent.size() == 1 ? sent.constFirst() : QByteArray("<" + QByteArray::number(sent.size()) + " replies>");
}

// A small meeting: event 1 round 1 with heats 1 and 2, event 2 round 1 with
// heat 1, in that order of time; one man with bib 123 runs in heat 1 of event 1.
int createMeeting()
{
    if (!TestDatabase::clear())
        return 0;
    const int competition = TestDatabase::scalar(QStringLiteral(
        "INSERT INTO competitions (name) VALUES ('Dispatch meeting') RETURNING id")).toInt();
    const QString sql = QStringLiteral(R"(
        INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES (901, 'Sprint', 'T', 1);
        INSERT INTO events (id, competition, seqno, name, type) VALUES
            (911, %1, 1, '100m', 901), (912, %1, 2, '200m', 901);
        INSERT INTO rounds (id, event, seqno, name, timescheduled) VALUES
            (921, 911, 1, 'Final', '2026-06-06 10:00'), (922, 912, 1, 'Final', '2026-06-06 11:00');
        INSERT INTO heats (id, round, seqno, timescheduled) VALUES
            (931, 921, 1, '2026-06-06 10:00'), (932, 921, 2, '2026-06-06 10:10'),
            (933, 922, 1, '2026-06-06 11:00');
        INSERT INTO teams (id, name) VALUES (941, 'Harriers');
        INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES
            (951, 'Anton', 'Vos', 'M', '1990-05-01');
        INSERT INTO licenses (id, athlete, team, licensenumber) VALUES (961, 951, 941, '555');
        INSERT INTO competitors (id, competition, athlete, license, bib) VALUES (971, %1, 951, 961, '123');
        INSERT INTO participations (id, heat, laneorder, initialorder) VALUES (981, 931, 3, 1);
        INSERT INTO participants (participation, competitor, seqno) VALUES (981, 971, 1);
    )").arg(QString::number(competition));
    return TestDatabase::exec(sql) ? competition : 0;
}

constexpr int kLineWaitMs = 3000;

} // namespace

Q_DECLARE_METATYPE(LogCheck)

class TestDispatcher final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dispatchWithNothingChosen_data();
    void dispatchWithNothingChosen();
    void scheduleFactsCarryTheCurrentTime();
    void droppedPacketDoesNotDisturbTheNext();
    void requestsReachTheRightHeatAndCompetitor_data();
    void requestsReachTheRightHeatAndCompetitor();
    void nextEventIsNeverAnswered_data();
    void nextEventIsNeverAnswered();
    void answersOverARealSerialLine();
};

void TestDispatcher::initTestCase()
{
    if (TestDatabase::available())
        TestDatabase::connectProgram();
}

void TestDispatcher::dispatchWithNothingChosen_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArrayList>("expectedReplies");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<LogCheck>("logCheck");

    const QByteArrayList none;
    const QString noLog;

    // Packet checks: dropped without a word.
    QTest::newRow("packet without STX is dropped silently")
        << QByteArray("\x01\x57\x48\x4D\x04") << none << noLog << LogCheck::Silent;
    QTest::newRow("packet of exactly 4 bytes is dropped silently")
        << QByteArray("\x01\x41\x02\x04") << none << noLog << LogCheck::Silent;
    QTest::newRow("packet not starting with SOH is dropped silently")
        << QByteArray("xWHM\x02\x04") << none << noLog << LogCheck::Silent;
    QTest::newRow("packet not ending with EOT is dropped silently")
        << QByteArray("\x01WHM\x02\x04x") << none << noLog << LogCheck::Silent;
    QTest::newRow("empty packet is dropped silently") << QByteArray() << none << noLog << LogCheck::Silent;

    // Unknown commands: logged, never answered.
    QTest::newRow("five-byte packet with unknown command AB is logged only")
        << QByteArray("\x01\x41\x42\x02\x04") << none << QStringLiteral("unknown command \"AB\"")
        << LogCheck::Exactly;
    QTest::newRow("command match is case-sensitive")
        << request("whm", "") << none << QStringLiteral("unknown command \"whm\"") << LogCheck::Exactly;
    QTest::newRow("command with a trailing blank is unknown")
        << request("WHM ", "") << none << QStringLiteral("unknown command \"WHM \"") << LogCheck::Exactly;
    QTest::newRow("command longer than its code is unknown")
        << request("HFLX", "") << none << QStringLiteral("unknown command \"HFLX\"") << LogCheck::Exactly;
    QTest::newRow("reply code sent as a request is unknown")
        << request("WHR", "Velmora - Hytek") << none << QStringLiteral("unknown command \"WHR\"")
        << LogCheck::Exactly;
    QTest::newRow("placeholder in an unknown command is logged as sent")
        << request("%1", "") << none << QStringLiteral("unknown command \"%1\"") << LogCheck::Exactly;

    // Answered without the database.
    const QByteArray whr = reply("WHR", "Velmora - Hytek");
    QTest::newRow("WHM is answered with who we are")
        << request("WHM", "") << QByteArrayList{whr} << QStringLiteral("Who are you") << LogCheck::Exactly;
    QTest::newRow("WHM with any data is answered the same")
        << request("WHM", "1,2,%1") << QByteArrayList{whr} << QStringLiteral("Who are you") << LogCheck::Exactly;
    QTest::newRow("WHM carrying a checksum of its own is answered")
        << request("WHM", "\x03" "CHK=000001F0") << QByteArrayList{whr} << QStringLiteral("Who are you")
        << LogCheck::Exactly;
    QTest::newRow("HFL is answered with the version and a checksum")
        << request("HFL", "") << QByteArrayList{replyWithChecksum("HMM", "Velmora version 201508121", "000009DB")}
        << QStringLiteral("Ping request from FinishLynx") << LogCheck::Exactly;

    // Results: RFL always gets the fixed acknowledgement, REM the intake's verdict.
    QTest::newRow("RFL is answered with the ROK example whatever the intake did")
        << request("RFL", "1,1,1,,,,,\r1,123,3,Vos,Anton,Harriers,10.23\r") << QByteArrayList{kRokExample}
        << QStringLiteral("Results from FinishLynx") << LogCheck::First;
    QTest::newRow("RFL with empty data is answered the same")
        << request("RFL", "") << QByteArrayList{kRokExample} << QStringLiteral("Results from FinishLynx")
        << LogCheck::First;
    QTest::newRow("REM with nothing chosen is answered NOK")
        << request("REM", "1,1,1,,,,,\r1,,123,,,,,10.23\r") << QByteArrayList{reply("RER", "NOK")}
        << QStringLiteral("Set results") << LogCheck::First;
    QTest::newRow("REM with empty data is answered NOK")
        << request("REM", "") << QByteArrayList{reply("RER", "NOK")} << QStringLiteral("Set results")
        << LogCheck::First;

    // Next event: never answered, logged after the handler.
    QTest::newRow("NXE is never answered and logged last")
        << request("NXE", "1,1,1") << none << QStringLiteral("Next event") << LogCheck::Last;
    QTest::newRow("NXE without data is never answered")
        << request("NXE", "") << none << QStringLiteral("Next event") << LogCheck::Last;

    // Schedule list.
    QTest::newRow("SCM with nothing chosen answers an empty schedule")
        << request("SCM", "") << QByteArrayList{reply("SCR", "")} << QStringLiteral("Question for schedule")
        << LogCheck::First;

    // Start list: exactly five fields.
    const QString slmLog = QStringLiteral("Question for start list");
    QTest::newRow("SLM with four fields is not answered")
        << request("SLM", "1,1,1,0") << none << slmLog << LogCheck::Exactly;
    QTest::newRow("SLM with six fields is not answered")
        << request("SLM", "1,1,1,0,,") << none << slmLog << LogCheck::Exactly;
    QTest::newRow("SLM with empty data is one field and not answered")
        << request("SLM", "") << none << slmLog << LogCheck::Exactly;
    QTest::newRow("SLM with five fields and nothing chosen answers NOK")
        << request("SLM", "1,1,1,0,xyz") << QByteArrayList{reply("SLR", "NOK")} << slmLog << LogCheck::First;
    QTest::newRow("SLM with an empty fifth field is answered")
        << request("SLM", "1,1,1,0,") << QByteArrayList{reply("SLR", "NOK")} << slmLog << LogCheck::First;
    QTest::newRow("SLM fifth field after ETX still counts")
        << request("SLM", "1,1,1,0\x03,x") << QByteArrayList{reply("SLR", "NOK")} << slmLog << LogCheck::First;

    // Competitor ID: exactly two fields.
    const QString idmLog = QStringLiteral("Question for competitor ID");
    QTest::newRow("IDM with one field is not answered")
        << request("IDM", "123") << none << idmLog << LogCheck::Exactly;
    QTest::newRow("IDM with three fields is not answered")
        << request("IDM", "123,M,") << none << idmLog << LogCheck::Exactly;
    QTest::newRow("IDM with two fields and nothing chosen answers the empty line")
        << request("IDM", "123,M") << QByteArrayList{reply("IDR", kNoCompetitor)} << idmLog << LogCheck::First;

    // Schedule steps: exactly four fields, direction trimmed and lower-cased.
    const auto srqLog = [](const char *data) {
        return QStringLiteral("Schedule request from FinishLynx \"%1\"").arg(QLatin1String(data));
    };
    QTest::newRow("SRQ with three fields is not answered")
        << request("SRQ", "0,0,0") << none << srqLog("0,0,0") << LogCheck::Exactly;
    QTest::newRow("SRQ with five fields is not answered")
        << request("SRQ", "0,0,0,+,") << none << srqLog("0,0,0,+,") << LogCheck::Exactly;
    QTest::newRow("SRQ without a heat and direction x answers NOK")
        << request("SRQ", "0,0,0,x") << QByteArrayList{kSrpNotFound} << srqLog("0,0,0,x") << LogCheck::First;
    QTest::newRow("SRQ forward with nothing chosen answers NOK")
        << request("SRQ", "0,0,0,+") << QByteArrayList{kSrpNotFound} << srqLog("0,0,0,+") << LogCheck::First;
    QTest::newRow("SRQ backward with nothing chosen answers NOK")
        << request("SRQ", "0,0,0,-") << QByteArrayList{kSrpNotFound} << srqLog("0,0,0,-") << LogCheck::First;
    QTest::newRow("SRQ direction with blanks around it is answered")
        << request("SRQ", "0,0,0, + ") << QByteArrayList{kSrpNotFound} << srqLog("0,0,0, + ") << LogCheck::First;
    QTest::newRow("SRQ step from a heat with nothing chosen answers NOK")
        << request("SRQ", "1,1,1,+") << QByteArrayList{kSrpNotFound} << srqLog("1,1,1,+") << LogCheck::First;
    QTest::newRow("SRQ naming a heat with nothing chosen answers NOK")
        << request("SRQ", "1,1,1,x") << QByteArrayList{kSrpNotFound} << srqLog("1,1,1,x") << LogCheck::First;
    QTest::newRow("SRQ fourth field after ETX still counts")
        << request("SRQ", "0,0,0\x03,x") << QByteArrayList{kSrpNotFound} << srqLog("0,0,0,x") << LogCheck::First;

    // Athlete information: at least two characters.
    const QString irqLog = QStringLiteral("Question for athlete information from FinishLynx");
    const QByteArray irpNoCompetitor = replyWithChecksum("IRP", kNoCompetitor, "0000031D");
    QTest::newRow("IRQ with one character is not answered")
        << request("IRQ", "m") << none << irqLog << LogCheck::Exactly;
    QTest::newRow("IRQ without data is not answered")
        << request("IRQ", "") << none << irqLog << LogCheck::Exactly;
    QTest::newRow("IRQ with nothing chosen answers the empty line with a checksum")
        << request("IRQ", "m123") << QByteArrayList{irpNoCompetitor} << irqLog << LogCheck::First;
    QTest::newRow("IRQ whose number does not convert is answered")
        << request("IRQ", "M-12") << QByteArrayList{irpNoCompetitor} << irqLog << LogCheck::First;
}

void TestDispatcher::dispatchWithNothingChosen()
{
    QFETCH(QByteArray, packet);
    QFETCH(QByteArrayList, expectedReplies);
    QFETCH(QString, logLine);
    QFETCH(LogCheck, logCheck);

    FakeSelection nothingChosen;
    HytekEngine engine(&nothingChosen, TestDatabase::programConnection());
    LogCapture log("velmora.protocol");

    QCOMPARE(repliesTo(engine, packet), expectedReplies);

    const QStringList lines = log.lines();
    switch (logCheck) {
    case LogCheck::Silent:
        QCOMPARE(lines, QStringList());
        break;
    case LogCheck::Exactly:
        QCOMPARE(lines, QStringList{logLine});
        break;
    case LogCheck::First:
        QVERIFY2(!lines.isEmpty(), "no log line");
        QCOMPARE(lines.constFirst(), logLine);
        QCOMPARE(lines.count(logLine), 1);
        break;
    case LogCheck::Last:
        QVERIFY2(!lines.isEmpty(), "no log line");
        QCOMPARE(lines.constLast(), logLine);
        QCOMPARE(lines.count(logLine), 1);
        break;
    }
}

void TestDispatcher::scheduleFactsCarryTheCurrentTime()
{
    FakeSelection nothingChosen;
    HytekEngine engine(&nothingChosen, TestDatabase::programConnection());
    LogCapture log("velmora.protocol");

    const QDateTime before = QDateTime::currentDateTime();
    const QByteArray sent = onlyReplyTo(engine, request("SFM", "anything"));
    const QDateTime after = QDateTime::currentDateTime();

    static const QRegularExpression layout(
        QStringLiteral("^\\x01SFR\\x02(\\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d:\\d\\d),1234\\x04$"));
    const QRegularExpressionMatch match = layout.match(QString::fromLatin1(sent));
    QVERIFY2(match.hasMatch(), sent.toPercentEncoding().constData());

    const QString format = QStringLiteral("dd/MM/yy,hh:mm:ss");
    QStringList possible;
    for (QDateTime t = before; t <= after.addSecs(1); t = t.addSecs(1))
        possible.append(t.toString(format));
    QVERIFY2(possible.contains(match.captured(1)), qPrintable(match.captured(1)));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("Schedule facts")});
}

void TestDispatcher::droppedPacketDoesNotDisturbTheNext()
{
    FakeSelection nothingChosen;
    HytekEngine engine(&nothingChosen, TestDatabase::programConnection());

    QCOMPARE(repliesTo(engine, request("SLM", "1,1")), QByteArrayList());
    QCOMPARE(repliesTo(engine, QByteArray("\x01HFL\x04")), QByteArrayList());
    QCOMPARE(repliesTo(engine, request("XYZ", "")), QByteArrayList());
    QCOMPARE(onlyReplyTo(engine, request("WHM", "")), reply("WHR", "Velmora - Hytek"));
}

void TestDispatcher::requestsReachTheRightHeatAndCompetitor_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("sameAs");
    QTest::addColumn<QByteArray>("differentFrom");

    // Each request is checked against another request whose answer it must
    // equal, and one whose answer it must not: the step operations and the
    // look-ups get exactly what the request names.
    const QByteArray firstHeat = request("SRQ", "1,1,1,x");
    const QByteArray secondHeat = request("SRQ", "1,1,2,x");
    const QByteArray lastHeat = request("SRQ", "2,1,1,x");
    const QByteArray notFound = request("SRQ", "0,0,0,x");

    QTest::newRow("SRQ forward without a heat gives the first heat")
        << request("SRQ", "0,0,0,+") << firstHeat << notFound;
    QTest::newRow("SRQ plus sign with blanks around counts as forward")
        << request("SRQ", "0,0,0, + ") << firstHeat << notFound;
    QTest::newRow("SRQ backward without a heat gives the last heat")
        << request("SRQ", "0,0,0,-") << lastHeat << notFound;
    QTest::newRow("SRQ forward from a heat gives the next one")
        << request("SRQ", "1,1,1,+") << secondHeat << firstHeat;
    QTest::newRow("SRQ backward from a heat gives the previous one")
        << request("SRQ", "1,1,2,-") << firstHeat << secondHeat;
    QTest::newRow("SRQ minus sign with a tab and blanks counts as backward")
        << request("SRQ", "2,1,1,\t- ") << secondHeat << lastHeat;
    QTest::newRow("SRQ forward from the last heat is NOK")
        << request("SRQ", "2,1,1,+") << notFound << lastHeat;
    QTest::newRow("SRQ any other direction names the heat itself")
        << request("SRQ", "1,1,2,?") << secondHeat << firstHeat;
    QTest::newRow("SRQ upper-case letter is just another direction")
        << request("SRQ", "1,1,2,X") << secondHeat << notFound;
    QTest::newRow("SRQ numbers with leading zeros name the same heat")
        << request("SRQ", "01,001,2,x") << secondHeat << firstHeat;

    const QByteArray man = request("IRQ", "M123");
    const QByteArray woman = request("IRQ", "F123");
    QTest::newRow("IRQ gender letter is upper-cased") << request("IRQ", "m123") << man << woman;
    QTest::newRow("IRQ number starts at the second character") << request("IRQ", "M0123") << man << woman;
    QTest::newRow("IRQ with a minus sign looks up nothing")
        << request("IRQ", "M-123") << request("IRQ", "M0") << man;

    const QByteArray idmMan = request("IDM", "123,M");
    QTest::newRow("IDM lower-case gender hint is passed unchanged and filters nothing")
        << request("IDM", "123,m") << idmMan << request("IDM", "123,F");
    QTest::newRow("IDM number with leading zeros") << request("IDM", "0123,M") << idmMan << request("IDM", "124,M");
    QTest::newRow("IDM number that does not convert looks up nothing")
        << request("IDM", "12x,M") << request("IDM", "0,M") << idmMan;

    QTest::newRow("SLM asks for the heat its first three fields name")
        << request("SLM", "1,1,2,0,7") << request("SLM", "1,1,2,0,") << request("SLM", "1,1,1,0,");
}

void TestDispatcher::requestsReachTheRightHeatAndCompetitor()
{
    if (!TestDatabase::available())
        QSKIP("needs the test database");
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, sameAs);
    QFETCH(QByteArray, differentFrom);

    FakeSelection meeting;
    meeting.competitionId = createMeeting();
    QVERIFY(meeting.competitionId != 0);
    HytekEngine engine(&meeting, TestDatabase::programConnection());

    const QByteArray answer = onlyReplyTo(engine, packet);
    QCOMPARE(answer, onlyReplyTo(engine, sameAs));
    QVERIFY2(answer != onlyReplyTo(engine, differentFrom), answer.toPercentEncoding().constData());
}

void TestDispatcher::nextEventIsNeverAnswered_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("expectedNotices");

    QTest::newRow("heat found: notice written, no reply") << QByteArray("1,1,2") << 1;
    QTest::newRow("heat not found: nothing written, no reply") << QByteArray("1,1,7") << 0;
    QTest::newRow("too few fields: nothing written, no reply") << QByteArray("1,1") << 0;
}

void TestDispatcher::nextEventIsNeverAnswered()
{
    if (!TestDatabase::available())
        QSKIP("needs the test database");
    QFETCH(QByteArray, data);
    QFETCH(int, expectedNotices);

    FakeSelection meeting;
    meeting.competitionId = createMeeting();
    QVERIFY(meeting.competitionId != 0);
    HytekEngine engine(&meeting, TestDatabase::programConnection());
    LogCapture log("velmora.protocol");

    QCOMPARE(repliesTo(engine, request("NXE", data)), QByteArrayList());
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM whatishappening")).toInt(),
             expectedNotices);
    QVERIFY(!log.lines().isEmpty());
    QCOMPARE(log.lines().constLast(), QStringLiteral("Next event"));
}

void TestDispatcher::answersOverARealSerialLine()
{
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    SerialComThread line;
    line.start();
    FakeSelection nothingChosen;
    HytekEngine engine(&nothingChosen, TestDatabase::programConnection());
    connect(&line, &SerialComThread::new_packet, &engine, &HytekEngine::onHytekCommand);
    connect(&engine, &HytekEngine::replyPacket, &line, &SerialComThread::writePacket);

    bool handledOnMainThread = true;
    connect(&engine, &HytekEngine::replyPacket, this,
            [&] { handledOnMainThread &= QThread::currentThread() == thread(); });

    line.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    QVERIFY(line.isPortOpen());

    // Two requests in one write, a dropped one and noise between them.
    QVERIFY(terminal.write(request("WHM", "") + QByteArray("noise\x01WH\x04") + request("IRQ", "m")
                           + request("HFL", "")));
    const QByteArray expected = reply("WHR", "Velmora - Hytek")
                                + replyWithChecksum("HMM", "Velmora version 201508121", "000009DB");
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kLineWaitMs && !received.endsWith(expected.right(9))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        received += terminal.read(10);
    }
    QCOMPARE(received, expected);
    QVERIFY(handledOnMainThread);
}

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
