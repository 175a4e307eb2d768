#include "autostart.h"

#include "windowsarguments.h"

#include <QDir>
#include <QSettings>

#include <windows.h>

// A value in the user's Run key: Windows starts each command line there at
// the user's log-in, as Task Manager's "Startup apps" lists them. Task
// Manager turns an entry off without removing it: a value of the same name
// under StartupApproved\Run whose first byte is odd.

namespace {

const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kApprovalKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");
const QString kValueName = QStringLiteral("Velmora Hytek");

// Read with the system's call: QSettings takes binary data for text.
bool turnedOffInTaskManager()
{
    BYTE approval[64] = {};
    DWORD size = sizeof approval;
    const LSTATUS status = ::RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run",
        reinterpret_cast<LPCWSTR>(kValueName.utf16()), RRF_RT_REG_BINARY, nullptr, approval, &size);
    return status == ERROR_SUCCESS && size > 0 && (approval[0] & 1) != 0;
}

// Without a value there, Windows starts the entry.
bool forgetApproval()
{
    QSettings approval(kApprovalKey, QSettings::NativeFormat);
    approval.remove(kValueName);
    approval.sync();
    return approval.status() == QSettings::NoError;
}

} // namespace

namespace Autostart {

QString commandLine(const QString &program, const QStringList &arguments)
{
    // The program name is read up to its closing quote, without escapes; a
    // path never holds a quote. Quoted always, as "Program Files" has a space.
    QStringList words{QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"')};
    for (const QString &argument : arguments)
        words.append(WindowsArguments::quoted(argument));
    return words.join(QLatin1Char(' '));
}

bool isEnabled()
{
    return QSettings(kRunKey, QSettings::NativeFormat).contains(kValueName) && !turnedOffInTaskManager();
}

bool enable(const QString &program, const QStringList &arguments, QString *error)
{
    QSettings run(kRunKey, QSettings::NativeFormat);
    run.setValue(kValueName, commandLine(program, arguments));
    run.sync();
    if (run.status() == QSettings::NoError && forgetApproval())
        return true;
    if (error)
        *error = QStringLiteral("the value \"%1\" of %2 cannot be written").arg(kValueName, kRunKey);
    return false;
}

bool disable(QString *error)
{
    QSettings run(kRunKey, QSettings::NativeFormat);
    run.remove(kValueName);
    run.sync();
    if (run.status() == QSettings::NoError && !run.contains(kValueName) && forgetApproval())
        return true;
    if (error)
        *error = QStringLiteral("the value \"%1\" of %2 cannot be removed").arg(kValueName, kRunKey);
    return false;
}

QString location()
{
    return kRunKey + QLatin1Char('\\') + kValueName;
}

} // namespace Autostart
