/*
 * Builds the one-line service status from a BridgeStatus plus the server name and times kept
 * beside it. text() asks each helper in the anonymous namespace for one part: serial line,
 * database, heats waiting. It adds the optional parts only when they have something to say, joins
 * everything with a middle dot and capitalises the first letter. Every wording passes through the
 * local tr(), so all of it is translated under the one ServiceStatus context.
 */
#include "servicestatus.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Free functions have no class to translate under, so this gives every string in the file, text()
// included, the same context.
QString tr(const char *text)
{
    return QCoreApplication::translate("ServiceStatus", text);
}

QString lineText(const BridgeStatus &bridge)
{
    const QString port = ServiceStatus::shortPortName(bridge.portName());
    switch (bridge.serialLine()) {
    case BridgeStatus::SerialLine::NoPort:
        return tr("no serial line");
    case BridgeStatus::SerialLine::Open:
        return tr("line %1 open").arg(port);
    case BridgeStatus::SerialLine::NotOpen:
        return tr("line %1 cannot be opened").arg(port);
    case BridgeStatus::SerialLine::Lost:
        return tr("line %1 lost").arg(port);
    }
    // Reached only for a value outside the enumerators; the empty part still keeps its place
    // between separators.
    return QString();
}

QString databaseText(const ServiceStatus &status)
{
    switch (status.bridge.database()) {
    case BridgeStatus::Database::NoServer:
        return tr("no database server yet");
    case BridgeStatus::Database::Connecting:
        return tr("database %1 connecting").arg(status.serverName);
    case BridgeStatus::Database::Connected:
        return tr("database %1 connected").arg(status.serverName);
    case BridgeStatus::Database::Unreachable:
        // Only hour and minute of the moment it became unreachable are shown: 12:01:37 reads
        // "12:01".
        return tr("database unreachable since %1").arg(status.unreachableSince.toString(QStringLiteral("hh:mm")));
    }
    return QString();
}

QString waitingText(int count)
{
    // Exactly one gets the singular; zero and every other count take the plural, so 0 reads "0
    // heats waiting".
    return count == 1 ? tr("1 heat waiting") : tr("%1 heats waiting").arg(QString::number(count));
}

QString journalText(int heldInMemory)
{
    return heldInMemory == 1
        ? tr("journal not writable: 1 heat held in memory only")
        : tr("journal not writable: %1 heats held in memory only").arg(QString::number(heldInMemory));
}

} // namespace

QString ServiceStatus::shortPortName(const QString &portName)
{
    const QString devices = QStringLiteral("/dev/");
    // Strips only a leading "/dev/": "/dev/ttyUSB0" gives "ttyUSB0", while "COM3" or "/tmp/ttyX"
    // come back unchanged.
    return portName.startsWith(devices) ? portName.mid(devices.size()) : portName;
}

QString ServiceStatus::text() const
{
    // These three parts are always present, so the joined text is never empty and text[0] below
    // always exists.
    QStringList parts{lineText(bridge), databaseText(*this), waitingText(bridge.waitingHeats())};
    if (!bridge.waitingElsewhere().isEmpty())
        parts << bridge.waitingElsewhere();
    if (bridge.heldInMemory() > 0)
        parts << journalText(bridge.heldInMemory());
    // Time and heat are shown only once some heat has been stored.
    if (!lastStoredHeat.isEmpty())
        parts << tr("last: Results %1 stored %2").arg(lastStoredHeat, lastStoredAt.toString(QStringLiteral("hh:mm:ss")));
    QString text = parts.join(QStringLiteral(" \u00b7 "));
    // A sentence, whichever part comes first.
    text[0] = text.at(0).toUpper();
    return text;
}
