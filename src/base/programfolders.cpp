#include "programfolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString firstFolderOf(const char *variable)
{
    return qEnvironmentVariable(variable).section(QLatin1Char(':'), 0, 0);
}

} // namespace

namespace ProgramFolders {

QString stateFolder()
{
    const QString given = firstFolderOf("STATE_DIRECTORY");
    return given.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) : given;
}

QString logsFolder()
{
    const QString given = firstFolderOf("LOGS_DIRECTORY");
    return given.isEmpty() ? stateFolder() : given;
}

QString configurationFolder()
{
    return firstFolderOf("CONFIGURATION_DIRECTORY");
}

QString credentialPath(const QString &name)
{
    const QString folder = firstFolderOf("CREDENTIALS_DIRECTORY");
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

} // namespace ProgramFolders
