#include "bridge/bridge.h"
#include "bridge/servicenotifier.h"
#include "bridge/unattendedchoice.h"
#include "journal/journallock.h"
#include "journal/resultsjournal.h"
#include "logfile.h"
#include "logging.h"
#include "programentry.h"
#include "programfolders.h"
#include "programlanguage.h"
#include "platform/crashreport.h"
#include "platform/files.h"
#include "platform/terminationsignals.h"
#include "vlhytekemulatordialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Gives the application its names, which choose the data folder of the log
// file and the settings file. A service keeps its remembered choice in the
// state folder systemd gives it, beside the journal.
void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora-hytek"));
    if (!qEnvironmentVariableIsEmpty("STATE_DIRECTORY"))
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ProgramFolders::stateFolder());
}

// What the command line asks to be warned about, once it can reach the log.
void logCommandLineWarnings(const CommandLineRequest &request)
{
    for (const QString &warning : request.warnings)
        qCWarning(lcDatabase).noquote() << warning;
}

// The log file beside standard error: at the place asked for, or in the
// application's data folder. Without it the program still runs.
std::unique_ptr<RotatingLogFile> openLogFile(const QString &requestedPath)
{
    auto file = std::make_unique<RotatingLogFile>(requestedPath.isEmpty() ? RotatingLogFile::defaultPath()
                                                                          : requestedPath);
    if (!file->open())
        print(stderr, QStringLiteral("velmora-hytek: cannot write the log file %1: %2\n")
                          .arg(file->path(), file->errorString()));
    return file;
}

// The results journal of this run, claimed before the bridge exists.
struct JournalChoice
{
    std::unique_ptr<JournalLock> lock; // held until the program ends
    QString path;                      // the journal to hand the bridge; empty: none
    int refusal = 0;                   // exit status when the program must not start
    QString reason;                    // why it must not start
};

// Said on standard error and in the log file whatever the logging rules say:
// the program is about to end because of it.
void refuse(RotatingLogFile *logFile, const QString &reason, const QLoggingCategory &category = lcJournal())
{
    print(stderr, QStringLiteral("velmora-hytek: %1\n").arg(reason));
    logFile->writeLine(LogFileTee::formatLine(QtCriticalMsg, category.categoryName(), reason));
}

// A journal held by another running bridge always stops this one: both would
// store and replay the same heats. A journal that cannot be written stops
// only the service, which runs unattended and must not lose results quietly;
// the window works on with what waits held in memory, under an alarm.
JournalChoice chooseJournal(const CommandLineRequest &request, RotatingLogFile *logFile)
{
    JournalChoice choice;
    if (request.noJournal) {
        qCWarning(lcJournal) << "no results journal (--no-journal): results that cannot be stored at once are not kept";
        return choice;
    }
    choice.lock = std::make_unique<JournalLock>(request.resultsJournal.isEmpty() ? ResultsJournal::defaultFilePath()
                                                                                 : request.resultsJournal);
    switch (choice.lock->take()) {
    case JournalLock::Outcome::Held:
        choice.path = choice.lock->journalPath();
        return choice;
    case JournalLock::Outcome::InUse:
        choice.refusal = kJournalInUseExitCode;
        choice.reason = choice.lock->failure()
            + QStringLiteral("; one bridge per journal: give this one its own with --journal");
        break;
    case JournalLock::Outcome::Unusable:
    case JournalLock::Outcome::NotTried:
        if (!request.headless) {
            // The journal holds what waits in memory and keeps trying the
            // file; the window shows the alarm until it can write.
            qCWarning(lcJournal).noquote() << choice.lock->failure()
                                           << "-- results that cannot be stored at once are held in memory only";
            choice.path = choice.lock->journalPath();
            return choice;
        }
        choice.refusal = kJournalUnusableExitCode;
        choice.reason = choice.lock->failure()
            + QStringLiteral("; the service does not run without one unless started with --no-journal");
        break;
    }
    refuse(logFile, choice.reason);
    return choice;
}

// A box for whoever started the window from the desktop and sees no
// standard error; not on the platforms without a screen, where nobody could
// close it.
void showRefusal(const QString &reason)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Velmora - Hytek"), reason);
}

// The bridge without window or tray: no display needed, logs on standard
// error and in the log file, SIGTERM ends it as Quit would.
int runHeadless(int argc, char **argv, const CommandLineRequest &request)
{
    QCoreApplication application(argc, argv);
    // Watched from the start: a stop asked for while the program starts (a
    // service stopped at once) waits for the event loop, instead of ending
    // the process midway by the signal's default action.
    const TerminationSignals terminationSignals([] { QCoreApplication::quit(); });
    nameApplication();
    const std::unique_ptr<RotatingLogFile> logFile = openLogFile(request.logFile);
    const LogFileTee logTee(logFile.get());
    logCommandLineWarnings(request);
    const JournalChoice journal = chooseJournal(request, logFile.get());
    if (journal.refusal != 0)
        return journal.refusal;
    Bridge bridge;
    bridge.setReplyDeadline(request.replyDeadlineSeconds);
    bridge.setConnectionSecurity(request.sslMode, request.sslRootCert);
    if (!journal.path.isEmpty())
        bridge.useResultsJournal(journal.path);
    if (!request.lynxFolder.isEmpty())
        bridge.useLynxFolder(request.lynxFolder);
    UnattendedChoice choice(&bridge, request.competitionId, request.sessionId);
    // Unattended, nobody would notice a meeting served that is not the one
    // asked for: the service ends instead, once the database has said so.
    QObject::connect(&choice, &UnattendedChoice::refused, &application, [&logFile](const QString &reason) {
        refuse(logFile.get(), reason + QStringLiteral("; the service ends"), lcBridge());
        QCoreApplication::exit(kChoiceNotInDatabaseExitCode);
    });
    // Under systemd: ready once the line is tried and the choices made, the
    // state kept current, the watchdog fed from this loop.
    const ServiceNotifier serviceNotifier(bridge.activityFeed(), &choice);
    choice.start(Bridge::portCandidates(request.serialPorts), request.servers);
    return application.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before the application object exists, so that --help,
    // --version and a mistyped option work without a display.
    const CommandLineRequest request = parseCommandLine(argumentsOf(argc, argv));
    switch (request.action) {
    case CommandLineRequest::Action::ShowHelp: {
        // In the officials' language: a translation needs an application
        // object, though no display.
        QCoreApplication application(argc, argv);
        const ProgramLanguage language(request.language);
        print(stdout, parseCommandLine(argumentsOf(argc, argv)).text);
        return 0;
    }
    case CommandLineRequest::Action::ShowVersion:
        print(stdout, request.text);
        return 0;
    case CommandLineRequest::Action::Fail:
        print(stderr, request.text);
        return kCommandLineErrorExitCode;
    case CommandLineRequest::Action::Run:
        break;
    }
    CrashReport::install();
    // Everything the program writes (journal, its lock, the log, the
    // remembered choice) names the meeting's results and servers.
    Files::keepNewFilesPrivate();
    if (request.headless)
        return runHeadless(argc, argv, request);

    QApplication application(argc, argv);
    // The log and standard error stay as written: the service, which has no
    // window, installs none.
    const ProgramLanguage language(request.language);
    // Watched from the start, as in runHeadless; the window, once there,
    // quits as through its tray menu.
    QPointer<VLHytekEmulatorDialog> window;
    const auto quitAsAsked = [&window] {
        if (window)
            window->quitProgram();
        else
            QCoreApplication::quit();
    };
    const TerminationSignals terminationSignals(quitAsAsked);
    // The end of the user's session ends the program as any request to end.
    if (TerminationSignals::sessionEndComesAsRequestToSave()) {
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &terminationSignals,
                         [quitAsAsked](QSessionManager &) { quitAsAsked(); });
    }
    nameApplication();
    const std::unique_ptr<RotatingLogFile> logFile = openLogFile(request.logFile);
    const LogFileTee logTee(logFile.get());
    logCommandLineWarnings(request);
    const JournalChoice journal = chooseJournal(request, logFile.get());
    if (journal.refusal != 0) {
        showRefusal(journal.reason);
        return journal.refusal;
    }
    VLHytekEmulatorDialog dialog(nullptr, request.serialPorts);
    dialog.setLogFilePath(logFile->path());
    dialog.bridge()->setReplyDeadline(request.replyDeadlineSeconds);
    dialog.bridge()->setConnectionSecurity(request.sslMode, request.sslRootCert);
    if (!journal.path.isEmpty())
        dialog.useResultsJournal(journal.path);
    dialog.setWindowFlags(mainDialogWindowFlags());
    window = &dialog;
    dialog.useNamedServers(request.servers);
    dialog.useLynxFolder(request.lynxFolder);
    dialog.show();
    if (!request.windowPicture.isEmpty())
        dialog.setWindowPicturePath(request.windowPicture);
    return application.exec();
}
