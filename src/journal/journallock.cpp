#include "journallock.h"

#include "platform/files.h"
#include "platform/processlist.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <filesystem>
#include <system_error>

namespace {

// Between a failed attempt and reading the holder's name the holder may end
// and remove its file; then the next attempt simply succeeds.
constexpr int kLockAttempts = 3;

QString absolute(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

} // namespace

JournalLock::JournalLock(const QString &journalPath)
    : m_journalPath(absolute(journalPath))
{
}

JournalLock::~JournalLock() = default;

JournalLock::Outcome JournalLock::take()
{
    if (m_outcome == Outcome::Held)
        return m_outcome;
    m_holderPid = 0;
    m_holderHost.clear();
    if (m_journalPath.isEmpty())
        return fail(Outcome::Unusable, QStringLiteral("no file is named"));
    if (const QString problem = folderProblem(); !problem.isEmpty())
        return fail(Outcome::Unusable, problem);
    if (const Outcome claimed = claimLockFile(); claimed != Outcome::Held)
        return claimed;
    if (const QString problem = journalFileProblem(); !problem.isEmpty()) {
        // Nobody will use this journal: a lock kept on it would only mislead.
        m_lock->unlock();
        return fail(Outcome::Unusable, problem);
    }
    m_failure.clear();
    m_outcome = Outcome::Held;
    return m_outcome;
}

JournalLock::Outcome JournalLock::claimLockFile()
{
    const QString folder = QFileInfo(m_journalPath).absolutePath();
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // A bridge holds its journal for days: only a holder that is gone makes
    // a lock stale, never its age.
    m_lock->setStaleLockTime(0);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (m_lock->tryLock(0))
            return Outcome::Held;
        switch (m_lock->error()) {
        case QLockFile::PermissionError:
            return fail(Outcome::Unusable, QStringLiteral("the folder %1 is not writable").arg(folder));
        case QLockFile::UnknownError:
            return fail(Outcome::Unusable, QStringLiteral("its lock file %1 cannot be written").arg(lockFilePath()));
        case QLockFile::NoError:
        case QLockFile::LockFailedError:
            break;
        }
        if (m_lock->getLockInfo(&m_holderPid, &m_holderHost, nullptr)) {
            // Qt takes over the lock of a holder that has ended; one it could
            // not take over lies on a filesystem that cannot be written.
            if (m_holderHost == Files::lockFileHostName() && !ProcessList::isRunning(m_holderPid))
                return fail(Outcome::Unusable,
                            QStringLiteral("its lock file %1, left by process %2 which has ended, cannot be removed")
                                .arg(lockFilePath(), QString::number(m_holderPid)));
            const QString holder = m_holderHost.isEmpty()
                ? QStringLiteral("process %1").arg(m_holderPid)
                : QStringLiteral("process %1 (host %2)").arg(QString::number(m_holderPid), m_holderHost);
            return fail(Outcome::InUse, holder);
        }
        // A lock file that names nobody: its writer died before it wrote, or
        // it is being written right now. Qt removes it only when no running
        // process holds it.
        m_lock->removeStaleLockFile();
    }
    return fail(Outcome::Unusable,
                QStringLiteral("its lock file %1 names no process and cannot be removed").arg(lockFilePath()));
}

JournalLock::Outcome JournalLock::fail(Outcome outcome, const QString &why)
{
    m_outcome = outcome;
    m_failure = outcome == Outcome::InUse
        ? QStringLiteral("results journal %1 is in use by %2").arg(m_journalPath, why)
        : QStringLiteral("results journal %1 cannot be used: %2").arg(m_journalPath, why);
    return outcome;
}

QString JournalLock::folderProblem() const
{
    const QString folder = QFileInfo(m_journalPath).absolutePath();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) {
        return QStringLiteral("the folder %1 cannot be made (%2)")
            .arg(folder, QString::fromLocal8Bit(error.message().c_str()));
    }
    return {};
}

// The journal and its write-ahead log files, where they exist already, must
// open for writing: SQLite would otherwise fall back to reading only and
// fail at the first results message.
QString JournalLock::journalFileProblem() const
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = m_journalPath + suffix;
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (info.isDir())
            return QStringLiteral("%1 is a folder, not a file").arg(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return QStringLiteral("%1 cannot be opened for writing (%2)").arg(path, file.errorString());
    }
    return {};
}
