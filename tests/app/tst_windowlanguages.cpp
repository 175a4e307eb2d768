// The window in each of its languages on the offscreen platform: the
// captions translated, each fitting the fixed form (nothing cut that is not
// cut in the texts as written), the activity list and status line in the
// same language, and a picture of each to look at.

#include "activity/activityfeed.h"
#include "elidedlabel.h"
#include "programlanguage.h"
#include "vlhytekemulatordialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

namespace {

// Captions that are shortened on purpose: the folder's name on its button,
// the status line (the whole text in their tool tips).
const QSet<QString> kShortenedOnPurpose = {QStringLiteral("btnLynxFolder"), QStringLiteral("lblStatus")};

std::unique_ptr<VLHytekEmulatorDialog> makeDialog()
{
    auto dialog = std::make_unique<VLHytekEmulatorDialog>(nullptr, QStringList{QStringLiteral("/nonexistent/tty-velmora")});
    // A few lines of a morning, as the engine reports them.
    ActivityFeed *feed = dialog->activityFeed();
    feed->note(trLater("HytekEngine", "Start list %1 sent, %2 runners").arg(QStringLiteral("3/1/2"), 8));
    feed->note(trLater("ResultsStorage", "Results %1: %2 stored")
                   .arg(trLater("ResultsStorage", "%1 from %2").arg(QStringLiteral("3/1/2"), QStringLiteral("100m-heat2.lif")), 8));
    feed->note(trLater("ActivityFeed", "Results %1: bib %2 matches nobody").arg(QStringLiteral("3/1/2"), 99),
               ActivitySeverity::Warning);
    feed->note(trLater("HytekEngine", "Next event %1 announced").arg(QStringLiteral("1/2/1")));
    return dialog;
}

// The widgets of the form whose caption does not fit them.
QStringList cutCaptions(const QWidget &dialog)
{
    QStringList cut;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->text().isEmpty() || kShortenedOnPurpose.contains(label->objectName()))
            continue;
        if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            cut << label->objectName();
    }
    for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (kShortenedOnPurpose.contains(button->objectName()))
            continue;
        if (button->sizeHint().width() > button->width())
            cut << button->objectName();
    }
    return cut;
}

// The widgets that reach beyond the window.
QStringList outside(const QWidget &dialog)
{
    QStringList found;
    for (const QWidget *child : dialog.findChildren<QWidget *>()) {
        if (!child->isVisible() || child->isWindow() || child->parentWidget() != &dialog)
            continue;
        if (!dialog.rect().contains(child->geometry()))
            found << child->objectName();
    }
    return found;
}

} // namespace

class TestWindowLanguages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void captionsFitTheForm_data();
    void captionsFitTheForm();

private:
    QStringList m_cutAsWritten;
};

void TestWindowLanguages::initTestCase()
{
    // The log's side is another suite's business.
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.*=false"));
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    m_cutAsWritten = cutCaptions(*dialog);
    qInfo("cut in the texts as written: %s", qPrintable(m_cutAsWritten.join(QStringLiteral(", "))));
}

void TestWindowLanguages::captionsFitTheForm_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("competition");
    QTest::addColumn<QString>("quit");
    QTest::addColumn<QString>("startList");
    QTest::addColumn<QString>("yes");
    QTest::newRow("Dutch") << QStringLiteral("nl") << QStringLiteral("Wedstrijd:") << QStringLiteral("Afsluiten")
                           << QStringLiteral("Startlijst 3/1/2 verzonden, 8 atleten") << QStringLiteral("&Ja");
    QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Competition:") << QStringLiteral("Quit")
                             << QStringLiteral("Start list 3/1/2 sent, 8 runners") << QStringLiteral("&Yes");
    QTest::newRow("German") << QStringLiteral("de") << QStringLiteral("Wettkampf:") << QStringLiteral("Beenden")
                            << QStringLiteral("Startliste 3/1/2 gesendet, 8 Läufer") << QStringLiteral("&Ja");
    QTest::newRow("French") << QStringLiteral("fr") << QStringLiteral("Compétition :") << QStringLiteral("Quitter")
                            << QStringLiteral("Liste de départ 3/1/2 envoyée, 8 athlètes") << QStringLiteral("&Oui");
    QTest::newRow("as written") << ProgramLanguage::sourceTexts() << QStringLiteral("Competition:")
                                << QStringLiteral("Quit") << QStringLiteral("Start list 3/1/2 sent, 8 runners")
                                << QStringLiteral("&Yes");
}

void TestWindowLanguages::captionsFitTheForm()
{
    QFETCH(QString, language);
    QFETCH(QString, competition);
    QFETCH(QString, quit);
    QFETCH(QString, startList);
    QFETCH(QString, yes);
    const ProgramLanguage translation(language);
    QCOMPARE(translation.language(), language == ProgramLanguage::sourceTexts() ? QString() : language);
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    const QString path = QDir::current().absoluteFilePath(QStringLiteral("velmora-hytek-window-%1.png").arg(language));
    QVERIFY(dialog->grab().save(path));
    qInfo("window picture: %s", qPrintable(path));

    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lblCompetition"))->text(), competition);
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))->text(), quit);
    const auto *list = dialog->findChild<QListView *>(QStringLiteral("lstActivity"));
    bool listed = false;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        listed = listed || list->model()->index(row, 0).data().toString().endsWith(QStringLiteral("  ") + startList);
    QVERIFY2(listed, qPrintable(startList));
    // Qt's own words: the buttons of the quit question.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);

    QCOMPARE(dialog->size(), QSize(503, 314));
    QVERIFY2(outside(*dialog).isEmpty(), qPrintable(outside(*dialog).join(QStringLiteral(", "))));
    QStringList newlyCut;
    for (const QString &name : cutCaptions(*dialog)) {
        if (!m_cutAsWritten.contains(name))
            newlyCut << name;
    }
    QVERIFY2(newlyCut.isEmpty(), qPrintable(QStringLiteral("cut in %1 only: %2").arg(language, newlyCut.join(QStringLiteral(", ")))));
}

QTEST_MAIN(TestWindowLanguages)
#include "tst_windowlanguages.moc"
