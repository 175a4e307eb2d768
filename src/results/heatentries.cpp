/*
 * Keeps the journal's entries of one heat consistent with each other: a newer arrival replaces
 * older waiting ones, and the absorbsResend flag lets an older entry take in one resent copy. Each
 * change is made on copies taken from entries() and written back through journal.save.
 */
#include "heatentries.h"

#include "journal/resultsjournal.h"

#include <algorithm>

namespace HeatEntries {

void recordArrival(ResultsJournal &journal, JournalEntry &entry)
{
    journal.record(entry);
    // Saved after the new entry, so a crash in between leaves both, and the
    // replay still stores the newer only.
    QList<JournalEntry> replaced;
    for (JournalEntry older : journal.entries()) {
        // Only older entries still in Waiting are replaced; entries in any other state keep it.
        if (older.id < entry.id && older.state == EntryState::Waiting && older.sameHeat(entry)) {
            older.state = EntryState::Replaced;
            replaced << older;
        }
    }
    journal.save(replaced);
}

void saveProgress(ResultsJournal &journal, const JournalEntry &entry)
{
    QList<JournalEntry> changed;
    // Once this entry is Done, older entries of the heat stop absorbing a resend; they are saved
    // in the same call as the entry.
    if (entry.state == EntryState::Done) {
        for (JournalEntry older : journal.entries()) {
            if (older.id < entry.id && older.absorbsResend && older.sameHeat(entry)) {
                older.absorbsResend = false;
                changed << older;
            }
        }
    }
    changed << entry;
    journal.save(changed);
}

bool hasNewerEntryOfHeat(ResultsJournal &journal, const JournalEntry &entry)
{
    const QList<JournalEntry> kept = journal.entries();
    return std::any_of(kept.cbegin(), kept.cend(), [&entry](const JournalEntry &other) {
        // A newer entry counts only while pending or done, so newer entries in other states do
        // not.
        return other.id > entry.id && other.sameHeat(entry) && (other.isPending() || other.state == EntryState::Done);
    });
}

bool claimStoredCopy(ResultsJournal &journal, const JournalEntry &entry)
{
    for (JournalEntry stored : journal.entries()) {
        // The first matching older entry claims the copy and loses its flag, so a second copy of
        // the same sending is not absorbed by it.
        if (stored.id < entry.id && stored.absorbsResend && stored.sameSending(entry)) {
            stored.absorbsResend = false;
            journal.save(stored);
            return true;
        }
    }
    return false;
}

void stopAbsorbing(ResultsJournal &journal, qint64 id)
{
    for (JournalEntry entry : journal.entries()) {
        if (entry.id == id && entry.absorbsResend) {
            entry.absorbsResend = false;
            journal.save(entry);
            return;
        }
    }
}

int pendingCount(ResultsJournal &journal, const DatabaseIdentity &database)
{
    const QList<JournalEntry> pending = journal.pendingEntries();
    return int(std::count_if(pending.cbegin(), pending.cend(), [&database](const JournalEntry &entry) {
        // Entries whose database is not known are counted as this database's.
        return !entry.database.isKnown() || entry.database.sameDatabase(database);
    }));
}

QList<QPair<QString, int>> pendingElsewhere(ResultsJournal &journal, const DatabaseIdentity &database)
{
    QList<QPair<QString, int>> elsewhere;
    for (const JournalEntry &entry : journal.pendingEntries()) {
        if (!entry.database.isKnown() || entry.database.sameDatabase(database))
            continue;
        const QString name = entry.database.describe();
        // One pair per described database, in order of first appearance; entries of this database
        // or an unknown one were skipped above.
        auto counted = std::find_if(elsewhere.begin(), elsewhere.end(),
                                    [&name](const QPair<QString, int> &pair) { return pair.first == name; });
        if (counted == elsewhere.end())
            elsewhere.append({name, 1});
        else
            ++counted->second;
    }
    return elsewhere;
}

} // namespace HeatEntries
