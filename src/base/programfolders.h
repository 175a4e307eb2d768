#pragma once

#include <QString>

// Where the program keeps what it writes when no option names a place. A
// service that systemd starts is handed its folders (StateDirectory=,
// LogsDirectory=, ConfigurationDirectory=, LoadCredential=) in environment
// variables; they win over the user's data folder, which a service's dynamic
// user does not have. systemd gives a list separated by ":" when a unit names
// several folders; the first is the program's.
namespace ProgramFolders {

// $STATE_DIRECTORY, else the application's data folder: the results journal
// and the remembered choice.
QString stateFolder();
// $LOGS_DIRECTORY, else the state folder: the log file.
QString logsFolder();
// $CONFIGURATION_DIRECTORY; empty when not set. Read only.
QString configurationFolder();
// The file of a systemd credential ($CREDENTIALS_DIRECTORY/name); empty when
// the program got no credentials.
QString credentialPath(const QString &name);

} // namespace ProgramFolders
