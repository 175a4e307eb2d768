#include "bridgeworker.h"

#include <QDeadlineTimer>

#include "database/competitioncatalog.h"
#include "logging.h"
#include "protocol/dispatcher.h"

#include <QAtomicInteger>

namespace {

// Each worker registers a connection of its own: two bridges in one process
// (tests) must not share one.
QString freshConnectionName(const QString &purpose)
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("velmora-%1-%2").arg(purpose, QString::number(counter.fetchAndAddRelaxed(1) + 1));
}

} // namespace

EngineWorker::EngineWorker(const CompetitionSelection *selection, QObject *parent)
    : QObject(parent)
    , m_connection(freshConnectionName(QStringLiteral("engine")))
    , m_results(selection, &m_connection, this)
    , m_engine(selection, &m_connection, &m_results, this)
    , m_fileLink(&m_results, &m_connection, selection, this)
{
    m_connection.setReachabilityListener([this](bool reachable) { Q_EMIT databaseReachable(reachable); });
    m_connection.setRefusalListener([this](const TranslatableText &reason) { Q_EMIT databaseRefused(reason); });
    connect(&m_engine, &HytekEngine::replyPacket, this,
            [this](const QByteArray &packet) {
                RequestStamp stamp = m_stamp;
                stamp.replyNumber = m_engine.repliesSent();
                Q_EMIT replies(packet, stamp);
            });
}

void EngineWorker::handleRequest(const QByteArray &packet, const RequestStamp &stamp)
{
    if (stamp.isPastDeadline() && HytekDispatch::onlyReads(stamp.command)) {
        qCWarning(lcProtocol).nospace().noquote() << stamp.command << " request " << stamp.ageMs()
                                                  << " ms old, past the reply deadline of " << stamp.replyDeadlineMs
                                                  << " ms: not run";
        Q_EMIT requestSkipped(stamp);
        return;
    }
    m_stamp = stamp;
    m_engine.setReplyDeadline(QDeadlineTimer(qMax<qint64>(0, stamp.replyDeadlineMs - stamp.ageMs())));
    m_engine.onHytekCommand(packet);
    m_engine.setReplyDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
}

// Not opened here: a server that does not answer would hold up this thread
// for a connection attempt that no request may need.
void EngineWorker::useServer(const DatabaseSettings &settings, const QString &displayName)
{
    m_connection.setSettings(settings);
    m_connection.reset();
    m_results.useDatabase({settings.hostName, settings.port, settings.databaseName, displayName});
}

CatalogWorker::CatalogWorker(QObject *parent)
    : QObject(parent)
    , m_connection(freshConnectionName(QStringLiteral("lists")))
{
    m_connection.setReachabilityListener([this](bool reachable) { Q_EMIT databaseReachable(reachable); });
    m_connection.setRefusalListener([this](const TranslatableText &reason) { Q_EMIT databaseRefused(reason); });
}

// As for the engine: opened by the next load, not here.
void CatalogWorker::useServer(const DatabaseSettings &settings)
{
    m_connection.setSettings(settings);
    m_connection.reset();
}

void CatalogWorker::loadCompetitions()
{
    Q_EMIT competitionsLoaded(CompetitionCatalog::loadCompetitions(m_connection));
}

void CatalogWorker::loadSessions(int competitionId, const QString &allSessionsText)
{
    Q_EMIT sessionsLoaded(competitionId,
                          CompetitionCatalog::loadSessions(m_connection, competitionId, allSessionsText));
}
