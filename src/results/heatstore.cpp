#include "heatstore.h"

#include "database/heatlookup.h"
#include "database/statementrunner.h"
#include "databasedefaults.h"
#include "logging.h"
#include "resultstext.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <optional>

using namespace ResultsText;

namespace {

// The participation of the heat whose bib is the number in bibExpression (a
// text of digits), 0 when there is none. Bibs are text in the database and may
// hold letters or be empty: only bibs that are numbers are compared, so one
// odd bib cannot break the heat.
QString participationOfBib(const QString &heatExpression, const QString &bibExpression)
{
    return QStringLiteral(
               "COALESCE((SELECT participations_id FROM _participants"
               " WHERE participations_heat = %1"
               " AND (CASE WHEN competitors_bib ~ '^[[:space:]]*[0-9]+[[:space:]]*$'"
               " THEN CAST(competitors_bib AS numeric) = CAST(%2 AS numeric) ELSE false END)"
               " ORDER BY participations_id LIMIT 1), 0)")
        .arg(heatExpression, bibExpression);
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

QString booleanArrayLiteral(const QList<bool> &flags)
{
    QStringList texts;
    for (const bool flag : flags)
        texts << (flag ? QStringLiteral("true") : QStringLiteral("false"));
    return arrayLiteral(texts);
}

// The heat found by its numbers, then in one go: each line due its
// participation by bib, then photofinishresult and zentraviklogheat line
// after line in the order sent, and the notice when asked for. Gives one row
// per line (or one without a line), none when the heat does not exist; each
// row carries the heat's id and the transaction's id. The lanes are not set
// here: a results function may itself change the participation, and
// PostgreSQL refuses a statement that updates a row a function it called has
// already changed; they follow in a statement of their own.
const QString kHeatInOneStatement = QStringLiteral(
    "WITH heat AS (%1),"
    " given AS (SELECT line.ord, line.result_due, CAST(line.time AS numeric) AS time,"
    " CAST(line.kind AS varchar) AS kind, %2 AS participation"
    " FROM heat, unnest(CAST(? AS text[]), CAST(? AS text[]), CAST(? AS text[]),"
    " CAST(? AS boolean[])) WITH ORDINALITY AS line(bib, time, kind, result_due, ord)),"
    " stored AS (SELECT given.ord,"
    " photofinishresult(CAST(given.participation AS integer), given.time, CAST(? AS numeric),"
    " CAST(? AS varchar), CAST(? AS smallint), given.kind, 0) AS result,"
    " zentraviklogheat(CAST(given.participation AS integer), CAST(? AS varchar)) AS logged"
    " FROM given WHERE given.result_due ORDER BY given.ord),"
    " notice AS (INSERT INTO whatishappening (type, data)"
    " SELECT 'zentravik results', CAST(heat.heat_id AS text) || ';' || CAST(? AS text) FROM heat"
    " WHERE CAST(? AS boolean) RETURNING 1)"
    " SELECT heat.heat_id, CAST(txid_current() AS text), given.ord, given.participation,"
    " (SELECT count(*) FROM stored), (SELECT count(*) FROM notice),"
    " heat.candidate_count, heat.candidate_heats"
    " FROM heat LEFT JOIN given ON true ORDER BY given.ord")
                                           .arg(HeatLookup::statement(),
                                                participationOfBib(QStringLiteral("heat.heat_id"),
                                                                   QStringLiteral("line.bib")));

enum HeatRowColumn {
    HeatIdColumn, TransactionIdColumn, OrdinalColumn, ParticipationColumn,
    CandidateCountColumn = 6, CandidateHeatsColumn
};

// The lanes of the heat's lines, once their results are in: it sees what the
// results functions did to the participations.
const QString kLanesStatement = QStringLiteral(
    "UPDATE participations SET laneorder = chosen.lane, initialorder = chosen.lane"
    " FROM unnest(CAST(? AS integer[]), CAST(? AS integer[])) AS chosen(participation, lane)"
    " WHERE participations.id = chosen.participation");

// The lines one statement is to take, by their positions in the message.
struct LinesToSend
{
    QList<qsizetype> positions;
    QList<bool> resultDue;
};

// What one run of the statement gave.
struct HeatRun
{
    StatementResult result;
    int heatId = 0;
    QString transactionId;
    QHash<qsizetype, int> participationOf; // position in the message -> participation id
};

HeatRun runHeatStatement(StatementRunner &db, int competitionId, const HeatResults &results,
                         const LinesToSend &lines, bool writeNotice)
{
    QStringList bibs;
    QStringList times;
    QStringList kinds;
    for (const qsizetype i : lines.positions) {
        const ResultLine &line = results.lines.at(i);
        bibs << comparableBib(line.bibText);
        times << timeAsDecimalText(line.timeText);
        kinds << timingKind(line.timeText);
    }
    QVariantList values = HeatLookup::values(competitionId, int(results.eventNumber), int(results.roundNumber),
                                             int(results.heatNumber));
    values << arrayLiteral(bibs) << arrayLiteral(times) << arrayLiteral(kinds)
           << booleanArrayLiteral(lines.resultDue) << results.wind << kSystemName << 1 << kSystemName
           << kSystemName << writeNotice;

    HeatRun run;
    run.result = db.run(kHeatInOneStatement, values, AfterLostConnection::GiveUp);
    run.heatId = run.result.value(0, HeatIdColumn).toInt();
    run.transactionId = run.result.value(0, TransactionIdColumn).toString();
    // Once a heat, with the notice that goes with its results.
    const TranslatableText ambiguity =
        HeatLookup::ambiguity(run.result.value(0, CandidateCountColumn), run.result.value(0, CandidateHeatsColumn));
    if (writeNotice && !ambiguity.isEmpty())
        qCWarning(lcProtocol).noquote().nospace() << "results of event " << results.eventNumber << ", round "
                                                  << results.roundNumber << ", heat " << results.heatNumber
                                                  << ": " << ambiguity;
    for (const QVariantList &row : std::as_const(run.result.rows)) {
        const qsizetype ordinal = row.value(OrdinalColumn).toLongLong();
        if (ordinal >= 1 && ordinal <= lines.positions.size())
            run.participationOf.insert(lines.positions.at(ordinal - 1), row.value(ParticipationColumn).toInt());
    }
    return run;
}

bool isDue(ResultLineState state)
{
    return state == ResultLineState::Waiting || state == ResultLineState::LaneWaiting;
}

LinesToSend dueLines(const QList<ResultLineState> &states, qsizetype onlyPosition = -1)
{
    LinesToSend lines;
    for (qsizetype i = 0; i < states.size(); ++i) {
        if (!isDue(states.at(i)) || (onlyPosition >= 0 && i != onlyPosition))
            continue;
        lines.positions << i;
        lines.resultDue << (states.at(i) == ResultLineState::Waiting);
    }
    return lines;
}

// Ends a transaction that is not to commit; on a connection found dead the
// server has ended it already.
void rollBack(StatementRunner &db)
{
    db.run(Transaction::kRollback, {}, AfterLostConnection::GiveUp);
}

// The heat's transaction as it is built up: what each line becomes and the
// participation of each line due, once the results are in.
struct HeatWrite
{
    PreparedCommit prepared;
    QHash<qsizetype, int> participationOf;
    bool lanesRefused = false; // rolled back for that: to be written again without lanes
};

ResultLineState stateOnceStored(ResultLineState before, int participationId)
{
    if (!isDue(before))
        return before;
    return participationId == 0 ? ResultLineState::Unmatched : ResultLineState::Stored;
}

// Every line due in one statement. Empty when done; refused is set when a
// line's function raised and took the statement with it.
std::optional<HeatStoreOutcome> writeAllAtOnce(StatementRunner &db, int competitionId, const HeatResults &results,
                                               const QList<ResultLineState> &states, HeatWrite &write, bool &refused)
{
    const LinesToSend due = dueLines(states);
    const HeatRun run = runHeatStatement(db, competitionId, results, due, true);
    refused = run.result.failure == StatementFailure::Refused;
    if (!run.result.ok)
        return refused ? std::nullopt : std::optional(HeatStoreOutcome::NotStored);
    if (run.result.isEmpty())
        return HeatStoreOutcome::HeatMissing;
    write.prepared.heatId = run.heatId;
    write.prepared.transactionId = run.transactionId;
    write.prepared.lines = states;
    write.participationOf = run.participationOf;
    for (const qsizetype i : due.positions)
        write.prepared.lines[i] = stateOnceStored(states.at(i), run.participationOf.value(i));
    return std::nullopt;
}

// Line after line, each in a savepoint: a line whose function raises is
// refused alone (or unmatched, when its bib matches nobody), the others go in.
std::optional<HeatStoreOutcome> writeLineByLine(StatementRunner &db, int competitionId, const HeatResults &results,
                                                const QList<ResultLineState> &states, HeatWrite &write)
{
    // The heat and the participations first, nothing written.
    LinesToSend probe = dueLines(states);
    std::fill(probe.resultDue.begin(), probe.resultDue.end(), false);
    const HeatRun found = runHeatStatement(db, competitionId, results, probe, false);
    if (!found.result.ok)
        return HeatStoreOutcome::NotStored;
    if (found.result.isEmpty())
        return HeatStoreOutcome::HeatMissing;
    write.prepared.heatId = found.heatId;
    write.prepared.transactionId = found.transactionId;
    write.prepared.lines = states;
    write.participationOf = found.participationOf;

    for (const qsizetype i : probe.positions) {
        if (!db.run(Transaction::kSavepoint, {}, AfterLostConnection::GiveUp).ok)
            return HeatStoreOutcome::NotStored;
        const HeatRun line = runHeatStatement(db, competitionId, results, dueLines(states, i), false);
        if (line.result.ok) {
            write.prepared.lines[i] = stateOnceStored(states.at(i), line.participationOf.value(i));
            if (!db.run(Transaction::kReleaseSavepoint, {}, AfterLostConnection::GiveUp).ok)
                return HeatStoreOutcome::NotStored;
            continue;
        }
        if (line.result.failure != StatementFailure::Refused
            || !db.run(Transaction::kRollbackToSavepoint, {}, AfterLostConnection::GiveUp).ok)
            return HeatStoreOutcome::NotStored;
        if (found.participationOf.value(i) == 0) {
            write.prepared.lines[i] = ResultLineState::Unmatched;
        } else {
            write.prepared.lines[i] = ResultLineState::Refused;
            write.prepared.refusals.insert(i, line.result.errorText);
        }
    }
    const HeatRun notice = runHeatStatement(db, competitionId, results, LinesToSend(), true);
    if (!notice.result.ok)
        return HeatStoreOutcome::NotStored;
    return std::nullopt;
}

// The lane of every line that went in with one (a participation named twice,
// the runners of a relay, gets the lane of its last line, as line by line
// would leave it): participations and lanes, in that order.
QPair<QStringList, QStringList> lanesToSet(const HeatResults &results, const QList<ResultLineState> &before,
                                           const HeatWrite &write)
{
    QHash<int, quint32> laneOf;
    QList<int> order;
    for (qsizetype i = 0; i < before.size() && i < results.lines.size(); ++i) {
        const int participation = write.participationOf.value(i);
        const quint32 lane = results.lines.at(i).lane;
        if (!isDue(before.at(i)) || write.prepared.lines.at(i) != ResultLineState::Stored || participation == 0
            || lane == 0)
            continue;
        if (!laneOf.contains(participation))
            order << participation;
        laneOf.insert(participation, lane);
    }
    QPair<QStringList, QStringList> lanes;
    for (const int participation : std::as_const(order)) {
        lanes.first << QString::number(participation);
        lanes.second << QString::number(laneOf.value(participation));
    }
    return lanes;
}

// Sets the lanes after the results. Refused, the whole transaction is lost
// with it: the caller stores the results again without lanes.
StatementResult writeLanes(StatementRunner &db, const QPair<QStringList, QStringList> &lanes)
{
    if (lanes.first.isEmpty()) {
        StatementResult nothingToDo;
        nothingToDo.ok = true;
        return nothingToDo;
    }
    return db.run(kLanesStatement, {arrayLiteral(lanes.first), arrayLiteral(lanes.second)},
                  AfterLostConnection::GiveUp);
}

// No line due a result went in: each was refused by the database.
bool everyResultRefused(const QList<ResultLineState> &before, const QList<ResultLineState> &after)
{
    bool anyResultDue = false;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
        if (before.at(i) != ResultLineState::Waiting)
            continue;
        anyResultDue = true;
        if (after.at(i) != ResultLineState::Refused)
            return false;
    }
    return anyResultDue;
}

// One attempt in a transaction of its own, up to the point of committing.
std::optional<HeatStoreOutcome> writeHeat(StatementRunner &db, int competitionId, const HeatResults &results,
                                          const QList<ResultLineState> &states, StoreWay way, bool withLanes,
                                          HeatWrite &write)
{
    if (!db.run(Transaction::kBegin).ok)
        return HeatStoreOutcome::NotStored;
    std::optional<HeatStoreOutcome> ended;
    bool refused = way == StoreWay::LineByLine;
    if (way == StoreWay::AllAtOnce)
        ended = writeAllAtOnce(db, competitionId, results, states, write, refused);
    if (!ended && refused) {
        // One line's function raised and took the statement with it: line by
        // line, in a new transaction, every line that can be stored is stored.
        rollBack(db);
        write = HeatWrite();
        if (!db.run(Transaction::kBegin).ok)
            return HeatStoreOutcome::NotStored;
        ended = writeLineByLine(db, competitionId, results, states, write);
    }
    if (!ended && everyResultRefused(states, write.prepared.lines))
        ended = HeatStoreOutcome::EveryResultRefused;
    if (!ended && withLanes) {
        const StatementResult lanes = writeLanes(db, lanesToSet(results, states, write));
        if (!lanes.ok && lanes.failure == StatementFailure::Refused) {
            write.lanesRefused = true;
            write.prepared.lanesRefused = lanes.errorText;
            ended = HeatStoreOutcome::NotStored;
        } else if (!lanes.ok) {
            ended = HeatStoreOutcome::NotStored;
        }
    }
    if (ended)
        rollBack(db);
    return ended;
}

} // namespace

HeatStoreAttempt storeHeatResults(StatementRunner &db, int competitionId, const HeatResults &results,
                                  const QList<ResultLineState> &states,
                                  const std::function<void(const PreparedCommit &)> &beforeCommit, StoreWay way)
{
    HeatWrite write;
    std::optional<HeatStoreOutcome> ended = writeHeat(db, competitionId, results, states, way, true, write);
    if (write.lanesRefused) {
        // The results matter more than the lanes: stored again without them.
        const QString lanesRefused = write.prepared.lanesRefused;
        write = HeatWrite();
        ended = writeHeat(db, competitionId, results, states, way, false, write);
        write.prepared.lanesRefused = lanesRefused;
        for (qsizetype i = 0; i < states.size() && i < write.prepared.lines.size(); ++i) {
            // A line that brought only a lane has nothing stored now.
            if (states.at(i) == ResultLineState::LaneWaiting && write.prepared.lines.at(i) == ResultLineState::Stored) {
                write.prepared.lines[i] = ResultLineState::Refused;
                write.prepared.refusals.insert(i, lanesRefused);
            }
        }
    }
    HeatStoreAttempt attempt;
    attempt.prepared = write.prepared;
    if (ended) {
        attempt.outcome = *ended;
        return attempt;
    }
    beforeCommit(write.prepared);
    attempt.outcome = db.run(Transaction::kCommit, {}, AfterLostConnection::GiveUp).ok
        ? HeatStoreOutcome::Committed
        : HeatStoreOutcome::OutcomeUnknown;
    return attempt;
}

namespace {

// The server's answer to an id it never handed out (a server set up anew):
// nothing of that transaction is there.
bool isFutureTransactionId(const StatementResult &status)
{
    return status.failure == StatementFailure::Refused
        && status.errorText.contains(QLatin1String("is in the future"), Qt::CaseInsensitive);
}

// For a transaction too old for the server to tell: its notice, written in
// that transaction, is there with the transaction's id (modulo 2^32, as the
// server keeps it on the row) when it committed.
std::optional<bool> noticeOfTransactionExists(StatementRunner &db, const QString &transactionId, int heatId)
{
    const StatementResult found = db.run(
        QStringLiteral("SELECT count(*) FROM whatishappening WHERE type = 'zentravik results'"
                       " AND data = CAST(? AS text) || ';' || CAST(? AS text)"
                       " AND CAST(CAST(xmin AS text) AS bigint) = CAST(? AS bigint) % 4294967296"),
        {heatId, kSystemName, transactionId});
    if (!found.ok)
        return std::nullopt;
    return found.value(0, 0).toLongLong() > 0;
}

} // namespace

TransactionStatus transactionStatus(StatementRunner &db, const QString &transactionId, int heatId)
{
    const StatementResult status =
        db.run(QStringLiteral("SELECT txid_status(CAST(? AS bigint))"), {transactionId});
    if (!status.ok)
        return isFutureTransactionId(status) ? TransactionStatus::Aborted : TransactionStatus::Unknown;
    const QVariant value = status.value(0, 0);
    if (!value.isValid()) {
        // Too old for the server to tell. Its notice says it committed; no
        // notice says nothing (another program may have cleared them).
        const std::optional<bool> noticed = noticeOfTransactionExists(db, transactionId, heatId);
        if (!noticed)
            return TransactionStatus::Unknown;
        return *noticed ? TransactionStatus::Committed : TransactionStatus::Forgotten;
    }
    const QString text = value.toString();
    if (text == QLatin1String("committed"))
        return TransactionStatus::Committed;
    if (text == QLatin1String("in progress"))
        return TransactionStatus::InProgress;
    return TransactionStatus::Aborted;
}
