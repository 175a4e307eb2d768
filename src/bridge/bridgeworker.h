#pragma once

#include "database/databaseconnection.h"
#include "filelink/filelink.h"
#include "protocol/hytekengine.h"
#include "results/resultsstorage.h"
#include "requeststamp.h"

#include <QMap>
#include <QObject>
#include <QString>

class CompetitionSelection;

// The protocol engine, the file link and the results storage both hand
// results to, with a database connection of their own, on a thread of their
// own: requests wait on the database there and nowhere else. Lives on
// that thread from just after its construction until it is deleted there.
class EngineWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineWorker)

public:
    explicit EngineWorker(const CompetitionSelection *selection, QObject *parent = nullptr);

    HytekEngine *engine() { return &m_engine; }
    ResultsStorage *results() { return &m_results; }
    // The link through a shared folder, beside the serial line: the same
    // storage and connection, so its statements wait on this thread too.
    FileLink *fileLink() { return &m_fileLink; }

    // The next request connects afresh to the server of these settings.
    void useServer(const DatabaseSettings &settings, const QString &displayName = {});
    // The program ends: see DatabaseConnection::abandon(); from any thread.
    void abandonDatabase() { m_connection.abandon(); }

    // Handles one request; its replies leave as replies() with its stamp. A
    // request that only reads and is already past its reply deadline is not
    // run (requestSkipped()): nobody waits for its answer any more. Results
    // are always stored, however late.
    void handleRequest(const QByteArray &packet, const RequestStamp &stamp);

Q_SIGNALS:
    void replies(const QByteArray &packet, const RequestStamp &stamp);
    void requestSkipped(const RequestStamp &stamp);
    // The engine's connection opened after a failure, or failed after a success.
    void databaseReachable(bool reachable);
    // The server refused the engine's connection or could not be trusted.
    void databaseRefused(const TranslatableText &reason);

private:
    DatabaseConnection m_connection;
    ResultsStorage m_results;
    HytekEngine m_engine;
    FileLink m_fileLink;
    RequestStamp m_stamp;   // of the request being handled
};

// Loads the competition and session lists through a connection of its own,
// on a thread of its own, so that neither the front end nor the requests of
// the timing system wait for the lists. Lives on that thread from just after
// its construction until it is deleted there, which closes the connection.
class CatalogWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogWorker)

public:
    explicit CatalogWorker(QObject *parent = nullptr);

    // The next load connects afresh to the server of these settings.
    void useServer(const DatabaseSettings &settings);
    void loadCompetitions();
    void loadSessions(int competitionId, const QString &allSessionsText);
    // The program ends: see DatabaseConnection::abandon(); from any thread.
    void abandonDatabase() { m_connection.abandon(); }

Q_SIGNALS:
    void competitionsLoaded(const QMap<int, QString> &competitions);
    void sessionsLoaded(int competitionId, const QMap<int, QString> &sessions);
    // The lists' connection opened after a failure, or failed after a success.
    void databaseReachable(bool reachable);
    // The server refused the lists' connection or could not be trusted.
    void databaseRefused(const TranslatableText &reason);

private:
    DatabaseConnection m_connection;
};
