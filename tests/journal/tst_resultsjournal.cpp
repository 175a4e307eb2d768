#include "journal/resultsjournal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The journal file as the bridge leaves it between runs: what survives a
// new start, what a re-sent heat replaces, what is pruned, and a file or
// folder it cannot use.
class TestResultsJournal final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void entryOutlivesTheJournalObject();
    void resentHeatReplacesTheWaitingEntry_data();
    void resentHeatReplacesTheWaitingEntry();
    void finishedEntriesArePrunedAfterNinetyDays();
    void damagedFileIsMovedAsideAndANewOneMade();
    void unusableFolderLeavesNoJournalWithOneWarning();

private:
    QString path() const { return m_dir.filePath(QStringLiteral("journal/results.sqlite")); }
    static JournalEntry entryOf(int competition, quint32 heat, const QString &data, int lines);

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
    entry.command = QStringLiteral("REM");
    entry.data = data;
    entry.competitionId = competition;
    entry.eventNumber = 3;
    entry.roundNumber = 1;
    entry.heatNumber = heat;
    entry.lines = QList<ResultLineState>(lines, ResultLineState::Waiting);
    return entry;
}

void TestResultsJournal::entryOutlivesTheJournalObject()
{
    // Every Latin-1 byte the serial line can carry, control characters included.
    QString data = QStringLiteral("3,1,2,x,x,+0.8M/S,x\r");
    for (int byte = 1; byte < 256; ++byte)
        data += QChar(byte);
    JournalEntry entry = entryOf(7, 2, data, 3);
    {
        ResultsJournal journal(path());
        journal.record(entry);
        QVERIFY(entry.id != 0);
        entry.heatId = 57;
        entry.lines = {ResultLineState::Stored, ResultLineState::Unmatched, ResultLineState::LaneWaiting};
        journal.update(entry);
    }

    ResultsJournal reopened(path());
    const QList<JournalEntry> waiting = reopened.waitingEntries();
    QCOMPARE(waiting.size(), 1);
    const JournalEntry &kept = waiting.first();
    QCOMPARE(kept.id, entry.id);
    QCOMPARE(kept.data, data);
    QCOMPARE(kept.command, QStringLiteral("REM"));
    QCOMPARE(kept.competitionId, 7);
    QCOMPARE(kept.heatId, 57);
    QCOMPARE(kept.heatNumber, 2u);
    QCOMPARE(kept.noticeWritten, false);
    QCOMPARE(kept.lines, entry.lines);
    QVERIFY(qAbs(kept.arrived.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // Done once nothing is due and the notice is written.
    JournalEntry finished = kept;
    finished.lines[2] = ResultLineState::Stored;
    finished.noticeWritten = true;
    reopened.update(finished);
    QCOMPARE(reopened.waitingCount(), 0);
    QCOMPARE(reopened.waitingEntries().size(), 0);
}

void TestResultsJournal::resentHeatReplacesTheWaitingEntry_data()
{
    QTest::addColumn<int>("secondCompetition");
    QTest::addColumn<quint32>("secondHeat");
    QTest::addColumn<bool>("firstFinished");
    QTest::addColumn<int>("waiting");

    QTest::newRow("same heat while the first waits: only the newer waits") << 1 << 2u << false << 1;
    QTest::newRow("same heat after the first was stored: both kept") << 1 << 2u << true << 1;
    QTest::newRow("another heat: both wait") << 1 << 3u << false << 2;
    QTest::newRow("same numbers in another competition: both wait") << 2 << 2u << false << 2;
}

void TestResultsJournal::resentHeatReplacesTheWaitingEntry()
{
    QFETCH(int, secondCompetition);
    QFETCH(quint32, secondHeat);
    QFETCH(bool, firstFinished);
    QFETCH(int, waiting);

    ResultsJournal journal(path());
    JournalEntry first = entryOf(1, 2, QStringLiteral("first"), 2);
    journal.record(first);
    if (firstFinished) {
        first.heatId = 5;
        first.lines = {ResultLineState::Stored, ResultLineState::Stored};
        first.noticeWritten = true;
        journal.update(first);
    }
    JournalEntry second = entryOf(secondCompetition, secondHeat, QStringLiteral("second"), 2);
    journal.record(second);

    const QList<JournalEntry> entries = journal.waitingEntries();
    QCOMPARE(entries.size(), waiting);
    QCOMPARE(entries.last().data, QStringLiteral("second"));
    if (waiting == 2)
        QCOMPARE(entries.first().data, QStringLiteral("first"));

    // A replaced entry stays replaced whatever is reported for it later.
    first.lines = {ResultLineState::Waiting, ResultLineState::Waiting};
    journal.update(first);
    QCOMPARE(journal.waitingCount(), waiting);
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
                entry.noticeWritten = true;
                journal.update(entry);
            }
        };
        add(QStringLiteral("stored 91 days ago"), 91, true);
        add(QStringLiteral("stored 89 days ago"), 89, true);
        add(QStringLiteral("waiting for 120 days"), 120, false);
    }

    // Pruned when the journal is opened again.
    ResultsJournal reopened(path());
    QCOMPARE(reopened.waitingCount(), 1);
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

void TestResultsJournal::damagedFileIsMovedAsideAndANewOneMade()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QFile damaged(path());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    const QByteArray garbage = QByteArray("this is no database file, ") .repeated(400);
    damaged.write(garbage);
    damaged.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was damaged, moved aside as .*\\.damaged-\\d{8}-\\d{6}")));
    ResultsJournal journal(path());
    JournalEntry entry = entryOf(1, 2, QStringLiteral("after the damage"), 1);
    journal.record(entry);
    QVERIFY(entry.id != 0);
    QCOMPARE(journal.waitingCount(), 1);

    const QStringList aside = QDir(QFileInfo(path()).absolutePath())
                                  .entryList({QStringLiteral("results.sqlite.damaged-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
}

void TestResultsJournal::unusableFolderLeavesNoJournalWithOneWarning()
{
    // A folder that cannot be made, whoever runs the test: its parent is a file.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ResultsJournal journal(m_dir.filePath(QStringLiteral("not-a-folder/results.sqlite")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be used")));
    QVERIFY(!journal.isAvailable());
    JournalEntry entry = entryOf(1, 2, QStringLiteral("nowhere to keep it"), 1);
    journal.record(entry);
    QCOMPARE(entry.id, 0);
    QCOMPARE(journal.waitingEntries().size(), 0);
    QCOMPARE(journal.waitingCount(), 0);
    journal.update(entry); // nothing to do, no second warning
}

QTEST_GUILESS_MAIN(TestResultsJournal)
#include "tst_resultsjournal.moc"
