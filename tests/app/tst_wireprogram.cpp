// The real program on a pseudo-terminal, on a real cluster named with
// --server: what the timing system receives of database text (no comma of a
// name adds a field, names outside Latin-1 romanised, the checksum over the
// bytes sent), the session after a restart, the service refusing a meeting
// the database does not list, and heats that share their numbers.

#include "database/rememberedchoice.h"
#include "askuntilanswered.h"
#include "programprocess.h"
#include "pseudoterminal.h"
#include "testdatabase.h"
#include "wirepacket.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kProgram = QStringLiteral(VELMORA_PROGRAM);
constexpr int kChoiceNotInDatabaseExitCode = 5;

quint32 byteSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (const char byte : bytes)
        sum += static_cast<unsigned char>(byte);
    return sum;
}

// A reply as the timing system must receive it; the checksum is worked out
// here from the bytes, as the timing system checks it.
QByteArray expectedReply(const QByteArray &command, const QByteArray &data, bool withChecksum)
{
    QByteArray reply = '\x01' + command + '\x02' + data;
    if (withChecksum) {
        reply += "\x03" "CHK=";
        reply += QByteArray::number(byteSum(reply), 16).rightJustified(8, '0').toUpper();
    }
    return reply + '\x04';
}

// The data of a reply: between 0x02 and 0x03 (or 0x04).
QByteArray dataOf(const QByteArray &reply)
{
    const qsizetype start = reply.indexOf('\x02');
    if (start < 0 || !reply.endsWith('\x04'))
        return {};
    qsizetype end = reply.indexOf('\x03', start);
    if (end < 0)
        end = reply.size() - 1;
    return reply.mid(start + 1, end - start - 1);
}

// Competition 2 is today's meeting, with a morning and an afternoon session;
// competition 1 (last year's) has the smaller id. The 100m heat holds
// "Smith, Jr." of "Club, Prague"; the 200m is named "200m, men"; the 60m heat
// holds the athlete whose names the names table changes; event 7 was entered
// twice by hand, each with a round 1 and a heat 1 (heats 7000 and 7100).
const char *const kMeeting = R"sql(
INSERT INTO competitions (id, name, startdate) VALUES (1, 'Last year', '2025-06-01'), (2, 'Meeting', '2026-06-01');
INSERT INTO sessions (id, competition, name, date) VALUES
    (11, 2, 'Morning', '2026-06-01 09:00'), (12, 2, 'Afternoon', '2026-06-01 14:00'),
    (13, 1, 'Last year''s morning', '2025-06-01 09:00');
INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES (1, 'sprint', 'T', 1);
INSERT INTO events (id, competition, seqno, name, type) VALUES
    (30, 2, 3, '100m', 1), (40, 2, 4, '60m', 1), (50, 2, 5, '200m, men', 1),
    (70, 2, 7, '400m', 1), (71, 2, 7, '400m again', 1);
INSERT INTO rounds (id, event, seqno, name, session) VALUES
    (300, 30, 1, 'Final', 11), (400, 40, 1, '', 11), (500, 50, 1, '*', 12),
    (700, 70, 1, 'Final', 12), (710, 71, 1, 'Final', 12);
INSERT INTO heats (id, round, seqno) VALUES (3000, 300, 2), (4000, 400, 1), (5000, 500, 1), (7000, 700, 1), (7100, 710, 1);
INSERT INTO teams (id, name) VALUES (1, 'Club, Prague'), (2, 'Names club'), (3, 'Relay');
INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES
    (1, 'John', 'Smith, Jr.', 'M', '1990-05-01'), (2, 'Name', 'Row', 'W', '1995-01-01'),
    (3, 'Ann', 'First', 'W', '1994-01-01'), (4, 'Bea', 'Second', 'W', '1996-01-01');
INSERT INTO licenses (id, athlete, team, licensenumber) VALUES
    (1, 1, 1, '9001'), (2, 2, 2, '9002'), (3, 3, 3, '9003'), (4, 4, 3, '9004');
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES
    (100, 2, 1, 1, '123'), (101, 2, 2, 2, '200'), (102, 2, 3, 3, '701'), (103, 2, 4, 4, '711');
INSERT INTO participations (id, heat, laneorder) VALUES (5512, 3000, 4), (6001, 4000, 3), (7001, 7000, 2), (7101, 7100, 5);
INSERT INTO participants (participation, competitor, seqno) VALUES
    (5512, 100, 1), (6001, 101, 1), (7001, 102, 1), (7101, 103, 1);
)sql";

const QByteArray kMorning = "3,1,2,0,100m Final heat 2\r\n4,1,1,0,60m heat 1\r\n";
const QByteArray kAfternoon =
    "5,1,1,0,200m men heat 1\r\n7,1,1,0,400m Final heat 1\r\n7,1,1,0,400m again Final heat 1\r\n";

const QStringList kService{QStringLiteral("--headless"), QStringLiteral("--competition"), QStringLiteral("2")};

} // namespace

class TestWireProgram final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void commaInDatabaseTextAddsNoField_data();
    void commaInDatabaseTextAddsNoField();
    void namesOnTheWire_data();
    void namesOnTheWire();
    void sessionAfterARestart_data();
    void sessionAfterARestart();
    void serviceRefusesAChoiceTheDatabaseLacks_data();
    void serviceRefusesAChoiceTheDatabaseLacks();
    void serviceWaitsWhileTheDatabaseCannotBeReached_data();
    void serviceWaitsWhileTheDatabaseCannotBeReached();
    void heatsSharingTheirNumbersAreNamedInTheLog_data();
    void heatsSharingTheirNumbersAreNamedInTheLog();

private:
    QStringList fullArguments(const QStringList &arguments) const;
    QProcessEnvironment environment() const;
    bool start(const QStringList &arguments);
    // Starts the program unless it already runs with these arguments.
    bool serve(const QStringList &arguments);
    QByteArray ask(const QByteArray &request, int timeoutMs = 10000);
    // Asks until the answer's data is not "NOK" and not empty: the program
    // may still be starting or connecting. Late answers are read away.
    QByteArray firstFoundAnswer(const QByteArray &request);
    // What the program has written to its log file from byte `from` on.
    QString logSince(qint64 from) const;
    qint64 logSize() const;
    // The settings as an earlier version left them: a competition and a
    // session remembered for the test cluster.
    void rememberAsAnEarlierVersion(int competitionId, int sessionId);

    QTemporaryDir m_dir;
    PseudoTerminal m_line;
    QString m_home;
    std::unique_ptr<ProgramProcess> m_program;
    QStringList m_arguments;
    int m_run = 0;
};

void TestWireProgram::initTestCase()
{
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");
    QVERIFY(m_dir.isValid());
    QVERIFY(m_line.isValid());
}

void TestWireProgram::init()
{
    QVERIFY(TestDatabase::clear());
    QVERIFY(TestDatabase::exec(QString::fromUtf8(kMeeting)));
}

void TestWireProgram::cleanup()
{
    // The program of a failed test serves no other; going now, it shows what
    // it said under the test that failed.
    if (QTest::currentTestFailed())
        m_program.reset();
    if (!TestDatabase::scalar(QStringLiteral("SELECT 1")).isValid()) {
        m_program.reset();
        TestDatabase::cluster(QStringLiteral("start"));
    }
}

QStringList TestWireProgram::fullArguments(const QStringList &arguments) const
{
    return QStringList{QStringLiteral("--port"), m_line.slavePath(), QStringLiteral("--no-journal"),
                       QStringLiteral("--log-file"), QDir(m_home).filePath(QStringLiteral("bridge.log")),
                       QStringLiteral("--server"),
                       QStringLiteral("127.0.0.1:%1").arg(QString::number(TestDatabase::port()))}
        + arguments;
}

// Settings and data of each start of the program apart, unless a test
// restarts on the same ones.
QProcessEnvironment TestWireProgram::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(m_home).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(m_home).filePath(QStringLiteral("data")));
    return environment;
}

bool TestWireProgram::start(const QStringList &arguments)
{
    m_program.reset();
    m_arguments = arguments;
    m_program = std::make_unique<ProgramProcess>(kProgram, fullArguments(arguments), environment());
    return m_program->waitForStarted();
}

bool TestWireProgram::serve(const QStringList &arguments)
{
    if (m_program && m_program->isRunning() && m_arguments == arguments)
        return true;
    m_home = m_dir.filePath(QStringLiteral("run-%1").arg(QString::number(++m_run)));
    return start(arguments);
}

QByteArray TestWireProgram::ask(const QByteArray &request, int timeoutMs)
{
    m_line.write(request);
    return m_line.read(timeoutMs, QByteArray("\x04"));
}

QByteArray TestWireProgram::firstFoundAnswer(const QByteArray &request)
{
    const auto found = [](const QByteArray &reply) {
        const QByteArray data = dataOf(reply);
        return !data.isEmpty() && data != "NOK";
    };
    return askUntilAnswered(m_line, *m_program, request, found, AskingPace{30000, 1000, 200});
}

qint64 TestWireProgram::logSize() const
{
    return QFileInfo(QDir(m_home).filePath(QStringLiteral("bridge.log"))).size();
}

QString TestWireProgram::logSince(qint64 from) const
{
    QFile file(QDir(m_home).filePath(QStringLiteral("bridge.log")));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestWireProgram::rememberAsAnEarlierVersion(int competitionId, int sessionId)
{
    QSettings settings(QDir(m_home).filePath(QStringLiteral("config/Velmora/velmora-hytek.conf")),
                       QSettings::IniFormat);
    RememberedChoice(&settings)
        .remember(RememberedChoice::databaseKey(QStringLiteral("127.0.0.1"), TestDatabase::port(),
                                                QStringLiteral("velmora")),
                  {competitionId});
    const QString competitionKey = settings.allKeys().constFirst();
    settings.setValue(competitionKey.chopped(int(qstrlen("competition"))) + QStringLiteral("session"), sessionId);
}

// --- Commas ------------------------------------------------------------------

void TestWireProgram::commaInDatabaseTextAddsNoField_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("lineNumber");    // the reply's line that carries the text, from 0
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("fields");        // as many as the timing system expects

    QTest::newRow("SLR: runner line") << packet("SLM", "3,1,2,7,") << 1
                                      << QByteArray("4,123,Smith Jr. John,1990,Club Prague") << 5;
    QTest::newRow("SRP: runner line") << packet("SRQ", "3,1,2,x") << 1
                                      << QByteArray(",123,4,Smith Jr.,John,Club Prague (1990),5512") << 7;
    QTest::newRow("SRP: heading of an event named with a comma")
        << packet("SRQ", "5,1,1,x") << 0 << QByteArray("5,1,1,200m men heat 1") << 4;
    QTest::newRow("IDR") << packet("IDM", "123,") << 0 << QByteArray("123,M,Smith Jr.,John,1990,Club Prague") << 6;
    QTest::newRow("IRP") << packet("IRQ", "X123") << 0 << QByteArray("123,Smith Jr.,John,Club Prague (1990)") << 4;
    QTest::newRow("SCR: an event named with a comma") << packet("SCM") << 2 << QByteArray("5,1,1,0,200m men heat 1")
                                                      << 5;
}

void TestWireProgram::commaInDatabaseTextAddsNoField()
{
    QFETCH(QByteArray, request);
    QFETCH(int, lineNumber);
    QFETCH(QByteArray, line);
    QFETCH(int, fields);

    QVERIFY(serve(kService));
    const QByteArray reply = firstFoundAnswer(request);
    const QByteArrayList lines = dataOf(reply).replace('\n', QByteArray()).split('\r');
    QVERIFY2(lines.size() > lineNumber, reply.constData());
    QCOMPARE(lines.at(lineNumber), line);
    QCOMPARE(lines.at(lineNumber).split(',').size(), fields);
    // Where the reply has a checksum, it is the sum of the bytes that came.
    if (reply.contains('\x03'))
        QCOMPARE(reply, expectedReply(reply.mid(1, 3), dataOf(reply), true));
}

// --- Names outside Latin-1 -------------------------------------------------------

void TestWireProgram::namesOnTheWire_data()
{
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("team");
    // Latin-1 bytes as they go out.
    QTest::addColumn<QByteArray>("lastNameSent");
    QTest::addColumn<QByteArray>("firstNameSent");
    QTest::addColumn<QByteArray>("teamSent");

    QTest::newRow("Polish") << QStringLiteral("Żółciński") << QStringLiteral("Łukasz") << QStringLiteral("AZS Łódź")
                            << QByteArray("Z\xf3lcinski") << QByteArray("Lukasz") << QByteArray("AZS L\xf3" "dz");
    QTest::newRow("Czech") << QStringLiteral("Dvořák") << QStringLiteral("Jiří") << QStringLiteral("Dukla Praha")
                           << QByteArray("Dvor\xe1k") << QByteArray("Jir\xed") << QByteArray("Dukla Praha");
    QTest::newRow("Lithuanian") << QStringLiteral("Jasikevičius") << QStringLiteral("Šarūnas")
                                << QStringLiteral("Žalgiris") << QByteArray("Jasikevicius") << QByteArray("Sarunas")
                                << QByteArray("Zalgiris");
    QTest::newRow("Turkish") << QStringLiteral("Işık") << QStringLiteral("Çağlar") << QStringLiteral("Fenerbahçe")
                             << QByteArray("Isik") << QByteArray("\xc7" "aglar") << QByteArray("Fenerbah\xe7" "e");
    QTest::newRow("Romanian") << QStringLiteral("Țiriac") << QStringLiteral("Ștefan")
                              << QStringLiteral("Steaua București") << QByteArray("Tiriac") << QByteArray("Stefan")
                              << QByteArray("Steaua Bucuresti");
    QTest::newRow("Serbian Cyrillic") << QStringLiteral("Шпановић") << QStringLiteral("Ивана")
                                      << QStringLiteral("Партизан") << QByteArray("Spanovic") << QByteArray("Ivana")
                                      << QByteArray("Partizan");
    QTest::newRow("Ukrainian") << QStringLiteral("Магучіх") << QStringLiteral("Ярослава") << QStringLiteral("Дніпро")
                               << QByteArray("Mahuchikh") << QByteArray("Yaroslava") << QByteArray("Dnipro");
    QTest::newRow("Greek") << QStringLiteral("Τεντόγλου") << QStringLiteral("Μιλτιάδης")
                           << QStringLiteral("Ολυμπιακός") << QByteArray("Tentoglou") << QByteArray("Miltiadis")
                           << QByteArray("Olympiakos");
    QTest::newRow("German with a combining diaeresis")
        << QStringLiteral("Lu\u0308ckenkemper") << QStringLiteral("Gina") << QStringLiteral("SCC Berlin")
        << QByteArray("L\xfc" "ckenkemper") << QByteArray("Gina") << QByteArray("SCC Berlin");
    QTest::newRow("emoji: a question mark") << QStringLiteral("Bolt") << QStringLiteral("Usain \U0001F600")
                                            << QStringLiteral("Racers") << QByteArray("Bolt")
                                            << QByteArray("Usain ?") << QByteArray("Racers");
}

void TestWireProgram::namesOnTheWire()
{
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    QFETCH(QString, team);
    QFETCH(QByteArray, lastNameSent);
    QFETCH(QByteArray, firstNameSent);
    QFETCH(QByteArray, teamSent);

    QSqlQuery update(TestDatabase::fixture());
    QVERIFY(update.prepare(QStringLiteral("UPDATE athletes SET lastname = ?, firstname = ? WHERE id = 2")));
    update.addBindValue(lastName);
    update.addBindValue(firstName);
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE teams SET name = ? WHERE id = 2")));
    update.addBindValue(team);
    QVERIFY(update.exec());
    QVERIFY(serve(kService));

    const QByteArray startList = firstFoundAnswer(packet("SRQ", "4,1,1,x"));
    QCOMPARE(startList, expectedReply("SRP",
                                      "4,1,1,60m heat 1\r,200,3," + lastNameSent + ',' + firstNameSent + ','
                                          + teamSent + " (1995),6001\r",
                                      true));
    QCOMPARE(ask(packet("IRQ", "X200")),
             expectedReply("IRP", "200," + lastNameSent + ',' + firstNameSent + ',' + teamSent + " (1995)\r", true));
    QCOMPARE(ask(packet("IDM", "200,")),
             expectedReply("IDR", "200,F," + lastNameSent + ',' + firstNameSent + ",1995," + teamSent + '\r', false));
}

// --- Session after a restart ---------------------------------------------------

void TestWireProgram::sessionAfterARestart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("schedule");

    QTest::newRow("window: the remembered competition on all sessions") << QStringList() << kMorning + kAfternoon;
    QTest::newRow("service: the remembered competition on all sessions")
        << QStringList{QStringLiteral("--headless")} << kMorning + kAfternoon;
    QTest::newRow("service with --session: that session only")
        << QStringList{QStringLiteral("--headless"), QStringLiteral("--session"), QStringLiteral("12")} << kAfternoon;
    QTest::newRow("service with --competition and --session")
        << QStringList{QStringLiteral("--headless"), QStringLiteral("--competition"), QStringLiteral("2"),
                       QStringLiteral("--session"), QStringLiteral("11")}
        << kMorning;
}

// Started on the settings an earlier version left: competition 2 with its
// afternoon session remembered.
void TestWireProgram::sessionAfterARestart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, schedule);

    m_home = m_dir.filePath(QStringLiteral("run-%1").arg(QString::number(++m_run)));
    rememberAsAnEarlierVersion(2, 12);
    QVERIFY(start(arguments));
    QCOMPARE(firstFoundAnswer(packet("SCM")), expectedReply("SCR", schedule, false));
    // The window sets the session once the session list has come, a moment
    // after the competition's; two seconds is many times that on loopback.
    QTest::qWait(2000);
    QCOMPARE(ask(packet("SCM")), expectedReply("SCR", schedule, false));
}

// --- The service and a choice the database lacks ----------------------------------

void TestWireProgram::serviceRefusesAChoiceTheDatabaseLacks_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("remembered"); // 0: nothing remembered
    QTest::addColumn<QString>("message");

    QTest::newRow("--competition the database lacks")
        << QStringList{QStringLiteral("--headless"), QStringLiteral("--competition"), QStringLiteral("99")} << 0
        << QStringLiteral("competition 99 (--competition) is not in the database's list of competitions");
    QTest::newRow("remembered competition deleted since")
        << QStringList{QStringLiteral("--headless")} << 77
        << QStringLiteral("competition 77, chosen last time on this database, is no longer in its list of "
                          "competitions; name the one to serve with --competition");
    QTest::newRow("--session the competition lacks")
        << (kService + QStringList{QStringLiteral("--session"), QStringLiteral("99")}) << 0
        << QStringLiteral("session 99 (--session) is not a session of competition 2");
    QTest::newRow("--session of another competition")
        << (kService + QStringList{QStringLiteral("--session"), QStringLiteral("13")}) << 0
        << QStringLiteral("session 13 (--session) is not a session of competition 2");
}

void TestWireProgram::serviceRefusesAChoiceTheDatabaseLacks()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, remembered);
    QFETCH(QString, message);

    m_program.reset();
    m_home = m_dir.filePath(QStringLiteral("run-%1").arg(QString::number(++m_run)));
    if (remembered != 0)
        rememberAsAnEarlierVersion(remembered, 0);
    ProgramProcess program(kProgram, fullArguments(arguments), environment());
    VERIFY_SHOWING_ERRORS(program, program.waitForFinished(30000));
    VERIFY_SHOWING_ERRORS(program, program.exitCode() == kChoiceNotInDatabaseExitCode);
    const QString said = QString::fromLocal8Bit(program.errors());
    const QString refusal = QStringLiteral("velmora-hytek: ") + message + QStringLiteral("; the service ends");
    VERIFY_SHOWING_ERRORS(program, said.contains(refusal));
    QVERIFY2(logSince(0).contains(QStringLiteral(" velmora.bridge: ") + message), qPrintable(logSince(0)));
}

void TestWireProgram::serviceWaitsWhileTheDatabaseCannotBeReached_data()
{
    QTest::addColumn<QString>("competition");
    QTest::addColumn<bool>("listed");

    QTest::newRow("a competition listed: served once the server is back") << QStringLiteral("2") << true;
    QTest::newRow("a competition not listed: refused once the server is back") << QStringLiteral("99") << false;
}

// Down at start: nothing can be checked, so the service waits, asking for the
// lists again, and decides once the database answers.
void TestWireProgram::serviceWaitsWhileTheDatabaseCannotBeReached()
{
    QFETCH(QString, competition);
    QFETCH(bool, listed);

    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    m_home = m_dir.filePath(QStringLiteral("run-%1").arg(QString::number(++m_run)));
    QVERIFY(start({QStringLiteral("--headless"), QStringLiteral("--competition"), competition}));
    QTRY_VERIFY_WITH_TIMEOUT(logSince(0).contains(QStringLiteral("the database cannot be reached")), 20000);
    VERIFY_SHOWING_ERRORS(*m_program, m_program->isRunning());

    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    if (listed) {
        const QByteArray reply = firstFoundAnswer(packet("SLM", "3,1,2,7,"));
        QVERIFY2(reply.contains("4,123,Smith Jr. John,1990,Club Prague"), reply.constData());
        VERIFY_SHOWING_ERRORS(*m_program, m_program->isRunning());
        return;
    }
    VERIFY_SHOWING_ERRORS(*m_program, m_program->waitForFinished(60000));
    VERIFY_SHOWING_ERRORS(*m_program, m_program->exitCode() == kChoiceNotInDatabaseExitCode);
    QVERIFY2(logSince(0).contains(QStringLiteral("competition 99 (--competition) is not in the database's list")),
             qPrintable(logSince(0)));
}

// --- Heats sharing their numbers --------------------------------------------------

void TestWireProgram::heatsSharingTheirNumbersAreNamedInTheLog_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");          // part of the reply; empty: none expected
    QTest::addColumn<QString>("what");              // the line's start
    QTest::addColumn<bool>("inTheActivityList");
    QTest::addColumn<QString>("rowsQuery");         // what the request left in the database
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("SLM: the start list of the heat of the lowest ids")
        << packet("SLM", "7,1,1,0,") << QByteArray("\r2,701,First Ann,1994,Relay\r")
        << QStringLiteral("Start list 7/1/1: ") << true << QString() << QStringList();
    QTest::newRow("SRQ naming the heat")
        << packet("SRQ", "7,1,1,x") << QByteArray("\r,701,2,First,Ann,Relay (1994),7001\r")
        << QStringLiteral("Start list 7/1/1: ") << true << QString() << QStringList();
    QTest::newRow("NXE: the notice names the heat of the lowest ids")
        << packet("NXE", "7,1,1") << QByteArray() << QStringLiteral("Next event 7/1/1: ") << true
        << QStringLiteral("SELECT data FROM whatishappening") << QStringList{QStringLiteral("7000;hytek emulator")};
    QTest::newRow("REM: the results go to the heat of the lowest ids")
        << packet("REM", "7,1,1,0,0,+0.1M/S,0\r1,0,701,First,Ann,Relay,0,50.12") << QByteArray("RER\x02OK")
        << QStringLiteral("results of event 7, round 1, heat 1: ") << false
        << QStringLiteral("SELECT participation FROM photofinishresults") << QStringList{QStringLiteral("7001")};
}

void TestWireProgram::heatsSharingTheirNumbersAreNamedInTheLog()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, what);
    QFETCH(bool, inTheActivityList);
    QFETCH(QString, rowsQuery);
    QFETCH(QStringList, rows);

    QVERIFY(serve(kService));
    QVERIFY(!firstFoundAnswer(packet("SLM", "3,1,2,7,")).isEmpty());
    const qint64 logBefore = logSize();

    if (reply.isEmpty()) {
        m_line.write(request);
    } else {
        const QByteArray answer = ask(request);
        QVERIFY2(answer.contains(reply), answer.constData());
    }
    const QString warning = what + QStringLiteral("2 heats match (ids 7000, 7100); heat 7000 is used");
    QTRY_VERIFY_WITH_TIMEOUT(logSince(logBefore).contains(QStringLiteral(" warning velmora.protocol: ") + warning),
                             10000);
    if (inTheActivityList) {
        QTRY_VERIFY_WITH_TIMEOUT(
            logSince(logBefore).contains(QStringLiteral(" warning velmora.activity: ") + warning), 10000);
    }
    if (!rowsQuery.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(TestDatabase::rows(rowsQuery), rows, 10000);
}

QTEST_GUILESS_MAIN(TestWireProgram)
#include "tst_wireprogram.moc"
