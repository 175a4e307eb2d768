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

void UnattendedChoice::start(const QStringList &ports, const QList<NamedServer> &namedServers)
{
    if (ports.isEmpty())
        qCWarning(lcBridge) << "no serial port: name one with --port";
    else
        m_bridge->openPort(ports.constFirst());
    if (!namedServers.isEmpty()) {
        qCInfo(lcBridge).noquote() << "database server" << namedServers.constFirst().displayName()
                                   << "(named on the command line)";
        m_bridge->chooseNamedServer(namedServers.constFirst());
        return;
    }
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
        // As the window does: the competition chosen last time on this
        // database while it is listed, otherwise the smallest id.
        const std::optional<RememberedChoice::Choice> remembered = m_rememberedChoice.recall(databaseKey());
        const RememberedChoice::Pick pick = RememberedChoice::pickCompetition(competitions.keys(), remembered);
        competitionId = competitions.keys().at(pick.row);
        m_bridge->activityFeed()->note(RememberedChoice::describe(competitions.value(competitionId), pick.reason),
                                       pick.reason == RememberedChoice::Reason::Remembered
                                           ? ActivitySeverity::Info
                                           : ActivitySeverity::Warning);
        if (pick.reason != RememberedChoice::Reason::Remembered)
            qCWarning(lcBridge).noquote() << "no --competition given: using the competition with the "
                                             "smallest id,"
                                          << competitionId << competitions.value(competitionId);
        if (pick.reason == RememberedChoice::Reason::Remembered && !m_sessionId) {
            const int sessionId = remembered->sessionId;
            m_bridge->chooseCompetition(competitionId);
            m_bridge->chooseSession(sessionId);
            qCInfo(lcBridge) << "competition" << competitionId << "session" << sessionId;
            return;
        }
    }
    // A competition named on the command line is the operator's choice.
    if (m_competitionId && competitionId > 0)
        m_rememberedChoice.remember(databaseKey(), {competitionId, m_sessionId.value_or(0)});
    m_bridge->chooseCompetition(competitionId);
    m_bridge->chooseSession(m_sessionId.value_or(0));
    qCInfo(lcBridge) << "competition" << competitionId << "session" << m_sessionId.value_or(0);
}

QString UnattendedChoice::databaseKey() const
{
    const DatabaseSettings chosen = m_bridge->databaseSettings();
    return RememberedChoice::databaseKey(chosen.hostName, chosen.port, chosen.databaseName);
}
