#include "database/databaseconnection.h"
#include "protocol/hytekengine.h"
#include "replytestsupport.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

// Competitor look-up for "IDM" (IDM line) and "IRQ" (IRQ line, "AMB" when
// the number names more than one competitor), read from a real database.
class TestCompetitor final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void lookUp_data();
    void lookUp();
    void numberOfTwoCompetitors_data();
    void numberOfTwoCompetitors();
    void nobodyToLookFor_data();
    void nobodyToLookFor();
    void oddBibOrLicenceElsewhereHidesNobody_data();
    void oddBibOrLicenceElsewhereHidesNobody();
    void athleteEnteredInTwoCompetitions();
    void numbersWrittenWithZerosOrBlanks_data();
    void numbersWrittenWithZerosOrBlanks();
    void namesOnTheWire_data();
    void namesOnTheWire();
    void dispatcherSendsCompetitors_data();
    void dispatcherSendsCompetitors();

private:
    FakeSelection m_selection;
    HytekEngine m_engine{&m_selection, TestDatabase::programConnection()};
};

namespace {

const int kCompetition = 1;
const int kOtherCompetition = 2;

// Competition 1:
//   bib 123, licence 9001: L F, man, 1990, team T (also entered in
//     competition 2 with bib 124);
//   bib 555, licence 7001: Berg Anna, woman, 1995, Club W;
//   bib 40, licence 555: Smith Joe, man, 1988, T (so 555 names two people);
//   bib A7, licence X-12: letters in both;
//   bib '' (not assigned yet) and bib NULL, licence numbers with letters;
//   bib 88 without a licence: Lee Kim, woman, no birth date;
//   bib 61, licence ' 0042 ': Old Tom, man, 1950, T;
//   bib 66, licence 6600: Gray Sam, gender not recorded, 2000, T.
const char *const kEntries = R"sql(
INSERT INTO competitions (id, name) VALUES (1, 'Indoor meeting'), (2, 'Outdoor meeting');
INSERT INTO teams (id, name) VALUES (1, 'T'), (2, 'Club W');
INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES
    (1, 'F', 'L', 'M', '1990-05-01'),
    (2, 'Anna', 'Berg', 'W', '1995-03-04'),
    (3, 'Joe', 'Smith', 'M', '1988-12-31'),
    (4, 'Al', 'Letters', 'M', '1991-01-01'),
    (5, 'Em', 'Empty', 'W', '1992-01-01'),
    (6, 'Nu', 'Null', 'M', '1993-01-01'),
    (7, 'Kim', 'Lee', 'W', NULL),
    (8, 'Tom', 'Old', 'M', '1950-06-06'),
    (9, 'Sam', 'Gray', NULL, '2000-07-08');
INSERT INTO licenses (id, athlete, team, licensenumber) VALUES
    (1, 1, 1, '9001'), (2, 2, 2, '7001'), (3, 3, 1, '555'), (4, 4, 1, 'X-12'),
    (5, 5, 2, 'W-5'), (6, 6, 1, NULL), (8, 8, 1, ' 0042 '), (10, 9, 1, '6600');
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES
    (100, 1, 1, 1, '123'), (200, 2, 1, 1, '124'),
    (101, 1, 2, 2, '555'), (102, 1, 3, 3, '40'), (103, 1, 4, 4, 'A7'),
    (104, 1, 5, 5, ''), (105, 1, 6, 6, NULL), (106, 1, 7, NULL, '88'), (107, 1, 8, 8, '61'),
    (108, 1, 9, 10, '66');
)sql";

const QString kL = QStringLiteral("123,M,L,F,1990,T\r");
const QString kLIrq = QStringLiteral("123,L,F,T (1990)\r");
const QString kNotFoundIdm = QStringLiteral(",F,,,0,\r");
const QString kNotFoundIrq = QStringLiteral(",,, (0)\r");

} // namespace

void TestCompetitor::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestCompetitor::init()
{
    QVERIFY(TestDatabase::clear());
    QVERIFY(TestDatabase::exec(QString::fromUtf8(kEntries)));
    m_selection.competitionId = kCompetition;
    m_selection.sessionId = 0;
}

void TestCompetitor::lookUp_data()
{
    QTest::addColumn<quint32>("number");
    QTest::addColumn<QString>("genderHint");
    QTest::addColumn<bool>("irqFormat");
    QTest::addColumn<QString>("expected");

    const QString none;
    QTest::newRow("IDM by bib") << 123u << none << false << kL;
    QTest::newRow("IRQ by bib") << 123u << QStringLiteral("M") << true << kLIrq;
    QTest::newRow("IDM by licence number") << 9001u << none << false << kL;
    QTest::newRow("IRQ by licence number") << 9001u << none << true << kLIrq;
    QTest::newRow("licence number with leading zeros and spaces matches its value")
        << 42u << none << false << QStringLiteral("61,M,Old,Tom,1950,T\r");

    QTest::newRow("IDM: F finds a woman stored as W")
        << 555u << QStringLiteral("F") << false << QStringLiteral("555,F,Berg,Anna,1995,Club W\r");
    QTest::newRow("IRQ: F finds a woman stored as W")
        << 555u << QStringLiteral("F") << true << QStringLiteral("555,Berg,Anna,Club W (1995)\r");
    QTest::newRow("IRQ: M finds the man of an ambiguous number")
        << 555u << QStringLiteral("M") << true << QStringLiteral("40,Smith,Joe,T (1988)\r");
    QTest::newRow("hint only has to begin with the letter")
        << 555u << QStringLiteral("Men") << true << QStringLiteral("40,Smith,Joe,T (1988)\r");
    QTest::newRow("F filters out a man") << 123u << QStringLiteral("F") << false << kNotFoundIdm;
    QTest::newRow("M filters out a woman") << 7001u << QStringLiteral("M") << true << kNotFoundIrq;
    QTest::newRow("IDM: lower-case letter is no filter") << 123u << QStringLiteral("f") << false << kL;
    QTest::newRow("IDM: W is no filter") << 123u << QStringLiteral("W") << false << kL;
    QTest::newRow("IDM: hint with a leading space is no filter")
        << 123u << QStringLiteral(" F") << false << kL;

    QTest::newRow("IDM: gender not recorded gives the letter F")
        << 66u << none << false << QStringLiteral("66,F,Gray,Sam,2000,T\r");
    QTest::newRow("IRQ: gender not recorded, no hint")
        << 6600u << none << true << QStringLiteral("66,Gray,Sam,T (2000)\r");
    QTest::newRow("F does not find a competitor whose gender is not recorded")
        << 66u << QStringLiteral("F") << false << kNotFoundIdm;
    QTest::newRow("M does not find a competitor whose gender is not recorded")
        << 6600u << QStringLiteral("M") << true << kNotFoundIrq;

    QTest::newRow("woman without birth date or licence, found by bib")
        << 88u << none << false << QStringLiteral("88,F,Lee,Kim,0,\r");
    QTest::newRow("IRQ: woman without birth date or licence")
        << 88u << QStringLiteral("F") << true << QStringLiteral("88,Lee,Kim, (0)\r");

    QTest::newRow("IDM: nobody has the number") << 77u << none << false << kNotFoundIdm;
    QTest::newRow("IRQ: nobody has the number") << 77u << none << true << kNotFoundIrq;
    QTest::newRow("number of a negative request (largest unsigned)")
        << 4294967295u << none << false << kNotFoundIdm;
    QTest::newRow("licence number with letters is not matched by its digits")
        << 12u << none << false << kNotFoundIdm;
    QTest::newRow("bib with letters is not matched by its digits") << 7u << none << true << kNotFoundIrq;
}

void TestCompetitor::lookUp()
{
    QFETCH(quint32, number);
    QFETCH(QString, genderHint);
    QFETCH(bool, irqFormat);
    QFETCH(QString, expected);

    // Not found has to mean not found, never a statement that failed.
    LogCapture complaints("velmora.database", true);
    QCOMPARE(m_engine.competitorReply(number, genderHint, irqFormat), expected);
    QCOMPARE(complaints.lines(), QStringList());
}

void TestCompetitor::numberOfTwoCompetitors_data()
{
    QTest::addColumn<QString>("genderHint");

    QTest::newRow("no hint") << QString();
    QTest::newRow("lower-case hint") << QStringLiteral("m");
    QTest::newRow("hint of neither letter") << QStringLiteral("X");
}

void TestCompetitor::numberOfTwoCompetitors()
{
    // 555 is Anna Berg's bib and Joe Smith's licence number.
    QFETCH(QString, genderHint);

    QCOMPARE(m_engine.competitorReply(555, genderHint, true), QStringLiteral("AMB"));
    const QString idm = m_engine.competitorReply(555, genderHint, false);
    const QStringList oneOfThem{QStringLiteral("555,F,Berg,Anna,1995,Club W\r"),
                                QStringLiteral("40,M,Smith,Joe,1988,T\r")};
    QVERIFY2(oneOfThem.contains(idm), qPrintable(idm));
}

void TestCompetitor::nobodyToLookFor_data()
{
    QTest::addColumn<int>("competition");
    QTest::addColumn<quint32>("number");
    QTest::addColumn<bool>("irqFormat");

    QTest::newRow("no competition chosen, IDM") << 0 << 123u << false;
    QTest::newRow("no competition chosen, IRQ") << 0 << 123u << true;
    QTest::newRow("number 0, IDM") << kCompetition << 0u << false;
    QTest::newRow("number 0, IRQ") << kCompetition << 0u << true;
}

void TestCompetitor::nobodyToLookFor()
{
    QFETCH(int, competition);
    QFETCH(quint32, number);
    QFETCH(bool, irqFormat);

    m_selection.competitionId = competition;
    QCOMPARE(m_engine.competitorReply(number, QStringLiteral("M"), irqFormat), QStringLiteral("0,,,,,\r"));
}

void TestCompetitor::oddBibOrLicenceElsewhereHidesNobody_data()
{
    QTest::addColumn<QString>("bib");
    QTest::addColumn<QString>("licenceNumber");

    QTest::newRow("bib with letters") << QStringLiteral("A7") << QStringLiteral("8001");
    QTest::newRow("bib not assigned yet (empty)") << QStringLiteral("") << QStringLiteral("8001");
    QTest::newRow("bib not assigned yet (NULL)") << QString() << QStringLiteral("8001");
    QTest::newRow("bib of spaces") << QStringLiteral("  ") << QStringLiteral("8001");
    QTest::newRow("bib with a decimal point") << QStringLiteral("12.5") << QStringLiteral("8001");
    QTest::newRow("licence number with letters") << QStringLiteral("70") << QStringLiteral("NL-8001");
    QTest::newRow("licence number empty") << QStringLiteral("70") << QStringLiteral("");
}

void TestCompetitor::oddBibOrLicenceElsewhereHidesNobody()
{
    // Only regular entries, then one entry whose bib or licence number is not
    // a number: everybody else is still found, by bib and by licence.
    QFETCH(QString, bib);
    QFETCH(QString, licenceNumber);

    QVERIFY(TestDatabase::exec(QStringLiteral("DELETE FROM competitors WHERE id IN (103, 104, 105)")));
    QSqlQuery insert(TestDatabase::fixture());
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO licenses (id, athlete, team, licensenumber) VALUES (9, 4, 1, ?)")));
    insert.addBindValue(licenceNumber);
    QVERIFY(insert.exec());
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO competitors (id, competition, athlete, license, bib) VALUES (109, 1, 4, 9, ?)")));
    insert.addBindValue(bib);
    QVERIFY(insert.exec());
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT bib IS NULL FROM competitors WHERE id = 109")).toBool(),
             bib.isNull());

    LogCapture complaints("velmora.database", true);
    QCOMPARE(m_engine.competitorReply(123, QString(), false), kL);
    QCOMPARE(m_engine.competitorReply(9001, QStringLiteral("M"), true), kLIrq);
    QCOMPARE(m_engine.competitorReply(88, QString(), true), QStringLiteral("88,Lee,Kim, (0)\r"));
    QCOMPARE(complaints.lines(), QStringList());
}

void TestCompetitor::athleteEnteredInTwoCompetitions()
{
    // One licence, an entry in each competition: each finds its own entry
    // once, and the bib of the other competition finds nobody.
    QCOMPARE(m_engine.competitorReply(9001, QStringLiteral("M"), true), kLIrq);
    QCOMPARE(m_engine.competitorReply(124, QString(), false), kNotFoundIdm);

    m_selection.competitionId = kOtherCompetition;
    QCOMPARE(m_engine.competitorReply(9001, QStringLiteral("M"), true),
             QStringLiteral("124,L,F,T (1990)\r"));
    QCOMPARE(m_engine.competitorReply(124, QString(), false), QStringLiteral("124,M,L,F,1990,T\r"));
    QCOMPARE(m_engine.competitorReply(123, QString(), false), kNotFoundIdm);
}

void TestCompetitor::numbersWrittenWithZerosOrBlanks_data()
{
    QTest::addColumn<quint32>("number");
    QTest::addColumn<bool>("irqFormat");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bib behind a tab and zeros, a blank after it")
        << 777u << false << QStringLiteral("\t0777 ,M,Pad,Zed,1980,\r");
    QTest::newRow("blank between the zeros and the digits is no number") << 778u << false << kNotFoundIdm;
    QTest::newRow("licence with zeros is found by value") << 4560u << true << QStringLiteral("901,Pad,Zed,T (1980)\r");
    QTest::newRow("a bib and another's licence with zeros: both found")
        << 123u << true << QStringLiteral("AMB");
}

void TestCompetitor::numbersWrittenWithZerosOrBlanks()
{
    QFETCH(quint32, number);
    QFETCH(bool, irqFormat);
    QFETCH(QString, expected);

    // Pad Zed runs as a guest with bib "\t0777 " and with bib 901 on the
    // licences "0000123" and "004560"; bib "0 778" is a typing error.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES (20, 'Zed', 'Pad', 'M', '1980-02-02');"
        "INSERT INTO licenses (id, athlete, team, licensenumber) VALUES (20, 20, 1, '0000123'), (21, 20, 1, '004560');"
        "INSERT INTO competitors (id, competition, athlete, license, bib) VALUES"
        " (120, 1, 20, NULL, E'\\t0777 '), (121, 1, 20, 20, '901'), (122, 1, 20, 21, '901'),"
        " (123, 1, 20, NULL, '0 778');")));

    LogCapture complaints("velmora.database", true);
    QCOMPARE(m_engine.competitorReply(number, QString(), irqFormat), expected);
    QCOMPARE(complaints.lines(), QStringList());
}

void TestCompetitor::namesOnTheWire_data()
{
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("team");
    // As the reply carries them.
    QTest::addColumn<QString>("lastNameSent");
    QTest::addColumn<QString>("firstNameSent");
    QTest::addColumn<QString>("teamSent");

    QTest::newRow("placeholders in every name")
        << QStringLiteral("%1") << QStringLiteral("%2%6") << QStringLiteral("Club %4")
        << QStringLiteral("%1") << QStringLiteral("%2%6") << QStringLiteral("Club %4");
    QTest::newRow("quotes kept, a comma would add a field")
        << QStringLiteral("O'Neil") << QStringLiteral("\"Mary\", Jr") << QStringLiteral("Team,A")
        << QStringLiteral("O'Neil") << QStringLiteral("\"Mary\" Jr") << QStringLiteral("Team A");
    QTest::newRow("characters outside Latin-1 romanised, Latin-1 kept")
        << QStringLiteral("Łukasiewicz") << QStringLiteral("Zoë") << QStringLiteral("Δ club")
        << QStringLiteral("Lukasiewicz") << QStringLiteral("Zoë") << QStringLiteral("D club");
}

void TestCompetitor::namesOnTheWire()
{
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    QFETCH(QString, team);
    QFETCH(QString, lastNameSent);
    QFETCH(QString, firstNameSent);
    QFETCH(QString, teamSent);

    QSqlQuery update(TestDatabase::fixture());
    QVERIFY(update.prepare(QStringLiteral("UPDATE athletes SET lastname = ?, firstname = ? WHERE id = 1")));
    update.addBindValue(lastName);
    update.addBindValue(firstName);
    QVERIFY(update.exec());
    QVERIFY(update.prepare(QStringLiteral("UPDATE teams SET name = ? WHERE id = 1")));
    update.addBindValue(team);
    QVERIFY(update.exec());

    QCOMPARE(m_engine.competitorReply(123, QString(), false),
             QStringLiteral("123,M,") + lastNameSent + QLatin1Char(',') + firstNameSent
                 + QStringLiteral(",1990,") + teamSent + QLatin1Char('\r'));
    QCOMPARE(m_engine.competitorReply(123, QString(), true),
             QStringLiteral("123,") + lastNameSent + QLatin1Char(',') + firstNameSent + QLatin1Char(',')
                 + teamSent + QStringLiteral(" (1990)\r"));
}

void TestCompetitor::dispatcherSendsCompetitors_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("IDM gets the IDM line without checksum")
        << requestPacket("IDM", "123,M") << QByteArray("\x01IDR\x02" "123,M,L,F,1990,T\r\x04");
    QTest::newRow("IDM with a lower-case f applies no filter")
        << requestPacket("IDM", "123,f") << QByteArray("\x01IDR\x02" "123,M,L,F,1990,T\r\x04");
    QTest::newRow("IDM with letters for the number")
        << requestPacket("IDM", "abc,M") << QByteArray("\x01IDR\x02" "0,,,,,\r\x04");
    QTest::newRow("IRQ gets the IRQ line with checksum")
        << requestPacket("IRQ", "m123")
        << QByteArray("\x01IRP\x02" "123,L,F,T (1990)\r\x03" "CHK=00000555\x04");
    QTest::newRow("IRQ: lower-case m is upper-cased and filters for men")
        << requestPacket("IRQ", "m555")
        << QByteArray("\x01IRP\x02" "40,Smith,Joe,T (1988)\r\x03" "CHK=000007BB\x04");
    QTest::newRow("IRQ for a number of two competitors gets AMB with empty data")
        << requestPacket("IRQ", "X555") << QByteArray("\x01" "AMB\x02\x03" "CHK=000001E9\x04");
}

void TestCompetitor::dispatcherSendsCompetitors()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    QCOMPARE(repliesTo(m_engine, request), QList<QByteArray>{reply});
}

QTEST_GUILESS_MAIN(TestCompetitor)
#include "tst_competitor.moc"
