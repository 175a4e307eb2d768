#include "journal/resultsjournal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

// The journal file as the bridge leaves it between runs: what survives a
// new start, what is pruned, and a file that is
// damaged, deleted, replaced or cannot be written, a damaged write-ahead log
// after a crash, and a disk that fills up.
class TestResultsJournal final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void entryOutlivesTheJournalObject();
    void finishedEntriesArePrunedAfterNinetyDays();
    void fileThatIsNoDatabaseIsMovedAsideAndTheOperatorTold();
    void waitingEntriesOfADamagedFileAreCarriedIntoTheNewOne();
    void fileDeletedWhileInUseIsMadeAnewWithWhatWaits();
    void fileGoneWhileHeatsWaitIsMadeAnewWithoutAWrite_data();
    void fileGoneWhileHeatsWaitIsMadeAnewWithoutAWrite();
    void damagedWriteAheadLogAfterACrash_data();
    void damagedWriteAheadLogAfterACrash();
    void unwritableFolderHoldsEntriesInMemoryUntilItIsBack();
    void fullDiskIsSaidOncePerChangeAndWrittenOnceThereIsRoom();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("journal/results.sqlite")); }
    static JournalEntry entryOf(int competition, quint32 heat, const QString &data, int lines);
    // Records heats 1..count, each waiting; "heat N" is their data.
    static void recordWaiting(ResultsJournal &journal, int count);
    static QStringList pendingData(ResultsJournal &journal);

    QTemporaryDir m_dir;
};

void TestResultsJournal::init()
{
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

JournalEntry TestResultsJournal::entryOf(int competition, quint32 heat, const QString &data, int lines)
{
    JournalEntry entry;
    entry.origin = ResultsOrigin::SetResults;
    entry.content = data.toLatin1();
    entry.competitionId = competition;
    entry.eventNumber = 3;
    entry.roundNumber = 1;
    entry.heatNumber = heat;
    entry.lines = QList<ResultLineState>(lines, ResultLineState::Waiting);
    return entry;
}

void TestResultsJournal::recordWaiting(ResultsJournal &journal, int count)
{
    for (int heat = 1; heat <= count; ++heat) {
        JournalEntry entry = entryOf(1, quint32(heat), QStringLiteral("heat %1").arg(heat), 2);
        journal.record(entry);
    }
}

QStringList TestResultsJournal::pendingData(ResultsJournal &journal)
{
    QStringList data;
    for (const JournalEntry &entry : journal.pendingEntries())
        data << QString::fromLatin1(entry.content);
    return data;
}

void TestResultsJournal::entryOutlivesTheJournalObject()
{
    // Every Latin-1 byte the serial line can carry, control characters included.
    QString data = QStringLiteral("3,1,2,x,x,+0.8M/S,x\r");
    for (int byte = 1; byte < 256; ++byte)
        data += QChar(byte);
    JournalEntry entry = entryOf(7, 2, data, 3);
    entry.database = {QStringLiteral("10.0.0.5"), 5433, QStringLiteral("velmora"), QStringLiteral("Stadium")};
    {
        ResultsJournal journal(path());
        journal.record(entry);
        QVERIFY(entry.id != 0);
        // About to commit: the transaction's id and what it commits are on disk first.
        entry.state = EntryState::Committing;
        entry.transactionId = QStringLiteral("4294967301");
        entry.heatId = 57;
        entry.committedLines = {ResultLineState::Stored, ResultLineState::Unmatched, ResultLineState::Refused};
        entry.answerWasNotStored = true;
        journal.save(entry);
        QCOMPARE(journal.heldInMemoryCount(), 0);
    }

    ResultsJournal reopened(path());
    const QList<JournalEntry> pending = reopened.pendingEntries();
    QCOMPARE(pending.size(), 1);
    const JournalEntry &kept = pending.first();
    QCOMPARE(kept.content, data.toLatin1());
    QCOMPARE(kept.origin, ResultsOrigin::SetResults);
    QCOMPARE(kept.competitionId, 7);
    QVERIFY(kept.database.sameDatabase(entry.database));
    QCOMPARE(kept.database.describe(), QStringLiteral("Stadium"));
    QCOMPARE(kept.state, EntryState::Committing);
    QCOMPARE(kept.transactionId, entry.transactionId);
    QCOMPARE(kept.heatId, 57);
    QCOMPARE(kept.heatNumber, 2u);
    QCOMPARE(kept.lines, entry.lines);
    QCOMPARE(kept.committedLines, entry.committedLines);
    QVERIFY(kept.answerWasNotStored);
    QVERIFY(qAbs(kept.arrived.secsTo(QDateTime::currentDateTimeUtc())) < 60);

}

void TestResultsJournal::finishedEntriesArePrunedAfterNinetyDays()
{
    {
        ResultsJournal journal(path());
        const auto add = [&journal](const QString &data, int daysAgo, bool finished) {
            JournalEntry entry = entryOf(1, static_cast<quint32>(daysAgo), data, 1);
            entry.arrived = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
            journal.record(entry);
            if (finished) {
                entry.heatId = 9;
                entry.lines = {ResultLineState::Stored};
                entry.state = EntryState::Done;
                journal.save(entry);
            }
        };
        add(QStringLiteral("stored 91 days ago"), 91, true);
        add(QStringLiteral("stored 89 days ago"), 89, true);
        add(QStringLiteral("waiting for 120 days"), 120, false);
    }

    // Pruned when the journal is opened again.
    ResultsJournal reopened(path());
    QCOMPARE(reopened.pendingEntries().size(), 1);
    QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
    look.setDatabaseName(path());
    QVERIFY(look.open());
    QSqlQuery query(look);
    QVERIFY(query.exec(QStringLiteral("SELECT CAST(data AS TEXT) FROM entries ORDER BY id")));
    QStringList kept;
    while (query.next())
        kept << query.value(0).toString();
    QCOMPARE(kept, (QStringList{QStringLiteral("stored 89 days ago"), QStringLiteral("waiting for 120 days")}));
    query.finish();
    look.close();
    look = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
}

void TestResultsJournal::fileThatIsNoDatabaseIsMovedAsideAndTheOperatorTold()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QFile damaged(path());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    const QByteArray garbage = QByteArray("this is no database file, ").repeated(400);
    damaged.write(garbage);
    damaged.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved aside as .*\\.damaged-\\d{8}-\\d{6}")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
    ResultsJournal journal(path());
    QSignalSpy problems(&journal, &ResultsJournal::problem);
    JournalEntry entry = entryOf(1, 2, QStringLiteral("after the damage"), 1);
    journal.record(entry);
    QCOMPARE(journal.pendingEntries().size(), 1);
    QCOMPARE(journal.heldInMemoryCount(), 0);
    QCOMPARE(problems.size(), 1);
    QVERIFY(problems.first().first().value<TranslatableText>().source().contains(QStringLiteral("could not be read")));

    const QStringList aside = QDir(QFileInfo(path()).absolutePath())
                                  .entryList({QStringLiteral("results.sqlite.damaged-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
}

void TestResultsJournal::waitingEntriesOfADamagedFileAreCarriedIntoTheNewOne()
{
    {
        ResultsJournal journal(path());
        for (quint32 heat = 1; heat <= 3; ++heat) {
            JournalEntry entry = entryOf(1, heat, QStringLiteral("heat %1").arg(heat), 2);
            journal.record(entry);
        }
    }
    // Damage the index the journal looks entries up by: the rows stay readable.
    int indexPage = 0;
    int pageSize = 0;
    {
        QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        look.setDatabaseName(path());
        QVERIFY(look.open());
        QSqlQuery query(look);
        QVERIFY(query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        QVERIFY(query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'entries_by_state'")));
        QVERIFY(query.next());
        indexPage = query.value(0).toInt();
        QVERIFY(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
        pageSize = query.value(0).toInt();
        query.finish();
        look.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(qint64(indexPage - 1) * pageSize));
    file.write(QByteArray(pageSize, '\x7f'));
    file.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved aside as")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("3 waiting heats recovered")));
    ResultsJournal journal(path());
    QSignalSpy problems(&journal, &ResultsJournal::problem);
    const QList<JournalEntry> recovered = journal.pendingEntries();
    QCOMPARE(recovered.size(), 3);
    QCOMPARE(recovered.last().content, QByteArray("heat 3"));
    QCOMPARE(problems.size(), 1);
    QCOMPARE(journal.heldInMemoryCount(), 0);

    ResultsJournal reopened(path());
    QCOMPARE(reopened.pendingEntries().size(), 3);
}

void TestResultsJournal::fileDeletedWhileInUseIsMadeAnewWithWhatWaits()
{
    ResultsJournal journal(path());
    QSignalSpy problems(&journal, &ResultsJournal::problem);
    JournalEntry first = entryOf(1, 1, QStringLiteral("before"), 1);
    journal.record(first);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path() + suffix);
#ifdef Q_OS_WIN
    // Windows refuses to delete a file that SQLite holds open: there the
    // journal's file cannot go away under it this way.
    if (QFileInfo::exists(path()))
        QSKIP("Windows does not delete a file SQLite holds open");
#endif

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("removed or replaced while in use")));
    JournalEntry second = entryOf(1, 2, QStringLiteral("after"), 1);
    journal.record(second);
    QCOMPARE(problems.size(), 1);
    QVERIFY(QFileInfo::exists(path()));
    QCOMPARE(journal.heldInMemoryCount(), 0);

    ResultsJournal reopened(path());
    const QList<JournalEntry> pending = reopened.pendingEntries();
    QCOMPARE(pending.size(), 2);
    QCOMPARE(pending.first().content, QByteArray("before"));
}

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

void TestResultsJournal::fileGoneWhileHeatsWaitIsMadeAnewWithoutAWrite_data()
{
    QTest::addColumn<QStringList>("removed"); // suffixes of the files taken away
    QTest::addColumn<bool>("replaced");       // another file put in its place

    const QStringList all{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    QTest::newRow("file and its logs deleted") << all << false;
    QTest::newRow("file deleted, its logs left") << QStringList{QString()} << false;
    QTest::newRow("file replaced by another") << QStringList{} << true;
}

// Nothing arrives and nothing is written while the heats wait (the database
// is away): the journal notices on its own, writes them into a new file and
// says so, so that a restart finds them.
void TestResultsJournal::fileGoneWhileHeatsWaitIsMadeAnewWithoutAWrite()
{
    QFETCH(QStringList, removed);
    QFETCH(bool, replaced);
    ResultsJournal journal(path());
    QSignalSpy problems(&journal, &ResultsJournal::problem);
    recordWaiting(journal, 3);
    // Stored and answered: it absorbs the timing system's identical resend.
    JournalEntry stored = entryOf(1, 4, QStringLiteral("stored"), 1);
    journal.record(stored);
    stored.state = EntryState::Done;
    stored.absorbsResend = true;
    journal.save(stored);

    for (const QString &suffix : removed)
        QFile::remove(path() + suffix);
    const QByteArray replacement("another file put where the journal was");
    if (replaced) {
        QFile other(path() + QStringLiteral(".new"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(replacement);
        other.close();
        // As a copy or a restore puts a file in place: a new file renamed over it.
        const bool renamed = std::rename(QFile::encodeName(other.fileName()).constData(),
                                         QFile::encodeName(path()).constData())
            == 0;
#ifdef Q_OS_WIN
        if (!renamed)
            QSKIP("Windows does not replace a file SQLite holds open");
#endif
        QVERIFY(renamed);
    }
#ifdef Q_OS_WIN
    if (!replaced && QFileInfo::exists(path()))
        QSKIP("Windows does not delete a file SQLite holds open");
#endif

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("removed or replaced while in use: made "
                                                                         "anew with the 3 heats still waiting")));
    if (replaced)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved aside as .*\\.replaced-")));
    QVERIFY(problems.wait(10 * ResultsJournal::kWatchIntervalMs));
    QCOMPARE(problems.size(), 1);
    QVERIFY(problems.first().first().value<TranslatableText>().source().contains(QStringLiteral("removed or replaced")));
    QCOMPARE(journal.heldInMemoryCount(), 0);

    // What a start after a crash finds.
    const QStringList waiting{QStringLiteral("heat 1"), QStringLiteral("heat 2"), QStringLiteral("heat 3")};
    ResultsJournal restarted(path());
    QCOMPARE(pendingData(restarted), waiting);
    // The stored heat that takes a copy sent again came along too.
    const QList<JournalEntry> kept = restarted.entries();
    QVERIFY(std::any_of(kept.cbegin(), kept.cend(), [](const JournalEntry &entry) {
        return entry.content == "stored" && entry.state == EntryState::Done && entry.absorbsResend;
    }));
    if (replaced) {
        // The logs at its name went along with it.
        const QDir folder(QFileInfo(path()).absolutePath());
        const QStringList aside = folder.entryList({QStringLiteral("results.sqlite.replaced-*")}, QDir::Files)
                                      .filter(QRegularExpression(QStringLiteral("\\d$")));
        QCOMPARE(aside.size(), 1);
        QCOMPARE(contentsOf(folder.filePath(aside.first())), replacement);
    }
}

void TestResultsJournal::damagedWriteAheadLogAfterACrash_data()
{
    QTest::addColumn<bool>("checkpointed"); // the journal got to checkpoint before the crash
    QTest::addColumn<qint64>("damageAt");   // where garbage goes into the log; -1: nowhere
    QTest::addColumn<bool>("keptAside");    // the files copied aside and the operator told
    QTest::addColumn<int>("waiting");       // heats waiting after the start

    // The log's header is 32 bytes, each frame's 24, then its page.
    QTest::newRow("checkpointed, the log's header damaged: nothing lost") << true << qint64(0) << false << 3;
    QTest::newRow("not checkpointed, log intact: replayed") << false << qint64(-1) << false << 3;
    QTest::newRow("not checkpointed, the log's header damaged: kept aside and said")
        << false << qint64(0) << true << 0;
    QTest::newRow("not checkpointed, the log's first page damaged: kept aside and said")
        << false << qint64(32 + 24 + 100) << true << 0;
}

// The process dies (the files as it left them are copied while the journal
// is open) and the log is damaged before the next start. What was
// checkpointed survives in the file itself; a log that SQLite would drop
// with transactions in it is kept aside with its file, and the operator told.
void TestResultsJournal::damagedWriteAheadLogAfterACrash()
{
    QFETCH(bool, checkpointed);
    QFETCH(qint64, damageAt);
    QFETCH(bool, keptAside);
    QFETCH(int, waiting);
    const QString crashed = m_dir.filePath(QStringLiteral("crashed/results.sqlite"));
    QVERIFY(QDir().mkpath(QFileInfo(crashed).absolutePath()));
    const QString log = QStringLiteral("-wal");
    {
        ResultsJournal journal(path());
        recordWaiting(journal, 3);
        if (checkpointed)
            QTRY_COMPARE(QFileInfo(path() + log).size(), 0);
        else
            QVERIFY(QFileInfo(path() + log).size() > 32);
        QVERIFY(copyFile(path(), crashed));
        QVERIFY(copyFile(path() + log, crashed + log));
    }
    if (damageAt >= 0) {
        QFile damaged(crashed + log);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(damageAt));
        damaged.write(QByteArray("garbage!").repeated(4));
    }
    const QByteArray fileAsLeft = contentsOf(crashed);
    const QByteArray logAsLeft = contentsOf(crashed + log);

    if (keptAside)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("write-ahead log is damaged")));
    ResultsJournal restarted(crashed);
    QSignalSpy problems(&restarted, &ResultsJournal::problem);
    QCOMPARE(restarted.pendingEntries().size(), waiting);
    QCOMPARE(problems.size(), keptAside ? 1 : 0);
    const QDir folder(QFileInfo(crashed).absolutePath());
    const QStringList aside = folder.entryList({QStringLiteral("results.sqlite.damaged-log-*")}, QDir::Files);
    if (!keptAside) {
        QVERIFY2(aside.isEmpty(), qPrintable(aside.join(QLatin1Char(' '))));
        return;
    }
    QCOMPARE(aside.size(), 2);
    QVERIFY(problems.first().first().value<TranslatableText>().source().contains(aside.first()));
    QCOMPARE(contentsOf(folder.filePath(aside.first())), fileAsLeft);
    QCOMPARE(aside.last(), aside.first() + log);
    QCOMPARE(contentsOf(folder.filePath(aside.last())), logAsLeft);
    // And the journal goes on.
    recordWaiting(restarted, 1);
    QCOMPARE(restarted.heldInMemoryCount(), 0);
}

// A folder that cannot be written, whoever runs the test (root too): its
// place is taken by a file. Entries are held in memory, their progress too,
// and written once the folder is back.
void TestResultsJournal::unwritableFolderHoldsEntriesInMemoryUntilItIsBack()
{
    const QString folder = QFileInfo(path()).absolutePath();
    ResultsJournal journal(path());
    QSignalSpy held(&journal, &ResultsJournal::heldInMemoryChanged);
    JournalEntry stored = entryOf(1, 1, QStringLiteral("stored while the folder is away"), 1);
    journal.record(stored);
    const bool removed = QDir(folder).removeRecursively();
#ifdef Q_OS_WIN
    if (!removed)
        QSKIP("Windows does not delete a folder with a file SQLite holds open");
#endif
    QVERIFY(removed);
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("removed or replaced while in use")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be (used|written)")));
    stored.state = EntryState::Done;
    journal.save(stored);
    JournalEntry waiting = entryOf(1, 2, QStringLiteral("arrived while the folder is away"), 1);
    journal.record(waiting);
    QVERIFY(waiting.id != 0);
    QCOMPARE(journal.heldInMemoryCount(), 2);
    QVERIFY(!held.isEmpty());
    QCOMPARE(held.last().first().toInt(), 2);
    // Memory says what is done: the stored one is not handed out again.
    QCOMPARE(journal.pendingEntries().size(), 1);
    QCOMPARE(journal.pendingEntries().first().content, waiting.content);

    QVERIFY(QFile::remove(folder));
    journal.retrySaving();
    QCOMPARE(journal.heldInMemoryCount(), 0);
    QCOMPARE(held.last().first().toInt(), 0);
    ResultsJournal reopened(path());
    QCOMPARE(reopened.pendingEntries().size(), 1);
    QCOMPARE(reopened.pendingEntries().first().content, waiting.content);
}

namespace {

// A filesystem of 1 MiB of the test's own at the folder (a tmpfs in a mount
// namespace of the test's own, as root), and a file filling it up.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder)
        : m_folder(folder)
    {
#ifdef Q_OS_LINUX
        m_mounted = ::geteuid() == 0 && QDir().mkpath(folder) && ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m") == 0;
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
    }
    Q_DISABLE_COPY_MOVE(SmallDisk)

    bool isMounted() const { return m_mounted; }
    // True once a write found no room.
    bool fill()
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size()) {
        }
        return filler.error() != QFileDevice::NoError;
    }
    bool makeRoom() { return QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler"); }

    QString m_folder;
    bool m_mounted = false;
};

} // namespace

// The disk fills up while heats arrive and the journal is tried again and
// again: one warning when it stops taking them, one line when it takes them
// again, and what waits is written within seconds of the room coming back,
// with nothing else written in between.
void TestResultsJournal::fullDiskIsSaidOncePerChangeAndWrittenOnceThereIsRoom()
{
    const QString folder = m_dir.filePath(QStringLiteral("small"));
    SmallDisk disk(folder);
    if (!disk.isMounted())
        QSKIP("a filesystem of the test's own needs root on Linux (a tmpfs in a mount namespace)");
    const QString file = folder + QStringLiteral("/results.sqlite");
    const QRegularExpression unwritable(QStringLiteral("cannot be written"));
    QTest::failOnWarning(unwritable);
    ResultsJournal journal(file);
    QSignalSpy problems(&journal, &ResultsJournal::problem);
    QSignalSpy held(&journal, &ResultsJournal::heldInMemoryChanged);
    const auto alarms = [&held] {
        int raised = 0;
        int before = 0;
        for (const QList<QVariant> &change : std::as_const(held)) {
            raised += before == 0 && change.first().toInt() > 0 ? 1 : 0;
            before = change.first().toInt();
        }
        return raised;
    };
    recordWaiting(journal, 1);
    QCOMPARE(journal.heldInMemoryCount(), 0);

    for (int round = 1; round <= 2; ++round) {
        QVERIFY(disk.fill());
        QTest::ignoreMessage(QtWarningMsg, unwritable);
        for (int heat = 1; heat <= 5; ++heat) {
            JournalEntry entry =
                entryOf(round + 1, quint32(heat), QStringLiteral("full %1/%2").arg(round).arg(heat), 2);
            journal.record(entry);
            entry.state = EntryState::Committing;
            entry.transactionId = QStringLiteral("7%1").arg(heat);
            journal.save(entry);
            journal.retrySaving();
        }
        QCOMPARE(journal.heldInMemoryCount(), 5);
        QCOMPARE(alarms(), round);
        QCOMPARE(problems.size(), 0); // the held heats' alarm says it

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("written again")));
        QVERIFY(disk.makeRoom());
        QTRY_COMPARE_WITH_TIMEOUT(journal.heldInMemoryCount(), 0, 10 * ResultsJournal::kWatchIntervalMs);
        QCOMPARE(held.last().first().toInt(), 0);
    }

    ResultsJournal restarted(file);
    QCOMPARE(restarted.pendingEntries().size(), 11);
}

QTEST_GUILESS_MAIN(TestResultsJournal)
#include "tst_resultsjournal.moc"
