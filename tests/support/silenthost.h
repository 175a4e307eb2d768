#pragma once

#include "database/databaseconnection.h"

#include <QList>
#include <QTcpServer>

class QTcpSocket;

// A database host on loopback that takes every connection and never says a
// word, as a server whose machine hangs or whose answers are dropped: a
// client waits for its own time-outs.
class SilentHost final
{
public:
    SilentHost();
    SilentHost(const SilentHost &) = delete;
    SilentHost &operator=(const SilentHost &) = delete;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // Settings that point a connection at this host.
    DatabaseSettings settings() const;
    int connectionsTaken() const { return int(m_accepted.size()); }
    // Of those, the ones the client has given up and closed (seen while this
    // thread's event loop runs).
    int connectionsClosed() const { return m_closed; }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_accepted; // children of the server
    int m_closed = 0;
};
