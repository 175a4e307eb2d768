#include "silenthost.h"

#include <QTcpSocket>

SilentHost::SilentHost()
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            m_accepted.append(socket);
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
