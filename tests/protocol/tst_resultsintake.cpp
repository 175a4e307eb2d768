/*
 * Feeds result text to the engine's storeResults and reads back what reached photofinishresults,
 * heatlog, whatishappening and the lane columns of participations. The text is a header line
 * giving event, round, heat and wind, followed by one line per runner in either the REM or the RFL
 * field layout. The tests also check ResultsText::secondsOfTime on its own, and send whole request
 * packets through repliesTo to see the reply bytes. Each test starts from a cleared database with
 * two meetings that share event, round and heat numbers and bibs, with the selection on the first.
 * Expected warnings are declared with ignoreMessage before the call, so a declared warning that
 * does not appear fails the test.
 */
#include "database/databaseconnection.h"
#include "meetingfixture.h"
#include "protocol/hytekengine.h"
#include "results/resultstext.h"
#include "replytestsupport.h"
#include "testdatabase.h"

#include <QRegularExpression>
#include <QtTest>

// Results of a heat sent by the timing system ("REM" and "RFL" data), stored
// in a real competition database and read back from its tables.
class TestResultsIntake final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void secondsOfTime_data();
    void secondsOfTime();

    void remResultStoredWithWindKindAndNotice();
    void rflResultRecordsLane_data();
    void rflResultRecordsLane();
    void timeAndTimingKind_data();
    void timeAndTimingKind();
    void lineWithoutTimeIsReportedNotStored_data();
    void lineWithoutTimeIsReportedNotStored();
    void wind_data();
    void wind();
    void bibMatching_data();
    void bibMatching();
    void resultsGoToTheChosenCompetition();
    void lineEnds_data();
    void lineEnds();

    void nothingWrittenWithoutItsHeat_data();
    void nothingWrittenWithoutItsHeat();
    void shortLinesLeaveOnlyTheNotice_data();
    void shortLinesLeaveOnlyTheNotice();
    void unmatchedBibIsReportedAndDoesNotDecideTheAnswer_data();
    void unmatchedBibIsReportedAndDoesNotDecideTheAnswer();
    void failedRflLineLeavesTheOthersAndTheirLanes_data();
    void failedRflLineLeavesTheOthersAndTheirLanes();
    void injectionChangesNothing_data();
    void injectionChangesNothing();
    void badDataNeverCrashes_data();
    void badDataNeverCrashes();
    void sendingAgainStoresAgain();
    void checksummedResultsKeepTheLastTime();
    void answersOnTheSerialLine_data();
    void answersOnTheSerialLine();
    void unreachableDatabaseStoresNothing();

private:
    static QStringList storedResults();
    static QStringList heatLog();
    static QStringList notices();
    static QString resultRow(int participation, const QString &time, const QString &wind,
                             const QString &kind);
    QString noticeOfHeat(int heatId) const;

    MeetingFixture m_meeting;
    MeetingFixture m_otherMeeting;
    FakeSelection m_selection;
    // Holds the address of m_selection, so changing competitionId between calls steers the next
    // storeResults.
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
};

namespace {
// Both headers have seven fields naming event 3, round 1 and heat 2. Counting from 0, the wind
// sits in field 5 for REM and in field 4 for RFL, as the wind test's own headers show. A header of
// only six fields is refused.
const QString kRemHeader = QStringLiteral("3,1,2,x,x,+0.8M/S,x");
const QString kRflHeader = QStringLiteral("3,1,2,x,+0.8M/S,x,x");

// "REM" line: bib in field 2, time in field 7.
QString remLine(const QString &bib, const QString &time)
{
    return QStringLiteral("1,Runner,%1,Team,x,x,x,%2").arg(bib, time);
}

// "RFL" line: bib in field 1, lane in field 2, time in field 6.
QString rflLine(const QString &bib, const QString &lane, const QString &time)
{
    return QStringLiteral("1,%1,%2,Runner,Test,Team,%3").arg(bib, lane, time);
}

// CR is the line end these tests use by default; lineEnds also checks CR LF and LF.
QString joinedByCr(const QStringList &lines)
{
    return lines.join(QLatin1Char('\r'));
}
} // namespace

void TestResultsIntake::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestResultsIntake::init()
{
    QVERIFY(TestDatabase::clear());
    m_meeting = MeetingFixture::create(QStringLiteral("Indoor meeting"));
    m_otherMeeting = MeetingFixture::create(QStringLiteral("Outdoor meeting"));
    QVERIFY(m_meeting.competition != 0);
    QVERIFY(m_otherMeeting.competition != 0);
    m_selection.competitionId = m_meeting.competition;
}

QStringList TestResultsIntake::storedResults()
{
    // The ::text casts return time and wind as the database prints them, so a stored 10.50 keeps
    // its trailing zero and the tests see the exact stored digits.
    return TestDatabase::rows(QStringLiteral(
        "SELECT participation, time::text, wind::text, system, attempt, timingkind, flags "
        "FROM photofinishresults ORDER BY id"));
}

QStringList TestResultsIntake::heatLog()
{
    return TestDatabase::rows(QStringLiteral("SELECT participation, system FROM heatlog ORDER BY id"));
}

QStringList TestResultsIntake::notices()
{
    return TestDatabase::rows(QStringLiteral("SELECT type, data FROM whatishappening ORDER BY id"));
}

QString TestResultsIntake::resultRow(int participation, const QString &time, const QString &wind,
                                     const QString &kind)
{
    // Every stored result is expected with attempt 1, flags 0 and the fixed system text; only
    // participation, time, wind and timing kind vary.
    return QStringLiteral("%1|%2|%3|hytek emulator|1|%4|0")
        .arg(QString::number(participation), time, wind, kind);
}

QString TestResultsIntake::noticeOfHeat(int heatId) const
{
    // The results notice has a type of its own, but its data has the same form as the next-event
    // notice: heat id, then the suffix.
    return QStringLiteral("zentravik results|%1;hytek emulator").arg(QString::number(heatId));
}

void TestResultsIntake::secondsOfTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");

    QTest::newRow("seconds to hundredths") << QStringLiteral("9.87") << 9.87;
    QTest::newRow("minutes, seconds, hundredths") << QStringLiteral("1:05.25") << 65.25;
    // 1 h, 2 min and 3.4 s give 3600 + 120 + 3 + 0.4 = 3723.4.
    QTest::newRow("hours, minutes, seconds, tenths") << QStringLiteral("1:02:03.4") << 3723.4;
    QTest::newRow("minutes and seconds without fraction") << QStringLiteral("1:05") << 65.0;
    QTest::newRow("fraction of three digits") << QStringLiteral("1663.351") << 1663.351;
    // The fraction is its digits over ten to the power of their count: 250 / 1000 = 0.25.
    QTest::newRow("fraction read by its length") << QStringLiteral("10.250") << 10.25;
    // Only the first and the last dot-separated parts are used, so "1.2.3" keeps 1 and .3 and
    // drops the 2.
    QTest::newRow("middle parts are ignored") << QStringLiteral("1.2.3") << 1.3;
    QTest::newRow("middle parts are ignored after whole seconds") << QStringLiteral("10.5.3") << 10.3;
    QTest::newRow("empty fraction") << QStringLiteral("10.") << 10.0;
    // A missing whole part counts as 0.
    QTest::newRow("fraction only") << QStringLiteral(".5") << 0.5;
    QTest::newRow("spaces around the time") << QStringLiteral(" 10.52 ") << 10.52;
    QTest::newRow("empty text") << QString() << 0.0;
    QTest::newRow("letters") << QStringLiteral("DNF") << 0.0;
    // A fraction containing a letter counts as 0 and the rest is kept, so 1:05 gives 65.
    QTest::newRow("fraction of letters counts 0") << QStringLiteral("1:05.2x") << 65.0;
    // Text that a number parser would accept, such as 1e3 as 1000, inf or nan, is no clock and
    // gives 0.
    QTest::newRow("exponent is not a clock") << QStringLiteral("1e3") << 0.0;
    QTest::newRow("infinity is not a time") << QStringLiteral("inf") << 0.0;
    QTest::newRow("not-a-number is not a time") << QStringLiteral("nan") << 0.0;
    // Four hundred nines exceed a double's range, and the expected result is 0 rather than
    // infinity.
    QTest::newRow("clock beyond a double gives 0") << QString(400, QLatin1Char('9')) << 0.0;
}

void TestResultsIntake::secondsOfTime()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    // QCOMPARE compares doubles fuzzily, so 65.25 need not match bit for bit.
    QCOMPARE(ResultsText::secondsOfTime(text), seconds);
}

void TestResultsIntake::remResultStoredWithWindKindAndNotice()
{
    // REM origin: bib and time come from fields 2 and 7 of the runner line, and the wind from
    // field 5 of the header.
    QVERIFY(m_engine.storeResults(joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.52"))}), ResultsOrigin::SetResults));

    QCOMPARE(storedResults(), QStringList{resultRow(m_meeting.bib123, QStringLiteral("10.52"),
                                                    QStringLiteral("0.8"), QStringLiteral("PHF"))});
    QCOMPARE(heatLog(), QStringList{QStringLiteral("%1|hytek emulator").arg(QString::number(m_meeting.bib123))});
    // REM carries no lane, so no participation may get laneorder or initialorder.
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT laneorder, initialorder FROM participations "
                                               "WHERE laneorder IS NOT NULL OR initialorder IS NOT NULL")),
             QStringList());
    // One notice is written per accepted heat, however many lines were stored.
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
}

void TestResultsIntake::rflResultRecordsLane_data()
{
    QTest::addColumn<QString>("lane");
    QTest::addColumn<QString>("recordedLane");

    // A usable lane goes into both laneorder and initialorder.
    QTest::newRow("lane 3 is recorded") << QStringLiteral("3") << QStringLiteral("3|3");
    QTest::newRow("lane 8 is recorded") << QStringLiteral("8") << QStringLiteral("8|8");
    // A lane of 0, a negative lane, letters or an empty field leave both columns NULL, though the
    // result itself is still stored.
    QTest::newRow("lane 0 records nothing") << QStringLiteral("0") << QStringLiteral("<null>|<null>");
    QTest::newRow("lane of letters records nothing") << QStringLiteral("x") << QStringLiteral("<null>|<null>");
    QTest::newRow("empty lane records nothing") << QString() << QStringLiteral("<null>|<null>");
    QTest::newRow("negative lane records nothing") << QStringLiteral("-2") << QStringLiteral("<null>|<null>");
}

void TestResultsIntake::rflResultRecordsLane()
{
    QFETCH(QString, lane);
    QFETCH(QString, recordedLane);

    QVERIFY(m_engine.storeResults(
        joinedByCr({kRflHeader, rflLine(QStringLiteral("123"), lane, QStringLiteral("10.52"))}), ResultsOrigin::FinishLynxResults));

    QCOMPARE(storedResults(), QStringList{resultRow(m_meeting.bib123, QStringLiteral("10.52"),
                                                    QStringLiteral("0.8"), QStringLiteral("PHF"))});
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT laneorder, initialorder FROM participations WHERE id = %1")
                                    .arg(QString::number(m_meeting.bib123))),
             QStringList{recordedLane});
    // Only the runner on this line may gain a lane; every other participation stays without one.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM participations "
                                                 "WHERE laneorder IS NOT NULL AND id <> %1")
                                      .arg(QString::number(m_meeting.bib123)))
                 .toInt(),
             0);
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
}

void TestResultsIntake::timeAndTimingKind_data()
{
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("storedTime");
    QTest::addColumn<QString>("kind");

    // The kind follows the digits after the point. Exactly one digit gives PHM, while two or more
    // digits, or none, give PHF. So 10.50 is PHF although its value equals 10.5.
    QTest::newRow("hundredths are PHF") << QStringLiteral("10.52") << QStringLiteral("10.52") << QStringLiteral("PHF");
    QTest::newRow("tenths are PHM") << QStringLiteral("10.5") << QStringLiteral("10.5") << QStringLiteral("PHM");
    QTest::newRow("tenths with a trailing zero are PHF")
        << QStringLiteral("10.50") << QStringLiteral("10.50") << QStringLiteral("PHF");
    QTest::newRow("whole seconds are PHF") << QStringLiteral("10") << QStringLiteral("10") << QStringLiteral("PHF");
    // Minutes and hours are turned into seconds for storage, so 1:05.3 becomes 65.3, while the
    // fraction keeps its digit count.
    QTest::newRow("minutes and tenths are PHM")
        << QStringLiteral("1:05.3") << QStringLiteral("65.3") << QStringLiteral("PHM");
    QTest::newRow("hours, minutes and tenths")
        << QStringLiteral("1:02:03.4") << QStringLiteral("3723.4") << QStringLiteral("PHM");
    // Thousandths and ten-thousandths are stored with every digit, not rounded to hundredths.
    QTest::newRow("10000 m to the thousandth keeps every digit")
        << QStringLiteral("1663.351") << QStringLiteral("1663.351") << QStringLiteral("PHF");
    QTest::newRow("27:43.351 keeps every digit")
        << QStringLiteral("27:43.351") << QStringLiteral("1663.351") << QStringLiteral("PHF");
    QTest::newRow("ten-thousandths keep every digit")
        << QStringLiteral("9.8765") << QStringLiteral("9.8765") << QStringLiteral("PHF");
    QTest::newRow("hundredths without binary noise")
        << QStringLiteral("10.52") << QStringLiteral("10.52") << QStringLiteral("PHF");
    // Surrounding spaces are dropped before storing.
    QTest::newRow("padded time text") << QStringLiteral(" 10.52 ") << QStringLiteral("10.52") << QStringLiteral("PHF");
    // The middle part is dropped as in secondsOfTime, so 10 and .3 give 10.3.
    QTest::newRow("middle parts ignored") << QStringLiteral("10.5.3") << QStringLiteral("10.3") << QStringLiteral("PHF");

    // Faults found in use: whole seconds went through a double.
    QTest::newRow("34-digit time keeps every digit")
        << QStringLiteral("1234567890123456789012345678901234.5")
        << QStringLiteral("1234567890123456789012345678901234.5") << QStringLiteral("PHM");
    // A double keeps only about 15 to 17 significant digits. Yet 123456789012345678901 minutes
    // times 60 must give exactly 7407407340740740734060 seconds, with the .01 kept as written.
    QTest::newRow("minutes beyond a double's digits are reckoned exactly")
        << QStringLiteral("123456789012345678901:00.01")
        << QStringLiteral("7407407340740740734060.01") << QStringLiteral("PHF");
    // 00 minutes and 07 seconds give 7, so the stored text is 7.25 with no leading zeros.
    QTest::newRow("leading zeros are dropped from whole seconds")
        << QStringLiteral("00:07.25") << QStringLiteral("7.25") << QStringLiteral("PHF");
}

void TestResultsIntake::timeAndTimingKind()
{
    QFETCH(QString, timeText);
    QFETCH(QString, storedTime);
    QFETCH(QString, kind);

    QVERIFY(m_engine.storeResults(joinedByCr({kRemHeader, remLine(QStringLiteral("123"), timeText)}), ResultsOrigin::SetResults));
    QCOMPARE(storedResults(),
             QStringList{resultRow(m_meeting.bib123, storedTime, QStringLiteral("0.8"), kind)});
}

void TestResultsIntake::lineWithoutTimeIsReportedNotStored_data()
{
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<bool>("fromFinishLynx");

    // None of these texts holds a digit, so none of them is a time.
    QTest::newRow("DNF") << QStringLiteral("DNF") << false;
    QTest::newRow("DNS") << QStringLiteral("DNS") << false;
    QTest::newRow("DQ") << QStringLiteral("DQ") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces") << QStringLiteral("   ") << false;
    QTest::newRow("letters and a dot") << QStringLiteral("DQ.") << false;
    QTest::newRow("RFL DNF") << QStringLiteral("DNF") << true;
    QTest::newRow("RFL empty") << QString() << true;
}

void TestResultsIntake::lineWithoutTimeIsReportedNotStored()
{
    QFETCH(QString, timeText);
    QFETCH(bool, fromFinishLynx);

    // The runner who did not finish must not get the best time of the heat;
    // the runner who did keeps his, and the heat is not refused for it.
    const QString data = fromFinishLynx
        ? joinedByCr({kRflHeader, rflLine(QStringLiteral("45"), QStringLiteral("5"), timeText),
                      rflLine(QStringLiteral("123"), QStringLiteral("4"), QStringLiteral("10.52"))})
        : joinedByCr({kRemHeader, remLine(QStringLiteral("45"), timeText),
                      remLine(QStringLiteral("123"), QStringLiteral("10.52"))});
    // The warning names the header's numbers and the bib exactly as it was sent.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^results of event 3, round 1, heat 2: "
                                                           "bib \"45\" has no time")));
    // The call still returns true: a runner without a time is reported, not a reason to refuse the
    // heat.
    QVERIFY(m_engine.storeResults(data, lineOrigin(fromFinishLynx)));

    QCOMPARE(storedResults(), QStringList{resultRow(m_meeting.bib123, QStringLiteral("10.52"),
                                                    QStringLiteral("0.8"), QStringLiteral("PHF"))});
    QCOMPARE(heatLog(), QStringList{QStringLiteral("%1|hytek emulator").arg(QString::number(m_meeting.bib123))});
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
    // The lane of a runner without a time is known and right all the same.
    if (fromFinishLynx) {
        // Bib 45's lane 5 is written even though its result is not.
        QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT laneorder, initialorder FROM participations WHERE id = %1")
                                        .arg(QString::number(m_meeting.bib45))),
                 QStringList{QStringLiteral("5|5")});
    }
}

void TestResultsIntake::wind_data()
{
    QTest::addColumn<QString>("windText");
    QTest::addColumn<bool>("fromFinishLynx");
    QTest::addColumn<QString>("storedWind");

    // The expected rows show SQL NULL written as "<null>".
    const QString none = QStringLiteral("<null>");
    // The unit M/S is removed in any letter case, with or without a space before it, and a leading
    // '+' is not kept.
    QTest::newRow("REM wind with M/S") << QStringLiteral("+0.8M/S") << false << QStringLiteral("0.8");
    QTest::newRow("RFL wind with M/S") << QStringLiteral("+0.8M/S") << true << QStringLiteral("0.8");
    QTest::newRow("lower-case m/s") << QStringLiteral("+1.2m/s") << false << QStringLiteral("1.2");
    QTest::newRow("mixed-case M/s") << QStringLiteral("-0.3M/s") << true << QStringLiteral("-0.3");
    QTest::newRow("space before the unit") << QStringLiteral("-0.3 M/S") << false << QStringLiteral("-0.3");
    // A plain number is stored as given, trailing zero included.
    QTest::newRow("plain number") << QStringLiteral("2.0") << false << QStringLiteral("2.0");
    // Wind that is empty, only the unit, NWI or carrying two signs is stored as NULL, while the
    // results are still stored.
    QTest::newRow("empty wind is NULL") << QString() << false << none;
    QTest::newRow("unit alone is NULL") << QStringLiteral("M/S") << false << none;
    QTest::newRow("unit alone is NULL for RFL") << QStringLiteral("m/s") << true << none;
    QTest::newRow("no wind information is NULL") << QStringLiteral("NWI") << false << none;
    QTest::newRow("no wind information is NULL for RFL") << QStringLiteral("NWI") << true << none;
    QTest::newRow("two signs are NULL") << QStringLiteral("+-1.0") << false << none;
}

void TestResultsIntake::wind()
{
    QFETCH(QString, windText);
    QFETCH(bool, fromFinishLynx);
    QFETCH(QString, storedWind);

    // Two runners share the one header, so both rows must carry the same wind.
    const QString data = fromFinishLynx
        ? joinedByCr({QStringLiteral("3,1,2,x,%1,x,x").arg(windText),
                      rflLine(QStringLiteral("123"), QStringLiteral("4"), QStringLiteral("10.52")),
                      rflLine(QStringLiteral("45"), QStringLiteral("5"), QStringLiteral("10.61"))})
        : joinedByCr({QStringLiteral("3,1,2,x,x,%1,x").arg(windText),
                      remLine(QStringLiteral("123"), QStringLiteral("10.52")),
                      remLine(QStringLiteral("45"), QStringLiteral("10.61"))});
    QVERIFY(m_engine.storeResults(data, lineOrigin(fromFinishLynx)));

    const QString kind = QStringLiteral("PHF");
    QCOMPARE(storedResults(),
             (QStringList{resultRow(m_meeting.bib123, QStringLiteral("10.52"), storedWind, kind),
                          resultRow(m_meeting.bib45, QStringLiteral("10.61"), storedWind, kind)}));
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
}

void TestResultsIntake::bibMatching_data()
{
    QTest::addColumn<QString>("bib");
    QTest::addColumn<QString>("participation");

    // The heat also holds the bibs "A7", "" and NULL, which must not disturb the look-up.
    QTest::newRow("bib among letter, empty and missing bibs") << QStringLiteral("123") << QStringLiteral("bib123");
    QTest::newRow("another bib of the heat") << QStringLiteral("45") << QStringLiteral("bib45");
    // Bibs are compared as numbers after trimming, so 0123 finds 123 and " 45 " finds 45.
    QTest::newRow("bib with leading zero") << QStringLiteral("0123") << QStringLiteral("bib123");
    QTest::newRow("bib padded with spaces") << QStringLiteral(" 45 ") << QStringLiteral("bib45");
    // Both member bibs of the relay lead to the relay's single participation.
    QTest::newRow("first runner of a relay") << QStringLiteral("201") << QStringLiteral("relay");
    QTest::newRow("second runner of a relay") << QStringLiteral("202") << QStringLiteral("relay");
}

void TestResultsIntake::bibMatching()
{
    QFETCH(QString, bib);
    QFETCH(QString, participation);
    // Turns the row's key into the fixture's participation id.
    const int expected = participation == QLatin1String("bib123") ? m_meeting.bib123
        : participation == QLatin1String("bib45")                 ? m_meeting.bib45
                                                                  : m_meeting.relay;

    QVERIFY(m_engine.storeResults(joinedByCr({kRemHeader, remLine(bib, QStringLiteral("10.52"))}), ResultsOrigin::SetResults));
    QCOMPARE(storedResults(), QStringList{resultRow(expected, QStringLiteral("10.52"), QStringLiteral("0.8"),
                                                    QStringLiteral("PHF"))});
    // Each stored result also gets one heatlog row for the same participation.
    QCOMPARE(heatLog(), QStringList{QStringLiteral("%1|hytek emulator").arg(QString::number(expected))});
}

void TestResultsIntake::resultsGoToTheChosenCompetition()
{
    // Both meetings have event 3, round 1, heat 2 and a bib 123.
    const QString data = joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.52"))});
    // The other meeting goes first, so the row order shows that each call used the competition
    // chosen at that moment.
    m_selection.competitionId = m_otherMeeting.competition;
    QVERIFY(m_engine.storeResults(data, ResultsOrigin::SetResults));
    m_selection.competitionId = m_meeting.competition;
    QVERIFY(m_engine.storeResults(data, ResultsOrigin::SetResults));

    const QString wind = QStringLiteral("0.8");
    const QString kind = QStringLiteral("PHF");
    QCOMPARE(storedResults(),
             (QStringList{resultRow(m_otherMeeting.bib123, QStringLiteral("10.52"), wind, kind),
                          resultRow(m_meeting.bib123, QStringLiteral("10.52"), wind, kind)}));
    QCOMPARE(notices(), (QStringList{noticeOfHeat(m_otherMeeting.heat), noticeOfHeat(m_meeting.heat)}));
}

void TestResultsIntake::lineEnds_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("fromFinishLynx");

    // CR, CR LF and LF all end a line.
    QTest::newRow("CR for REM") << QStringLiteral("\r") << false;
    QTest::newRow("CR LF for REM") << QStringLiteral("\r\n") << false;
    QTest::newRow("LF for REM") << QStringLiteral("\n") << false;
    QTest::newRow("CR for RFL") << QStringLiteral("\r") << true;
    QTest::newRow("CR LF for RFL") << QStringLiteral("\r\n") << true;
    // Doubled CR LF leaves empty lines between the records, and these must be skipped.
    QTest::newRow("blank lines between CR LF lines") << QStringLiteral("\r\n\r\n") << true;
}

void TestResultsIntake::lineEnds()
{
    QFETCH(QString, lineEnd);
    QFETCH(bool, fromFinishLynx);

    const QStringList lines = fromFinishLynx
        ? QStringList{kRflHeader, rflLine(QStringLiteral("123"), QStringLiteral("3"), QStringLiteral("10.52")),
                      rflLine(QStringLiteral("45"), QStringLiteral("4"), QStringLiteral("10.61"))}
        : QStringList{kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.52")),
                      remLine(QStringLiteral("45"), QStringLiteral("10.61"))};
    // A line end is appended after the last line as well, which leaves a trailing empty line that
    // must not count.
    QVERIFY(m_engine.storeResults(lines.join(lineEnd) + lineEnd, lineOrigin(fromFinishLynx)));

    const QString wind = QStringLiteral("0.8");
    const QString kind = QStringLiteral("PHF");
    QCOMPARE(storedResults(), (QStringList{resultRow(m_meeting.bib123, QStringLiteral("10.52"), wind, kind),
                                           resultRow(m_meeting.bib45, QStringLiteral("10.61"), wind, kind)}));
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
}

void TestResultsIntake::nothingWrittenWithoutItsHeat_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("competition"); // -1: the meeting's own
    // Says whether the header gets far enough for a heat look-up, which then logs the "not found"
    // warning.
    QTest::addColumn<bool>("heatLookedUp");

    const QString line = remLine(QStringLiteral("123"), QStringLiteral("10.52"));
    // Data with no runner line, no competition chosen or a six-field header is refused before any
    // look-up, so no warning is expected.
    QTest::newRow("no data") << QString() << -1 << false;
    QTest::newRow("header only") << kRemHeader << -1 << false;
    QTest::newRow("header and empty lines only") << kRemHeader + QStringLiteral("\r\r\r") << -1 << false;
    QTest::newRow("no competition chosen") << joinedByCr({kRemHeader, line}) << 0 << false;
    // A competition id that names nothing, or header numbers that are unknown, letters, negative
    // or too big, are looked up and not found.
    QTest::newRow("competition that does not exist") << joinedByCr({kRemHeader, line}) << 999999 << true;
    QTest::newRow("header of six fields") << joinedByCr({QStringLiteral("3,1,2,x,x,+0.8"), line}) << -1 << false;
    QTest::newRow("unknown event") << joinedByCr({QStringLiteral("9,1,2,x,x,+0.8,x"), line}) << -1 << true;
    QTest::newRow("unknown round") << joinedByCr({QStringLiteral("3,5,2,x,x,+0.8,x"), line}) << -1 << true;
    QTest::newRow("unknown heat") << joinedByCr({QStringLiteral("3,1,7,x,x,+0.8,x"), line}) << -1 << true;
    QTest::newRow("event of letters") << joinedByCr({QStringLiteral("x,1,2,x,x,+0.8,x"), line}) << -1 << true;
    QTest::newRow("negative heat") << joinedByCr({QStringLiteral("3,1,-2,x,x,+0.8,x"), line}) << -1 << true;
    QTest::newRow("event beyond 32 bits")
        << joinedByCr({QStringLiteral("99999999999999999999,1,2,x,x,+0.8,x"), line}) << -1 << true;
    QTest::newRow("event beyond the integer column")
        << joinedByCr({QStringLiteral("4294967295,1,2,x,x,+0.8,x"), line}) << -1 << true;
}

void TestResultsIntake::nothingWrittenWithoutItsHeat()
{
    QFETCH(QString, data);
    QFETCH(int, competition);
    QFETCH(bool, heatLookedUp);
    // -1 keeps the default selection, the first meeting.
    if (competition >= 0)
        m_selection.competitionId = competition;
    if (heatLookedUp)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^results not stored: heat .* not found in the current competition$")));

    const QStringList before = meetingSnapshot();
    // Refused: the call returns false and no table changes, the notice table included.
    QVERIFY(!m_engine.storeResults(data, ResultsOrigin::SetResults));
    QCOMPARE(storedResults(), QStringList());
    QCOMPARE(heatLog(), QStringList());
    QCOMPARE(notices(), QStringList());
    QCOMPARE(meetingSnapshot(), before);
}

void TestResultsIntake::shortLinesLeaveOnlyTheNotice_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("fromFinishLynx");

    // Seven fields end at index 6, one short of the REM time field; the six-field RFL line
    // likewise misses its time in field 6.
    QTest::newRow("REM line of exactly 7 fields")
        << joinedByCr({kRemHeader, QStringLiteral("1,Runner,123,Team,x,x,10.52")}) << false;
    QTest::newRow("RFL line of exactly 6 fields")
        << joinedByCr({kRflHeader, QStringLiteral("1,123,3,Runner,Test,10.52")}) << true;
    // Lines that are too short are skipped, and no warning is declared for them.
    QTest::newRow("several short lines")
        << joinedByCr({kRemHeader, QStringLiteral("123"), QStringLiteral(",,123"), QStringLiteral(",")}) << false;
}

void TestResultsIntake::shortLinesLeaveOnlyTheNotice()
{
    QFETCH(QString, data);
    QFETCH(bool, fromFinishLynx);

    const QStringList before = meetingSnapshot();
    // The heat itself was found, so the answer is true and a notice is written even though no
    // result is.
    QVERIFY(m_engine.storeResults(data, lineOrigin(fromFinishLynx)));
    QCOMPARE(storedResults(), QStringList());
    QCOMPARE(heatLog(), QStringList());
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
    QCOMPARE(meetingSnapshot(), before);
}

void TestResultsIntake::unmatchedBibIsReportedAndDoesNotDecideTheAnswer_data()
{
    QTest::addColumn<QString>("bib");

    // Bibs with letters, a sign, nothing at all, or a value beyond any integer type cannot match.
    // Neither can the letter bib A7 that is stored in the heat.
    QTest::newRow("bib of nobody") << QStringLiteral("999");
    QTest::newRow("bib of another heat") << QStringLiteral("77");
    QTest::newRow("bib with letters") << QStringLiteral("12a");
    QTest::newRow("letter bib stored in the heat") << QStringLiteral("A7");
    QTest::newRow("empty bib") << QString();
    QTest::newRow("negative bib") << QStringLiteral("-123");
    QTest::newRow("bib beyond every integer type") << QStringLiteral("99999999999999999999999999");
}

void TestResultsIntake::unmatchedBibIsReportedAndDoesNotDecideTheAnswer()
{
    QFETCH(QString, bib);

    // The unmatched line comes first: the lines after it are still stored. A
    // bib of nobody cannot be mended by sending again, so it does not make
    // the answer "NOK".
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^results of heat %1 \\(event 3, round 1, heat 2\\): bib \"%2\" "
                                          "matches no participation")
                               .arg(QString::number(m_meeting.heat), QRegularExpression::escape(bib))));
    const QString data = joinedByCr({kRemHeader, remLine(bib, QStringLiteral("10.40")),
                                     remLine(QStringLiteral("45"), QStringLiteral("10.61"))});
    // The unmatched line does not stop bib 45's line after it from being stored.
    QVERIFY(m_engine.storeResults(data, ResultsOrigin::SetResults));

    QCOMPARE(storedResults(), QStringList{resultRow(m_meeting.bib45, QStringLiteral("10.61"),
                                                    QStringLiteral("0.8"), QStringLiteral("PHF"))});
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
}

void TestResultsIntake::failedRflLineLeavesTheOthersAndTheirLanes_data()
{
    QTest::addColumn<QString>("failingLine");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("heatLogged");   // participation keys, "none" for id 0
    QTest::addColumn<QString>("lanesOfBib123");
    QTest::addColumn<bool>("allStored");

    const QString time = QStringLiteral("10.40");
    // A bib of nobody writes no lane, so only bib 45 gets a heatlog row and lanes.
    QTest::newRow("bib of nobody with a lane changes no participation")
        << rflLine(QStringLiteral("999"), QStringLiteral("3"), time)
        << QStringLiteral("bib \"999\" matches no participation")
        << QStringList{QStringLiteral("bib45")} << QStringLiteral("<null>|<null>") << true;
    // 4294967295 parses as an unsigned 32-bit value but exceeds 2147483647, the most a signed
    // integer column takes, so it is reported. Bib 123 keeps its result and heatlog row but gets
    // no lanes, and bib 45 on the next line still gets lane 5.
    QTest::newRow("lane the column cannot hold leaves the result and the next lane")
        << rflLine(QStringLiteral("123"), QStringLiteral("4294967295"), time)
        << QStringLiteral("bib 123: lane 4294967295 is no lane the database can hold")
        << QStringList{QStringLiteral("bib123"), QStringLiteral("bib45")} << QStringLiteral("<null>|<null>") << true;
}

void TestResultsIntake::failedRflLineLeavesTheOthersAndTheirLanes()
{
    QFETCH(QString, failingLine);
    QFETCH(QString, warning);
    QFETCH(QStringList, heatLogged);
    QFETCH(QString, lanesOfBib123);
    QFETCH(bool, allStored);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    const QString data = joinedByCr({kRflHeader, failingLine,
                                     rflLine(QStringLiteral("45"), QStringLiteral("5"), QStringLiteral("10.61"))});
    // Both rows expect true: neither failure makes the whole heat fail.
    QCOMPARE(m_engine.storeResults(data, ResultsOrigin::FinishLynxResults), allStored);

    QStringList expectedLog;
    for (const QString &key : heatLogged) {
        const int participation = key == QLatin1String("bib123") ? m_meeting.bib123
            : key == QLatin1String("bib45")                      ? m_meeting.bib45
                                                                 : 0;
        // The key "none" gives id 0 in the expected heatlog rows.
        expectedLog << QStringLiteral("%1|hytek emulator").arg(QString::number(participation));
    }
    QCOMPARE(heatLog(), expectedLog);
    QVERIFY(storedResults().contains(resultRow(m_meeting.bib45, QStringLiteral("10.61"), QStringLiteral("0.8"),
                                               QStringLiteral("PHF"))));
    const QString lanesSql = QStringLiteral("SELECT laneorder, initialorder FROM participations WHERE id = %1");
    QCOMPARE(TestDatabase::rows(lanesSql.arg(QString::number(m_meeting.bib45))), QStringList{QStringLiteral("5|5")});
    QCOMPARE(TestDatabase::rows(lanesSql.arg(QString::number(m_meeting.bib123))), QStringList{lanesOfBib123});
    // Exactly one participation, bib 45's, ends up with lanes.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM participations WHERE laneorder IS NOT NULL "
                                                 "OR initialorder IS NOT NULL"))
                 .toInt(),
             1);
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
}

void TestResultsIntake::injectionChangesNothing_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("expectedResults"); // participation keys; "" when none
    QTest::addColumn<QString>("expectedWind");

    const QString time = QStringLiteral("10.52");
    // Bib text that is not a number matches nobody, so nothing is stored and the warning is
    // expected.
    QTest::newRow("bib always true") << joinedByCr({kRemHeader, remLine(QStringLiteral("1) OR (1=1"), time)})
                                     << QStringList() << QString();
    QTest::newRow("bib with a second statement")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123; DELETE FROM participations"), time)})
        << QStringList() << QString();
    QTest::newRow("bib with a quote and comment")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123') OR 1=1; DELETE FROM heats; --"), time)})
        << QStringList() << QString();
    QTest::newRow("bib naming another participation")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123 OR competitors_bib = '45'"), time)})
        << QStringList() << QString();
    // Malformed wind text is stored as NULL, while the result still goes in.
    QTest::newRow("wind with a second statement")
        << joinedByCr({QStringLiteral("3,1,2,x,x,0.8); DELETE FROM participations; --,x"),
                       remLine(QStringLiteral("123"), time)})
        << QStringList{QStringLiteral("bib123")} << QStringLiteral("<null>");
    QTest::newRow("wind with a quote")
        << joinedByCr({QStringLiteral("3,1,2,x,x,0.8' || 'x,x"), remLine(QStringLiteral("123"), time)})
        << QStringList{QStringLiteral("bib123")} << QStringLiteral("<null>");
    // Text after the time's digits does not stop the result from being stored, and the wind stays
    // 0.8.
    QTest::newRow("time with a second statement")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.52); DELETE FROM heats; --"))})
        << QStringList{QStringLiteral("bib123")} << QStringLiteral("0.8");
}

void TestResultsIntake::injectionChangesNothing()
{
    QFETCH(QString, data);
    QFETCH(QStringList, expectedResults);
    QFETCH(QString, expectedWind);

    // No expected result means the bib matched nobody, which is the case that logs the warning.
    const bool bibMatches = !expectedResults.isEmpty();
    if (!bibMatches)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("matches no participation")));

    // A bib of nobody is not stored, and does not decide the answer.
    const QStringList before = meetingSnapshot();
    QVERIFY(m_engine.storeResults(data, ResultsOrigin::SetResults));
    // The unchanged snapshot shows that no text in the data altered the meeting.
    QCOMPARE(meetingSnapshot(), before);
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});

    const QStringList participations = TestDatabase::rows(
        QStringLiteral("SELECT participation, wind::text FROM photofinishresults ORDER BY id"));
    QStringList expected;
    // Every expected result belongs to bib 123 and carries the row's wind.
    for (int i = 0; i < expectedResults.size(); ++i)
        expected << QStringLiteral("%1|%2").arg(QString::number(m_meeting.bib123), expectedWind);
    QCOMPARE(participations, expected);
}

void TestResultsIntake::badDataNeverCrashes_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("fromFinishLynx");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("results");
    QTest::addColumn<int>("noticesWritten");
    QTest::addColumn<QString>("warning");

    const QString heatNotFound = QStringLiteral("^results not stored");
    const QString noMatch = QStringLiteral("matches no participation");

    // There is no header line, so the data is refused before any look-up and no warning is
    // expected.
    QTest::newRow("line ends only") << QStringLiteral("\r\n\r\r") << false << false << 0 << 0 << QString();
    // Seven commas make a header of eight empty fields, long enough to reach the look-up, which
    // fails with the "results not stored" warning.
    QTest::newRow("commas only") << QStringLiteral(",,,,,,,\r,,,,,,,,") << false << false << 0 << 0 << heatNotFound;
    // The control bytes end up in the header's last field, and no runner line follows, so nothing
    // is looked up.
    QTest::newRow("header without line end then garbage")
        << QStringLiteral("3,1,2,x,x,x,x\x01\x02") << false << false << 0 << 0 << QString();
    const QString noTime = QStringLiteral("has no time");
    // A line without a time is reported and skipped, but the heat is accepted and a notice is
    // written.
    QTest::newRow("time without digits is not stored")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("DNF"))}) << false << true << 0 << 1
        << noTime;
    QTest::newRow("empty time") << joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QString())}) << false
                                << true << 0 << 1 << noTime;
    QTest::newRow("time of colons and dots")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral(":.:.:"))}) << false << true << 0
        << 1 << noTime;
    // Forty digits, whether of whole seconds or of fraction, are stored rather than refused.
    QTest::newRow("time of forty digits")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QString(40, QLatin1Char('9')) + QStringLiteral(".5"))})
        << false << true << 1 << 1 << QString();
    QTest::newRow("fraction of forty digits")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.") + QString(40, QLatin1Char('1')))})
        << false << true << 1 << 1 << QString();
    // Control and Latin-1 characters in a bib match nobody.
    QTest::newRow("control and Latin-1 characters in the bib")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("\x01\xe9\x7f"), QStringLiteral("10.52"))}) << false << true
        << 0 << 1 << noMatch;
    // 99999999999 exceeds 32 bits and records no lane, with no warning declared. 4294967295 fits
    // 32 bits unsigned but not the signed column, and it is reported. Both rows still store the
    // result.
    QTest::newRow("lane beyond 32 bits records nothing")
        << joinedByCr({kRflHeader, rflLine(QStringLiteral("123"), QStringLiteral("99999999999"), QStringLiteral("10.52"))})
        << true << true << 1 << 1 << QString();
    QTest::newRow("lane beyond the integer column is reported")
        << joinedByCr({kRflHeader, rflLine(QStringLiteral("123"), QStringLiteral("4294967295"), QStringLiteral("10.52"))})
        << true << true << 1 << 1 << QStringLiteral("is no lane the database can hold");
    // Extra empty fields after the time are ignored.
    QTest::newRow("line of ten thousand fields")
        << joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.52")) + QString(10000, QLatin1Char(','))})
        << false << true << 1 << 1 << QString();
    // Read as REM, an RFL line of seven fields lacks the time field 7 and is skipped. The heat is
    // still found from the header's first three fields, so a notice is written.
    QTest::newRow("RFL data sent as REM")
        << joinedByCr({kRflHeader, rflLine(QStringLiteral("123"), QStringLiteral("3"), QStringLiteral("10.52"))})
        << false << true << 0 << 1 << QString();
}

void TestResultsIntake::badDataNeverCrashes()
{
    QFETCH(QString, data);
    QFETCH(bool, fromFinishLynx);
    QFETCH(bool, stored);
    QFETCH(int, results);
    QFETCH(int, noticesWritten);
    QFETCH(QString, warning);
    // An empty warning column declares no warning.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    QCOMPARE(m_engine.storeResults(data, lineOrigin(fromFinishLynx)), stored);
    QCOMPARE(storedResults().size(), results);
    QCOMPARE(notices().size(), noticesWritten);
}

void TestResultsIntake::sendingAgainStoresAgain()
{
    const QString data = joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.52"))});
    QVERIFY(m_engine.storeResults(data, ResultsOrigin::SetResults));
    QVERIFY(m_engine.storeResults(data, ResultsOrigin::SetResults));
    // There is no de-duplication: sending the same heat twice stores two results and writes two
    // notices.
    QCOMPARE(storedResults().size(), 2);
    QCOMPARE(notices(), (QStringList{noticeOfHeat(m_meeting.heat), noticeOfHeat(m_meeting.heat)}));
}

void TestResultsIntake::checksummedResultsKeepTheLastTime()
{
    // The last line ends right before the checksum trailer.
    const QList<QByteArray> replies = repliesTo(
        m_engine, requestPacket("RFL", "3,1,2,x,+0.8,x,x\r1,123,3,R,T,Team,10.52\x03" "CHK=0000ABCD"));
    QCOMPARE(replies.size(), 1);
    // The stored time is 10.52, so the trailer after ETX was removed from the data instead of
    // being run into the last line's time field.
    QCOMPARE(storedResults(), QStringList{resultRow(m_meeting.bib123, QStringLiteral("10.52"),
                                                    QStringLiteral("0.8"), QStringLiteral("PHF"))});
}

void TestResultsIntake::answersOnTheSerialLine_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("replyCommand"); // empty: no reply
    QTest::addColumn<QByteArray>("replyText");
    QTest::addColumn<int>("results");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("warns");

    const QString resultsNotice = QStringLiteral("zentravik results");
    // A stored REM heat is answered with RER and OK.
    QTest::newRow("REM stored is answered OK")
        << requestPacket("REM", "3,1,2,x,x,+0.8M/S,x\r1,Runner,123,Team,x,x,x,10.52\r")
        << QByteArray("RER") << QByteArray("OK") << 1 << resultsNotice << false;
    // An unmatched bib logs a warning but still gets OK, and bib 45 is stored.
    QTest::newRow("REM with a bib of nobody is answered OK, the rest stored")
        << requestPacket("REM", "3,1,2,x,x,+0.8M/S,x\r1,R,999,T,x,x,x,10.40\r2,R,45,T,x,x,x,10.61\r")
        << QByteArray("RER") << QByteArray("OK") << 1 << resultsNotice << true;
    // Heat 9 is found in no competition, so the answer is NOK, nothing is stored and no notice is
    // written.
    QTest::newRow("REM for a heat of no competition is answered NOK")
        << requestPacket("REM", "3,1,9,x,x,+0.8M/S,x\r1,Runner,123,Team,x,x,x,10.52\r")
        << QByteArray("RER") << QByteArray("NOK") << 0 << QString() << true;
    QTest::newRow("REM with Latin-1 in names is stored")
        << requestPacket("REM", "3,1,2,x,x,NWI,x\r1,M\xfcller,123,K\xf6ln,x,x,x,10.5\r")
        << QByteArray("RER") << QByteArray("OK") << 1 << resultsNotice << false;
    // RFL is answered with ROK and no data, even when a line matched nobody.
    QTest::newRow("RFL is acknowledged even with a bib of nobody")
        << requestPacket("RFL", "3,1,2,x,+0.8,x,x\r1,999,3,R,T,Team,10.52\r")
        << QByteArray("ROK") << QByteArray() << 0 << resultsNotice << true;
    // NXE gets no reply, with or without a checksum trailer; it only writes its next-event notice.
    QTest::newRow("NXE with a checksum writes its notice")
        << requestPacket("NXE", "3,1,2\x03" "CHK=000001F0") << QByteArray() << QByteArray() << 0
        << QStringLiteral("zentravik next event") << false;
    QTest::newRow("NXE writes its notice and gets no reply")
        << requestPacket("NXE", "3,1,2") << QByteArray() << QByteArray() << 0
        << QStringLiteral("zentravik next event") << false;
}

void TestResultsIntake::answersOnTheSerialLine()
{
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, replyCommand);
    QFETCH(QByteArray, replyText);
    QFETCH(int, results);
    QFETCH(QString, notice);
    QFETCH(bool, warns);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^results ")));

    const QList<QByteArray> replies = repliesTo(m_engine, packet);

    if (replyCommand.isEmpty()) {
        QCOMPARE(replies, QList<QByteArray>());
    } else {
        QCOMPARE(replies.size(), 1);
        // Bytes 1 to 3 follow SOH and hold the three-letter reply command.
        QCOMPARE(replies.first().mid(1, 3), replyCommand);
        QCOMPARE(replyData(replies.first()), replyText);
    }
    QCOMPARE(storedResults().size(), results);
    // An empty notice column means no notice row at all.
    const QStringList expectedNotices = notice.isEmpty()
        ? QStringList()
        : QStringList{QStringLiteral("%1|%2;hytek emulator").arg(notice, QString::number(m_meeting.heat))};
    QCOMPARE(notices(), expectedNotices);
}

void TestResultsIntake::unreachableDatabaseStoresNothing()
{
    // An engine without a journal: nothing is kept for later.
    const QString data = joinedByCr({kRemHeader, remLine(QStringLiteral("123"), QStringLiteral("10.52"))});
    // Stops the database server; storeResults must then return false and log that the results are
    // not kept.
    QVERIFY(TestDatabase::cluster(QStringLiteral("stop")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^results of heat 2 .* not stored now .* not kept")));
    const bool storedWhileDown = m_engine.storeResults(data, ResultsOrigin::SetResults);
    // The server is restarted before the check, so a failing QVERIFY, which returns from the test,
    // cannot leave it down for the tests that follow.
    QVERIFY(TestDatabase::cluster(QStringLiteral("start")));
    QVERIFY(!storedWhileDown);
    TestDatabase::fixture().close(); // the test's own connection died with the server

    // The server is back: once the program reaches it again, the next sending
    // goes through without any help.
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::programConnection()->run(QStringLiteral("SELECT 1")).ok, 15000);
    QVERIFY(m_engine.storeResults(data, ResultsOrigin::SetResults));
    // Exactly one result: the sending made while the server was down left nothing behind.
    QCOMPARE(storedResults().size(), 1);
    QCOMPARE(notices(), QStringList{noticeOfHeat(m_meeting.heat)});
}

QTEST_GUILESS_MAIN(TestResultsIntake)
#include "tst_resultsintake.moc"
