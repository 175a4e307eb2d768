#pragma once

#include "database/databaseconnection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The start of a suite that runs the program's statements on the cluster:
// fails plainly when the suite was started without one, then points the
// program's connection at it. A macro, as the checks end the calling test.
#define VELMORA_CONNECT_TO_TEST_DATABASE()                                                          \
    do {                                                                                            \
        QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");              \
        QVERIFY(TestDatabase::connectProgram());                                                    \
    } while (false)

// The throwaway cluster that scripts/with-test-db.sh starts for a test.
namespace TestDatabase {

// True when the test runs with a cluster (VELMORA_PG_PORT is set).
bool available();
int port();

// A connection of the test's own (login test / wirf), apart from the
// program's DatabaseConnection, for writing fixtures and reading rows back.
QSqlDatabase fixture();
// Runs SQL text (several statements allowed); false and a warning on error.
bool exec(const QString &sql);
// The first column of the first row of a query, an invalid value when none.
QVariant scalar(const QString &sql);
// Every row of a query, its columns joined by "|", NULL as "<null>".
QStringList rows(const QString &sql);
// Empties every table of the competition database.
bool clear();

// The one way a test points the program at the test cluster: these settings,
// given to a DatabaseConnection or to a Bridge (Bridge::chooseServerSettings).
DatabaseSettings programSettings();

// The suites' connection for the program's statements, one for the whole
// process (Qt's default connection name), made on first use from any thread.
// It opens nothing until it is used or connectProgram() is called.
DatabaseConnection *programConnection();

// Points programConnection() at the test cluster and opens it;
// true when the connection is open.
bool connectProgram();

// Runs scripts/pg-cluster.sh with the cluster's directory: "stop", "start", "restart".
bool cluster(const QString &command);

// The cluster's processes: the postmaster first, then its children (the
// backends of every connection, the server's own helpers). Empty when the
// cluster is not running.
QList<qint64> serverProcesses();

// Runs SQL as the cluster's superuser, for what the login test may not do
// (changing the schema); false when it fails.
bool execAsSuperuser(const QString &sql);

// Makes the server log every statement of the login test and reconnects the
// program, so that its connection is logged too; true when both worked.
bool logProgramStatements();
// The server's log file, where it logs statements (line prefix "... [pid] ").
QString serverLogPath();

} // namespace TestDatabase
