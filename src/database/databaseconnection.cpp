#include "databaseconnection.h"

#include "logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlRecord>
#include <QAtomicPointer>

namespace {
QAtomicPointer<DatabaseConnection> s_instance;

QMutex &creationMutex()
{
    static QMutex mutex;
    return mutex;
}
} // namespace

DatabaseConnection *DatabaseConnection::instance()
{
    if (DatabaseConnection *existing = s_instance.loadAcquire())
        return existing;
    QMutexLocker locker(&creationMutex());
    if (!s_instance.loadRelaxed())
        s_instance.storeRelease(new DatabaseConnection);
    return s_instance.loadRelaxed();
}

void DatabaseConnection::open()
{
    m_prepared.clear();
    if (m_database.isOpen())
        m_database.close();
    if (m_database.isOpen())
        return;

    // Let go of the old registration before making the new one; replacing it
    // while this handle still refers to it leaves Qt warning about dead queries.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));

    m_database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    m_database.setHostName(m_hostName);
    m_database.setDatabaseName(m_databaseName);
    m_database.setUserName(m_userName);
    m_database.setPassword(m_password);
    m_database.setPort(m_port);
    // Keepalives notice a server that vanished while the connection was idle.
    m_database.setConnectOptions(
        QStringLiteral("connect_timeout=%1;tcp_user_timeout=%2;keepalives=1;"
                       "keepalives_idle=30;keepalives_interval=10;keepalives_count=3;"
                       "options='-cstatement_timeout=%3'")
            .arg(QString::number(kConnectTimeoutSeconds), QString::number(kStalledSendTimeoutMs),
                 QString::number(kStatementTimeoutMs)));
    if (m_database.open()) {
        m_sinceFailedOpen.invalidate();
        reportReachable(true);
        return;
    }
    m_sinceFailedOpen.start();
    qCWarning(lcDatabase) << "cannot open the database" << m_hostName << m_port
                          << m_database.lastError().text();
    reportReachable(false);
}

void DatabaseConnection::reportReachable(bool reachable)
{
    if (m_reportedReachable == reachable)
        return;
    m_reportedReachable = reachable;
    if (m_reachabilityListener)
        m_reachabilityListener(reachable);
}

QSqlDatabase DatabaseConnection::database()
{
    if (!m_database.isOpen())
        open();
    return m_database;
}

void DatabaseConnection::setHost(const QString &hostName)
{
    m_hostName = hostName;
    // Another server: its first open is news whatever the last one gave.
    m_reportedReachable.reset();
    open();
}

QVariant StatementResult::value(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= rows.size())
        return {};
    const QVariantList &columns = rows.at(row);
    return column >= 0 && column < columns.size() ? columns.at(column) : QVariant();
}

StatementResult DatabaseConnection::run(const QString &sql, const QVariantList &values)
{
    StatementResult result;
    if (!ensureOpen())
        return result;
    if (execute(sql, values, result) || connectionIsAlive())
        return result;
    // The server went away under an open handle (restarted, cable pulled and
    // back): one fresh connection, one more attempt.
    qCWarning(lcDatabase) << "connection lost, reconnecting";
    open();
    if (m_database.isOpen())
        execute(sql, values, result);
    return result;
}

bool DatabaseConnection::ensureOpen()
{
    if (m_database.isOpen())
        return true;
    if (m_sinceFailedOpen.isValid() && !m_sinceFailedOpen.hasExpired(kReopenPauseMs))
        return false;
    open();
    return m_database.isOpen();
}

bool DatabaseConnection::execute(const QString &sql, const QVariantList &values,
                                 StatementResult &result)
{
    result = StatementResult();
    std::shared_ptr<QSqlQuery> &query = m_prepared[sql];
    if (!query) {
        auto prepared = std::make_shared<QSqlQuery>(m_database);
        prepared->setForwardOnly(true);
        if (!prepared->prepare(sql)) {
            qCWarning(lcDatabase) << "statement refused:" << prepared->lastError().text() << sql;
            m_prepared.remove(sql);
            return false;
        }
        query = prepared;
    }

    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    // A kept statement still holds the values of its last run; with fewer
    // values now, the missing ones would silently be the old ones.
    if (query->boundValues().size() != values.size()) {
        qCWarning(lcDatabase) << "statement given" << values.size() << "values instead of"
                            << query->boundValues().size() << sql;
        return false;
    }
    if (!query->exec()) {
        qCWarning(lcDatabase) << "statement failed:" << query->lastError().text() << sql;
        return false;
    }

    result.ok = true;
    const int columns = query->record().count();
    while (query->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << (query->isNull(i) ? QVariant() : query->value(i));
        result.rows << row;
    }
    query->finish();
    return true;
}

bool DatabaseConnection::connectionIsAlive()
{
    if (!m_database.isOpen())
        return false;
    QSqlQuery probe(m_database);
    return probe.exec(QStringLiteral("SELECT 1"));
}
