#include "tablelock.h"

#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString kName = QStringLiteral("table-lock");
}

TableLock::TableLock(const QString &lockStatement)
{
    QSqlDatabase session = QSqlDatabase::cloneDatabase(TestDatabase::fixture(), kName);
    if (!session.open() || !session.transaction())
        return;
    QSqlQuery lock(session);
    m_held = lock.exec(lockStatement);
    if (!m_held)
        qWarning("cannot lock: %s", qPrintable(lock.lastError().text()));
}

void TableLock::release()
{
    if (!QSqlDatabase::contains(kName))
        return;
    {
        QSqlDatabase session = QSqlDatabase::database(kName, false);
        session.rollback();
        session.close();
    }
    QSqlDatabase::removeDatabase(kName);
    m_held = false;
}
