#pragma once

#include "operatorheats.h"
#include "programsession.h"

#include <QList>
#include <QString>
#include <QTextStream>

// The kill run: heats of results sent to the program while it is killed
// (SIGKILL) now and then and started again on the same journal and line, and
// the database is stopped once. A heat whose reply did not come, or came as
// "NOK", is sent again later with the same data, as the timing system's
// operator would. It counts, per line and per heat, what was stored, stored
// twice and lost.
struct KillRunPlan
{
    quint32 seed = 1;
    int heats = 30;
    int kills = 10;
    int stepMs = 2000;          // one message every this long
    int downAtSecond = 16;      // the database stops this long after the first message
    int downForSeconds = 20;
    int settleSeconds = 120;    // longest wait for the last results after the sending
};

// Where a kill falls around one results message.
enum class KillMoment {
    BeforeReply,    // the message written, its reply not read: while the heat is being stored
    AfterReply,     // just after the reply: the journal brought up to date, older heats replayed
    BetweenHeats,   // anywhere in the pause before the next message
};

struct PlannedKill
{
    int atSend = 0;                            // the message it comes with, counted from 0, repeats included
    KillMoment moment = KillMoment::BeforeReply;
    double share = 0;                          // in [0, 1): how far into its moment's window
};

// `count` kills with different messages from firstSend to lastSend
// (inclusive), in the order they come, the moments spread evenly among
// them. The same seed gives the same plan.
QList<PlannedKill> planKills(quint32 seed, int count, int firstSend, int lastSend);

// Runs the plan against the program on the database behind `clusterDir`
// (stopped and started with scripts/pg-cluster.sh, found through the
// VELMORA_PG_CLUSTER variable) and prints the figures to `out`, the course
// of the run to `err`. 0 when nothing was lost or stored twice, 1 otherwise,
// 2 when the run could not be made.
int runKillRun(const ProgramSession::Tools &tools, const QString &clusterDir, int databasePort,
               const KillRunPlan &plan, QTextStream &out, QTextStream &err);
