#pragma once

#include "translatabletext.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QTimer;

// What became of one result line of a results message.
enum class ResultLineState {
    Waiting,      // nothing of it stored yet
    LaneWaiting,  // the result is stored, its lane not yet (journals of earlier versions)
    Stored,       // the result (and its lane) is stored
    Unmatched,    // its bib matches no participation of the heat: never replayed
    Refused,      // the database refused it for what it holds: never replayed
};

// Where results belong: one database on one server. Results kept for one
// database are never stored into another.
struct DatabaseIdentity
{
    QString host;
    int port = 0;
    QString name;
    QString displayName; // how the operator knows the server; not part of the identity

    bool isKnown() const { return !host.isEmpty(); }
    bool sameDatabase(const DatabaseIdentity &other) const
    {
        return host == other.host && port == other.port && name == other.name;
    }
    // "Stadium database", or "host:port/name" when the server has no name.
    QString describe() const;
};

// How far a results message got.
enum class EntryState {
    Waiting,    // nothing of it committed
    Committing, // its transaction (txid) was sent to commit; the outcome is not known yet
    Done,       // committed: its results, lanes and notice are in the database
    Replaced,   // a newer message of the same heat arrived before it was stored
    NoHeat,     // its heat does not exist in its competition
    Absorbed,   // an identical copy of a message the bridge had already stored on its own
    Refused,    // the database refused every result of it: nothing written, not replayed
};

// One results message ("REM" or "RFL") as it arrived, and how far it got.
struct JournalEntry
{
    qint64 id = 0;                // this run's number for it, 0 until recorded
    QDateTime arrived;            // UTC
    QString command;
    QString data;                 // the message's data exactly as received
    int competitionId = 0;        // current when it arrived, used ever after
    DatabaseIdentity database;    // current when it arrived, used ever after
    quint32 eventNumber = 0;
    quint32 roundNumber = 0;
    quint32 heatNumber = 0;
    int heatId = 0;               // 0 until stored
    EntryState state = EntryState::Waiting;
    QString transactionId;        // while Committing: the server's id of its transaction
    QList<ResultLineState> lines; // one per used result line, in the order received
    // While Committing: what the lines become once the transaction is known committed.
    QList<ResultLineState> committedLines;
    // The timing system was not told that it is stored (NOK, or no answer at
    // all); once stored, the first identical copy it sends again is not
    // stored a second time.
    bool answerWasNotStored = false;
    bool absorbsResend = false;

    // Something of it still has to reach the database.
    bool isPending() const { return state == EntryState::Waiting || state == EntryState::Committing; }
    bool sameHeat(const JournalEntry &other) const
    {
        return competitionId == other.competitionId && database.sameDatabase(other.database)
            && eventNumber == other.eventNumber && roundNumber == other.roundNumber
            && heatNumber == other.heatNumber;
    }
};

// The durable record of every results message, so that results that could
// not be stored when they arrived are stored later by the bridge itself,
// exactly once. An SQLite file (write-ahead log, synchronous writes, the log
// checkpointed into the file after every write, so that a damaged log loses
// nothing).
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
// aside with its file before SQLite opens them.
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

    QString filePath() const { return m_filePath; }
    // Opens the file when not yet tried; false while it cannot be written.
    bool isAvailable();

    // Takes a new entry as it arrived and gives it its id. An earlier entry
    // of the same heat that still waits with nothing committed is replaced by
    // it and never replayed.
    void record(JournalEntry &entry);
    // Saves how far the entry got; held in memory when the file cannot take it.
    void save(const JournalEntry &entry);

    // Entries that still have to reach the database, oldest first.
    QList<JournalEntry> pendingEntries();
    int pendingCount(const DatabaseIdentity &database);
    // Entries waiting for other databases than this one, by the name of theirs.
    QList<QPair<QString, int>> pendingElsewhere(const DatabaseIdentity &database);
    // A newer entry of the same heat that is pending or was stored.
    bool hasNewerEntryOfHeat(const JournalEntry &entry) const;
    // The stored entry whose identical copy this entry is, if that copy is to
    // be absorbed; it absorbs no further copy.
    bool claimStoredCopy(const JournalEntry &entry);
    // The timing system was told the entry is stored: a copy it sends again
    // is a new sending.
    void stopAbsorbing(qint64 id);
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
    bool open();
    enum class FileCheck { Ok, Damaged, Unusable };
    static FileCheck openFile(const QString &path, const QString &connectionName, QSqlDatabase &db);
    bool prepareSchema();
    void loadPending();
    struct ReadBack
    {
        bool readable = false;
        int lost = 0;
        QList<QPair<qint64, JournalEntry>> entries; // row in the file, entry
    };
    ReadBack readWaitingEntries();
    void recoverFromDamagedFile();
    void keepDamagedLogAside();
    void holdWaitingEntriesOfUnwritableFile();
    void reportUnwritable(const TranslatableText &text = {});
    QString asideName(const QString &suffix) const;
    bool moveAside(const QString &suffix);
    void checkpointSoon();
    void checkpoint();
    void closeFile();
    bool fileStillInPlace() const;
    bool ensureFile();
    bool writeEntry(JournalEntry &entry);
    void markUnsaved(qint64 id, bool unsaved);
    JournalEntry *find(qint64 id);
    void forgetSettled();
    void publishHeldInMemory();

    QString m_filePath;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_tried = false;
    bool m_fileOpen = false;
    // Said once each time the file stops taking entries; cleared by the next
    // write that succeeds.
    bool m_reportedUnusable = false;
    bool m_readUnwritableFile = false; // what waits in a file that cannot be written was read once
    bool m_checkedLog = false;         // the write-ahead log an earlier run left was looked at
    bool m_checkpointDue = false;
    QByteArray m_fileIdentity;     // the open file's identity (Files::identityOf)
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
