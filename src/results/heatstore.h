#pragma once

#include "heatresults.h"
#include "journal/journalentry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class StatementRunner;

// What came of one attempt to store a heat's results.
enum class HeatStoreOutcome {
    Committed,          // results, lanes and notice are in the database
    HeatMissing,        // the heat does not exist in the competition; nothing written
    NotStored,          // nothing committed: the database could not take it now
    OutcomeUnknown,     // COMMIT was sent but its answer did not come: ask transactionStatus()
    EveryResultRefused, // the database refused every result due; nothing written
};

// How the lines go in: all in one statement, or line after line in
// savepoints, so a line whose database function raises does not take the
// others with it.
enum class StoreWay { AllAtOnce, LineByLine };

// What a transaction is about to commit: the server's id of the transaction,
// the heat's id, what each line becomes, and why the database refused what
// it refused (the server's own words).
struct PreparedCommit
{
    QString transactionId;
    int heatId = 0;
    QList<ResultLineState> lines;
    QHash<qsizetype, QString> refusals; // line position -> the server's message
    QString lanesRefused;               // not empty: the lanes were refused, this is why
};

struct HeatStoreAttempt
{
    HeatStoreOutcome outcome = HeatStoreOutcome::NotStored;
    // What the lines became (also when every result was refused).
    PreparedCommit prepared;
};

// Stores the lines due (Waiting: result and lane; LaneWaiting: the lane) of
// the heat named by the message in the competition, and the notice for the
// other programs, in one transaction: all or nothing. The results go in
// first, the lanes after them in a statement of their own; lanes the
// database refuses do not take the results with them (stored again without
// lanes). beforeCommit gets the transaction's id and what it will commit,
// and must make it durable before it returns; the COMMIT follows. A heat
// takes BEGIN, one statement, one for the lanes when it has any, and COMMIT;
// when a line's function raises, the heat is stored line by line. When the
// database refuses every result due, nothing is committed.
HeatStoreAttempt storeHeatResults(StatementRunner &db, int competitionId, const HeatResults &results,
                                  const QList<ResultLineState> &states,
                                  const std::function<void(const PreparedCommit &)> &beforeCommit,
                                  StoreWay way = StoreWay::AllAtOnce);

// Whether the transaction of that id (of the heat of that id) committed,
// as the server knows it.
enum class TransactionStatus {
    Committed,
    Aborted,    // rolled back, or never on this server (a server set up anew)
    InProgress, // still open on the server (a connection it has not yet noticed is gone)
    Unknown,    // the server could not be asked
    // So old that the server no longer tells, and no notice of it is left:
    // it may have committed. Never stored again on that guess.
    Forgotten,
};
TransactionStatus transactionStatus(StatementRunner &db, const QString &transactionId, int heatId);
