#include "bridgestatus.h"


void BridgeStatus::setSerialLine(SerialLine state, const QString &portName)
{
    m_serialLine = state;
    m_portName = portName;
}

QString BridgeStatus::text() const
{
    QString text = QStringLiteral("%1 \u00b7 %2 \u00b7 %3").arg(serialText(), databaseText(), waitingText());
    if (!m_waitingElsewhere.isEmpty())
        text += QStringLiteral(" \u00b7 ") + m_waitingElsewhere;
    if (m_heldInMemory > 0)
        text = heldInMemoryText(m_heldInMemory).translated() + QStringLiteral(" \u00b7 ") + text;
    return text;
}

TranslatableText BridgeStatus::heldInMemoryText(int count)
{
    return count == 1 ? trLater("BridgeStatus", "results journal cannot be written: 1 heat held in memory only")
                      : trLater("BridgeStatus", "results journal cannot be written: %1 heats held in memory only").arg(count);
}

bool BridgeStatus::needsAttention() const
{
    return m_waitingHeats > 0 || m_heldInMemory > 0 || !m_waitingElsewhere.isEmpty() || m_serialLine == SerialLine::NotOpen || m_serialLine == SerialLine::Lost
        || m_database == Database::Unreachable;
}

QString BridgeStatus::serialText() const
{
    switch (m_serialLine) {
    case SerialLine::NoPort:
        return tr("Serial: no port");
    case SerialLine::Open:
        return tr("Serial open");
    case SerialLine::NotOpen:
        return tr("Serial not open");
    case SerialLine::Lost:
        return tr("Serial line lost");
    }
    return QString();
}

QString BridgeStatus::databaseText() const
{
    switch (m_database) {
    case Database::NoServer:
        return tr("Database: no server");
    case Database::Connecting:
        return tr("Database connecting");
    case Database::Connected:
        return tr("Database connected");
    case Database::Unreachable:
        return tr("Database unreachable");
    }
    return QString();
}

QString BridgeStatus::waitingText() const
{
    if (m_waitingHeats == 0)
        return tr("nothing waiting");
    if (m_waitingHeats == 1)
        return tr("1 heat waiting");
    return tr("%1 heats waiting").arg(QString::number(m_waitingHeats));
}
