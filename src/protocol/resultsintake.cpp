#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "heatlookup.h"
#include "logging.h"
#include "packet.h"
#include "replytexts.h"
#include "resultsstore.h"
#include "resultstext.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <vector>

namespace {

using ReplyTexts::kSystemName;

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

} // namespace

namespace ResultsText {

namespace {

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

// A number as decimal digits, least significant first. A clock text may hold
// more digits than any machine number keeps exactly, so its whole seconds are
// reckoned digit by digit.
class DecimalDigits
{
public:
    void multiplyBy(int factor)
    {
        int carry = 0;
        for (int &digit : m_digits) {
            const int value = digit * factor + carry;
            digit = value % 10;
            carry = value / 10;
        }
        for (; carry != 0; carry /= 10)
            m_digits.push_back(carry % 10);
        dropLeadingZeros();
    }

    void add(QStringView digits)
    {
        int carry = 0;
        std::size_t position = 0;
        for (qsizetype i = digits.size() - 1; i >= 0 || carry != 0; --i, ++position) {
            if (position == m_digits.size())
                m_digits.push_back(0);
            const int value = m_digits[position] + carry + (i >= 0 ? digits[i].unicode() - u'0' : 0);
            m_digits[position] = value % 10;
            carry = value / 10;
        }
        dropLeadingZeros();
    }

    QString text() const
    {
        QString text;
        text.reserve(qsizetype(m_digits.size()));
        for (auto digit = m_digits.rbegin(); digit != m_digits.rend(); ++digit)
            text.append(QLatin1Char(char('0' + *digit)));
        return text;
    }

private:
    void dropLeadingZeros()
    {
        while (m_digits.size() > 1 && m_digits.back() == 0)
            m_digits.pop_back();
    }

    std::vector<int> m_digits{0};
};

// A clock text such as 1:02:03.4, taken apart into its whole seconds and the
// digits of its fraction exactly as sent. Pieces that are not plain digits
// count as 0 (no signs, exponents, "inf" or "nan" reach a stored time).
struct ClockText
{
    QString wholeSeconds;
    QString fractionDigits;
    bool hasDigits = false; // some piece or the fraction is a number
};

ClockText splitClockText(const QString &timeText)
{
    const QStringList parts = timeText.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    ClockText clock;
    if (parts.size() >= 2 && isDigits(parts.last())) {
        clock.fractionDigits = parts.last();
        clock.hasDigits = true;
    }

    DecimalDigits seconds;
    const QStringList pieces = parts.first().split(QLatin1Char(':'), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        seconds.multiplyBy(60);
        const QString digits = piece.trimmed();
        if (isDigits(digits)) {
            seconds.add(digits);
            clock.hasDigits = true;
        }
    }
    clock.wholeSeconds = seconds.text();
    return clock;
}

} // namespace

// CR is the line end of the format; LF is accepted as well, so CR LF data
// does not leave a stray LF at the front of every line.
QStringList splitLines(const QString &data)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    return data.split(lineEnd, Qt::SkipEmptyParts);
}

bool holdsTime(const QString &timeText)
{
    return splitClockText(timeText).hasDigits;
}

QString timeAsDecimalText(const QString &timeText)
{
    const ClockText clock = splitClockText(timeText);
    if (!clock.hasDigits)
        return QString();
    if (clock.fractionDigits.isEmpty())
        return clock.wholeSeconds;
    return clock.wholeSeconds + QLatin1Char('.') + clock.fractionDigits;
}

double secondsOfTime(const QString &timeText)
{
    const ClockText clock = splitClockText(timeText);
    bool converted = false;
    const double wholeSeconds = clock.wholeSeconds.toDouble(&converted);
    const double fraction = clock.fractionDigits.isEmpty()
        ? 0.0
        : QString(QStringLiteral("0.") + clock.fractionDigits).toDouble();
    // A clock beyond what a double holds counts as 0, as any other non-time.
    if (!converted || !std::isfinite(wholeSeconds))
        return fraction;
    return wholeSeconds + fraction;
}

QString timingKind(const QString &timeText)
{
    const QStringList parts = timeText.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const bool tenths = parts.size() == 2 && parts.at(1).size() == 1;
    return tenths ? QStringLiteral("PHM") : QStringLiteral("PHF");
}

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

} // namespace ResultsText

using namespace ResultsText;

namespace {

// The participation of the heat whose bib is the number in bibExpression (a
// text of digits), 0 when there is none. Bibs are text in the database and may
// hold letters or be empty: only bibs that are numbers are compared, so one
// odd bib cannot break the heat. The heat's placeholder comes first.
QString participationOfBib(const QString &bibExpression)
{
    return QStringLiteral(
               "COALESCE((SELECT participations_id FROM _participants"
               " WHERE participations_heat = CAST(? AS integer)"
               " AND (CASE WHEN competitors_bib ~ '^[[:space:]]*[0-9]+[[:space:]]*$'"
               " THEN CAST(competitors_bib AS numeric) = CAST(%1 AS numeric) ELSE false END)"
               " ORDER BY participations_id LIMIT 1), 0)")
        .arg(bibExpression);
}

// The bib as the look-up compares it, or a null text for a bib that is no number.
QString comparableBib(const QString &bibText)
{
    const QString bib = bibText.trimmed();
    return isDigits(bib) ? bib : QString();
}

// A PostgreSQL array literal of texts ("{"a","b",NULL}"), bound as one value
// and cast to an array in the statement; a null text is NULL.
QString arrayLiteral(const QStringList &texts)
{
    QStringList elements;
    elements.reserve(texts.size());
    for (const QString &text : texts) {
        if (text.isNull()) {
            elements << QStringLiteral("NULL");
            continue;
        }
        QString escaped = text;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        elements << QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    return QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}');
}

bool isDue(ResultLineState state)
{
    return state == ResultLineState::Waiting || state == ResultLineState::LaneWaiting;
}

int findParticipation(StatementRunner &db, const QString &bibText, int heatId, StatementResult &found)
{
    const QString bib = comparableBib(bibText);
    if (bib.isNull()) {
        found = StatementResult();
        found.ok = true;
        return 0;
    }
    found = db.run(QStringLiteral("SELECT ") + participationOfBib(QStringLiteral("CAST(? AS text)")),
                   {heatId, bib});
    return found.value(0, 0).toInt();
}

// Every result of the lines due at once: the participation by bib, then
// photofinishresult and zentraviklogheat, line after line in the order sent.
const QString kResultsInOneStatement = QStringLiteral(
    "SELECT given.ord, given.participation,"
    " photofinishresult(CAST(given.participation AS integer), given.time, CAST(? AS numeric),"
    " CAST(? AS varchar), CAST(? AS smallint), given.kind, 0),"
    " zentraviklogheat(CAST(given.participation AS integer), CAST(? AS varchar))"
    " FROM (SELECT line.ord, %1 AS participation,"
    " CAST(line.time AS numeric) AS time, CAST(line.kind AS varchar) AS kind"
    " FROM unnest(CAST(? AS text[]), CAST(? AS text[]), CAST(? AS text[]))"
    " WITH ORDINALITY AS line(bib, time, kind, ord)) AS given"
    " ORDER BY given.ord").arg(participationOfBib(QStringLiteral("line.bib")));

// Every lane at once. A participation named twice (the runners of a relay)
// gets the lane of its last line, as line by line would leave it.
const QString kLanesInOneStatement = QStringLiteral(
    "UPDATE participations SET laneorder = given.lane, initialorder = given.lane"
    " FROM (SELECT DISTINCT ON (matched.participation) matched.participation, matched.lane"
    " FROM (SELECT line.ord, %1 AS participation, CAST(line.lane AS integer) AS lane"
    " FROM unnest(CAST(? AS text[]), CAST(? AS text[])) WITH ORDINALITY AS line(bib, lane, ord)) AS matched"
    " ORDER BY matched.participation, matched.ord DESC) AS given"
    " WHERE participations.id = given.participation").arg(participationOfBib(QStringLiteral("line.bib")));

StoreProgress storeLanesInBatch(StatementRunner &db, int heatId, const HeatResults &results,
                                QList<ResultLineState> &states)
{
    QList<qsizetype> due;
    QStringList bibs;
    QStringList lanes;
    for (qsizetype i = 0; i < states.size(); ++i) {
        if (states.at(i) != ResultLineState::LaneWaiting)
            continue;
        due << i;
        bibs << comparableBib(results.lines.at(i).bibText);
        lanes << QString::number(results.lines.at(i).lane);
    }
    if (due.isEmpty())
        return StoreProgress::Done;
    const StatementResult updated = db.run(kLanesInOneStatement, {heatId, arrayLiteral(bibs), arrayLiteral(lanes)},
                                           AfterLostConnection::GiveUp);
    if (updated.failure == StatementFailure::Refused)
        return storeLinesOneByOne(db, heatId, results, states);
    if (!updated.ok)
        return StoreProgress::NotCompleted;
    for (const qsizetype i : due)
        states[i] = ResultLineState::Stored;
    return StoreProgress::Done;
}

} // namespace

namespace {

// A line whose time field holds no time ("DNF", "DNS", "DQ", empty) is not
// stored: as a time of 0 it would be the best of the heat. It does not fail
// the heat either, or the timing system would send it again and again.
bool holdsTimeOrIsReported(const HeatResults &heat, const QStringList &fields, const FieldPositions &positions)
{
    const QString timeText = fields.at(positions.time);
    if (holdsTime(timeText))
        return true;
    qCWarning(lcProtocol).nospace()
        << "results of event " << heat.eventNumber << ", round " << heat.roundNumber << ", heat "
        << heat.heatNumber << ": bib " << fields.at(positions.bib) << " has no time (" << timeText
        << "), nothing stored for it";
    return false;
}

} // namespace

HeatResults parseHeatResults(const QString &data, bool fromFinishLynx)
{
    HeatResults results;
    const QStringList lines = splitLines(data);
    if (lines.size() < 2)
        return results;
    const QStringList header = HytekPacket::splitFields(lines.first());
    if (header.size() < kMinimumHeaderFields)
        return results;

    const FieldPositions &positions = fromFinishLynx ? kRflPositions : kRemPositions;
    results.valid = true;
    results.eventNumber = header.at(0).toUInt();
    results.roundNumber = header.at(1).toUInt();
    results.heatNumber = header.at(2).toUInt();
    results.wind = windValue(header.at(positions.headerWind));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = HytekPacket::splitFields(lines.at(i));
        if (fields.size() <= positions.time || !holdsTimeOrIsReported(results, fields, positions))
            continue;
        ResultLine line;
        line.bibText = fields.at(positions.bib);
        line.timeText = fields.at(positions.time);
        line.lane = positions.lane >= 0 ? fields.at(positions.lane).toUInt() : 0;
        results.lines << line;
    }
    return results;
}

StoreProgress storeLinesInBatch(StatementRunner &db, int heatId, const HeatResults &results,
                                QList<ResultLineState> &states)
{
    QList<qsizetype> due;
    QStringList bibs;
    QStringList times;
    QStringList kinds;
    for (qsizetype i = 0; i < states.size() && i < results.lines.size(); ++i) {
        if (states.at(i) != ResultLineState::Waiting)
            continue;
        const ResultLine &line = results.lines.at(i);
        due << i;
        bibs << comparableBib(line.bibText);
        times << timeAsDecimalText(line.timeText);
        kinds << timingKind(line.timeText);
    }
    if (!due.isEmpty()) {
        const StatementResult stored =
            db.run(kResultsInOneStatement,
                   {results.wind, kSystemName, 1, kSystemName, heatId, arrayLiteral(bibs), arrayLiteral(times),
                    arrayLiteral(kinds)},
                   AfterLostConnection::GiveUp);
        if (!stored.ok)
            return stored.failure == StatementFailure::Refused ? StoreProgress::Refused : StoreProgress::NotCompleted;
        for (const QVariantList &row : stored.rows) {
            const qsizetype ordinal = row.value(0).toLongLong();
            if (ordinal < 1 || ordinal > due.size())
                continue;
            const qsizetype i = due.at(ordinal - 1);
            const bool matched = row.value(1).toInt() != 0;
            states[i] = !matched                      ? ResultLineState::Unmatched
                : results.lines.at(i).lane != 0 ? ResultLineState::LaneWaiting
                                                      : ResultLineState::Stored;
        }
    }
    return storeLanesInBatch(db, heatId, results, states);
}

StoreProgress storeLinesOneByOne(StatementRunner &db, int heatId, const HeatResults &results,
                                 QList<ResultLineState> &states)
{
    for (qsizetype i = 0; i < states.size() && i < results.lines.size(); ++i) {
        ResultLineState &state = states[i];
        if (!isDue(state))
            continue;
        const ResultLine &line = results.lines.at(i);
        StatementResult found;
        const int participationId = findParticipation(db, line.bibText, heatId, found);
        if (found.failure == StatementFailure::NotCompleted)
            return StoreProgress::NotCompleted;
        if (!found.ok) {
            state = ResultLineState::Refused;
            continue;
        }

        bool resultRefused = false;
        if (state == ResultLineState::Waiting) {
            // The functions are called also for a bib of nobody (participation
            // 0): what the database makes of that is its own business.
            const StatementResult stored = db.run(
                QStringLiteral("SELECT photofinishresult(CAST(? AS integer), CAST(? AS numeric), "
                               "CAST(? AS numeric), CAST(? AS varchar), CAST(? AS smallint), "
                               "CAST(? AS varchar), 0)"),
                {participationId, timeAsDecimalText(line.timeText), results.wind, kSystemName, 1,
                 timingKind(line.timeText)},
                AfterLostConnection::GiveUp);
            if (stored.failure == StatementFailure::NotCompleted)
                return StoreProgress::NotCompleted;
            const StatementResult logged =
                db.run(QStringLiteral("SELECT zentraviklogheat(CAST(? AS integer), CAST(? AS varchar))"),
                       {participationId, kSystemName}, AfterLostConnection::GiveUp);
            if (participationId == 0) {
                state = ResultLineState::Unmatched;
                if (logged.failure == StatementFailure::NotCompleted)
                    return StoreProgress::NotCompleted;
                continue;
            }
            resultRefused = !stored.ok;
            state = resultRefused ? ResultLineState::Refused : ResultLineState::LaneWaiting;
            if (logged.failure == StatementFailure::NotCompleted) {
                if (line.lane == 0 && !resultRefused)
                    state = ResultLineState::Stored;
                return StoreProgress::NotCompleted;
            }
        }

        if (line.lane == 0) {
            state = resultRefused ? ResultLineState::Refused : ResultLineState::Stored;
            continue;
        }
        const StatementResult laneSet =
            db.run(QStringLiteral("UPDATE participations SET laneorder = CAST(? AS integer), "
                                  "initialorder = CAST(? AS integer) WHERE id = CAST(? AS integer)"),
                   {line.lane, line.lane, participationId}, AfterLostConnection::GiveUp);
        if (laneSet.failure == StatementFailure::NotCompleted)
            return StoreProgress::NotCompleted;
        state = resultRefused || !laneSet.ok ? ResultLineState::Refused : ResultLineState::Stored;
    }
    return StoreProgress::Done;
}

StoreProgress storeResultLines(StatementRunner &db, int heatId, const HeatResults &results,
                               QList<ResultLineState> &states)
{
    const StoreProgress batch = storeLinesInBatch(db, heatId, results, states);
    if (batch != StoreProgress::Refused)
        return batch;
    // One line's function raised and took the batch with it: line by line,
    // every line that can be stored is stored.
    return storeLinesOneByOne(db, heatId, results, states);
}

bool writeResultsNotice(StatementRunner &db, int heatId)
{
    return db
        .run(QStringLiteral("INSERT INTO whatishappening (type, data) VALUES ('zentravik results', ?)"),
             {QStringLiteral("%1;%2").arg(QString::number(heatId), kSystemName)}, AfterLostConnection::GiveUp)
        .ok;
}

double HytekEngine::parseTimeText(const QString &timeText)
{
    return secondsOfTime(timeText);
}
