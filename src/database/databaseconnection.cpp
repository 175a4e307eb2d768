#include "databaseconnection.h"

#include "connectionrefusal.h"
#include "logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <libpq-fe.h>

#include <utility>

DatabaseConnection::DatabaseConnection(const QString &connectionName)
    : m_connectionName(connectionName)
    , m_watchdog(connectionName, std::chrono::milliseconds(kCallDeadlineMs),
                 std::chrono::milliseconds(kDropAfterCancelMs))
{
}

DatabaseConnection::~DatabaseConnection()
{
    closeHandle();
    if (!m_database.isValid())
        return;
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DatabaseConnection::abandon()
{
    m_abandoned.storeRelease(true);
    m_watchdog.hurry(std::chrono::milliseconds(kExitCancelAfterMs), std::chrono::milliseconds(kExitDropAfterMs));
}

void DatabaseConnection::setStatementTimeout(std::chrono::milliseconds timeout)
{
    m_statementTimeoutMs.storeRelaxed(int(timeout.count()));
    m_watchdog.setCancelAfter(callDeadline());
}

std::chrono::milliseconds DatabaseConnection::statementTimeout() const
{
    return std::chrono::milliseconds(m_statementTimeoutMs.loadRelaxed());
}

void DatabaseConnection::setSettings(const DatabaseSettings &settings)
{
    const QMutexLocker locker(&m_settingsMutex);
    m_settings = settings;
}

DatabaseSettings DatabaseConnection::settings() const
{
    const QMutexLocker locker(&m_settingsMutex);
    return m_settings;
}

void DatabaseConnection::setUserName(const QString &userName)
{
    const QMutexLocker locker(&m_settingsMutex);
    m_settings.userName = userName;
}

void DatabaseConnection::setPassword(const QString &password)
{
    const QMutexLocker locker(&m_settingsMutex);
    m_settings.password = password;
}

void DatabaseConnection::setDatabaseName(const QString &databaseName)
{
    const QMutexLocker locker(&m_settingsMutex);
    m_settings.databaseName = databaseName;
}

void DatabaseConnection::setPort(int port)
{
    const QMutexLocker locker(&m_settingsMutex);
    m_settings.port = port;
}

namespace {

// The libpq connection under an open QPSQL handle, null for any other.
PGconn *libpqConnection(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    const char *type = handle.typeName();
    if (!type || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// A value in libpq's connection string, quoted: a file name may hold spaces.
QString quotedOption(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Keepalives notice a server that vanished while the connection was idle; the
// TLS options are the site's policy and go to every server alike. Qt turns
// each ";" into a space, so no value may hold one (the command line refuses it).
QString connectOptions(const DatabaseSettings &settings)
{
    QString options =
        QStringLiteral("connect_timeout=%1;tcp_user_timeout=%2;keepalives=1;"
                       "keepalives_idle=%3;keepalives_interval=%4;keepalives_count=%5")
            .arg(QString::number(DatabaseConnection::kConnectTimeoutSeconds),
                 QString::number(DatabaseConnection::kStalledSendTimeoutMs),
                 QString::number(DatabaseConnection::kKeepAliveIdleSeconds),
                 QString::number(DatabaseConnection::kKeepAliveIntervalSeconds),
                 QString::number(DatabaseConnection::kKeepAliveProbes));
    if (!settings.sslMode.isEmpty())
        options += QStringLiteral(";sslmode=") + quotedOption(settings.sslMode);
    if (!settings.sslRootCert.isEmpty())
        options += QStringLiteral(";sslrootcert=") + quotedOption(settings.sslRootCert);
    return options;
}

} // namespace

DatabaseConnection::ServerCall::ServerCall(DatabaseConnection &connection)
    : m_connection(connection)
{
    if (m_connection.m_callDepth++ == 0) {
        m_connection.m_callCut = false;
        m_connection.m_watchdog.begin();
    }
}

DatabaseConnection::ServerCall::~ServerCall()
{
    if (--m_connection.m_callDepth == 0 && m_connection.m_watchdog.end())
        m_connection.m_callCut = true;
}

bool DatabaseConnection::connectionWasCut()
{
    return std::exchange(m_callCut, false);
}

// Each kept statement is freed on the server as it goes, hence a call.
void DatabaseConnection::closeHandle()
{
    {
        const ServerCall call(*this);
        m_prepared.clear();
    }
    m_watchdog.watch(nullptr);
    if (m_database.isOpen())
        m_database.close();
    m_callCut = false;
}

void DatabaseConnection::giveUpCutConnection()
{
    qCWarning(lcDatabase) << "connection" << m_connectionName
                          << "given up: the server did not answer; the next statement connects afresh";
    closeHandle();
    reportReachable(false);
}

void DatabaseConnection::open()
{
    closeHandle();
    if (isAbandoned())
        return;

    // Let go of the old registration before making the new one; replacing it
    // while this handle still refers to it leaves Qt warning about dead queries.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);

    const DatabaseSettings chosen = settings();
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    m_database.setHostName(chosen.hostName);
    m_database.setDatabaseName(chosen.databaseName);
    m_database.setUserName(chosen.userName);
    m_database.setPassword(chosen.password);
    m_database.setPort(chosen.port);
    m_database.setConnectOptions(connectOptions(chosen));
    // The attempt itself is bounded by connect_timeout, not by the watchdog.
    if (m_database.open() && isAbandoned()) {
        // Made while the program ended: nobody will use it.
        m_database.close();
        return;
    }
    if (m_database.isOpen()) {
        PGconn *const connection = libpqConnection(m_database);
        if (!connection)
            qCWarning(lcDatabase) << "no libpq handle under" << m_connectionName << "- a hung server is not noticed";
        m_watchdog.watch(connection);
        setSessionTimeouts();
        if (!connectionWasCut()) {
            m_sinceFailedOpen.invalidate();
            reportReachable(true);
            return;
        }
        closeHandle();
    }
    m_sinceFailedOpen.start();
    qCWarning(lcDatabase) << "cannot open the database" << chosen.hostName << chosen.port
                          << m_database.lastError().text();
    reportReachable(false);
    const TranslatableText refusal = connectionRefusalReason(m_database.lastError().databaseText(), chosen);
    if (!refusal.isEmpty() && m_refusalListener)
        m_refusalListener(refusal);
}

void DatabaseConnection::reportReachable(bool reachable)
{
    if (m_reportedReachable == reachable)
        return;
    m_reportedReachable = reachable;
    if (m_reachabilityListener)
        m_reachabilityListener(reachable);
}

void DatabaseConnection::reset()
{
    closeHandle();
    m_sinceFailedOpen.invalidate();
    m_reportedReachable.reset();
}

// Set once the connection is open rather than as a start-up "options"
// parameter, which connection poolers in front of a server refuse.
void DatabaseConnection::setSessionTimeouts()
{
    const ServerCall call(*this);
    QSqlQuery set(m_database);
    set.prepare(QStringLiteral("SELECT set_config('statement_timeout', ?, false), "
                               "set_config('idle_in_transaction_session_timeout', ?, false)"));
    set.addBindValue(QString::number(statementTimeout().count()));
    set.addBindValue(QString::number(kIdleInTransactionTimeoutMs));
    if (!set.exec())
        qCDebug(lcDatabase) << "session time-outs not set:" << set.lastError().text();
}

QSqlDatabase DatabaseConnection::database()
{
    if (!m_database.isOpen())
        open();
    return m_database;
}

void DatabaseConnection::setHost(const QString &hostName)
{
    {
        const QMutexLocker locker(&m_settingsMutex);
        m_settings.hostName = hostName;
    }
    // Another server: its first open is news whatever the last one gave.
    m_reportedReachable.reset();
    open();
}

bool Transaction::isControl(const QString &sql)
{
    return sql == kBegin || sql == kCommit || sql == kRollback || sql == kSavepoint || sql == kReleaseSavepoint
        || sql == kRollbackToSavepoint;
}

QVariant StatementResult::value(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= rows.size())
        return {};
    const QVariantList &columns = rows.at(row);
    return column >= 0 && column < columns.size() ? columns.at(column) : QVariant();
}

namespace {

// What a failed statement's error tells about the connection, without asking
// the server again: an error the server sent (it has a SQLSTATE) means it
// is there, unless the error is one it sends while closing the connection.
enum class Failure { ServerRefused, ConnectionLost, Unknown };

Failure failureOf(const QSqlError &error)
{
    if (error.type() == QSqlError::ConnectionError)
        return Failure::ConnectionLost;
    const QString state = error.nativeErrorCode();
    if (state.size() != 5)
        return Failure::Unknown;   // raised by the client library: a broken line, most likely
    // Class 08: connection exception; 57P01 to 57P03: the server shuts down,
    // crashed or is starting (57014, a cancelled statement, leaves it open).
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return Failure::ConnectionLost;
    return Failure::ServerRefused;
}

// The server's own message (its first line, without the "ERROR:" the
// driver keeps), else the driver's.
QString errorTextOf(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        return error.driverText().trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.startsWith(QLatin1String("ERROR:")))
        text = text.mid(6).trimmed();
    return text;
}

// The server's word that a kept statement's plan no longer fits the tables or
// views it reads ("cached plan must not change result type"): prepared anew,
// the statement runs.
bool planNoLongerFits(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("0A000");
}

// What the caller learns of a statement the server refused: most refusals
// are about the statement itself, but a cancelled statement (57014, the
// statement time-out), a conflict with another transaction (40), a lack of
// resources (53) or a system error (58) say nothing against it: it may go
// through later.
StatementFailure refusalOf(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    const bool mayWorkLater = state == QLatin1String("57014") || state.startsWith(QLatin1String("40"))
        || state.startsWith(QLatin1String("53")) || state.startsWith(QLatin1String("58"));
    return mayWorkLater ? StatementFailure::NotCompleted : StatementFailure::Refused;
}

} // namespace

StatementResult DatabaseConnection::run(const QString &sql, const QVariantList &values,
                                       AfterLostConnection afterLost)
{
    StatementResult result;
    if (isAbandoned()) {
        result.failure = StatementFailure::NotCompleted;
        return result;
    }
    if (!ensureOpen()) {
        result.failure = StatementFailure::NotCompleted;
        return result;
    }
    const Outcome outcome = execute(sql, values, result);
    const bool connectionFine = outcome == Outcome::Ran || outcome == Outcome::Refused
        || (outcome == Outcome::Unknown && !m_callCut && connectionIsAlive());
    if (connectionWasCut()) {
        // The server hung: trying again now would only wait on it once more.
        giveUpCutConnection();
        return result;
    }
    if (connectionFine)
        return result;
    // The server went away under an open handle (restarted, cable pulled and
    // back): one fresh connection, and one more attempt where that is safe.
    qCWarning(lcDatabase) << "connection lost, reconnecting";
    open();
    if (m_database.isOpen() && afterLost == AfterLostConnection::Repeat) {
        execute(sql, values, result);
        if (connectionWasCut())
            giveUpCutConnection();
    }
    return result;
}

bool DatabaseConnection::ensureOpen()
{
    if (m_database.isOpen())
        return true;
    if (isAbandoned())
        return false;
    if (m_sinceFailedOpen.isValid() && !m_sinceFailedOpen.hasExpired(kReopenPauseMs))
        return false;
    open();
    return m_database.isOpen();
}

DatabaseConnection::Outcome DatabaseConnection::outcomeOf(const QSqlError &error)
{
    switch (failureOf(error)) {
    case Failure::ServerRefused:
        return Outcome::Refused;
    case Failure::ConnectionLost:
        return Outcome::Lost;
    case Failure::Unknown:
        break;
    }
    return Outcome::Unknown;
}

std::shared_ptr<QSqlQuery> DatabaseConnection::prepared(const QString &sql, Outcome &failure, QString &failureText)
{
    std::shared_ptr<QSqlQuery> &kept = m_prepared[sql];
    if (kept)
        return kept;
    auto query = std::make_shared<QSqlQuery>(m_database);
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        qCWarning(lcDatabase) << "statement refused:" << query->lastError().text() << sql;
        failure = outcomeOf(query->lastError());
        failureText = errorTextOf(query->lastError());
        m_prepared.remove(sql);
        return nullptr;
    }
    kept = query;
    return kept;
}

// Reading the rows waits on the server too: a forward-only query fetches them
// as it goes.
DatabaseConnection::Outcome DatabaseConnection::execute(const QString &sql, const QVariantList &values,
                                                        StatementResult &result)
{
    const ServerCall call(*this);
    result = StatementResult();
    if (Transaction::isControl(sql) && values.isEmpty())
        return executeControl(sql, result);
    const bool wasKept = m_prepared.contains(sql);
    Outcome failure = Outcome::Unknown;
    std::shared_ptr<QSqlQuery> query = prepared(sql, failure, result.errorText);
    if (!query) {
        result.failure = failure == Outcome::Refused ? StatementFailure::Refused : StatementFailure::NotCompleted;
        return failure;
    }

    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    // A kept statement still holds the values of its last run; with fewer
    // values now, the missing ones would silently be the old ones.
    if (query->boundValues().size() != values.size()) {
        qCWarning(lcDatabase) << "statement given" << values.size() << "values instead of"
                            << query->boundValues().size() << sql;
        result.failure = StatementFailure::Refused;
        return Outcome::Refused;
    }
    if (!query->exec()) {
        const QSqlError error = query->lastError();
        if (wasKept && planNoLongerFits(error)) {
            // A view or table changed under the kept statement (another
            // program altered it during the meeting).
            qCDebug(lcDatabase) << "statement prepared again:" << error.text() << sql;
            m_prepared.remove(sql);
            query.reset();
            return execute(sql, values, result);
        }
        qCWarning(lcDatabase) << "statement failed:" << error.text() << sql;
        const Outcome outcome = outcomeOf(error);
        result.failure = outcome == Outcome::Refused ? refusalOf(error) : StatementFailure::NotCompleted;
        result.errorText = errorTextOf(error);
        return outcome;
    }

    const int columns = query->record().count();
    while (query->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << (query->isNull(i) ? QVariant() : query->value(i));
        result.rows << row;
    }
    const QSqlError fetchError = query->lastError();
    query->finish();
    if (fetchError.isValid()) {
        // Cancelled or cut while its rows came in: the statement failed,
        // whatever rows had arrived.
        qCWarning(lcDatabase) << "statement failed while its rows came in:" << fetchError.text() << sql;
        const Outcome outcome = outcomeOf(fetchError);
        result.rows.clear();
        result.failure = outcome == Outcome::Refused ? refusalOf(fetchError) : StatementFailure::NotCompleted;
        result.errorText = errorTextOf(fetchError);
        return outcome;
    }
    result.ok = true;
    return Outcome::Ran;
}

// Transaction control cannot be prepared. BEGIN, COMMIT and ROLLBACK go
// through the driver, which also tells a COMMIT that the server answered
// with a rollback (the transaction had failed) from one that committed.
DatabaseConnection::Outcome DatabaseConnection::executeControl(const QString &sql, StatementResult &result)
{
    bool done = false;
    QSqlError error;
    if (sql == Transaction::kBegin) {
        done = m_database.transaction();
        error = m_database.lastError();
    } else if (sql == Transaction::kCommit) {
        done = m_database.commit();
        error = m_database.lastError();
    } else if (sql == Transaction::kRollback) {
        done = m_database.rollback();
        error = m_database.lastError();
    } else {
        QSqlQuery query(m_database);
        done = query.exec(sql);
        error = query.lastError();
    }
    if (done) {
        result.ok = true;
        return Outcome::Ran;
    }
    qCWarning(lcDatabase) << sql << "failed:" << error.text();
    const Outcome outcome = outcomeOf(error);
    result.failure = outcome == Outcome::Refused ? refusalOf(error) : StatementFailure::NotCompleted;
    result.errorText = errorTextOf(error);
    return outcome;
}

bool DatabaseConnection::connectionIsAlive()
{
    if (!m_database.isOpen())
        return false;
    const ServerCall call(*this);
    QSqlQuery probe(m_database);
    return probe.exec(QStringLiteral("SELECT 1"));
}
