#pragma once

#include "activityseverity.h"
#include "heatresults.h"
#include "journal/journalentry.h"
#include "translatabletext.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class CompetitionSelection;
class QTimer;
class ResultsJournal;
class StatementRunner;
struct PreparedCommit;

// Stores the results of a heat in the competition database exactly once,
// whichever link they came by: kept in the journal before the first
// statement for them runs, stored in one transaction whose id is in the
// journal before it commits, stored later by the bridge itself when the
// database cannot take them now, and not stored twice when the timing system
// sends the same heat again.
//
// Lives on the thread of the database connection its runner uses; so do its
// journal and timer.
class ResultsStorage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsStorage)

public:
    // Every statement goes through runner, which outlives the storage.
    ResultsStorage(const CompetitionSelection *selection, StatementRunner *runner, QObject *parent = nullptr);

    // How a link reads a heat from what it received, for the journal's
    // entries of that link (replayed later, or sent again unchanged).
    using Reader = std::function<HeatResults(const QByteArray &content)>;
    void setReader(ResultsOrigin origin, const Reader &reader);

    // Keeps every results message in the journal file at filePath before
    // storing it, and stores later what could not be stored at once: at
    // start-up, when replayJournalSoon() is called, and on a timer while
    // anything waits. The journal is a child of the storage and moves with
    // it to another thread; its file is opened on the storage's thread.
    // Called from another thread, it takes effect once that thread runs.
    void useJournal(const QString &filePath);
    ResultsJournal *journal() const { return m_journal; }
    // The database the runner's connection goes to: results arriving now
    // belong to it, and only results kept for it are replayed.
    void useDatabase(const DatabaseIdentity &database);

    struct Stored
    {
        // The heat is in the database: its transaction committed (results,
        // lanes and notice; lines whose bib matches nobody or that the
        // database refused are left out, never replayed), or it is an
        // identical copy of results the bridge had already stored on its own.
        bool inDatabase = false;
        // The journal entry that takes an identical copy sent again for the
        // same heat until answerDelivered(); 0 when none.
        qint64 claimsResend = 0;
    };
    // Stores the results of a heat that has just arrived. Not in the
    // database when the heat could not be read, no competition is chosen,
    // the heat does not exist, the database refused every line, or it waits
    // in the journal to be stored later.
    Stored store(const ArrivedHeat &arrived);
    // The timing system now knows the heat of that entry is stored: a copy it
    // sends again is a new sending, stored again.
    void answerDelivered(qint64 entryId);

    // The first pause of the replay timer after a failed attempt, and the
    // longest it grows to while the server stays away.
    static constexpr int kFirstReplayPauseMs = 2000;
    static constexpr int kLongestReplayPauseMs = 30000;

public Q_SLOTS:
    // Stores what waits in the journal, oldest first, stopping at the first
    // message the database cannot take now.
    void replayJournal();
    // The database connection was made again (another server chosen, the
    // server back): replay as soon as the storage is free, from a short pause.
    void replayJournalSoon();

Q_SIGNALS:
    // What came of a heat, in one line for the operator ("Results 1/1/2: 8
    // stored", "Results 1/1/2: bib 99 refused by the database, not stored").
    void outcome(const TranslatableText &text, ActivitySeverity severity);
    // The number of results messages that wait in the journal changed.
    void waitingHeatsChanged(int count);
    // The results of a heat that had to wait are now all stored (numbers as
    // the timing system names the heat).
    void heatStoredLater(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber);
    // Results of a heat went into the database, on arrival or later (at
    // least one line of it stored).
    void heatStored(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber);
    // A result line's bib matches no participation of its heat: kept in the
    // journal, never stored or replayed.
    void resultLineUnmatched(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber,
                             const QString &bibText);
    // Heats waiting for other databases than the current one, for the
    // operator ("2 heats waiting for Stadium database"); empty when none.
    void waitingElsewhereChanged(const QString &text);
    // Results messages the journal file cannot hold right now (0: all on disk).
    void journalHeldInMemoryChanged(int count);
    // Something about the journal file the operator must know.
    void journalProblem(const TranslatableText &text);

private:
    enum class EntryProgress { Finished, HeatMissing, Waiting, Replaced, Absorbed, Refused };
    EntryProgress settleEntry(JournalEntry &entry, const HeatResults &results, bool onArrival);
    EntryProgress storeEntry(JournalEntry &entry, const HeatResults &results);
    bool resolveTransaction(JournalEntry &entry, const HeatResults &results);
    void reportForgottenTransaction(const JournalEntry &entry);
    void resolveOlderCopies(const JournalEntry &entry);
    bool hasOlderCommitting(const JournalEntry &entry);
    void finishCommitted(JournalEntry &entry, const HeatResults &results);
    void claimResend(JournalEntry &entry);
    void keepRefusalReasons(qint64 entryId, const PreparedCommit &prepared);
    bool belongsToCurrentDatabase(JournalEntry &entry);
    std::optional<HeatResults> readAgain(const JournalEntry &entry) const;
    void replayEntry(JournalEntry &entry, const HeatResults &results, bool &reachedDatabase);
    void saveEntry(const JournalEntry &entry);
    void reportArrival(const JournalEntry &entry, EntryProgress progress, const TranslatableText &heatName);
    void reportNotStoredNow(const JournalEntry &entry, const TranslatableText &heatName);
    void reportStored(const JournalEntry &entry);
    void reportDecidedLines(const JournalEntry &entry, const HeatResults &results,
                            const QList<ResultLineState> &before);
    void afterStoring(bool reachedDatabase);
    void publishWaitingCount();

    const CompetitionSelection *m_selection = nullptr;
    StatementRunner *m_runner = nullptr;
    ResultsJournal *m_journal = nullptr;  // child, or none
    QTimer *m_replayTimer = nullptr;      // child, single shot
    QHash<ResultsOrigin, Reader> m_readers;
    int m_replayPauseMs = kFirstReplayPauseMs;
    int m_publishedWaiting = -1;
    QString m_publishedElsewhere;
    DatabaseIdentity m_database;
    bool m_replaying = false;
    // Why the database refused lines of an entry (the server's words), until
    // the operator is told: by line position, and for the lanes.
    struct RefusalReasons
    {
        QHash<qsizetype, QString> lines;
        QString lanes;
    };
    QHash<qint64, RefusalReasons> m_refusalReasons;
    QSet<qint64> m_reportedForgotten;
};
