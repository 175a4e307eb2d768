// The competition remembered per database, in a settings file of the test's
// own, read back as a restarted program reads it; the session is not kept.

#include "database/rememberedchoice.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Choice = RememberedChoice::Choice;
using Reason = RememberedChoice::Reason;
Q_DECLARE_METATYPE(std::optional<Choice>)

class TestRememberedChoice final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptPerDatabaseAcrossARestart();
    void keysThatLookLikeSettingsPathsStayApart();
    void unreadableEntryCountsAsNothingRemembered();
    void pickCompetition_data();
    void pickCompetition();
    void sessionOfAnEarlierVersionIsNeitherRecalledNorKept();
};

void TestRememberedChoice::keptPerDatabaseAcrossARestart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("velmora-hytek.conf"));
    const QString stadium = RememberedChoice::databaseKey(QStringLiteral("192.168.1.5"), 5432,
                                                          QStringLiteral("velmora"));
    const QString laptop = RememberedChoice::databaseKey(QStringLiteral("192.168.1.9"), 5432,
                                                         QStringLiteral("velmora"));
    const QString otherDatabase = RememberedChoice::databaseKey(QStringLiteral("192.168.1.5"), 5432,
                                                                QStringLiteral("archive"));
    {
        QSettings settings(file, QSettings::IniFormat);
        RememberedChoice memory(&settings);
        QVERIFY(!memory.recall(stadium));
        memory.remember(stadium, {2});
        memory.remember(laptop, {7});
        memory.remember(stadium, {3}); // a later choice replaces the earlier one
        memory.remember(otherDatabase, {0}); // no competition: nothing to keep
    }
    // A new settings object on the same file, as after a restart.
    QSettings settings(file, QSettings::IniFormat);
    const RememberedChoice memory(&settings);
    QVERIFY(memory.recall(stadium));
    QCOMPARE(memory.recall(stadium)->competitionId, 3);
    QCOMPARE(memory.recall(laptop)->competitionId, 7);
    QVERIFY(!memory.recall(otherDatabase));
}

void TestRememberedChoice::keysThatLookLikeSettingsPathsStayApart()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.conf")), QSettings::IniFormat);
    RememberedChoice memory(&settings);
    // A database name with a slash must not turn into a nested group that
    // another key could reach.
    const QString slashed = RememberedChoice::databaseKey(QStringLiteral("db"), 5432, QStringLiteral("a/b"));
    const QString plain = RememberedChoice::databaseKey(QStringLiteral("db"), 5432, QStringLiteral("a"));
    memory.remember(slashed, {4});
    QVERIFY(!memory.recall(plain));
    QCOMPARE(memory.recall(slashed)->competitionId, 4);
}

void TestRememberedChoice::unreadableEntryCountsAsNothingRemembered()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.conf"));
    const QString key = RememberedChoice::databaseKey(QStringLiteral("h"), 1, QStringLiteral("velmora"));
    {
        QSettings settings(file, QSettings::IniFormat);
        RememberedChoice(&settings).remember(key, {5});
        // The file edited by hand: every value that was 5 is now a word.
        for (const QString &name : settings.allKeys()) {
            if (settings.value(name).toInt() == 5)
                settings.setValue(name, QStringLiteral("five"));
        }
    }
    QSettings settings(file, QSettings::IniFormat);
    QVERIFY(!RememberedChoice(&settings).recall(key));
}

void TestRememberedChoice::pickCompetition_data()
{
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<std::optional<Choice>>("remembered");
    QTest::addColumn<int>("row");
    QTest::addColumn<Reason>("reason");

    const QList<int> ids{1, 2, 3};
    QTest::newRow("remembered and listed: chosen again")
        << ids << std::optional<Choice>(Choice{2}) << 1 << Reason::Remembered;
    QTest::newRow("remembered last row") << ids << std::optional<Choice>(Choice{3}) << 2 << Reason::Remembered;
    QTest::newRow("nothing remembered: first row")
        << ids << std::optional<Choice>() << 0 << Reason::NothingRemembered;
    QTest::newRow("remembered competition deleted: first row")
        << ids << std::optional<Choice>(Choice{9}) << 0 << Reason::NoLongerListed;
    QTest::newRow("empty list: no row, whatever is remembered")
        << QList<int>{} << std::optional<Choice>(Choice{2}) << -1 << Reason::NoCompetitions;
}

void TestRememberedChoice::pickCompetition()
{
    QFETCH(QList<int>, listed);
    QFETCH(std::optional<Choice>, remembered);
    QFETCH(int, row);
    QFETCH(Reason, reason);
    const RememberedChoice::Pick pick = RememberedChoice::pickCompetition(listed, remembered);
    QCOMPARE(pick.row, row);
    QCOMPARE(pick.reason, reason);
}

// A settings file written by a version that kept the session too: the
// competition is recalled, and the next choice written drops the session.
void TestRememberedChoice::sessionOfAnEarlierVersionIsNeitherRecalledNorKept()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.conf"));
    const QString key = RememberedChoice::databaseKey(QStringLiteral("h"), 5432, QStringLiteral("velmora"));
    {
        QSettings settings(file, QSettings::IniFormat);
        RememberedChoice(&settings).remember(key, {2});
        const QString competitionKey = settings.allKeys().constFirst();
        QVERIFY(competitionKey.endsWith(QStringLiteral("/competition")));
        settings.setValue(competitionKey.chopped(int(qstrlen("competition"))) + QStringLiteral("session"), 22);
    }
    {
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.allKeys().size(), 2);
        RememberedChoice memory(&settings);
        QCOMPARE(memory.recall(key)->competitionId, 2);
        memory.remember(key, {3});
    }
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.allKeys().size(), 1);
    QVERIFY(settings.allKeys().constFirst().endsWith(QStringLiteral("/competition")));
    QCOMPARE(RememberedChoice(&settings).recall(key)->competitionId, 3);
}

QTEST_GUILESS_MAIN(TestRememberedChoice)
#include "tst_rememberedchoice.moc"
