#include "testdatabase.h"

#include "database/databaseconnection.h"
#include "stoppedprocesses.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtGlobal>

namespace TestDatabase {

namespace {
const QString kFixtureConnection = QStringLiteral("test-fixture");
}

bool available()
{
    return qEnvironmentVariableIsSet("VELMORA_PG_PORT");
}

int port()
{
    return qEnvironmentVariableIntValue("VELMORA_PG_PORT");
}

QSqlDatabase fixture()
{
    if (QSqlDatabase::contains(kFixtureConnection)) {
        QSqlDatabase db = QSqlDatabase::database(kFixtureConnection);
        if (db.isOpen())
            return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kFixtureConnection);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port());
    db.setDatabaseName(QStringLiteral("velmora"));
    db.setUserName(QStringLiteral("test"));
    db.setPassword(QStringLiteral("wirf"));
    if (!db.open())
        qWarning("test database: %s", qPrintable(db.lastError().text()));
    return db;
}

bool exec(const QString &sql)
{
    QSqlQuery query(fixture());
    if (query.exec(sql))
        return true;
    qWarning("test database: %s\n  in: %s", qPrintable(query.lastError().text()), qPrintable(sql));
    return false;
}

QVariant scalar(const QString &sql)
{
    QSqlQuery query(fixture());
    if (!query.exec(sql)) {
        qWarning("test database: %s\n  in: %s", qPrintable(query.lastError().text()), qPrintable(sql));
        return {};
    }
    return query.next() ? query.value(0) : QVariant();
}

QStringList rows(const QString &sql)
{
    QStringList result;
    QSqlQuery query(fixture());
    if (!query.exec(sql)) {
        qWarning("test database: %s\n  in: %s", qPrintable(query.lastError().text()), qPrintable(sql));
        return result;
    }
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
        result << columns.join(QLatin1Char('|'));
    }
    return result;
}

bool clear()
{
    return exec(QStringLiteral(
        "TRUNCATE whatishappening, heatlog, photofinishresults, participants, participations, "
        "competitors, licenses, athletes, teams, heats, rounds, events, eventtypes, sessions, "
        "competitions CASCADE"));
}

DatabaseSettings programSettings()
{
    DatabaseSettings settings;
    settings.hostName = QStringLiteral("127.0.0.1");
    settings.databaseName = QStringLiteral("velmora");
    settings.userName = QStringLiteral("test");
    settings.password = QStringLiteral("wirf");
    settings.port = port();
    return settings;
}

DatabaseConnection *programConnection()
{
    // Never deleted, as the suites use it up to their end: its destruction
    // would come after QCoreApplication's, too late to close it.
    static DatabaseConnection *const connection =
        new DatabaseConnection(QLatin1String(QSqlDatabase::defaultConnection));
    return connection;
}

bool connectProgram()
{
    DatabaseConnection *connection = TestDatabase::programConnection();
    connection->setSettings(programSettings());
    connection->open();
    return connection->database().isOpen();
}

bool cluster(const QString &command)
{
    const QString script = qEnvironmentVariable("VELMORA_PG_CLUSTER");
    const QString dir = qEnvironmentVariable("VELMORA_PG_DIR");
    if (script.isEmpty() || dir.isEmpty())
        return false;
    // The fixture's own connection does not survive a stop or restart: drop it
    // so the next fixture() opens a fresh one.
    if (QSqlDatabase::contains(kFixtureConnection)) {
        QSqlDatabase::database(kFixtureConnection, false).close();
        QSqlDatabase::removeDatabase(kFixtureConnection);
    }
    QProcess process;
    process.start(script, {command, dir});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QList<qint64> serverProcesses()
{
    QFile pidFile(qEnvironmentVariable("VELMORA_PG_DIR") + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 0)
        return {};
    return QList<qint64>{postmaster} + StoppedProcesses::childrenOf(postmaster);
}

bool execAsSuperuser(const QString &sql)
{
    const QString script = qEnvironmentVariable("VELMORA_PG_CLUSTER");
    const QString dir = qEnvironmentVariable("VELMORA_PG_DIR");
    if (script.isEmpty() || dir.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(script, {QStringLiteral("psql"), dir, QStringLiteral("-c"), sql});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool logProgramStatements()
{
    return execAsSuperuser(QStringLiteral("ALTER ROLE test SET log_statement = 'all'")) && connectProgram();
}

QString serverLogPath()
{
    return qEnvironmentVariable("VELMORA_PG_DIR") + QStringLiteral("/server.log");
}

} // namespace TestDatabase
