#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "heatlookup.h"
#include "replyvalues.h"

using namespace ReplyValues;

namespace {

const QString kNotFound = QStringLiteral("NOK");
const QString kLineEnd = QStringLiteral("\r");

// The first person of each participation of the heat, in lane order. The
// views are the competition database's own, so only their shared columns are
// used: names come through the licence, the bib from the participation's own
// entry. A licence entered in several competitions matches several rows, all
// with the same person; DISTINCT ON keeps one line per participation, with the
// bib of this competition. A runner without a licence keeps his line (bib and
// lane) rather than vanishing from the start list.
StatementResult findParticipants(StatementRunner &db, int heatId)
{
    return db.run(
        QStringLiteral("SELECT DISTINCT ON (p.participations_laneorder, p.participations_id)"
                       " p.participations_laneorder, p.competitors_bib, c.athletes_firstname,"
                       " c.athletes_lastname, c.athletes_birthdate, c.teams_name, p.participations_id"
                       " FROM (_participants p JOIN participants p1 ON p.participants_id = p1.id)"
                       " LEFT JOIN _competitors c ON p.competitors_license = c.licenses_id"
                       " WHERE p.participations_heat = CAST(? AS bigint) AND p1.seqno = 1"
                       " ORDER BY p.participations_laneorder ASC, p.participations_id ASC"),
        {unsignedBound(heatId)});
}

// "*" or nothing stands for a round without a name worth showing.
bool isSignificantRoundName(const QString &roundName)
{
    return !roundName.isEmpty() && roundName != QLatin1String("*");
}

QString slrHeader(int eventSeqno, int roundSeqno, int heatSeqno, int requestField,
                  const QString &roundName)
{
    const QString suffix = isSignificantRoundName(roundName)
        ? QStringLiteral(" %1").arg(roundName)
        : QString();
    return QStringLiteral("%1,%2,%3,%4,%5 heat %3\r")
        .arg(unsignedText(eventSeqno), unsignedText(roundSeqno), unsignedText(heatSeqno),
             unsignedText(requestField), suffix);
}

QString srpHeader(int eventSeqno, int roundSeqno, int heatSeqno, const QString &eventName,
                  const QString &roundName)
{
    const QString title = isSignificantRoundName(roundName)
        ? QStringLiteral("%2 %1").arg(roundName, eventName)
        : eventName;
    return QStringLiteral("%1,%2,%3,%4 heat %3\r")
        .arg(unsignedText(eventSeqno), unsignedText(roundSeqno), unsignedText(heatSeqno), title);
}

// Columns of the participant statement.
enum ParticipantColumn { Lane, Bib, FirstName, LastName, BirthDate, Team, ParticipationId };

QString slrParticipantLine(const StatementResult &rows, qsizetype row)
{
    return QStringLiteral("%2,%3,%4 %5,%6,%7%1")
        .arg(kLineEnd, unsignedText(intAt(rows, row, Lane)), textAt(rows, row, Bib),
             textAt(rows, row, LastName), textAt(rows, row, FirstName),
             yearAt(rows, row, BirthDate), textAt(rows, row, Team));
}

QString srpParticipantLine(const StatementResult &rows, qsizetype row)
{
    return QStringLiteral(",%3,%2,%4,%5,%7 (%6),%8%1")
        .arg(kLineEnd, unsignedText(intAt(rows, row, Lane)), textAt(rows, row, Bib),
             textAt(rows, row, LastName), textAt(rows, row, FirstName),
             yearAt(rows, row, BirthDate), textAt(rows, row, Team),
             unsignedText(intAt(rows, row, ParticipationId)));
}

} // namespace

QString HytekEngine::startListReply(int eventSeqno, int roundSeqno, int heatSeqno, int requestField,
                                    bool srpFormat)
{
    const QString heatName = heatText(eventSeqno, roundSeqno, heatSeqno);
    const int competitionId = m_selection ? m_selection->currentCompetitionId() : 0;
    if (competitionId == 0) {
        Q_EMIT commandOutcome(tr("Start list %1: no competition chosen").arg(heatName),
                              ActivitySeverity::Warning);
        return kNotFound;
    }

    const HeatInCompetition heat =
        findHeatInCompetition(*m_runner, competitionId, eventSeqno, roundSeqno, heatSeqno);
    if (!heat.isFound()) {
        Q_EMIT commandOutcome(tr("Start list %1: no such heat").arg(heatName), ActivitySeverity::Warning);
        return kNotFound;
    }

    QString reply = srpFormat
        ? srpHeader(eventSeqno, roundSeqno, heatSeqno, heat.eventName, heat.roundName)
        : slrHeader(eventSeqno, roundSeqno, heatSeqno, requestField, heat.roundName);

    const StatementResult participants = findParticipants(*m_runner, heat.heatId);
    for (qsizetype row = 0; row < participants.size(); ++row)
        reply += srpFormat ? srpParticipantLine(participants, row)
                           : slrParticipantLine(participants, row);
    Q_EMIT commandOutcome(participants.size() == 1
                              ? tr("Start list %1 sent, 1 runner").arg(heatName)
                              : tr("Start list %1 sent, %2 runners")
                                    .arg(heatName, QString::number(participants.size())),
                          ActivitySeverity::Info);
    return reply;
}
