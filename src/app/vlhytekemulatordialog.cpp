#include "vlhytekemulatordialog.h"
#include "ui_vlhytekemulatordialog.h"

#include "aboutbox.h"
#include "activityitemdelegate.h"
#include "activitywindow.h"
#include "bridge/bridge.h"
#include "bridge/unattendedchoice.h"
#include "buildinfo.h"
#include "database/databaseconnection.h"
#include "discovery/pulserelay.h"
#include "discovery/serverdiscovery.h"
#include "platform/autostart.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>

#include <algorithm>

// The pictures live in a static library: referencing them keeps the linker
// from dropping them.
static void initialisePictures()
{
    Q_INIT_RESOURCE(pictures);
}

VLHytekEmulatorDialog::VLHytekEmulatorDialog(QWidget *parent, const QStringList &commandLinePorts)
    : QDialog(parent)
    , ui(new Ui::VLHytekEmulatorDialog)
{
    initialisePictures();
    createTrayActions();
    createTrayEntry();
    createBridge();

    ui->setupUi(this);
    ui->lblVersion->setText(buildText());
    keepButtonsStill();
    attachActivity();

    connectPortReports();
    makeConnections();

    attachServerList();
    attachSerialPortList(commandLinePorts);
    attachCompetitionLists();

    showTrayEntry();
    ui->lblCopyright->setText(copyrightNotice());
    startServerDiscovery();
}

VLHytekEmulatorDialog::~VLHytekEmulatorDialog()
{
    // The widgets and the serial thread are children and die after the
    // members; none of them may call back into a window that is half gone
    // (a combo box reports a new current row when its model is destroyed).
    for (QComboBox *box : {ui->cmbServers, ui->cmbSerialPort, ui->cmbCompetitions, ui->cmbSessions})
        box->disconnect(this);
    m_bridge->disconnect(this);
    m_bridge->serversModel()->disconnect(this);
    // It shows the bridge's feed, which goes with the bridge.
    delete m_activityWindow;
    m_activityWindow = nullptr;

    delete ui;
    ui = nullptr;

    // Closes the line, releases the discovery socket and ends the worker now
    // rather than with the other children.
    delete m_bridge;
    m_bridge = nullptr;
}

// --- Start-up steps --------------------------------------------------------

// A dialog's focused button becomes its default, which Windows' style lets
// pulse for as long as the window is active: a repaint every few
// milliseconds on a PC left alone at the finish line all day. None of these
// buttons is for Enter anyway (Close would end the bridge).
void VLHytekEmulatorDialog::keepButtonsStill()
{
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void VLHytekEmulatorDialog::createTrayActions()
{
    restoreAction = new QAction(tr("&Restore"), this);
    connect(restoreAction, &QAction::triggered, this, &QWidget::showNormal);
    quitAction = new QAction(tr("&Quit"), this);
    connect(quitAction, &QAction::triggered, this, &VLHytekEmulatorDialog::quitProgram);
    activityAction = new QAction(tr("&Activity"), this);
    connect(activityAction, &QAction::triggered, this, &VLHytekEmulatorDialog::showActivityWindow);
    // The program's own notice and the libraries' licences; the window's
    // button shows Qt's box.
    aboutAction = new QAction(tr("A&bout Velmora - Hytek"), this);
    connect(aboutAction, &QAction::triggered, this, &VLHytekEmulatorDialog::showAboutBox);
    // Off until the operator sets it; what the system holds is the truth.
    startWithSystemAction = new QAction(tr("Start with &Windows"), this);
    startWithSystemAction->setCheckable(true);
    startWithSystemAction->setChecked(Autostart::isEnabled());
    connect(startWithSystemAction, &QAction::triggered, this, &VLHytekEmulatorDialog::setStartWithSystem);
}

void VLHytekEmulatorDialog::createTrayEntry()
{
    trayIconMenu = new QMenu(this);
    trayIconMenu->addAction(restoreAction);
    trayIconMenu->addAction(activityAction);
    trayIconMenu->addAction(aboutAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(startWithSystemAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(quitAction);
    // The setting may have been changed elsewhere (Task Manager, the
    // desktop's settings) since the menu was last open.
    connect(trayIconMenu, &QMenu::aboutToShow, this,
            [this] { startWithSystemAction->setChecked(Autostart::isEnabled()); });
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayIconMenu);
}

// The program as it runs now, with the arguments it was started with, is
// what the system starts at the user's log-in.
void VLHytekEmulatorDialog::setStartWithSystem(bool start)
{
    QString error;
    const bool done = start
        ? Autostart::enable(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1), &error)
        : Autostart::disable(&error);
    if (!done && m_bridge)
        m_bridge->activityFeed()->note(
            trLater("VLHytekEmulatorDialog", "Start with Windows could not be changed: %1").arg(error),
            ActivitySeverity::Warning);
    startWithSystemAction->setChecked(Autostart::isEnabled());
}

// The bridge draws the discovery exponent of the run and starts the serial
// line and the engine's thread.
void VLHytekEmulatorDialog::createBridge()
{
    m_bridge = new Bridge(this);
    discoveryExponent = m_bridge->discoveryExponent();
}

void VLHytekEmulatorDialog::connectPortReports()
{
    connect(m_bridge, &Bridge::portOpened, this, [this] { onSerialPortOpened(true); });
    connect(m_bridge, &Bridge::portFailed, this, [this] { onSerialPortOpened(false); });
    connect(m_bridge, &Bridge::portLost, this, [this] { onSerialPortOpened(false); });
}

void VLHytekEmulatorDialog::makeConnections()
{
    connect(ui->btnMinimize, &QPushButton::clicked, this, &VLHytekEmulatorDialog::onMinimize);
    connect(ui->btnClose, &QPushButton::clicked, this, &VLHytekEmulatorDialog::onClose);
    connect(ui->cmbSerialPort, &QComboBox::currentIndexChanged,
            this, &VLHytekEmulatorDialog::onSerialPortChanged);
    // Choosing the row of a port that failed to open (busy, adapter unplugged)
    // once more tries again: with a single port there is no other row to pick
    // in between, and the row does not change.
    connect(ui->cmbSerialPort, &QComboBox::activated, this, [this](int index) {
        if (!m_bridge->isPortOpen())
            onSerialPortChanged(index);
    });
    connect(ui->btnLynxFolder, &QPushButton::clicked, this, &VLHytekEmulatorDialog::chooseLynxFolder);
    connect(ui->cmbServers, &QComboBox::currentIndexChanged,
            this, &VLHytekEmulatorDialog::onServerChanged);
    connect(ui->cmbCompetitions, &QComboBox::currentIndexChanged,
            this, &VLHytekEmulatorDialog::onCompetitionChanged);
    // The serial line reaches the engine inside the bridge, on the engine's thread.
    connect(m_bridge, &Bridge::serverAnswered, this, &VLHytekEmulatorDialog::onServerAnswered);
    connect(m_bridge, &Bridge::competitionsLoaded, this, &VLHytekEmulatorDialog::showCompetitions);
    listRetry.setSingleShot(true);
    listRetry.setInterval(UnattendedChoice::kListRetryIntervalMs);
    connect(&listRetry, &QTimer::timeout, this, &VLHytekEmulatorDialog::refillCompetitions);
    connect(m_bridge, &Bridge::sessionsLoaded, this, &VLHytekEmulatorDialog::showSessions);
    // The engine reads the choice as values the bridge holds.
    connect(ui->cmbCompetitions, &QComboBox::currentIndexChanged, this,
            [this] { m_bridge->chooseCompetition(currentCompetitionId()); });
    connect(ui->cmbSessions, &QComboBox::currentIndexChanged, this,
            [this] { m_bridge->chooseSession(currentSessionId()); });
    connect(ui->cmbSessions, &QComboBox::currentIndexChanged, this, [this] {
        if (!fillingLists)
            sessionThisRun = {currentDatabaseKey(), currentCompetitionId(), currentSessionId()};
    });
}

ActivityFeed *VLHytekEmulatorDialog::activityFeed() const
{
    return m_bridge ? m_bridge->activityFeed() : nullptr;
}

// The activity list under the serial port, the status line above it, and the
// tray entry that repeats the status.
void VLHytekEmulatorDialog::attachActivity()
{
    ActivityFeed *feed = m_bridge->activityFeed();
    ui->lstActivity->setModel(feed->log());
    ui->lstActivity->setItemDelegate(new ActivityItemDelegate(ui->lstActivity));
    QFont small = ui->lstActivity->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    ui->lstActivity->setFont(small);
    ui->lblStatus->setFont(small);
    ui->lstActivity->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A double click anywhere on the list, on a line or below the last one.
    ui->lstActivity->viewport()->installEventFilter(this);
    connect(feed, &ActivityFeed::statusChanged, this, &VLHytekEmulatorDialog::showStatus);
    connect(feed, &ActivityFeed::notification, this, &VLHytekEmulatorDialog::showNotification);
    connect(feed->log(), &QAbstractItemModel::rowsInserted, this, &VLHytekEmulatorDialog::scheduleWindowPicture);
    showStatus();
}

void VLHytekEmulatorDialog::showActivityWindow()
{
    if (!m_activityWindow) {
        m_activityWindow = new ActivityWindow(m_bridge->activityFeed()->log(), this);
        m_activityWindow->setLogFilePath(m_logFilePath);
    }
    m_activityWindow->show();
    m_activityWindow->raise();
    m_activityWindow->activateWindow();
}

void VLHytekEmulatorDialog::setLogFilePath(const QString &path)
{
    m_logFilePath = path;
    if (m_activityWindow)
        m_activityWindow->setLogFilePath(path);
}

bool VLHytekEmulatorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (ui && watched == ui->lstActivity->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        showActivityWindow();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void VLHytekEmulatorDialog::showStatus()
{
    const BridgeStatus &current = m_bridge->activityFeed()->status();
    const QString status = current.text();
    ui->lblStatus->setFullText(status);
    // Results at risk: the line turns red until the journal takes them again.
    ui->lblStatus->setStyleSheet(current.isAlarm() ? QStringLiteral("QLabel { color: white; background: #c62828; }")
                                                   : QString());
    trayIcon->setToolTip(status);
    setIcon();
}

void VLHytekEmulatorDialog::showNotification(const TranslatableText &text, ActivitySeverity severity)
{
    trayIcon->showMessage(tr("Velmora - Hytek"), text.translated(),
                          severity == ActivitySeverity::Warning ? QSystemTrayIcon::Warning
                                                                : QSystemTrayIcon::Information,
                          10000);
}

// A server listed above the current one moves the current row down, and the
// box reports the new row number: that is no choice of the operator, and
// reconnecting would throw away the chosen competition. The box reports it
// while the model announces the inserted rows, so the flag spans exactly that.
void VLHytekEmulatorDialog::attachServerList()
{
    ServersListModel *servers = m_bridge->serversModel();
    ui->cmbServers->setModel(servers);
    connect(servers, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { serverRowsShifting = ui->cmbServers->currentIndex() >= 0; });
    connect(servers, &QAbstractItemModel::rowsInserted, this, [this] { serverRowsShifting = false; });
}

// Attaching a non-empty list makes row 0 current, which opens that port.
void VLHytekEmulatorDialog::attachSerialPortList(const QStringList &commandLinePorts)
{
    serialPortModel.setPorts(Bridge::portCandidates(commandLinePorts));
    ui->cmbSerialPort->setModel(&serialPortModel);
}

void VLHytekEmulatorDialog::attachCompetitionLists()
{
    ui->cmbCompetitions->setModel(&competitionsModel);
    ui->cmbSessions->setModel(&sessionsModel);
}

void VLHytekEmulatorDialog::showTrayEntry()
{
    trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // The picture first: a tray entry shown without one draws an empty slot.
    setIcon();
    trayIcon->setVisible(true);
}

QString VLHytekEmulatorDialog::buildText() const
{
    return tr("build: %1").arg(QString::number(kBuildNumber));
}

QString VLHytekEmulatorDialog::copyrightNotice() const
{
    return tr("Copyright © %1 Velmora").arg(QString::number(QDate::currentDate().year()));
}

// --- Selection ---------------------------------------------------------------

int VLHytekEmulatorDialog::currentCompetitionId() const
{
    if (!ui)
        return 0;
    const int row = ui->cmbCompetitions->currentIndex();
    return row < 0 ? 0 : competitionsModel.idAt(row);
}

int VLHytekEmulatorDialog::currentSessionId() const
{
    if (!ui)
        return 0;
    const int row = ui->cmbSessions->currentIndex();
    return row < 0 ? 0 : sessionsModel.idAt(row);
}

void VLHytekEmulatorDialog::refillCompetitions()
{
    m_bridge->loadCompetitions();
}

// The competition chosen last time on this database becomes current again
// while it is listed; otherwise row 0, the smallest id. The activity list says
// which and why. Its sessions are asked for once, after the row is set.
void VLHytekEmulatorDialog::showCompetitions(const QMap<int, QString> &competitions)
{
    const bool any = !competitions.isEmpty();
    ui->lblCompetition->setEnabled(any);
    ui->cmbCompetitions->setEnabled(any);
    const RememberedChoice::Pick pick = RememberedChoice::pickCompetition(
        competitions.keys(), m_rememberedChoice.recall(currentDatabaseKey()));
    {
        const QScopedValueRollback<bool> filling(fillingLists, true);
        competitionsModel.setItems(competitions);
        ui->cmbCompetitions->setCurrentIndex(pick.row);
    }
    m_bridge->chooseCompetition(currentCompetitionId());
    m_bridge->chooseSession(0);
    // An empty list from a server that cannot be reached is told as that.
    ActivityFeed *feed = m_bridge->activityFeed();
    if (pick.row >= 0 || feed->status().database() == BridgeStatus::Database::Connected) {
        feed->note(RememberedChoice::describe(ui->cmbCompetitions->currentText(), pick.reason),
                   RememberedChoice::isSurprising(pick.reason) || pick.row < 0 ? ActivitySeverity::Warning
                                                                               : ActivitySeverity::Info);
    }
    // A server that cannot be reached now is asked again, as the service
    // does: the lists fill once it is back, without the operator's help.
    if (!any && feed->status().database() != BridgeStatus::Database::Connected)
        listRetry.start();
    else
        listRetry.stop();
    refillSessions();
}

QString VLHytekEmulatorDialog::currentDatabaseKey() const
{
    const DatabaseSettings chosen = m_bridge->databaseSettings();
    return RememberedChoice::databaseKey(chosen.hostName, chosen.port, chosen.databaseName);
}

void VLHytekEmulatorDialog::setWindowPicturePath(const QString &path)
{
    windowPicturePath = path;
    scheduleWindowPicture();
}

// After the event loop has laid out and painted the new state.
void VLHytekEmulatorDialog::scheduleWindowPicture()
{
    if (!windowPicturePath.isEmpty())
        QTimer::singleShot(0, this, &VLHytekEmulatorDialog::writeWindowPicture);
}

void VLHytekEmulatorDialog::writeWindowPicture()
{
    // Written whole or not at all, so a reader never sees half a picture.
    QSaveFile file(windowPicturePath);
    if (!file.open(QIODevice::WriteOnly) || !grab().save(&file, "PNG") || !file.commit())
        qWarning() << "cannot write the window picture" << windowPicturePath << file.errorString();
}

void VLHytekEmulatorDialog::refillSessions()
{
    const int competitionId = currentCompetitionId();
    // Without a competition there is nothing to ask the database.
    if (competitionId < 1)
        showSessions(competitionId, {});
    else
        m_bridge->loadSessions(competitionId, tr("<alle>"));
}

void VLHytekEmulatorDialog::showSessions(int competitionId, const QMap<int, QString> &sessions)
{
    // Sessions of a competition that is no longer current came too late.
    if (competitionId != currentCompetitionId())
        return;
    const bool any = !sessions.isEmpty();
    const int row = sessionRowToShow(competitionId, sessions);
    {
        const QScopedValueRollback<bool> filling(fillingLists, true);
        sessionsModel.setItems(sessions);
        ui->lblSession->setEnabled(any);
        ui->cmbSessions->setEnabled(any);
        ui->cmbSessions->setCurrentIndex(row);
    }
    m_bridge->chooseSession(currentSessionId());
    scheduleWindowPicture();
}

// The session chosen earlier in this run when the same competition's
// sessions come again (the server chosen again); otherwise all sessions, the
// first row (id 0). A session is not remembered across a restart: one left
// from yesterday would narrow today's schedule without anybody noticing.
int VLHytekEmulatorDialog::sessionRowToShow(int competitionId, const QMap<int, QString> &sessions) const
{
    if (sessions.isEmpty())
        return -1;
    if (sessionThisRun.competitionId != competitionId || sessionThisRun.databaseKey != currentDatabaseKey())
        return 0;
    return std::max(0, int(sessions.keys().indexOf(sessionThisRun.sessionId)));
}

void VLHytekEmulatorDialog::onCompetitionChanged(int index)
{
    if (index < 0 || fillingLists)
        return;
    // The operator's choice: kept, and its sessions start on all sessions.
    m_rememberedChoice.remember(currentDatabaseKey(), {currentCompetitionId()});
    refillSessions();
}

// --- Discovery ---------------------------------------------------------------

void VLHytekEmulatorDialog::startServerDiscovery()
{
    m_bridge->startServerDiscovery();
}

void VLHytekEmulatorDialog::processPendingDatagrams()
{
    m_bridge->serverDiscovery()->processPendingDatagrams();
}

void VLHytekEmulatorDialog::onFreeSocket()
{
    m_bridge->serverDiscovery()->onFreeSocket();
}

void VLHytekEmulatorDialog::onKillPulseRelay()
{
    m_bridge->pulseRelay()->onKillPulseRelay();
}

// The first server into an empty list becomes current by itself; the check
// covers a list whose current row was lost.
void VLHytekEmulatorDialog::onServerAnswered()
{
    if (ui->cmbServers->currentIndex() == -1)
        ui->cmbServers->setCurrentIndex(0);
}

// The bridge points the connections at the server and asks for its
// competitions; they arrive in showCompetitions().
void VLHytekEmulatorDialog::useNamedServers(const QList<NamedServer> &servers)
{
    if (servers.isEmpty())
        return;
    m_bridge->serversModel()->setNamedServers(servers);
    ui->cmbServers->setCurrentIndex(0);
}

void VLHytekEmulatorDialog::onServerChanged(int index)
{
    if (!m_bridge || serverRowsShifting || index < 0)
        return;
    if (const std::optional<NamedServer> named = m_bridge->serversModel()->namedServerAt(index)) {
        m_bridge->chooseNamedServer(*named);
        return;
    }
    m_bridge->chooseServer(m_bridge->serversModel()->addressAt(index));
}

void VLHytekEmulatorDialog::useResultsJournal(const QString &filePath)
{
    m_bridge->useResultsJournal(filePath);
}

// --- Shared folder -----------------------------------------------------------

namespace {
const QString kLynxFolderKey = QStringLiteral("lynx/folder");
}

void VLHytekEmulatorDialog::useLynxFolder(const QString &folder)
{
    const QString chosen = folder.isEmpty() ? m_settings.value(kLynxFolderKey).toString() : folder;
    if (!folder.isEmpty())
        m_settings.setValue(kLynxFolderKey, folder);
    m_bridge->useLynxFolder(chosen);
    showLynxFolder();
}

void VLHytekEmulatorDialog::chooseLynxFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Folder shared with FinishLynx (cancel: no folder)"), m_bridge->lynxFolder());
    m_settings.setValue(kLynxFolderKey, folder);
    m_bridge->useLynxFolder(folder);
    showLynxFolder();
}

// The folder's own name on the button, the whole path in its tip.
void VLHytekEmulatorDialog::showLynxFolder()
{
    const QString folder = m_bridge->lynxFolder();
    const QString name = folder.isEmpty() ? tr("none") : QDir(folder).dirName();
    const int room = ui->btnLynxFolder->maximumWidth() - 2 * ui->btnLynxFolder->style()->pixelMetric(QStyle::PM_ButtonMargin);
    ui->btnLynxFolder->setText(ui->btnLynxFolder->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
    ui->btnLynxFolder->setToolTip(folder.isEmpty()
                                      ? tr("No folder shared with FinishLynx: click to choose one")
                                      : QDir::toNativeSeparators(folder));
}

// --- Serial line -------------------------------------------------------------

void VLHytekEmulatorDialog::onSerialPortChanged(int index)
{
    if (index < 0 || index >= serialPortModel.rowCount())
        return;
    m_bridge->openPort(serialPortModel.portNameAt(index));
}

void VLHytekEmulatorDialog::onSerialPortOpened(bool open)
{
    ui->cmbSerialPort->setStyleSheet(open ? QString() : QStringLiteral("background-color: red;"));
}

void VLHytekEmulatorDialog::onHytekCommand(QByteArray command)
{
    m_bridge->handleCommand(command);
}

// --- Form --------------------------------------------------------------------

// The program's notice and the licences of the libraries it uses, which
// Qt's own box alone would not tell; Qt's box is one button further.
void VLHytekEmulatorDialog::on_btnAboutQt_clicked()
{
    QMessageBox::aboutQt(this, tr("Over Qt"));
}

void VLHytekEmulatorDialog::showAboutBox()
{
    AboutBox::show(this, copyrightNotice(), buildText());
}

void VLHytekEmulatorDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !ui)
        return;
    ui->retranslateUi(this);
    // The form's own texts carry a placeholder build and a fixed year.
    ui->lblVersion->setText(buildText());
    ui->lblCopyright->setText(copyrightNotice());
    // What the form does not hold: the tray's entries, the lines shown.
    restoreAction->setText(tr("&Restore"));
    activityAction->setText(tr("&Activity"));
    quitAction->setText(tr("&Quit"));
    showStatus();
    showLynxFolder();
    ui->lstActivity->viewport()->update();
}

void VLHytekEmulatorDialog::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
    if (event->key() == Qt::Key_F5)
        startServerDiscovery();
}

// --- Tray --------------------------------------------------------------------

// While something needs the operator (results waiting, the line or the
// database down) the tray picture carries a warning sign in its corner.
void VLHytekEmulatorDialog::setIcon()
{
    const QIcon picture(QStringLiteral(":/images/icon"));
    if (!m_bridge || !m_bridge->activityFeed()->status().needsAttention()) {
        trayIcon->setIcon(picture);
        return;
    }
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QIcon marked;
    QList<QSize> sizes = picture.availableSizes();
    if (sizes.isEmpty())
        sizes.append(QSize(32, 32));
    for (const QSize &size : sizes) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        picture.paint(&painter, pixmap.rect());
        const QSize corner = size / 2;
        warning.paint(&painter, QRect(QPoint(corner.width(), corner.height()), corner));
        painter.end();
        marked.addPixmap(pixmap);
    }
    trayIcon->setIcon(marked);
}

void VLHytekEmulatorDialog::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        restoreAction->trigger();
        break;
    default:
        break;
    }
}

void VLHytekEmulatorDialog::showMessage(QString strMessage)
{
    trayIcon->showMessage(tr("Velmora  - Hytek"), strMessage, QSystemTrayIcon::Information, 2000);
}

void VLHytekEmulatorDialog::messageClicked()
{
}

void VLHytekEmulatorDialog::setVisible(bool visible)
{
    if (restoreAction)
        restoreAction->setEnabled(isMaximized() || !visible);
    QDialog::setVisible(visible);
}

void VLHytekEmulatorDialog::setTrayAvailable(bool available)
{
    trayAvailable = available;
}

void VLHytekEmulatorDialog::putAway()
{
    if (trayAvailable)
        setVisible(false);
    else
        showMinimized();
}

void VLHytekEmulatorDialog::onMinimize()
{
    putAway();
}

// Escape would close the dialog and, being the last window, end the program:
// it puts the window away like Minimise instead.
void VLHytekEmulatorDialog::reject()
{
    putAway();
}

// The application closes every window when it quits: that close must go
// ahead without the box that explains the tray.
void VLHytekEmulatorDialog::quitProgram()
{
    quitting = true;
    QCoreApplication::quit();
}

void VLHytekEmulatorDialog::closeEvent(QCloseEvent *event)
{
    if (quitting || !trayIcon->isVisible())
        return;
    if (trayAvailable) {
        QMessageBox::information(
            this, tr("Systray"),
            tr("The program will keep running in the system tray. To terminate the program, "
               "choose <b>Quit</b> in the context menu of the system tray entry."),
            QMessageBox::Ok, QMessageBox::NoButton);
    }
    putAway();
    event->ignore();
}

void VLHytekEmulatorDialog::onClose()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Quit"), tr("Are you sure you want to quit VL Serial to Zentravik?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        quitAction->trigger();
}
