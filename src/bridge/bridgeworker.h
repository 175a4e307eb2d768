#pragma once

#include "database/databaseconnection.h"
#include "protocol/hytekengine.h"

#include <QMap>
#include <QObject>
#include <QString>

class CompetitionSelection;

// Everything of the bridge that waits on the database, on a thread of its own:
// the protocol engine with its own connection, and the loading of the
// competition and session lists through the process-wide connection. Lives on
// the worker thread from just after its construction until it is deleted there.
class BridgeWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BridgeWorker)

public:
    explicit BridgeWorker(const CompetitionSelection *selection, QObject *parent = nullptr);

    HytekEngine *engine() { return &m_engine; }
    DatabaseConnection *engineConnection() { return &m_engineConnection; }

    // The engine's connection takes these settings; both connections reopen.
    void useServer(const DatabaseSettings &settings);
    void loadCompetitions();
    void loadSessions(int competitionId, const QString &allSessionsText);

Q_SIGNALS:
    void competitionsLoaded(const QMap<int, QString> &competitions);
    void sessionsLoaded(int competitionId, const QMap<int, QString> &sessions);

private:
    DatabaseConnection m_engineConnection;
    HytekEngine m_engine;
};
