#pragma once

#include "activity/activityfeed.h"
#include "bridgeselection.h"
#include "database/databaseconnection.h"
#include "discovery/serverslistmodel.h"
#include "requeststamp.h"
#include "workerthread.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class CatalogWorker;
class EngineWorker;
class FileLink;
class HytekEngine;
class PulseRelay;
class SerialComThread;
class ServerDiscovery;

// The bridge without any window: the serial line to the timing system, the
// protocol engine, server discovery with its relay helper, the table of
// servers that answered and the current choice of competition and session.
// A front end (the window, or the unattended choice of a service) tells it
// what was chosen and hears what happened.
//
// The engine with its own connection runs on a worker thread, the loading of
// the competition lists with another connection on another; the serial line stays on the thread that
// made the bridge and talks to the engine by queued signals. So neither the
// front end's thread nor the framing of the line ever waits on the database,
// and requests never wait for the lists. Requests that need no database are
// answered on the line's thread at once, even while the engine waits.
// A reply goes out only while its request is younger than the reply
// deadline: later the timing system has moved on and would take it for the
// answer to something else.
class Bridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Bridge)

public:
    explicit Bridge(QObject *parent = nullptr);
    // Closes the serial line, then ends the worker threads and waits for
    // them, each closing its connection: at most for a connection attempt
    // under way (DatabaseConnection::kLongestExitWaitMs); a statement under
    // way is cancelled.
    ~Bridge() override;

    // --- Serial line
    // The ports to offer: the given ones first (devices the system does not
    // list, such as pseudo-terminals), then the system's, each once.
    static QStringList portCandidates(const QStringList &firstPorts);
    // Closes the current port and opens portName at 9600 8N1: portOpened()
    // or portFailed() before this returns.
    void openPort(const QString &portName);
    bool isPortOpen() const;
    QString portName() const { return m_portName; }

    // --- Database servers
    // Broadcasts a discovery request; answers become serverAnswered().
    void startServerDiscovery();
    int discoveryExponent() const { return m_discoveryExponent; }
    ServerDiscovery *serverDiscovery() const { return m_discovery; }
    PulseRelay *pulseRelay() const { return m_relay; }
    // The servers that answered: address -> descriptor, and the model over it.
    const QMap<quint32, QString> &serverTable() const { return m_serverTable; }
    ServersListModel *serversModel() { return &m_serversModel; }
    // Points both connections at the server with the login of its answer,
    // then reloads the competitions (competitionsLoaded()).
    void chooseServer(quint32 address);
    // The same for a server given by its settings (not found by discovery);
    // displayName names it to the operator ("host:port" when empty).
    void chooseServerSettings(const DatabaseSettings &settings, const QString &displayName = {});
    // A server named on the command line, with its own login and database.
    void chooseNamedServer(const NamedServer &server);
    // The site's TLS policy (libpq's sslmode and the certificate authority
    // file; empty: libpq's defaults) for every server chosen from now on,
    // discovered or named: a discovery answer does not decide how far its
    // server is trusted.
    void setConnectionSecurity(const QString &sslMode, const QString &sslRootCert);
    bool isServerChosen() const { return m_serverChosen; }
    // Where the connections of both workers go since the last choice (the
    // defaults before any).
    DatabaseSettings databaseSettings() const { return m_databaseSettings; }

    // --- Competition and session lists, delivered by signals.
    void loadCompetitions();
    // allSessionsText: the text of the all-sessions entry (id 0).
    void loadSessions(int competitionId, const QString &allSessionsText);

    // --- Choice read by the engine at every command.
    // A new competition starts on all its sessions.
    void chooseCompetition(int competitionId);
    void chooseSession(int sessionId);
    int competitionId() const { return m_selection.currentCompetitionId(); }
    int sessionId() const { return m_selection.currentSessionId(); }

    // Keeps every results message in the journal file at filePath, so
    // results the database cannot take at once are stored later.
    void useResultsJournal(const QString &filePath);

    // --- Shared folder
    // Writes the start lists into folder and reads the results files the
    // timing system saves there, beside the serial line (empty: no folder).
    // The link keeps which results files it has read beside the results
    // journal (useResultsJournal() first), else in the user's data folder.
    void useLynxFolder(const QString &folder);
    QString lynxFolder() const { return m_lynxFolder; }
    FileLink *fileLink() const;

    // Takes one request packet as from the serial line: answers it at once
    // when it needs no database, else hands it to the engine.
    void handleCommand(const QByteArray &packet);

    // How long after a request came in its reply may still go out (whole
    // seconds, at least 1); for requests that come in from now on.
    void setReplyDeadline(int seconds);
    int replyDeadlineSeconds() const { return m_replyDeadlineSeconds; }

    // The engine (on its worker thread; for tests and wiring).
    HytekEngine *engine() const;
    // Blocks until both workers have handled everything queued before the call.
    void waitForWorker();

    // What the bridge did and how it stands, for the operator (a window's
    // activity list, or log lines without one).
    ActivityFeed *activityFeed() { return &m_activity; }

Q_SIGNALS:
    void serverAnswered(quint32 address, const QString &descriptor);
    void serverChosen(quint32 address);
    void competitionsLoaded(const QMap<int, QString> &competitions);
    // competitionId: the competition they were loaded for.
    void sessionsLoaded(int competitionId, const QMap<int, QString> &sessions);
    void portOpened(const QString &portName);
    void portFailed(const QString &portName);
    // An open line went away (adapter pulled).
    void portLost(const QString &portName);
    // One request of the timing system has been answered (or dropped).
    void commandHandled(const QString &command);

private:
    static int drawDiscoveryExponent();
    void onServerAnswered(quint32 address, const QString &descriptor);
    void onSerialPortOpened(bool open);
    void onPacket(const QByteArray &packet);
    bool answerAtOnce(const QByteArray &packet);
    void onReply(const QByteArray &packet, const RequestStamp &stamp);
    void onRequestSkipped(const RequestStamp &stamp);
    void startWorkers();
    void startListsMayHaveChanged();
    void stopWorkers();

    const int m_discoveryExponent;
    QString m_sslMode;
    QString m_sslRootCert;
    PulseRelay *m_relay = nullptr;          // child
    ServerDiscovery *m_discovery = nullptr; // child
    QMap<quint32, QString> m_serverTable;
    ServersListModel m_serversModel;
    bool m_serverChosen = false;
    DatabaseSettings m_databaseSettings;

    SerialComThread *m_serial = nullptr;    // child; lives on this thread
    QString m_portName;
    bool m_opening = false;
    // Counts the opens: a reply goes out only on the line its request came in on.
    quint64 m_lineNumber = 0;
    int m_replyDeadlineSeconds = kDefaultReplyDeadlineSeconds;

    BridgeSelection m_selection;
    QString m_lynxFolder;
    QString m_journalPath;
    ActivityFeed m_activity;
    WorkerThread m_engineThread;
    EngineWorker *m_engineWorker = nullptr;   // lives and dies on m_engineThread
    WorkerThread m_catalogThread;
    CatalogWorker *m_catalogWorker = nullptr; // lives and dies on m_catalogThread
};
