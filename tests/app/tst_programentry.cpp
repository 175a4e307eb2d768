// What the command line asks of the program.

#include "programentry.h"
#include "programlanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Registering the Action enum as a metatype lets the QTest data tables hold it in a column and
// lets QFETCH read it back in each test slot.
Q_DECLARE_METATYPE(CommandLineRequest::Action)

class TestProgramEntry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs each private slot as a test; a slot whose name ends in _data only fills the row
    // table for the slot of the same name without that suffix, which then runs once per row.
    void commandLine_data();
    void commandLine();
    void headlessOptions_data();
    void headlessOptions();
    void journalOptions_data();
    void journalOptions();
    void helpNamesTheProgramAsCalledAndEveryOption();
    void namedServersWithTheirLogin_data();
    void namedServersWithTheirLogin();
    void badServerValueFails_data();
    void badServerValueFails();
    void connectionSecurityOptions_data();
    void connectionSecurityOptions();
    void unusablePasswordSourceFails_data();
    void unusablePasswordSourceFails();
    void logFilePlace();
    void lynxFolderOption();
    void languageOption();
    void helpTextsAreWrappedNotBrokenMidSentence_data();
    void helpTextsAreWrappedNotBrokenMidSentence();
    void windowFlagsMakeAFramelessDialog();
};

// Rows for the basic options. An empty textContains passes any text, since every string contains
// the empty string. The replyDeadline column is only checked for rows whose action is Run, so
// failing rows just carry the default there.
void TestProgramEntry::commandLine_data()
{
    using Action = CommandLineRequest::Action;
    // The column order here must match the order of the values streamed into every newRow below; a
    // mismatch is caught by QTest only at run time.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("textContains");
    QTest::addColumn<int>("replyDeadline");

    // The first argument stands for the program as called and is never treated as an option; help
    // echoes it back, as the help test further down shows.
    const QString program = QStringLiteral("velmora-hytek");
    QTest::newRow("no options: the program runs as usual")
        << QStringList{program} << Action::Run << QStringList{} << QString() << QString() << kDefaultReplyDeadlineSeconds;
    QTest::newRow("one port")
        << QStringList{program, QStringLiteral("--port"), QStringLiteral("/dev/pts/4")}
        << Action::Run << QStringList{QStringLiteral("/dev/pts/4")} << QString() << QString() << kDefaultReplyDeadlineSeconds;
    // Both the spaced form and the joined '=' form count, each adds one entry, and a name without
    // a folder such as ttyS1 is kept exactly as written, with nothing prefixed.
    QTest::newRow("ports repeated keep their order")
        << QStringList{program, QStringLiteral("--port"), QStringLiteral("/dev/pts/9"),
                       QStringLiteral("--port=/dev/ttyUSB0"), QStringLiteral("--port"),
                       QStringLiteral("ttyS1")}
        << Action::Run
        << QStringList{QStringLiteral("/dev/pts/9"), QStringLiteral("/dev/ttyUSB0"),
                       QStringLiteral("ttyS1")}
        << QString() << QString() << kDefaultReplyDeadlineSeconds;
    QTest::newRow("window picture")
        << QStringList{program, QStringLiteral("--screenshot"), QStringLiteral("/tmp/w.png")}
        << Action::Run << QStringList{} << QStringLiteral("/tmp/w.png") << QString() << kDefaultReplyDeadlineSeconds;
    // Single-dash options that Qt itself reads, with or without a value, must neither fail the
    // parse nor land in the ports; only the --port after them is taken.
    QTest::newRow("Qt's own options are left to the application")
        << QStringList{program, QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("-style=fusion"), QStringLiteral("-reverse"),
                       QStringLiteral("--port"), QStringLiteral("/dev/pts/2")}
        << Action::Run << QStringList{QStringLiteral("/dev/pts/2")} << QString() << QString() << kDefaultReplyDeadlineSeconds;

    // The help text must name --port with its value placeholder, so a change to the option's value
    // name shows up here.
    QTest::newRow("--help")
        << QStringList{program, QStringLiteral("--help")} << Action::ShowHelp << QStringList{}
        << QString() << QStringLiteral("--port <path>") << kDefaultReplyDeadlineSeconds;
    QTest::newRow("-h")
        << QStringList{program, QStringLiteral("-h")} << Action::ShowHelp << QStringList{}
        << QString() << QStringLiteral("Usage: velmora-hytek [options]") << kDefaultReplyDeadlineSeconds;
    // The version text is compared as a whole line including its trailing newline, so any change
    // to the build wording breaks this row.
    QTest::newRow("--version")
        << QStringList{program, QStringLiteral("--version")} << Action::ShowVersion
        << QStringList{} << QString() << QStringLiteral("velmora-hytek build 201508121\n") << kDefaultReplyDeadlineSeconds;
    // Help takes over the whole request: the port given before it is not reported, so serialPorts
    // stays empty whenever the action is ShowHelp.
    QTest::newRow("help wins over a port")
        << QStringList{program, QStringLiteral("--port"), QStringLiteral("/dev/pts/1"),
                       QStringLiteral("--help")}
        << Action::ShowHelp << QStringList{} << QString() << QStringLiteral("Usage:") << kDefaultReplyDeadlineSeconds;

    QTest::newRow("unknown option fails")
        << QStringList{program, QStringLiteral("--bogus")} << Action::Fail << QStringList{}
        << QString() << QStringLiteral("Unknown option 'bogus'") << kDefaultReplyDeadlineSeconds;
    // An unknown option outranks help: the parse fails even though --help is present, and the
    // message still names the bad option.
    QTest::newRow("unknown option fails even next to --help")
        << QStringList{program, QStringLiteral("--help"), QStringLiteral("--bogus")}
        << Action::Fail << QStringList{} << QString() << QStringLiteral("bogus") << kDefaultReplyDeadlineSeconds;
    QTest::newRow("port without a path fails")
        << QStringList{program, QStringLiteral("--port")} << Action::Fail << QStringList{}
        << QString() << QStringLiteral("--port") << kDefaultReplyDeadlineSeconds;
    // Positional arguments are not accepted at all; a bare device path fails instead of being read
    // as a port.
    QTest::newRow("a stray argument fails")
        << QStringList{program, QStringLiteral("/dev/ttyS0")} << Action::Fail << QStringList{}
        << QString() << QStringLiteral("unexpected argument '/dev/ttyS0'") << kDefaultReplyDeadlineSeconds;

    // The deadline is whole seconds from 1 up; rows below show 1 accepted, while 0, negatives,
    // fractions, words and a missing value each fail with the rejected text quoted.
    QTest::newRow("reply deadline given")
        << QStringList{program, QStringLiteral("--reply-deadline"), QStringLiteral("4")} << Action::Run
        << QStringList{} << QString() << QString() << 4;
    QTest::newRow("reply deadline with --headless, joined by =")
        << QStringList{program, QStringLiteral("--headless"), QStringLiteral("--reply-deadline=30")} << Action::Run
        << QStringList{} << QString() << QString() << 30;
    QTest::newRow("reply deadline 1, the shortest")
        << QStringList{program, QStringLiteral("--reply-deadline"), QStringLiteral("1")} << Action::Run
        << QStringList{} << QString() << QString() << 1;
    QTest::newRow("reply deadline 0 fails")
        << QStringList{program, QStringLiteral("--reply-deadline"), QStringLiteral("0")} << Action::Fail
        << QStringList{} << QString() << QStringLiteral("--reply-deadline wants whole seconds (from 1), not '0'")
        << kDefaultReplyDeadlineSeconds;
    // The joined form is needed for a negative value, since a separate "-5" could be taken for an
    // option of its own.
    QTest::newRow("negative reply deadline fails")
        << QStringList{program, QStringLiteral("--reply-deadline=-5")} << Action::Fail << QStringList{} << QString()
        << QStringLiteral("not '-5'") << kDefaultReplyDeadlineSeconds;
    QTest::newRow("reply deadline in fractions fails")
        << QStringList{program, QStringLiteral("--reply-deadline"), QStringLiteral("2.5")} << Action::Fail
        << QStringList{} << QString() << QStringLiteral("not '2.5'") << kDefaultReplyDeadlineSeconds;
    QTest::newRow("reply deadline that is no number fails")
        << QStringList{program, QStringLiteral("--reply-deadline"), QStringLiteral("soon")} << Action::Fail
        << QStringList{} << QString() << QStringLiteral("not 'soon'") << kDefaultReplyDeadlineSeconds;
    QTest::newRow("reply deadline without a value fails")
        << QStringList{program, QStringLiteral("--reply-deadline")} << Action::Fail << QStringList{} << QString()
        << QStringLiteral("--reply-deadline") << kDefaultReplyDeadlineSeconds;
}

// Runs each row of commandLine_data through parseCommandLine and checks the action, ports,
// screenshot path and message text, plus the rules that hold for each kind of action.
void TestProgramEntry::commandLine()
{
    using Action = CommandLineRequest::Action;
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QStringList, ports);
    QFETCH(QString, picture);
    QFETCH(QString, textContains);
    QFETCH(int, replyDeadline);

    const CommandLineRequest request = parseCommandLine(arguments);
    QCOMPARE(request.action, action);
    QCOMPARE(request.serialPorts, ports);
    QCOMPARE(request.windowPicture, picture);
    // On a mismatch the whole returned text is printed, which shows what the parser actually said.
    QVERIFY2(request.text.contains(textContains), qPrintable(request.text));
    // Every failure message ends in a newline and points the user to --help, whatever option
    // caused it.
    if (action == Action::Fail) {
        QVERIFY(request.text.endsWith(QLatin1Char('\n')));
        QVERIFY(request.text.contains(QStringLiteral("--help")));
    }
    // A normal run produces no text at all, and only then is the parsed deadline compared with the
    // row.
    if (action == Action::Run) {
        QVERIFY(request.text.isEmpty());
        QCOMPARE(request.replyDeadlineSeconds, replyDeadline);
    }
}

// Rows for running without the window. The competition and session values of Fail rows are never
// checked, because the test returns before comparing them.
void TestProgramEntry::headlessOptions_data()
{
    using Action = CommandLineRequest::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<int>("competition"); // 0: not given
    QTest::addColumn<int>("session");     // 0: not given
    QTest::addColumn<QString>("textContains");

    const QString program = QStringLiteral("velmora-hytek");
    const QString headless = QStringLiteral("--headless");
    QTest::newRow("the window by default") << QStringList{program} << Action::Run << false << 0 << 0 << QString();
    // Headless alone is enough to run; competitionId and sessionId are left unset, which the test
    // reads as 0.
    QTest::newRow("headless alone: the first competition")
        << QStringList{program, headless} << Action::Run << true << 0 << 0 << QString();
    // Options may be mixed freely: spaced and '=' forms and a port alongside the headless ones.
    QTest::newRow("headless with competition and session")
        << QStringList{program, headless, QStringLiteral("--competition"), QStringLiteral("12"),
                       QStringLiteral("--session=31"), QStringLiteral("--port"), QStringLiteral("/dev/pts/3")}
        << Action::Run << true << 12 << 31 << QString();
    QTest::newRow("competition that is no number fails")
        << QStringList{program, headless, QStringLiteral("--competition"), QStringLiteral("twelve")}
        << Action::Fail << true << 0 << 0 << QStringLiteral("'twelve'");
    // Ids must be positive; 0 is refused just like text, and the message names the option at
    // fault.
    QTest::newRow("competition 0 fails")
        << QStringList{program, headless, QStringLiteral("--competition"), QStringLiteral("0")}
        << Action::Fail << true << 0 << 0 << QStringLiteral("--competition");
    QTest::newRow("negative session fails")
        << QStringList{program, headless, QStringLiteral("--competition"), QStringLiteral("3"),
                       QStringLiteral("--session"), QStringLiteral("-4")}
        << Action::Fail << true << 0 << 0 << QStringLiteral("--session");
    // A competition only makes sense without the window, so giving it without --headless fails and
    // the message mentions --headless.
    QTest::newRow("competition without headless fails")
        << QStringList{program, QStringLiteral("--competition"), QStringLiteral("3")}
        << Action::Fail << false << 0 << 0 << QStringLiteral("--headless");
    // The X11 platform's session management passes -session with its own key.
    QTest::newRow("a session key for the window is left to Qt")
        << QStringList{program, QStringLiteral("-session"), QStringLiteral("10d3f5e6a7b8")}
        << Action::Run << false << 0 << 0 << QString();
}

// Checks the action and message for each row; the headless flag and ids are only compared for Run
// rows.
void TestProgramEntry::headlessOptions()
{
    using Action = CommandLineRequest::Action;
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(bool, headless);
    QFETCH(int, competition);
    QFETCH(int, session);
    QFETCH(QString, textContains);

    const CommandLineRequest request = parseCommandLine(arguments);
    QCOMPARE(request.action, action);
    QVERIFY2(request.text.contains(textContains), qPrintable(request.text));
    // A failed or help request carries no meaningful headless settings, so there is nothing
    // further to compare.
    if (action != Action::Run)
        return;
    QCOMPARE(request.headless, headless);
    // value_or(0) maps an id that was not given to 0, matching how the rows write "not given".
    QCOMPARE(request.competitionId.value_or(0), competition);
    QCOMPARE(request.sessionId.value_or(0), session);
}

// Rows for where results are journalled: a named file, none at all, or the default place, and the
// clash between naming one and refusing one.
void TestProgramEntry::journalOptions_data()
{
    using Action = CommandLineRequest::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("journal"); // empty: the default place
    QTest::addColumn<bool>("noJournal");
    QTest::addColumn<QString>("textContains");

    const QString program = QStringLiteral("velmora-hytek");
    const QString headless = QStringLiteral("--headless");
    QTest::newRow("the journal in the data folder by default")
        << QStringList{program} << Action::Run << QString() << false << QString();
    QTest::newRow("a journal named")
        << QStringList{program, QStringLiteral("--journal"), QStringLiteral("/srv/meet/journal.sqlite")}
        << Action::Run << QStringLiteral("/srv/meet/journal.sqlite") << false << QString();
    QTest::newRow("no journal in the window")
        << QStringList{program, QStringLiteral("--no-journal")} << Action::Run << QString() << true << QString();
    // Refusing the journal works for the headless service as well as for the window.
    QTest::newRow("no journal for the service")
        << QStringList{program, headless, QStringLiteral("--no-journal"), QStringLiteral("--competition"),
                       QStringLiteral("12")}
        << Action::Run << QString() << true << QString();
    QTest::newRow("a journal named and none at all fails")
        << QStringList{program, QStringLiteral("--journal"), QStringLiteral("/srv/meet/journal.sqlite"),
                       QStringLiteral("--no-journal")}
        << Action::Fail << QString() << false << QStringLiteral("--journal and --no-journal");
    // The clash fails in either order and in either option form, so the check does not depend on
    // which option came last.
    QTest::newRow("none at all and a journal named fails, with --headless too")
        << QStringList{program, headless, QStringLiteral("--no-journal"),
                       QStringLiteral("--journal=/srv/meet/journal.sqlite")}
        << Action::Fail << QString() << false << QStringLiteral("--journal and --no-journal");
}

// Checks the journal path and the no-journal flag for Run rows, and for failures that the message
// points to --help.
void TestProgramEntry::journalOptions()
{
    using Action = CommandLineRequest::Action;
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, journal);
    QFETCH(bool, noJournal);
    QFETCH(QString, textContains);

    const CommandLineRequest request = parseCommandLine(arguments);
    QCOMPARE(request.action, action);
    QVERIFY2(request.text.contains(textContains), qPrintable(request.text));
    if (action != Action::Run) {
        QVERIFY(request.text.contains(QStringLiteral("--help")));
        return;
    }
    QCOMPARE(request.resultsJournal, journal);
    QCOMPARE(request.noJournal, noJournal);
}

// Help must start with the program exactly as it was called, full path included, then mention
// every option the program defines.
void TestProgramEntry::helpNamesTheProgramAsCalledAndEveryOption()
{
    const CommandLineRequest request =
        parseCommandLine({QStringLiteral("/opt/velmora/bin/velmora-hytek"), QStringLiteral("--help")});
    QVERIFY2(request.text.startsWith(QStringLiteral("Usage: /opt/velmora/bin/velmora-hytek [options]")),
             qPrintable(request.text));
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("--version"),
                                  QStringLiteral("--port"), QStringLiteral("--screenshot"),
                                  QStringLiteral("--journal"), QStringLiteral("--no-journal"),
                                  QStringLiteral("--headless"), QStringLiteral("--competition"),
                                  QStringLiteral("--session"), QStringLiteral("--log-file"), QStringLiteral("--server"),
                                  QStringLiteral("--db-user"), QStringLiteral("--db-password"),
                                  QStringLiteral("--db-name"), QStringLiteral("--reply-deadline"),
                                  QStringLiteral("--db-password-file"), QStringLiteral("--db-sslmode"),
                                  QStringLiteral("--db-sslrootcert"), QStringLiteral("--language")})
        QVERIFY2(request.text.contains(option), qPrintable(option));
    // Qt's own options stay out of the help.
    QVERIFY(!request.text.contains(QStringLiteral("platform")));
    // A match on "help-all" would mean an option the program does not list of its own has slipped
    // into the help.
    QVERIFY(!request.text.contains(QStringLiteral("help-all")));
}

// Rows for database servers. Login options apply to every server, wherever they stand: in the
// second row the first server, named before any login option, still gets the user, password and
// database given later.
void TestProgramEntry::namedServersWithTheirLogin_data()
{
    QTest::addColumn<QStringList>("options");
    // Each server as "host|port|user|password|database".
    QTest::addColumn<QStringList>("servers");

    QTest::newRow("none") << QStringList{} << QStringList{};
    // A bare host gets port 5432 and the default user, password and database shown in the expected
    // row.
    QTest::newRow("host alone: default port and login")
        << QStringList{QStringLiteral("--server"), QStringLiteral("10.8.0.5")}
        << QStringList{QStringLiteral("10.8.0.5|5432|test|wirf|velmora")};
    QTest::newRow("name with port, login given, order kept")
        << QStringList{QStringLiteral("--server"), QStringLiteral("db.stadium.example:5433"),
                       QStringLiteral("--db-user"), QStringLiteral("anna"), QStringLiteral("--db-password=geheim"),
                       QStringLiteral("--db-name"), QStringLiteral("velmora2026"), QStringLiteral("--server"),
                       QStringLiteral("192.168.7.2")}
        << QStringList{QStringLiteral("db.stadium.example|5433|anna|geheim|velmora2026"),
                       QStringLiteral("192.168.7.2|5432|anna|geheim|velmora2026")};
    // Brackets are removed from an IPv6 host and the port after them is taken; a bare IPv6 address
    // keeps all its colons as host and gets the default port.
    QTest::newRow("IPv6 in brackets with a port, and bare")
        << QStringList{QStringLiteral("--server"), QStringLiteral("[fd00::5]:6543"), QStringLiteral("--server"),
                       QStringLiteral("fd00::6")}
        << QStringList{QStringLiteral("fd00::5|6543|test|wirf|velmora"),
                       QStringLiteral("fd00::6|5432|test|wirf|velmora")};
    // Login options alone create no server; servers come only from --server.
    QTest::newRow("login without a server names none")
        << QStringList{QStringLiteral("--db-user"), QStringLiteral("anna")} << QStringList{};
}

// Flattens each parsed server into the same "host|port|user|password|database" form as the rows,
// so one comparison checks every field and the order of servers.
void TestProgramEntry::namedServersWithTheirLogin()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, servers);
    // The program name is prepended because the rows list only the options.
    const CommandLineRequest request = parseCommandLine(QStringList{QStringLiteral("velmora-hytek")} + options);
    QCOMPARE(request.action, CommandLineRequest::Action::Run);
    QStringList got;
    for (const NamedServer &server : request.servers) {
        got << QStringList{server.host, QString::number(server.port), server.userName, server.password,
                           server.databaseName}
                   .join(QLatin1Char('|'));
    }
    QCOMPARE(got, servers);
}

// The site's TLS policy and where the password comes from; a password on
// the command line works but is warned about.
void TestProgramEntry::connectionSecurityOptions_data()
{
    using Action = CommandLineRequest::Action;
    // The failure column is only checked for Fail rows, and sslMode, sslRootCert and warned only
    // for Run rows.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<QString>("sslRootCert");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("failure");

    // With no options both TLS settings stay empty, leaving the choice to libpq.
    QTest::newRow("libpq's defaults") << QStringList{} << Action::Run << QString() << QString() << false << QString();
    // addRow formats each row's name from the mode; all six modes are accepted and passed on
    // exactly as written.
    for (const char *mode : {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"})
        QTest::addRow("sslmode %s", mode) << QStringList{QStringLiteral("--db-sslmode"), QString::fromLatin1(mode)}
                                          << Action::Run << QString::fromLatin1(mode) << QString() << false << QString();
    // A file name with a space in it is accepted and kept whole.
    QTest::newRow("an authority file")
        << QStringList{QStringLiteral("--db-sslmode=verify-full"), QStringLiteral("--db-sslrootcert"),
                       QStringLiteral("/etc/ssl/site ca.crt")}
        << Action::Run << QStringLiteral("verify-full") << QStringLiteral("/etc/ssl/site ca.crt") << false << QString();
    // A mode outside the six fails, and the message lists the accepted ones.
    QTest::newRow("an sslmode libpq does not know fails")
        << QStringList{QStringLiteral("--db-sslmode"), QStringLiteral("verify")} << Action::Fail << QString()
        << QString() << false << QStringLiteral("--db-sslmode wants one of disable, allow, prefer, require");
    // A semicolon anywhere in the authority file's name is refused.
    QTest::newRow("an authority file with ';' fails")
        << QStringList{QStringLiteral("--db-sslrootcert"), QStringLiteral("/a;b.crt")} << Action::Fail << QString()
        << QString() << false << QStringLiteral("a file name with ';'");
    // A non-empty password given on the command line runs but adds exactly one warning.
    QTest::newRow("a password on the command line is warned about")
        << QStringList{QStringLiteral("--db-password"), QStringLiteral("geheim")} << Action::Run << QString()
        << QString() << true << QString();
    // An empty password given with '=' adds no warning.
    QTest::newRow("an empty password, left to libpq's password file, is no secret")
        << QStringList{QStringLiteral("--db-password="), QStringLiteral("--server"), QStringLiteral("db")}
        << Action::Run << QString() << QString() << false << QString();
    // Naming both a password and a password file is refused rather than preferring one of them.
    QTest::newRow("password and password file fail together")
        << QStringList{QStringLiteral("--db-password"), QStringLiteral("geheim"), QStringLiteral("--db-password-file"),
                       QStringLiteral("/etc/velmora-hytek/password")}
        << Action::Fail << QString() << QString() << false << QStringLiteral("cannot be given together");
    QTest::newRow("a password file that is not there fails")
        << QStringList{QStringLiteral("--db-password-file"), QStringLiteral("/nonexistent/password")} << Action::Fail
        << QString() << QString() << false << QStringLiteral("cannot read the password file /nonexistent/password");
}

// Compares the TLS settings and the warning count; warnings.size() must be exactly 1 when a
// warning is expected and 0 otherwise.
void TestProgramEntry::connectionSecurityOptions()
{
    QFETCH(QStringList, options);
    QFETCH(CommandLineRequest::Action, action);
    QFETCH(QString, sslMode);
    QFETCH(QString, sslRootCert);
    QFETCH(bool, warned);
    QFETCH(QString, failure);
    const CommandLineRequest request = parseCommandLine(QStringList{QStringLiteral("velmora-hytek")} + options);
    QCOMPARE(request.action, action);
    if (action == CommandLineRequest::Action::Fail) {
        QVERIFY2(request.text.contains(failure), qPrintable(request.text));
        return;
    }
    QCOMPARE(request.sslMode, sslMode);
    QCOMPARE(request.sslRootCert, sslRootCert);
    QCOMPARE(request.warnings.size(), warned ? 1 : 0);
}

// A password file or credential that yields no password stops the start,
// rather than logging in with the default password.
void TestProgramEntry::unusablePasswordSourceFails_data()
{
    // Each row states where the password comes from, whether the path is a real file, what the
    // file holds and the expected failure.
    QTest::addColumn<bool>("credential"); // else given with --db-password-file
    QTest::addColumn<bool>("readable");   // else a folder stands in its place
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("failure"); // %1: the file's path

    // The %1 placeholder is filled with the file's path by arg() in the test itself.
    const QString noPassword = QStringLiteral("the password file %1 holds no password on its first line\n");
    QTest::newRow("an empty password file") << false << true << QByteArray() << noPassword;
    // Only the first line counts: with a CRLF ending that line is empty, so the start fails even
    // though a later line has text.
    QTest::newRow("a password file with an empty first line")
        << false << true << QByteArray("\r\nwirf\n") << noPassword;
    // A credential is a file named db-password in the folder that CREDENTIALS_DIRECTORY names; an
    // empty one fails like an empty password file.
    QTest::newRow("an empty credential") << true << true << QByteArray() << noPassword;
    // A folder at the credential's path cannot be read as a file; only the start of the message up
    // to the colon is checked, since the reason after it may vary.
    QTest::newRow("a credential that cannot be read")
        << true << false << QByteArray() << QStringLiteral("cannot read the password file %1: ");
}

// Builds the password source on disk in a temporary folder, points the parser at it either by
// option or by environment, and expects the whole start to fail with no server returned.
void TestProgramEntry::unusablePasswordSourceFails()
{
    QFETCH(bool, credential);
    QFETCH(bool, readable);
    QFETCH(QByteArray, content);
    QFETCH(QString, failure);
    // The temporary folder and everything in it is removed when the test leaves scope.
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // For the credential rows the parser must build this same path itself, since the expected
    // message is formatted with it.
    const QString path = folder.filePath(QStringLiteral("db-password"));
    if (readable) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    } else {
        // A folder at the path makes it impossible to read as a file, which gives the unreadable
        // case.
        QVERIFY(QDir().mkdir(path));
    }
    // A server is named so that a login is actually needed; on failure no server may be returned
    // at all.
    QStringList arguments{QStringLiteral("velmora-hytek"), QStringLiteral("--server"), QStringLiteral("db")};
    // Credential rows pass no password option, so the parser has to find the file only through the
    // environment variable.
    if (credential)
        qputenv("CREDENTIALS_DIRECTORY", QFile::encodeName(folder.path()));
    else
        arguments << QStringLiteral("--db-password-file") << path;
    // The guard removes the variable when the test ends, even after a failed check returns early,
    // so later tests do not see a credential folder.
    const auto noCredentials = qScopeGuard([] { qunsetenv("CREDENTIALS_DIRECTORY"); });

    const CommandLineRequest request = parseCommandLine(arguments);
    QCOMPARE(request.action, CommandLineRequest::Action::Fail);
    // The message must start with the program name and a colon, followed by the row's failure with
    // the real path filled in.
    QVERIFY2(request.text.startsWith(QStringLiteral("velmora-hytek: ") + failure.arg(path)), qPrintable(request.text));
    QVERIFY(request.servers.isEmpty());
}

// Server values that must be refused: the port has to be a number from 1 to 65535, the host cannot
// be empty, and a bracketed IPv6 host must close its bracket and be followed by nothing or a colon
// and port.
void TestProgramEntry::badServerValueFails_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("port not a number") << QStringLiteral("10.8.0.5:pg");
    QTest::newRow("port 0") << QStringLiteral("10.8.0.5:0");
    QTest::newRow("port above 65535") << QStringLiteral("10.8.0.5:65536");
    QTest::newRow("empty port") << QStringLiteral("10.8.0.5:");
    QTest::newRow("no host") << QStringLiteral(":5432");
    QTest::newRow("empty") << QString();
    QTest::newRow("unclosed bracket") << QStringLiteral("[fd00::5:5432");
    QTest::newRow("text after the bracket") << QStringLiteral("[fd00::5]5432");
}

// Each bad value fails the parse with a message saying "invalid server" and leaves the server list
// empty.
void TestProgramEntry::badServerValueFails()
{
    QFETCH(QString, value);
    const CommandLineRequest request =
        parseCommandLine({QStringLiteral("velmora-hytek"), QStringLiteral("--server"), value});
    QCOMPARE(request.action, CommandLineRequest::Action::Fail);
    QVERIFY2(request.text.contains(QStringLiteral("invalid server")), qPrintable(request.text));
    QVERIFY(request.servers.isEmpty());
}

// The log file is empty when not given and is otherwise taken exactly as written.
void TestProgramEntry::logFilePlace()
{
    QCOMPARE(parseCommandLine({QStringLiteral("velmora-hytek")}).logFile, QString());
    QCOMPARE(parseCommandLine({QStringLiteral("velmora-hytek"), QStringLiteral("--log-file"),
                               QStringLiteral("/var/log/velmora/bridge.log")})
                 .logFile,
             QStringLiteral("/var/log/velmora/bridge.log"));
}

// The folder option is accepted with and without --headless and kept exactly as given; an empty
// value is refused, and help shows the option with its placeholder.
void TestProgramEntry::lynxFolderOption()
{
    QCOMPARE(parseCommandLine({QStringLiteral("velmora-hytek")}).lynxFolder, QString());
    for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--headless")}}) {
        const CommandLineRequest request = parseCommandLine(
            QStringList{QStringLiteral("velmora-hytek"), QStringLiteral("--lynx-folder"), QStringLiteral("/srv/lynx")}
            + extra);
        QCOMPARE(request.action, CommandLineRequest::Action::Run);
        QCOMPARE(request.lynxFolder, QStringLiteral("/srv/lynx"));
    }
    const CommandLineRequest empty =
        parseCommandLine({QStringLiteral("velmora-hytek"), QStringLiteral("--lynx-folder=")});
    QCOMPARE(empty.action, CommandLineRequest::Action::Fail);
    QVERIFY2(empty.text.contains(QStringLiteral("--lynx-folder wants a folder")), qPrintable(empty.text));
    QVERIFY(parseCommandLine({QStringLiteral("velmora-hytek"), QStringLiteral("--help")})
                .text.contains(QStringLiteral("--lynx-folder <folder>")));
}

// The language is empty when not given; five values are accepted exactly, "source" among them, and
// anything else, including a region suffix or an empty value, fails with that value quoted.
void TestProgramEntry::languageOption()
{
    QCOMPARE(parseCommandLine({QStringLiteral("velmora-hytek")}).language, QString());
    for (const QString &language : {QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                                    QStringLiteral("fr"), QStringLiteral("source")}) {
        const CommandLineRequest request =
            parseCommandLine({QStringLiteral("velmora-hytek"), QStringLiteral("--language"), language});
        QCOMPARE(request.action, CommandLineRequest::Action::Run);
        QCOMPARE(request.language, language);
    }
    // The help is written in the language asked for.
    const CommandLineRequest help = parseCommandLine(
        {QStringLiteral("velmora-hytek"), QStringLiteral("--language=de"), QStringLiteral("--help")});
    // The chosen language is still reported alongside ShowHelp, not dropped when help takes over.
    QCOMPARE(help.action, CommandLineRequest::Action::ShowHelp);
    QCOMPARE(help.language, QStringLiteral("de"));
    for (const QString &wrong : {QStringLiteral("nl_NL"), QStringLiteral("es"), QStringLiteral("")}) {
        const CommandLineRequest request =
            parseCommandLine({QStringLiteral("velmora-hytek"), QStringLiteral("--language=") + wrong});
        QCOMPARE(request.action, CommandLineRequest::Action::Fail);
        QVERIFY2(request.text.contains(QStringLiteral("--language wants one of nl, en, de, fr or source, not '%1'")
                                           .arg(wrong)),
                 qPrintable(request.text));
    }
}

// One row per help language; the usage column is the opening word the help must start with in that
// language, Qt's own "Usage" included.
void TestProgramEntry::helpTextsAreWrappedNotBrokenMidSentence_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("usage");
    // The row for the texts as written uses the value ProgramLanguage gives for them rather than a
    // country code.
    QTest::newRow("as written") << ProgramLanguage::sourceTexts() << QStringLiteral("Usage: ");
    QTest::newRow("Dutch") << QStringLiteral("nl") << QStringLiteral("Gebruik: ");
    QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Usage: ");
    QTest::newRow("German") << QStringLiteral("de") << QStringLiteral("Aufruf: ");
    QTest::newRow("French") << QStringLiteral("fr") << QStringLiteral("Utilisation : ");
}

// Produces the help in each language and checks that every line fits and that no option
// description is wrapped earlier than needed.
void TestProgramEntry::helpTextsAreWrappedNotBrokenMidSentence()
{
    QFETCH(QString, language);
    QFETCH(QString, usage);
    // As the program writes its help: with an application object, which
    // translations need, named as the program is called.
    int argc = 1;
    char name[] = "velmora-hytek";
    char *argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    // The translation object lives until the end of the test, so the help below is built while it
    // exists.
    const ProgramLanguage translation(language);
    const QString help = parseCommandLine({QStringLiteral("velmora-hytek"), QStringLiteral("--help")}).text;
    // In that language, Qt's own words too.
    QVERIFY2(help.startsWith(usage), qPrintable(help));
    // Option lines start with two spaces and a dash; continuation lines start with four or more
    // spaces and then text.
    const QStringList lines = help.split(QLatin1Char('\n'));
    static const QRegularExpression optionLine(QStringLiteral("^  -"));
    static const QRegularExpression continuation(QStringLiteral("^ {4,}\\S"));
    // The parser fills lines to 79 columns, a word ending exactly there
    // reaching the 80th.
    constexpr int kWidth = 79;
    // For each option or continuation line followed by a continuation, the first word of the next
    // line must not have fitted at the end of this one.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Up to 80 characters are allowed, so that a word ending exactly at column 79 still
        // passes.
        QVERIFY2(line.size() <= kWidth + 1, qPrintable(line));
        // A description line is ended early only when the next word would not fit.
        const bool inOption = optionLine.match(line).hasMatch() || continuation.match(line).hasMatch();
        // Only lines inside an option entry whose text goes on in the next line are checked; all
        // other lines are skipped.
        if (!inOption || i + 1 >= lines.size() || !continuation.match(lines.at(i + 1)).hasMatch())
            continue;
        const QString nextWord = lines.at(i + 1).trimmed().section(QLatin1Char(' '), 0, 0);
        // A line of 70 characters followed by an 8-letter word gives 70 + 1 + 8 = 79, which is not
        // more than 79, so the word would have fitted and the check fails; a 9-letter word gives
        // 80 and passes.
        QVERIFY2(line.size() + 1 + nextWord.size() > kWidth,
                 qPrintable(QStringLiteral("\"%1\" broken before \"%2\"").arg(line, nextWord)));
    }
}

// The main window must be a plain dialog type with no frame, no title bar and no close button.
void TestProgramEntry::windowFlagsMakeAFramelessDialog()
{
    const Qt::WindowFlags flags = mainDialogWindowFlags();
    // Masking with WindowType_Mask isolates the window type from the hint bits, so the type must
    // be exactly Dialog.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
}

// No application object is created for these tests, which is why the help-wrapping test builds its
// own QCoreApplication.
QTEST_APPLESS_MAIN(TestProgramEntry)
#include "tst_programentry.moc"
