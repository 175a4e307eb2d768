#pragma once

#include <QString>
#include <QStringList>

// The timing system's side of the folder it shares with the meet manager:
// it reads the start lists there (lynx.sch, lynx.evt) and saves the results
// of a heat as a .lif file, as FinishLynx does when the operator saves a race.
struct FolderHeat
{
    QString folder;
    int event = 0;
    int round = 0;
    int heat = 0;
    QStringList times;   // in lane order; empty: made up, a little slower each lane
    QString didNotFinish; // id (bib) of a runner who did not finish
    QString wind = QStringLiteral("+0.4");
    QString fileName;    // empty: named after the event and heat
    int waitMs = 30000;  // for the start lists to name the heat
};

// 0 when the results file was written; prints what it read and wrote.
int saveHeatResults(const FolderHeat &request);
