#pragma once

#include "journal/resultsjournal.h"

#include <QList>
#include <QString>
#include <QVariant>

class StatementRunner;

// One used result line of a results message, as the timing system sent it.
struct ResultLine
{
    QString bibText;
    QString timeText;
    quint32 lane = 0; // 0: no lane to record
};

// A results message taken apart: the heat as the timing system names it, the
// wind of the heat and the lines that reach their time field.
struct HeatResults
{
    bool valid = false; // false: fewer than two lines or a header too short
    quint32 eventNumber = 0;
    quint32 roundNumber = 0;
    quint32 heatNumber = 0;
    QVariant wind;      // numeric text, or invalid for NULL
    QList<ResultLine> lines;
};

HeatResults parseHeatResults(const QString &data, bool fromFinishLynx);

// How far a store of result lines got.
enum class StoreProgress {
    Done,          // every line that was due is decided (stored, unmatched or refused)
    Refused,       // the batch as a whole was refused (one line's function raised); nothing of it stored
    NotCompleted,  // a statement did not complete: the lines still due keep their state
};

// Stores the lines whose state is Waiting or LaneWaiting into the heat and
// sets their new states; lines in other states are left alone. The database
// functions are called once per line in line order, as line by line would.
//
// In a few statements whatever the number of lines: every result at once,
// then every lane at once.
StoreProgress storeLinesInBatch(StatementRunner &db, int heatId, const HeatResults &results,
                                QList<ResultLineState> &states);
// One line after the other, a statement per step: a line that fails does not
// stop the others. Stops at the first statement that does not complete.
StoreProgress storeLinesOneByOne(StatementRunner &db, int heatId, const HeatResults &results,
                                 QList<ResultLineState> &states);
// The batch, and line by line when the batch is refused, so every line that
// can be stored is stored.
StoreProgress storeResultLines(StatementRunner &db, int heatId, const HeatResults &results,
                               QList<ResultLineState> &states);

// Writes the notice for the other programs that the heat has new results.
bool writeResultsNotice(StatementRunner &db, int heatId);
