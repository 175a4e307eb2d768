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

    m_database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    m_database.setHostName(m_hostName);
    m_database.setDatabaseName(m_databaseName);
    m_database.setUserName(m_userName);
    m_database.setPassword(m_password);
    m_database.setPort(m_port);
    m_database.setConnectOptions(
        QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds));
    if (!m_database.open())
        qCDebug(lcDatabase) << "cannot open the database" << m_hostName << m_port
                            << m_database.lastError().text();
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
    const Outcome outcome = tryRun(sql, values, result);
    if (outcome != Outcome::StatementFailed || connectionIsAlive())
        return result;
    // The server went away under an open handle (restarted, cable pulled and
    // back): one fresh connection, one more attempt.
    qCDebug(lcDatabase) << "connection lost, reconnecting";
    open();
    tryRun(sql, values, result);
    return result;
}

DatabaseConnection::Outcome DatabaseConnection::tryRun(const QString &sql,
                                                      const QVariantList &values,
                                                      StatementResult &result)
{
    result = StatementResult();
    QSqlDatabase db = database();
    if (!db.isOpen())
        return Outcome::NotConnected;

    std::shared_ptr<QSqlQuery> &query = m_prepared[sql];
    if (!query) {
        auto prepared = std::make_shared<QSqlQuery>(db);
        if (!prepared->prepare(sql)) {
            qCDebug(lcDatabase) << "statement refused:" << prepared->lastError().text() << sql;
            m_prepared.remove(sql);
            return Outcome::StatementFailed;
        }
        query = prepared;
    }

    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) {
        qCDebug(lcDatabase) << "statement failed:" << query->lastError().text() << sql;
        return Outcome::StatementFailed;
    }

    result.ok = true;
    const int columns = query->record().count();
    while (query->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << query->value(i);
        result.rows << row;
    }
    query->finish();
    return Outcome::Done;
}

bool DatabaseConnection::connectionIsAlive()
{
    if (!m_database.isOpen())
        return false;
    QSqlQuery probe(m_database);
    return probe.exec(QStringLiteral("SELECT 1"));
}
