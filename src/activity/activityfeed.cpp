#include "activityfeed.h"


ActivityFeed::ActivityFeed(QObject *parent)
    : QObject(parent)
{
}

void ActivityFeed::changeStatus(const BridgeStatus &next)
{
    if (next == m_status)
        return;
    m_status = next;
    Q_EMIT statusChanged(m_status.text());
    publishServiceStatus();
}

ServiceStatus ActivityFeed::serviceStatus() const
{
    return {m_status, m_serverName, m_unreachableSince, m_lastStoredHeat, m_lastStoredAt};
}

void ActivityFeed::publishServiceStatus()
{
    const QString text = serviceStatus().text();
    if (text == m_serviceStatusText)
        return;
    m_serviceStatusText = text;
    Q_EMIT serviceStatusChanged(text);
}

void ActivityFeed::note(const TranslatableText &text, ActivitySeverity severity)
{
    m_log.add(text, severity);
}

void ActivityFeed::onCommandOutcome(const TranslatableText &text, ActivitySeverity severity)
{
    note(text, severity);
}

void ActivityFeed::onSerialPortOpened(const QString &portName, bool open)
{
    using Line = BridgeStatus::SerialLine;
    const bool wasOpen = m_status.serialLine() == Line::Open && m_status.portName() == portName;
    BridgeStatus next = m_status;
    if (open) {
        next.setSerialLine(Line::Open, portName);
        note(trLater("ActivityFeed", "Serial line %1 open").arg(portName));
    } else if (wasOpen) {
        next.setSerialLine(Line::Lost, portName);
        note(trLater("ActivityFeed", "Serial line %1 lost").arg(portName), ActivitySeverity::Warning);
    } else {
        next.setSerialLine(Line::NotOpen, portName);
        note(trLater("ActivityFeed", "Serial line %1 cannot be opened").arg(portName), ActivitySeverity::Warning);
    }
    changeStatus(next);
}

void ActivityFeed::onServerChosen(const QString &serverName)
{
    m_serverName = serverName;
    m_refusal.clear();
    BridgeStatus next = m_status;
    next.setDatabase(BridgeStatus::Database::Connecting);
    changeStatus(next);
    // Another server while still connecting: the same status, another name.
    publishServiceStatus();
}

TranslatableText ActivityFeed::waitingSuffix() const
{
    const int waiting = m_status.waitingHeats();
    if (waiting == 0)
        return {};
    return waiting == 1 ? trLater("ActivityFeed", ": 1 heat waiting")
                        : trLater("ActivityFeed", ": %1 heats waiting").arg(waiting);
}

void ActivityFeed::onDatabaseReachable(bool reachable)
{
    using Database = BridgeStatus::Database;
    const Database state = reachable ? Database::Connected : Database::Unreachable;
    if (state == m_status.database())
        return;
    if (!reachable)
        m_unreachableSince = QTime::currentTime();
    BridgeStatus next = m_status;
    next.setDatabase(state);
    changeStatus(next);
    if (reachable) {
        m_refusal.clear();
        note(m_serverName.isEmpty() ? trLater("ActivityFeed", "Database connected")
                                    : trLater("ActivityFeed", "Database connected (%1)").arg(m_serverName));
    } else {
        note(trLater("ActivityFeed", "Database unreachable") + waitingSuffix(), ActivitySeverity::Warning);
    }
}

void ActivityFeed::onDatabaseRefused(const TranslatableText &reason)
{
    // Both connections of the bridge meet the same refusal.
    if (reason.source() == m_refusal)
        return;
    m_refusal = reason.source();
    const TranslatableText text =
        m_serverName.isEmpty()
            ? trLater("ActivityFeed", "Database refused the connection: %1").arg(reason)
            : trLater("ActivityFeed", "Database %1 refused the connection: %2").arg(m_serverName, reason);
    note(text, ActivitySeverity::Warning);
    Q_EMIT notification(text, ActivitySeverity::Warning);
}

// Why results wait: the database away, or refusing them.
static TranslatableText trouble(bool unreachable)
{
    return unreachable ? trLater("ActivityFeed", "Database unreachable")
                       : trLater("ActivityFeed", "Results cannot be stored");
}

void ActivityFeed::onWaitingHeatsChanged(int count)
{
    const int before = m_status.waitingHeats();
    BridgeStatus next = m_status;
    next.setWaitingHeats(count);
    if (next.waitingHeats() == before)
        return;
    changeStatus(next);

    const bool unreachable = m_status.database() == BridgeStatus::Database::Unreachable;
    if (before == 0) {
        const TranslatableText text = trouble(unreachable) + waitingSuffix();
        note(text, ActivitySeverity::Warning);
        Q_EMIT notification(text, ActivitySeverity::Warning);
    } else if (m_status.waitingHeats() == 0) {
        const TranslatableText text = trLater("ActivityFeed", "Waiting heats stored");
        note(text);
        Q_EMIT notification(text, ActivitySeverity::Info);
    } else if (m_status.waitingHeats() > before) {
        note(trouble(unreachable) + waitingSuffix(), ActivitySeverity::Warning);
    }
}

namespace {
QString heatText(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber)
{
    return QStringLiteral("%1/%2/%3").arg(QString::number(eventNumber), QString::number(roundNumber),
                                          QString::number(heatNumber));
}
} // namespace

void ActivityFeed::onHeatStoredLater(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber)
{
    note(trLater("ActivityFeed", "Results %1 stored after waiting")
             .arg(heatText(eventNumber, roundNumber, heatNumber)));
}

void ActivityFeed::onHeatStored(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber)
{
    m_lastStoredHeat = heatText(eventNumber, roundNumber, heatNumber);
    m_lastStoredAt = QTime::currentTime();
    publishServiceStatus();
}

void ActivityFeed::onResultLineUnmatched(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber,
                                         const QString &bibText)
{
    note(trLater("ActivityFeed", "Results %1: bib %2 matches nobody")
             .arg(heatText(eventNumber, roundNumber, heatNumber), bibText.trimmed()),
         ActivitySeverity::Warning);
}

void ActivityFeed::onWaitingElsewhereChanged(const QString &text)
{
    BridgeStatus next = m_status;
    next.setWaitingElsewhere(text);
    changeStatus(next);
}

void ActivityFeed::onJournalHeldInMemory(int count)
{
    const int before = m_status.heldInMemory();
    BridgeStatus next = m_status;
    next.setHeldInMemory(count);
    changeStatus(next);
    if (count > 0 && before == 0) {
        const TranslatableText text = BridgeStatus::heldInMemoryText(count);
        note(text, ActivitySeverity::Warning);
        Q_EMIT notification(text, ActivitySeverity::Warning);
    } else if (count == 0 && before > 0) {
        const TranslatableText text =
            trLater("ActivityFeed", "Results journal written again, nothing held in memory only");
        note(text);
        Q_EMIT notification(text, ActivitySeverity::Info);
    }
}

void ActivityFeed::onJournalProblem(const TranslatableText &text)
{
    note(text, ActivitySeverity::Warning);
    Q_EMIT notification(text, ActivitySeverity::Warning);
}
