/*
 * Checks DatabaseConnection::run with bound "?" values. Hostile or unusual texts are stored and
 * matched literally, and NULLs and cells outside the result read as invalid QVariants. Large
 * results come back whole and in order, and a statement may run while an earlier result is being
 * walked. Each test starts from an emptied database, and what the program connection writes is
 * read back through the test's own helpers where a second view is wanted.
 */
#include "database/databaseconnection.h"
#include "testdatabase.h"

#include <QtTest>

// Values reach the server as data whatever they hold, and rows come back
// complete, with NULL as no value.
class TestStatementRunner final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void valueGoesInAsData_data();
    void valueGoesInAsData();
    void valueNeverWidensAFilter_data();
    void valueNeverWidensAFilter();
    void nullReadsAsNoValue();
    void nullValueIsStoredAsNull();
    void rowsComeBackCompleteAndInOrder();
    void valueOutsideTheResultIsNoValue();
    void statementsMayRunWhileRowsAreWalked();
};

void TestStatementRunner::initTestCase()
{
    VELMORA_CONNECT_TO_TEST_DATABASE();
}

void TestStatementRunner::init()
{
    // Qt Test calls init before each test function and before each data row, so every row starts
    // with an empty teams table.
    QVERIFY(TestDatabase::clear());
}

void TestStatementRunner::valueGoesInAsData_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("single quote in a name") << QStringLiteral("O'Brien");
    // Each row tries to break out of a literal, comment out the rest, add a statement, or play on
    // placeholder, escape or encoding rules.
    QTest::newRow("quote closing the literal and a statement")
        << QStringLiteral("'; DELETE FROM teams; --");
    QTest::newRow("closing bracket and a drop") << QStringLiteral("x'); DROP TABLE teams; --");
    QTest::newRow("condition that is always true") << QStringLiteral("1) OR (1=1");
    QTest::newRow("quoted condition that is always true") << QStringLiteral("' OR '1'='1");
    // This guards against QString::arg-style filling picking up markers inside a value.
    QTest::newRow("argument markers") << QStringLiteral("%1 %2");
    QTest::newRow("placeholder marker") << QStringLiteral("?");
    QTest::newRow("positional parameter") << QStringLiteral("$1");
    QTest::newRow("dollar quoting") << QStringLiteral("$$; DROP TABLE teams; $$");
    QTest::newRow("backslashes") << QStringLiteral("C:\\wedstrijd\\uitslagen\\");
    QTest::newRow("backslash before a quote") << QStringLiteral("\\'; DELETE FROM teams; --");
    QTest::newRow("double quotes") << QStringLiteral("\"quoted\"");
    QTest::newRow("semicolons") << QStringLiteral("a;b;c");
    QTest::newRow("Latin-1 accents") << QStringLiteral("Zoë Müller");
    QTest::newRow("letters beyond Latin-1") << QString::fromUtf8("Łukasz Dvořák");
    // This text is empty but not null, so the value bound is an empty text rather than NULL.
    QTest::newRow("empty text") << QString(QLatin1String(""));
}

void TestStatementRunner::valueGoesInAsData()
{
    QFETCH(QString, text);
    DatabaseConnection *connection = TestDatabase::programConnection();

    // RETURNING gives the new id from the same statement.
    const StatementResult inserted = connection->run(
        QStringLiteral("INSERT INTO teams (name) VALUES (?) RETURNING teams.id"), {text});
    QVERIFY(inserted.ok);
    QCOMPARE(inserted.size(), 1);
    const int id = inserted.value(0, 0).toInt();

    // Read back through a connection of the test's own, and by the program.
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT id, name FROM teams")),
             QStringList{QString::number(id) + QLatin1Char('|') + text});
    // Equality matching by the program shows that the stored text equals the input exactly.
    const StatementResult found = connection->run(
        QStringLiteral("SELECT teams.id, teams.name FROM teams WHERE teams.name = ?"), {text});
    QVERIFY(found.ok);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.value(0, 0).toInt(), id);
    QCOMPARE(found.value(0, 1).toString(), text);
}

void TestStatementRunner::valueNeverWidensAFilter_data()
{
    // Uses the same hostile texts as the insert test.
    valueGoesInAsData_data();
}

void TestStatementRunner::valueNeverWidensAFilter()
{
    QFETCH(QString, text);
    // Two ordinary teams, none of them named like any data row.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO teams (name) VALUES ('AV Velmora'), ('AV Zuid-Oost')")));

    const StatementResult found = TestDatabase::programConnection()->run(
        QStringLiteral("SELECT teams.id FROM teams WHERE teams.name = ?"), {text});
    QVERIFY(found.ok);
    // No row may match. A text that widened the condition would return teams here.
    QVERIFY(found.isEmpty());
    // The count of 2 shows nothing was deleted or added by the value.
    QCOMPARE(TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM teams")).toInt(), 2);
}

void TestStatementRunner::nullReadsAsNoValue()
{
    // Four typed NULLs, then a zero and an empty text for contrast.
    const StatementResult result = TestDatabase::programConnection()->run(QStringLiteral(
        "SELECT CAST(NULL AS integer), CAST(NULL AS text), CAST(NULL AS date), "
        "CAST(NULL AS numeric), 0, ''"));
    QVERIFY(result.ok);
    QCOMPARE(result.size(), 1);
    // Columns 0 to 3 are the NULLs. Each reads as invalid and converts to 0 and to a null QString.
    for (int column = 0; column < 4; ++column) {
        QVERIFY2(!result.value(0, column).isValid(), qPrintable(QString::number(column)));
        QCOMPARE(result.value(0, column).toInt(), 0);
        QCOMPARE(result.value(0, column).toString(), QString());
    }
    // A zero and an empty text are values, not NULL.
    QVERIFY(result.value(0, 4).isValid());
    QCOMPARE(result.value(0, 4).toInt(), 0);
    QVERIFY(result.value(0, 5).isValid());
    QCOMPARE(result.value(0, 5).toString(), QString());
}

void TestStatementRunner::nullValueIsStoredAsNull()
{
    // Both an untyped QVariant and a null typed as a date must be stored as NULL.
    const StatementResult inserted = TestDatabase::programConnection()->run(
        QStringLiteral("INSERT INTO athletes (firstname, lastname, birthdate) VALUES (?, ?, ?)"),
        {QVariant(), QStringLiteral("Lefèvre"), QVariant(QMetaType(QMetaType::QDate))});
    QVERIFY(inserted.ok);
    QCOMPARE(TestDatabase::rows(QStringLiteral("SELECT firstname, lastname, birthdate FROM athletes")),
             QStringList{QStringLiteral("<null>|Lefèvre|<null>")});
}

void TestStatementRunner::rowsComeBackCompleteAndInOrder()
{
    // 500 rows in descending order; the bound value is cast to text so it can be concatenated with
    // n.
    const StatementResult result = TestDatabase::programConnection()->run(
        QStringLiteral("SELECT n, CAST(? AS text) || n FROM generate_series(1, 500) AS n ORDER BY n DESC"),
        {QStringLiteral("heat ")});
    QVERIFY(result.ok);
    QCOMPARE(result.size(), 500);
    QCOMPARE(result.rows.first().size(), 2);
    // The first row holds 500 and the last, at index 499, holds 1.
    QCOMPARE(result.value(0, 0).toInt(), 500);
    QCOMPARE(result.value(0, 1).toString(), QStringLiteral("heat 500"));
    QCOMPARE(result.value(499, 0).toInt(), 1);
    QCOMPARE(result.value(499, 1).toString(), QStringLiteral("heat 1"));
}

void TestStatementRunner::valueOutsideTheResultIsNoValue()
{
    const StatementResult none = TestDatabase::programConnection()->run(
        QStringLiteral("SELECT teams.id, teams.name FROM teams"));
    QVERIFY(none.ok);
    QVERIFY(none.isEmpty());
    // With no rows at all, any cell reads as invalid and converts to 0 and an empty string.
    QVERIFY(!none.value(0, 0).isValid());
    QCOMPARE(none.value(0, 0).toInt(), 0);
    QCOMPARE(none.value(0, 1).toString(), QString());

    const StatementResult one = TestDatabase::programConnection()->run(QStringLiteral("SELECT 7"));
    QVERIFY(one.value(0, 0).isValid());
    // One row and one column: every index past either end, or negative, reads as invalid.
    QVERIFY(!one.value(0, 1).isValid());
    QVERIFY(!one.value(1, 0).isValid());
    QVERIFY(!one.value(-1, 0).isValid());
    QVERIFY(!one.value(0, -1).isValid());
}

void TestStatementRunner::statementsMayRunWhileRowsAreWalked()
{
    // Three types with ids 1 to 3 and field types T, V and H.
    QVERIFY(TestDatabase::exec(QStringLiteral(
        "INSERT INTO eventtypes (id, name, fieldtype) VALUES (1, '100m', 'T'), (2, 'Long jump', 'V'), "
        "(3, 'High jump', 'H')")));
    DatabaseConnection *connection = TestDatabase::programConnection();
    const QString lookup = QStringLiteral("SELECT fieldtype FROM eventtypes WHERE id = ?");

    // The whole result is held in the returned value. Running the lookup inside the loop must not
    // disturb it, so ids 1, 2 and 3 map to T, V and H in order.
    const StatementResult types =
        connection->run(QStringLiteral("SELECT id FROM eventtypes ORDER BY id"));
    QCOMPARE(types.size(), 3);
    QStringList fieldTypes;
    for (qsizetype row = 0; row < types.size(); ++row)
        fieldTypes << connection->run(lookup, {types.value(row, 0)}).value(0, 0).toString();
    QCOMPARE(fieldTypes, (QStringList{QStringLiteral("T"), QStringLiteral("V"), QStringLiteral("H")}));
}

QTEST_GUILESS_MAIN(TestStatementRunner)
#include "tst_statementrunner.moc"
