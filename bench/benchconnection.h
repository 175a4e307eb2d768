#pragma once

#include <QSqlDatabase>
#include <QString>

// The bench's own connection named `name`, as the cluster's superuser over
// its Unix socket: it reads what the program stored. When the server went
// away and came back it is opened again; check isOpen() for whether the
// server answers now.
QSqlDatabase benchConnection(const QString &name, const QString &clusterDir, int port);
