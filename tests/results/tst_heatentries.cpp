/*
 * Tests how HeatEntries settles entries that belong to the same heat, using a real journal file
 * that is reopened as a restart would. Each row builds entries with entryOf and records each one
 * through HeatEntries::recordArrival before any saveProgress changes its state. The first test
 * counts what journal.pendingEntries() still holds. The second checks whether claimStoredCopy
 * takes a later copy of a finished entry. A second ResultsJournal on the same path then shows that
 * the outcome was written to the file and not only kept in memory.
 */
#include "journal/resultsjournal.h"
#include "results/heatentries.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// The rules between the journal's entries of one heat, kept in a real journal
// file and read back after a restart: which entry of a heat sent again still
// waits, and which identical copy is absorbed.
class TestHeatEntries final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void resentHeatReplacesTheWaitingEntry_data();
    void resentHeatReplacesTheWaitingEntry();
    void storedEntryAbsorbsOneIdenticalCopyAfterARestart_data();
    void storedEntryAbsorbsOneIdenticalCopyAfterARestart();

private:
    // Every ResultsJournal in a row opens this one file, so a journal opened later sees what an
    // earlier one wrote. It is valid only after init has emplaced m_dir.
    QString path() const { return m_dir->filePath(QStringLiteral("results.sqlite")); }
    // Every entry shares event 3, round 1, two Waiting lines and one database, so two entries
    // differ only in the competition, heat, content and database name a row passes in.
    static JournalEntry entryOf(int competition, quint32 heat, const QByteArray &content);

    // Optional so that init can emplace a fresh directory for each row; emplace destroys the
    // previous QTemporaryDir, which removes that row's journal file.
    std::optional<QTemporaryDir> m_dir;
};

// Every row on a journal of its own.
void TestHeatEntries::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

JournalEntry TestHeatEntries::entryOf(int competition, quint32 heat, const QByteArray &content)
{
    JournalEntry entry;
    entry.origin = ResultsOrigin::SetResults;
    entry.content = content;
    entry.competitionId = competition;
    // The row data's same database name equals the name given here, so only the row that passes
    // another name gives the two entries different databases.
    entry.database = {QStringLiteral("db"), 5432, QStringLiteral("velmora"), QString()};
    entry.eventNumber = 3;
    entry.roundNumber = 1;
    entry.heatNumber = heat;
    entry.lines = QList<ResultLineState>(2, ResultLineState::Waiting);
    return entry;
}

void TestHeatEntries::resentHeatReplacesTheWaitingEntry_data()
{
    QTest::addColumn<int>("secondCompetition");
    QTest::addColumn<quint32>("secondHeat");
    QTest::addColumn<QString>("secondDatabase");
    // The state the first entry is saved with before the second arrives; waiting is how many
    // entries pendingEntries must return afterwards.
    QTest::addColumn<EntryState>("firstState");
    QTest::addColumn<int>("waiting");

    const QString same = QStringLiteral("velmora");
    // Only a first entry that is Waiting or Done gives way to a resend of its heat, leaving one
    // pending entry. A Committing first entry, or any difference in heat, competition or database,
    // leaves both.
    QTest::newRow("same heat while the first waits: only the newer waits") << 1 << 2u << same << EntryState::Waiting << 1;
    QTest::newRow("same heat after the first was stored: the newer waits") << 1 << 2u << same << EntryState::Done << 1;
    QTest::newRow("same heat while the first's commit is unanswered: both wait")
        << 1 << 2u << same << EntryState::Committing << 2;
    QTest::newRow("another heat: both wait") << 1 << 3u << same << EntryState::Waiting << 2;
    QTest::newRow("same numbers in another competition: both wait") << 2 << 2u << same << EntryState::Waiting << 2;
    QTest::newRow("same heat of another database: both wait")
        << 1 << 2u << QStringLiteral("training") << EntryState::Waiting << 2;
}

void TestHeatEntries::resentHeatReplacesTheWaitingEntry()
{
    QFETCH(int, secondCompetition);
    QFETCH(quint32, secondHeat);
    QFETCH(QString, secondDatabase);
    QFETCH(EntryState, firstState);
    QFETCH(int, waiting);

    ResultsJournal journal(path());
    JournalEntry first = entryOf(1, 2, "first");
    HeatEntries::recordArrival(journal, first);
    first.state = firstState;
    // State changes reach the journal only through saveProgress, after recordArrival has stored
    // the entry.
    HeatEntries::saveProgress(journal, first);
    JournalEntry second = entryOf(secondCompetition, secondHeat, "second");
    second.database.name = secondDatabase;
    HeatEntries::recordArrival(journal, second);

    const QList<JournalEntry> entries = journal.pendingEntries();
    QCOMPARE(entries.size(), waiting);
    // In every row the newer entry comes last, so when both wait, pendingEntries lists them in
    // arrival order.
    QCOMPARE(entries.last().content, QByteArray("second"));
    if (waiting == 2)
        QCOMPARE(entries.first().content, QByteArray("first"));
    // The same after a restart.
    ResultsJournal reopened(path());
    // Opened while the first journal still exists; it reads only what is in the file.
    QCOMPARE(reopened.pendingEntries().size(), waiting);
}

void TestHeatEntries::storedEntryAbsorbsOneIdenticalCopyAfterARestart_data()
{
    QTest::addColumn<ResultsOrigin>("copyOrigin");
    QTest::addColumn<QByteArray>("copyContent");
    QTest::addColumn<bool>("toldStored");
    // toldStored says whether stopAbsorbing runs before the restart; absorbed is what
    // claimStoredCopy must return for the copy.
    QTest::addColumn<bool>("absorbed");

    const QByteArray sent("3,1,2,x,x,+0.8M/S,x\r1,R,123,T,x,x,x,10.52\r");
    // Only a copy with identical bytes, from the same origin, of an entry that was never told to
    // stop absorbing is taken. The other three rows each break one of these conditions.
    QTest::newRow("identical copy, the answer never reached the line") << ResultsOrigin::SetResults << sent << false << true;
    QTest::newRow("identical copy after the answer was on the line") << ResultsOrigin::SetResults << sent << true << false;
    QTest::newRow("one byte differs") << ResultsOrigin::SetResults << QByteArray(sent).replace("10.52", "10.53")
                                      << false << false;
    QTest::newRow("same bytes from another link") << ResultsOrigin::ResultsFile << sent << false << false;
}

void TestHeatEntries::storedEntryAbsorbsOneIdenticalCopyAfterARestart()
{
    QFETCH(ResultsOrigin, copyOrigin);
    QFETCH(QByteArray, copyContent);
    QFETCH(bool, toldStored);
    QFETCH(bool, absorbed);

    const QByteArray sent("3,1,2,x,x,+0.8M/S,x\r1,R,123,T,x,x,x,10.52\r");
    {
        // Scoped so that this journal is closed before the file is opened again below, as at a
        // restart.
        ResultsJournal journal(path());
        JournalEntry stored = entryOf(7, 2, sent);
        HeatEntries::recordArrival(journal, stored);
        stored.state = EntryState::Done;
        stored.lines = {ResultLineState::Stored, ResultLineState::Stored};
        // Marks the stored entry as one that may take a single identical resend; stopAbsorbing
        // clears that.
        stored.absorbsResend = true;
        HeatEntries::saveProgress(journal, stored);
        if (toldStored)
            HeatEntries::stopAbsorbing(journal, stored.id);
        // A Done entry with all lines Stored no longer counts as pending.
        QCOMPARE(journal.pendingEntries().size(), 0);
    }

    ResultsJournal reopened(path());
    JournalEntry copy = entryOf(7, 2, copyContent);
    copy.origin = copyOrigin;
    HeatEntries::recordArrival(reopened, copy);
    // The copy is recorded first, as any arrival is, and then offered to the stored entry of the
    // same competition and heat.
    QCOMPARE(HeatEntries::claimStoredCopy(reopened, copy), absorbed);
    QVERIFY(!HeatEntries::claimStoredCopy(reopened, copy)); // once only
}

QTEST_GUILESS_MAIN(TestHeatEntries)
#include "tst_heatentries.moc"
