#pragma once

#include <QString>

// The state of the bridge in one short line for the operator: the serial
// line, the database and the heats whose results wait to be stored.
class BridgeStatus final
{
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

    // "Serial open · Database connected · nothing waiting": short enough for
    // one line of the window; the port's name is in the box above it.
    QString text() const;
    // True while anything waits or a part is down: the tray shows a warning.
    bool needsAttention() const;

    friend bool operator==(const BridgeStatus &a, const BridgeStatus &b)
    {
        return a.m_serialLine == b.m_serialLine && a.m_portName == b.m_portName
            && a.m_database == b.m_database && a.m_waitingHeats == b.m_waitingHeats;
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
};
