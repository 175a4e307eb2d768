#include "unattendedchoice.h"

#include "bridge.h"
#include "discovery/discoveryprotocol.h"
#include "logging.h"

UnattendedChoice::UnattendedChoice(Bridge *bridge, std::optional<int> competitionId,
                                   std::optional<int> sessionId, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_competitionId(competitionId)
    , m_sessionId(sessionId)
{
    connect(m_bridge, &Bridge::serverAnswered, this, &UnattendedChoice::onServerAnswered);
    connect(m_bridge, &Bridge::competitionsLoaded, this, &UnattendedChoice::onCompetitionsLoaded);
    connect(m_bridge, &Bridge::portOpened, this,
            [](const QString &port) { qCInfo(lcBridge) << "serial line open:" << port; });
    connect(m_bridge, &Bridge::portFailed, this,
            [](const QString &port) { qCWarning(lcBridge) << "cannot open the serial line" << port; });
    connect(m_bridge, &Bridge::portLost, this,
            [](const QString &port) { qCWarning(lcBridge) << "serial line lost:" << port; });
    m_rediscovery.setInterval(kRediscoveryIntervalMs);
    connect(&m_rediscovery, &QTimer::timeout, this, &UnattendedChoice::rediscoverWhileNoServer);
}

void UnattendedChoice::start(const QStringList &ports)
{
    if (ports.isEmpty())
        qCWarning(lcBridge) << "no serial port: name one with --port";
    else
        m_bridge->openPort(ports.constFirst());
    m_bridge->startServerDiscovery();
    m_rediscovery.start();
}

void UnattendedChoice::rediscoverWhileNoServer()
{
    if (m_bridge->isServerChosen()) {
        m_rediscovery.stop();
        return;
    }
    qCInfo(lcBridge) << "no database server has answered yet; asking again";
    m_bridge->startServerDiscovery();
}

// The first server is kept: a later answer is listed, never switched to.
void UnattendedChoice::onServerAnswered(quint32 address, const QString &descriptor)
{
    if (m_bridge->isServerChosen())
        return;
    m_rediscovery.stop();
    qCInfo(lcBridge).noquote() << "database server" << displayNameFromDescriptor(descriptor) << "at"
                               << hostText(address);
    m_bridge->chooseServer(address);
}

void UnattendedChoice::onCompetitionsLoaded(const QMap<int, QString> &competitions)
{
    int competitionId = 0;
    if (m_competitionId) {
        competitionId = *m_competitionId;
        if (!competitions.contains(competitionId))
            qCWarning(lcBridge) << "competition" << competitionId
                                << "is not in the database's list; requests may find nothing";
    } else if (competitions.isEmpty()) {
        qCWarning(lcBridge) << "the database holds no competition; requests find nothing";
    } else {
        competitionId = competitions.firstKey();
        qCWarning(lcBridge).noquote() << "no --competition given: using the competition with the "
                                         "smallest id,"
                                      << competitionId << competitions.first();
    }
    m_bridge->chooseCompetition(competitionId);
    m_bridge->chooseSession(m_sessionId.value_or(0));
    qCInfo(lcBridge) << "competition" << competitionId << "session" << m_sessionId.value_or(0);
}
