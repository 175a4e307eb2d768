#include "silenthost.h"

#include <QTcpSocket>

SilentHost::SilentHost()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_accepted.append(socket);
            QObject::connect(socket, &QTcpSocket::disconnected, &m_server, [this] { ++m_closed; });
        }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

DatabaseSettings SilentHost::settings() const
{
    DatabaseSettings settings;
    settings.hostName = QStringLiteral("127.0.0.1");
    settings.port = port();
    return settings;
}
