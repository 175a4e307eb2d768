#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "replyvalues.h"

#include <QHash>
#include <optional>

using namespace ReplyValues;

namespace {

// The heats the photo finish times, without the field events ("V" and "H").
// A type without a field type is a race too (a plain != would drop it as NULL).
const QString kScheduleSelect = QStringLiteral(
    "SELECT events.seqno, rounds.seqno, heats.seqno, events.name, rounds.name,"
    " eventtypes.combinedeventsquantity, rounds.combinedeventtype"
    " FROM events, rounds, heats, eventtypes"
    " WHERE eventtypes.id = events.type AND events.id = rounds.event AND rounds.id = heats.round"
    " AND COALESCE(eventtypes.fieldtype, '') NOT IN ('V', 'H')"
    " AND events.competition = CAST(? AS bigint)");
const QString kSessionFilter = QStringLiteral(" AND rounds.session = CAST(? AS bigint)");

// Stepping follows the heats' own scheduled times first; the list groups by
// session and round time.
const QString kStepOrder = QStringLiteral(
    " ORDER BY heats.timescheduled ASC, rounds.session ASC, rounds.timescheduled ASC,"
    " rounds.id ASC, heats.seqno ASC");
const QString kListOrder = QStringLiteral(
    " ORDER BY rounds.session ASC, rounds.timescheduled ASC, rounds.id ASC, heats.seqno ASC");

const QString kStepStatement = kScheduleSelect + kStepOrder;
const QString kStepStatementInSession = kScheduleSelect + kSessionFilter + kStepOrder;
const QString kListStatement = kScheduleSelect + kListOrder;
const QString kListStatementInSession = kScheduleSelect + kSessionFilter + kListOrder;

enum class Ordering { Steps, List };

// Columns of the schedule statement.
enum ScheduleColumn {
    EventSeqno, RoundSeqno, HeatSeqno, EventName, RoundName, DisciplineCount, DisciplineType
};

struct HeatNumbers
{
    int event = 0;
    int round = 0;
    int heat = 0;

    bool operator==(const HeatNumbers &other) const
    {
        return event == other.event && round == other.round && heat == other.heat;
    }
};

HeatNumbers heatAt(const StatementResult &rows, qsizetype row)
{
    return {intAt(rows, row, EventSeqno), intAt(rows, row, RoundSeqno), intAt(rows, row, HeatSeqno)};
}

bool belongsToCombinedEvent(const StatementResult &rows, qsizetype row)
{
    return intAt(rows, row, DisciplineCount) > 1;
}

// The schedule of the chosen competition and, when one is chosen, session.
// A failed statement reads as an empty schedule.
StatementResult scheduleRows(StatementRunner &db, const CompetitionSelection &selection,
                             Ordering ordering)
{
    const int competitionId = selection.currentCompetitionId();
    const int sessionId = selection.currentSessionId();
    const bool steps = ordering == Ordering::Steps;
    if (sessionId == 0)
        return db.run(steps ? kStepStatement : kListStatement, {unsignedBound(competitionId)});
    return db.run(
        steps ? kStepStatementInSession : kListStatementInSession,
        {unsignedBound(competitionId), unsignedBound(sessionId)});
}

// Decides which rows of one schedule go to the timing system. A round of a
// combined event whose discipline is measured in the field is left out, like
// the field events themselves. Each discipline type is looked up once per
// request.
class Eligibility final
{
public:
    explicit Eligibility(StatementRunner &db) : m_db(db) {}

    bool isEligible(const StatementResult &rows, qsizetype row)
    {
        const int disciplineType = intAt(rows, row, DisciplineType);
        if (!belongsToCombinedEvent(rows, row) || disciplineType == 0)
            return true;
        auto known = m_fieldDiscipline.constFind(disciplineType);
        if (known == m_fieldDiscipline.constEnd())
            known = m_fieldDiscipline.insert(disciplineType, isFieldDiscipline(disciplineType));
        return !known.value();
    }

private:
    // No row, NULL or a failed look-up count as a track discipline.
    bool isFieldDiscipline(int eventTypeId)
    {
        const StatementResult result = m_db.run(
            QStringLiteral("SELECT fieldtype FROM eventtypes WHERE id = CAST(? AS bigint)"),
            {unsignedBound(eventTypeId)});
        const QString fieldType = textAt(result, 0, 0);
        return fieldType.startsWith(QLatin1Char('V')) || fieldType.startsWith(QLatin1Char('H'));
    }

    StatementRunner &m_db;
    QHash<int, bool> m_fieldDiscipline;
};

// Dashes are dropped from the names in the schedule list.
QString withoutDashes(QString name)
{
    return name.remove(QLatin1Char('-'));
}

QString scheduleLine(const StatementResult &rows, qsizetype row)
{
    const QString eventName = withoutDashes(textAt(rows, row, EventName));
    const QString roundName = withoutDashes(textAt(rows, row, RoundName));
    const QString suffix = roundName.isEmpty() || roundName == QLatin1String("*")
        ? QString()
        : QStringLiteral(" %1").arg(roundName);
    const HeatNumbers heat = heatAt(rows, row);
    const QString title = QStringLiteral("%1%2 heat %3").arg(eventName, suffix, unsignedText(heat.heat));
    const int combinedEvent = belongsToCombinedEvent(rows, row) ? heat.event : 0;
    return QStringLiteral("%1,%2,%3,%4,%5\r\n")
        .arg(unsignedText(heat.event), unsignedText(heat.round), unsignedText(heat.heat),
             unsignedText(combinedEvent), title);
}

void writeHeat(const HeatNumbers &heat, int &eventOut, int &roundOut, int &heatOut)
{
    eventOut = heat.event;
    roundOut = heat.round;
    heatOut = heat.heat;
}

} // namespace

QString HytekEngine::scheduleReply()
{
    if (!m_selection || m_selection->currentCompetitionId() == 0)
        return QString();

    const StatementResult rows = scheduleRows(*m_runner, *m_selection, Ordering::List);
    Eligibility eligibility(*m_runner);
    QString reply;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (eligibility.isEligible(rows, row))
            reply += scheduleLine(rows, row);
    }
    return reply;
}

void HytekEngine::firstScheduledHeat(int &eventOut, int &roundOut, int &heatOut)
{
    if (!m_selection || m_selection->currentCompetitionId() == 0)
        return;

    const StatementResult rows = scheduleRows(*m_runner, *m_selection, Ordering::Steps);
    Eligibility eligibility(*m_runner);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (eligibility.isEligible(rows, row)) {
            writeHeat(heatAt(rows, row), eventOut, roundOut, heatOut);
            return;
        }
    }
}

void HytekEngine::lastScheduledHeat(int &eventOut, int &roundOut, int &heatOut)
{
    if (!m_selection || m_selection->currentCompetitionId() == 0)
        return;

    const StatementResult rows = scheduleRows(*m_runner, *m_selection, Ordering::Steps);
    Eligibility eligibility(*m_runner);
    for (qsizetype row = rows.size() - 1; row >= 0; --row) {
        if (eligibility.isEligible(rows, row)) {
            writeHeat(heatAt(rows, row), eventOut, roundOut, heatOut);
            return;
        }
    }
}

void HytekEngine::previousScheduledHeat(int currentEvent, int currentRound, int currentHeat,
                                        int &eventOut, int &roundOut, int &heatOut)
{
    if (!m_selection || m_selection->currentCompetitionId() == 0)
        return;

    // The last eligible heat before the current one; the last of the whole
    // schedule when the current heat is not in it.
    const HeatNumbers current{currentEvent, currentRound, currentHeat};
    const StatementResult rows = scheduleRows(*m_runner, *m_selection, Ordering::Steps);
    Eligibility eligibility(*m_runner);
    std::optional<HeatNumbers> previous;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const HeatNumbers heat = heatAt(rows, row);
        if (heat == current)
            break;
        if (eligibility.isEligible(rows, row))
            previous = heat;
    }
    if (previous)
        writeHeat(*previous, eventOut, roundOut, heatOut);
}

void HytekEngine::nextScheduledHeat(int currentEvent, int currentRound, int currentHeat,
                                    int &eventOut, int &roundOut, int &heatOut)
{
    if (!m_selection || m_selection->currentCompetitionId() == 0)
        return;

    // Nothing follows a heat that is not in the schedule.
    const HeatNumbers current{currentEvent, currentRound, currentHeat};
    const StatementResult rows = scheduleRows(*m_runner, *m_selection, Ordering::Steps);
    Eligibility eligibility(*m_runner);
    qsizetype row = 0;
    while (row < rows.size() && !(heatAt(rows, row) == current))
        ++row;
    for (++row; row < rows.size(); ++row) {
        if (eligibility.isEligible(rows, row)) {
            writeHeat(heatAt(rows, row), eventOut, roundOut, heatOut);
            return;
        }
    }
}
