#pragma once

#include "translatabletext.h"

#include <QCoreApplication>
#include <QString>

// The state of the bridge in one short line for the operator: the serial
// line, the database and the heats whose results wait to be stored.
class BridgeStatus final
{
    Q_DECLARE_TR_FUNCTIONS(BridgeStatus)

public:
    enum class SerialLine { NoPort, Open, NotOpen, Lost };
    enum class Database { NoServer, Connecting, Connected, Unreachable };

    SerialLine serialLine() const { return m_serialLine; }
    QString portName() const { return m_portName; }
    Database database() const { return m_database; }
    int waitingHeats() const { return m_waitingHeats; }

    void setSerialLine(SerialLine state, const QString &portName);
    void setDatabase(Database state) { m_database = state; }
    void setWaitingHeats(int count) { m_waitingHeats = qMax(count, 0); }
    // "2 heats waiting for Stadium database": kept for another database.
    QString waitingElsewhere() const { return m_waitingElsewhere; }
    void setWaitingElsewhere(const QString &text) { m_waitingElsewhere = text; }
    // Heats the results journal cannot hold on disk: an alarm, not a state.
    int heldInMemory() const { return m_heldInMemory; }
    void setHeldInMemory(int count) { m_heldInMemory = qMax(count, 0); }
    // Results are at risk: the status line is shown as an alarm.
    bool isAlarm() const { return m_heldInMemory > 0; }

    // "Serial open · Database connected · nothing waiting": short enough for
    // one line of the window; the port's name is in the box above it. An
    // alarm about the journal comes first, heats kept for other databases last.
    QString text() const;
    static TranslatableText heldInMemoryText(int count);
    // True while anything waits or a part is down: the tray shows a warning.
    bool needsAttention() const;

    friend bool operator==(const BridgeStatus &a, const BridgeStatus &b)
    {
        return a.m_serialLine == b.m_serialLine && a.m_portName == b.m_portName
            && a.m_database == b.m_database && a.m_waitingHeats == b.m_waitingHeats
            && a.m_waitingElsewhere == b.m_waitingElsewhere && a.m_heldInMemory == b.m_heldInMemory;
    }
    friend bool operator!=(const BridgeStatus &a, const BridgeStatus &b) { return !(a == b); }

private:
    QString serialText() const;
    QString databaseText() const;
    QString waitingText() const;

    SerialLine m_serialLine = SerialLine::NoPort;
    QString m_portName;
    Database m_database = Database::NoServer;
    int m_waitingHeats = 0;
    QString m_waitingElsewhere;
    int m_heldInMemory = 0;
};
