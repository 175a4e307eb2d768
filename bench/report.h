#pragma once

#include "measurement.h"
#include "programsession.h"

#include <QList>
#include <QString>
#include <QTextStream>

struct BenchCommand;
struct SeasonTargets;

// What one run (one way of reaching the database) measured.
struct RunResult
{
    QString title;                     // column group heading
    double roundTripMs = 0;            // the round trip the proxy added; 0 on loopback
    QList<Measurement> measurements;   // one per command, in command order
    MemoryUse memoryAtStart;
    MemoryUse memoryAfter;
    double idleWakeUpsPerSecond = -1;  // once ready, before the first command
    QString failure;                   // why the run stopped early, if it did
};

// The one table of the bench, with its legend and any problems below it.
void printReport(QTextStream &out, const SeasonTargets &targets, const QList<BenchCommand> &commands,
                 const QList<RunResult> &runs, const RunLimits &limits);

// Figures as the table writes them.
QString formatMs(double ms);
QString formatRatio(double ratio);
QString formatCount(double perRequest);
// A time in round trips of roundTripMs ("-" without a round trip).
QString formatRoundTrips(double ms, double roundTripMs);
