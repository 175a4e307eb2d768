#pragma once

#include <QString>
#include <QStringList>

// The program started by the system when the user logs in, so that the
// bridge is back after a reboot without anybody touching it
// (autostart_<system>.cpp). Windows: a value in the user's Run key
// (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run); Linux:
// an XDG autostart entry in $XDG_CONFIG_HOME/autostart (~/.config/autostart).
// Only the current user's setting: nothing needs administrator rights.
namespace Autostart {

// Whether the system starts the program at the user's log-in (an entry the
// desktop's own settings turned off counts as not set).
bool isEnabled();

// The system starts `program arguments...` at every log-in of the user.
// False, with the reason in *error, when its setting could not be written.
bool enable(const QString &program, const QStringList &arguments, QString *error = nullptr);

// The system no longer starts the program. True when no setting is left.
bool disable(QString *error = nullptr);

// Where the setting is kept, as a person would look for it.
QString location();

// The command line as the system stores it: for Windows's CreateProcess,
// program and arguments quoted as its command-line parser reads them back;
// for an XDG entry, the value of its Exec key.
QString commandLine(const QString &program, const QStringList &arguments);

} // namespace Autostart
