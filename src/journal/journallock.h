#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QLockFile;

// One process per results journal file. Two bridges writing one journal
// would replay each other's waiting heats, so the journal is claimed with a
// lock file beside it ("<journal>.lock") for as long as this object lives.
// A lock left behind by a process that is gone (a crash, a kill) is taken
// over; one whose holder still runs never is, however old it is.
//
// Taking the lock also makes the journal's folder and checks that the
// journal can be written there, so that a journal that would fail on the
// first results message fails at start-up instead, with a reason an operator
// can act on.
class JournalLock final
{
public:
    enum class Outcome {
        NotTried,
        Held,     // this process owns the journal
        InUse,    // another running process holds the lock
        Unusable, // the folder, the lock file or the journal cannot be written
    };

    explicit JournalLock(const QString &journalPath);
    ~JournalLock();

    Outcome take();
    Outcome outcome() const { return m_outcome; }
    bool isHeld() const { return m_outcome == Outcome::Held; }

    // Absolute paths.
    QString journalPath() const { return m_journalPath; }
    QString lockFilePath() const { return m_journalPath + QStringLiteral(".lock"); }

    // With InUse: the holder's process id and host name.
    qint64 holderPid() const { return m_holderPid; }
    QString holderHost() const { return m_holderHost; }
    // Why the journal is not ours, naming it; empty while held.
    QString failure() const { return m_failure; }

private:
    Q_DISABLE_COPY_MOVE(JournalLock)

    Outcome claimLockFile();
    Outcome fail(Outcome outcome, const QString &why);
    QString folderProblem() const;
    QString journalFileProblem() const;

    QString m_journalPath;
    std::unique_ptr<QLockFile> m_lock;
    Outcome m_outcome = Outcome::NotTried;
    qint64 m_holderPid = 0;
    QString m_holderHost;
    QString m_failure;
};
