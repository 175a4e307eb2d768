#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Starts the discovery responder at program, announcing the test cluster as
// "Stadium database" with the test login, and waits up to 10 s until it
// listens. Returns what it printed: it contains "listening" once it does.
QByteArray startStadiumResponder(QProcess &responder, const QString &program);
