#pragma once

#include "activityseverity.h"
#include "translatabletext.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include "journal/resultsjournal.h"

class CompetitionSelection;
class QTimer;
class ResultsJournal;
class StatementRunner;
struct HeatResults;
struct PreparedCommit;

// The meeting-management side of the Hytek protocol: takes framed request
// packets, answers them from the competition database and stores results.
// Replies leave through replyPacket(); whoever owns the serial line writes them.
class HytekEngine final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HytekEngine)

public:
    // Every statement goes through runner, which outlives the engine.
    HytekEngine(const CompetitionSelection *selection, StatementRunner *runner,
                QObject *parent = nullptr);

    // Reply writer: frames one reply (with the checksum when asked) and emits it.
    void sendReply(const QString &replyCommand, const QString &replyData, bool withChecksum);
    // Replies emitted so far: the number of the last one.
    quint64 repliesSent() const { return m_repliesSent; }

    // Start lists (SLR and SRP formats).
    QString startListReply(int eventSeqno, int roundSeqno, int heatSeqno, int requestField,
                           bool srpFormat);
    // Competitor look-up (IDM and IRQ formats, "AMB" for IRQ when ambiguous).
    QString competitorReply(quint32 competitorNumber, const QString &genderHint, bool irqFormat);

    // Schedule list and the steps through it.
    QString scheduleReply();
    // A step through the schedule: the first or last heat, or the one before
    // or after the current heat.
    enum class ScheduleStep { First, Last, Previous, Next };
    // The start list (SRP format) of the heat a step reaches, "NOK" when there
    // is none: one statement finds the heat and its participants.
    QString scheduleStepReply(ScheduleStep step, int currentEvent = 0, int currentRound = 0,
                              int currentHeat = 0);

    // Keeps every results message in the journal file at filePath before
    // storing it, and stores later what could not be stored at once: at
    // start-up, when replayJournalSoon() is called, and on a timer while
    // anything waits. The journal is a child of the engine and moves with it
    // to another thread; its file is opened on the engine's thread. Called
    // from another thread, it takes effect once the engine's thread runs.
    void useJournal(const QString &filePath);
    ResultsJournal *journal() const { return m_journal; }
    // The answer to the request being handled leaves the bridge only before
    // this; a heat stored for a request answered too late counts as not
    // answered (its identical resend is the same heat).
    void setReplyDeadline(const QDeadlineTimer &deadline) { m_replyDeadline = deadline; }
    // The database the engine's connection goes to: results arriving now
    // belong to it, and only results kept for it are replayed.
    void useDatabase(const DatabaseIdentity &database);

    // Results of one heat ("REM": fromFinishLynx false, "RFL": true), kept in
    // the journal first. True when the heat is in the database: its
    // transaction committed (results, lanes and notice; lines whose bib
    // matches nobody or that the database refused are left out, never
    // replayed), or it is an identical copy of results the bridge had already
    // stored on its own. False when the data is not valid, no competition is
    // chosen, the heat does not exist, the database refused every line, or it
    // waits in the journal to be stored later. source names where they came
    // from in the operator's lines ("100m-heat2.lif"); empty for the serial
    // line.
    bool storeResults(const QString &data, bool fromFinishLynx, const QString &source = {});

    // Notice for the other programs that the timing system moved to a heat of
    // the current competition; true when the notice was written.
    bool announceNextEvent(const QString &data);

    // The first pause of the replay timer after a failed attempt, and the
    // longest it grows to while the server stays away.
    static constexpr int kFirstReplayPauseMs = 2000;
    static constexpr int kLongestReplayPauseMs = 30000;
    // An answer with less time than this left before its deadline may miss it.
    static constexpr int kAnswerMarginMs = 1000;

public Q_SLOTS:
    // Dispatches one framed request packet (0x01 ... 0x04).
    void onHytekCommand(const QByteArray &command);
    // The replyNumber-th reply (see repliesSent()) and those before it are on
    // the serial line.
    void replyWritten(quint64 replyNumber);
    // Stores what waits in the journal, oldest first, stopping at the first
    // message the database cannot take now.
    void replayJournal();
    // The database connection was made again (another server chosen, the
    // server back): replay as soon as the engine is free, from a short pause.
    void replayJournalSoon();

Q_SIGNALS:
    void replyPacket(const QByteArray &packet);
    // A known request (its three-letter code) has been answered, or needed no answer.
    void commandHandled(const QString &command);
    // What came of a command, in one line for the operator ("Start list
    // 3/1/2 sent, 8 runners", "Results 1/1/2: bib 99 matches nobody").
    void commandOutcome(const TranslatableText &text, ActivitySeverity severity);

    // For the operator's view; all emitted on the engine's thread.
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
    // "3/1/2": a heat named as the operator reads it in the activity list.
    static QString heatText(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber);

    // When a heat source found several heats with the numbers asked for: a
    // warning for the operator and in the log, naming them and the one used.
    // what: the operation and heat ("Start list 3/1/2").
    void reportAmbiguousHeat(const TranslatableText &what, const QVariant &candidateCount, const QVariant &candidateHeats);
    // Runs the start-list statement over a heat source (see HeatLookup) and
    // builds the reply; "NOK" when the source finds no heat. askedFor names
    // the heat asked for in the operator's line, empty for a step.
    QString startListFrom(const QString &heatSource, const QVariantList &values, int requestField,
                          bool srpFormat, const QString &askedFor = {});
    enum class EntryProgress { Finished, HeatMissing, Waiting, Replaced, Absorbed, Refused };
    EntryProgress settleEntry(JournalEntry &entry, const HeatResults &results, bool onArrival);
    EntryProgress storeEntry(JournalEntry &entry, const HeatResults &results, bool onArrival);
    bool resolveTransaction(JournalEntry &entry, bool onArrival);
    void reportForgottenTransaction(const JournalEntry &entry);
    void resolveOlderCopies(const JournalEntry &entry);
    bool hasOlderCommitting(const JournalEntry &entry) const;
    void finishCommitted(JournalEntry &entry, bool onArrival);
    void takeOverAbsorbing(JournalEntry &entry, bool onArrival);
    void keepRefusalReasons(qint64 entryId, const PreparedCommit &prepared);
    void answeredAsStored(qint64 entryId);
    bool belongsToCurrentDatabase(JournalEntry &entry);
    void saveEntry(const JournalEntry &entry);
    void reportArrival(const JournalEntry &entry, EntryProgress progress, const TranslatableText &heatName);
    void reportStored(const JournalEntry &entry);
    void reportDecidedLines(const JournalEntry &entry, const QList<ResultLineState> &before);
    void afterStoring(bool reachedDatabase);
    void publishWaitingCount();

    const CompetitionSelection *m_selection = nullptr;
    StatementRunner *m_runner = nullptr;
    ResultsJournal *m_journal = nullptr;  // child, or none
    QTimer *m_replayTimer = nullptr;      // child, single shot
    quint64 m_repliesSent = 0;
    // Journal entries answered as stored, with the number of their answer,
    // until the answer is on the line.
    QList<QPair<qint64, quint64>> m_answeredAsStored;
    QDeadlineTimer m_replyDeadline{QDeadlineTimer::Forever};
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
