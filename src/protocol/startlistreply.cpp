/*
 * Builds the start list replies the timing system asks for, in the slr and the srp layout.
 * startListReply turns the asked numbers into a heat look-up within the chosen competition and
 * hands it to startListFrom, which also serves other heat sources such as schedule steps.
 * startListFrom runs the start list statement and takes the heat's numbers and names from the
 * first row for the header. It then adds one line per row that has a participation, and reports
 * the outcome and any ambiguous heat.
 */
#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/heatlookup.h"
#include "database/statementrunner.h"
#include "results/heatresults.h"
#include "replytexts.h"
#include "replyvalues.h"
#include "database/startlistquery.h"

using namespace ReplyValues;
using namespace StartListQuery;

namespace {

using ReplyTexts::kNotFound;
// Each header and participant line ends with a bare carriage return, with no line feed.
const QString kLineEnd = QStringLiteral("\r");

// The request's fourth field is echoed as the signed number it was sent as;
// only the heat numbers are written as unsigned values.
QString slrHeader(int eventSeqno, int roundSeqno, int heatSeqno, int requestField,
                  const QString &roundName)
{
    // Event 5, round 1, heat 2, request field -1 and a round name not shown give "5,1,2,-1, heat
    // 2\r"; a shown name "Final" gives "5,1,2,-1, Final heat 2\r". Through unsignedText the -1
    // would read 4294967295.
    const QString suffix = showsRoundName(roundName)
        ? QStringLiteral(" %1").arg(roundName)
        : QString();
    return QStringLiteral("%1,%2,%3,%4,%5 heat %3\r")
        .arg(unsignedText(eventSeqno), unsignedText(roundSeqno), unsignedText(heatSeqno),
             QString::number(requestField), suffix);
}

QString srpHeader(int eventSeqno, int roundSeqno, int heatSeqno, const QString &eventName,
                  const QString &roundName)
{
    // A shown round name follows the event name, so "100m" and "Final" give "100m Final"; %3
    // appears twice, so the heat number also closes the title.
    const QString title = showsRoundName(roundName)
        ? QStringLiteral("%2 %1").arg(roundName, eventName)
        : eventName;
    return QStringLiteral("%1,%2,%3,%4 heat %3\r")
        .arg(unsignedText(eventSeqno), unsignedText(roundSeqno), unsignedText(heatSeqno), title);
}

// A row without a participation still carries the heat, so an empty heat yields a header and no
// runner lines.
bool hasParticipant(const StatementResult &rows, qsizetype row)
{
    return rows.value(row, ParticipationId).isValid();
}

// Layout: lane, bib, last and first name joined by a space, year of birth, team.
QString slrParticipantLine(const StatementResult &rows, qsizetype row)
{
    return QStringLiteral("%2,%3,%4 %5,%6,%7%1")
        .arg(kLineEnd, unsignedText(intAt(rows, row, Lane)), textAt(rows, row, Bib),
             textAt(rows, row, LastName), textAt(rows, row, FirstName),
             yearAt(rows, row, BirthDate), textAt(rows, row, Team));
}

// Layout starts with an empty field: ,bib,lane,last name,first name,team (year),participation id;
// here the bib comes before the lane, the reverse of the slr line.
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
    // With no competition chosen nothing is looked up, and the reply is the not-found text.
    if (competitionId == 0) {
        Q_EMIT commandOutcome(trLater("HytekEngine", "Start list %1: no competition chosen").arg(heatName),
                              ActivitySeverity::Warning);
        return kNotFound;
    }
    return startListFrom(HeatLookup::statement(),
                         HeatLookup::values(competitionId, eventSeqno, roundSeqno, heatSeqno), requestField,
                         srpFormat, heatName);
}

QString HytekEngine::startListFrom(const QString &heatSource, const QVariantList &values, int requestField,
                                   bool srpFormat, const QString &askedFor)
{
    const StatementResult rows = m_runner->run(StartListQuery::statement(heatSource), values);
    // A failed statement and an unknown heat both answer the not-found text; only the reported
    // outcome tells them apart, and without askedFor an unknown heat is not reported at all.
    if (rows.isEmpty()) {
        const QString heatName = askedFor.isEmpty() ? QString() : QLatin1Char(' ') + askedFor;
        if (!rows.ok)
            Q_EMIT commandOutcome(trLater("HytekEngine", "Start list%1: the database did not answer").arg(heatName),
                                  ActivitySeverity::Warning);
        else if (!askedFor.isEmpty())
            Q_EMIT commandOutcome(trLater("HytekEngine", "Start list %1: no such heat").arg(askedFor), ActivitySeverity::Warning);
        return kNotFound;
    }

    // The heat's own numbers are the ones asked for (or stepped to).
    const int eventSeqno = intAt(rows, 0, EventSeqno);
    const int roundSeqno = intAt(rows, 0, RoundSeqno);
    const int heatSeqno = intAt(rows, 0, HeatSeqno);
    // The slr header also receives the round name and leaves it out whenever showsRoundName
    // rejects it.
    QString reply = srpFormat
        ? srpHeader(eventSeqno, roundSeqno, heatSeqno, textAt(rows, 0, EventName), textAt(rows, 0, RoundName))
        : slrHeader(eventSeqno, roundSeqno, heatSeqno, requestField, textAt(rows, 0, RoundName));
    int runners = 0;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (hasParticipant(rows, row)) {
            reply += srpFormat ? srpParticipantLine(rows, row) : slrParticipantLine(rows, row);
            ++runners;
        }
    }
    const QString heatName = heatText(eventSeqno, roundSeqno, heatSeqno);
    // The candidate columns of the first row let reportAmbiguousHeat report a look-up that matched
    // more than one heat.
    reportAmbiguousHeat(trLater("HytekEngine", "Start list %1").arg(heatName), rows.value(0, CandidateCount),
                        rows.value(0, CandidateHeats));
    Q_EMIT commandOutcome(runners == 1 ? trLater("HytekEngine", "Start list %1 sent, 1 runner").arg(heatName)
                                       : trLater("HytekEngine", "Start list %1 sent, %2 runners").arg(heatName, QString::number(runners)),
                          ActivitySeverity::Info);
    return reply;
}


