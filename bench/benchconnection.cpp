#include "benchconnection.h"

#include <QSqlQuery>

QSqlDatabase benchConnection(const QString &name, const QString &clusterDir, int port)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery alive(db);
        if (db.isOpen() && alive.exec(QStringLiteral("SELECT 1")))
            return db;
        db.close();
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(clusterDir);
        db.setPort(port);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("velmora"));
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.open();
    return db;
}
