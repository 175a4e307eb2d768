/*
 * Builds the heat look-up: a statement joining events, rounds and heats, the values for its four
 * placeholders in the same order, and the operator's text when several heats matched, read from
 * the candidate_count and candidate_heats columns of the row the statement returns.
 */
#include "heatlookup.h"

#include "statementvalues.h"

#include <QCoreApplication>

using StatementValues::unsignedBound;

QString HeatLookup::statement()
{
    // The window functions see every matching row before LIMIT keeps one, so the single row
    // returned still carries the total count and the full id list.
    return QStringLiteral(
        "SELECT events.id AS event_id, events.name AS event_name, rounds.id AS round_id,"
        " rounds.name AS round_name, heats.id AS heat_id, events.seqno AS event_seqno,"
        " rounds.seqno AS round_seqno, heats.seqno AS heat_seqno,"
        " count(*) OVER () AS candidate_count,"
        " string_agg(CAST(heats.id AS text), ', ') OVER (ORDER BY events.id, rounds.id, heats.id"
        " ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS candidate_heats"
        " FROM events JOIN rounds ON rounds.event = events.id JOIN heats ON heats.round = rounds.id"
        " WHERE events.competition = CAST(? AS bigint) AND events.seqno = CAST(? AS bigint)"
        " AND rounds.seqno = CAST(? AS bigint) AND heats.seqno = CAST(? AS bigint)"
        " ORDER BY events.id, rounds.id, heats.id LIMIT 1");
}

QVariantList HeatLookup::values(int competitionId, int eventSeqno, int roundSeqno, int heatSeqno)
{
    return {unsignedBound(competitionId), unsignedBound(eventSeqno), unsignedBound(roundSeqno),
            unsignedBound(heatSeqno)};
}

TranslatableText HeatLookup::ambiguity(const QVariant &candidateCount, const QVariant &candidateHeats)
{
    const qint64 count = candidateCount.toLongLong();
    if (count <= 1)
        return {};
    const QString heats = candidateHeats.toString();
    // The heat used is the text before the first comma: for "30, 39" that is "30", the lowest id
    // and so the row the statement returned.
    return trLater("HeatLookup", "%1 heats match (ids %2); heat %3 is used")
        .arg(count, heats, heats.section(QLatin1Char(','), 0, 0));
}
