// The competition and session remembered per database, in a settings file of
// the test's own, read back as a restarted program reads it.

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
    void pickSessionRow_data();
    void pickSessionRow();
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
        memory.remember(stadium, {2, 22});
        memory.remember(laptop, {7, 0});
        memory.remember(stadium, {3, 31}); // a later choice replaces the earlier one
        memory.remember(otherDatabase, {0, 5}); // no competition: nothing to keep
    }
    // A new settings object on the same file, as after a restart.
    QSettings settings(file, QSettings::IniFormat);
    const RememberedChoice memory(&settings);
    QVERIFY(memory.recall(stadium));
    QCOMPARE(memory.recall(stadium)->competitionId, 3);
    QCOMPARE(memory.recall(stadium)->sessionId, 31);
    QCOMPARE(memory.recall(laptop)->competitionId, 7);
    QCOMPARE(memory.recall(laptop)->sessionId, 0);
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
    memory.remember(slashed, {4, 0});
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
        RememberedChoice(&settings).remember(key, {5, 0});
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
        << ids << std::optional<Choice>(Choice{2, 22}) << 1 << Reason::Remembered;
    QTest::newRow("remembered last row") << ids << std::optional<Choice>(Choice{3, 0}) << 2 << Reason::Remembered;
    QTest::newRow("nothing remembered: first row")
        << ids << std::optional<Choice>() << 0 << Reason::NothingRemembered;
    QTest::newRow("remembered competition deleted: first row")
        << ids << std::optional<Choice>(Choice{9, 0}) << 0 << Reason::NoLongerListed;
    QTest::newRow("empty list: no row, whatever is remembered")
        << QList<int>{} << std::optional<Choice>(Choice{2, 0}) << -1 << Reason::NoCompetitions;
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

void TestRememberedChoice::pickSessionRow_data()
{
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<int>("competition");
    QTest::addColumn<std::optional<Choice>>("remembered");
    QTest::addColumn<int>("row");

    const QList<int> sessions{0, 21, 22, 23};
    QTest::newRow("remembered session of the same competition")
        << sessions << 2 << std::optional<Choice>(Choice{2, 22}) << 2;
    QTest::newRow("remembered session belongs to another competition: all sessions")
        << sessions << 1 << std::optional<Choice>(Choice{2, 22}) << 0;
    QTest::newRow("remembered session deleted: all sessions")
        << sessions << 2 << std::optional<Choice>(Choice{2, 29}) << 0;
    QTest::newRow("nothing remembered: all sessions") << sessions << 2 << std::optional<Choice>() << 0;
    QTest::newRow("no sessions listed") << QList<int>{} << 2 << std::optional<Choice>(Choice{2, 22}) << -1;
}

void TestRememberedChoice::pickSessionRow()
{
    QFETCH(QList<int>, listed);
    QFETCH(int, competition);
    QFETCH(std::optional<Choice>, remembered);
    QFETCH(int, row);
    QCOMPARE(RememberedChoice::pickSessionRow(listed, competition, remembered), row);
}

QTEST_GUILESS_MAIN(TestRememberedChoice)
#include "tst_rememberedchoice.moc"
