// The real program, started as its own process on a pseudo-terminal, talking
// to a test that plays the timing system on the other end of the line.

#include "askuntilanswered.h"
#include "database/databaseconnection.h"
#include "discovery/discoveryprotocol.h"
#include "programprocess.h"
#include "pseudoterminal.h"
#include "silenthost.h"
#include "wirepacket.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QUdpSocket>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);

// Sends a request until the program answers: it may still be starting and
// not yet reading the line (a slow start under load or a sanitizer). Returns
// the first reply alone: two may arrive in one read.
QByteArray firstAnswer(PseudoTerminal &line, const ProgramProcess &program, const QByteArray &request)
{
    // Any non-empty reply ends the asking. Which answer came back is left to the caller, who
    // compares it with what it expects.
    const auto any = [](const QByteArray &reply) { return !reply.isEmpty(); };
    const QByteArray reply =
        askUntilAnswered(line, program, request, any, AskingPace{20000, 500, 0});
    // indexOf gives the position of the first 0x04, so left() keeps the bytes up to and including
    // it. For two 20-byte answers read together, the first 0x04 is at 19 and left(20) returns the
    // first answer alone. With no 0x04 at all, indexOf gives -1 and left(0) returns an empty
    // array.
    return reply.left(reply.indexOf('\x04') + 1);
}

} // namespace

// QtTest runs each private slot as a test. Where a slot has a matching _data slot, it runs once
// per row added there, and QFETCH reads the row's columns. Every test starts its own process, so
// nothing carries over from one test to the next.
class TestVelmoraHytekProgram final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void helpInTheOfficialsLanguage_data();
    void helpInTheOfficialsLanguage();
    void answersTheTimingSystemOnThePort();
    void dropsMalformedPacketsAndKeepsAnswering();
    void writesAPictureOfItsWindow();
    void logFileKeepsWarningsWithDebugOff_data();
    void logFileKeepsWarningsWithDebugOff();
    void endsNormallyOnTerminationSignals_data();
    void endsNormallyOnTerminationSignals();
    void endsPromptlyWhileTheDatabaseNeverAnswers_data();
    void endsPromptlyWhileTheDatabaseNeverAnswers();
};

// Each row gives the arguments, the exit code, and a piece that must appear on standard output and
// one that must appear on standard error. An empty QByteArray is contained in any output, so it
// places no demand on that stream.
void TestVelmoraHytekProgram::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("stdoutContains");
    QTest::addColumn<QByteArray>("stderrContains");

    QTest::newRow("--version prints the build")
        << QStringList{QStringLiteral("--version")} << 0
        << QByteArray("velmora-hytek build 201508121\n") << QByteArray();
    QTest::newRow("--help prints the options")
        << QStringList{QStringLiteral("--help")} << 0 << QByteArray("--port <path>") << QByteArray();
    QTest::newRow("unknown option: message and exit code 2")
        << QStringList{QStringLiteral("--frobnicate")} << 2 << QByteArray()
        << QByteArray("velmora-hytek: Unknown option 'frobnicate'.");
    // The deadline takes whole seconds from 1 up, so 0 is the smallest value refused; the expected
    // message quotes the refused value back.
    QTest::newRow("reply deadline of 0 seconds: exit code 2")
        << QStringList{QStringLiteral("--reply-deadline"), QStringLiteral("0")} << 2 << QByteArray()
        << QByteArray("--reply-deadline wants whole seconds (from 1), not '0'");
    QTest::newRow("stray argument: exit code 2")
        << QStringList{QStringLiteral("COM1")} << 2 << QByteArray()
        << QByteArray("unexpected argument 'COM1'");
}

// Each row starts the program with Output::Read so that its standard output can be read once it
// has ended. The test then checks the exit code and the expected piece of each stream, and for a
// failing run it also checks that standard output is empty.
void TestVelmoraHytekProgram::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, stdoutContains);
    QFETCH(QByteArray, stderrContains);

    // Without a display: these need none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    ProgramProcess program(kProgram, arguments, environment, ProgramProcess::Output::Read);
    // Allows 20 seconds for the process to end. Each of these options makes the program end after
    // printing, so a run still going at that point fails here rather than at the exit code.
    VERIFY_SHOWING_ERRORS(program, program.waitForFinished(20000));
    const QByteArray out = program.readOutput();
    VERIFY_SHOWING_ERRORS(program, program.exitCode() == exitCode);
    QVERIFY2(out.contains(stdoutContains), out.constData());
    VERIFY_SHOWING_ERRORS(program, program.errors().contains(stderrContains));
    // A usage error goes to standard error only, so a failing run must leave standard output
    // empty.
    if (exitCode != 0)
        QVERIFY(out.isEmpty());
}

// Rows set the locale through LC_ALL, may add --language, and give one help line as it must read.
// asWritten is the untranslated text, expected where no translation exists or where the source
// texts are asked for.
void TestVelmoraHytekProgram::helpInTheOfficialsLanguage_data()
{
    QTest::addColumn<QString>("systemLanguage");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("helpLine");
    const QByteArray asWritten("Shows this help and exits.");
    QTest::newRow("the system's language, Dutch")
        << QStringLiteral("nl_NL.UTF-8") << QStringList{} << QByteArray("Toont deze hulp en stopt.");
    QTest::newRow("the system's language with another country, German in Switzerland")
        << QStringLiteral("de_CH.UTF-8") << QStringList{} << QByteArray("Zeigt diese Hilfe an und beendet sich.");
    QTest::newRow("the system's language, English")
        << QStringLiteral("en_GB.UTF-8") << QStringList{} << asWritten;
    QTest::newRow("a language without translation: the texts as written")
        << QStringLiteral("pt_BR.UTF-8") << QStringList{} << asWritten;
    // A French locale with --language nl: the option wins over the system's language.
    QTest::newRow("the language asked for, not the system's")
        << QStringLiteral("fr_FR.UTF-8") << QStringList{QStringLiteral("--language"), QStringLiteral("nl")}
        << QByteArray("Toont deze hulp en stopt.");
    QTest::newRow("the texts as written asked for")
        << QStringLiteral("fr_FR.UTF-8") << QStringList{QStringLiteral("--language=source")} << asWritten;
    QTest::newRow("French") << QStringLiteral("fr_FR.UTF-8") << QStringList{}
                            << QByteArray("Affiche cette aide et quitte.");
}

void TestVelmoraHytekProgram::helpInTheOfficialsLanguage()
{
    QFETCH(QString, systemLanguage);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, helpLine);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // LC_ALL overrides LANG and every other LC_ variable, so the row's language is what the
    // program sees, whatever the test machine is set to.
    environment.insert(QStringLiteral("LC_ALL"), systemLanguage);
    // The row's arguments come first and --help is appended to the fetched copy, so a --language
    // option sits on the same command line as the help request.
    ProgramProcess program(kProgram, arguments << QStringLiteral("--help"), environment, ProgramProcess::Output::Read);
    VERIFY_SHOWING_ERRORS(program, program.waitForFinished(20000));
    VERIFY_SHOWING_ERRORS(program, program.exitCode() == 0);
    const QByteArray out = program.readOutput();
    // The option column itself is not translated. Finding it proves the help was printed at all,
    // before the translated description line is checked.
    QVERIFY2(out.contains(QByteArray("  -h, --help")), out.constData());
    QVERIFY2(out.contains(helpLine), out.constData());
}

// The pseudo-terminal's slave side is passed as --port, and the test reads and writes the master
// side, as the timing system would on a serial line.
void TestVelmoraHytekProgram::answersTheTimingSystemOnThePort()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    ProgramProcess program(kProgram, {QStringLiteral("--port"), line.slavePath()});
    // Started only means the process exists; firstAnswer repeats the first request until the
    // program is reading the line.
    QVERIFY(program.waitForStarted());

    QCOMPARE(firstAnswer(line, program, packet("WHM")),
             QByteArray("\x01WHR\x02Velmora - Hytek\x04"));

    // Checksum: the sum of every byte from 0x01 up to "CHK=", 0x9DB.
    line.write(packet("HFL"));
    // The whole reply is compared byte for byte, the checksum field included, up to its closing
    // 0x04.
    QCOMPARE(line.read(5000, "\x04"),
             QByteArray("\x01HMM\x02Velmora version 201508121\x03" "CHK=000009DB\x04"));

    // Taken before the request is written, so the time in the reply is compared with a moment at
    // most one round trip away.
    const QDateTime asked = QDateTime::currentDateTime();
    line.write(packet("SFM"));
    const QByteArray facts = line.read(5000, "\x04");
    // The date and time, dd/MM/yy,hh:mm:ss, is the only free field of the reply; the field after
    // it must read 1234 exactly. The expression is static, so it is compiled once.
    static const QRegularExpression layout(QStringLiteral(
        "^\\x01SFR\\x02(\\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d:\\d\\d),1234\\x04$"));
    // fromLatin1 maps each byte to one character, so the control bytes 0x01, 0x02 and 0x04 reach
    // the expression as \x01, \x02 and \x04.
    const QRegularExpressionMatch match = layout.match(QString::fromLatin1(facts));
    QVERIFY2(match.hasMatch(), facts.constData());
    // Parsed with the same layout the expression matched, so a valid match cannot give an invalid
    // time unless a field is out of range.
    const QDateTime told = QDateTime::fromString(match.captured(1), QStringLiteral("dd/MM/yy,hh:mm:ss"));
    QVERIFY(told.isValid());
    // Two-digit years are read as 19xx: compare within the century.
    const QDateTime toldThisCentury = told.addYears(asked.date().year() / 100 * 100 - 1900);
    // For any current year from 2000 to 2099, year / 100 * 100 - 1900 is 100, so a two-digit year
    // read as 19xx is moved a hundred years on, to 20xx. Five seconds either way leaves room for
    // the reply's delay and for the clock ticking over a second between the two readings.
    QVERIFY2(qAbs(toldThisCentury.secsTo(asked)) <= 5, facts.constData());

    // Several requests in one write, answered in order.
    line.write(packet("WHM") + packet("WHM", "anything"));
    QByteArray both;
    // The second request carries a payload and still gets the same answer. Each retry appends
    // another read(50) to both, so the answers may arrive over several reads. The retry stops once
    // two 0x04 bytes have been gathered, or after 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((both += line.read(50)).count('\x04') == 2, 5000);
    QCOMPARE(both, QByteArray("\x01WHR\x02Velmora - Hytek\x04\x01WHR\x02Velmora - Hytek\x04"));
    // After all these requests the process is still running: none of them ended it.
    VERIFY_SHOWING_ERRORS(program, program.isRunning());
}

void TestVelmoraHytekProgram::dropsMalformedPacketsAndKeepsAnswering()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    ProgramProcess program(kProgram, {QStringLiteral("--port"), line.slavePath()});
    QVERIFY(program.waitForStarted());
    // A first answer shows the program is already reading the line. The silence that follows then
    // comes from the bad input being dropped, not from a program still starting.
    QVERIFY(!firstAnswer(line, program, packet("WHM")).isEmpty());

    // No STX, too short, no start byte, an unknown command, garbage, and a
    // request split over three writes.
    line.write(QByteArray("\x01WHM\x04"));
    line.write(QByteArray("\x01" "A\x02\x04"));
    line.write(QByteArray("WHM\x02\x04"));
    line.write(packet("XYZ"));
    // 5000 bytes of 0xFF: a long run in which no start byte ever appears.
    line.write(QByteArray(5000, '\xff'));
    // A full second with nothing read: none of the five writes drew an answer, not even the
    // well-framed unknown command.
    QCOMPARE(line.read(1000), QByteArray());

    // The same request in three pieces. Its answer after the garbage shows that the reader
    // recovered and joins a packet across separate writes.
    line.write(QByteArray("\x01W"));
    line.write(QByteArray("HM\x02"));
    line.write(QByteArray("\x04"));
    QCOMPARE(line.read(5000, "\x04"), QByteArray("\x01WHR\x02Velmora - Hytek\x04"));
    VERIFY_SHOWING_ERRORS(program, program.isRunning());
}

void TestVelmoraHytekProgram::writesAPictureOfItsWindow()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString picture = directory.filePath(QStringLiteral("window.png"));
    // --port names a path that does not exist, so the window comes up without a line; --screenshot
    // names where its picture goes.
    ProgramProcess program(kProgram, {QStringLiteral("--port"), QStringLiteral("/nonexistent"),
                                      QStringLiteral("--screenshot"), picture});
    QVERIFY(program.waitForStarted());
    // The file is polled for up to 10 seconds until it has content. Its picture must then have the
    // window's fixed size of 503 by 314.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(picture).size() > 0, 10000);
    const QImage image(picture);
    QCOMPARE(image.size(), QSize(503, 314));
}

void TestVelmoraHytekProgram::logFileKeepsWarningsWithDebugOff_data()
{
    // givenPlace chooses between an explicit --log-file and the default place under the data
    // folder; language, where set, is passed as --language.
    QTest::addColumn<bool>("givenPlace");
    QTest::addColumn<QString>("language");
    QTest::newRow("--log-file") << true << QString();
    QTest::newRow("the application's data folder") << false << QString();
    // Read by support, whatever language the window speaks.
    QTest::newRow("the log as written while the window speaks Dutch") << true << QStringLiteral("nl");
}

// An operator turns debug output off; what went wrong is still in the file.
void TestVelmoraHytekProgram::logFileKeepsWarningsWithDebugOff()
{
    QFETCH(bool, givenPlace);
    QFETCH(QString, language);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Debug output of every velmora.* category is switched off. Warnings stay on, and they are
    // what the file must still hold.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.*.debug=false"));
    // The data folder is moved into the temporary folder, so the default log lands there and is
    // removed with it.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), directory.filePath(QStringLiteral("data")));
    // The meeting folder is not created here, so for a given place the program has to make that
    // folder before it can write the log.
    const QString logFile = givenPlace
        ? directory.filePath(QStringLiteral("meeting/bridge.log"))
        : directory.filePath(QStringLiteral("data/Velmora/velmora-hytek/velmora-hytek.log"));

    PseudoTerminal line;
    QVERIFY(line.isValid());
    QStringList arguments{QStringLiteral("--port"), line.slavePath()};
    if (givenPlace)
        arguments << QStringLiteral("--log-file") << logFile;
    if (!language.isEmpty())
        arguments << QStringLiteral("--language") << language;
    ProgramProcess program(kProgram, arguments, environment);
    QVERIFY(program.waitForStarted());
    QVERIFY(!firstAnswer(line, program, packet("WHM")).isEmpty());
    // Results while no server (so no competition) is chosen.
    line.write(packet("REM", "1,1,2,0,0,-0.3M/S,0\r1,0,13,van den Berg,Thijs,AV Velmora,0,10.61"));
    // The protocol's warning and the activity line come from two threads, the
    // second by a queued call: each is waited for.
    const QByteArray protocolWarning(" warning velmora.protocol: results not stored: heat 2 of round 1 of event 1, "
                                     "no competition chosen");
    // The payload's leading 1,1,2 shows up as heat 2 of round 1 of event 1 in the protocol line,
    // and as 1/1/2 in the activity line.
    const QByteArray activityWarning(" warning velmora.activity: Results 1/1/2: no competition chosen, not stored");
    // Declared outside the check, so the failure message shows the file as it was last read.
    QByteArray content;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            // The file is opened afresh on each try, so each read sees everything written so far.
            // Until the file exists, the open fails and content stays empty.
            QFile file(logFile);
            content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return content.contains(protocolWarning) && content.contains(activityWarning);
        }(),
        content.constData(), 20000);
    // With spaces on both sides, " debug " matches the level field where " warning " stands in the
    // expected lines. It holds for every row, the Dutch one included.
    QVERIFY2(!content.contains(" debug "), content.constData());
}

void TestVelmoraHytekProgram::endsNormallyOnTerminationSignals_data()
{
    // Each row sends one of three signals; all three must end the program the same way.
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM (log-out, service stop)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
}

// As through the tray menu's Quit: the event loop ends and the program
// returns 0, rather than dying on the signal.
void TestVelmoraHytekProgram::endsNormallyOnTerminationSignals()
{
    QFETCH(int, signalNumber);
    PseudoTerminal line;
    QVERIFY(line.isValid());
    ProgramProcess program(kProgram, {QStringLiteral("--port"), line.slavePath()});
    QVERIFY(program.waitForStarted());
    // The signal is sent only after the program has answered, so it reaches a program that has
    // finished starting.
    QVERIFY(!firstAnswer(line, program, packet("WHM")).isEmpty());

    VERIFY_SHOWING_ERRORS(program, program.sendSignal(signalNumber));
    VERIFY_SHOWING_ERRORS(program, program.waitForFinished(10000));
    VERIFY_SHOWING_ERRORS(program, program.endedNormally());
}

void TestVelmoraHytekProgram::endsPromptlyWhileTheDatabaseNeverAnswers_data()
{
    // mode goes before the other arguments. duringARequest adds a start-list request that must be
    // waiting on the host when the signal comes.
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<bool>("duringARequest");
    // The window has no competition to ask about: its list load waits.
    QTest::newRow("window, while the lists load") << QStringList() << false;
    QTest::newRow("headless, while a start list is asked for")
        << QStringList{QStringLiteral("--headless"), QStringLiteral("--competition"), QStringLiteral("1")}
        << true;
}

// A server whose database host takes connections and never answers. The
// program ends within the connection time-out and a second of SIGTERM,
// normally, also while a load or a request waits on that host.
void TestVelmoraHytekProgram::endsPromptlyWhileTheDatabaseNeverAnswers()
{
    QFETCH(QStringList, mode);
    QFETCH(bool, duringARequest);
    // The bound on ending is this time-out plus a second, taken in milliseconds from the program's
    // own constant.
    constexpr int kConnectTimeoutMs = DatabaseConnection::kConnectTimeoutSeconds * 1000;
    SilentHost host;
    QVERIFY(host.isListening());
    PseudoTerminal line;
    QVERIFY(line.isValid());
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString logFile = directory.filePath(QStringLiteral("program.log"));
    ProgramProcess program(kProgram, mode + QStringList{QStringLiteral("--port"), line.slavePath(),
                                                        QStringLiteral("--log-file"), logFile});
    QVERIFY(program.waitForStarted());
    QVERIFY(!firstAnswer(line, program, packet("WHM")).isEmpty());

    // The server announces itself until the program has connected to it.
    QUdpSocket server;
    // Bound to loopback on a port the system chooses; only its sending matters, and nothing is
    // read from it.
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    // The payload holds the server's name, the login, the password and, last, the silent host's
    // port: "Hung server^test^wirf^^^^" followed by host.port().
    const QByteArray answer = discoveryAnswer(
        QStringLiteral("Hung server^test^wirf^^^^%1").arg(QString::number(host.port())), 0);
    // The datagram is sent again on every retry, for up to 8 seconds, until the silent host has
    // taken at least one connection.
    QTRY_VERIFY_WITH_TIMEOUT(server.writeDatagram(answer, QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0
                                 && host.connectionsTaken() >= 1,
                             8000);
    if (duringARequest) {
        // Once the list load has given up, the competition of the command
        // line is in place (the program says so) and the request goes to the
        // database.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile file(logFile);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("velmora.bridge: competition 1 session 0");
            }(),
            kConnectTimeoutMs + 20000);
        // An SLM request with the payload 1,1,1,0, goes to the database. A second connection
        // reaching the host shows that the request is now waiting on it.
        QVERIFY(line.write(packet("SLM", "1,1,1,0,")));
        QTRY_VERIFY_WITH_TIMEOUT(host.connectionsTaken() >= 2, 5000);
    }
    // A short pause, so that the program is inside its wait on the silent host when SIGTERM
    // arrives.
    QTest::qWait(300);

    QElapsedTimer ending;
    ending.start();
    VERIFY_SHOWING_ERRORS(program, program.sendSignal(SIGTERM));
    VERIFY_SHOWING_ERRORS(program, program.waitForFinished(10000));
    const qint64 tookMs = ending.elapsed();
    qInfo("ended %lld ms after SIGTERM", tookMs);
    VERIFY_SHOWING_ERRORS(program, program.endedNormally());
    // Ending may take at most the connection time-out plus one second. The time is printed above,
    // so a passing run still shows how close it came to the bound.
    QVERIFY2(tookMs <= kConnectTimeoutMs + 1000, qPrintable(QString::number(tookMs)));
}

// Only the program's process shows a window, so the test itself runs on a core application without
// widgets.
QTEST_GUILESS_MAIN(TestVelmoraHytekProgram)
#include "tst_velmorahytekprogram.moc"
