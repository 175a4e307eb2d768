#pragma once

#include <QByteArray>
#include <QString>

// What each system says about a file (files_<system>.cpp).
namespace Files {

// Which file is at the path, so that one deleted or replaced under an open
// connection is noticed: stays the same while the file is written to and
// differs for another file put at the same path. Linux: device and inode;
// Windows: the volume's serial number and the file's index on it. Empty
// when there is no file at the path.
QByteArray identityOf(const QString &path);

// This machine's name as QLockFile writes it into a lock file and compares
// it there: the host name on Linux, the COMPUTERNAME on Windows (which is
// not the host name QSysInfo gives: upper case, at most 15 characters).
QString lockFileHostName();

// Where the full licence texts of the program and its libraries are: the
// package's copyright file on Linux (beside the program under its prefix,
// else where the Debian package puts it), the licenses folder beside the
// program on Windows, in the zip as in the installer.
QString licenceTextsLocation();

// Files and folders this process makes from now on are its user's alone,
// whatever it was started with: Linux: umask 077, so files 0600 and folders
// 0700; Windows: nothing to do (see files_windows.cpp).
void keepNewFilesPrivate();

} // namespace Files
