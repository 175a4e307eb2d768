#pragma once

#include "programsession.h"
#include "seasontargets.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QString>
#include <QTextStream>

#include <chrono>
#include <functional>
#include <optional>

class SerialLine;

// The timing system's side of the runs that send heats again (the kill run,
// the lost-answer run): heats of results sent as its operator sends them,
// their replies, and what the database holds of them in the end.

// Fisher-Yates with a seeded generator, so the order is the seed's alone.
template<typename T>
void shuffle(QList<T> &list, QRandomGenerator &random)
{
    for (qsizetype i = list.size() - 1; i > 0; --i)
        list.swapItemsAt(i, static_cast<qsizetype>(random.bounded(static_cast<quint32>(i + 1))));
}

struct SentHeat
{
    HeatTarget target;
    QByteArray replyCommand;   // "RER" for "REM", "ROK" for "RFL"
    QByteArray request;        // the same bytes each time it is sent
    int sends = 0;

    bool fromFinishLynx() const { return replyCommand == "ROK"; }
    QString name() const;
};

enum class Answer { Ok, Nok, None };

// Heats of the first competition, a third of them (as the seed picks) sent
// as "RFL", the others as "REM".
QList<SentHeat> sentHeats(const QList<HeatTarget> &targets, quint32 seed);

// The operator's order: every heat once in turn; a heat whose reply did not
// come, or came as "NOK", is sent again one to three heats later with the
// same data, until it was sent kMostSends times. The seed places the repeats.
class OperatorQueue final
{
public:
    // An operator gives up on a heat the program keeps refusing.
    static constexpr int kMostSends = 10;

    OperatorQueue(qsizetype heats, quint32 seed);

    bool isEmpty() const { return m_due.isEmpty(); }
    // The index of the heat to send next.
    qsizetype takeNext() { return m_due.takeFirst(); }
    // The heat at `index`, sent `sends` times so far, was answered so.
    void answered(qsizetype index, int sends, Answer answer);

private:
    QList<qsizetype> m_due;
    QRandomGenerator m_later;
};

// The reply to a results message. Anything else on the line (a late answer
// to a readiness probe) is passed over. `whileWaiting` is called every few
// milliseconds: no event loop runs in the bench.
Answer readAnswer(SerialLine &line, const SentHeat &heat, std::chrono::milliseconds timeout,
                  const std::function<void()> &whileWaiting);

// The program takes results once its line is open and its competition is
// chosen; named with --competition, that happens even while the database is
// away. `logOffset` marks where this start's output begins in its log.
bool waitUntilTakingResults(SerialLine &line, ProgramSession &session, qint64 logOffset, int competitionId,
                            const std::function<void()> &whileWaiting);

// Starts the program again as it was started last (same line, same journal)
// and waits until it takes results; false with the reason and the end of
// its log when it does not.
bool restartUntilTakingResults(SerialLine &line, ProgramSession &session, int competitionId,
                               const std::function<void()> &whileWaiting, QString *error);

// What was stored of one heat: result rows for each line sent (one line per
// participation) and the heat's notices.
struct HeatRows
{
    QList<int> rowsPerLine;
    int notices = 0;
};

// Removes the heats' results and notices, so only what a run stores is counted.
bool clearRowsOf(QSqlDatabase db, const QList<SentHeat> &heats, QString *error);
// The rows of each heat; nullopt while the database does not answer.
std::optional<QList<HeatRows>> storedRows(QSqlDatabase db, const QList<SentHeat> &heats);
// Every heat has its notice and a row for each line.
bool everythingIn(const QList<HeatRows> &heats);
bool sameRows(const std::optional<QList<HeatRows>> &a, const std::optional<QList<HeatRows>> &b);

using RowsReader = std::function<std::optional<QList<HeatRows>>()>;
// The rows once every heat is in, or as they are after `limit`.
std::optional<QList<HeatRows>> rowsOnceAllIn(const RowsReader &read, std::chrono::milliseconds limit);
// The rows once they have not changed for `quietFor` (at most `limit`).
std::optional<QList<HeatRows>> rowsOnceQuiet(const RowsReader &read, std::chrono::milliseconds quietFor,
                                             std::chrono::milliseconds limit);

struct HeatTally
{
    int heatsSent = 0;
    int linesSent = 0;
    int heatsStored = 0;        // with a notice
    int linesStored = 0;        // with a result row
    int duplicateNotices = 0;   // beyond one per heat
    int duplicateRows = 0;      // beyond one per line
    int heatsLost = 0;          // without a notice
    int linesLost = 0;          // without a result row

    bool clean() const
    {
        return heatsLost == 0 && linesLost == 0 && duplicateNotices == 0 && duplicateRows == 0;
    }
    HeatTally &operator+=(const HeatTally &other);
};

HeatTally tallyRows(const QList<HeatRows> &heats);

// The table: sent, stored, duplicates and lost, in heats and lines.
void printHeatTable(QTextStream &out, const HeatTally &tally);
