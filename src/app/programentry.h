#pragma once

#include "bridge/requeststamp.h"
#include "discovery/serverslistmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

// What the program's command line asks for. Without options the program
// simply starts; --port puts serial devices at the head of the port list.
struct CommandLineRequest
{
    enum class Action {
        Run,         // start the program
        ShowHelp,    // print text to standard output, exit 0
        ShowVersion, // print text to standard output, exit 0
        Fail,        // print text to standard error, exit kCommandLineErrorExitCode
    };

    Action action = Action::Run;
    QStringList serialPorts; // --port, in the order given
    QString windowPicture;   // --screenshot
    QString resultsJournal;  // --journal; empty: the journal in the user's data folder
    bool noJournal = false;  // --no-journal: no results journal at all
    bool headless = false;   // --headless: no window, no tray
    std::optional<int> competitionId; // --competition (with --headless)
    std::optional<int> sessionId;     // --session (with --headless)
    QString logFile;         // --log-file; empty: the default place
    QList<NamedServer> servers; // --server with the --db-* login, in the order given
    QString sslMode;         // --db-sslmode; empty: libpq's default
    QString sslRootCert;     // --db-sslrootcert, else root.crt of $CONFIGURATION_DIRECTORY when there
    QStringList warnings;    // to log once the log file is open (a password on the command line)
    int replyDeadlineSeconds = kDefaultReplyDeadlineSeconds; // --reply-deadline
    QString lynxFolder;      // --lynx-folder; empty: the window's remembered one, or none
    QString language;        // --language: a translation or "source"; empty: the system's
    QString text;            // help, version or error text, ending with a newline
};

constexpr int kCommandLineErrorExitCode = 2;
// Another running process holds the results journal (window and --headless).
constexpr int kJournalInUseExitCode = 3;
// --headless without --no-journal, and the journal cannot be written.
constexpr int kJournalUnusableExitCode = 4;
// --headless, and the competition given or remembered, or the session given,
// is not in the database's lists.
constexpr int kChoiceNotInDatabaseExitCode = 5;

// Reads the whole command line, the program name first. The --server
// password comes from --db-password-file, else --db-password, else the
// systemd credential "db-password" ($CREDENTIALS_DIRECTORY), else the default. Qt's own options
// (-platform, -style, ...) are accepted and left to the application object.
CommandLineRequest parseCommandLine(const QStringList &arguments);

// "HOST", "HOST:PORT", "[IPV6]" or "[IPV6]:PORT" (a bare IPv6 address takes
// the default port); nullopt when the port is no TCP port or the host is empty.
struct ServerAddress
{
    QString host;
    int port = kDefaultDatabasePort;
};
std::optional<ServerAddress> parseServerAddress(const QString &text);

// The main window: a dialog without title bar or frame.
Qt::WindowFlags mainDialogWindowFlags();
