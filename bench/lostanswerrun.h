#pragma once

#include "programsession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextStream>

// The lost-answer run: heats of results sent to the program while its
// database connection goes through velmora-delay-proxy, which now and then
// lets the COMMIT of a heat's transaction reach the server and cuts the
// connection before the server's answer reaches the program, then refuses
// connections for a while, so the program does not know whether the heat is
// stored and heats sent meanwhile find no server. A heat whose reply did not
// come, or came as "NOK", is sent again later with the same data, as the
// timing system's operator would. It counts, per line and per heat, what was
// stored, stored twice and lost.
struct LostAnswerPlan
{
    quint32 seed = 1;           // the proxy's choice of COMMITs, the heats' formats, the order of sending again
    int heats = 20;
    int stepMs = 1000;          // one message every this long
    double cutProbability = 0.12;   // of each COMMIT
    // After each cut: longer than the operator takes to send a heat again
    // (two to four messages later), so that the copy finds no server.
    int refuseForMs = 4500;
    int settleSeconds = 60;     // longest wait for the last results after the sending
};

// What the proxy printed, counted.
struct ProxyReport
{
    int commits = 0;     // COMMITs it saw
    int cuts = 0;        // of them reached the server with their answer withheld
    bool encrypted = false;   // a connection it could not read
};
ProxyReport readProxyReport(const QByteArray &proxyLog);

// One round per plan, one after the other on the database behind
// `clusterDir`, the program reaching it through a proxy on `proxyPort`.
// Prints each round's course and table to `out`, and the sum of all rounds
// when there are several; the progress to `err`. 0 when nothing was lost or
// stored twice, 1 otherwise, 2 when a round could not be made.
int runLostAnswerRun(const ProgramSession::Tools &tools, const QString &clusterDir, int databasePort, int proxyPort,
                     const QList<LostAnswerPlan> &rounds, QTextStream &out, QTextStream &err);
