#include "heatresults.h"

#include "logging.h"
#include "resultstext.h"

#include <limits>

namespace {

// A lane the database column cannot hold is no lane: the result is stored
// without it, as for a lane that is no number.
quint32 laneOf(const HeatResults &heat, const QString &bibText, const QString &laneText)
{
    const quint32 lane = laneText.toUInt();
    if (lane <= quint32(std::numeric_limits<qint32>::max()))
        return lane;
    qCWarning(lcProtocol).nospace().noquote()
        << "results of event " << heat.eventNumber << ", round " << heat.roundNumber << ", heat "
        << heat.heatNumber << ": bib " << bibText.trimmed() << ": lane " << laneText
        << " is no lane the database can hold, not recorded";
    return 0;
}

// As a time of 0 a line without a time would be the best of the heat; said
// in the log, so that the operator can tell why a runner has no result.
bool holdsTimeOrIsReported(const HeatResults &heat, const QString &bibText, const QString &timeText)
{
    if (ResultsText::holdsTime(timeText))
        return true;
    qCWarning(lcProtocol).nospace()
        << "results of event " << heat.eventNumber << ", round " << heat.roundNumber << ", heat "
        << heat.heatNumber << ": bib " << bibText << " has no time (" << timeText << "), no result stored for it";
    return false;
}

} // namespace

void HeatResults::addLine(const QString &place, const QString &bibText, const QString &laneText,
                          const QString &timeText)
{
    ResultLine line;
    line.place = place;
    line.bibText = bibText;
    line.timeText = timeText;
    line.hasTime = holdsTimeOrIsReported(*this, bibText, timeText);
    line.lane = laneOf(*this, bibText, laneText);
    if (line.hasTime || line.lane != 0)
        lines << line;
}

QString heatText(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber)
{
    return QStringLiteral("%1/%2/%3").arg(QString::number(eventNumber), QString::number(roundNumber),
                                          QString::number(heatNumber));
}

HeatResults heatNamed(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber, const QString &windText)
{
    HeatResults heat;
    heat.valid = true;
    heat.eventNumber = eventNumber;
    heat.roundNumber = roundNumber;
    heat.heatNumber = heatNumber;
    heat.wind = ResultsText::windValue(windText);
    return heat;
}

QList<ResultLineState> dueStates(const HeatResults &results)
{
    QList<ResultLineState> states;
    states.reserve(results.lines.size());
    for (const ResultLine &line : results.lines)
        states << (line.hasTime ? ResultLineState::Waiting : ResultLineState::LaneWaiting);
    return states;
}
