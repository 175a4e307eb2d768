#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "heatlookup.h"
#include "logging.h"
#include "packet.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <cmath>

namespace {

const QString kSystemName = QStringLiteral("hytek emulator");

// Where "REM" and "RFL" put their values. A result line is used only when it
// reaches its time field.
struct FieldPositions
{
    int headerWind = 0;
    int bib = 0;
    int lane = -1; // -1: the format carries no lane
    int time = 0;
};

constexpr FieldPositions kRemPositions{5, 2, -1, 7};
constexpr FieldPositions kRflPositions{4, 1, 2, 6};
constexpr int kMinimumHeaderFields = 7;

// CR is the line end of the format; LF is accepted as well, so CR LF data
// does not leave a stray LF at the front of every line.
QStringList splitLines(const QString &data)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    return data.split(lineEnd, Qt::SkipEmptyParts);
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A clock text such as 1:02:03.4, taken apart into its whole seconds and the
// digits of its fraction exactly as sent. Pieces that are not plain digits
// count as 0 (no signs, exponents, "inf" or "nan" reach a stored time).
struct ClockText
{
    double wholeSeconds = 0;
    QString fractionDigits;
};

ClockText splitClockText(const QString &timeText)
{
    const QStringList parts = timeText.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    ClockText clock;
    if (parts.size() >= 2 && isDigits(parts.last()))
        clock.fractionDigits = parts.last();

    const QStringList pieces = parts.first().split(QLatin1Char(':'), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        const QString digits = piece.trimmed();
        clock.wholeSeconds = clock.wholeSeconds * 60 + (isDigits(digits) ? digits.toDouble() : 0.0);
    }
    if (!std::isfinite(clock.wholeSeconds))
        clock.wholeSeconds = 0;
    return clock;
}

// The time for the database as a decimal text with the digits the timing
// system sent: 1663.351 stays 1663.351 (a double would round or add noise).
QString timeAsDecimalText(const QString &timeText)
{
    const ClockText clock = splitClockText(timeText);
    QString text = QString::number(clock.wholeSeconds, 'f', 0);
    if (!clock.fractionDigits.isEmpty())
        text += QLatin1Char('.') + clock.fractionDigits;
    return text;
}

// A time given to tenths (10.5, 1:05.3) is of kind PHM, every other PHF.
QString timingKind(const QString &timeText)
{
    const QStringList parts = timeText.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const bool tenths = parts.size() == 2 && parts.at(1).size() == 1;
    return tenths ? QStringLiteral("PHM") : QStringLiteral("PHF");
}

// The wind of the heat as a numeric text, or NULL. Photo-finish systems send
// texts such as "NWI" (no wind information); those must not cost the result.
QVariant windValue(const QString &windText)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString cleaned = QString(windText).remove(QStringLiteral("M/S"), Qt::CaseInsensitive).trimmed();
    if (number.match(cleaned).hasMatch())
        return cleaned;
    if (!cleaned.isEmpty())
        qCDebug(lcProtocol) << "wind" << windText << "is not a number, results stored without wind";
    return QVariant();
}

int lookUpId(StatementRunner &db, const QString &sql, const QVariantList &values)
{
    return db.run(sql, values).value(0, 0).toInt();
}

// Bibs are text in the database and may hold letters or be empty: only bibs
// that are numbers are compared, so one odd bib cannot break the heat.
int findParticipation(StatementRunner &db, const QString &bibText, int heatId)
{
    const QString bib = bibText.trimmed();
    if (!isDigits(bib))
        return 0;
    return lookUpId(db,
        QStringLiteral("SELECT participations_id FROM _participants "
                       "WHERE participations_heat = CAST(? AS integer) "
                       "AND (CASE WHEN competitors_bib ~ '^[[:space:]]*[0-9]+[[:space:]]*$' "
                       "THEN CAST(competitors_bib AS numeric) = CAST(? AS numeric) ELSE false END) "
                       "ORDER BY participations_id"),
        {heatId, bib});
}

struct HeatOfResults
{
    int heatId = 0;
    quint32 eventNumber = 0;
    quint32 roundNumber = 0;
    quint32 heatNumber = 0;
    QVariant wind;
};

struct LineOutcome
{
    bool stored = false;  // the result and its lane were stored
    bool matched = false; // the bib matches a participation of the heat
};

// Runs the statements of one result line, each on its own. Not stored when
// the result or its lane could not be stored.
LineOutcome storeResultLine(StatementRunner &db, const HeatOfResults &heat, const QStringList &fields,
                     const FieldPositions &positions)
{
    const QString bibText = fields.at(positions.bib);
    const QString timeText = fields.at(positions.time);

    const int participationId = findParticipation(db, bibText, heat.heatId);
    if (participationId == 0) {
        qCWarning(lcProtocol).nospace()
            << "results of heat " << heat.heatId << " (event " << heat.eventNumber << ", round "
            << heat.roundNumber << ", heat " << heat.heatNumber << "): bib " << bibText
            << " matches no participation of the heat";
    }

    const bool stored =
        db.run(QStringLiteral("SELECT photofinishresult(CAST(? AS integer), CAST(? AS numeric), "
                               "CAST(? AS numeric), CAST(? AS varchar), CAST(? AS smallint), "
                               "CAST(? AS varchar), 0)"),
                {participationId, timeAsDecimalText(timeText), heat.wind, kSystemName, 1,
                 timingKind(timeText)})
            .ok;
    db.run(QStringLiteral("SELECT zentraviklogheat(CAST(? AS integer), CAST(? AS varchar))"),
            {participationId, kSystemName});

    bool laneStored = true;
    const quint32 lane = positions.lane >= 0 ? fields.at(positions.lane).toUInt() : 0;
    if (lane != 0) {
        laneStored = db.run(QStringLiteral("UPDATE participations SET laneorder = CAST(? AS integer), "
                                            "initialorder = CAST(? AS integer) "
                                            "WHERE id = CAST(? AS integer)"),
                             {lane, lane, participationId})
                         .ok;
    }

    if (participationId != 0 && !(stored && laneStored)) {
        qCWarning(lcProtocol).nospace() << "results of heat " << heat.heatId << ": the result of bib "
                                        << bibText << " could not be stored";
    }
    return {stored && laneStored, participationId != 0};
}

} // namespace

// Stores the results of one heat. True only when the heat was found, every
// used result line was stored (with its lane) and the notice was written, so
// "REM" is answered "NOK" whenever the timing system should send again. A line
// that fails does not stop the others or the notice.
bool HytekEngine::storeResults(const QString &data, bool fromFinishLynx)
{
    const QStringList lines = splitLines(data);
    if (lines.size() < 2)
        return false;

    const QStringList header = HytekPacket::splitFields(lines.first());
    if (header.size() < kMinimumHeaderFields)
        return false;

    const FieldPositions &positions = fromFinishLynx ? kRflPositions : kRemPositions;
    HeatOfResults heat;
    heat.eventNumber = header.at(0).toUInt();
    heat.roundNumber = header.at(1).toUInt();
    heat.heatNumber = header.at(2).toUInt();
    const QString heatName = heatText(heat.eventNumber, heat.roundNumber, heat.heatNumber);

    const int competitionId = m_selection ? m_selection->currentCompetitionId() : 0;
    if (competitionId == 0) {
        qCWarning(lcProtocol).nospace() << "results not stored: heat " << heat.heatNumber << " of round "
                                        << heat.roundNumber << " of event " << heat.eventNumber
                                        << ", no competition chosen";
        Q_EMIT commandOutcome(tr("Results %1: no competition chosen, not stored").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }
    heat.wind = windValue(header.at(positions.headerWind));
    const HeatInCompetition found =
        findHeatInCompetition(*m_runner, competitionId, static_cast<int>(heat.eventNumber),
                              static_cast<int>(heat.roundNumber), static_cast<int>(heat.heatNumber));
    heat.heatId = found.isFound() ? found.heatId : 0;
    if (heat.heatId == 0) {
        qCWarning(lcProtocol).nospace() << "results not stored: heat " << heat.heatNumber << " of round "
                                        << heat.roundNumber << " of event " << heat.eventNumber
                                        << (found.databaseReached
                                                ? " not found in the current competition"
                                                : " not looked up, the database could not be reached");
        Q_EMIT commandOutcome(found.databaseReached
                                  ? tr("Results %1: no such heat in the competition, not stored").arg(heatName)
                                  : tr("Results %1: not stored, the database did not answer").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }

    bool allStored = true;
    int storedCount = 0;
    int failedCount = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = HytekPacket::splitFields(lines.at(i));
        if (fields.size() <= positions.time)
            continue;
        const LineOutcome line = storeResultLine(*m_runner, heat, fields, positions);
        if (!line.stored)
            allStored = false;
        if (!line.matched)
            Q_EMIT commandOutcome(tr("Results %1: bib %2 matches nobody")
                                      .arg(heatName, fields.at(positions.bib).trimmed()),
                                  ActivitySeverity::Warning);
        else if (line.stored)
            ++storedCount;
        else
            ++failedCount;
    }

    const bool noticeWritten =
        m_runner
            ->run(QStringLiteral("INSERT INTO whatishappening (type, data) VALUES ('zentravik results', ?)"),
                  {QStringLiteral("%1;%2").arg(QString::number(heat.heatId), kSystemName)})
            .ok;
    if (failedCount > 0)
        Q_EMIT commandOutcome(tr("Results %1: %2 stored, %3 not stored")
                                  .arg(heatName, QString::number(storedCount), QString::number(failedCount)),
                              ActivitySeverity::Warning);
    else if (!noticeWritten)
        Q_EMIT commandOutcome(tr("Results %1: %2 stored, notice not written")
                                  .arg(heatName, QString::number(storedCount)),
                              ActivitySeverity::Warning);
    else
        Q_EMIT commandOutcome(tr("Results %1: %2 stored").arg(heatName, QString::number(storedCount)),
                              ActivitySeverity::Info);
    return allStored && noticeWritten;
}

double HytekEngine::parseTimeText(const QString &timeText)
{
    const ClockText clock = splitClockText(timeText);
    const double fraction = clock.fractionDigits.isEmpty()
        ? 0.0
        : QString(QStringLiteral("0.") + clock.fractionDigits).toDouble();
    return clock.wholeSeconds + fraction;
}
