#pragma once

#include "bridgestatus.h"

#include <QString>
#include <QTime>

// The state of a bridge that runs as a service, in one line for the service
// manager ("systemctl status"), where nobody sees the window's status line
// and the port and server are not in boxes above it:
//   "Line ttyUSB0 open · database db1 connected · 0 heats waiting · last: Results 3/1/2 stored 12:03:04"
// What needs someone's hands is named plainly ("line ttyUSB0 cannot be
// opened", "database unreachable since 12:01", "journal not writable").
struct ServiceStatus
{
    BridgeStatus bridge;
    QString serverName;      // the database server chosen, as the activity list names it
    QTime unreachableSince;  // when the database became unreachable
    QString lastStoredHeat;  // "3/1/2": the heat whose results went in last; empty: none yet
    QTime lastStoredAt;

    QString text() const;
    // "/dev/ttyUSB0" as "ttyUSB0"; other names as they are.
    static QString shortPortName(const QString &portName);
};
