#pragma once

#include <QString>
#include <QVariantList>

class CompetitionSelection;

// The statements behind the start lists and the schedule, shared by the
// serial replies and the start-list files, so both links show the timing
// system the same heats with the same runners.
namespace StartListQuery {

// The heats a heat source finds (see HeatLookup), each with the first person
// of each of its participations in lane order; a heat without participants
// gives one row whose participant columns are NULL.
QString statement(const QString &heatSource);

// Columns of statement(): the heat, then its participant.
enum Column {
    EventName, RoundName, EventSeqno, RoundSeqno, HeatSeqno, CandidateCount, CandidateHeats,
    Lane, Bib, FirstName, LastName, BirthDate, Team, ParticipationId
};

// Whether a heat's title shows its round: "*" or nothing stands for a round
// without a name worth showing.
inline bool showsRoundName(const QString &roundName)
{
    return !roundName.isEmpty() && roundName != QLatin1String("*");
}

} // namespace StartListQuery

namespace ScheduleQuery {

// The heats the photo finish times in the chosen competition and session,
// in the order of the schedule list.
QString listStatement(bool inSession);
// Columns of listStatement().
enum ListColumn { EventSeqno, RoundSeqno, HeatSeqno, EventName, RoundName, DisciplineCount };

// Every heat of the schedule list as a heat source, for StartListQuery.
QString heatSource(bool inSession);

// For statements that walk the schedule: its FROM and WHERE (the
// competition and, in a session, the session: the values of values()), the
// rule that keeps a heat the photo finish times, and the order a step through
// the schedule follows.
QString from(bool inSession);
QString eligible();
QString stepOrder();

// The values of both: the competition and, when one is chosen, the session.
QVariantList values(const CompetitionSelection &selection);

} // namespace ScheduleQuery
