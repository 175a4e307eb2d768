// The window on the offscreen platform, with its real serial line (a
// pseudo-terminal), real discovery socket (loopback of a private network) and
// real tray objects.

#include "aboutbox.h"
#include "bridge/bridge.h"
#include "buildinfo.h"
#include "database/databaseconnection.h"
#include "discovery/discoveryprotocol.h"
#include "platform/autostart.h"
#include "programentry.h"
#include "pseudoterminal.h"
#include "vlhytekemulatordialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

namespace {

// A device path that never exists. Opening it fails and leaves the serial port box red; makeDialog
// uses it when no ports are given.
const QString kMissingDevice = QStringLiteral("/nonexistent/tty-velmora");

// Builds the window without a parent, with ports as the command line's port list. The unique_ptr
// deletes the window, and every child object with it, when the test ends.
std::unique_ptr<VLHytekEmulatorDialog> makeDialog(const QStringList &ports = {kMissingDevice})
{
    return std::make_unique<VLHytekEmulatorDialog>(nullptr, ports);
}

// findChild searches all descendants by object name. A missing name means a broken form, and
// qFatal ends the whole run at once instead of letting the test go on with a null pointer.
template<typename T>
T *widget(const QWidget &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Compares the whole text, & included, so "&Quit" matches and "Quit" does not. Returns the first
// matching action among all descendants, or nullptr when there is none.
QAction *actionWithText(const QWidget &dialog, const QString &text)
{
    const QList<QAction *> actions = dialog.findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The first tray icon among the window's descendants, or nullptr when the window made none.
QSystemTrayIcon *trayIconOf(const QWidget &dialog)
{
    return dialog.findChild<QSystemTrayIcon *>();
}

// What a modal message box showed before the test answered it.
struct SeenMessageBox
{
    QString title;
    QString text;
    // The box's buttons in its own order. A button that is not a standard one is recorded as
    // NoButton.
    QList<QMessageBox::StandardButton> buttons;
    // Stays NoButton when the box has no default button.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers every message box that opens from now on with `answer`, noting
// what each one showed. Stops when it goes out of scope.
class MessageBoxAnswerer final
{
public:
    // buttonText: a button of the box's own to click instead, where it has one.
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer, const QString &buttonText = QString())
        : m_answer(answer)
        , m_buttonText(buttonText)
    {
        // A modal box runs its own event loop until it is answered, and that loop still fires this
        // timer. The box is therefore answered while the code that opened it is blocked in exec.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerOpenBox(); });
        m_poll.start(10);
    }

    // Every box answered so far, in the order the boxes opened.
    const QList<SeenMessageBox> &seen() const { return m_seen; }

private:
    // Only a QMessageBox that is the active modal widget is answered; any other modal window is
    // left alone.
    void answerOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box not yet shown is skipped until a later tick. Once clicked, it closes and is no
        // longer the active modal widget, so each box is noted once.
        if (!box || !box->isVisible())
            return;
        SeenMessageBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            seen.buttons.append(box->standardButton(button));
        // The box's default button is null when none is set, so it is looked up only when there is
        // one.
        if (box->defaultButton())
            seen.defaultButton = box->standardButton(box->defaultButton());
        m_seen.append(seen);
        // Null when the box has no button of that standard kind.
        QAbstractButton *button = box->button(m_answer);
        // A button whose text equals m_buttonText replaces the standard one. The tray's about test
        // clicks "About Qt..." on the about box this way; Qt's own box has no such button and gets
        // Ok.
        for (QAbstractButton *own : buttons) {
            if (!m_buttonText.isEmpty() && own->text() == m_buttonText)
                button = own;
        }
        // With no button to click, the box is rejected as if it were closed. The quitQuestion row
        // that asks for Cancel meets a Yes/No box and is answered this way.
        if (button)
            button->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton m_answer;
    // Text of a button of the box's own to click instead; empty means none.
    QString m_buttonText;
    // Owned by the answerer, so the polling stops when the answerer is destroyed.
    QTimer m_poll;
    QList<SeenMessageBox> m_seen;
};

// Joins the name, the login and the port with ^ into a discovery answer. For example, "Stadium" on
// port 9 with the default login gives "Stadium^test^wirf^^^^9".
QByteArray serverAnswer(const QString &displayName, int databasePort,
                        const QString &userName = QStringLiteral("test"),
                        const QString &password = QStringLiteral("wirf"))
{
    const QString payload = QStringLiteral("%1^%2^%3^^^^%4")
                                .arg(displayName, userName, password, QString::number(databasePort));
    return discoveryAnswer(payload, 0);
}

// A database port on loopback where nothing listens: connecting fails at once.
int closedPort()
{
    return 9;
}

} // namespace

// Each test makes its own window and leaves nothing open behind it; cleanup runs after every test.
class TestVLHytekEmulatorDialog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    // Form
    void windowKeepsItsFixedSize();
    void mainWindowFlagsMakeAFramelessDialog();
    void windowCannotBeDraggedWithTheMouse();
    void formTexts_data();
    void formTexts();
    void buildAndCopyrightAfterStartUp();
    void lynxFolderIsRememberedLikeTheCompetition();
    void longLynxFolderNameIsShortened();
    void languageChangeKeepsBuildAndYear();
    void competitionAndSessionStartDisabled();
    void widgetsSitInTheirGridCells_data();
    void widgetsSitInTheirGridCells();
    void widgetsLeaveTheLeftStripFree();
    void widgetsAreCreatedInFormOrder();
    void tabOrderFollowsCreationOrder();
    void pictures_data();
    void pictures();
    void buttonsCarryTheirPictures();
    void windowPictureShowsTheBackground();
    void aboutBoxNamesEachPartWithItsLicence_data();
    void aboutBoxNamesEachPartWithItsLicence();
    void aboutBoxShowsTheProgramsNoticeAndWhereTheLicencesAre();
    void aboutQtButtonShowsQtsBoxTitledOverQt();
    void trayAboutShowsTheAboutBoxThenQtsBox();

    // Class shape
    void enterOnAFocusedButtonDoesNothing_data();
    void enterOnAFocusedButtonDoesNothing();
    void slotTableIsExactlyTheFifteenSlots();
    void selectionIsZeroWithoutAnyChoice();

    // Serial port box
    void failedOpenMarksThePortBoxRed();
    void choosingTheFailedPortAgainRetries();
    void goodOpenAfterAFailureClearsTheRed();
    void commandLinePortsComeFirstInTheList();
    void replugAdapterClearsTheRedByItself();

    // Discovery
    void answeringServerIsListedAndChosen();
    void lowerAddressIsListedAboveWithoutANewConnection();
    void longServerNameDoesNotWidenTheWindow();
    void answersAreReadForTenSecondsAfterTheStart();
    void f5StartsAFreshDiscovery();
    void f5WorksWhicheverWidgetHasTheFocus_data();
    void f5WorksWhicheverWidgetHasTheFocus();

    // Tray
    void trayEntryHasIconAndMenu();
    void startWithWindowsIsACheckboxOfTheSystemsSetting();
    void startWithWindowsThatCannotBeWrittenIsSaid();
    void restoreIsEnabledOnlyWhileHidden();
    void restoreIsEnabledWhileMaximised();
    void closeRequestShowsTheSystrayBoxAndHides();
    void closeRequestWithoutATrayMinimises();
    void escapeDoesNotEndTheProgram();
    void quitQuestion_data();
    void quitQuestion();
    void trayQuitEndsTheEventLoopWithoutAnyBox();
    void yesEndsTheEventLoopWhileADiscoveryListens();
    void trayIconClicksAreNotConnected();
    void iconActivatedRestoresOnClicks_data();
    void iconActivatedRestoresOnClicks();

    // Tear-down
    void destroyingTheWindowWithListsFilledIsClean();
};

// Closing one modal window can make another the active one, so the loop keeps closing until none
// is left.
void TestVLHytekEmulatorDialog::cleanup()
{
    // A box left open by a failed test must not block the next one.
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

// --- Form --------------------------------------------------------------------

void TestVLHytekEmulatorDialog::windowKeepsItsFixedSize()
{
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Checked after the window is shown, so these are the size the platform actually gave it and
    // the limits the window set.
    QCOMPARE(dialog->size(), QSize(503, 314));
    QCOMPARE(dialog->minimumSize(), QSize(503, 314));
    QCOMPARE(dialog->maximumSize(), QSize(503, 314));
    QCOMPARE(dialog->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(dialog->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // A larger and a smaller request both end at 503 by 314, because the minimum and maximum sizes
    // are that size too.
    dialog->resize(900, 600);
    QCOMPARE(dialog->size(), QSize(503, 314));
    dialog->resize(100, 50);
    QCOMPARE(dialog->size(), QSize(503, 314));
}

void TestVLHytekEmulatorDialog::mainWindowFlagsMakeAFramelessDialog()
{
    auto dialog = makeDialog();
    // The window gets the same flags as the program's main window, from mainDialogWindowFlags.
    dialog->setWindowFlags(mainDialogWindowFlags());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowTitleHint));
    // The whole flag word is compared, so a flag added or dropped fails here even where the checks
    // above still pass.
    QCOMPARE(int(dialog->windowFlags()), 0x803);
    // The native window carries the frameless hint too, not only the widget's own flags.
    QVERIFY(dialog->windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dialog->size(), QSize(503, 314));
}

void TestVLHytekEmulatorDialog::windowCannotBeDraggedWithTheMouse()
{
    auto dialog = makeDialog();
    dialog->setWindowFlags(mainDialogWindowFlags());
    dialog->move(100, 100);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QPoint before = dialog->pos();

    // A drag on the background strip and one on a caption.
    for (QWidget *target : {static_cast<QWidget *>(dialog.get()), widget<QWidget>(*dialog, "lblDatabase")}) {
        // Each target gets a full press, five moves and a release. The moves of 30 by 20 pixels
        // take the pointer from (20, 10) to (170, 110), where the button is released.
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(20, 10));
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(target, QPoint(20 + 30 * step, 10 + 20 * step));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(170, 110));
        // Handles any move the drag queued before the position is compared.
        QCoreApplication::processEvents();
        QCOMPARE(dialog->pos(), before);
    }
    QCOMPARE(dialog->size(), QSize(503, 314));
}

void TestVLHytekEmulatorDialog::formTexts_data()
{
    // Each row names a widget and the text its text property must hold.
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("text");
    QTest::newRow("server caption") << "lblDatabase" << "Server:";
    QTest::newRow("minimise button") << "btnMinimize" << "Minimise";
    QTest::newRow("quit button") << "btnClose" << "Quit";
    QTest::newRow("serial port caption") << "lblSerialPort" << "Serial COM:";
    QTest::newRow("competition caption") << "lblCompetition" << "Competition:";
    QTest::newRow("session caption") << "lblSession" << "Session:";
    QTest::newRow("about Qt button") << "btnAboutQt" << "About Qt...";
    QTest::newRow("lynx folder caption") << "lblLynxFolder" << "Lynx:";
    QTest::newRow("lynx folder chooser before a folder is chosen") << "btnLynxFolder" << "none";
}

void TestVLHytekEmulatorDialog::formTexts()
{
    QFETCH(QString, objectName);
    QFETCH(QString, text);
    auto dialog = makeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Velmora - Hytek"));
    // Looked up with findChild rather than widget(), so a missing name fails this row with QVERIFY
    // instead of ending the run.
    QWidget *child = dialog->findChild<QWidget *>(objectName);
    QVERIFY(child);
    // Reading the text property through the meta-object lets labels and buttons be checked the
    // same way.
    QCOMPARE(child->property("text").toString(), text);
}

void TestVLHytekEmulatorDialog::buildAndCopyrightAfterStartUp()
{
    auto dialog = makeDialog();
    // The label must carry the program's build number, not a placeholder from the form.
    QCOMPARE(widget<QLabel>(*dialog, "lblVersion")->text(), QStringLiteral("build: 201508121"));
    const QString copyright = widget<QLabel>(*dialog, "lblCopyright")->text();
    // Only the current year passes, so a year fixed in the form would fail.
    QVERIFY2(copyright.contains(QString::number(QDate::currentDate().year())), qPrintable(copyright));
    QVERIFY(copyright.contains(QStringLiteral("Velmora")));
}

void TestVLHytekEmulatorDialog::lynxFolderIsRememberedLikeTheCompetition()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    // The folder is created inside a temporary share, so it exists when it is chosen.
    const QString folder = share.filePath(QStringLiteral("lynx"));
    QVERIFY(QDir().mkpath(folder));
    {
        auto dialog = makeDialog();
        // The bridge then serves that folder. The button shows its last name and the tip shows its
        // full path in the platform's separators.
        dialog->useLynxFolder(folder);
        QCOMPARE(dialog->bridge()->lynxFolder(), folder);
        QCOMPARE(widget<QPushButton>(*dialog, "btnLynxFolder")->text(), QStringLiteral("lynx"));
        QCOMPARE(widget<QPushButton>(*dialog, "btnLynxFolder")->toolTip(), QDir::toNativeSeparators(folder));
    }
    // The next start, without --lynx-folder, serves the same folder.
    auto dialog = makeDialog();
    // An empty folder, as when no folder option is given, makes the window take the one stored by
    // the first window, which was destroyed at the end of the block above.
    dialog->useLynxFolder({});
    QCOMPARE(dialog->bridge()->lynxFolder(), folder);
    QCOMPARE(widget<QPushButton>(*dialog, "btnLynxFolder")->text(), QStringLiteral("lynx"));
    // The link at work: its first line reaches the operator's list.
    ActivityLog *log = dialog->activityFeed()->log();
    // Scans every row of the activity log for the text, with its two leading spaces. The row is
    // added later, so it is polled for up to 10 seconds.
    const auto listed = [log] {
        for (int row = 0; row < log->rowCount(); ++row) {
            if (log->data(log->index(row)).toString().contains(QStringLiteral("  Lynx folder: ")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(listed(), 10000);
    // The stored folder is removed, so that later tests and runs start with none chosen.
    QSettings().remove(QStringLiteral("lynx/folder"));
}

// A long folder name fits the button; the tip holds the whole path.
void TestVLHytekEmulatorDialog::longLynxFolderNameIsShortened()
{
    QTemporaryDir share;
    QVERIFY(share.isValid());
    // A folder name too long for the button.
    const QString folder = share.filePath(QStringLiteral("FinishLynx results of the Velmora Open"));
    QVERIFY(QDir().mkpath(folder));
    auto dialog = makeDialog();
    dialog->useLynxFolder(folder);
    auto *button = widget<QPushButton>(*dialog, "btnLynxFolder");
    // U+2026 is the ellipsis, so the shown name was cut.
    QVERIFY2(button->text().contains(QChar(0x2026)), qPrintable(button->text()));
    // The shown text's width fits inside the button's maximum width.
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) <= button->maximumWidth());
    QCOMPARE(button->toolTip(), QDir::toNativeSeparators(folder));
    QSettings().remove(QStringLiteral("lynx/folder"));
}

void TestVLHytekEmulatorDialog::languageChangeKeepsBuildAndYear()
{
    auto dialog = makeDialog();
    auto *lblVersion = widget<QLabel>(*dialog, "lblVersion");
    auto *lblCopyright = widget<QLabel>(*dialog, "lblCopyright");
    auto *lblDatabase = widget<QLabel>(*dialog, "lblDatabase");
    // Every text is overwritten first, so only a retranslation can bring back the expected texts.
    for (QLabel *label : {lblVersion, lblCopyright, lblDatabase})
        label->setText(QStringLiteral("something else"));
    dialog->setWindowTitle(QStringLiteral("something else"));

    QEvent languageChange(QEvent::LanguageChange);
    // sendEvent delivers the event at once, so the texts are final when the next line runs.
    QApplication::sendEvent(dialog.get(), &languageChange);

    // Retranslation rewrites every form text, then the build number and the
    // current year are put back: the form's own "Build" and fixed year are
    // placeholders.
    QCOMPARE(lblVersion->text(), QStringLiteral("build: 201508121"));
    QCOMPARE(lblCopyright->text(),
             QStringLiteral("Copyright © %1 Velmora").arg(QDate::currentDate().year()));
    // A picture of the retranslated window is kept in the current folder, for a person to look at.
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("velmora-hytek-language-change.png"));
    QVERIFY(dialog->grab().save(path));
    QCOMPARE(lblDatabase->text(), QStringLiteral("Server:"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Velmora - Hytek"));
}

void TestVLHytekEmulatorDialog::competitionAndSessionStartDisabled()
{
    auto dialog = makeDialog();
    // The competition and session boxes and their captions start disabled;
    // answeringServerIsListedAndChosen shows they stay so while no server gives lists.
    for (const char *name : {"lblCompetition", "cmbCompetitions", "lblSession", "cmbSessions"})
        QVERIFY2(!widget<QWidget>(*dialog, name)->isEnabled(), name);
    // Every other listed widget starts enabled.
    for (const char *name : {"lblDatabase", "cmbServers", "lblSerialPort", "cmbSerialPort",
                             "btnMinimize", "btnClose", "btnAboutQt"})
        QVERIFY2(widget<QWidget>(*dialog, name)->isEnabled(), name);
}

void TestVLHytekEmulatorDialog::widgetsSitInTheirGridCells_data()
{
    // Each row gives the grid row, the column and the column span a widget must take.
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnSpan");
    QTest::newRow("server caption") << "lblDatabase" << 0 << 1 << 1;
    QTest::newRow("server box") << "cmbServers" << 0 << 2 << 1;
    QTest::newRow("competition caption") << "lblCompetition" << 1 << 1 << 1;
    QTest::newRow("competition box") << "cmbCompetitions" << 1 << 2 << 1;
    QTest::newRow("session caption") << "lblSession" << 3 << 1 << 1;
    QTest::newRow("session box") << "cmbSessions" << 3 << 2 << 1;
    QTest::newRow("serial caption") << "lblSerialPort" << 4 << 1 << 1;
    QTest::newRow("serial box") << "cmbSerialPort" << 4 << 2 << 1;
    // The caption, the chooser and the serial box all report row 4, column 2, because they sit
    // together in one layout placed in that cell.
    QTest::newRow("lynx folder caption beside the serial box") << "lblLynxFolder" << 4 << 2 << 1;
    QTest::newRow("lynx folder chooser beside the serial box") << "btnLynxFolder" << 4 << 2 << 1;
    QTest::newRow("build label across both columns") << "lblVersion" << 8 << 1 << 2;
}

void TestVLHytekEmulatorDialog::widgetsSitInTheirGridCells()
{
    QFETCH(QString, objectName);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, columnSpan);
    auto dialog = makeDialog();
    // The window's own layout must be the grid named gridLayout, with spacing 6 and 11 pixels of
    // margin on each side.
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), QStringLiteral("gridLayout"));
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins(11, 11, 11, 11));
    // A cell holds a widget, or a row of them (the serial line and the folder).
    QWidget *child = dialog->findChild<QWidget *>(objectName);
    // indexOf finds a widget placed directly in the grid. Otherwise each item's nested layout is
    // searched, and the loop stops at the first item that holds the widget. For btnLynxFolder,
    // index becomes that of the layout in row 4, column 2.
    int index = grid->indexOf(child);
    for (int i = 0; index < 0 && i < grid->count(); ++i) {
        if (grid->itemAt(i)->layout() && grid->itemAt(i)->layout()->indexOf(child) >= 0)
            index = i;
    }
    QVERIFY(index >= 0);
    int r = -1, c = -1, rs = -1, cs = -1;
    // getItemPosition fills in the row, the column and both spans of the found item.
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    // Every listed widget spans exactly one row.
    QCOMPARE(rs, 1);
    QCOMPARE(cs, columnSpan);
}

void TestVLHytekEmulatorDialog::widgetsLeaveTheLeftStripFree()
{
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QList<QWidget *> children = dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    int checked = 0;
    for (QWidget *child : children) {
        if (!child->isVisible())
            continue;
        ++checked;
        // 11 is the grid margin and 155 the width of the strip, so no visible child may start left
        // of x = 166. longServerNameDoesNotWidenTheWindow uses the same bound.
        QVERIFY2(child->geometry().left() >= 11 + 155,
                 qPrintable(child->objectName() + QStringLiteral(" at x ")
                            + QString::number(child->geometry().left())));
        // Each child must also lie wholly inside the window.
        QVERIFY2(dialog->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
    // There are 17 visible direct children; adding, removing or hiding one changes this count.
    QCOMPARE(checked, 17);

    // Bottom up: the buttons, the build label, then copyright and About Qt.
    const int buttonsTop = widget<QWidget>(*dialog, "btnClose")->geometry().top();
    const int versionTop = widget<QWidget>(*dialog, "lblVersion")->geometry().top();
    const int aboutTop = widget<QWidget>(*dialog, "btnAboutQt")->geometry().top();
    QVERIFY(versionTop < buttonsTop);
    QVERIFY(aboutTop < versionTop);
    QVERIFY(widget<QWidget>(*dialog, "btnMinimize")->geometry().right()
            < widget<QWidget>(*dialog, "btnClose")->geometry().left());
    QVERIFY(widget<QWidget>(*dialog, "lblCopyright")->geometry().right()
            < widget<QWidget>(*dialog, "btnAboutQt")->geometry().left());
}

void TestVLHytekEmulatorDialog::widgetsAreCreatedInFormOrder()
{
    auto dialog = makeDialog();
    // The form's widgets in the order they must be created; any other child is ignored.
    const QStringList formWidgets = {
        QStringLiteral("lblDatabase"), QStringLiteral("cmbServers"), QStringLiteral("btnMinimize"),
        QStringLiteral("btnClose"), QStringLiteral("lblSerialPort"), QStringLiteral("cmbSerialPort"),
        QStringLiteral("cmbCompetitions"), QStringLiteral("lblCompetition"),
        QStringLiteral("cmbSessions"), QStringLiteral("lblSession"), QStringLiteral("lblVersion"),
        QStringLiteral("lblCopyright"), QStringLiteral("btnAboutQt"),
    };
    QStringList created;
    // children() lists children in the order they were added to the window.
    const QObjectList children = dialog->children();
    for (QObject *child : children) {
        if (formWidgets.contains(child->objectName()))
            created.append(child->objectName());
    }
    QCOMPARE(created, formWidgets);
}

void TestVLHytekEmulatorDialog::tabOrderFollowsCreationOrder()
{
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The tab stops expected, in order. Captions and widgets outside this list are left out.
    const QStringList expected = {
        QStringLiteral("cmbServers"), QStringLiteral("btnMinimize"), QStringLiteral("btnClose"),
        QStringLiteral("cmbSerialPort"), QStringLiteral("cmbCompetitions"),
        QStringLiteral("cmbSessions"), QStringLiteral("btnAboutQt"),
    };
    QStringList chain;
    QWidget *start = widget<QWidget>(*dialog, "cmbServers");
    QWidget *current = start;
    // Walks the focus chain from the server box until it comes back there. The limit of 20 entries
    // ends the walk if the chain never returns.
    do {
        // Only widgets that take focus by Tab and appear in the expected list are noted.
        if (current->focusPolicy() & Qt::TabFocus && expected.contains(current->objectName()))
            chain.append(current->objectName());
        current = current->nextInFocusChain();
    } while (current != start && chain.size() < 20);
    QCOMPARE(chain, expected);
}

void TestVLHytekEmulatorDialog::pictures_data()
{
    // Each row names a picture in the resources and its size in pixels.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("window background") << ":/images/body" << QSize(503, 314);
    QTest::newRow("tray icon") << ":/images/icon" << QSize(32, 32);
    QTest::newRow("minimise icon") << ":/icons/minimize" << QSize(16, 16);
    QTest::newRow("quit icon") << ":/icons/cancel" << QSize(16, 16);
    QTest::newRow("Qt icon") << ":/icons/qt" << QSize(64, 64);
}

void TestVLHytekEmulatorDialog::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    auto dialog = makeDialog(); // the pictures come with the window's library
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // 32 bits per pixel.
    QCOMPARE(image.depth(), 32);
    // Not one flat colour: something is drawn on it.
    QVERIFY(image.pixel(0, 0) != image.pixel(size.width() / 2, size.height() / 2)
            || image.pixel(size.width() - 1, size.height() - 1) != image.pixel(0, 0));
}

void TestVLHytekEmulatorDialog::buttonsCarryTheirPictures()
{
    auto dialog = makeDialog();
    // Each button with the size its icon's picture was made at.
    const struct
    {
        const char *button;
        QSize naturalSize;
    } expected[] = {{"btnMinimize", {16, 16}}, {"btnClose", {16, 16}}, {"btnAboutQt", {64, 64}}};
    for (const auto &entry : expected) {
        const QIcon icon = widget<QPushButton>(*dialog, entry.button)->icon();
        QVERIFY2(!icon.isNull(), entry.button);
        // availableSizes lists the sizes the icon holds for the normal, unchecked state.
        QVERIFY2(icon.availableSizes(QIcon::Normal, QIcon::Off).contains(entry.naturalSize),
                 entry.button);
    }
    // The background comes from the window's style sheet, which addresses the window by its object
    // name.
    QVERIFY(dialog->styleSheet().contains(QStringLiteral("#VLHytekEmulatorDialog")));
    QVERIFY(dialog->styleSheet().contains(QStringLiteral("background-image: url(:/images/body);")));
}

// Renders the window to a file in the build directory for a person to look
// at, and checks that the background really is painted behind the widgets.
void TestVLHytekEmulatorDialog::windowPictureShowsTheBackground()
{
    auto dialog = makeDialog();
    dialog->setWindowFlags(mainDialogWindowFlags());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // grab() renders the window as shown, with the widgets over the background.
    const QImage picture = dialog->grab().toImage();
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("velmora-hytek-window.png"));
    QVERIFY(picture.save(path));
    qInfo("window picture: %s", qPrintable(path));

    const QImage body(QStringLiteral(":/images/body"));
    // The rendering has the background's size, so pixels can be compared at the same points. The
    // three left-strip points lie where no widget sits, and name() compares colours as #rrggbb,
    // without alpha.
    QCOMPARE(picture.size(), body.size());
    // The strip on the left shows the background as drawn.
    for (const QPoint point : {QPoint(5, 5), QPoint(80, 200), QPoint(150, 300)})
        QCOMPARE(QColor(picture.pixel(point)).name(), QColor(body.pixel(point)).name());
    // The failed serial port shows red in the port box.
    const QWidget *portBox = widget<QWidget>(*dialog, "cmbSerialPort");
    // makeDialog's default port fails to open, so the box is red. The colour is taken 40 pixels in
    // from the box's right edge, at its middle height.
    const QColor inBox =
        picture.pixelColor(QPoint(portBox->geometry().right() - 40, portBox->geometry().center().y()));
    // Clearly red means red above 200, and at least 80 above both green and blue.
    QVERIFY2(inBox.red() > 200 && inBox.red() - inBox.green() > 80 && inBox.red() - inBox.blue() > 80,
             qPrintable(inBox.name()));
    const QWidget *serverBox = widget<QWidget>(*dialog, "cmbServers");
    const QColor inServerBox =
        picture.pixelColor(QPoint(serverBox->geometry().right() - 40, serverBox->geometry().center().y()));
    // The server box is not red: its red and green are within 20 of each other.
    QVERIFY2(qAbs(inServerBox.red() - inServerBox.green()) < 20, qPrintable(inServerBox.name()));
}

// The licences packaging/copyright gives the libraries (its Files paragraphs,
// "A or B" and "A and B" split), which the package and the Windows zip carry.
static QStringList licencesOfTheCopyrightFile()
{
    // The file is found through VELMORA_SOURCE_DIR. When it cannot be opened the list is empty,
    // which the test reports as not read.
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/packaging/copyright"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList licences;
    // Text mode turns \r\n into \n, so blank lines split the paragraphs whatever the line endings
    // are.
    const QStringList paragraphs = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"));
    for (const QString &paragraph : paragraphs) {
        // Only paragraphs that start with Files: give the licence of a set of files.
        if (!paragraph.startsWith(QStringLiteral("Files:")))
            continue;
        // MultilineOption lets ^ and $ match at each line, so the License: line is found anywhere
        // in the paragraph; the first such line is used.
        const QRegularExpressionMatch licence =
            QRegularExpression(QStringLiteral("^License: (.*)$"), QRegularExpression::MultilineOption)
                .match(paragraph);
        // "LGPL-3 or GPL-2" gives LGPL-3 and GPL-2, while "GPL-3+ with GCC-exception-3.1" stays
        // one entry.
        if (licence.hasMatch())
            licences += licence.captured(1).split(QRegularExpression(QStringLiteral(" (or|and) ")));
    }
    return licences;
}

void TestVLHytekEmulatorDialog::aboutBoxNamesEachPartWithItsLicence_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("copyrightLicence");
    QTest::newRow("Qt") << QStringLiteral("Qt %1").arg(QLatin1String(qVersion()))
                        << "GNU Lesser General Public License version 3" << "LGPL-3";
    QTest::newRow("Qt Serial Port") << "Serial Port" << "GNU Lesser General Public License version 3"
                                    << "LGPL-3";
    QTest::newRow("ICU") << "ICU" << "Unicode licence (ICU)" << "Unicode-DFS-2016";
    QTest::newRow("libpq") << "libpq (PostgreSQL)" << "PostgreSQL licence" << "PostgreSQL";
    QTest::newRow("OpenSSL") << "OpenSSL" << "Apache License 2.0" << "Apache-2.0";
    QTest::newRow("SQLite") << "SQLite" << "public domain" << "public-domain";
    QTest::newRow("GCC runtime") << "GCC runtime libraries"
                                 << "GNU General Public License version 3 with the GCC Runtime Library Exception"
                                 << "GPL-3+ with GCC-exception-3.1";
}

// The box and the package's copyright file name the same parts: one added to
// one of them and forgotten in the other fails here.
void TestVLHytekEmulatorDialog::aboutBoxNamesEachPartWithItsLicence()
{
    QFETCH(QString, part);
    QFETCH(QString, licence);
    QFETCH(QString, copyrightLicence);
    const QString text = AboutBox::text(QStringLiteral("Copyright © 2026 Velmora"), QStringLiteral("build: 1"));
    // Splits at each <li> and drops what comes before the first, so each entry holds one part.
    const QStringList items = text.split(QStringLiteral("<li>")).mid(1);
    const bool named = std::any_of(items.cbegin(), items.cend(), [&](const QString &item) {
        // Both texts are HTML-escaped, as they stand in the box's HTML. The licence must end the
        // entry, right before </li>.
        return item.contains(part.toHtmlEscaped()) && item.contains(licence.toHtmlEscaped() + QStringLiteral("</li>"));
    });
    QVERIFY2(named, qPrintable(text));
    const QStringList licences = licencesOfTheCopyrightFile();
    QVERIFY2(!licences.isEmpty(), "packaging/copyright was not read (VELMORA_SOURCE_DIR)");
    QVERIFY2(licences.contains(copyrightLicence), qPrintable(licences.join(QLatin1Char(','))));
}

void TestVLHytekEmulatorDialog::aboutBoxShowsTheProgramsNoticeAndWhereTheLicencesAre()
{
    const QString text = AboutBox::text(QStringLiteral("Copyright © 2026 Velmora"), QStringLiteral("build: 201508121"));
    QVERIFY2(text.contains(QStringLiteral("Copyright © 2026 Velmora<br>All rights reserved.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("build: 201508121")));
    // Run from the build folder, the program points at the package's place.
    QVERIFY2(text.contains(QStringLiteral("<a href=\"file:///usr/share/doc/velmora-hytek/copyright\">"
                                          "/usr/share/doc/velmora-hytek/copyright</a>")),
             qPrintable(text));
    // Exactly six parts, so adding or removing one changes this count too.
    QCOMPARE(AboutBox::parts().size(), 6);
}

void TestVLHytekEmulatorDialog::aboutQtButtonShowsQtsBoxTitledOverQt()
{
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The box is modal; the answerer clicks Ok on it while click() is still waiting.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    widget<QPushButton>(*dialog, "btnAboutQt")->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 5000);
    QCOMPARE(answerer.seen().constFirst().title, QStringLiteral("Over Qt"));
    QVERIFY(answerer.seen().constFirst().text.contains(QStringLiteral("Qt")));
    // The window stays shown after the box.
    QVERIFY(dialog->isVisible());
}

void TestVLHytekEmulatorDialog::trayAboutShowsTheAboutBoxThenQtsBox()
{
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Ok answers the boxes, but the about box's own "About Qt..." button is clicked instead, and
    // that opens Qt's box next.
    MessageBoxAnswerer answerer(QMessageBox::Ok, QStringLiteral("About Qt..."));
    actionWithText(*dialog, QStringLiteral("A&bout Velmora - Hytek"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2, 5000);
    const SeenMessageBox about = answerer.seen().at(0);
    QCOMPARE(about.title, QStringLiteral("About Velmora - Hytek"));
    QVERIFY2(about.text.contains(widget<QLabel>(*dialog, "lblCopyright")->text()), qPrintable(about.text));
    QVERIFY(about.text.contains(widget<QLabel>(*dialog, "lblVersion")->text()));
    QCOMPARE(about.defaultButton, QMessageBox::Ok);
    const SeenMessageBox qt = answerer.seen().at(1);
    QCOMPARE(qt.title, QStringLiteral("Over Qt"));
    QVERIFY(qt.text.contains(QStringLiteral("Qt")));
    QVERIFY(dialog->isVisible());
}

// --- Class shape -------------------------------------------------------------

void TestVLHytekEmulatorDialog::enterOnAFocusedButtonDoesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Minimize") << "btnMinimize";
    QTest::newRow("Close") << "btnClose";
    QTest::newRow("Lynx folder") << "btnLynxFolder";
    QTest::newRow("About Qt") << "btnAboutQt";
}

// No button is the dialog's default, even with the focus: a stray Enter at
// the finish line must not close or minimise the bridge, and a default
// button is one Windows' style keeps pulsing, repainting all day.
void TestVLHytekEmulatorDialog::enterOnAFocusedButtonDoesNothing()
{
    QFETCH(QString, button);
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *pushButton = widget<QPushButton>(*dialog, button.toLatin1().constData());
    // Counts clicks over both key presses.
    QSignalSpy clicked(pushButton, &QPushButton::clicked);
    pushButton->setFocus();
    // setFocus may take effect only once events run, so the focus is polled.
    QTRY_VERIFY(pushButton->hasFocus());
    QVERIFY(!pushButton->isDefault());
    // Return and the keypad's Enter both go to the focused button.
    QTest::keyClick(pushButton, Qt::Key_Return);
    QTest::keyClick(pushButton, Qt::Key_Enter);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(dialog->isVisible());
}

void TestVLHytekEmulatorDialog::slotTableIsExactlyTheFifteenSlots()
{
    const QMetaObject &meta = VLHytekEmulatorDialog::staticMetaObject;
    QCOMPARE(QLatin1String(meta.className()), QLatin1String("VLHytekEmulatorDialog"));
    // QDialog is the direct superclass, and the class declares no properties of its own.
    QCOMPARE(meta.superClass(), &QDialog::staticMetaObject);
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);

    // The class's own methods, in the order the meta-object lists them.
    const QList<QByteArray> expected = {
        "on_btnAboutQt_clicked()",
        "setIcon()",
        "iconActivated(QSystemTrayIcon::ActivationReason)",
        "showMessage(QString)",
        "messageClicked()",
        "onClose()",
        "onMinimize()",
        "processPendingDatagrams()",
        "onFreeSocket()",
        "onSerialPortChanged(int)",
        "onServerChanged(int)",
        "onCompetitionChanged(int)",
        "onHytekCommand(QByteArray)",
        "onSerialPortOpened(bool)",
        "onKillPulseRelay()",
    };
    // Parameter names, at the same index as the signatures above.
    const QList<QList<QByteArray>> parameterNames = {
        {}, {}, {"reason"}, {"strMessage"}, {}, {}, {}, {}, {}, {"index"}, {"index"}, {"index"},
        {"command"}, {"open"}, {},
    };
    // methodOffset skips inherited methods, so the count covers every signal, slot and invokable
    // the class adds; any new one fails here.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        QCOMPARE(method.methodSignature(), expected.at(i));
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        // Every one of them is a private slot.
        QCOMPARE(method.access(), QMetaMethod::Private);
        QCOMPARE(method.parameterNames(), parameterNames.at(i));
    }
}

void TestVLHytekEmulatorDialog::selectionIsZeroWithoutAnyChoice()
{
    auto dialog = makeDialog();
    // Both ids are 0 while nothing is chosen, and both boxes have no current row.
    QCOMPARE(dialog->currentCompetitionId(), 0);
    QCOMPARE(dialog->currentSessionId(), 0);
    QCOMPARE(widget<QComboBox>(*dialog, "cmbCompetitions")->currentIndex(), -1);
    QCOMPARE(widget<QComboBox>(*dialog, "cmbSessions")->currentIndex(), -1);
}

// --- Serial port box ---------------------------------------------------------

void TestVLHytekEmulatorDialog::failedOpenMarksThePortBoxRed()
{
    auto dialog = makeDialog({kMissingDevice});
    auto *portBox = widget<QComboBox>(*dialog, "cmbSerialPort");
    // Row 0 is the missing device, chosen at start.
    QCOMPARE(portBox->currentIndex(), 0);
    QCOMPARE(portBox->currentText(), kMissingDevice);
    // The exact style sheet string is compared, so any other form of the same state fails too.
    QCOMPARE(portBox->styleSheet(), QStringLiteral("background-color: red;"));
}

void TestVLHytekEmulatorDialog::choosingTheFailedPortAgainRetries()
{
    // The only port is missing at start (adapter not yet plugged in) ...
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The adapter's path, which does not exist yet.
    const QString device = dir.filePath(QStringLiteral("ttyUSB-adapter"));
    auto dialog = makeDialog({device});
    auto *portBox = widget<QComboBox>(*dialog, "cmbSerialPort");
    QCOMPARE(portBox->styleSheet(), QStringLiteral("background-color: red;"));

    // ... then it appears, and the operator chooses the same row again.
    PseudoTerminal line;
    QVERIFY(line.isValid());
    // A symbolic link at that path, pointing to the pseudo-terminal, stands for the adapter being
    // plugged in.
    QVERIFY(QFile::link(line.slavePath(), device));
    // activated is what the operator's choice emits, also for the row already current;
    // currentIndexChanged would not fire for row 0 again.
    Q_EMIT portBox->activated(0);
    QCOMPARE(portBox->currentIndex(), 0);
    // The red is gone as soon as the signal has been handled, with the port opened.
    QCOMPARE(portBox->styleSheet(), QString());

    QVERIFY(line.write(QByteArray("\x01WHM\x02\x04")));
    QByteArray reply;
    // Reads are added until the answer's closing 0x04 arrives, for up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((reply += line.read(20)).endsWith('\x04'), 5000);
    QCOMPARE(reply, QByteArray("\x01WHR\x02Velmora - Hytek\x04"));

    // Choosing the open port's row again leaves the open line alone: a packet
    // half read before the choice is completed after it (a reopened port would
    // have started afresh and dropped its first half).
    QVERIFY(line.write(QByteArray("\x01WH")));
    // The pause lets the program read the first half before the row is chosen again.
    QTest::qWait(200);
    Q_EMIT portBox->activated(0);
    QVERIFY(line.write(QByteArray("M\x02\x04")));
    reply.clear();
    QTRY_VERIFY_WITH_TIMEOUT((reply += line.read(20)).endsWith('\x04'), 5000);
    QCOMPARE(reply, QByteArray("\x01WHR\x02Velmora - Hytek\x04"));
    QCOMPARE(portBox->styleSheet(), QString());
}

void TestVLHytekEmulatorDialog::goodOpenAfterAFailureClearsTheRed()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    // Row 0 fails to open at start; row 1 is the pseudo-terminal.
    auto dialog = makeDialog({kMissingDevice, line.slavePath()});
    auto *portBox = widget<QComboBox>(*dialog, "cmbSerialPort");
    QCOMPARE(portBox->styleSheet(), QStringLiteral("background-color: red;"));

    // Changing the row opens the new port and clears the red.
    portBox->setCurrentIndex(1);
    QCOMPARE(portBox->styleSheet(), QString());

    // The line really is open: a request on it gets its answer.
    QVERIFY(line.write(QByteArray("\x01WHM\x02\x04")));
    QByteArray reply;
    QTRY_VERIFY_WITH_TIMEOUT((reply += line.read(20)).endsWith('\x04'), 5000);
    QCOMPARE(reply, QByteArray("\x01WHR\x02Velmora - Hytek\x04"));

    // Going back to the missing device makes the box red again.
    portBox->setCurrentIndex(0);
    QCOMPARE(portBox->styleSheet(), QStringLiteral("background-color: red;"));
}

void TestVLHytekEmulatorDialog::replugAdapterClearsTheRedByItself()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed (scripts/install-deps.sh)");
    // A line made by socat: its links vanish when socat ends (adapter pulled)
    // and come back under the same names when it starts again (plugged in).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two links: the program's end of the line, and the end where the test plays the timing
    // system.
    const QString programLink = dir.filePath(QStringLiteral("program-line"));
    const QString timingLink = dir.filePath(QStringLiteral("timing-line"));
    QProcess socat;
    // Starts socat and waits until both links exist.
    auto plug = [&] {
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(programLink),
                                              QStringLiteral("pty,raw,echo=0,link=%1").arg(timingLink)});
        QTRY_VERIFY(QFileInfo::exists(programLink) && QFileInfo::exists(timingLink));
    };
    // The share of the port box's pixels that are clearly red (its shade
    // depends on whether the window is active; the port's name covers some).
    auto redShareOfBox = [](VLHytekEmulatorDialog &dialog, const QString &pictureName) {
        const QImage picture = dialog.grab().toImage();
        const QString path = QDir::current().absoluteFilePath(pictureName);
        picture.save(path);
        qInfo("window picture: %s", qPrintable(path));
        // The box is shrunk by 3 pixels on each side, so its border is not counted.
        const QRect box = widget<QWidget>(dialog, "cmbSerialPort")->geometry().adjusted(3, 3, -3, -3);
        int red = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Clearly red means red above 120, and at least 60 above both green and blue.
                red += c.red() > 120 && c.red() - c.green() > 60 && c.red() - c.blue() > 60 ? 1 : 0;
            }
        }
        // The share of the box's area: 1200 red pixels in a 100 by 20 box give 0.6.
        return double(red) / double(box.width() * box.height());
    };

    plug();
    // The program's link is the only port, and it is opened at start.
    auto dialog = makeDialog({programLink});
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *portBox = widget<QComboBox>(*dialog, "cmbSerialPort");
    QCOMPARE(portBox->styleSheet(), QString());

    // Ending socat removes both links. The box must turn red within 5 seconds without any input.
    socat.terminate();
    QVERIFY(socat.waitForFinished(5000));
    QTRY_COMPARE_WITH_TIMEOUT(portBox->styleSheet(), QStringLiteral("background-color: red;"), 5000);
    const double pulled = redShareOfBox(*dialog, QStringLiteral("velmora-hytek-line-pulled.png"));
    // More than half the box is red.
    QVERIFY2(pulled > 0.5, qPrintable(QString::number(pulled)));

    // socat again, with the same names: the box must clear by itself.
    plug();
    QTRY_COMPARE_WITH_TIMEOUT(portBox->styleSheet(), QString(), 5000);
    const double back = redShareOfBox(*dialog, QStringLiteral("velmora-hytek-line-back.png"));
    // Less than one percent red is left.
    QVERIFY2(back < 0.01, qPrintable(QString::number(back)));

    // Nobody touched the box, and the line answers again.
    const int timing = ::open(QFile::encodeName(timingLink).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(timing >= 0);
    // All six bytes of the request are written.
    QCOMPARE(::write(timing, "\x01WHM\x02\x04", 6), ssize_t(6));
    QByteArray reply;
    // The timing end is opened with O_NONBLOCK, so read returns at once: -1 with nothing waiting,
    // 0 on an ended line, and both give an empty array. O_NOCTTY keeps the terminal from becoming
    // the test's controlling terminal.
    auto readSome = [timing] {
        char buffer[64];
        const ssize_t got = ::read(timing, buffer, sizeof buffer);
        return got > 0 ? QByteArray(buffer, got) : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT((reply += readSome()).endsWith('\x04'), 5000);
    ::close(timing);
    QCOMPARE(reply, QByteArray("\x01WHR\x02Velmora - Hytek\x04"));
    // socat is ended before the temporary folder holding its links goes.
    socat.terminate();
    socat.waitForFinished(5000);
}

void TestVLHytekEmulatorDialog::commandLinePortsComeFirstInTheList()
{
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    // The first path is given twice.
    auto dialog = makeDialog({first.slavePath(), second.slavePath(), first.slavePath()});
    auto *portBox = widget<QComboBox>(*dialog, "cmbSerialPort");
    QVERIFY(portBox->count() >= 2);
    // The command line's ports fill the first two rows, in the order given.
    QCOMPARE(portBox->itemText(0), first.slavePath());
    QCOMPARE(portBox->itemText(1), second.slavePath());
    // No row after them is a pseudo-terminal, so the repeated path is not listed a second time.
    for (int row = 2; row < portBox->count(); ++row)
        QVERIFY(!portBox->itemText(row).startsWith(QStringLiteral("/dev/pts/")));
    // The first row is opened at start, before the window is shown.
    QCOMPARE(portBox->currentIndex(), 0);
    QCOMPARE(portBox->styleSheet(), QString());
    QVERIFY(!dialog->isVisible());
}

// --- Discovery ---------------------------------------------------------------

void TestVLHytekEmulatorDialog::answeringServerIsListedAndChosen()
{
    auto dialog = makeDialog();
    auto *servers = widget<QComboBox>(*dialog, "cmbServers");
    // Empty until a server answers.
    QCOMPARE(servers->count(), 0);

    QUdpSocket server;
    // Bound to another address in the loopback block, so the sender's address tells this server
    // apart.
    QVERIFY(server.bind(QHostAddress(QStringLiteral("127.0.0.7")), 0));
    // The answer carries its own login, official and s3cret, which must replace the defaults.
    QVERIFY(server.writeDatagram(serverAnswer(QStringLiteral("Stadium database"), closedPort(),
                                              QStringLiteral("official"), QStringLiteral("s3cret")),
                                 QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    // The first server listed is chosen at once.
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 1, 5000);
    QCOMPARE(servers->currentIndex(), 0);
    QCOMPARE(servers->currentText(), QStringLiteral("Stadium database"));
    // The connections now point at the sender with the login of its answer.
    const DatabaseSettings chosen = dialog->bridge()->databaseSettings();
    QCOMPARE(chosen.hostName, QStringLiteral("127.0.0.7"));
    QCOMPARE(chosen.userName, QStringLiteral("official"));
    QCOMPARE(chosen.password, QStringLiteral("s3cret"));
    QCOMPARE(chosen.port, closedPort());
    // The database name is not in the answer; velmora is used.
    QCOMPARE(chosen.databaseName, QStringLiteral("velmora"));
    // Nothing listens on that port: the competition lists stay empty and off.
    QVERIFY(!widget<QWidget>(*dialog, "cmbCompetitions")->isEnabled());
    QVERIFY(!widget<QWidget>(*dialog, "cmbSessions")->isEnabled());
    QCOMPARE(dialog->currentCompetitionId(), 0);

    // The same server again: still one row, showing the later name.
    QVERIFY(server.writeDatagram(serverAnswer(QStringLiteral("Stadium database 2"), closedPort()),
                                 QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    // The answer comes from the same address, so the existing row takes the new name instead of a
    // second row being added.
    QTRY_COMPARE_WITH_TIMEOUT(servers->itemText(0), QStringLiteral("Stadium database 2"), 5000);
    QCOMPARE(servers->count(), 1);
}

void TestVLHytekEmulatorDialog::lowerAddressIsListedAboveWithoutANewConnection()
{
    auto dialog = makeDialog();
    auto *servers = widget<QComboBox>(*dialog, "cmbServers");
    // Counts the server choices the bridge reports.
    QSignalSpy choices(dialog->bridge(), &Bridge::serverChosen);

    QUdpSocket first;
    QVERIFY(first.bind(QHostAddress(QStringLiteral("127.0.0.20")), 0));
    QVERIFY(first.writeDatagram(serverAnswer(QStringLiteral("Main stand"), closedPort()),
                                QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 1, 5000);
    QCOMPARE(dialog->bridge()->databaseSettings().hostName, QStringLiteral("127.0.0.20"));
    QCOMPARE(choices.count(), 1);

    QUdpSocket second;
    QVERIFY(second.bind(QHostAddress(QStringLiteral("127.0.0.5")), 0));
    QVERIFY(second.writeDatagram(serverAnswer(QStringLiteral("Finish tower"), closedPort() + 1),
                                 QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 2, 5000);
    QCOMPARE(servers->itemText(0), QStringLiteral("Finish tower"));
    QCOMPARE(servers->itemText(1), QStringLiteral("Main stand"));
    // The chosen server stays chosen, now in row 1, and no new choice is reported.
    QCOMPARE(servers->currentText(), QStringLiteral("Main stand"));
    QCOMPARE(choices.count(), 1);
    QCOMPARE(dialog->bridge()->databaseSettings().hostName, QStringLiteral("127.0.0.20"));

    // The operator's choice connects to the chosen server.
    servers->setCurrentIndex(0);
    // Only the operator's change of row makes the second choice.
    QCOMPARE(choices.count(), 2);
    const DatabaseSettings chosen = dialog->bridge()->databaseSettings();
    QCOMPARE(chosen.hostName, QStringLiteral("127.0.0.5"));
    QCOMPARE(chosen.port, closedPort() + 1);
    QCOMPARE(chosen.databaseName, QStringLiteral("velmora"));
}

void TestVLHytekEmulatorDialog::longServerNameDoesNotWidenTheWindow()
{
    // A long device path is in the port list before the window is first shown.
    const QString longPort = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP3Q-if00-port0");
    // The long port path is in the list before the window is first shown.
    auto dialog = makeDialog({longPort});
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QString longName = QStringLiteral("Competition database of the regional athletics "
                                            "federation, main stand, timing room server");
    QUdpSocket server;
    // An unbound socket is bound by the system on its first send.
    QVERIFY(server.writeDatagram(serverAnswer(longName, closedPort()), QHostAddress::LocalHost,
                                 kDiscoveryAnswerPort) > 0);
    auto *servers = widget<QComboBox>(*dialog, "cmbServers");
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 1, 5000);
    QCOMPARE(servers->currentText(), longName);
    // A short wait lets any layout change caused by the new row take effect.
    QTest::qWait(50);
    QCOMPARE(dialog->size(), QSize(503, 314));
    for (const char *name : {"cmbServers", "cmbSerialPort", "lblSerialPort", "btnClose"}) {
        const QRect geometry = widget<QWidget>(*dialog, name)->geometry();
        QVERIFY2(dialog->rect().contains(geometry), name);
        // The same 166-pixel bound as the left strip.
        QVERIFY2(geometry.left() >= 166, name);
    }
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("velmora-hytek-long-names.png"));
    QVERIFY(dialog->grab().save(path));
}

void TestVLHytekEmulatorDialog::answersAreReadForTenSecondsAfterTheStart()
{
    // Started before the window, which starts discovery while it is built:
    // however long that takes, the socket opens after this clock started.
    QElapsedTimer sinceStart;
    // The clock starts before the window is made, so it cannot start after the socket opens.
    sinceStart.start();
    auto dialog = makeDialog();
    auto *servers = widget<QComboBox>(*dialog, "cmbServers");

    QUdpSocket inTime;
    QVERIFY(inTime.bind(QHostAddress(QStringLiteral("127.0.0.30")), 0));
    // Waits until 8 seconds after the start, and qMax keeps the wait from going below 0. If making
    // the window took 300 ms, 7700 ms are waited.
    QTest::qWait(int(qMax<qint64>(0, 8000 - sinceStart.elapsed())));
    QVERIFY(inTime.writeDatagram(serverAnswer(QStringLiteral("In time"), closedPort()),
                                 QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 1, 10000);

    // The socket goes ten seconds after the start, not earlier.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChild<QUdpSocket *>(), 20000);
    // The socket must last at least 9900 ms, allowing 100 ms short of ten seconds.
    QVERIFY2(sinceStart.elapsed() >= 9900, qPrintable(QString::number(sinceStart.elapsed())));

    QUdpSocket late;
    QVERIFY(late.bind(QHostAddress(QStringLiteral("127.0.0.31")), 0));
    QVERIFY(late.writeDatagram(serverAnswer(QStringLiteral("Too late"), closedPort()),
                               QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    // A second for the late answer to arrive; the list must be unchanged.
    QTest::qWait(1000);
    QCOMPARE(servers->count(), 1);
    QCOMPARE(servers->currentText(), QStringLiteral("In time"));
}

void TestVLHytekEmulatorDialog::f5StartsAFreshDiscovery()
{
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // A server on loopback hears the request that F5 broadcasts.
    QUdpSocket listener;
    // ShareAddress lets other sockets bind the same port as this listener.
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, kDiscoveryRequestPort, QUdpSocket::ShareAddress));
    QTest::keyClick(dialog.get(), Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), 5000);
    const QByteArray request = listener.receiveDatagram().data();
    // challengeFromRequest must find a challenge in what was sent.
    QVERIFY2(challengeFromRequest(request).has_value(), request.constData());

    // Every discovery of a run sends the same challenge.
    QTest::keyClick(dialog.get(), Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), 5000);
    // The second request's bytes equal the first's.
    QCOMPARE(listener.receiveDatagram().data(), request);
    const quint64 challenge = *challengeFromRequest(request);
    QVERIFY2(QList<quint64>({8, 64, 512, 644, 837, 655}).contains(challenge),
             qPrintable(QString::number(challenge)));
}

void TestVLHytekEmulatorDialog::f5WorksWhicheverWidgetHasTheFocus_data()
{
    QTest::addColumn<QString>("focused");
    QTest::newRow("server box") << "cmbServers";
    QTest::newRow("serial port box") << "cmbSerialPort";
    QTest::newRow("Minimise button") << "btnMinimize";
    QTest::newRow("Quit button") << "btnClose";
    QTest::newRow("About Qt button") << "btnAboutQt";
}

// The key reaches the window from the widget that has the keyboard focus.
void TestVLHytekEmulatorDialog::f5WorksWhicheverWidgetHasTheFocus()
{
    QFETCH(QString, focused);
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, kDiscoveryRequestPort, QUdpSocket::ShareAddress));

    QWidget *target = widget<QWidget>(*dialog, focused.toLatin1().constData());
    target->setFocus();
    // The key goes to the focused widget itself, not to the window.
    QTest::keyClick(target, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), 5000);
    QVERIFY(challengeFromRequest(listener.receiveDatagram().data()).has_value());
    // F5 leaves the window shown.
    QVERIFY(dialog->isVisible());
}

// --- Tray --------------------------------------------------------------------

void TestVLHytekEmulatorDialog::trayEntryHasIconAndMenu()
{
    auto dialog = makeDialog();
    QSystemTrayIcon *tray = trayIconOf(*dialog);
    QVERIFY(tray);
    QVERIFY(tray->isVisible());
    QVERIFY(!tray->icon().isNull());
    QVERIFY(tray->icon().availableSizes().contains(QSize(32, 32)));
    // The status line, before any server or port.
    QCOMPARE(tray->toolTip(), widget<QLabel>(*dialog, "lblStatus")->toolTip());
    // The tray tip is the status label's tip, which names no server yet.
    QVERIFY2(tray->toolTip().contains(QStringLiteral("Database: no server")), qPrintable(tray->toolTip()));
    QMenu *menu = tray->contextMenu();
    QVERIFY(menu);
    const QList<QAction *> entries = menu->actions();
    // Seven entries, two of them separators.
    QCOMPARE(entries.size(), 7);
    QCOMPARE(entries.at(0)->text(), QStringLiteral("&Restore"));
    QCOMPARE(entries.at(1)->text(), QStringLiteral("&Activity"));
    QCOMPARE(entries.at(2)->text(), QStringLiteral("A&bout Velmora - Hytek"));
    QVERIFY(entries.at(3)->isSeparator());
    QCOMPARE(entries.at(4)->text(), QStringLiteral("Start with &Windows"));
    QVERIFY(entries.at(5)->isSeparator());
    QCOMPARE(entries.at(6)->text(), QStringLiteral("&Quit"));
}

// The entry writes and removes the user's autostart entry (the fresh home's
// XDG_CONFIG_HOME here) with the program as it was started, shows what is
// set, and sees a change made elsewhere when the menu opens.
void TestVLHytekEmulatorDialog::startWithWindowsIsACheckboxOfTheSystemsSetting()
{
    // Off at the start, so the first state read is unchecked.
    QVERIFY(Autostart::disable());
    // The guard turns autostart off at scope exit, also when a check fails and returns early.
    const auto leaveItOff = qScopeGuard([] { Autostart::disable(); });
    auto dialog = makeDialog();
    QMenu *menu = trayIconOf(*dialog)->contextMenu();
    QAction *entry = actionWithText(*dialog, QStringLiteral("Start with &Windows"));
    QVERIFY(entry);
    QVERIFY(entry->isCheckable());
    QVERIFY(!entry->isChecked());
    // Grabbed before the change, to compare with the checked menu later.
    const QImage unchecked = menu->grab().toImage();

    entry->trigger();
    QVERIFY(entry->isChecked());
    QVERIFY(Autostart::isEnabled());
    QFile written(Autostart::location());
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The Exec line must hold the program's path and its arguments after the program name.
    const QString expectedExec = Autostart::commandLine(QCoreApplication::applicationFilePath(),
                                                        QCoreApplication::arguments().mid(1));
    QVERIFY2(written.readAll().contains("\nExec=" + expectedExec.toUtf8() + "\n"), qPrintable(expectedExec));
    const QImage checked = menu->grab().toImage();
    QVERIFY(checked.save(QDir::current().absoluteFilePath(QStringLiteral("velmora-hytek-tray-menu.png"))));
    QVERIFY(unchecked.save(QDir::current().absoluteFilePath(QStringLiteral("velmora-hytek-tray-menu-off.png"))));
    // The check mark is drawn.
    QCOMPARE(checked.size(), unchecked.size());
    // The two renderings differ, so the check mark changed the picture.
    QVERIFY(checked != unchecked);

    entry->trigger();
    QVERIFY(!entry->isChecked());
    QVERIFY(!Autostart::isEnabled());
    // Unchecking removes the file.
    QVERIFY(!QFile::exists(Autostart::location()));

    // Set by another program (another bridge, the desktop's settings).
    QVERIFY(Autostart::enable(QCoreApplication::applicationFilePath(), {}));
    // The entry is read again when the menu opens, so a change made elsewhere shows.
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(entry->isChecked());
    menu->hide();
    QVERIFY(Autostart::disable());
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!entry->isChecked());
    menu->hide();
}

// A setting that cannot be written is said in the activity list, and the
// entry shows what the system holds.
void TestVLHytekEmulatorDialog::startWithWindowsThatCannotBeWrittenIsSaid()
{
    QVERIFY(Autostart::disable());
    // A file where the autostart folder should be.
    QFile blocker(QFileInfo(Autostart::location()).path());
    // rmdir removes only an empty folder. With it gone, the file takes its place, so the autostart
    // file cannot be written.
    QDir().rmdir(blocker.fileName()); // left empty by the tests before
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The blocking file is removed at scope exit.
    const auto removeBlocker = qScopeGuard([&blocker] { blocker.remove(); });
    auto dialog = makeDialog();
    QAction *entry = actionWithText(*dialog, QStringLiteral("Start with &Windows"));
    QVERIFY(entry);
    entry->trigger();
    // Writing fails, so the entry stays unchecked.
    QVERIFY(!entry->isChecked());
    ActivityLog *log = dialog->activityFeed()->log();
    ActivityEvent said;
    // The last matching row is kept.
    for (int row = 0; row < log->rowCount(); ++row) {
        if (log->eventAt(row).text.startsWith(QStringLiteral("Start with Windows could not be changed: ")))
            said = log->eventAt(row);
    }
    // The message names the blocking path, at warning level.
    QVERIFY2(said.text.contains(blocker.fileName()), qPrintable(said.text));
    QCOMPARE(said.severity, ActivitySeverity::Warning);
}

void TestVLHytekEmulatorDialog::restoreIsEnabledOnlyWhileHidden()
{
    auto dialog = makeDialog();
    // With a tray, minimising hides the window instead of minimising it.
    dialog->setTrayAvailable(true);
    QAction *restore = actionWithText(*dialog, QStringLiteral("&Restore"));
    QVERIFY(restore);

    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // While the window is shown, Restore is disabled.
    QVERIFY(!restore->isEnabled());

    widget<QPushButton>(*dialog, "btnMinimize")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(restore->isEnabled());

    // Restore shows the window, not minimised, and disables itself again.
    restore->trigger();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isMinimized());
    QVERIFY(!restore->isEnabled());
}

void TestVLHytekEmulatorDialog::restoreIsEnabledWhileMaximised()
{
    auto dialog = makeDialog();
    // A maximised window is shown, and Restore is still enabled.
    dialog->showMaximized();
    QAction *restore = actionWithText(*dialog, QStringLiteral("&Restore"));
    QVERIFY(restore);
    QVERIFY(restore->isEnabled());
}

void TestVLHytekEmulatorDialog::closeRequestShowsTheSystrayBoxAndHides()
{
    auto dialog = makeDialog();
    dialog->setTrayAvailable(true);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Counts any attempt to quit the application.
    QSignalSpy quits(qApp, &QCoreApplication::aboutToQuit);

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // close() returns false: the close is refused, and the window is hidden instead.
    QVERIFY(!dialog->close());
    QCOMPARE(answerer.seen().size(), 1);
    const SeenMessageBox &box = answerer.seen().constFirst();
    QCOMPARE(box.title, QStringLiteral("Systray"));
    QCOMPARE(box.text, QStringLiteral("The program will keep running in the system tray. To "
                                      "terminate the program, choose <b>Quit</b> in the context "
                                      "menu of the system tray entry."));
    // A single Ok button.
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    QVERIFY(!dialog->isVisible());
    QVERIFY(actionWithText(*dialog, QStringLiteral("&Restore"))->isEnabled());

    // Once per request.
    dialog->show();
    // Each refused close shows the box again.
    QVERIFY(!dialog->close());
    QCOMPARE(answerer.seen().size(), 2);
    QVERIFY(!dialog->isVisible());
    // The application never started to quit.
    QCOMPARE(quits.count(), 0);
}

void TestVLHytekEmulatorDialog::closeRequestWithoutATrayMinimises()
{
    auto dialog = makeDialog();
    dialog->setTrayAvailable(false);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // Without a tray there is no box; the window is minimised and still counts as visible.
    QVERIFY(!dialog->close());
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isMinimized());

    // The minimise button does the same when there is no tray.
    widget<QPushButton>(*dialog, "btnMinimize")->click();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isMinimized());
}

void TestVLHytekEmulatorDialog::escapeDoesNotEndTheProgram()
{
    auto dialog = makeDialog();
    dialog->setTrayAvailable(true);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    // The window is hidden, not closed for good, so the last-window-closed signal is not emitted.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCOMPARE(lastWindowClosed.count(), 0);
    QVERIFY(!dialog->isVisible());
    QVERIFY(actionWithText(*dialog, QStringLiteral("&Restore"))->isEnabled());
}

void TestVLHytekEmulatorDialog::quitQuestion_data()
{
    // The box has Yes and No buttons; the Cancel row meets no Cancel button, so the answerer
    // rejects the box.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("Yes quits") << QMessageBox::Yes << true;
    QTest::newRow("No keeps running") << QMessageBox::No << false;
    QTest::newRow("box closed without an answer keeps running") << QMessageBox::Cancel << false;
}

void TestVLHytekEmulatorDialog::quitQuestion()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, quits);
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QAction *quit = actionWithText(*dialog, QStringLiteral("&Quit"));
    QVERIFY(quit);
    // Counts triggers of the tray's Quit action, which the Quit button uses on Yes.
    QSignalSpy quitTriggered(quit, &QAction::triggered);

    MessageBoxAnswerer answerer(answer);
    widget<QPushButton>(*dialog, "btnClose")->click();
    // The box has closed by the time click() returns, since the answerer answered it from inside
    // its loop.
    QCOMPARE(answerer.seen().size(), 1);
    const SeenMessageBox &box = answerer.seen().constFirst();
    QCOMPARE(box.title, QStringLiteral("Quit"));
    QCOMPARE(box.text, QStringLiteral("Are you sure you want to quit VL Serial to Zentravik?"));
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>({QMessageBox::Yes, QMessageBox::No}));
    // Yes is the default button.
    QCOMPARE(box.defaultButton, QMessageBox::Yes);
    QCOMPARE(quitTriggered.count(), quits ? 1 : 0);
    QVERIFY(dialog->isVisible());
}

// Quitting closes every window; the window's close must not stop the quit
// with the box that explains the tray.
void TestVLHytekEmulatorDialog::trayQuitEndsTheEventLoopWithoutAnyBox()
{
    auto dialog = makeDialog();
    dialog->setTrayAvailable(true);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QAction *quit = actionWithText(*dialog, QStringLiteral("&Quit"));
    QVERIFY(quit);

    MessageBoxAnswerer answerer(QMessageBox::Ok);
    // Triggers Quit 50 ms after the event loop below has started.
    QTimer::singleShot(50, quit, &QAction::trigger);
    // A safety net: if the quit were stopped, end the loop with another code.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); });
    // exec returns 0 only if the quit ended the loop; a 7 from the safety net means it did not.
    QCOMPARE(QCoreApplication::exec(), 0);
    // No box appeared during the quit.
    QVERIFY(answerer.seen().isEmpty());
}

void TestVLHytekEmulatorDialog::yesEndsTheEventLoopWhileADiscoveryListens()
{
    auto dialog = makeDialog();
    dialog->setTrayAvailable(true);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The start-up discovery listens for ten seconds.
    QVERIFY(dialog->findChild<QUdpSocket *>());

    MessageBoxAnswerer answerer(QMessageBox::Yes);
    // Clicks Quit once the loop runs, and the answerer says Yes.
    QTimer::singleShot(50, widget<QPushButton>(*dialog, "btnClose"), &QPushButton::click);
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); });
    // Exit code 0: the listening discovery did not keep the loop from ending.
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().constFirst().title, QStringLiteral("Quit"));
}

void TestVLHytekEmulatorDialog::trayIconClicksAreNotConnected()
{
    auto dialog = makeDialog();
    QSystemTrayIcon *tray = trayIconOf(*dialog);
    QVERIFY(tray);
    dialog->setTrayAvailable(true);
    dialog->show();
    widget<QPushButton>(*dialog, "btnMinimize")->click();
    // The two clicks that restore elsewhere, emitted on the tray's activated signal, leave the
    // window hidden.
    Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
    Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!dialog->isVisible());
}

void TestVLHytekEmulatorDialog::iconActivatedRestoresOnClicks_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("restores");
    QTest::newRow("single click restores") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("double click restores") << QSystemTrayIcon::DoubleClick << true;
    QTest::newRow("middle click does nothing") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("context request does nothing") << QSystemTrayIcon::Context << false;
}

void TestVLHytekEmulatorDialog::iconActivatedRestoresOnClicks()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, restores);
    auto dialog = makeDialog();
    dialog->setTrayAvailable(true);
    dialog->show();
    widget<QPushButton>(*dialog, "btnMinimize")->click();
    QVERIFY(!dialog->isVisible());
    // Reachable only through the meta-object.
    QVERIFY(QMetaObject::invokeMethod(dialog.get(), "iconActivated", Qt::DirectConnection,
                                      Q_ARG(QSystemTrayIcon::ActivationReason, reason)));
    // invokeMethod finds the private slot by name, and DirectConnection runs it before returning;
    // the window is shown again only for Trigger and DoubleClick.
    QCOMPARE(dialog->isVisible(), restores);
}

// --- Tear-down ---------------------------------------------------------------

void TestVLHytekEmulatorDialog::destroyingTheWindowWithListsFilledIsClean()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    // The window opens the pseudo-terminal at start.
    auto dialog = makeDialog({line.slavePath()});
    dialog->show();
    QUdpSocket server;
    QVERIFY(server.writeDatagram(serverAnswer(QStringLiteral("Stadium"), closedPort()),
                                 QHostAddress::LocalHost, kDiscoveryAnswerPort) > 0);
    auto *servers = widget<QComboBox>(*dialog, "cmbServers");
    // One server is listed before the window goes.
    QTRY_COMPARE_WITH_TIMEOUT(servers->count(), 1, 5000);

    // A server choice during tear-down would reconnect the database and
    // touch lists that are already gone.
    QSignalSpy serverChanges(servers, &QComboBox::currentIndexChanged);
    // A QPointer becomes null when its object is deleted.
    QPointer<QComboBox> guard(servers);
    dialog.reset();
    QVERIFY(guard.isNull());
    // At most one change of row while the lists are torn down.
    QVERIFY(serverChanges.count() <= 1);

    // The line is free again: a new window opens it.
    auto again = makeDialog({line.slavePath()});
    // No red: the first window closed the line when it was destroyed, and the new one opened it.
    QCOMPARE(widget<QComboBox>(*again, "cmbSerialPort")->styleSheet(), QString());
}

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(TestVLHytekEmulatorDialog)
#include "tst_vlhytekemulatordialog.moc"
