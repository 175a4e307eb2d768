/*
 * Turns the program's argument list into a CommandLineRequest: the action (run, help, version or
 * fail) and the values the rest of the program reads. parseCommandLine builds a QCommandLineParser
 * from the rows of optionTable plus hidden Qt options, parses, and refuses positional arguments.
 * It then reads the language first, answers help or version, and otherwise runs each check in
 * kGroupChecks in turn. Every check writes into the one shared request and returns a Fault; the
 * first fault ends parsing as a Fail request carrying a usage hint. parseServerAddress splits each
 * --server value into host and port for readLogin.
 */
#include "programentry.h"

#include "buildinfo.h"
#include "programlanguage.h"
#include "programfolders.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

// The help's texts, in the officials' language once a translation is
// installed (the program installs one before it prints the help).
struct CommandLineTexts
{
    Q_DECLARE_TR_FUNCTIONS(CommandLineTexts)
};

namespace {

// Used in every error line, in the version line, and as the program's name in the help when the
// argument list is empty.
const QString kProgramName = QStringLiteral("velmora-hytek");

// Options that QGuiApplication and QApplication take out of the command line
// themselves. They are known here so that they are not refused before the
// application object has seen them; they stay out of the help text.
QList<QCommandLineOption> qtOwnOptions()
{
    // These take a value, so that in "-platform offscreen" the word "offscreen" is consumed by the
    // option instead of becoming a positional argument, which parseCommandLine refuses.
    const QStringList withValue = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("title"),
        QStringLiteral("name"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("qmljsdebugger"),
    };
    // Plain switches: they take no value, so a word after them stays a separate argument.
    const QStringList withoutValue = {
        QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
        QStringLiteral("dograb"), QStringLiteral("visual"),
    };
    QList<QCommandLineOption> options;
    for (const QString &name : withValue) {
        // Giving a value name is what makes the option expect a value; the description stays empty
        // because the option never shows in the help.
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options.append(option);
    }
    for (const QString &name : withoutValue) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options.append(option);
    }
    return options;
}

// Accepts 1 to 65535 only: "5433" gives 5433, while "0", "65536", "db" and "" give nullopt.
std::optional<int> tcpPort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QString usageHint()
{
    return QStringLiteral("Try '%1 --help' for more information.\n").arg(kProgramName);
}

// Only action and text are set. For example, message "unexpected argument 'x'" gives
// "velmora-hytek: unexpected argument 'x'", then a new line and the --help hint, which ends with
// its own newline.
CommandLineRequest failure(const QString &message)
{
    CommandLineRequest request;
    request.action = CommandLineRequest::Action::Fail;
    request.text = QStringLiteral("%1: %2\n%3").arg(kProgramName, message, usageHint());
    return request;
}

// An id or a count of seconds given on the command line: a whole number of at least 1.
std::optional<int> wholeNumberFromOne(const QString &text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    // Zero, negatives and text are refused. Numbers too large for an int make toInt fail, so they
    // are refused as well: "0" and "99999999999" both give nullopt.
    if (!ok || id < 1)
        return std::nullopt;
    return id;
}

// libpq's sslmode values.
const QStringList kSslModes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                               QStringLiteral("require"), QStringLiteral("verify-ca"),
                               QStringLiteral("verify-full")};

// The password of a password file or credential: its first line, without the
// line end. nullopt and why in `problem` when it cannot be read or is empty.
std::optional<QString> passwordFromFile(const QString &path, QString &problem)
{
    // A missing file or one without read permission ends here, with Qt's error text appended to
    // the problem.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Only the first line is read, so any further lines in the file are never part of the
    // password.
    QString password = QString::fromUtf8(file.readLine());
    // Only trailing CR and LF are chopped, so "secret\r\n" becomes "secret". Spaces are kept as
    // part of the password.
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    // An empty file, or one whose first line is blank, counts as a fault rather than falling back
    // to another source.
    if (password.isEmpty()) {
        problem = QStringLiteral("the password file %1 holds no password on its first line").arg(path);
        return std::nullopt;
    }
    return password;
}

// The site's certificate authority, when the service's configuration folder
// holds one and none is named.
QString defaultSslRootCert()
{
    // Without a configuration folder there is no default here, and the result is an empty string.
    const QString folder = ProgramFolders::configurationFolder();
    if (folder.isEmpty())
        return QString();
    // The candidate is returned only when the file exists, so an absent root.crt also gives an
    // empty string.
    const QString candidate = folder + QStringLiteral("/root.crt");
    return QFileInfo::exists(candidate) ? candidate : QString();
}

// The check that reads an option: read<Group>() below, except for the
// program's own options, which parseCommandLine() reads before all groups.
enum class OptionGroup {
    Program,    // help, version, language
    AsGiven,    // values taken as they are: the window picture, the log file
    Login,      // the servers named on the command line and their password
    Tls,        // the driver's TLS settings, for named and discovered servers alike
    FileLink,   // the folder shared with FinishLynx
    Journal,    // the results journal, or none
    TimingLine, // the serial devices and the reply deadline
    Service,    // --headless and the choices that only it reads
};

// One option of the program. The help lists the options in the table's
// order, and the manual page is made from that help.
struct OptionRow
{
    // Each name is accepted after one or two dashes. For example, {"h", "help"} accepts -h and
    // --help.
    QStringList names;
    QString valueName; // empty: a switch, without a value
    QString help;
    OptionGroup group;
    // Handed to QCommandLineOption as its default, so parser.value returns it when the option is
    // absent; --db-user and --db-name depend on this.
    QString defaultValue = {}; // the value of an option not given
};

// tr() runs on each call, so the texts follow whichever translation is installed when the table is
// built.
QList<OptionRow> optionTable()
{
    using Group = OptionGroup;
    // The row order here is the order in which the options appear in the help.
    return {
        // Own help and version options: Qt's would add --help-all, which needs
        // an application object.
        {{QStringLiteral("h"), QStringLiteral("help")}, QString(),
         CommandLineTexts::tr("Shows this help and exits."), Group::Program},
        {{QStringLiteral("v"), QStringLiteral("version")}, QString(),
         CommandLineTexts::tr("Shows the build number and exits."), Group::Program},
        {{QStringLiteral("port")}, CommandLineTexts::tr("path"),
         CommandLineTexts::tr("Serial device to list first in the port list, for example a "
                              "pseudo-terminal (may be given several times). The first row "
                              "of the list is opened at start."),
         Group::TimingLine},
        {{QStringLiteral("screenshot")}, CommandLineTexts::tr("file"),
         CommandLineTexts::tr("Writes a PNG picture of the window to this file at start and "
                              "whenever the competition lists change."),
         Group::AsGiven},
        {{QStringLiteral("journal")}, CommandLineTexts::tr("file"),
         CommandLineTexts::tr("Results journal file: every results message of the timing system "
                              "is kept there, and what the database could not take is stored "
                              "later. Default: results-journal.sqlite in $STATE_DIRECTORY "
                              "(a service), else in the user's application data folder. "
                              "One program at a time: a second one "
                              "on the same journal refuses to start (exit status 3)."),
         Group::Journal},
        {{QStringLiteral("no-journal")}, QString(),
         CommandLineTexts::tr("Runs without a results journal: results the database cannot take "
                              "at once are not kept and never stored later. Without it, "
                              "--headless refuses to start (exit status 4) when the journal "
                              "cannot be written."),
         Group::Journal},
        {{QStringLiteral("headless")}, QString(),
         CommandLineTexts::tr("Runs the bridge without window or tray, as a service: it "
                              "connects to the first database server that answers and logs "
                              "to standard error. Ends on SIGTERM."),
         Group::Service},
        {{QStringLiteral("competition")}, CommandLineTexts::tr("id"),
         CommandLineTexts::tr("With --headless: the id of the competition the timing system "
                              "works on. Without it the one chosen last time on that database, "
                              "else the one with the smallest id. One the database does not "
                              "list stops the service (exit status 5)."),
         Group::Service},
        // Also the name of a session-management option of the X11 platform;
        // only --headless reads it as ours.
        {{QStringLiteral("session")}, CommandLineTexts::tr("id"),
         CommandLineTexts::tr("With --headless: the id of the session to limit the schedule "
                              "to. Without it all sessions of the competition (a session is "
                              "never remembered). One the competition does not list stops "
                              "the service (exit status 5)."),
         Group::Service},
        {{QStringLiteral("log-file")}, CommandLineTexts::tr("path"),
         CommandLineTexts::tr("Writes the log to this file instead of velmora-hytek.log in "
                              "$LOGS_DIRECTORY (a service), else in the application's data "
                              "folder (older parts kept as .1, .2, ...)."),
         Group::AsGiven},
        {{QStringLiteral("server")}, CommandLineTexts::tr("host[:port]"),
         CommandLineTexts::tr("Database server to list first under \"Server:\", as if it had "
                              "answered the discovery, for a server the broadcast cannot "
                              "reach (another subnet, a VPN). Port 5432 unless given; may "
                              "be given several times. Logs in with --db-user and "
                              "--db-password to the database --db-name."),
         Group::Login},
        {{QStringLiteral("db-user")}, CommandLineTexts::tr("name"),
         CommandLineTexts::tr("Login name for --server (default test)."), Group::Login, kDefaultDatabaseUser},
        {{QStringLiteral("db-password")}, CommandLineTexts::tr("password"),
         CommandLineTexts::tr("Password for --server (default wirf). Every local user can read a "
                              "command line: prefer --db-password-file or the systemd credential "
                              "db-password."),
         Group::Login, kDefaultDatabasePassword},
        {{QStringLiteral("db-password-file")}, CommandLineTexts::tr("file"),
         CommandLineTexts::tr("Reads the password for --server from the first line of this file. "
                              "Without it and --db-password, a service reads the systemd "
                              "credential db-password (LoadCredential=db-password). With "
                              "--db-password '' libpq looks it up in PGPASSFILE or ~/.pgpass."),
         Group::Login},
        {{QStringLiteral("db-sslmode")}, CommandLineTexts::tr("mode"),
         CommandLineTexts::tr("TLS to every database server, named or discovered: disable, allow, "
                              "prefer, require, verify-ca or verify-full (libpq's sslmode; default "
                              "PGSSLMODE, else prefer, which encrypts when it can and verifies "
                              "nothing)."),
         Group::Tls},
        {{QStringLiteral("db-sslrootcert")}, CommandLineTexts::tr("file"),
         CommandLineTexts::tr("Certificate authority file that the server's certificate must be "
                              "signed by (verify-ca, verify-full). Default: root.crt in "
                              "$CONFIGURATION_DIRECTORY when a service has one, else libpq's "
                              "~/.postgresql/root.crt."),
         Group::Tls},
        {{QStringLiteral("db-name")}, CommandLineTexts::tr("name"),
         CommandLineTexts::tr("Database for --server (default velmora)."), Group::Login, kDefaultDatabaseName},
        {{QStringLiteral("reply-deadline")}, CommandLineTexts::tr("seconds"),
         CommandLineTexts::tr("Seconds within which a reply to the timing system must go out "
                              "(default %1). A later reply is not sent: by then the timing "
                              "system has moved on and would take it for the answer to its "
                              "next request.")
             .arg(QString::number(kDefaultReplyDeadlineSeconds)),
         Group::TimingLine},
        {{QStringLiteral("lynx-folder")}, CommandLineTexts::tr("folder"),
         CommandLineTexts::tr("Folder shared with FinishLynx, beside the serial line: the start "
                              "lists are written there as lynx.sch, lynx.evt and lynx.ppl, and "
                              "the results files (.lif) FinishLynx saves there are stored. In "
                              "the window it replaces the folder chosen last time."),
         Group::FileLink},
        {{QStringLiteral("language")}, CommandLineTexts::tr("language"),
         CommandLineTexts::tr("Language of the window, its tray and this help: %1, or %2 for the "
                              "texts as written. Default: the system's language, where the "
                              "program has it. The log stays as written.")
             .arg(ProgramLanguage::translations().join(QStringLiteral(", ")), ProgramLanguage::sourceTexts()),
         Group::Program},
    };
}

// What is wrong with the command line, in the words after the program's
// name; nothing when a check finds it in order.
using Fault = std::optional<QString>;

// The value is stored even when the option is absent; it is then empty, which the request reads as
// the system's language.
Fault readLanguage(const QCommandLineParser &parser, CommandLineRequest &request)
{
    request.language = parser.value(QStringLiteral("language"));
    // Checked only when given: for example, "--language xx" is refused unless xx is a translation
    // or the source-texts name.
    if (parser.isSet(QStringLiteral("language")) && !ProgramLanguage::translations().contains(request.language)
        && request.language != ProgramLanguage::sourceTexts())
        return QStringLiteral("--language wants one of %1 or %2, not '%3'")
            .arg(ProgramLanguage::translations().join(QStringLiteral(", ")), ProgramLanguage::sourceTexts(),
                 request.language);
    return std::nullopt;
}

// The request comes in by value and already carries the language, so the caller still learns which
// language the help was written in.
CommandLineRequest helpRequest(const QCommandLineParser &parser, const QStringList &arguments,
                               CommandLineRequest request)
{
    request.action = CommandLineRequest::Action::ShowHelp;
    // The help text names the program as it was called.
    QString help = parser.helpText();
    // The first argument is the path the program was started with, for example "./velmora-hytek";
    // the program name stands in when the list is empty.
    const QString calledAs = arguments.isEmpty() ? kProgramName : arguments.constFirst();
    request.text = help.replace(QStringLiteral("<executable_name>"), calledAs);
    return request;
}

// Produces one line such as "velmora-hytek build 42" followed by a newline; the language read
// earlier stays in the request.
CommandLineRequest versionRequest(CommandLineRequest request)
{
    request.action = CommandLineRequest::Action::ShowVersion;
    request.text = QStringLiteral("%1 build %2\n").arg(kProgramName, QString::number(kBuildNumber));
    return request;
}

// Never faults. An absent option leaves an empty string, which the request reads as the default
// place.
Fault readAsGiven(const QCommandLineParser &parser, CommandLineRequest &request)
{
    request.windowPicture = parser.value(QStringLiteral("screenshot"));
    request.logFile = parser.value(QStringLiteral("log-file"));
    return std::nullopt;
}

// The password the named servers log in with: from --db-password-file, else
// --db-password, else the service's credential, else the default.
Fault readPassword(const QCommandLineParser &parser, QString &password, QStringList &warnings)
{
    // Set first so that a command line naming no password source keeps the default.
    password = kDefaultDatabasePassword;
    QString problem;
    // The file wins over --db-password. Giving both is refused before the file is even opened.
    if (parser.isSet(QStringLiteral("db-password-file"))) {
        if (parser.isSet(QStringLiteral("db-password")))
            return QStringLiteral("--db-password and --db-password-file cannot be given together");
        const std::optional<QString> fromFile =
            passwordFromFile(parser.value(QStringLiteral("db-password-file")), problem);
        if (!fromFile)
            return problem;
        password = *fromFile;
    } else if (parser.isSet(QStringLiteral("db-password"))) {
        // An empty --db-password is kept as an empty password and raises no warning.
        password = parser.value(QStringLiteral("db-password"));
        // An empty one reveals nothing: it leaves the password to libpq.
        if (!password.isEmpty())
            warnings.append(QStringLiteral(
                "the database password is given with --db-password, on the command line, where every "
                "local user can read it (ps, /proc); use --db-password-file or the systemd credential "
                "db-password instead"));
    } else if (const QString credential = ProgramFolders::credentialPath(QStringLiteral("db-password"));
               !credential.isEmpty() && QFileInfo::exists(credential)) {
        const std::optional<QString> fromCredential = passwordFromFile(credential, problem);
        if (!fromCredential)
            return problem;
        password = *fromCredential;
    }
    return std::nullopt;
}

// The password is resolved even when no --server is given, so a bad password file stops the
// program either way.
Fault readLogin(const QCommandLineParser &parser, CommandLineRequest &request)
{
    QString password;
    if (const Fault fault = readPassword(parser, password, request.warnings))
        return fault;
    // Each --server becomes one named server, all sharing the same user, password and database.
    // For example, "--server db.local:5433" gives host db.local and port 5433.
    for (const QString &value : parser.values(QStringLiteral("server"))) {
        const std::optional<ServerAddress> address = parseServerAddress(value);
        if (!address)
            return QStringLiteral("invalid server '%1', expected host or host:port").arg(value);
        // parser.value returns the table's default user and database name when --db-user or
        // --db-name is absent.
        request.servers.append({address->host, address->port, parser.value(QStringLiteral("db-user")), password,
                                parser.value(QStringLiteral("db-name"))});
    }
    return std::nullopt;
}

Fault readTls(const QCommandLineParser &parser, CommandLineRequest &request)
{
    // Empty when absent, which the request reads as libpq's own default.
    request.sslMode = parser.value(QStringLiteral("db-sslmode"));
    if (parser.isSet(QStringLiteral("db-sslmode")) && !kSslModes.contains(request.sslMode))
        return QStringLiteral("--db-sslmode wants one of %1, not '%2'")
            .arg(kSslModes.join(QStringLiteral(", ")), request.sslMode);
    // A given file, even an empty name, is taken as it is; the configuration folder's root.crt is
    // looked up only when the option is absent.
    request.sslRootCert = parser.isSet(QStringLiteral("db-sslrootcert"))
                              ? parser.value(QStringLiteral("db-sslrootcert"))
                              : defaultSslRootCert();
    // The driver reads ";" as the end of an option.
    if (request.sslRootCert.contains(QLatin1Char(';')))
        return QStringLiteral("--db-sslrootcert: a file name with ';' cannot be passed to the driver");
    return std::nullopt;
}

// The value is stored untrimmed; trimming only serves the emptiness test, so "--lynx-folder '  '"
// is refused.
Fault readFileLink(const QCommandLineParser &parser, CommandLineRequest &request)
{
    request.lynxFolder = parser.value(QStringLiteral("lynx-folder"));
    if (parser.isSet(QStringLiteral("lynx-folder")) && request.lynxFolder.trimmed().isEmpty())
        return QStringLiteral("--lynx-folder wants a folder");
    return std::nullopt;
}

// An absent --journal leaves an empty path, which the request reads as the journal in the user's
// data folder.
Fault readJournal(const QCommandLineParser &parser, CommandLineRequest &request)
{
    request.resultsJournal = parser.value(QStringLiteral("journal"));
    request.noJournal = parser.isSet(QStringLiteral("no-journal"));
    if (request.noJournal && parser.isSet(QStringLiteral("journal")))
        return QStringLiteral("--journal and --no-journal cannot be given together");
    return std::nullopt;
}

// The ports keep the order in which they were given. Without --reply-deadline, the member's
// default deadline stays in place.
Fault readTimingLine(const QCommandLineParser &parser, CommandLineRequest &request)
{
    request.serialPorts = parser.values(QStringLiteral("port"));
    if (!parser.isSet(QStringLiteral("reply-deadline")))
        return std::nullopt;
    const QString given = parser.value(QStringLiteral("reply-deadline"));
    // For example, "--reply-deadline 0" or "2.5" is refused, while "3" sets 3 seconds.
    const std::optional<int> seconds = wholeNumberFromOne(given);
    if (!seconds)
        return QStringLiteral("--reply-deadline wants whole seconds (from 1), not '%1'").arg(given);
    request.replyDeadlineSeconds = *seconds;
    return std::nullopt;
}

Fault readService(const QCommandLineParser &parser, CommandLineRequest &request)
{
    // Read before --competition, because that option is refused without it.
    request.headless = parser.isSet(QStringLiteral("headless"));
    if (parser.isSet(QStringLiteral("competition"))) {
        if (!request.headless)
            return QStringLiteral("--competition needs --headless; in the window choose it in the list");
        const QString given = parser.value(QStringLiteral("competition"));
        // A failed conversion leaves nullopt in the request, and the test below turns that into
        // the fault.
        request.competitionId = wholeNumberFromOne(given);
        if (!request.competitionId)
            return QStringLiteral("--competition wants a competition id (a whole number from 1), not '%1'").arg(given);
    }
    // Without --headless, -session is the window system's, left to Qt.
    if (request.headless && parser.isSet(QStringLiteral("session"))) {
        const QString given = parser.value(QStringLiteral("session"));
        request.sessionId = wholeNumberFromOne(given);
        if (!request.sessionId)
            return QStringLiteral("--session wants a session id (a whole number from 1), not '%1'").arg(given);
    }
    return std::nullopt;
}

using GroupCheck = Fault (*)(const QCommandLineParser &, CommandLineRequest &);

// Each group's check but the program's own, in the order their faults are
// reported when a command line has several.
const GroupCheck kGroupChecks[] = {readAsGiven, readLogin, readTls, readFileLink,
                                   readJournal, readTimingLine, readService};

} // namespace

// arguments holds the whole command line with the program name first, so it can be passed as
// QCoreApplication would give it.
CommandLineRequest parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(CommandLineTexts::tr(
        "Bridge between a photo-finish timing system on a serial line (Hytek protocol)\n"
        "and the Velmora competition database, which it finds on the local network."));
    // Each row becomes one option, carrying its help text, value name and default.
    for (const OptionRow &row : optionTable())
        parser.addOption(QCommandLineOption(row.names, row.help, row.valueName, row.defaultValue));
    // Added after the program's own options and hidden, so the help lists only the program's
    // options.
    parser.addOptions(qtOwnOptions());

    // Unknown options and options missing their value fail here with Qt's own message, for example
    // about an unknown option.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    // Only the first stray word is named, even when there are several.
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));

    // A fresh request starts with action Run, which stays unless help, version or a fault changes
    // it.
    CommandLineRequest request;
    // Read before the help, which is written in it.
    if (const Fault fault = readLanguage(parser, request))
        return failure(*fault);
    // Help is tested before version, so a command line with both prints the help. Both return
    // before the group checks, so an invalid value elsewhere does not stop --help.
    if (parser.isSet(QStringLiteral("help")))
        return helpRequest(parser, arguments, request);
    if (parser.isSet(QStringLiteral("version")))
        return versionRequest(request);
    // Runs the checks in table order and stops at the first fault. Later checks do not run, and
    // the partly filled request is discarded in favour of the failure.
    for (const GroupCheck check : kGroupChecks) {
        if (const Fault fault = check(parser, request))
            return failure(*fault);
    }
    return request;
}

// Worked examples: "db" gives host db with the default port; "db:5433" gives db and 5433;
// "[::1]:5433" gives ::1 and 5433; "::1" gives ::1 with the default port.
std::optional<ServerAddress> parseServerAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    ServerAddress address;
    bool portGiven = false;
    QString portText;
    // Brackets are what allow an IPv6 address to carry a port, since its own colons would
    // otherwise be read as a port separator.
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        // "[::1" with no closing bracket is refused.
        if (close < 0)
            return std::nullopt;
        // "[]" leaves an empty host, which is refused further down.
        address.host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
            // Anything after the bracket must start with a colon, so "[::1]x" is refused.
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portGiven = true;
            portText = rest.mid(1);
        }
    } else if (trimmed.count(QLatin1Char(':')) == 1) {
        address.host = trimmed.section(QLatin1Char(':'), 0, 0);
        portGiven = true;
        portText = trimmed.section(QLatin1Char(':'), 1);
    } else {
        address.host = trimmed; // a name, an IPv4 address or a bare IPv6 address
    }
    // Also catches ":5433" and input that is blank after trimming.
    if (address.host.isEmpty())
        return std::nullopt;
    // Without a port, the default from the ServerAddress member initializer stays.
    if (portGiven) {
        const std::optional<int> port = tcpPort(portText);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    return address;
}

// Dialog together with FramelessWindowHint asks the window system for a window with no title bar
// and no frame.
Qt::WindowFlags mainDialogWindowFlags()
{
    return Qt::Dialog | Qt::FramelessWindowHint;
}
