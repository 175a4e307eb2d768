#pragma once

#include "results/heatresults.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A results file (.lif) as FinishLynx writes it when the operator saves a
// race: a header line "event,round,heat,event name,wind,wind unit,...", then
// one line per runner "place,id,lane,last name,first name,affiliation,time,...".
// A runner who did not finish has a code (DNF, DNS, DQ, ...) as his place and
// no time.
struct LifRunner
{
    int lineNumber = 0;
    QString place;
    QString id;
    QString lane;
    QString lastName;
    QString firstName;
    QString affiliation;
    QString time;
};

struct LifResults
{
    bool readable = false;
    // When not readable: the line (1 = first line of the file, 0 = the file
    // as a whole) and why.
    int problemLine = 0;
    QString problem;

    quint32 eventNumber = 0;
    quint32 roundNumber = 0;
    quint32 heatNumber = 0;
    QString eventName;
    QString wind;
    QString windUnit;
    QList<LifRunner> runners;
};

namespace LifFile {

// Files larger than this are no results file of one heat.
constexpr qsizetype kLargestFile = 4 * 1024 * 1024;

LifResults read(const QByteArray &content);

// The heat the file holds, as results are stored whichever link they came
// by. A runner with a code instead of a place has the code for his time,
// which holds no time: his lane is recorded, no time.
HeatResults heatResults(const LifResults &results);

} // namespace LifFile
