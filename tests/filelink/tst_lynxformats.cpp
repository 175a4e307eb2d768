/*
 * Tests the comma-separated reader and writer and the results parser as pure functions on strings
 * and bytes. LynxCsv splits a line into fields and reports the first problem it finds. It also
 * quotes fields for writing, picks data lines with their line numbers, and converts between bytes
 * and text. LifFile::read takes a header of event, round and heat followed by one runner per line,
 * and gives a LifResults marked unreadable with a problem and its line. LifFile::heatResults turns
 * a readable result into HeatResults lines with bib, lane, time and place.
 */
#include "filelink/liffile.h"
#include "filelink/lynxcsv.h"
#include "results/resultstext.h"

#include <QtTest>

// The comma-separated files of FinishLynx and the results file, read and
// written as pure functions.
class TestLynxFormats final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitLine_data();
    void splitLine();
    void fieldWritten_data();
    void fieldWritten();
    void writtenFieldsReadBack_data();
    void writtenFieldsReadBack();
    void dataLinesSkipCommentsAndBlankLines();
    void decodesUtf8AndLatin1();
    void readsResults();
    void unreadableResults_data();
    void unreadableResults();
    void heatOfAResultsFile();
};

// Each case gives a line, the fields expected back, and the problem text, which is empty when the
// line is well formed. On a problem the fields read so far still come back. An unclosed quote
// keeps the rest of the line as the last field, while text after a closing quote ends the split
// after "Jones".
void TestLynxFormats::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("problem");

    QTest::newRow("plain fields, empty ones count")
        << QStringLiteral("1,,42,Smith,") << QStringList{QStringLiteral("1"), QString(), QStringLiteral("42"),
                                                         QStringLiteral("Smith"), QString()} << QString();
    QTest::newRow("a quoted field holds a comma")
        << QStringLiteral("1,42,3,\"Jones, Jr.\",Steve")
        << QStringList{QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("3"), QStringLiteral("Jones, Jr."),
                       QStringLiteral("Steve")}
        << QString();
    QTest::newRow("two quotes inside quotes are one")
        << QStringLiteral("\"say \"\"hi\"\"\",x") << QStringList{QStringLiteral("say \"hi\""), QStringLiteral("x")}
        << QString();
    // Spaces outside the quotes are dropped, and the comma inside them stays in the field.
    QTest::newRow("spaces around a quoted field are dropped")
        << QStringLiteral("a, \"b,c\" ,d") << QStringList{QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("d")}
        << QString();
    QTest::newRow("quoted field last on the line")
        << QStringLiteral("a,\"b\"") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QString();
    // A quote opens a quoted field only at the field's start. Anywhere else it is plain text.
    QTest::newRow("a quote inside an unquoted field is text")
        << QStringLiteral("O\"Brien,x") << QStringList{QStringLiteral("O\"Brien"), QStringLiteral("x")} << QString();
    QTest::newRow("quote not closed")
        << QStringLiteral("1,\"Jones, Jr.") << QStringList{QStringLiteral("1"), QStringLiteral("Jones, Jr.")}
        << QStringLiteral("a quote is not closed");
    QTest::newRow("text after a closing quote")
        << QStringLiteral("\"Jones\"x,1") << QStringList{QStringLiteral("Jones")}
        << QStringLiteral("text after a closing quote");
}

void TestLynxFormats::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(QString, problem);
    // splitLine writes any problem through the pointer and leaves it empty for a good line.
    QString found;
    QCOMPARE(LynxCsv::splitLine(line, &found), fields);
    QCOMPARE(found, problem);
}

// field quotes text only when it holds a comma or begins with a space. It turns double quotes into
// apostrophes instead of doubling them. It turns CR and LF each into a space, so "a\r\nb" becomes
// "a  b".
void TestLynxFormats::fieldWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << QStringLiteral("Smith") << QStringLiteral("Smith");
    QTest::newRow("comma quoted") << QStringLiteral("Jones, Jr.") << QStringLiteral("\"Jones, Jr.\"");
    QTest::newRow("leading space quoted") << QStringLiteral(" AV") << QStringLiteral("\" AV\"");
    QTest::newRow("double quote becomes apostrophe") << QStringLiteral("The \"Flyer\"")
                                                     << QStringLiteral("The 'Flyer'");
    QTest::newRow("line ends become spaces") << QStringLiteral("a\r\nb") << QStringLiteral("a  b");
    QTest::newRow("empty") << QString() << QString();
}

void TestLynxFormats::fieldWritten()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(LynxCsv::field(text), written);
}

// Writing with joinLine and reading back with splitLine must give the same fields and no problem.
// Leading and trailing spaces survive because field quotes them. Double quotes are left out
// because field turns them into apostrophes.
void TestLynxFormats::writtenFieldsReadBack_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("names with commas and spaces")
        << QStringList{QString(), QStringLiteral("123"), QStringLiteral("4"), QStringLiteral("Jones, Jr."),
                       QStringLiteral("Ann"), QStringLiteral(" AV Velmora, Zuid ")};
    QTest::newRow("only commas") << QStringList{QStringLiteral(","), QStringLiteral(",,")};
    QTest::newRow("Latin-1 letters") << QStringList{QStringLiteral("Müller"), QStringLiteral("Ærø")};
}

void TestLynxFormats::writtenFieldsReadBack()
{
    QFETCH(QStringList, fields);
    QString problem;
    QCOMPARE(LynxCsv::splitLine(LynxCsv::joinLine(fields), &problem), fields);
    QVERIFY(problem.isEmpty());
}

void TestLynxFormats::dataLinesSkipCommentsAndBlankLines()
{
    const QList<LynxCsv::NumberedLine> lines =
        LynxCsv::dataLines(QStringLiteral("; schedule\r\n1,1,1\r\n\r\n  \n2,1,1\r  ;x\n3,1,1"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).number, 2);
    QCOMPARE(lines.at(0).text, QStringLiteral("1,1,1"));
    QCOMPARE(lines.at(1).number, 5);
    QCOMPARE(lines.at(2).number, 7);
    QCOMPARE(lines.at(2).text, QStringLiteral("3,1,1"));
}

void TestLynxFormats::decodesUtf8AndLatin1()
{
    // The first bytes are valid UTF-8. The second are not, and they fall back to Latin-1, which
    // gives the same name. encode writes Latin-1 and ends every line, including the last, with
    // CRLF.
    QCOMPARE(LynxCsv::decode(QByteArray("M\xc3\xbcller")), QStringLiteral("Müller"));
    QCOMPARE(LynxCsv::decode(QByteArray("M\xfcller")), QStringLiteral("Müller"));
    QCOMPARE(LynxCsv::encode({QStringLiteral("Müller"), QStringLiteral("a")}), QByteArray("M\xfcller\r\na\r\n"));
}

void TestLynxFormats::readsResults()
{
    // The header holds event 3, round 1 and heat 2, then the event name, the wind and its unit.
    // The fields after that are not checked. Each later line is a runner whose first field is the
    // place.
    const QByteArray content =
        "3,1,2,100m Final,+1.2,m/s,Lynx,,,100,12:00:01.000\r\n"
        "1,123,4,\"Jones, Jr.\",Steve,AV Velmora,10.52,9001\r\n"
        "2,301,5,Runner,Ann,Relay club,10.6\r\n"
        "DNF,302,6,Runner,Bea,Relay club,\r\n";
    const LifResults results = LifFile::read(content);
    QVERIFY2(results.readable, qPrintable(results.problem));
    QCOMPARE(results.eventNumber, 3u);
    QCOMPARE(results.roundNumber, 1u);
    QCOMPARE(results.heatNumber, 2u);
    QCOMPARE(results.eventName, QStringLiteral("100m Final"));
    QCOMPARE(results.wind, QStringLiteral("+1.2"));
    QCOMPARE(results.windUnit, QStringLiteral("m/s"));
    QCOMPARE(results.runners.size(), 3);
    QCOMPARE(results.runners.at(0).lastName, QStringLiteral("Jones, Jr."));
    QCOMPARE(results.runners.at(0).time, QStringLiteral("10.52"));
    QCOMPARE(results.runners.at(2).place, QStringLiteral("DNF"));
    QCOMPARE(results.runners.at(2).lineNumber, 4);
    // heatText joins event, round and heat with slashes.
    QCOMPARE(heatText(results.eventNumber, results.roundNumber, results.heatNumber), QStringLiteral("3/1/2"));
}

void TestLynxFormats::unreadableResults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");

    // problemLine is 0 for problems with the whole file, such as empty content. Otherwise it is
    // the 1-based line.
    QTest::newRow("empty file") << QByteArray() << 0 << QStringLiteral("empty");
    QTest::newRow("comments only") << QByteArray("; nothing\r\n") << 0 << QStringLiteral("empty");
    // The explicit length 7 keeps the embedded \0 and \1 bytes in the array, and they make the
    // content count as binary.
    QTest::newRow("binary") << QByteArray("3,1,2\0\1", 7) << 0 << QStringLiteral("not a text file");
    QTest::newRow("header without numbers")
        << QByteArray("100m,1,2,x\r\n") << 1 << QStringLiteral("the header does not begin with event, round and heat number");
    QTest::newRow("header too short") << QByteArray("\r\n3,1\r\n") << 2
                                      << QStringLiteral("the header does not begin with event, round and heat number");
    // The quote problem from splitLine is passed on with the runner's line number, 3.
    QTest::newRow("quote not closed in line 3")
        << QByteArray("3,1,2,x\r\n1,1,1,a,b\r\n2,2,2,\"a,b\r\n") << 3 << QStringLiteral("a quote is not closed");
}

void TestLynxFormats::unreadableResults()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, problem);
    const LifResults results = LifFile::read(content);
    QVERIFY(!results.readable);
    QCOMPARE(results.problemLine, line);
    QCOMPARE(results.problem, problem);
}

// The heat a file holds: bib, lane, time and place of each runner, the wind
// of the header; a runner with a code has no time but his lane.
void TestLynxFormats::heatOfAResultsFile()
{
    const LifResults lif = LifFile::read(
        "3,1,2,\"100m, Final\",-0.4,m/s\r\n"
        "1,123,4,\"Jones, Jr.\",Steve,\"AV, Zuid\",1:05.25\r\n"
        "DQ,301,5,Runner,Ann,Relay club,10.9\r\n"
        "DNS,302,6,Runner,Bea\r\n"
        // Found by fuzzing: a code that reads like a clock is no time either.
        ".3,303,7,Runner,Cas,,10.2\r\n");
    QVERIFY(lif.readable);
    // heatResults works on the already read LifResults.
    const HeatResults results = LifFile::heatResults(lif);
    QVERIFY(results.valid);
    QCOMPARE(results.eventNumber, 3u);
    QCOMPARE(results.roundNumber, 1u);
    QCOMPARE(results.heatNumber, 2u);
    // The wind keeps its sign in text form.
    QCOMPARE(results.wind.toString(), QStringLiteral("-0.4"));
    QCOMPARE(results.lines.size(), 4);
    QCOMPARE(results.lines.at(0).bibText, QStringLiteral("123"));
    QCOMPARE(results.lines.at(0).lane, 4u);
    // "1:05.25" is minutes and seconds, so the decimal text is 60 + 5.25 = 65.25.
    QCOMPARE(ResultsText::timeAsDecimalText(results.lines.at(0).timeText), QStringLiteral("65.25"));
    QVERIFY(results.lines.at(0).hasTime);
    QCOMPARE(results.lines.at(0).place, QStringLiteral("1"));
    QCOMPARE(results.lines.at(1).bibText, QStringLiteral("301"));
    QCOMPARE(results.lines.at(1).place, QStringLiteral("DQ"));
    QCOMPARE(results.lines.at(1).lane, 5u);
    // A place given as a code means no time, even though "10.9" is present in the line.
    QVERIFY(!results.lines.at(1).hasTime);
    QCOMPARE(results.lines.at(2).lane, 6u);
    QVERIFY(!results.lines.at(2).hasTime);
    // The ".3" runner keeps lane 7 and has no time, even though "10.2" is given.
    QCOMPARE(results.lines.at(3).lane, 7u);
    QVERIFY(!results.lines.at(3).hasTime);
}

// QTEST_APPLESS_MAIN creates no application object, and these pure functions need none.
QTEST_APPLESS_MAIN(TestLynxFormats)
#include "tst_lynxformats.moc"
