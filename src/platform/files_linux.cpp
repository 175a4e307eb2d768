#include "files.h"

#include <QFile>
#include <QSysInfo>

#include <sys/stat.h>

namespace Files {

QByteArray identityOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QByteArray();
    return QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
}

QString lockFileHostName()
{
    return QSysInfo::machineHostName();
}

} // namespace Files
