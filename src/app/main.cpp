#include "journal/resultsjournal.h"
#include "logfile.h"
#include "programentry.h"
#include "terminationsignals.h"
#include "vlhytekemulatordialog.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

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

    QApplication application(argc, argv);
    nameApplication();
    RotatingLogFile logFile(request.logFile.isEmpty() ? RotatingLogFile::defaultPath()
                                                      : request.logFile);
    // Without its file the program still runs, with the log on standard error.
    if (!logFile.open())
        print(stderr, QStringLiteral("velmora-hytek: cannot write the log file %1: %2\n")
                          .arg(logFile.path(), logFile.errorString()));
    const LogFileTee logTee(&logFile);
    VLHytekEmulatorDialog dialog(nullptr, request.serialPorts);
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
