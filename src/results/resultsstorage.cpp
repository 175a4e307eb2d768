#include "resultsstorage.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "heatentries.h"
#include "heatstore.h"
#include "journal/resultsjournal.h"
#include "logging.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

bool anyLine(const QList<ResultLineState> &states, ResultLineState wanted)
{
    return std::find(states.cbegin(), states.cend(), wanted) != states.cend();
}

QString heatText(const JournalEntry &entry)
{
    return ::heatText(entry.eventNumber, entry.roundNumber, entry.heatNumber);
}

} // namespace

ResultsStorage::ResultsStorage(const CompetitionSelection *selection, StatementRunner *runner, QObject *parent)
    : QObject(parent)
    , m_selection(selection)
    , m_runner(runner)
{
}

void ResultsStorage::setReader(ResultsOrigin origin, const Reader &reader)
{
    m_readers.insert(origin, reader);
}

void ResultsStorage::useJournal(const QString &filePath)
{
    // The journal and its timer must be made on the storage's own thread.
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, [this, filePath] { useJournal(filePath); }, Qt::QueuedConnection);
        return;
    }
    delete m_journal;
    m_journal = new ResultsJournal(filePath, this);
    connect(m_journal, &ResultsJournal::heldInMemoryChanged, this, &ResultsStorage::journalHeldInMemoryChanged);
    connect(m_journal, &ResultsJournal::problem, this, &ResultsStorage::journalProblem);
    if (!m_replayTimer) {
        m_replayTimer = new QTimer(this);
        m_replayTimer->setSingleShot(true);
        connect(m_replayTimer, &QTimer::timeout, this, &ResultsStorage::replayJournal);
    }
    // What waited when the program last ended; the file is opened by then on
    // whichever thread the storage was moved to.
    m_replayTimer->start(0);
}

void ResultsStorage::useDatabase(const DatabaseIdentity &database)
{
    m_database = database;
    publishWaitingCount();
}

ResultsStorage::Stored ResultsStorage::store(const ArrivedHeat &arrived)
{
    const HeatResults &results = arrived.heat;
    if (!results.valid)
        return {};
    TranslatableText heatName = TranslatableText::plain(::heatText(results.eventNumber, results.roundNumber, results.heatNumber));
    if (!arrived.source.isEmpty())
        heatName = trLater("ResultsStorage", "%1 from %2").arg(heatName, arrived.source);
    const int competitionId = m_selection ? m_selection->currentCompetitionId() : 0;
    if (competitionId == 0) {
        qCWarning(lcProtocol).nospace() << "results not stored: heat " << results.heatNumber << " of round "
                                        << results.roundNumber << " of event " << results.eventNumber
                                        << ", no competition chosen";
        Q_EMIT outcome(trLater("ResultsStorage", "Results %1: no competition chosen, not stored").arg(heatName),
                       ActivitySeverity::Warning);
        return {};
    }

    JournalEntry entry;
    entry.origin = arrived.origin;
    entry.content = arrived.content;
    entry.competitionId = competitionId;
    entry.database = m_database;
    entry.eventNumber = results.eventNumber;
    entry.roundNumber = results.roundNumber;
    entry.heatNumber = results.heatNumber;
    entry.lines = dueStates(results);
    // Kept before the first statement for it runs.
    if (m_journal)
        HeatEntries::recordArrival(*m_journal, entry);

    const EntryProgress progress = settleEntry(entry, results, true);
    reportArrival(entry, progress, heatName);
    if (progress == EntryProgress::Waiting) {
        // Told it is not stored: once the bridge stores it, an identical copy
        // sent again is that same heat.
        entry.answerWasNotStored = true;
        saveEntry(entry);
    }
    afterStoring(progress != EntryProgress::Waiting);
    Stored stored;
    stored.inDatabase = progress == EntryProgress::Finished || progress == EntryProgress::Absorbed;
    if (stored.inDatabase && m_journal && entry.absorbsResend)
        stored.claimsResend = entry.id;
    return stored;
}

// Until the timing system has surely been told the heat is stored, the first
// identical copy it sends is the same heat: it was told nothing or NOK, or the
// program may die before the answer is on the line. Only once that answer is
// out is a copy sent again a new sending, stored again.
void ResultsStorage::answerDelivered(qint64 entryId)
{
    if (m_journal)
        HeatEntries::stopAbsorbing(*m_journal, entryId);
}

void ResultsStorage::reportStored(const JournalEntry &entry)
{
    if (anyLine(entry.lines, ResultLineState::Stored))
        Q_EMIT heatStored(entry.eventNumber, entry.roundNumber, entry.heatNumber);
}

void ResultsStorage::reportArrival(const JournalEntry &entry, EntryProgress progress, const TranslatableText &heatName)
{
    const auto count = [&entry](ResultLineState state) {
        return QString::number(std::count(entry.lines.cbegin(), entry.lines.cend(), state));
    };
    switch (progress) {
    case EntryProgress::HeatMissing:
        Q_EMIT outcome(trLater("ResultsStorage", "Results %1: no such heat in the competition, not stored").arg(heatName),
                       ActivitySeverity::Warning);
        return;
    case EntryProgress::Absorbed:
        Q_EMIT outcome(trLater("ResultsStorage", "Results %1: the same results were stored already, not stored again").arg(heatName),
                       ActivitySeverity::Info);
        return;
    case EntryProgress::Replaced:
    case EntryProgress::Waiting:
        reportNotStoredNow(entry, heatName);
        return;
    case EntryProgress::Finished:
    case EntryProgress::Refused:
        reportStored(entry);
        if (anyLine(entry.lines, ResultLineState::Refused))
            Q_EMIT outcome(trLater("ResultsStorage", "Results %1: %2 stored, %3 refused")
                               .arg(heatName, count(ResultLineState::Stored), count(ResultLineState::Refused)),
                           ActivitySeverity::Warning);
        else
            Q_EMIT outcome(trLater("ResultsStorage", "Results %1: %2 stored").arg(heatName, count(ResultLineState::Stored)),
                           ActivitySeverity::Info);
        return;
    }
}

void ResultsStorage::reportNotStoredNow(const JournalEntry &entry, const TranslatableText &heatName)
{
    TranslatableText kept;
    const char *keptInLog = "";
    if (!m_journal) {
        kept = trLater("ResultsStorage", "not stored now, and not kept: the bridge runs without a results journal");
        keptInLog = "not kept, the bridge runs without a results journal";
    } else if (m_journal->heldInMemoryCount() > 0) {
        kept = trLater("ResultsStorage", "not stored now, held in memory only: the results journal cannot be written");
        keptInLog = "held in memory only, the results journal cannot be written";
    } else {
        kept = trLater("ResultsStorage", "not stored now, kept to be stored later");
        keptInLog = "kept in the journal to be stored later";
    }
    Q_EMIT outcome(trLater("ResultsStorage", "Results %1: %2").arg(heatName, kept), ActivitySeverity::Warning);
    qCWarning(lcProtocol).nospace().noquote()
        << "results of heat " << entry.heatNumber << " of round " << entry.roundNumber << " of event "
        << entry.eventNumber << " not stored now ("
        << (entry.state == EntryState::Committing ? "the outcome of its transaction is not known yet"
                                                  : "the database could not take them")
        << "); " << keptInLog;
}

void ResultsStorage::saveEntry(const JournalEntry &entry)
{
    if (m_journal)
        HeatEntries::saveProgress(*m_journal, entry);
}

// Brings one entry as far as it can go now: an open question about its
// transaction is answered by the server first, an older copy gives way to a
// newer one, an identical copy of results the bridge stored on its own is not
// stored again, and anything else is stored.
ResultsStorage::EntryProgress ResultsStorage::settleEntry(JournalEntry &entry, const HeatResults &results, bool onArrival)
{
    if (entry.state == EntryState::Committing && !resolveTransaction(entry, results))
        return EntryProgress::Waiting;
    if (entry.state == EntryState::Done)
        return EntryProgress::Finished;
    if (m_journal) {
        if (onArrival)
            resolveOlderCopies(entry);
        if (hasOlderCommitting(entry))
            return EntryProgress::Waiting;
        if (HeatEntries::hasNewerEntryOfHeat(*m_journal, entry)) {
            entry.state = EntryState::Replaced;
            saveEntry(entry);
            return EntryProgress::Replaced;
        }
        if (HeatEntries::claimStoredCopy(*m_journal, entry)) {
            entry.state = EntryState::Absorbed;
            claimResend(entry);
            qCInfo(lcProtocol).nospace() << "results of heat " << entry.heatNumber << " of round "
                                         << entry.roundNumber << " of event " << entry.eventNumber
                                         << " sent again unchanged after the bridge stored them: not stored twice";
            return EntryProgress::Absorbed;
        }
    }
    return storeEntry(entry, results);
}

// True once the entry's transaction is known: committed (the entry is done)
// or not (it waits to be stored again).
bool ResultsStorage::resolveTransaction(JournalEntry &entry, const HeatResults &results)
{
    switch (transactionStatus(*m_runner, entry.transactionId, entry.heatId)) {
    case TransactionStatus::Committed:
        finishCommitted(entry, results);
        return true;
    case TransactionStatus::Aborted:
        entry.state = EntryState::Waiting;
        entry.transactionId.clear();
        entry.committedLines.clear();
        saveEntry(entry);
        return true;
    case TransactionStatus::Forgotten:
        reportForgottenTransaction(entry);
        break;
    case TransactionStatus::InProgress:
    case TransactionStatus::Unknown:
        break;
    }
    return false;
}

// Held, with the alarm, until someone looks: storing it again could store
// the heat twice.
void ResultsStorage::reportForgottenTransaction(const JournalEntry &entry)
{
    if (m_reportedForgotten.contains(entry.id))
        return;
    m_reportedForgotten.insert(entry.id);
    qCCritical(lcJournal).nospace() << "results of heat " << entry.heatNumber << " of round " << entry.roundNumber
                                    << " of event " << entry.eventNumber << ": the server can no longer tell whether"
                                    << " transaction " << entry.transactionId
                                    << " committed; kept in the journal, not stored again";
    Q_EMIT journalProblem(trLater("ResultsStorage", "Results %1: the database can no longer tell whether they were stored; "
                                                  "not stored again, check the heat in the database")
                              .arg(heatText(entry)));
}

void ResultsStorage::resolveOlderCopies(const JournalEntry &entry)
{
    for (JournalEntry older : m_journal->pendingEntries()) {
        if (older.id >= entry.id || older.state != EntryState::Committing || !older.sameHeat(entry))
            continue;
        if (const std::optional<HeatResults> results = readAgain(older))
            resolveTransaction(older, *results);
    }
}

bool ResultsStorage::hasOlderCommitting(const JournalEntry &entry)
{
    const QList<JournalEntry> pending = m_journal->pendingEntries();
    return std::any_of(pending.cbegin(), pending.cend(), [&entry](const JournalEntry &older) {
        return older.id < entry.id && older.state == EntryState::Committing && older.sameHeat(entry);
    });
}

void ResultsStorage::finishCommitted(JournalEntry &entry, const HeatResults &results)
{
    const QList<ResultLineState> before = entry.lines;
    if (entry.committedLines.size() == entry.lines.size())
        entry.lines = entry.committedLines;
    entry.committedLines.clear();
    entry.state = EntryState::Done;
    claimResend(entry);
    reportDecidedLines(entry, results, before);
}

// Whichever copy was stored or absorbed last holds the claim on the next
// identical copy, so a copy absorbed while the timing system was told NOK
// passes it on to the next copy.
void ResultsStorage::claimResend(JournalEntry &entry)
{
    entry.absorbsResend = true;
    saveEntry(entry);
}

// The one way results reach the database, on arrival and on replay: one
// transaction, whose id is in the journal before it commits, so that an
// answer lost on the way back is asked for instead of stored again.
ResultsStorage::EntryProgress ResultsStorage::storeEntry(JournalEntry &entry, const HeatResults &results)
{
    const HeatStoreAttempt attempt =
        storeHeatResults(*m_runner, entry.competitionId, results, entry.lines, [this, &entry](const PreparedCommit &prepared) {
            entry.state = EntryState::Committing;
            entry.transactionId = prepared.transactionId;
            entry.heatId = prepared.heatId;
            entry.committedLines = prepared.lines;
            keepRefusalReasons(entry.id, prepared);
            saveEntry(entry);
        });
    switch (attempt.outcome) {
    case HeatStoreOutcome::Committed:
        finishCommitted(entry, results);
        return EntryProgress::Finished;
    case HeatStoreOutcome::HeatMissing:
        qCWarning(lcProtocol).nospace()
            << "results not stored: heat " << entry.heatNumber << " of round " << entry.roundNumber
            << " of event " << entry.eventNumber << " not found in the current competition";
        entry.state = EntryState::NoHeat;
        saveEntry(entry);
        return EntryProgress::HeatMissing;
    case HeatStoreOutcome::EveryResultRefused: {
        // Nothing of it is in the database, and sending it again as it is
        // would be refused again: kept as refused, not replayed; a copy sent
        // again (the database mended meanwhile) is tried afresh.
        const QList<ResultLineState> before = entry.lines;
        entry.heatId = attempt.prepared.heatId;
        entry.lines = attempt.prepared.lines;
        entry.state = EntryState::Refused;
        entry.absorbsResend = false;
        keepRefusalReasons(entry.id, attempt.prepared);
        saveEntry(entry);
        reportDecidedLines(entry, results, before);
        return EntryProgress::Refused;
    }
    case HeatStoreOutcome::NotStored:
        return EntryProgress::Waiting;
    case HeatStoreOutcome::OutcomeUnknown:
        if (resolveTransaction(entry, results) && entry.state == EntryState::Done)
            return EntryProgress::Finished;
        return EntryProgress::Waiting;
    }
    return EntryProgress::Waiting;
}

void ResultsStorage::keepRefusalReasons(qint64 entryId, const PreparedCommit &prepared)
{
    if (prepared.refusals.isEmpty() && prepared.lanesRefused.isEmpty())
        return;
    m_refusalReasons.insert(entryId, {prepared.refusals, prepared.lanesRefused});
}

void ResultsStorage::reportDecidedLines(const JournalEntry &entry, const HeatResults &results,
                                        const QList<ResultLineState> &before)
{
    const RefusalReasons reasons = m_refusalReasons.take(entry.id);
    const QString heat = heatText(entry);
    if (!reasons.lanes.isEmpty()) {
        qCWarning(lcProtocol).nospace().noquote()
            << "results of heat " << entry.heatId << " (event " << entry.eventNumber << ", round "
            << entry.roundNumber << ", heat " << entry.heatNumber
            << "): the lanes were refused by the database and are not set, the results are stored: "
            << reasons.lanes;
        Q_EMIT outcome(trLater("ResultsStorage", "Results %1: lanes not set, refused by the database: %2").arg(heat, reasons.lanes),
                       ActivitySeverity::Warning);
    }
    for (qsizetype i = 0; i < entry.lines.size() && i < before.size() && i < results.lines.size(); ++i) {
        const ResultLineState now = entry.lines.at(i);
        if (now == before.at(i))
            continue;
        const QString &bib = results.lines.at(i).bibText;
        if (now == ResultLineState::Unmatched) {
            qCWarning(lcProtocol).nospace()
                << "results of heat " << entry.heatId << " (event " << entry.eventNumber << ", round "
                << entry.roundNumber << ", heat " << entry.heatNumber << "): bib " << bib
                << " matches no participation of the heat";
            Q_EMIT resultLineUnmatched(entry.eventNumber, entry.roundNumber, entry.heatNumber, bib);
        } else if (now == ResultLineState::Refused) {
            const QString why = reasons.lines.value(i);
            qCWarning(lcProtocol).nospace().noquote()
                << "results of heat " << entry.heatId << " (event " << entry.eventNumber << ", round "
                << entry.roundNumber << ", heat " << entry.heatNumber << "): the result of bib " << bib.trimmed()
                << " was refused by the database and is not stored"
                << (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
            Q_EMIT outcome(why.isEmpty()
                               ? trLater("ResultsStorage", "Results %1: bib %2 refused by the database, not stored")
                                     .arg(heat, bib.trimmed())
                               : trLater("ResultsStorage", "Results %1: bib %2 refused by the database, not stored: %3")
                                     .arg(heat, bib.trimmed(), why),
                           ActivitySeverity::Warning);
        }
    }
}

// Entries kept for another database wait for it; entries of earlier
// versions, which do not know theirs, go to the first one chosen.
bool ResultsStorage::belongsToCurrentDatabase(JournalEntry &entry)
{
    if (entry.database.sameDatabase(m_database))
        return true;
    if (entry.database.isKnown() || !m_database.isKnown())
        return false;
    entry.database = m_database;
    saveEntry(entry);
    return true;
}

// The heat of a kept entry, read as its link reads it; nothing when no reader
// of its link is known (it stays kept, untouched).
std::optional<HeatResults> ResultsStorage::readAgain(const JournalEntry &entry) const
{
    const auto reader = m_readers.constFind(entry.origin);
    if (reader == m_readers.constEnd()) {
        qCWarning(lcJournal).noquote() << "results journal: no reader for results from" << originName(entry.origin)
                                       << ", heat" << heatText(entry) << "left waiting";
        return std::nullopt;
    }
    return (*reader)(entry.content);
}

void ResultsStorage::replayJournal()
{
    if (!m_journal || m_replaying || !m_runner)
        return;
    m_replaying = true;
    m_journal->retrySaving();
    bool reachedDatabase = true;
    const QList<JournalEntry> pending = m_journal->pendingEntries();
    for (JournalEntry entry : pending) {
        if (!belongsToCurrentDatabase(entry))
            continue;
        const std::optional<HeatResults> results = readAgain(entry);
        if (!results)
            continue;
        replayEntry(entry, *results, reachedDatabase);
        if (!reachedDatabase)
            break;
    }
    m_replaying = false;

    if (reachedDatabase && m_journal->heldInMemoryCount() == 0) {
        m_replayPauseMs = kFirstReplayPauseMs;
    } else if (m_replayTimer) {
        // Also while the file cannot be written: the journal tries again.
        m_replayTimer->start(m_replayPauseMs);
        m_replayPauseMs = std::min(m_replayPauseMs * 2, kLongestReplayPauseMs);
    }
    publishWaitingCount();
}

void ResultsStorage::replayEntry(JournalEntry &entry, const HeatResults &results, bool &reachedDatabase)
{
    // Read by an earlier version, which left out lines it had nothing to store for.
    if (results.valid && results.lines.size() != entry.lines.size() && entry.state == EntryState::Waiting
        && std::all_of(entry.lines.cbegin(), entry.lines.cend(),
                       [](ResultLineState state) { return state == ResultLineState::Waiting; }))
        entry.lines = dueStates(results);
    if (!results.valid || results.lines.size() != entry.lines.size()) {
        // Nothing in it the database could take.
        entry.state = EntryState::NoHeat;
        saveEntry(entry);
        return;
    }
    const EntryProgress progress = settleEntry(entry, results, false);
    if (progress == EntryProgress::Waiting) {
        reachedDatabase = false;
        return;
    }
    if (progress == EntryProgress::Finished) {
        qCInfo(lcJournal).nospace() << "results of heat " << entry.heatNumber << " of round "
                                    << entry.roundNumber << " of event " << entry.eventNumber
                                    << " that had to wait are stored now";
        Q_EMIT heatStoredLater(entry.eventNumber, entry.roundNumber, entry.heatNumber);
        reportStored(entry);
    }
}

void ResultsStorage::replayJournalSoon()
{
    if (!m_replayTimer)
        return;
    m_replayPauseMs = kFirstReplayPauseMs;
    m_replayTimer->start(0);
}

// After a message of the timing system: when the database took it, older
// messages that wait go in right after the reply; when it did not, the timer
// tries again.
void ResultsStorage::afterStoring(bool reachedDatabase)
{
    publishWaitingCount();
    if (!m_journal || !m_replayTimer || (m_publishedWaiting <= 0 && m_journal->heldInMemoryCount() == 0))
        return;
    if (reachedDatabase) {
        m_replayPauseMs = kFirstReplayPauseMs;
        m_replayTimer->start(0);
    } else if (!m_replayTimer->isActive()) {
        m_replayTimer->start(m_replayPauseMs);
    }
}

void ResultsStorage::publishWaitingCount()
{
    const int waiting = m_journal ? HeatEntries::pendingCount(*m_journal, m_database) : 0;
    if (waiting != m_publishedWaiting) {
        m_publishedWaiting = waiting;
        Q_EMIT waitingHeatsChanged(waiting);
    }
    QStringList elsewhere;
    if (m_journal) {
        for (const auto &[name, count] : HeatEntries::pendingElsewhere(*m_journal, m_database))
            elsewhere << (count == 1 ? tr("1 heat waiting for %1").arg(name)
                                     : tr("%1 heats waiting for %2").arg(QString::number(count), name));
    }
    const QString text = elsewhere.join(QStringLiteral(", "));
    if (text != m_publishedElsewhere) {
        m_publishedElsewhere = text;
        Q_EMIT waitingElsewhereChanged(text);
    }
}
