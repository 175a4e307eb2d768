#pragma once

#include "journal/journalentry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// One line of a heat's results that has something to store, as the timing
// system gave it.
struct ResultLine
{
    QString place;    // the place, or the code of a runner without one (DNF, DQ)
    QString bibText;
    QString timeText;
    quint32 lane = 0; // 0: no lane to record
    bool hasTime = true; // false: only the lane is recorded (a runner who did not finish)
};

// A heat's results, whichever link they came by: the heat as the timing
// system names it, the wind of the heat and the lines with something to
// store, in the order sent.
struct HeatResults
{
    bool valid = false; // false: the link could not read a heat from what came
    quint32 eventNumber = 0;
    quint32 roundNumber = 0;
    quint32 heatNumber = 0;
    QVariant wind;      // numeric text, or invalid for NULL
    QList<ResultLine> lines;

    // Adds a runner's line as the timing system gave it. A time text that
    // holds no time (DNF, an empty field) stores no result, and does not fail
    // the heat either; such a line still records its lane. A lane the
    // database cannot hold is no lane. A line with neither is left out.
    void addLine(const QString &place, const QString &bibText, const QString &laneText, const QString &timeText);
};

// "3/1/2": a heat as the operator reads it, event, round and heat number.
QString heatText(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber);

// The heat's numbers, the wind (see ResultsText::windValue) and no lines yet.
HeatResults heatNamed(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber, const QString &windText);

// A heat's results as they arrived at the bridge: exactly what came, and the
// heat the link read from it.
struct ArrivedHeat
{
    ResultsOrigin origin = ResultsOrigin::SetResults;
    QByteArray content;  // the packet's data, the file's bytes
    HeatResults heat;
    QString source;      // for the operator ("100m-heat2.lif"); empty for the serial line
};

// What is due for each line of a message that has just arrived: the result
// and lane, or the lane alone for a line without a time.
QList<ResultLineState> dueStates(const HeatResults &results);
