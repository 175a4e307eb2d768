/*
 * Takes results messages from the timing system into the database through a journal, so a message
 * the database cannot take now is kept and stored later. storeResults records each message in the
 * journal, then storeEntry looks up the heat once, stores the lines still due, writes the notice
 * and saves progress back into the entry. replayJournal runs the journal's waiting entries through
 * the same storeEntry. It is driven by a single-shot timer whose pause doubles while the database
 * stays out of reach. publishWaitingCount tells listeners how many entries wait, and only when
 * that number changes.
 */
#include "hytekengine.h"

#include "database/competitionselection.h"
#include "database/statementrunner.h"
#include "heatlookup.h"
#include "journal/resultsjournal.h"
#include "logging.h"
#include "resultsstore.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// True when at least one line is in the given state; an empty list gives false.
bool anyLine(const QList<ResultLineState> &states, ResultLineState wanted)
{
    return std::find(states.cbegin(), states.cend(), wanted) != states.cend();
}

// A line is still due while Waiting or LaneWaiting; any other state is decided and is not stored
// again.
bool anyLineDue(const QList<ResultLineState> &states)
{
    return anyLine(states, ResultLineState::Waiting) || anyLine(states, ResultLineState::LaneWaiting);
}

} // namespace

void HytekEngine::useJournal(const QString &filePath)
{
    // The journal and its timer must be made on the engine's own thread.
    if (thread() != QThread::currentThread()) {
        // Called from another thread, the call is queued to run again on the engine's thread, and
        // this call returns at once, before any journal exists.
        QMetaObject::invokeMethod(this, [this, filePath] { useJournal(filePath); }, Qt::QueuedConnection);
        return;
    }
    // A second call replaces the journal: the old one is deleted and the new file takes its place,
    // while the timer is made only once and kept.
    delete m_journal;
    m_journal = new ResultsJournal(filePath, this);
    if (!m_replayTimer) {
        m_replayTimer = new QTimer(this);
        m_replayTimer->setSingleShot(true);
        connect(m_replayTimer, &QTimer::timeout, this, &HytekEngine::replayJournal);
    }
    // What waited when the program last ended; the file is opened by then on
    // whichever thread the engine was moved to.
    m_replayTimer->start(0);
}

// Returns true only when the entry finished and no line was refused; a message that does not
// parse, arrives with no competition chosen, finds no heat or has to wait returns false.
bool HytekEngine::storeResults(const QString &data, bool fromFinishLynx)
{
    const HeatResults results = parseHeatResults(data, fromFinishLynx);
    const int competitionId = m_selection ? m_selection->currentCompetitionId() : 0;
    if (!results.valid)
        return false;
    const QString heatName = heatText(results.eventNumber, results.roundNumber, results.heatNumber);
    // The competition is fixed at arrival and saved in the entry, so a later replay stores into
    // this competition even if another one is chosen by then.
    if (competitionId == 0) {
        qCWarning(lcProtocol).nospace() << "results not stored: heat " << results.heatNumber << " of round "
                                        << results.roundNumber << " of event " << results.eventNumber
                                        << ", no competition chosen";
        Q_EMIT commandOutcome(tr("Results %1: no competition chosen, not stored").arg(heatName),
                              ActivitySeverity::Warning);
        return false;
    }

    JournalEntry entry;
    entry.command = fromFinishLynx ? QStringLiteral("RFL") : QStringLiteral("REM");
    entry.data = data;
    entry.competitionId = competitionId;
    entry.eventNumber = results.eventNumber;
    entry.roundNumber = results.roundNumber;
    entry.heatNumber = results.heatNumber;
    // Every line starts as Waiting, one state per parsed line; replay checks this count against
    // the message parsed again.
    entry.lines = QList<ResultLineState>(results.lines.size(), ResultLineState::Waiting);
    // On disk before the first statement for it runs.
    if (m_journal)
        m_journal->record(entry);

    const EntryProgress progress = storeEntry(entry, results);
    const auto count = [&entry](ResultLineState state) {
        return QString::number(std::count(entry.lines.cbegin(), entry.lines.cend(), state));
    };
    if (progress == EntryProgress::HeatMissing)
        Q_EMIT commandOutcome(tr("Results %1: no such heat in the competition, not stored").arg(heatName),
                              ActivitySeverity::Warning);
    else if (progress == EntryProgress::Waiting)
        Q_EMIT commandOutcome(tr("Results %1: not stored now, kept to be stored later").arg(heatName),
                              ActivitySeverity::Warning);
    else if (anyLine(entry.lines, ResultLineState::Refused))
        Q_EMIT commandOutcome(tr("Results %1: %2 stored, %3 refused by the database")
                                  .arg(heatName, count(ResultLineState::Stored), count(ResultLineState::Refused)),
                              ActivitySeverity::Warning);
    else
        Q_EMIT commandOutcome(tr("Results %1: %2 stored").arg(heatName, count(ResultLineState::Stored)),
                              ActivitySeverity::Info);
    // Only a message that had to wait counts as the database not reached; HeatMissing and Finished
    // both start the replay of older waiting entries at once.
    afterStoring(progress != EntryProgress::Waiting);
    if (progress == EntryProgress::Waiting) {
        // The journal note is added to the log only when the entry has a nonzero id.
        const char *kept = entry.id != 0 ? "; kept in the journal to be stored later" : "";
        // A zero heat id means the look-up itself never reached the database; otherwise the heat
        // was found and only some of its lines are left.
        if (entry.heatId == 0) {
            qCWarning(lcProtocol).nospace()
                << "results not stored: heat " << entry.heatNumber << " of round " << entry.roundNumber
                << " of event " << entry.eventNumber << " not looked up, the database could not be reached" << kept;
        } else {
            qCWarning(lcProtocol).nospace()
                << "results of heat " << entry.heatId << " (event " << entry.eventNumber << ", round "
                << entry.roundNumber << ", heat " << entry.heatNumber
                << ") not all stored, the database did not complete them" << kept;
        }
    }
    return progress == EntryProgress::Finished && !anyLine(entry.lines, ResultLineState::Refused);
}

// The one way results reach the database, on arrival and on replay: the heat
// in the competition of the message's arrival, the lines still due, then the
// notice once nothing is due any more. Saves in the journal how far it got.
HytekEngine::EntryProgress HytekEngine::storeEntry(JournalEntry &entry, const HeatResults &results)
{
    // The heat is looked up only once per entry; after that its id travels in the entry, so a
    // replay skips the look-up.
    if (entry.heatId == 0) {
        const HeatInCompetition heat =
            findHeatInCompetition(*m_runner, entry.competitionId, static_cast<int>(entry.eventNumber),
                                  static_cast<int>(entry.roundNumber), static_cast<int>(entry.heatNumber));
        // An unreachable database leaves the entry as it was, heat id still 0, for the next
        // replay.
        if (!heat.databaseReached)
            return EntryProgress::Waiting;
        if (!heat.isFound()) {
            qCWarning(lcProtocol).nospace()
                << "results not stored: heat " << entry.heatNumber << " of round " << entry.roundNumber
                << " of event " << entry.eventNumber << " not found in the current competition";
            // A heat not in the competition will not appear by waiting, so the entry is closed
            // rather than kept.
            if (m_journal)
                m_journal->closeWithoutHeat(entry);
            return EntryProgress::HeatMissing;
        }
        entry.heatId = heat.heatId;
    }

    // The states from before this pass let reportDecidedLines report only lines whose state
    // changed now, so a replay does not report the same line twice.
    const QList<ResultLineState> before = entry.lines;
    const StoreProgress stored = storeResultLines(*m_runner, entry.heatId, results, entry.lines);
    reportDecidedLines(entry, results, before);
    // The notice is written once: only when the store is Done, no line is due and no earlier pass
    // wrote it; a failed write leaves noticeWritten false.
    if (stored == StoreProgress::Done && !anyLineDue(entry.lines) && !entry.noticeWritten)
        entry.noticeWritten = writeResultsNotice(*m_runner, entry.heatId);
    if (m_journal)
        m_journal->update(entry);
    return entry.isWaiting() ? EntryProgress::Waiting : EntryProgress::Finished;
}

void HytekEngine::reportDecidedLines(const JournalEntry &entry, const HeatResults &results,
                                     const QList<ResultLineState> &before)
{
    // Bounded by all three lists, so lists of differing sizes cannot be indexed past their end.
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
            // Unmatched lines also go out as a signal; refused lines are only logged.
            Q_EMIT resultLineUnmatched(entry.eventNumber, entry.roundNumber, entry.heatNumber, bib);
        } else if (now == ResultLineState::Refused) {
            qCWarning(lcProtocol).nospace() << "results of heat " << entry.heatId << ": the result of bib "
                                            << bib << " could not be stored";
        }
    }
}

void HytekEngine::replayJournal()
{
    // m_replaying keeps a replay from starting inside another one, for instance through a handler
    // of a signal this replay emits.
    if (!m_journal || m_replaying || !m_runner)
        return;
    m_replaying = true;
    bool reachedDatabase = true;
    const QList<JournalEntry> waiting = m_journal->waitingEntries();
    // Each entry is a copy; storeEntry updates the copy and saves it through the journal, not in
    // this list.
    for (JournalEntry entry : waiting) {
        const HeatResults results = parseHeatResults(entry.data, entry.command == QLatin1String("RFL"));
        // A line count that differs from the saved states means the states no longer line up with
        // the lines, so such an entry is closed as well.
        if (!results.valid || results.lines.size() != entry.lines.size()) {
            // Nothing in it the database could take.
            m_journal->closeWithoutHeat(entry);
            continue;
        }
        const EntryProgress progress = storeEntry(entry, results);
        // The first entry that has to wait ends the pass, since later entries would meet the same
        // unreachable database.
        if (progress == EntryProgress::Waiting) {
            reachedDatabase = false;
            break;
        }
        if (progress == EntryProgress::Finished) {
            qCInfo(lcJournal).nospace() << "results of heat " << entry.heatNumber << " of round "
                                        << entry.roundNumber << " of event " << entry.eventNumber
                                        << " that had to wait are stored now";
            Q_EMIT heatStoredLater(entry.eventNumber, entry.roundNumber, entry.heatNumber);
        }
    }
    m_replaying = false;

    // With a first pause P, failed passes make the next tries wait P, 2P, 4P and so on up to
    // kLongestReplayPauseMs; one pass that reaches the database resets the pause to P.
    if (reachedDatabase) {
        m_replayPauseMs = kFirstReplayPauseMs;
    } else if (m_replayTimer) {
        m_replayTimer->start(m_replayPauseMs);
        m_replayPauseMs = std::min(m_replayPauseMs * 2, kLongestReplayPauseMs);
    }
    publishWaitingCount();
}

// Tries at once with the shortest pause again; does nothing until useJournal has made the timer.
void HytekEngine::replayJournalSoon()
{
    if (!m_replayTimer)
        return;
    m_replayPauseMs = kFirstReplayPauseMs;
    m_replayTimer->start(0);
}

// After a message of the timing system: when the database took it, older
// messages that wait go in right after the reply; when it did not, the timer
// tries again.
void HytekEngine::afterStoring(bool reachedDatabase)
{
    publishWaitingCount();
    // With no journal, no timer or nothing waiting, no replay is started.
    if (!m_journal || !m_replayTimer || m_publishedWaiting <= 0)
        return;
    if (reachedDatabase) {
        m_replayPauseMs = kFirstReplayPauseMs;
        m_replayTimer->start(0);
    } else if (!m_replayTimer->isActive()) {
        m_replayTimer->start(m_replayPauseMs);
    }
}

// Emits waitingHeatsChanged only when the count differs from the last one published; with no
// journal the count is 0.
void HytekEngine::publishWaitingCount()
{
    const int waiting = m_journal ? m_journal->waitingCount() : 0;
    if (waiting == m_publishedWaiting)
        return;
    m_publishedWaiting = waiting;
    Q_EMIT waitingHeatsChanged(waiting);
}
