#pragma once

#include "journalentry.h"
#include "journalfile.h"
#include "translatabletext.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

// The durable record of every results message, so that results that could
// not be stored when they arrived are stored later by the bridge itself,
// exactly once. Kept in a JournalFile (write-ahead log, synchronous writes,
// the log checkpointed into the file after every write, so that a damaged log
// loses nothing).
//
// What still has to happen lives in memory and the file mirrors it: when the
// file cannot be written (disk full, deleted, read-only, damaged) the entries
// are held in memory, the bridge goes on storing them, and the journal keeps
// trying to write them, every few seconds on its own; the operator is told
// once each time the file stops or starts taking them (heldInMemoryChanged(),
// problem()). A file that disappears or is replaced while in use is noticed
// within seconds, whether anything is written or not, and made anew with
// everything still waiting; a damaged file is moved aside after what can
// still be read of its waiting entries is carried into the new one; a
// damaged write-ahead log, whose transactions SQLite would drop, is copied
// aside with its file before SQLite opens them. Files are told apart by
// Files::identityOf() (the inode on Linux, the volume and file index on
// Windows), so a file put in the place of another is not taken for it.
//
// How entries of one heat bear on each other is not the journal's business:
// it keeps what it is given.
//
// The file is opened on first use, on the thread that uses the journal; it is
// used from that thread only, and so is the journal's timer.
class ResultsJournal final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsJournal)

public:
    // Finished entries are kept in the file as a record for this long.
    static constexpr int kKeepDays = 90;
    // How often the file is looked at between writes: whether it is still the
    // one at the path, and whether what is held in memory can be written now.
    static constexpr int kWatchIntervalMs = 2000;

    explicit ResultsJournal(const QString &filePath, QObject *parent = nullptr);
    ~ResultsJournal() override;

    // The journal file in the state folder (ProgramFolders::stateFolder()).
    static QString defaultFilePath();

    QString filePath() const { return m_file.path(); }
    // Opens the file when not yet tried; false while it cannot be written.
    bool isAvailable();

    // Takes a new entry as it arrived and gives it its id.
    void record(JournalEntry &entry);
    // Saves how far the entry got; held in memory when the file cannot take it.
    void save(const JournalEntry &entry);
    // Saves several at once, written in the order they arrived.
    void save(const QList<JournalEntry> &entries);

    // Every entry that still matters (pending, or absorbing a resend), oldest first.
    QList<JournalEntry> entries();
    // Entries that still have to reach the database, oldest first.
    QList<JournalEntry> pendingEntries();
    // Entries the file does not hold as they are (held in memory only).
    int heldInMemoryCount() const;
    // Writes what is held in memory only, when the file can take it now.
    void retrySaving();

    // Removes finished entries that arrived before the given time.
    void pruneBefore(const QDateTime &before);

Q_SIGNALS:
    // The number of entries held in memory only changed (0: all on disk).
    void heldInMemoryChanged(int count);
    // Something the operator must know about the journal file.
    void problem(const TranslatableText &text);

private:
    void openOnce();
    bool open();
    bool adoptOpenedFile();
    void keepEntriesOf(const QList<JournalFile::Row> &rows, bool rowsInOpenFile);
    void recoverFromDamagedFile();
    void keepDamagedLogAside();
    void holdWaitingEntriesOfUnwritableFile();
    void reportUnwritable(const TranslatableText &text = {});
    QString asideName(const QString &suffix) const;
    bool moveAside(const QString &suffix);
    void checkpointSoon();
    bool ensureFile();
    void startAnewAfterReplacement();
    bool writeEntry(const JournalEntry &entry);
    void markUnsaved(qint64 id, bool unsaved);
    void markAllUnsaved();
    JournalEntry *find(qint64 id);
    void forgetSettled();
    void publishHeldInMemory();

    JournalFile m_file;
    bool m_tried = false;
    // Said once each time the file stops taking entries; cleared by the next
    // write that succeeds.
    bool m_reportedUnusable = false;
    bool m_readUnwritableFile = false; // what waits in a file that cannot be written was read once
    bool m_checkedLog = false;         // the write-ahead log an earlier run left was looked at
    bool m_checkpointDue = false;
    QByteArray m_rowsIdentity;     // the file m_rowOf's rows are in
    qint64 m_lastId = 0;

    // Everything that still matters: pending entries, entries the file does
    // not hold as they are, and stored entries that absorb a resend.
    QList<JournalEntry> m_entries;
    QList<qint64> m_unsaved;
    QHash<qint64, qint64> m_rowOf; // entry id -> row in the open file
    int m_publishedHeldInMemory = 0;
    QTimer *m_watchTimer = nullptr; // child, started on first use
};
