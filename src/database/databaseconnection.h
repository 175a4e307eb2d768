#pragma once

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "databasedefaults.h"
#include "callwatchdog.h"
#include "translatabletext.h"
#include "statementrunner.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Where a connection goes and with which login.
struct DatabaseSettings
{
    QString hostName = QStringLiteral("127.0.0.1");
    QString userName = kDefaultDatabaseUser;
    QString password = kDefaultDatabasePassword;
    QString databaseName = kDefaultDatabaseName;
    int port = kDefaultDatabasePort;
    // libpq's sslmode ("disable" ... "verify-full"); empty: libpq's own
    // default (PGSSLMODE, else "prefer").
    QString sslMode;
    // The certificate authority file the server's certificate must be signed
    // by (verify-ca, verify-full); empty: libpq's default.
    QString sslRootCert;
};

// A PostgreSQL connection and its settings. It opens on demand: every
// statement goes through run(), which opens a closed connection first. Every
// wait on the server is bounded, also when the server hangs: a call on the
// handle that has not returned after kCallDeadlineMs is cancelled, and
// kDropAfterCancelMs later its connection is cut and counts as lost (see
// ServerCall). A connection is used by one thread only (the one that opens
// it), as QtSql requires; the settings may be read and written from any thread.
class DatabaseConnection final : public StatementRunner
{
public:
    // A connection of its own, registered under connectionName, for a thread
    // of its own. Opens nothing yet; the registration is made by the first
    // open, on the thread that uses the connection, and removed with it.
    explicit DatabaseConnection(const QString &connectionName);
    // Closes the connection; on the thread that opened it.
    ~DatabaseConnection() override;

    // The program is ending; callable from any thread. From now on no
    // connection attempt and no statement begins (run() fails at once as not
    // completed, so results wait in the journal), and the call under way is
    // cancelled kExitCancelAfterMs from now and its connection cut
    // kExitDropAfterMs after that, so the connection's thread is free to close
    // it within moments. A connection attempt under way ends by its own
    // time-out (kConnectTimeoutSeconds) and is then closed at once.
    void abandon();
    bool isAbandoned() const { return m_abandoned.loadAcquire(); }

    // Makes a fresh connection from the current settings.
    void open();
    // Closes the connection without opening a new one: the next statement
    // opens it afresh with the settings of then, without waiting out the
    // pause after a failed open.
    void reset();
    // The handle; opened first when it is not open. Never reopens an open handle.
    // Calls made on it directly are not watched: statements go through run().
    QSqlDatabase database();
    // Stores the host and reopens, also for the same host.
    void setHost(const QString &hostName);

    // Runs one statement with bound values ("?" placeholders) on the shared
    // connection; the one way statements are run. Prepared statements are kept
    // per statement text until the connection is reopened, so a statement costs
    // one round trip after its first use; one the server no longer takes as
    // kept (a view changed under it) is prepared again. A statement the server
    // refused costs nothing more; a connection found dead (a restarted server)
    // is reopened and the statement tried once more, unless afterLost is
    // GiveUp (a write is never run twice); within kReopenPauseMs of a failed
    // open no new attempt is made. A failed statement gives ok == false, no
    // rows and why it failed. Values must match the placeholders in number.
    StatementResult run(const QString &sql, const QVariantList &values = {},
                        AfterLostConnection afterLost = AfterLostConnection::Repeat) override;

    // Stores every setting at once without opening: the next open uses them.
    void setSettings(const DatabaseSettings &settings);
    DatabaseSettings settings() const;
    QString connectionName() const { return m_connectionName; }

    // Called on the connection's own thread each time an open succeeds after a
    // failure or fails after a success (the first open after reset() or
    // setHost() always reports), so the operator sees when the server went
    // away and came back.
    void setReachabilityListener(std::function<void(bool reachable)> listener)
    {
        m_reachabilityListener = std::move(listener);
    }
    // Called on the connection's own thread when an open fails because the
    // server refused it or could not be trusted (TLS, certificate, login),
    // with the reason in the operator's words (connectionRefusalReason()).
    // A server that simply does not answer is no refusal.
    void setRefusalListener(std::function<void(const TranslatableText &reason)> listener)
    {
        m_refusalListener = std::move(listener);
    }

    QString hostName() const { return settings().hostName; }
    QString userName() const { return settings().userName; }
    QString password() const { return settings().password; }
    QString databaseName() const { return settings().databaseName; }
    int port() const { return settings().port; }

    void setUserName(const QString &userName);
    void setPassword(const QString &password);
    void setDatabaseName(const QString &databaseName);
    void setPort(int port);

    // How long the server lets one of our statements wait (kStatementTimeoutMs
    // unless set), and the client's deadline that follows from it. Set before
    // the connection opens: tests that must not wait out the real time.
    void setStatementTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds statementTimeout() const;
    std::chrono::milliseconds callDeadline() const { return statementTimeout() + kCallDeadlineMarginMs; }

    // Seconds a connection attempt may take before it counts as failed, so an
    // unreachable server cannot freeze the window and the serial line.
    static constexpr int kConnectTimeoutSeconds = 3;
    // After a failed open, run() does not try again for this long: the
    // statements of one command then wait for one time-out, not one each.
    static constexpr int kReopenPauseMs = 1000;
    // A statement whose bytes the server stops acknowledging (a pulled cable)
    // fails after this long instead of after the system's many minutes.
    static constexpr int kStalledSendTimeoutMs = 10000;
    // Probes of an idle connection: a server that vanished (switched off,
    // cable pulled) is noticed within about ten seconds, 5 + 3 x 2 s.
    static constexpr int kKeepAliveIdleSeconds = 5;
    static constexpr int kKeepAliveIntervalSeconds = 2;
    static constexpr int kKeepAliveProbes = 3;
    // A statement kept waiting on the server (a lock another program holds)
    // is cancelled after this long. Ours take milliseconds; the margin is for
    // the database's own result functions, whose work is not ours to cut short.
    static constexpr int kStatementTimeoutMs = 10000;
    // The server ends a transaction left open this long (by a client that
    // vanished in the middle), so its locks do not hold up the others.
    static constexpr int kIdleInTransactionTimeoutMs = 30000;
    // A call the server has not finished this long after it began (the
    // server's own time-out did not end it: the server hangs) is cancelled
    // from here; kDropAfterCancelMs later, still unanswered, its connection is
    // cut and the call fails.
    static constexpr std::chrono::milliseconds kCallDeadlineMarginMs{2000};
    static constexpr int kCallDeadlineMs = kStatementTimeoutMs + int(kCallDeadlineMarginMs.count());
    static constexpr int kDropAfterCancelMs = 3000;
    // When the program ends: a call under way gets this long to finish (a
    // COMMIT on its way), then is cancelled, and is cut this much later when
    // the server does not even take the cancel request.
    static constexpr int kExitCancelAfterMs = 500;
    static constexpr int kExitDropAfterMs = 1000;
    // The longest an ending program waits on one connection: the attempt
    // under way, or the call under way and its cut.
    static constexpr int kLongestExitWaitMs =
        qMax(kConnectTimeoutSeconds * 1000, kExitCancelAfterMs + kExitDropAfterMs);

private:
    Q_DISABLE_COPY_MOVE(DatabaseConnection)

    // How a statement ended: it ran; the server refused it (the connection
    // is fine); the connection is gone; or the error does not tell.
    enum class Outcome { Ran, Refused, Lost, Unknown };

    // Every call that may wait on the server (a statement, BEGIN or COMMIT,
    // freeing kept statements, a probe) runs while one of these lives:
    //     const ServerCall call(*this);
    //     ok = m_database.commit();
    // Nested ones count as the outermost. When the watchdog had to cut the
    // connection during the call, connectionWasCut() says so afterwards.
    class ServerCall final
    {
    public:
        explicit ServerCall(DatabaseConnection &connection);
        ~ServerCall();
        ServerCall(const ServerCall &) = delete;
        ServerCall &operator=(const ServerCall &) = delete;

    private:
        DatabaseConnection &m_connection;
    };
    // True once after a call during which the watchdog cut the connection;
    // the handle is then of no more use and is closed by the caller.
    bool connectionWasCut();

    bool ensureOpen();
    // Frees the kept statements and closes the handle; the watchdog lets go first.
    void closeHandle();
    // After a cut connection: closed, reported unreachable, opened afresh by
    // the next statement.
    void giveUpCutConnection();
    static Outcome outcomeOf(const QSqlError &error);
    // The kept statement for the text, prepared on first use; null, the
    // outcome and why in failure and failureText when the server does not take it.
    std::shared_ptr<QSqlQuery> prepared(const QString &sql, Outcome &failure, QString &failureText);
    Outcome execute(const QString &sql, const QVariantList &values, StatementResult &result);
    Outcome executeControl(const QString &sql, StatementResult &result);
    // Asks the server, for an error that does not say whether it is there.
    bool connectionIsAlive();
    void reportReachable(bool reachable);
    void setSessionTimeouts();

    const QString m_connectionName;
    QSqlDatabase m_database;
    QElapsedTimer m_sinceFailedOpen;   // valid while the last open failed
    mutable QMutex m_settingsMutex;    // the settings are chosen on another thread than the one that opens
    DatabaseSettings m_settings;

    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    std::function<void(bool)> m_reachabilityListener;
    std::function<void(const TranslatableText &)> m_refusalListener;
    std::optional<bool> m_reportedReachable;

    CallWatchdog m_watchdog;
    QAtomicInteger<bool> m_abandoned = false;
    QAtomicInteger<int> m_statementTimeoutMs = kStatementTimeoutMs;
    int m_callDepth = 0;        // ServerCalls alive
    bool m_callCut = false;     // the watchdog cut the connection during the last call
};
