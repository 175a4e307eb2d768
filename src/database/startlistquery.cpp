#include "startlistquery.h"

#include "competitionselection.h"
#include "statementvalues.h"

using StatementValues::unsignedBound;

namespace {

// The heats the photo finish times, without the field events ("V" and "H").
// A type without a field type is a race too (a plain != would drop it as NULL).
// The discipline of a round inside a combined event comes along, so the rule
// below needs no statement of its own.
const QString kScheduleFrom = QStringLiteral(
    " FROM events JOIN eventtypes ON eventtypes.id = events.type"
    " JOIN rounds ON rounds.event = events.id JOIN heats ON heats.round = rounds.id"
    " LEFT JOIN eventtypes AS discipline ON discipline.id = rounds.combinedeventtype"
    " WHERE COALESCE(eventtypes.fieldtype, '') NOT IN ('V', 'H')"
    " AND events.competition = CAST(? AS bigint)");
const QString kSessionFilter = QStringLiteral(" AND rounds.session = CAST(? AS bigint)");

// A round of a combined event whose discipline is measured in the field is
// left out, like the field events themselves. A missing or NULL discipline
// type counts as a race.
const QString kEligible = QStringLiteral(
    "NOT (COALESCE(eventtypes.combinedeventsquantity, 0) > 1"
    " AND COALESCE(rounds.combinedeventtype, 0) <> 0"
    " AND left(COALESCE(discipline.fieldtype, ''), 1) IN ('V', 'H'))");

// Stepping follows the heats' own scheduled times first; the list groups by
// session and round time.
const QString kStepOrder = QStringLiteral(
    "heats.timescheduled ASC, rounds.session ASC, rounds.timescheduled ASC, rounds.id ASC, heats.seqno ASC");
const QString kListOrder = QStringLiteral(
    " ORDER BY rounds.session ASC, rounds.timescheduled ASC, rounds.id ASC, heats.seqno ASC");

} // namespace

namespace StartListQuery {

// The heat a source finds, with the first person of each participation of
// it in lane order; a heat without participants gives one row whose
// participant columns are NULL. The views are the competition database's own,
// so only their shared columns are used: names come through the licence, the
// bib from the participation's own entry. A licence entered in several
// competitions matches several rows, all with the same person; DISTINCT ON
// keeps one line per participation, with the bib of this competition. A
// runner without a licence keeps his line (bib and lane) rather than
// vanishing from the start list.
QString statement(const QString &heatSource)
{
    return QStringLiteral(
        "WITH heat AS (%1)"
        " SELECT heat.event_name, heat.round_name, heat.event_seqno, heat.round_seqno, heat.heat_seqno,"
        " heat.candidate_count, heat.candidate_heats, participant.*"
        " FROM heat LEFT JOIN LATERAL ("
        "SELECT DISTINCT ON (p.participations_laneorder, p.participations_id)"
        " p.participations_laneorder, p.competitors_bib, c.athletes_firstname,"
        " c.athletes_lastname, c.athletes_birthdate, c.teams_name, p.participations_id"
        " FROM (_participants p JOIN participants p1 ON p.participants_id = p1.id)"
        " LEFT JOIN _competitors c ON p.competitors_license = c.licenses_id"
        " WHERE p.participations_heat = heat.heat_id AND p1.seqno = 1"
        " ORDER BY p.participations_laneorder ASC, p.participations_id ASC) AS participant ON true"
        " ORDER BY participant.participations_laneorder ASC, participant.participations_id ASC")
        .arg(heatSource);
}

} // namespace StartListQuery

namespace ScheduleQuery {

QString from(bool inSession)
{
    return inSession ? kScheduleFrom + kSessionFilter : kScheduleFrom;
}

QString eligible()
{
    return kEligible;
}

QString stepOrder()
{
    return kStepOrder;
}


QString listStatement(bool inSession)
{
    return QStringLiteral(
               "SELECT events.seqno, rounds.seqno, heats.seqno, events.name, rounds.name,"
               " eventtypes.combinedeventsquantity%1 AND %2%3")
        .arg(from(inSession), kEligible, kListOrder);
}

// One candidate each: the heats come from the schedule, not from numbers.
QString heatSource(bool inSession)
{
    return QStringLiteral(
               "SELECT events.id AS event_id, events.name AS event_name, rounds.id AS round_id,"
               " rounds.name AS round_name, heats.id AS heat_id, events.seqno AS event_seqno,"
               " rounds.seqno AS round_seqno, heats.seqno AS heat_seqno, 1 AS candidate_count,"
               " CAST(heats.id AS text) AS candidate_heats%1 AND %2")
        .arg(from(inSession), kEligible);
}

QVariantList values(const CompetitionSelection &selection)
{
    QVariantList values{unsignedBound(selection.currentCompetitionId())};
    if (selection.currentSessionId() != 0)
        values << unsignedBound(selection.currentSessionId());
    return values;
}

} // namespace ScheduleQuery
