#include "servicemanager.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace ServiceManager {

namespace {

// A status is one line: systemd shows it as it is.
QByteArray statusLine(const QString &status)
{
    QString line = status;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QByteArrayLiteral("STATUS=") + line.toUtf8();
}

} // namespace

void notifyReady(const QString &status)
{
    QByteArray message = QByteArrayLiteral("READY=1");
    if (!status.isEmpty())
        message += '\n' + statusLine(status);
    ::sd_notify(0, message.constData());
}

void notifyStatus(const QString &status)
{
    ::sd_notify(0, statusLine(status).constData());
}

void notifyWatchdog()
{
    ::sd_notify(0, "WATCHDOG=1");
}

std::chrono::microseconds watchdogTimeout()
{
    // The variables stay set, as sd_notify reads them at each call; systemd
    // takes the word of the main process only (NotifyAccess=main), not of a
    // program the bridge starts.
    std::uint64_t microseconds = 0;
    if (::sd_watchdog_enabled(0, &microseconds) <= 0)
        return std::chrono::microseconds::zero();
    return std::chrono::microseconds(microseconds);
}

} // namespace ServiceManager
