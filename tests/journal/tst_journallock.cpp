// The lock that keeps one process per results journal: taken, refused while
// held, taken over from a process that is gone, and refused with a reason
// when the journal cannot be written. The tests run as root, so the failures
// are ones that permission bits do not make: files and folders in the way.

#include "journal/journallock.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include "anotheruser.h"

#include <cstdio>
#endif

namespace {

// The process id on the first line of a lock file, 0 when there is none.
qint64 pidInLockFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The id of a process that has ended and been reaped: nobody runs under it.
// This suite itself, run to list its cases, which ends at once: a process
// of this system that has surely ended (no "sleep" to borrow on Windows).
qint64 idOfAnEndedProcess()
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    if (!process.waitForStarted(10000))
        return 0;
    // Known until QProcess has seen it end.
    const qint64 pid = process.processId();
    if (!process.waitForFinished(30000))
        return 0;
    return pid;
}

} // namespace

class TestJournalLock final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void takesTheLockAndMakesTheFolder();
    void secondLockOnTheJournalIsRefusedNamingTheHolderUntilItIsReleased();
    void holderOfAnotherUserIsInUse_data();
    void holderOfAnotherUserIsInUse();
    void lockLeftBehindIsTakenOver_data();
    void lockLeftBehindIsTakenOver();
    void journalThatCannotBeWrittenIsRefusedWithTheReason_data();
    void journalThatCannotBeWrittenIsRefusedWithTheReason();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJournalLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestJournalLock::takesTheLockAndMakesTheFolder()
{
    const QString journal = m_dir->filePath(QStringLiteral("new/folder/results-journal.sqlite"));
    {
        JournalLock lock(journal);
        QCOMPARE(lock.take(), JournalLock::Outcome::Held);
        QVERIFY(lock.isHeld());
        QVERIFY(lock.failure().isEmpty());
        QCOMPARE(lock.journalPath(), journal);
        QCOMPARE(lock.lockFilePath(), journal + QStringLiteral(".lock"));
        QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("new/folder"))).isDir());
        QCOMPARE(pidInLockFile(lock.lockFilePath()), QCoreApplication::applicationPid());
    }
    QVERIFY(!QFileInfo::exists(journal + QStringLiteral(".lock")));
}

void TestJournalLock::secondLockOnTheJournalIsRefusedNamingTheHolderUntilItIsReleased()
{
    const QString journal = m_dir->filePath(QStringLiteral("results-journal.sqlite"));
    auto first = std::make_unique<JournalLock>(journal);
    QCOMPARE(first->take(), JournalLock::Outcome::Held);

    JournalLock second(journal);
    QCOMPARE(second.take(), JournalLock::Outcome::InUse);
    QVERIFY(!second.isHeld());
    QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
    QCOMPARE(second.holderHost(), Files::lockFileHostName());
    QCOMPARE(second.failure(), QStringLiteral("results journal %1 is in use by process %2 (host %3)")
                                   .arg(journal, QString::number(QCoreApplication::applicationPid()),
                                        Files::lockFileHostName()));
    // Refused, it leaves the holder's lock alone.
    QCOMPARE(pidInLockFile(journal + QStringLiteral(".lock")), QCoreApplication::applicationPid());
    QVERIFY(first->isHeld());

    first.reset();
    QCOMPARE(second.take(), JournalLock::Outcome::Held);
    QVERIFY(second.failure().isEmpty());
}

// The service runs as a user of its own, in a sandbox that hides the other
// users' processes: a window of another user that holds the journal must
// not look gone to it.
void TestJournalLock::holderOfAnotherUserIsInUse_data()
{
    QTest::addColumn<bool>("processesHidden");
    QTest::newRow("holder we may not signal") << false;
    QTest::newRow("holder hidden from our /proc") << true;
}

void TestJournalLock::holderOfAnotherUserIsInUse()
{
#ifdef Q_OS_WIN
    QSKIP("another user's process is made with fork and setuid");
#else
    QFETCH(bool, processesHidden);
    const QString journal = m_dir->filePath(QStringLiteral("results-journal.sqlite"));
    JournalLock holder(journal);
    QCOMPARE(holder.take(), JournalLock::Outcome::Held);
    // The other user may look into the folder and read the lock, as in a
    // folder both use.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(m_dir->path(), everyone));
    QVERIFY(QFile::setPermissions(holder.lockFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                              | QFile::ReadOther));

    const qint64 self = QCoreApplication::applicationPid();
    const AnotherUser::Answer inUse = AnotherUser::ask(processesHidden, [&journal, self] {
        JournalLock lock(journal);
        const bool refused = lock.take() == JournalLock::Outcome::InUse && lock.holderPid() == self;
        if (!refused)
            std::fprintf(stderr, "%s\n", qPrintable(lock.failure()));
        return refused;
    });
    if (inUse == AnotherUser::Answer::CannotBeMade)
        QSKIP("a process of another user takes root, and a hidden /proc a kernel with hidepid=invisible");
    QCOMPARE(inUse, AnotherUser::Answer::Yes);
    QVERIFY(holder.isHeld());
    QCOMPARE(pidInLockFile(holder.lockFilePath()), self);
#endif
}

void TestJournalLock::lockLeftBehindIsTakenOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("lock of a process that has ended") << QStringLiteral("ended");
    // After a restart of the machine the number may belong to anything.
    QTest::newRow("lock whose process id now runs another program") << QStringLiteral("reused");
    QTest::newRow("empty lock file: its writer died before writing") << QStringLiteral("empty");
}

void TestJournalLock::lockLeftBehindIsTakenOver()
{
    QFETCH(QString, kind);
    const QString journal = m_dir->filePath(QStringLiteral("results-journal.sqlite"));
    const QString lockFile = journal + QStringLiteral(".lock");
    QByteArray contents;
    if (kind == QLatin1String("ended")) {
        const qint64 ended = idOfAnEndedProcess();
        QVERIFY(ended > 0);
        contents = QByteArray::number(ended) + "\nvelmora-hytek\n" + Files::lockFileHostName().toUtf8() + '\n';
    } else if (kind == QLatin1String("reused")) {
        contents = QByteArray::number(QCoreApplication::applicationPid()) + "\nvelmora-hytek\n"
            + Files::lockFileHostName().toUtf8() + '\n';
    }
    QVERIFY(writeFile(lockFile, contents));

    JournalLock lock(journal);
    QCOMPARE(lock.take(), JournalLock::Outcome::Held);
    QCOMPARE(pidInLockFile(lockFile), QCoreApplication::applicationPid());
}

void TestJournalLock::journalThatCannotBeWrittenIsRefusedWithTheReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("journal"); // in the test's folder
    QTest::addColumn<QString>("reason");  // after "cannot be used: ", the folder's path as %1

    QTest::newRow("journal's folder is a file")
        << QStringLiteral("file") << QStringLiteral("a-file/results-journal.sqlite")
        << QStringLiteral("%1/a-file is not a folder");
    QTest::newRow("journal's folder would be made below a file")
        << QStringLiteral("file") << QStringLiteral("a-file/sub/results-journal.sqlite")
        << QStringLiteral("the folder %1/a-file/sub cannot be made (");
    QTest::newRow("journal is a folder")
        << QStringLiteral("journal folder") << QStringLiteral("results-journal.sqlite")
        << QStringLiteral("%1/results-journal.sqlite is a folder, not a file");
    QTest::newRow("journal's write-ahead log is a folder")
        << QStringLiteral("log folder") << QStringLiteral("results-journal.sqlite")
        << QStringLiteral("%1/results-journal.sqlite-wal is a folder, not a file");
    QTest::newRow("lock file is a folder")
        << QStringLiteral("lock folder") << QStringLiteral("results-journal.sqlite")
        << QStringLiteral("its lock file %1/results-journal.sqlite.lock names no process");
}

void TestJournalLock::journalThatCannotBeWrittenIsRefusedWithTheReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, journal);
    QFETCH(QString, reason);
    const QString base = m_dir->path();
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(base + QStringLiteral("/a-file"), "not a folder\n"));
    else if (kind == QLatin1String("journal folder"))
        QVERIFY(QDir(base).mkdir(QStringLiteral("results-journal.sqlite")));
    else if (kind == QLatin1String("log folder"))
        QVERIFY(QDir(base).mkdir(QStringLiteral("results-journal.sqlite-wal")));
    else if (kind == QLatin1String("lock folder"))
        QVERIFY(QDir(base).mkdir(QStringLiteral("results-journal.sqlite.lock")));

    const QString path = base + QLatin1Char('/') + journal;
    JournalLock lock(path);
    QCOMPARE(lock.take(), JournalLock::Outcome::Unusable);
    QVERIFY(!lock.isHeld());
    const QString expected = QStringLiteral("results journal %1 cannot be used: ").arg(path) + reason.arg(base);
    QVERIFY2(lock.failure().startsWith(expected), qPrintable(lock.failure()));
    // A journal nobody will use is not kept locked.
    QVERIFY(!QFileInfo(path + QStringLiteral(".lock")).isFile());
}

QTEST_GUILESS_MAIN(TestJournalLock)
#include "tst_journallock.moc"
