#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Where a heat's results came from. Each link reads its own format; the
// journal keeps which one, so that what it keeps is read again the same way.
enum class ResultsOrigin {
    SetResults,        // "REM" on the serial line
    FinishLynxResults, // "RFL" on the serial line
    ResultsFile,       // a results file (.lif) in the Lynx folder
};

// The origin as the journal file spells it ("REM", "RFL", "LIF"), and back;
// nothing for a name this version does not know.
QString originName(ResultsOrigin origin);
std::optional<ResultsOrigin> originNamed(const QString &name);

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

// One results message as it arrived, and how far it got.
struct JournalEntry
{
    qint64 id = 0;                // this run's number for it, 0 until recorded
    QDateTime arrived;            // UTC
    ResultsOrigin origin = ResultsOrigin::SetResults;
    // Exactly as it arrived (a packet's data, a file's bytes): read again on
    // replay, and compared byte for byte with a copy sent again.
    QByteArray content;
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
    // The same heat sent again unchanged, from the same link.
    bool sameSending(const JournalEntry &other) const
    {
        return origin == other.origin && content == other.content && sameHeat(other);
    }
};
