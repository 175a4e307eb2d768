#include "files.h"

#include <QCoreApplication>
#include <QDir>

#include <string>

#include <windows.h>

namespace Files {

QByteArray identityOf(const QString &path)
{
    // Opened for no access at all, and shared every way, so that it never
    // stands in the way of the program that writes the file.
    const std::wstring nativePath = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file = ::CreateFileW(nativePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QByteArray();
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(file, &information) != 0;
    ::CloseHandle(file);
    if (!known)
        return QByteArray();
    const quint64 index = (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return QByteArray::number(quint64(information.dwVolumeSerialNumber)) + ':' + QByteArray::number(index);
}

QString lockFileHostName()
{
    return qEnvironmentVariable("COMPUTERNAME");
}

QString licenceTextsLocation()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/licenses"));
}

// Windows has no umask: a new file takes the rights its folder's access list
// passes on, which in the user's profile are the user's alone.
void keepNewFilesPrivate()
{
}

} // namespace Files
