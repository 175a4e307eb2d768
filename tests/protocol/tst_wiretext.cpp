/*
 * Checks the two conversions WireText applies to text bound for the timing system: latin1 maps any
 * text to characters Latin-1 can hold, romanising other scripts and composing or dropping marks,
 * and field also replaces commas, framing bytes and line ends so that no text can split a field.
 * Each latin1 row is checked for its exact bytes, for a lossless round trip and for giving the
 * same text when converted again. A further test runs latin1 on two threads at once.
 */
#include "timingtext/wiretext.h"

#include <QtTest>

#include <thread>

// Text on its way to the serial line: what the timing system shows of a name
// and that no database text can add a field.
class TestWireText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void latin1_data();
    void latin1();
    void field_data();
    void field();
    void usableFromTwoThreadsAtOnce();
};

void TestWireText::latin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Latin-1 text as it is") << QStringLiteral("Zoë Kœnig") << QByteArray("Zo\xeb Koenig");
    // Only letters with no Latin-1 form lose their marks; letters Latin-1 holds keep their own
    // byte.
    QTest::newRow("Polish: letters beyond Latin-1 lose their marks, ó stays")
        << QStringLiteral("Łukasz Żółciński, Iga Świątek")
        << QByteArray("Lukasz Z\xf3lcinski, Iga Swiatek");
    QTest::newRow("Czech: ř and š plain, í á é kept")
        << QStringLiteral("Jiří Dvořák, Barbora Špotáková")
        << QByteArray("Jir\xed Dvor\xe1k, Barbora Spot\xe1kov\xe1");
    QTest::newRow("Lithuanian") << QStringLiteral("Šarūnas Jasikevičius, Rūta Meilutytė")
                                << QByteArray("Sarunas Jasikevicius, Ruta Meilutyte");
    QTest::newRow("Turkish: dotless and dotted i, ğ, ş; Ç and ü kept")
        << QStringLiteral("İlkay Çağlar Işık Şükür") << QByteArray("Ilkay \xc7" "aglar Isik S\xfck\xfcr");
    QTest::newRow("Romanian: comma-below and cedilla letters, ă; â î kept")
        << QStringLiteral("Ștefan Țiriac Mădălina Şerban Câmpeanu Îonuţ")
        << QByteArray("Stefan Tiriac Madalina Serban C\xe2mpeanu \xceonut");
    // The language matters, not only the script: Cyrillic г becomes h in the Ukrainian name
    // Mahuchikh and g in the Russian Igor, so a single Cyrillic table would not pass both rows.
    QTest::newRow("Serbian Cyrillic by the Serbian romanisation")
        << QStringLiteral("Ивана Шпановић") << QByteArray("Ivana Spanovic");
    QTest::newRow("Ukrainian by the Ukrainian romanisation")
        << QStringLiteral("Ярослава Магучіх") << QByteArray("Yaroslava Mahuchikh");
    QTest::newRow("Russian by the Russian romanisation, soft sign left out")
        << QStringLiteral("Мария Ласицкене, Игорь") << QByteArray("Mariya Lasitskene, Igor");
    QTest::newRow("Greek by UNGEGN") << QStringLiteral("Μιλτιάδης Τεντόγλου")
                                     << QByteArray("Miltiadis Tentoglou");
    QTest::newRow("German with combining diaeresis composed into ü")
        << QStringLiteral("Mu\u0308ller, Gina Lu\u0308ckenkemper") << QByteArray("M\xfcller, Gina L\xfc" "ckenkemper");
    // The base letter is kept and the mark dropped when no precomposed character exists.
    QTest::newRow("combining mark with no composed form is left out")
        << QStringLiteral("q\u0308x") << QByteArray("qx");
    // A character outside the basic plane is two UTF-16 units but becomes one question mark, not
    // two.
    QTest::newRow("emoji: one question mark") << QStringLiteral("Usain \U0001F600 Bolt")
                                              << QByteArray("Usain ? Bolt");
    QTest::newRow("lone surrogate: one question mark") << QString::fromUtf16(u"a\xD800z", 3) << QByteArray("a?z");
    // latin1 leaves these alone; replacing them is field's job.
    QTest::newRow("control bytes and line ends stay for the field to replace")
        << QStringLiteral("a\x01\r\nb") << QByteArray("a\x01\r\nb");
}

void TestWireText::latin1()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    const QString onWire = WireText::latin1(text);
    // toLatin1 would silently turn an unmappable character into a question mark, so the next line
    // checks that decoding the expected bytes gives back the very same text.
    QCOMPARE(onWire.toLatin1(), bytes);
    QCOMPARE(QString::fromLatin1(bytes), onWire);
    // Converting an already converted text must change nothing.
    QCOMPARE(WireText::latin1(onWire), onWire);
}

void TestWireText::field_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // A comma followed by a space is removed; any other comma becomes a space.
    QTest::newRow("comma before a space goes") << QStringLiteral("Smith, Jr.") << QByteArray("Smith Jr.");
    QTest::newRow("comma between words becomes a space") << QStringLiteral("Club,Prague")
                                                         << QByteArray("Club Prague");
    QTest::newRow("comma at the end becomes a space") << QStringLiteral("Smith,") << QByteArray("Smith ");
    // Traced: the first comma is followed by a comma and the second by B, so both become spaces;
    // the third is followed by a space and is removed; the fourth is followed by C and becomes a
    // space, giving two spaces between each letter.
    QTest::newRow("commas one after another") << QStringLiteral("A,,B, ,C") << QByteArray("A  B  C");
    // The wide comma and the low quotation comma count as commas once romanised; the second is
    // followed by X, so it becomes a space next to the one before it.
    QTest::newRow("a comma that romanisation makes is replaced too")
        << QStringLiteral("Club\uFF0CPrague \u201AX") << QByteArray("Club Prague  X");
    // Each framing byte becomes one space, and a CR LF pair becomes two.
    QTest::newRow("framing bytes and line ends become spaces")
        << QStringLiteral("L\x01x\x02y\x03z\x04 F\r\ny") << QByteArray("L x y z  F  y");
    QTest::newRow("names outside Latin-1 romanised as for any text")
        << QStringLiteral("Łukasiewicz, Jan") << QByteArray("Lukasiewicz Jan");
    QTest::newRow("other punctuation stays") << QStringLiteral("O'Brien; \"Jo\" & Co. (A-B)")
                                             << QByteArray("O'Brien; \"Jo\" & Co. (A-B)");
}

void TestWireText::field()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(WireText::field(text).toLatin1(), bytes);
}

// The engine's thread and another (a fuzz target, a second bridge) romanise
// at the same time; each gets its own text back whole.
void TestWireText::usableFromTwoThreadsAtOnce()
{
    const QString ukrainian = QStringLiteral("Ярослава Магучіх");
    const QString greek = QStringLiteral("Μιλτιάδης Τεντόγλου");
    bool ukrainianRight = true;
    bool greekRight = true;
    // The flags are combined with &&, so one wrong result keeps them false; each flag is written
    // by one thread only and read after the join.
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            ukrainianRight = ukrainianRight && WireText::latin1(ukrainian) == QLatin1String("Yaroslava Mahuchikh");
    });
    for (int i = 0; i < 200; ++i)
        greekRight = greekRight && WireText::latin1(greek) == QLatin1String("Miltiadis Tentoglou");
    // Joined before ukrainianRight is read, so the other thread's writes are finished and visible.
    other.join();
    QVERIFY(ukrainianRight);
    QVERIFY(greekRight);
}

QTEST_APPLESS_MAIN(TestWireText)
#include "tst_wiretext.moc"
