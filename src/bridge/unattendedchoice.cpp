#include "unattendedchoice.h"

#include "bridge.h"
#include "discovery/discoveryprotocol.h"
#include "discovery/serverdiscovery.h"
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
    connect(m_bridge, &Bridge::sessionsLoaded, this, &UnattendedChoice::onSessionsLoaded);
    m_listRetry.setSingleShot(true);
    m_listRetry.setInterval(kListRetryIntervalMs);
    connect(&m_listRetry, &QTimer::timeout, m_bridge, &Bridge::loadCompetitions);
    connect(m_bridge->serverDiscovery(), &ServerDiscovery::listeningEnded, this, &UnattendedChoice::onDiscoveryEnded);
}

void UnattendedChoice::markChoicesMade()
{
    if (m_choicesMade)
        return;
    m_choicesMade = true;
    Q_EMIT choicesMade();
}

// No server answered: nothing more to choose until one does.
void UnattendedChoice::onDiscoveryEnded()
{
    if (!m_bridge->isServerChosen())
        markChoicesMade();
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

// A database that cannot be reached gives empty lists, as an empty database
// does; the state its connection reported just before the lists tells them
// apart (the report comes from the same thread, ahead of the lists).
bool UnattendedChoice::databaseAnswered() const
{
    return m_bridge->activityFeed()->status().database() == BridgeStatus::Database::Connected;
}

void UnattendedChoice::askForTheListsAgain()
{
    if (!m_waitingForLists)
        qCWarning(lcBridge) << "the database cannot be reached: its lists are asked for again every"
                            << kListRetryIntervalMs / 1000 << "s";
    m_waitingForLists = true;
    m_listRetry.start();
}

void UnattendedChoice::onCompetitionsLoaded(const QMap<int, QString> &competitions)
{
    if (competitions.isEmpty() && !databaseAnswered()) {
        // Nothing can be checked yet; the competition given is served
        // meanwhile, so requests find it as soon as the server is back.
        if (m_competitionId)
            use(*m_competitionId, m_sessionId.value_or(0));
        askForTheListsAgain();
        markChoicesMade();
        return;
    }
    m_waitingForLists = false;
    chooseListedCompetition(competitions);
}

void UnattendedChoice::chooseListedCompetition(const QMap<int, QString> &competitions)
{
    const std::optional<RememberedChoice::Choice> remembered = m_rememberedChoice.recall(databaseKey());
    int competitionId = 0;
    if (m_competitionId) {
        competitionId = *m_competitionId;
        if (!competitions.contains(competitionId)) {
            Q_EMIT refused(tr("competition %1 (--competition) is not in the database's list of competitions")
                               .arg(competitionId));
            return;
        }
        // A competition named on the command line is the operator's choice.
        m_rememberedChoice.remember(databaseKey(), {competitionId});
    } else if (remembered && !competitions.contains(remembered->competitionId)) {
        Q_EMIT refused(tr("competition %1, chosen last time on this database, is no longer in its list of "
                          "competitions; name the one to serve with --competition")
                           .arg(remembered->competitionId));
        return;
    } else if (competitions.isEmpty()) {
        qCWarning(lcBridge) << "the database holds no competition; requests find nothing";
    } else {
        // As the window does: the competition chosen last time on this
        // database, otherwise the smallest id.
        const RememberedChoice::Pick pick = RememberedChoice::pickCompetition(competitions.keys(), remembered);
        competitionId = competitions.keys().at(pick.row);
        const bool rememberedOne = pick.reason == RememberedChoice::Reason::Remembered;
        m_bridge->activityFeed()->note(RememberedChoice::describe(competitions.value(competitionId), pick.reason),
                                       rememberedOne ? ActivitySeverity::Info : ActivitySeverity::Warning);
        if (!rememberedOne)
            qCWarning(lcBridge).noquote() << "no --competition given: using the competition with the "
                                             "smallest id,"
                                          << competitionId << competitions.value(competitionId);
    }
    use(competitionId, m_sessionId.value_or(0));
    // The session given is checked against the competition's own list.
    if (m_sessionId && competitionId > 0)
        m_bridge->loadSessions(competitionId, tr("<alle>"));
    else
        markChoicesMade();
}

void UnattendedChoice::onSessionsLoaded(int competitionId, const QMap<int, QString> &sessions)
{
    if (!m_sessionId || competitionId != m_bridge->competitionId())
        return;
    if (sessions.contains(*m_sessionId)) {
        markChoicesMade();
        return;
    }
    if (!databaseAnswered()) {
        askForTheListsAgain();
        markChoicesMade();
        return;
    }
    Q_EMIT refused(tr("session %1 (--session) is not a session of competition %2")
                       .arg(QString::number(*m_sessionId), QString::number(competitionId)));
}

// A session is never remembered: without --session the whole competition is served.
void UnattendedChoice::use(int competitionId, int sessionId)
{
    if (competitionId == m_bridge->competitionId() && sessionId == m_bridge->sessionId())
        return;
    m_bridge->chooseCompetition(competitionId);
    m_bridge->chooseSession(sessionId);
    qCInfo(lcBridge) << "competition" << competitionId << "session" << sessionId;
}

QString UnattendedChoice::databaseKey() const
{
    const DatabaseSettings chosen = m_bridge->databaseSettings();
    return RememberedChoice::databaseKey(chosen.hostName, chosen.port, chosen.databaseName);
}
