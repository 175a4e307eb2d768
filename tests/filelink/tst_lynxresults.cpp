/*
 * Tests the link's results side. It writes results files into a shared folder, lets the link read
 * them, and checks what ends up in the database and which signals were emitted. Each test starts
 * in `init`, which empties the result tables and makes a fresh temporary folder. It then loads the
 * start lists from the database to choose a heat whose runners all have bibs, and `startLink`
 * builds a journaled `ResultsStorage` and a `FileLink` over that folder. `resultsFile` writes the
 * expected results file for that heat, and `writeFile` puts it into the folder. `waitForRead` then
 * waits on a signal spy, after which `storedResults` and `notices` count the rows. Calling
 * `startLink` again inside a test acts as a restart that keeps the same journal and state file.
 */
#include "database/databaseconnection.h"
#include "fakeselection.h"
#include "filelink/filelink.h"
#include "filelink/lynxstartlists.h"
#include "journal/resultsjournal.h"
#include "results/heatentries.h"
#include "results/resultsstorage.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Results files the timing system saves in the shared folder, read by the
// link and stored through the results journal, against the demo meeting.
class TestLynxResults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void finishersDnfAndUnknownId();
    void sameFileTouchedAgainStoresNothing();
    void fileRewrittenWithAChangedTimeIsStoredAgain();
    void fileReadAgainAfterARestartStoresNothing();
    void fileWrittenSlowlyIsReadOnceComplete();
    void unknownHeatAndUnreadableFileAreReported();
    void resultsWaitInTheJournalWhileTheDatabaseIsDown();
    void withoutAJournalAFileNotStoredIsReadAgainAtTheNextStart();
    void folderThatDisappearsAndComesBack();
    void noCompetitionChosenLeavesTheFileForLater();

private:
    // Also called in the middle of a test to act as a restart: a new storage and link, but the
    // same folder, journal file and state file, so what was recorded before survives.
    void startLink();
    // The results file of the chosen heat: runners with times 10.1x, the
    // one before last did not finish (and is in lane 9 now), and a bib of
    // nobody last.
    QByteArray resultsFile(const QString &timePrefix = QStringLiteral("10.1")) const;
    bool writeFile(const QString &name, const QByteArray &content);
    // Waits until the spy holds at least `count` signals, or until 30 s have passed, and returns
    // whether it got there.
    bool waitForRead(QSignalSpy &spy, int count);
    // The id of the chosen heat, as a statement.
    QString heatIdQuery() const;
    // Number of rows in photofinishresults, from a count query.
    int storedResults() const;
    // Number of notices of the link's results type in whatishappening; one is expected for each
    // heat whose results were stored.
    int notices() const;

    // Both the link and the storage are given a pointer to this selection, so a test changes
    // `competitionId` here in place to change what they see.
    FakeSelection m_selection;
    // Holds the shared folder, the journal and the state file; resetting it in `cleanup` deletes
    // all three.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    std::unique_ptr<ResultsStorage> m_results;
    std::unique_ptr<FileLink> m_link;
    // The heat chosen in `init`; every results file written by the tests is built from it.
    LynxHeat m_heat;
};

namespace {

const int kDemoCompetition = 2;
const QString kFileName = QStringLiteral("100m-heat2.lif");

// An invalid result, for example while the database is down, gives 0, because an invalid
// `QVariant` converts to 0.
int scalarInt(const QString &sql)
{
    return TestDatabase::scalar(sql).toInt();
}

} // namespace

void TestLynxResults::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestLynxResults::init()
{
    // Empties results, notices and the heat log so that each test's counts start from zero.
    QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM photofinishresults; DELETE FROM whatishappening;"
                                              " DELETE FROM heatlog;")));
    m_selection.competitionId = kDemoCompetition;
    m_selection.sessionId = 0;
    // A new temporary folder for each test, so no journal or state file carries over from the
    // previous test.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The shared folder is a subfolder, so it can be renamed away and made again while the
    // temporary folder stays.
    m_folder = m_dir->filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(m_folder));

    // The first heat of the schedule with at least four runners with bibs.
    const LynxStartLists lists = LynxStartListFiles::load(*TestDatabase::programConnection(), m_selection);
    QVERIFY(lists.loaded);
    m_heat = {};
    // Takes the first heat with at least four entrants that all have a non-empty id, so every
    // runner line that `resultsFile` writes carries a bib, and the only unmatched line is the
    // invented 99999.
    for (const LynxHeat &heat : lists.heats) {
        if (heat.entrants.size() >= 4
            && std::none_of(heat.entrants.cbegin(), heat.entrants.cend(),
                            [](const LynxEntrant &entrant) { return entrant.id.isEmpty(); })) {
            m_heat = heat;
            break;
        }
    }
    // If no heat qualified, `eventNumber` is still 0 from the reset above, and the test stops
    // here.
    QVERIFY(m_heat.eventNumber != 0);
    startLink();
}

void TestLynxResults::startLink()
{
    // The old link is destroyed before the storage it was given is replaced.
    m_link.reset();
    m_results = std::make_unique<ResultsStorage>(&m_selection, TestDatabase::programConnection());
    // The journal file sits in the temporary folder and is shared by every `startLink` call within
    // a test.
    m_results->useJournal(m_dir->filePath(QStringLiteral("journal.sqlite")));
    m_link = std::make_unique<FileLink>(m_results.get(), TestDatabase::programConnection(), &m_selection);
    // The link's record of files already read. Keeping it across restarts is what lets
    // `fileReadAgainAfterARestartStoresNothing` see the file as unchanged.
    m_link->setStateFile(m_dir->filePath(QStringLiteral("state/read.txt")));
    m_link->setFolder(m_folder);
}

void TestLynxResults::cleanup()
{
    // The link goes first, before the storage it holds a pointer to.
    m_link.reset();
    m_results.reset();
    m_dir.reset();
    // If a test stopped the database cluster and failed before starting it again, this starts it,
    // so that later tests still have a database.
    if (!TestDatabase::scalar(QStringLiteral("SELECT 1")).isValid())
        TestDatabase::cluster(QStringLiteral("start"));
}

QByteArray TestLynxResults::resultsFile(const QString &timePrefix) const
{
    // Header line: event, round, heat, name, then a wind of +0.5, which `finishersDnfAndUnknownId`
    // expects to find stored as 0.5.
    QByteArray content = QStringLiteral("%1,%2,%3,%4,+0.5,m/s,Lynx,,,100\r\n")
                             .arg(m_heat.eventNumber).arg(m_heat.roundNumber).arg(m_heat.heatNumber)
                             .arg(m_heat.eventName).toLatin1();
    // With five entrants, indices 0 to 4: index 3 gets place DNF, lane 9 and no time. The others
    // get places 1, 2, 3, 5 and times 10.10, 10.11, 10.12, 10.14 for the default prefix.
    const qsizetype count = m_heat.entrants.size();
    for (qsizetype i = 0; i < count; ++i) {
        const LynxEntrant &runner = m_heat.entrants.at(i);
        const bool didNotFinish = i == count - 2;
        const QString place = didNotFinish ? QStringLiteral("DNF") : QString::number(i + 1);
        const QString lane = didNotFinish ? QStringLiteral("9") : runner.lane;
        const QString time = didNotFinish ? QString() : timePrefix + QString::number(i);
        // Last name and affiliation are quoted, so a comma inside them stays one field.
        content += QStringLiteral("%1,%2,%3,\"%4\",%5,\"%6\",%7,\r\n")
                       .arg(place, runner.id, lane, runner.lastName, runner.firstName, runner.affiliation, time)
                       .toLatin1();
    }
    // One more line, with place count+1 and bib 99999, for a runner who is not in the heat.
    content += QStringLiteral("%1,99999,1,Nobody,Known,,11.99,\r\n").arg(count + 1).toLatin1();
    return content;
}

// Written as the timing system would: into the file itself, at once.
bool TestLynxResults::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(QDir(m_folder).filePath(name));
    // Truncate, so that rewriting a file replaces all its old bytes. A short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool TestLynxResults::waitForRead(QSignalSpy &spy, int count)
{
    // Waits in 500 ms steps. `spy.wait` returns on the next signal, and signals already counted
    // end the loop without any wait.
    QDeadlineTimer deadline(30000);
    while (spy.count() < count && !deadline.hasExpired())
        spy.wait(500);
    return spy.count() >= count;
}

QString TestLynxResults::heatIdQuery() const
{
    // Maps the heat's event, round and heat numbers onto the seqno columns to find heats.id; it is
    // used as a subquery in the checks.
    return QStringLiteral("SELECT heats.id FROM heats JOIN rounds ON rounds.id = heats.round JOIN events ON"
                          " events.id = rounds.event WHERE events.competition = %1 AND events.seqno = %2"
                          " AND rounds.seqno = %3 AND heats.seqno = %4")
        .arg(kDemoCompetition).arg(m_heat.eventNumber).arg(m_heat.roundNumber).arg(m_heat.heatNumber);
}

int TestLynxResults::storedResults() const
{
    return scalarInt(QStringLiteral("SELECT count(*) FROM photofinishresults"));
}

int TestLynxResults::notices() const
{
    return scalarInt(QStringLiteral("SELECT count(*) FROM whatishappening WHERE type = 'zentravik results'"));
}

void TestLynxResults::finishersDnfAndUnknownId()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    QSignalSpy outcomes(m_results.get(), &ResultsStorage::outcome);
    QSignalSpy unmatched(m_results.get(), &ResultsStorage::resultLineUnmatched);
    QVERIFY(writeFile(kFileName, resultsFile()));
    QVERIFY(waitForRead(read, 1));

    // Every entrant but the one who did not finish; the 99999 line stores nothing.
    const int finishers = int(m_heat.entrants.size()) - 1;
    QCOMPARE(storedResults(), finishers);
    QCOMPARE(notices(), 1);
    // The runner who did not finish: no time, but the lane he ran in.
    const LynxEntrant &didNotFinish = m_heat.entrants.at(m_heat.entrants.size() - 2);
    QCOMPARE(scalarInt(QStringLiteral(
                 "SELECT count(*) FROM photofinishresults r JOIN _participants p ON p.participations_id = r.participation"
                 " WHERE p.competitors_bib = '%1'").arg(didNotFinish.id)),
             0);
    // His lane order in the heat has been set to the 9 from the file.
    QCOMPARE(scalarInt(QStringLiteral("SELECT participations_laneorder FROM _participants WHERE competitors_bib = '%1'"
                                      " AND participations_heat = (%2)").arg(didNotFinish.id, heatIdQuery())),
             9);
    // The first finisher's time and the heat's wind, as in the file.
    QCOMPARE(TestDatabase::rows(QStringLiteral(
                 "SELECT r.time::text, r.wind::text FROM photofinishresults r JOIN _participants p"
                 " ON p.participations_id = r.participation WHERE p.competitors_bib = '%1'").arg(m_heat.entrants.first().id)),
             QStringList{QStringLiteral("10.10|0.5")});
    QCOMPARE(unmatched.count(), 1);
    // Argument 3 of `resultLineUnmatched` holds the unmatched bib.
    QCOMPARE(unmatched.first().at(3).toString(), QStringLiteral("99999"));
    // Every runner of the heat counts as stored: the one who did not finish with his lane.
    QStringList lines;
    for (const QList<QVariant> &outcome : outcomes)
        lines << outcome.at(0).value<TranslatableText>().source();
    // The count in the message is `entrants.size()`, finishers plus the runner who did not finish,
    // not the number of rows stored.
    const QString expected = QStringLiteral("Results %1/%2/%3 from %4: %5 stored")
                                 .arg(m_heat.eventNumber).arg(m_heat.roundNumber).arg(m_heat.heatNumber)
                                 .arg(kFileName).arg(m_heat.entrants.size());
    QVERIFY2(lines.contains(expected), qPrintable(lines.join(QLatin1Char('\n'))));
    // The link leaves the results file in the folder after reading it.
    QVERIFY(QFile::exists(QDir(m_folder).filePath(kFileName)));
}

void TestLynxResults::sameFileTouchedAgainStoresNothing()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    QSignalSpy unchanged(m_link.get(), &FileLink::resultsFileUnchanged);
    QVERIFY(writeFile(kFileName, resultsFile()));
    QVERIFY(waitForRead(read, 1));
    const int stored = storedResults();

    // Saved again by the operator, the same results.
    QFile file(QDir(m_folder).filePath(kFileName));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Only the modification time moves, 5 s ahead; the bytes stay the same, and the link reports
    // the file as unchanged.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(waitForRead(unchanged, 1));
    // Rewriting identical bytes is also reported as unchanged, not read.
    QVERIFY(writeFile(kFileName, resultsFile()));
    QVERIFY(waitForRead(unchanged, 2));
    QCOMPARE(read.count(), 1);
    QCOMPARE(storedResults(), stored);
    QCOMPARE(notices(), 1);
}

void TestLynxResults::fileRewrittenWithAChangedTimeIsStoredAgain()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    QVERIFY(writeFile(kFileName, resultsFile()));
    QVERIFY(waitForRead(read, 1));
    const int finishers = storedResults();

    // The operator corrected the picture.
    QVERIFY(writeFile(kFileName, resultsFile(QStringLiteral("10.2"))));
    QVERIFY(waitForRead(read, 2));
    // The earlier rows stay beside the new ones, so the row count doubles.
    QCOMPARE(storedResults(), 2 * finishers);
    QCOMPARE(notices(), 2);
    QCOMPARE(scalarInt(QStringLiteral("SELECT count(*) FROM photofinishresults WHERE time >= 10.2 AND time < 10.3")),
             finishers);
}

void TestLynxResults::fileReadAgainAfterARestartStoresNothing()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    QVERIFY(writeFile(kFileName, resultsFile()));
    QVERIFY(waitForRead(read, 1));
    const int stored = storedResults();

    // Restart with the same state file: the file already in the folder is found at start and
    // reported as unchanged.
    startLink();
    QSignalSpy unchanged(m_link.get(), &FileLink::resultsFileUnchanged);
    QSignalSpy readAfter(m_link.get(), &FileLink::resultsFileRead);
    QVERIFY(waitForRead(unchanged, 1));
    QCOMPARE(readAfter.count(), 0);
    QCOMPARE(storedResults(), stored);
}

void TestLynxResults::fileWrittenSlowlyIsReadOnceComplete()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    const QByteArray content = resultsFile();
    QFile file(QDir(m_folder).filePath(kFileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Four pieces cover the file; for a 400-byte file, 101-byte pieces start at offsets 0, 101,
    // 202 and 303.
    const qsizetype piece = content.size() / 4 + 1;
    for (qsizetype at = 0; at < content.size(); at += piece) {
        file.write(content.mid(at, piece));
        file.flush();
        // The pace of a slow network share: well inside the time a file must hold still.
        QTest::qWait(FileLink::kSettleMs / 4);
    }
    file.close();
    QVERIFY(waitForRead(read, 1));
    QCOMPARE(storedResults(), int(m_heat.entrants.size()) - 1);
    // No second reading follows: the file holds still now.
    QTest::qWait(FileLink::kSettleMs + FileLink::kScanMs);
    QCOMPARE(read.count(), 1);
    QCOMPARE(notices(), 1);
}

void TestLynxResults::unknownHeatAndUnreadableFileAreReported()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    QSignalSpy outcomes(m_results.get(), &ResultsStorage::outcome);
    QSignalSpy activity(m_link.get(), &FileLink::activity);
    // Event 99 has no heat in the demo competition.
    QVERIFY(writeFile(QStringLiteral("a-unknown.lif"), "99,1,1,Nothing,,\r\n1,123,1,A,B,C,10.5\r\n"));
    QVERIFY(writeFile(QStringLiteral("b-broken.lif"), "3,1,2,100m,,\r\n1,123,1,\"A,B,C,10.5\r\n"));
    // Two readings are awaited, one for each file, yet nothing is stored.
    QVERIFY(waitForRead(read, 2));
    QCOMPARE(storedResults(), 0);
    bool toldHeat = false;
    // Messages are compared by their untranslated source text.
    for (const QList<QVariant> &outcome : outcomes)
        toldHeat = toldHeat
            || outcome.at(0).value<TranslatableText>().source() == QStringLiteral("Results 99/1/1 from a-unknown.lif: no such heat in the competition, not stored");
    QVERIFY(toldHeat);
    bool toldBroken = false;
    for (const QList<QVariant> &line : activity)
        toldBroken = toldBroken
            || line.at(0).value<TranslatableText>().source() == QStringLiteral("Results file b-broken.lif not read: line 2: a quote is not closed");
    QVERIFY(toldBroken);
}

void TestLynxResults::resultsWaitInTheJournalWhileTheDatabaseIsDown()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    // With the cluster stopped, the results can only go to the journal.
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QVERIFY(writeFile(kFileName, resultsFile()));
    QVERIFY(waitForRead(read, 1));
    // Exactly one entry waits in the journal.
    QCOMPARE(HeatEntries::pendingCount(*m_results->journal(), DatabaseIdentity()), 1);
    // Kept as it arrived, the file's own bytes, and read again from them.
    const QList<JournalEntry> waiting = m_results->journal()->pendingEntries();
    QCOMPARE(waiting.first().origin, ResultsOrigin::ResultsFile);
    // The journal holds the file's bytes unchanged.
    QCOMPARE(waiting.first().content, resultsFile());

    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    // Once the database is back, the journal entry is stored on its own, and its notice appears
    // within 60 s.
    QTRY_COMPARE_WITH_TIMEOUT(notices(), 1, 60000);
    QCOMPARE(storedResults(), int(m_heat.entrants.size()) - 1);
    QTRY_COMPARE_WITH_TIMEOUT(HeatEntries::pendingCount(*m_results->journal(), DatabaseIdentity()), 0, 10000);
    // Still one reading: the results reached the database from the journal, not by reading the
    // file again.
    QCOMPARE(read.count(), 1);
}

void TestLynxResults::withoutAJournalAFileNotStoredIsReadAgainAtTheNextStart()
{
    // The same as `startLink`, but without `useJournal`.
    const auto startWithoutJournal = [this] {
        m_link.reset();
        m_results = std::make_unique<ResultsStorage>(&m_selection, TestDatabase::programConnection());
        m_link = std::make_unique<FileLink>(m_results.get(), TestDatabase::programConnection(), &m_selection);
        m_link->setStateFile(m_dir->filePath(QStringLiteral("state/read.txt")));
        m_link->setFolder(m_folder);
    };
    startWithoutJournal();
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    // The database is down and there is no journal, so this reading stores nothing.
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QVERIFY(writeFile(kFileName, resultsFile()));
    QVERIFY(waitForRead(read, 1));
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));

    // At the next start, the file is read again because it was never stored.
    startWithoutJournal();
    QSignalSpy readAgain(m_link.get(), &FileLink::resultsFileRead);
    QVERIFY(waitForRead(readAgain, 1));
    QTRY_COMPARE_WITH_TIMEOUT(storedResults(), int(m_heat.entrants.size()) - 1, 20000);
    QCOMPARE(notices(), 1);
}

void TestLynxResults::folderThatDisappearsAndComesBack()
{
    // Spies are attached before the first wait, so the start-list writing done at start is
    // counted.
    QSignalSpy activity(m_link.get(), &FileLink::activity);
    QSignalSpy written(m_link.get(), &FileLink::startListsWritten);
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    QVERIFY(waitForRead(written, 1));
    // True if any activity line so far starts with `start`.
    const auto told = [&activity](const QString &start) {
        for (const QList<QVariant> &line : activity) {
            if (line.at(0).value<TranslatableText>().source().startsWith(start))
                return true;
        }
        return false;
    };

    // The share drops away...
    QVERIFY(QDir().rename(m_folder, m_folder + QStringLiteral("-away")));
    QTRY_VERIFY_WITH_TIMEOUT(told(QStringLiteral("Lynx folder %1 is not reachable").arg(QDir::toNativeSeparators(m_folder))), 20000);
    // ...and comes back empty, a results file saved into it meanwhile.
    QVERIFY(QDir().mkpath(m_folder));
    // The results file is saved before the link has noticed the folder is back.
    QVERIFY(writeFile(kFileName, resultsFile()));
    QTRY_VERIFY_WITH_TIMEOUT(told(QStringLiteral("Lynx folder %1 is reachable again").arg(QDir::toNativeSeparators(m_folder))), 20000);
    QVERIFY(waitForRead(read, 1));
    QCOMPARE(storedResults(), int(m_heat.entrants.size()) - 1);
    // The start lists are written again into the now empty folder.
    QVERIFY(waitForRead(written, 2));
    QVERIFY(QFile::exists(QDir(m_folder).filePath(QStringLiteral("lynx.evt"))));
    // Watched again: a file saved now is read soon, not only by the scan.
    QVERIFY(writeFile(QStringLiteral("second.lif"), resultsFile(QStringLiteral("10.3"))));
    QVERIFY(waitForRead(read, 2));
}

void TestLynxResults::noCompetitionChosenLeavesTheFileForLater()
{
    QSignalSpy read(m_link.get(), &FileLink::resultsFileRead);
    QSignalSpy activity(m_link.get(), &FileLink::activity);
    // With no competition chosen, the link must not read the file.
    m_selection.competitionId = 0;
    QVERIFY(writeFile(kFileName, resultsFile()));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(activity.cbegin(), activity.cend(), [](const QList<QVariant> &line) {
                                 return line.at(0).value<TranslatableText>().source().contains(QStringLiteral("no competition chosen"));
                             }), 20000);
    QCOMPARE(read.count(), 0);
    // Choosing the competition again lets the link read the same file without it being written
    // again.
    m_selection.competitionId = kDemoCompetition;
    QVERIFY(waitForRead(read, 1));
    QCOMPARE(storedResults(), int(m_heat.entrants.size()) - 1);
}

QTEST_GUILESS_MAIN(TestLynxResults)
#include "tst_lynxresults.moc"
