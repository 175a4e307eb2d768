#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "replytexts.h"
#include "replyvalues.h"
#include "database/startlistquery.h"

using namespace ReplyValues;

namespace {

// The heat one step reaches, as a heat source (see HeatLookup; a step reaches
// one heat by its place, so it has one candidate): every heat
// of the schedule is numbered in step order, eligible or not, as the current
// heat need not be eligible itself. The current heat is its first row with
// the three numbers; "-" from a heat not in the schedule goes to its last
// eligible heat, "+" from one goes nowhere.
QString stepStatement(HytekEngine::ScheduleStep step, bool inSession)
{
    using Step = HytekEngine::ScheduleStep;
    QString statement = QStringLiteral(
        "WITH schedule AS (SELECT row_number() OVER (ORDER BY %1) AS position,"
        " events.id AS event_id, events.name AS event_name, rounds.id AS round_id,"
        " rounds.name AS round_name, heats.id AS heat_id, events.seqno AS event_seqno,"
        " rounds.seqno AS round_seqno, heats.seqno AS heat_seqno, %2 AS eligible%3)")
        .arg(ScheduleQuery::stepOrder(), ScheduleQuery::eligible(), ScheduleQuery::from(inSession));
    const QString current = QStringLiteral(
        "(SELECT min(position) FROM schedule WHERE event_seqno = CAST(? AS bigint)"
        " AND round_seqno = CAST(? AS bigint) AND heat_seqno = CAST(? AS bigint))");
    QString condition;
    QString direction = QStringLiteral("ASC");
    switch (step) {
    case Step::First:
        break;
    case Step::Last:
        direction = QStringLiteral("DESC");
        break;
    case Step::Previous:
        condition = QStringLiteral(" AND (%1 IS NULL OR position < %1)").arg(current);
        direction = QStringLiteral("DESC");
        break;
    case Step::Next:
        condition = QStringLiteral(" AND position > %1").arg(current);
        break;
    }
    statement += QStringLiteral(
        " SELECT event_id, event_name, round_id, round_name, heat_id, event_seqno, round_seqno, heat_seqno,"
        " 1 AS candidate_count, CAST(heat_id AS text) AS candidate_heats"
        " FROM schedule WHERE eligible%1 ORDER BY position %2 LIMIT 1")
        .arg(condition, direction);
    return statement;
}

// The values of a step statement: the schedule's, then the current heat's
// numbers as often as the statement names it. They are compared as the
// timing system sent them.
QVariantList stepValues(const CompetitionSelection &selection, HytekEngine::ScheduleStep step, int currentEvent,
                        int currentRound, int currentHeat)
{
    using Step = HytekEngine::ScheduleStep;
    QVariantList values = ScheduleQuery::values(selection);
    const int mentions = step == Step::Previous ? 2 : step == Step::Next ? 1 : 0;
    for (int i = 0; i < mentions; ++i)
        values << qint64(currentEvent) << qint64(currentRound) << qint64(currentHeat);
    return values;
}

// Dashes are dropped from the names in the schedule list.
QString withoutDashes(QString name)
{
    return name.remove(QLatin1Char('-'));
}

QString scheduleLine(const StatementResult &rows, qsizetype row)
{
    using namespace ScheduleQuery;
    const QString eventName = withoutDashes(textAt(rows, row, EventName));
    const QString roundName = withoutDashes(textAt(rows, row, RoundName));
    const QString suffix = StartListQuery::showsRoundName(roundName)
        ? QStringLiteral(" %1").arg(roundName)
        : QString();
    const int event = intAt(rows, row, EventSeqno);
    const int heat = intAt(rows, row, HeatSeqno);
    const QString title = QStringLiteral("%1%2 heat %3").arg(eventName, suffix, unsignedText(heat));
    const bool combinedEvent = intAt(rows, row, DisciplineCount) > 1;
    return QStringLiteral("%1,%2,%3,%4,%5\r\n")
        .arg(unsignedText(event), unsignedText(intAt(rows, row, RoundSeqno)), unsignedText(heat),
             unsignedText(combinedEvent ? event : 0), title);
}

} // namespace



QString HytekEngine::scheduleReply()
{
    if (!m_selection || m_selection->currentCompetitionId() == 0)
        return QString();

    const StatementResult rows = m_runner->run(ScheduleQuery::listStatement(m_selection->currentSessionId() != 0),
                                               ScheduleQuery::values(*m_selection));
    QString reply;
    for (qsizetype row = 0; row < rows.size(); ++row)
        reply += scheduleLine(rows, row);
    return reply;
}

QString HytekEngine::scheduleStepReply(ScheduleStep step, int currentEvent, int currentRound, int currentHeat)
{
    if (!m_selection || m_selection->currentCompetitionId() == 0)
        return ReplyTexts::kNotFound;
    // Event number 0 is how the timing system says "no heat": a step to it is none.
    const QString stepped = QStringLiteral("SELECT * FROM (%1) AS stepped WHERE event_seqno <> 0")
                                .arg(stepStatement(step, m_selection->currentSessionId() != 0));
    return startListFrom(stepped, stepValues(*m_selection, step, currentEvent, currentRound, currentHeat), 0, true);
}
