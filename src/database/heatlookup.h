#pragma once

#include "translatabletext.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace HeatLookup {

// The look-up as a statement of its own, to be the source of a larger one
// ("WITH heat AS (...)", "FROM (...) heat"). Its columns are those of every
// heat source (event_id, event_name, round_id, round_name, heat_id,
// event_seqno, round_seqno, heat_seqno, candidate_count, candidate_heats), at
// most one row; it takes the values of values() in this order. When several
// heats share the numbers (a database edited by hand) the one of the lowest
// event, round and heat id counts, which is the row the database hands out
// first for rows stored in id order; candidate_count says how many matched
// and candidate_heats lists their heat ids in that order ("30, 39"), so that
// whoever uses the heat can tell the operator.
QString statement();
// Competition id and the three numbers, bound as unsigned 32-bit values so a
// negative number matches nothing.
QVariantList values(int competitionId, int eventSeqno, int roundSeqno, int heatSeqno);

// For the operator and the log when more than one heat matched: which heats
// and the one used ("2 heats match (ids 30, 39); heat 30 is used"); empty
// when one heat matched or none.
TranslatableText ambiguity(const QVariant &candidateCount, const QVariant &candidateHeats);

} // namespace HeatLookup
