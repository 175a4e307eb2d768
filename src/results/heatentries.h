#pragma once

#include "journal/journalentry.h"

#include <QList>
#include <QPair>
#include <QString>

class ResultsJournal;

// How the journal's entries of one heat bear on each other, so that a heat
// sent again, or its identical copy, is stored exactly once.
namespace HeatEntries {

// Records a message that has just arrived and gives it its id. An earlier
// entry of the same heat that still waits with nothing committed is replaced
// by it and never replayed: the newer results are the ones that count.
void recordArrival(ResultsJournal &journal, JournalEntry &entry);
// Saves how far an entry got. Once stored, it ends the claim of older entries
// of its heat on a copy sent again.
void saveProgress(ResultsJournal &journal, const JournalEntry &entry);

// A newer entry of the same heat that is pending or was stored.
bool hasNewerEntryOfHeat(ResultsJournal &journal, const JournalEntry &entry);
// Whether an older entry, stored and absorbing a resend, is this entry's
// identical copy; it absorbs no further copy.
bool claimStoredCopy(ResultsJournal &journal, const JournalEntry &entry);
// The timing system was told the entry is stored: a copy it sends again is a
// new sending.
void stopAbsorbing(ResultsJournal &journal, qint64 id);

// Entries waiting for this database (or for none in particular).
int pendingCount(ResultsJournal &journal, const DatabaseIdentity &database);
// Entries waiting for other databases than this one, by the name of theirs.
QList<QPair<QString, int>> pendingElsewhere(ResultsJournal &journal, const DatabaseIdentity &database);

} // namespace HeatEntries
