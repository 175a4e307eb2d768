// Texts for the officials kept as written for the log and translated when shown.

#include "translatabletext.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>
#include <QtTest>

namespace {

// A translator that knows a few texts, as a loaded .qm file would.
class TableTranslator final : public QTranslator
{
public:
    QHash<QString, QString> table; // "context|source" -> translation

    bool isEmpty() const override { return table.isEmpty(); }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return table.value(QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText));
    }
};

} // namespace

class TestTranslatableText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sourceAndTranslation_data();
    void sourceAndTranslation();
    void emptyTextIsEmpty();
    void logShowsTheSourceText();

private:
    TableTranslator m_translator;
};

void TestTranslatableText::initTestCase()
{
    m_translator.table = {
        {QStringLiteral("HytekEngine|Start list %1 sent, %2 runners"),
         QStringLiteral("Startlijst %1 verzonden, %2 lopers")},
        {QStringLiteral("ResultsStorage|Results %1: %2"), QStringLiteral("Uitslag %1: %2")},
        {QStringLiteral("ResultsStorage|not stored now, kept to be stored later"),
         QStringLiteral("nu niet opgeslagen, bewaard om later op te slaan")},
        {QStringLiteral("ResultsStorage|%1 from %2"), QStringLiteral("%1 uit %2")},
        {QStringLiteral("Order|%1 before %2"), QStringLiteral("%2 na %1")},
        {QStringLiteral("ActivityFeed|Database unreachable"), QStringLiteral("Database onbereikbaar")},
        {QStringLiteral("ActivityFeed|: %1 heats waiting"), QStringLiteral(": %1 series wachten")},
        {QStringLiteral("LynxFiles|a quote is not closed"), QStringLiteral("een aanhalingsteken is niet gesloten")},
    };
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestTranslatableText::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

void TestTranslatableText::sourceAndTranslation_data()
{
    QTest::addColumn<TranslatableText>("text");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translated");

    QTest::newRow("values filled in order")
        << trLater("HytekEngine", "Start list %1 sent, %2 runners").arg(QStringLiteral("3/1/2"), 8)
        << QStringLiteral("Start list 3/1/2 sent, 8 runners") << QStringLiteral("Startlijst 3/1/2 verzonden, 8 lopers");
    QTest::newRow("a translated text inside another, each in its language")
        << trLater("ResultsStorage", "Results %1: %2")
               .arg(trLater("ResultsStorage", "%1 from %2").arg(QStringLiteral("3/1/2"), QStringLiteral("race.lif")),
                    trLater("ResultsStorage", "not stored now, kept to be stored later"))
        << QStringLiteral("Results 3/1/2 from race.lif: not stored now, kept to be stored later")
        << QStringLiteral("Uitslag 3/1/2 uit race.lif: nu niet opgeslagen, bewaard om later op te slaan");
    QTest::newRow("translation that puts the values the other way round")
        << trLater("Order", "%1 before %2").arg(QStringLiteral("A"), QStringLiteral("B"))
        << QStringLiteral("A before B") << QStringLiteral("B na A");
    QTest::newRow("a placeholder inside a value stays as it is")
        << trLater("HytekEngine", "Start list %1 sent, %2 runners").arg(QStringLiteral("%2"), 8)
        << QStringLiteral("Start list %2 sent, 8 runners") << QStringLiteral("Startlijst %2 verzonden, 8 lopers");
    QTest::newRow("plain text is never translated, nor its percent signs read")
        << TranslatableText::plain(QStringLiteral("Database unreachable %1"))
        << QStringLiteral("Database unreachable %1") << QStringLiteral("Database unreachable %1");
    QTest::newRow("a sentence and its suffix, each translated")
        << trLater("ActivityFeed", "Database unreachable") + trLater("ActivityFeed", ": %1 heats waiting").arg(2)
        << QStringLiteral("Database unreachable: 2 heats waiting")
        << QStringLiteral("Database onbereikbaar: 2 series wachten");
    QTest::newRow("a text without translation shows its source")
        << trLater("HytekEngine", "Next event %1 announced").arg(QStringLiteral("1/2/1"))
        << QStringLiteral("Next event 1/2/1 announced") << QStringLiteral("Next event 1/2/1 announced");
    QTest::newRow("a text marked where it was written")
        << TranslatableText::marked("LynxFiles", QStringLiteral("a quote is not closed"))
        << QStringLiteral("a quote is not closed") << QStringLiteral("een aanhalingsteken is niet gesloten");
    QTest::newRow("unsigned and negative numbers")
        << trLater("Order", "%1 before %2").arg(quint32(4000000000u), -3)
        << QStringLiteral("4000000000 before -3") << QStringLiteral("-3 na 4000000000");
    QTest::newRow("a placeholder beyond the values given stays")
        << trLater("Order", "%1 before %2").arg(QStringLiteral("A"))
        << QStringLiteral("A before %2") << QStringLiteral("%2 na A");
}

void TestTranslatableText::sourceAndTranslation()
{
    QFETCH(TranslatableText, text);
    QFETCH(QString, source);
    QFETCH(QString, translated);
    QCOMPARE(text.source(), source);
    QCOMPARE(text.translated(), translated);
}

void TestTranslatableText::emptyTextIsEmpty()
{
    QVERIFY(TranslatableText().isEmpty());
    QVERIFY((TranslatableText() + TranslatableText()).isEmpty());
    QVERIFY(!trLater("ActivityFeed", "Database unreachable").isEmpty());
}

void TestTranslatableText::logShowsTheSourceText()
{
    QTest::ignoreMessage(QtWarningMsg, "Database unreachable: 2 heats waiting");
    qWarning().noquote() << trLater("ActivityFeed", "Database unreachable") + trLater("ActivityFeed", ": %1 heats waiting").arg(2);
}

QTEST_GUILESS_MAIN(TestTranslatableText)
#include "tst_translatabletext.moc"
