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

const QString kProgramName = QStringLiteral("velmora-hytek");

// Options that QGuiApplication and QApplication take out of the command line
// themselves. They are known here so that they are not refused before the
// application object has seen them; they stay out of the help text.
QList<QCommandLineOption> qtOwnOptions()
{
    const QStringList withValue = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("title"),
        QStringLiteral("name"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("qmljsdebugger"),
    };
    const QStringList withoutValue = {
        QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
        QStringLiteral("dograb"), QStringLiteral("visual"),
    };
    QList<QCommandLineOption> options;
    for (const QString &name : withValue) {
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString password = QString::fromUtf8(file.readLine());
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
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
    const QString folder = ProgramFolders::configurationFolder();
    if (folder.isEmpty())
        return QString();
    const QString candidate = folder + QStringLiteral("/root.crt");
    return QFileInfo::exists(candidate) ? candidate : QString();
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(CommandLineTexts::tr(
        "Bridge between a photo-finish timing system on a serial line (Hytek protocol)\n"
        "and the Velmora competition database, which it finds on the local network."));
    // Own help and version options: Qt's would add --help-all, which needs an
    // application object.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        CommandLineTexts::tr("Shows this help and exits."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           CommandLineTexts::tr("Shows the build number and exits."));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        CommandLineTexts::tr("Serial device to list first in the port list, for example a "
                       "pseudo-terminal (may be given several times). The first row "
                       "of the list is opened at start."),
        CommandLineTexts::tr("path"));
    parser.addOption(portOption);
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        CommandLineTexts::tr("Writes a PNG picture of the window to this file at start and "
                       "whenever the competition lists change."),
        CommandLineTexts::tr("file"));
    parser.addOption(screenshotOption);
    const QCommandLineOption journalOption(
        QStringLiteral("journal"),
        CommandLineTexts::tr("Results journal file: every results message of the timing system "
                       "is kept there, and what the database could not take is stored "
                       "later. Default: results-journal.sqlite in $STATE_DIRECTORY "
                       "(a service), else in the user's application data folder. "
                       "One program at a time: a second one "
                       "on the same journal refuses to start (exit status 3)."),
        CommandLineTexts::tr("file"));
    parser.addOption(journalOption);
    const QCommandLineOption noJournalOption(
        QStringLiteral("no-journal"),
        CommandLineTexts::tr("Runs without a results journal: results the database cannot take "
                       "at once are not kept and never stored later. Without it, "
                       "--headless refuses to start (exit status 4) when the journal "
                       "cannot be written."));
    parser.addOption(noJournalOption);

    const QCommandLineOption headlessOption(
        QStringLiteral("headless"),
        CommandLineTexts::tr("Runs the bridge without window or tray, as a service: it "
                       "connects to the first database server that answers and logs "
                       "to standard error. Ends on SIGTERM."));
    parser.addOption(headlessOption);

    const QCommandLineOption competitionOption(
        QStringLiteral("competition"),
        CommandLineTexts::tr("With --headless: the id of the competition the timing system "
                       "works on. Without it the one chosen last time on that database, "
                       "else the one with the smallest id. One the database does not "
                       "list stops the service (exit status 5)."),
        CommandLineTexts::tr("id"));
    parser.addOption(competitionOption);

    // Also the name of a session-management option of the X11 platform; only
    // --headless reads it as ours.
    const QCommandLineOption sessionOption(
        QStringLiteral("session"),
        CommandLineTexts::tr("With --headless: the id of the session to limit the schedule "
                       "to. Without it all sessions of the competition (a session is "
                       "never remembered). One the competition does not list stops "
                       "the service (exit status 5)."),
        CommandLineTexts::tr("id"));
    parser.addOption(sessionOption);

    const QCommandLineOption logFileOption(
        QStringLiteral("log-file"),
        CommandLineTexts::tr("Writes the log to this file instead of velmora-hytek.log in "
                       "$LOGS_DIRECTORY (a service), else in the application's data "
                       "folder (older parts kept as .1, .2, ...)."),
        CommandLineTexts::tr("path"));
    parser.addOption(logFileOption);
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        CommandLineTexts::tr("Database server to list first under \"Server:\", as if it had "
                       "answered the discovery, for a server the broadcast cannot "
                       "reach (another subnet, a VPN). Port 5432 unless given; may "
                       "be given several times. Logs in with --db-user and "
                       "--db-password to the database --db-name."),
        CommandLineTexts::tr("host[:port]"));
    parser.addOption(serverOption);
    const QCommandLineOption dbUserOption(QStringLiteral("db-user"),
                                          CommandLineTexts::tr("Login name for --server (default test)."),
                                          CommandLineTexts::tr("name"), kDefaultDatabaseUser);
    parser.addOption(dbUserOption);
    const QCommandLineOption dbPasswordOption(
        QStringLiteral("db-password"),
        CommandLineTexts::tr("Password for --server (default wirf). Every local user can read a "
                       "command line: prefer --db-password-file or the systemd credential "
                       "db-password."),
        CommandLineTexts::tr("password"), kDefaultDatabasePassword);
    parser.addOption(dbPasswordOption);
    const QCommandLineOption dbPasswordFileOption(
        QStringLiteral("db-password-file"),
        CommandLineTexts::tr("Reads the password for --server from the first line of this file. "
                       "Without it and --db-password, a service reads the systemd "
                       "credential db-password (LoadCredential=db-password). With "
                       "--db-password '' libpq looks it up in PGPASSFILE or ~/.pgpass."),
        CommandLineTexts::tr("file"));
    parser.addOption(dbPasswordFileOption);
    const QCommandLineOption dbSslModeOption(
        QStringLiteral("db-sslmode"),
        CommandLineTexts::tr("TLS to every database server, named or discovered: disable, allow, "
                       "prefer, require, verify-ca or verify-full (libpq's sslmode; default "
                       "PGSSLMODE, else prefer, which encrypts when it can and verifies "
                       "nothing)."),
        CommandLineTexts::tr("mode"));
    parser.addOption(dbSslModeOption);
    const QCommandLineOption dbSslRootCertOption(
        QStringLiteral("db-sslrootcert"),
        CommandLineTexts::tr("Certificate authority file that the server's certificate must be "
                       "signed by (verify-ca, verify-full). Default: root.crt in "
                       "$CONFIGURATION_DIRECTORY when a service has one, else libpq's "
                       "~/.postgresql/root.crt."),
        CommandLineTexts::tr("file"));
    parser.addOption(dbSslRootCertOption);
    const QCommandLineOption dbNameOption(QStringLiteral("db-name"),
                                          CommandLineTexts::tr("Database for --server (default velmora)."),
                                          CommandLineTexts::tr("name"), kDefaultDatabaseName);
    parser.addOption(dbNameOption);
    const QCommandLineOption replyDeadlineOption(
        QStringLiteral("reply-deadline"),
        CommandLineTexts::tr("Seconds within which a reply to the timing system must go out "
                       "(default %1). A later reply is not sent: by then the timing "
                       "system has moved on and would take it for the answer to its "
                       "next request.")
            .arg(QString::number(kDefaultReplyDeadlineSeconds)),
        CommandLineTexts::tr("seconds"));
    parser.addOption(replyDeadlineOption);
    const QCommandLineOption lynxFolderOption(
        QStringLiteral("lynx-folder"),
        CommandLineTexts::tr("Folder shared with FinishLynx, beside the serial line: the start "
                       "lists are written there as lynx.sch, lynx.evt and lynx.ppl, and "
                       "the results files (.lif) FinishLynx saves there are stored. In "
                       "the window it replaces the folder chosen last time."),
        CommandLineTexts::tr("folder"));
    parser.addOption(lynxFolderOption);
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        CommandLineTexts::tr("Language of the window, its tray and this help: %1, or %2 for the "
                             "texts as written. Default: the system's language, where the "
                             "program has it. The log stays as written.")
            .arg(ProgramLanguage::translations().join(QStringLiteral(", ")), ProgramLanguage::sourceTexts()),
        CommandLineTexts::tr("language"));
    parser.addOption(languageOption);
    parser.addOptions(qtOwnOptions());

    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));

    CommandLineRequest request;
    // Read before the help, which is written in it.
    request.language = parser.value(languageOption);
    if (parser.isSet(languageOption) && !ProgramLanguage::translations().contains(request.language)
        && request.language != ProgramLanguage::sourceTexts())
        return failure(QStringLiteral("--language wants one of %1 or %2, not '%3'")
                           .arg(ProgramLanguage::translations().join(QStringLiteral(", ")),
                                ProgramLanguage::sourceTexts(), request.language));
    if (parser.isSet(helpOption)) {
        request.action = CommandLineRequest::Action::ShowHelp;
        // The help text names the program as it was called.
        QString help = parser.helpText();
        const QString calledAs = arguments.isEmpty() ? kProgramName : arguments.constFirst();
        request.text = help.replace(QStringLiteral("<executable_name>"), calledAs);
        return request;
    }
    if (parser.isSet(versionOption)) {
        request.action = CommandLineRequest::Action::ShowVersion;
        request.text = QStringLiteral("%1 build %2\n").arg(kProgramName, QString::number(kBuildNumber));
        return request;
    }
    request.serialPorts = parser.values(portOption);
    request.windowPicture = parser.value(screenshotOption);
    request.logFile = parser.value(logFileOption);
    QString password = kDefaultDatabasePassword;
    if (parser.isSet(dbPasswordFileOption)) {
        if (parser.isSet(dbPasswordOption))
            return failure(QStringLiteral("--db-password and --db-password-file cannot be given together"));
        QString problem;
        const std::optional<QString> fromFile = passwordFromFile(parser.value(dbPasswordFileOption), problem);
        if (!fromFile)
            return failure(problem);
        password = *fromFile;
    } else if (parser.isSet(dbPasswordOption)) {
        password = parser.value(dbPasswordOption);
        // An empty one reveals nothing: it leaves the password to libpq.
        if (!password.isEmpty())
            request.warnings.append(QStringLiteral(
            "the database password is given with --db-password, on the command line, where every "
            "local user can read it (ps, /proc); use --db-password-file or the systemd credential "
            "db-password instead"));
    } else if (const QString credential = ProgramFolders::credentialPath(QStringLiteral("db-password"));
               !credential.isEmpty() && QFileInfo::exists(credential)) {
        QString problem;
        const std::optional<QString> fromCredential = passwordFromFile(credential, problem);
        if (!fromCredential)
            return failure(problem);
        password = *fromCredential;
    }
    for (const QString &value : parser.values(serverOption)) {
        const std::optional<ServerAddress> address = parseServerAddress(value);
        if (!address)
            return failure(QStringLiteral("invalid server '%1', expected host or host:port").arg(value));
        request.servers.append({address->host, address->port, parser.value(dbUserOption), password,
                                parser.value(dbNameOption)});
    }
    request.sslMode = parser.value(dbSslModeOption);
    if (parser.isSet(dbSslModeOption) && !kSslModes.contains(request.sslMode))
        return failure(QStringLiteral("--db-sslmode wants one of %1, not '%2'")
                           .arg(kSslModes.join(QStringLiteral(", ")), request.sslMode));
    request.sslRootCert = parser.isSet(dbSslRootCertOption) ? parser.value(dbSslRootCertOption)
                                                            : defaultSslRootCert();
    // The driver reads ";" as the end of an option.
    if (request.sslRootCert.contains(QLatin1Char(';')))
        return failure(QStringLiteral("--db-sslrootcert: a file name with ';' cannot be passed to the driver"));
    request.resultsJournal = parser.value(journalOption);
    request.lynxFolder = parser.value(lynxFolderOption);
    if (parser.isSet(lynxFolderOption) && request.lynxFolder.trimmed().isEmpty())
        return failure(QStringLiteral("--lynx-folder wants a folder"));
    request.noJournal = parser.isSet(noJournalOption);
    if (request.noJournal && parser.isSet(journalOption))
        return failure(QStringLiteral("--journal and --no-journal cannot be given together"));
    if (parser.isSet(replyDeadlineOption)) {
        const std::optional<int> seconds = wholeNumberFromOne(parser.value(replyDeadlineOption));
        if (!seconds)
            return failure(QStringLiteral("--reply-deadline wants whole seconds (from 1), not '%1'")
                               .arg(parser.value(replyDeadlineOption)));
        request.replyDeadlineSeconds = *seconds;
    }

    request.headless = parser.isSet(headlessOption);
    if (parser.isSet(competitionOption)) {
        if (!request.headless)
            return failure(QStringLiteral("--competition needs --headless; in the window choose it in the list"));
        request.competitionId = wholeNumberFromOne(parser.value(competitionOption));
        if (!request.competitionId)
            return failure(QStringLiteral("--competition wants a competition id (a whole number from 1), not '%1'")
                               .arg(parser.value(competitionOption)));
    }

    if (request.headless && parser.isSet(sessionOption)) {
        request.sessionId = wholeNumberFromOne(parser.value(sessionOption));
        if (!request.sessionId)
            return failure(QStringLiteral("--session wants a session id (a whole number from 1), not '%1'")
                               .arg(parser.value(sessionOption)));
    }
    return request;
}

std::optional<ServerAddress> parseServerAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    ServerAddress address;
    bool portGiven = false;
    QString portText;
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        address.host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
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
    if (address.host.isEmpty())
        return std::nullopt;
    if (portGiven) {
        const std::optional<int> port = tcpPort(portText);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    return address;
}

Qt::WindowFlags mainDialogWindowFlags()
{
    return Qt::Dialog | Qt::FramelessWindowHint;
}
