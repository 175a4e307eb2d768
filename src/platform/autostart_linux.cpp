#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// An XDG autostart entry: a desktop entry file in the user's autostart
// folder, which every freedesktop session (GNOME, KDE, Xfce, ...) starts at
// log-in.

namespace {

// Characters a desktop file's Exec line reserves: an argument holding one
// is quoted, or the launcher would split or expand it.
const QString kReservedInExec = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// Inside quotes these four keep their meaning unless a backslash precedes them.
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

QString folder()
{
    // XDG_CONFIG_HOME when set, else ~/.config: where the sessions look.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString entryPath()
{
    return folder() + QStringLiteral("/velmora-hytek.desktop");
}

bool needsQuotes(const QString &argument)
{
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (kReservedInExec.contains(c))
            return true;
    }
    return false;
}

// One argument by the Exec key's quoting rules; "%" would start a field code.
QString execArgument(const QString &argument)
{
    QString text;
    if (needsQuotes(argument)) {
        text += QLatin1Char('"');
        for (const QChar c : argument) {
            if (kEscapedInQuotes.contains(c))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    } else {
        text = argument;
    }
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// A value of type string in a desktop entry: backslashes and control
// characters written as escapes, so the value stays on its line. Applied
// after the quoting of the Exec key, as its reader undoes it first.
QString escapedString(const QString &value)
{
    QString text;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': text += QStringLiteral("\\\\"); break;
        case '\n': text += QStringLiteral("\\n"); break;
        case '\t': text += QStringLiteral("\\t"); break;
        case '\r': text += QStringLiteral("\\r"); break;
        default: text += c;
        }
    }
    return text;
}

QByteArray entryText(const QString &exec)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmora - Hytek\n"
                          "Comment=Links a photo-finish timing system to the Velmora competition database\n"
                          "Exec=%1\n"
                          "Icon=velmora-hytek\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapedString(exec))
        .toUtf8();
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

namespace Autostart {

QString commandLine(const QString &program, const QStringList &arguments)
{
    QStringList words{execArgument(program)};
    for (const QString &argument : arguments)
        words.append(execArgument(argument));
    return words.join(QLatin1Char(' '));
}

bool isEnabled()
{
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // A desktop's settings turn an entry off in it rather than delete it.
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool enable(const QString &program, const QStringList &arguments, QString *error)
{
    if (!QDir().mkpath(folder())) {
        setError(error, QStringLiteral("the folder %1 cannot be made").arg(folder()));
        return false;
    }
    QSaveFile entry(entryPath());
    if (!entry.open(QIODevice::WriteOnly) || entry.write(entryText(commandLine(program, arguments))) < 0
        || !entry.commit()) {
        setError(error, QStringLiteral("%1 cannot be written: %2").arg(entryPath(), entry.errorString()));
        return false;
    }
    return true;
}

bool disable(QString *error)
{
    QFile entry(entryPath());
    if (!entry.exists() || entry.remove())
        return true;
    setError(error, QStringLiteral("%1 cannot be removed: %2").arg(entryPath(), entry.errorString()));
    return false;
}

QString location()
{
    return entryPath();
}

} // namespace Autostart
