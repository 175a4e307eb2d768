#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// What became of one result line of a results message.
enum class ResultLineState {
    Waiting,      // nothing of it stored yet
    LaneWaiting,  // the result is stored, its lane not yet
    Stored,       // the result (and its lane) is stored
    Unmatched,    // its bib matches no participation of the heat: never replayed
    Refused,      // the database refused it for what it holds: never replayed
};

// One results message ("REM" or "RFL") as it arrived, and how far it got.
struct JournalEntry
{
    qint64 id = 0;                // 0: not in the journal
    QDateTime arrived;            // UTC
    QString command;
    QString data;                 // the message's data exactly as received
    int competitionId = 0;        // current when it arrived, used ever after
    quint32 eventNumber = 0;
    quint32 roundNumber = 0;
    quint32 heatNumber = 0;
    int heatId = 0;               // 0 until the heat was found
    bool noticeWritten = false;
    QList<ResultLineState> lines; // one per used result line, in the order received

    // Something of it still has to reach the database.
    bool isWaiting() const;
};

// The durable record of every results message, so that results that could
// not be stored when they arrived are stored later by the bridge itself. An
// SQLite file (write-ahead log, synchronous writes): an entry is on disk
// before the first statement for it runs and survives a crash from then on.
//
// The file is opened on first use, on the thread that uses the journal; it is
// used from that thread only. A file that cannot be opened is moved aside
// with a timestamp and a new one made; when that fails too the journal is
// unavailable (one warning) and every call does nothing.
class ResultsJournal final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsJournal)

public:
    // Stored entries are kept as a record for this long.
    static constexpr int kKeepDays = 90;

    explicit ResultsJournal(const QString &filePath, QObject *parent = nullptr);
    ~ResultsJournal() override;

    // The journal file in the user's application data folder.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }
    // Opens the file when not yet tried; false when the journal is unavailable.
    bool isAvailable();

    // Writes a new entry as it arrived and gives it its id (left 0 without a
    // journal). An earlier entry of the same heat of the same competition
    // that still waits is replaced by it and never replayed.
    void record(JournalEntry &entry);
    // Saves how far the entry got (heat, line states, notice).
    void update(const JournalEntry &entry);
    // Closes an entry whose heat does not exist in its competition.
    void closeWithoutHeat(const JournalEntry &entry);

    // Entries that still wait, oldest first.
    QList<JournalEntry> waitingEntries();
    int waitingCount();

    // Removes finished entries that arrived before the given time.
    void pruneBefore(const QDateTime &before);

private:
    bool open();
    bool openFile();
    bool moveDamagedFileAside();
    void closeFile();
    QList<ResultLineState> linesOf(qint64 entryId);

    QString m_filePath;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_tried = false;
    bool m_available = false;
};
