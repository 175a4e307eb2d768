#include "bridgeworker.h"

#include "database/competitioncatalog.h"

#include <QAtomicInteger>

namespace {

// Each worker registers a connection of its own: two bridges in one process
// (tests) must not share one.
QString freshConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("velmora-engine-%1").arg(QString::number(counter.fetchAndAddRelaxed(1) + 1));
}

} // namespace

BridgeWorker::BridgeWorker(const CompetitionSelection *selection, QObject *parent)
    : QObject(parent)
    , m_engineConnection(freshConnectionName())
    , m_engine(selection, &m_engineConnection, this)
{
}

void BridgeWorker::useServer(const DatabaseSettings &settings)
{
    m_engineConnection.setSettings(settings);
    m_engineConnection.open();
    // The process-wide connection got its settings from the chooser already.
    DatabaseConnection::instance()->open();
}

void BridgeWorker::loadCompetitions()
{
    Q_EMIT competitionsLoaded(CompetitionCatalog::loadCompetitions());
}

void BridgeWorker::loadSessions(int competitionId, const QString &allSessionsText)
{
    Q_EMIT sessionsLoaded(competitionId, CompetitionCatalog::loadSessions(competitionId, allSessionsText));
}
