// The Activity window on the offscreen platform: the whole day of a busy
// meeting from the same feed as the form's list, every line in full, the
// warnings alone at a click, rows copied to the clipboard, the log's folder
// opened, and the ways to open it from the main window.

#include "activity/activityfeed.h"
#include "activitytable.h"
#include "activitywindow.h"
#include "programlanguage.h"
#include "vlhytekemulatordialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <memory>

namespace {

const QString kLongWarningReason = QStringLiteral(
    "the server's certificate is not signed by the certificate authority in "
    "/etc/velmora-hytek/certificates/stadium-database-root-authority-2026.crt: it cannot be trusted");
const QString kLongWarning = QStringLiteral("Database Stadium database refused the connection: ") + kLongWarningReason;
const QString kFileLinkLine = QStringLiteral("Results 3/1/2 from 100m-heat2.lif: 8 stored");

QString heat(int n)
{
    return QStringLiteral("%1/1/%2").arg(n % 12 + 1).arg(n % 4 + 1);
}

// A meeting day: 200 lines from 08:00, one every three minutes, every
// seventh a warning; then a file-link heat and a long refusal, newest.
void feedADay(ActivityFeed &feed)
{
    ActivityLog *log = feed.log();
    const QDateTime start(QDate::currentDate(), QTime(8, 0));
    for (int i = 0; i < 200; ++i) {
        const QDateTime at = start.addSecs(180 * i);
        switch (i % 7) {
        case 6:
            log->add(trLater("ActivityFeed", "Results %1: bib %2 matches nobody").arg(heat(i), 100 + i),
                     ActivitySeverity::Warning, at);
            break;
        case 0:
        case 3:
            log->add(trLater("HytekEngine", "Start list %1 sent, %2 runners").arg(heat(i), 8), ActivitySeverity::Info, at);
            break;
        case 1:
        case 4:
            log->add(trLater("ResultsStorage", "Results %1: %2 stored").arg(heat(i), 8), ActivitySeverity::Info, at);
            break;
        default:
            log->add(trLater("HytekEngine", "Next event %1 announced").arg(heat(i + 1)), ActivitySeverity::Info, at);
            break;
        }
    }
    log->add(trLater("ResultsStorage", "Results %1: %2 stored")
                 .arg(trLater("ResultsStorage", "%1 from %2").arg(QStringLiteral("3/1/2"), QStringLiteral("100m-heat2.lif")), 8),
             ActivitySeverity::Info, start.addSecs(180 * 200));
    // The long one through the feed's own path, as the bridge reports it.
    feed.onServerChosen(QStringLiteral("Stadium database"));
    feed.onDatabaseRefused(TranslatableText::plain(kLongWarningReason));
}

QTreeView *tableOf(const ActivityWindow &window)
{
    return window.findChild<QTreeView *>(QStringLiteral("tblActivity"));
}

int rowOfText(const QTreeView &view, const QString &text)
{
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        if (view.model()->index(row, ActivityTable::TextColumn).data().toString() == text)
            return row;
    }
    return -1;
}

// The height the row's message needs, wrapped at its column's width as the
// view's delegate lays it out.
int heightNeeded(const QTreeView &view, int row)
{
    const QModelIndex index = view.model()->index(row, ActivityTable::TextColumn);
    QFont font = view.font();
    if (index.data(Qt::FontRole).isValid())
        font = index.data(Qt::FontRole).value<QFont>();
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QRect room(0, 0, view.columnWidth(ActivityTable::TextColumn) - 2 * margin, 100000);
    return QFontMetrics(font).boundingRect(room, Qt::TextWordWrap, index.data().toString()).height();
}

int rowHeight(QTreeView &view, int row)
{
    const QModelIndex index = view.model()->index(row, ActivityTable::TextColumn);
    view.scrollTo(index);
    return view.visualRect(index).height();
}

// Catches what QDesktopServices would hand the desktop.
class UrlCatcher final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestActivityWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void wholeDayEveryLineInFull_data();
    void wholeDayEveryLineInFull();
    void warningsOnlyAtAClick();
    void copiesTheSelectedRowsAsShown();
    void newLinesAppearWhileOpen();
    void opensTheLogFolder();
    void doubleClickOnTheListOpensIt();
    void trayEntryOpensItOnTheSameFeed();
};

void TestActivityWindow::initTestCase()
{
    // Hundreds of lines on purpose; the log is another suite's business.
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.activity.info=false\nvelmora.activity.warning=false"));
}

void TestActivityWindow::wholeDayEveryLineInFull_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("picture");
    QTest::newRow("as written, wide") << QString() << 900 << QStringLiteral("velmora-hytek-activity-window.png");
    QTest::newRow("as written, narrow") << QString() << 460 << QStringLiteral("velmora-hytek-activity-window-narrow.png");
    QTest::newRow("Dutch") << QStringLiteral("nl") << 760 << QStringLiteral("velmora-hytek-activity-window-nl.png");
}

void TestActivityWindow::wholeDayEveryLineInFull()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(QString, picture);
    std::unique_ptr<ProgramLanguage> translation;
    if (!language.isEmpty()) {
        translation = std::make_unique<ProgramLanguage>(language);
        QCOMPARE(translation->language(), language);
    }
    ActivityFeed feed;
    feedADay(feed);
    ActivityWindow window(feed.log());
    window.resize(width, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeView *view = tableOf(window);
    QVERIFY(view);
    // The rows are wrapped anew once the message column has its width, a
    // moment after the window is shown.
    QTRY_VERIFY(heightNeeded(*view, 0) <= rowHeight(*view, 0));
    // Kept before the other checks, to be looked at whatever they find.
    view->scrollToTop();
    const QString path = QDir::current().absoluteFilePath(picture);
    QVERIFY(window.grab().save(path));
    qInfo("Activity window picture: %s", qPrintable(path));
    QCOMPARE(view->model()->rowCount(), 202);
    QCOMPARE(feed.log()->rowCount(), 202);

    // Nothing sideways: the message column ends within the window.
    const int textColumnEnd = view->header()->sectionViewportPosition(ActivityTable::TextColumn)
        + view->columnWidth(ActivityTable::TextColumn);
    QVERIFY2(textColumnEnd <= view->viewport()->width(), qPrintable(QString::number(textColumnEnd)));
    // Every row tall enough for its message wrapped: no line is cut.
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        QVERIFY2(heightNeeded(*view, row) <= rowHeight(*view, row),
                 qPrintable(view->model()->index(row, ActivityTable::TextColumn).data().toString()));
    }
    const int longRow = rowOfText(*view, feed.log()->data(feed.log()->index(0), ActivityLog::TextRole).toString());
    QCOMPARE(longRow, 0);
    QCOMPARE(feed.log()->eventAt(0).text, kLongWarning);
    // It does not fit one line at these widths: it wraps.
    QVERIFY(rowHeight(*view, longRow) >= 2 * rowHeight(*view, 2));
    QVERIFY(rowOfText(*view, language.isEmpty() ? kFileLinkLine : QStringLiteral("Uitslag 3/1/2 uit 100m-heat2.lif: 8 opgeslagen")) == 1);
    QCOMPARE(view->model()->index(0, ActivityTable::SeverityColumn).data().toString(),
             ActivityTable::severityText(ActivitySeverity::Warning));
}

void TestActivityWindow::warningsOnlyAtAClick()
{
    ActivityFeed feed;
    feedADay(feed);
    ActivityWindow window(feed.log());
    window.show();
    QTreeView *view = tableOf(window);
    auto *warningsOnly = window.findChild<QCheckBox *>(QStringLiteral("chkWarningsOnly"));
    QVERIFY(warningsOnly);
    int warnings = 0;
    for (int row = 0; row < feed.log()->rowCount(); ++row)
        warnings += feed.log()->eventAt(row).severity == ActivitySeverity::Warning ? 1 : 0;
    QCOMPARE(warnings, 200 / 7 + 1);

    warningsOnly->click();
    QVERIFY(window.warningsOnly());
    QCOMPARE(view->model()->rowCount(), warnings);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        QCOMPARE(view->model()->index(row, 0).data(ActivityLog::SeverityRole).toInt(), int(ActivitySeverity::Warning));
    }
    // A warning that comes meanwhile shows; a plain line does not.
    feed.log()->add(QStringLiteral("Start list 1/1/1 sent, 4 runners"), ActivitySeverity::Info);
    feed.log()->add(QStringLiteral("Start list 9/1/1: no such heat"), ActivitySeverity::Warning);
    QCOMPARE(view->model()->rowCount(), warnings + 1);
    QCOMPARE(view->model()->index(0, ActivityTable::TextColumn).data().toString(),
             QStringLiteral("Start list 9/1/1: no such heat"));

    warningsOnly->click();
    QVERIFY(!window.warningsOnly());
    QCOMPARE(view->model()->rowCount(), feed.log()->rowCount());
}

void TestActivityWindow::copiesTheSelectedRowsAsShown()
{
    ActivityFeed feed;
    feedADay(feed);
    ActivityWindow window(feed.log());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeView *view = tableOf(window);
    auto *copy = window.findChild<QPushButton *>(QStringLiteral("btnCopy"));
    QVERIFY(copy);
    QVERIFY(!copy->isEnabled());

    QApplication::clipboard()->setText(QStringLiteral("before"));
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(copy->isEnabled());
    copy->click();
    const auto line = [&feed](int row) {
        const ActivityEvent event = feed.log()->eventAt(row);
        return QStringLiteral("%1\t%2\t%3\n")
            .arg(event.time.toString(QStringLiteral("hh:mm:ss")), ActivityTable::severityText(event.severity),
                 event.text);
    };
    // Top to bottom as shown, whatever order they were chosen in.
    QCOMPARE(QApplication::clipboard()->text(), line(0) + line(2));
    QVERIFY(QApplication::clipboard()->text().contains(kLongWarning));

    // Ctrl+C does the same.
    view->clearSelection();
    view->selectionModel()->select(view->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), line(1));
    QVERIFY(QApplication::clipboard()->text().contains(kFileLinkLine));
}

void TestActivityWindow::newLinesAppearWhileOpen()
{
    ActivityFeed feed;
    ActivityWindow window(feed.log());
    window.show();
    QTreeView *view = tableOf(window);
    QCOMPARE(view->model()->rowCount(), 0);
    feed.onSerialPortOpened(QStringLiteral("ttyUSB0"), true);
    QCOMPARE(view->model()->rowCount(), 1);
    feed.onSerialPortOpened(QStringLiteral("ttyUSB0"), false);
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(view->model()->index(0, ActivityTable::TextColumn).data().toString(),
             QStringLiteral("Serial line ttyUSB0 lost"));
    auto *count = window.findChild<QLabel *>(QStringLiteral("lblCount"));
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("2 lines"));
}

void TestActivityWindow::opensTheLogFolder()
{
    ActivityFeed feed;
    ActivityWindow window(feed.log());
    auto *open = window.findChild<QPushButton *>(QStringLiteral("btnOpenLogFolder"));
    QVERIFY(open);
    QVERIFY(!open->isEnabled());

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString logFile = QDir::temp().filePath(QStringLiteral("velmora-logs/velmora-hytek.log"));
    window.setLogFilePath(logFile);
    QVERIFY(open->isEnabled());
    QCOMPARE(open->toolTip(), QDir::toNativeSeparators(QFileInfo(logFile).absolutePath()));
    open->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(logFile).absolutePath())});
}

void TestActivityWindow::doubleClickOnTheListOpensIt()
{
    VLHytekEmulatorDialog dialog(nullptr, {QStringLiteral("/nonexistent/tty-velmora")});
    dialog.setLogFilePath(QDir::temp().filePath(QStringLiteral("velmora-hytek.log")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.activityWindow());
    auto *list = dialog.findChild<QListView *>(QStringLiteral("lstActivity"));
    QVERIFY(list);
    QTRY_VERIFY(list->model()->rowCount() > 0); // the port that cannot be opened, at least

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QVERIFY(dialog.activityWindow());
    QVERIFY(dialog.activityWindow()->isVisible());
    QVERIFY(dialog.activityWindow()->isWindow());
    QCOMPARE(dialog.activityWindow()->logFolder(), QDir::tempPath());
    // Resizable, unlike the form.
    const QSize before = dialog.activityWindow()->size();
    dialog.activityWindow()->resize(before + QSize(120, 80));
    QCOMPARE(dialog.activityWindow()->size(), before + QSize(120, 80));
    QCOMPARE(dialog.size(), QSize(503, 314));

    // Below the last line as well; the same window comes back.
    ActivityWindow *first = dialog.activityWindow();
    first->hide();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       QPoint(list->viewport()->width() / 2, list->viewport()->height() - 2));
    QCOMPARE(dialog.activityWindow(), first);
    QVERIFY(first->isVisible());
}

void TestActivityWindow::trayEntryOpensItOnTheSameFeed()
{
    VLHytekEmulatorDialog dialog(nullptr, {QStringLiteral("/nonexistent/tty-velmora")});
    QMenu *menu = dialog.trayEntry()->contextMenu();
    QAction *activity = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("&Activity"))
            activity = action;
    }
    QVERIFY(activity);
    // Also while the form is put away in the tray.
    dialog.hide();
    activity->trigger();
    QVERIFY(dialog.activityWindow());
    QVERIFY(dialog.activityWindow()->isVisible());
    QTreeView *view = tableOf(*dialog.activityWindow());
    dialog.activityFeed()->note(trLater("HytekEngine", "Next event %1 announced").arg(QStringLiteral("1/2/1")));
    QCOMPARE(view->model()->rowCount(), dialog.activityFeed()->log()->rowCount());
    QCOMPARE(view->model()->index(0, ActivityTable::TextColumn).data().toString(),
             QStringLiteral("Next event 1/2/1 announced"));
}

QTEST_MAIN(TestActivityWindow)
#include "tst_activitywindow.moc"
