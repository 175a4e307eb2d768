#pragma once

#include <QString>

class StatementRunner;

// A heat as the timing system names it (event, round and heat number), found
// in one competition. The three look-ups always all run; one that finds
// nothing reads as id 0 and the empty name.
struct HeatInCompetition
{
    int eventId = 0;
    QString eventName;
    int roundId = 0;
    QString roundName;
    int heatId = 0;

    bool isFound() const { return eventId != 0 && roundId != 0 && heatId != 0; }
};

// Numbers are taken as unsigned 32-bit values, so a negative one matches nothing.
HeatInCompetition findHeatInCompetition(StatementRunner &db, int competitionId, int eventSeqno, int roundSeqno,
                                        int heatSeqno);
