#include "heatlookup.h"

#include "replyvalues.h"

using namespace ReplyValues;

HeatInCompetition findHeatInCompetition(StatementRunner &db, int competitionId, int eventSeqno, int roundSeqno,
                                        int heatSeqno)
{
    HeatInCompetition heat;

    const StatementResult event = db.run(
        QStringLiteral("SELECT events.id, events.name FROM events"
                       " WHERE events.competition = CAST(? AS bigint)"
                       " AND events.seqno = CAST(? AS bigint)"),
        {unsignedBound(competitionId), unsignedBound(eventSeqno)});
    heat.eventId = intAt(event, 0, 0);
    heat.eventName = textAt(event, 0, 1);

    const StatementResult round = db.run(
        QStringLiteral("SELECT rounds.id, rounds.name FROM rounds"
                       " WHERE rounds.event = CAST(? AS bigint)"
                       " AND rounds.seqno = CAST(? AS bigint)"),
        {unsignedBound(heat.eventId), unsignedBound(roundSeqno)});
    heat.roundId = intAt(round, 0, 0);
    heat.roundName = textAt(round, 0, 1);

    const StatementResult found = db.run(
        QStringLiteral("SELECT heats.id FROM heats"
                       " WHERE heats.round = CAST(? AS bigint)"
                       " AND heats.seqno = CAST(? AS bigint)"),
        {unsignedBound(heat.roundId), unsignedBound(heatSeqno)});
    heat.heatId = intAt(found, 0, 0);
    return heat;
}
