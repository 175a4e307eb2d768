#include "stadiumresponder.h"

#include "testdatabase.h"

#include <QDeadlineTimer>
#include <QStringList>

QByteArray startStadiumResponder(QProcess &responder, const QString &program)
{
    responder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    responder.start(program, {QStringLiteral("--name"), QStringLiteral("Stadium database"),
                              QStringLiteral("--user"), QStringLiteral("test"),
                              QStringLiteral("--password"), QStringLiteral("wirf"),
                              QStringLiteral("--port"), QString::number(TestDatabase::port())});
    QByteArray said;
    if (!responder.waitForStarted(10000))
        return said;
    const QDeadlineTimer deadline(10000);
    while (!said.contains("listening") && !deadline.hasExpired()) {
        responder.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        said += responder.readAllStandardOutput();
    }
    return said;
}
