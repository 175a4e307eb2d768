#pragma once

#include "programsession.h"

#include <QSqlDatabase>
#include <QString>
#include <QTextStream>

// The fault run: heats of results sent at an even pace while the database
// is stopped for part of the time and started again. It counts what was
// sent, stored once, stored twice or lost, and how long after the server's
// return the last result went in.
struct FaultRunPlan
{
    int heats = 30;
    int overSeconds = 60;      // the heats are spread over this long
    int downAtSecond = 10;     // the database stops this long after the first heat
    int downForSeconds = 40;
    int settleSeconds = 60;    // how long to wait for stragglers after the server's return
};

// Runs the plan against the program on the database behind `clusterDir`
// (stopped and started with scripts/pg-cluster.sh, found through the
// VELMORA_PG_CLUSTER variable), prints the figures to `out`. 0 when nothing
// was lost or stored twice, 1 otherwise, 2 when the run could not be made.
int runFaultRun(const ProgramSession::Tools &tools, const QString &clusterDir, int databasePort,
                const FaultRunPlan &plan, QTextStream &out, QTextStream &err);
