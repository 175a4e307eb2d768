#include "bridge/bridge.h"
#include "bridge/unattendedchoice.h"
#include "journal/resultsjournal.h"
#include "logfile.h"
#include "programentry.h"
#include "terminationsignals.h"
#include "vlhytekemulatordialog.h"

#include <QApplication>
#include <QCoreApplication>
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
// file and the settings file.
void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora-hytek"));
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

// The bridge without window or tray: no display needed, logs on standard
// error and in the log file, SIGTERM ends it as Quit would.
int runHeadless(int argc, char **argv, const CommandLineRequest &request)
{
    QCoreApplication application(argc, argv);
    nameApplication();
    const std::unique_ptr<RotatingLogFile> logFile = openLogFile(request.logFile);
    const LogFileTee logTee(logFile.get());
    Bridge bridge;
    bridge.setReplyDeadline(request.replyDeadlineSeconds);
    bridge.useResultsJournal(request.resultsJournal.isEmpty() ? ResultsJournal::defaultFilePath()
                                                              : request.resultsJournal);
    UnattendedChoice choice(&bridge, request.competitionId, request.sessionId);
    const TerminationSignals terminationSignals([] { QCoreApplication::quit(); });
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
    case CommandLineRequest::Action::ShowHelp:
    case CommandLineRequest::Action::ShowVersion:
        print(stdout, request.text);
        return 0;
    case CommandLineRequest::Action::Fail:
        print(stderr, request.text);
        return kCommandLineErrorExitCode;
    case CommandLineRequest::Action::Run:
        break;
    }
    if (request.headless)
        return runHeadless(argc, argv, request);

    QApplication application(argc, argv);
    nameApplication();
    const std::unique_ptr<RotatingLogFile> logFile = openLogFile(request.logFile);
    const LogFileTee logTee(logFile.get());
    VLHytekEmulatorDialog dialog(nullptr, request.serialPorts);
    dialog.bridge()->setReplyDeadline(request.replyDeadlineSeconds);
    dialog.useResultsJournal(request.resultsJournal.isEmpty() ? ResultsJournal::defaultFilePath()
                                                              : request.resultsJournal);
    dialog.setWindowFlags(mainDialogWindowFlags());
    const TerminationSignals terminationSignals([&dialog] { dialog.quitProgram(); });
    dialog.useNamedServers(request.servers);
    dialog.show();
    if (!request.windowPicture.isEmpty())
        dialog.setWindowPicturePath(request.windowPicture);
    return application.exec();
}
