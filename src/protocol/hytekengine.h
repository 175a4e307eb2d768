#pragma once

#include "activityseverity.h"
#include "translatabletext.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "journal/journalentry.h"

class CompetitionSelection;
class ResultsStorage;
class StatementRunner;

// The meeting-management side of the Hytek protocol: takes framed request
// packets, answers them from the competition database and stores results.
// Replies leave through replyPacket(); whoever owns the serial line writes them.
class HytekEngine final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HytekEngine)

public:
    // Every statement goes through runner, which outlives the engine.
    // Results go to results, which outlives the engine; without one the
    // engine makes its own.
    HytekEngine(const CompetitionSelection *selection, StatementRunner *runner,
                ResultsStorage *results = nullptr, QObject *parent = nullptr);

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

    // The storage the engine hands results to: the one given at
    // construction, or its own.
    ResultsStorage *results() const { return m_results; }
    // The answer to the request being handled leaves the bridge only before
    // this; a heat stored for a request answered too late counts as not
    // answered (its identical resend is the same heat).
    void setReplyDeadline(const QDeadlineTimer &deadline) { m_replyDeadline = deadline; }

    // Results of one heat ("REM" or "RFL" data), handed to the results
    // storage; true when the heat is in the database (see ResultsStorage::store()).
    bool storeResults(const QString &data, ResultsOrigin origin);

    // Notice for the other programs that the timing system moved to a heat of
    // the current competition; true when the notice was written.
    bool announceNextEvent(const QString &data);

    // An answer with less time than this left before its deadline may miss it.
    static constexpr int kAnswerMarginMs = 1000;

public Q_SLOTS:
    // Dispatches one framed request packet (0x01 ... 0x04).
    void onHytekCommand(const QByteArray &command);
    // The replyNumber-th reply (see repliesSent()) and those before it are on
    // the serial line.
    void replyWritten(quint64 replyNumber);

Q_SIGNALS:
    void replyPacket(const QByteArray &packet);
    // A known request (its three-letter code) has been answered, or needed no answer.
    void commandHandled(const QString &command);
    // What came of a command, in one line for the operator ("Start list
    // 3/1/2 sent, 8 runners"); results say theirs through the storage.
    void commandOutcome(const TranslatableText &text, ActivitySeverity severity);

private:
    // Tells the results storage how the serial line's results are read.
    void readResultsOfTheLine();
    // When a heat source found several heats with the numbers asked for: a
    // warning for the operator and in the log, naming them and the one used.
    // what: the operation and heat ("Start list 3/1/2").
    void reportAmbiguousHeat(const TranslatableText &what, const QVariant &candidateCount, const QVariant &candidateHeats);
    // Runs the start-list statement over a heat source (see HeatLookup) and
    // builds the reply; "NOK" when the source finds no heat. askedFor names
    // the heat asked for in the operator's line, empty for a step.
    QString startListFrom(const QString &heatSource, const QVariantList &values, int requestField,
                          bool srpFormat, const QString &askedFor = {});

    const CompetitionSelection *m_selection = nullptr;
    StatementRunner *m_runner = nullptr;
    ResultsStorage *m_results = nullptr;
    quint64 m_repliesSent = 0;
    // Journal entries answered as stored, with the number of their answer,
    // until the answer is on the line.
    QList<QPair<qint64, quint64>> m_answeredAsStored;
    QDeadlineTimer m_replyDeadline{QDeadlineTimer::Forever};
};
