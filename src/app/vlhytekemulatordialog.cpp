#include "vlhytekemulatordialog.h"
#include "ui_vlhytekemulatordialog.h"

#include "activityitemdelegate.h"
#include "buildinfo.h"
#include "database/competitioncatalog.h"
#include "database/databaseconnection.h"
#include "discovery/discoveryprotocol.h"
#include "discovery/pulserelay.h"
#include "discovery/serverdiscovery.h"
#include "serial/serialcomthread.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QTime>
#include <QTimer>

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
    discoveryExponent = drawDiscoveryExponent();
    createDiscovery();

    ui->setupUi(this);
    ui->lblVersion->setText(tr("build: %1").arg(QString::number(kBuildNumber)));

    attachActivity();
    createSerialThread();
    databaseConnection = DatabaseConnection::instance();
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
    // The connection outlives the window.
    if (databaseConnection)
        databaseConnection->setReachabilityListener({});
    serialThread->disconnect(this);
    serverDiscovery->disconnect(this);

    delete ui;
    ui = nullptr;

    // Releases the discovery socket now rather than with the other children.
    delete serverDiscovery;
    serverDiscovery = nullptr;
}

// --- Start-up steps --------------------------------------------------------

void VLHytekEmulatorDialog::createTrayActions()
{
    restoreAction = new QAction(tr("&Restore"), this);
    connect(restoreAction, &QAction::triggered, this, &QWidget::showNormal);
    quitAction = new QAction(tr("&Quit"), this);
    connect(quitAction, &QAction::triggered, this, &VLHytekEmulatorDialog::quitProgram);
}

void VLHytekEmulatorDialog::createTrayEntry()
{
    trayIconMenu = new QMenu(this);
    trayIconMenu->addAction(restoreAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(quitAction);
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayIconMenu);
}

// One value per run, from 1 to 6, seeded by the seconds since midnight.
int VLHytekEmulatorDialog::drawDiscoveryExponent()
{
    const int secondsSinceMidnight = QTime(0, 0, 0, 0).secsTo(QTime::currentTime());
    QRandomGenerator generator(static_cast<quint32>(secondsSinceMidnight));
    return static_cast<int>(generator.generate() % 6) + 1;
}

void VLHytekEmulatorDialog::createDiscovery()
{
    pulseRelay = new PulseRelay(this);
    serverDiscovery = new ServerDiscovery(discoveryExponent, pulseRelay, this);
}

void VLHytekEmulatorDialog::createSerialThread()
{
    serialThread = new SerialComThread(this);
    connect(serialThread, &SerialComThread::serial_port_opened,
            this, &VLHytekEmulatorDialog::onSerialPortOpened);
    connect(serialThread, &SerialComThread::serial_port_opened, this,
            [this](bool open) { m_activityFeed.onSerialPortOpened(openingPortName, open); });
    serialThread->start(QThread::InheritPriority);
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
        if (serialThread && !serialThread->isPortOpen())
            onSerialPortChanged(index);
    });
    connect(ui->cmbServers, &QComboBox::currentIndexChanged,
            this, &VLHytekEmulatorDialog::onServerChanged);
    connect(ui->cmbCompetitions, &QComboBox::currentIndexChanged,
            this, &VLHytekEmulatorDialog::onCompetitionChanged);
    connect(serialThread, &SerialComThread::new_packet,
            this, &VLHytekEmulatorDialog::onHytekCommand);
    // The reply goes out before the next byte of the line is looked at.
    connect(&hytekEngine, &HytekEngine::replyPacket,
            serialThread, &SerialComThread::writePacket, Qt::DirectConnection);
    connect(serverDiscovery, &ServerDiscovery::serverAnswered,
            this, &VLHytekEmulatorDialog::onServerAnswered);

    connect(&hytekEngine, &HytekEngine::commandOutcome, &m_activityFeed, &ActivityFeed::onCommandOutcome);
    connect(&hytekEngine, &HytekEngine::waitingHeatsChanged, &m_activityFeed,
            &ActivityFeed::onWaitingHeatsChanged);
    connect(&hytekEngine, &HytekEngine::heatStoredLater, &m_activityFeed, &ActivityFeed::onHeatStoredLater);
    connect(&hytekEngine, &HytekEngine::resultLineUnmatched, &m_activityFeed,
            &ActivityFeed::onResultLineUnmatched);
    // The connection may report from the engine's thread; the feed lives here.
    databaseConnection->setReachabilityListener([feed = &m_activityFeed](bool reachable) {
        QMetaObject::invokeMethod(feed, [feed, reachable] { feed->onDatabaseReachable(reachable); });
    });
    connect(ui->cmbSessions, &QComboBox::currentIndexChanged, this, [this] {
        if (!fillingLists)
            rememberChoice();
    });
}

// The activity list under the serial port, the status line above it, and the
// tray entry that repeats the status.
void VLHytekEmulatorDialog::attachActivity()
{
    ui->lstActivity->setModel(m_activityFeed.log());
    ui->lstActivity->setItemDelegate(new ActivityItemDelegate(ui->lstActivity));
    QFont small = ui->lstActivity->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    ui->lstActivity->setFont(small);
    ui->lblStatus->setFont(small);
    ui->lstActivity->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(&m_activityFeed, &ActivityFeed::statusChanged, this, &VLHytekEmulatorDialog::showStatus);
    connect(&m_activityFeed, &ActivityFeed::notification, this, &VLHytekEmulatorDialog::showNotification);
    connect(m_activityFeed.log(), &QAbstractItemModel::rowsInserted, this,
            &VLHytekEmulatorDialog::scheduleWindowPicture);
    showStatus();
}

void VLHytekEmulatorDialog::showStatus()
{
    const BridgeStatus &status = m_activityFeed.status();
    ui->lblStatus->setFullText(status.text());
    trayIcon->setToolTip(status.text());
    setIcon();
}

void VLHytekEmulatorDialog::showNotification(const QString &text, ActivitySeverity severity)
{
    trayIcon->showMessage(tr("Velmora - Hytek"), text,
                          severity == ActivitySeverity::Warning ? QSystemTrayIcon::Warning
                                                                : QSystemTrayIcon::Information,
                          10000);
}

void VLHytekEmulatorDialog::attachServerList()
{
    serversModel.setServerTable(&serverTable);
    ui->cmbServers->setModel(&serversModel);
}

// Attaching a non-empty list makes row 0 current, which opens that port.
void VLHytekEmulatorDialog::attachSerialPortList(const QStringList &commandLinePorts)
{
    QStringList ports = commandLinePorts;
    ports += SerialPortListModel::availablePortNames();
    ports.removeDuplicates();
    serialPortModel.setPorts(ports);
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

// The competition chosen last time on this database becomes current again
// while it is listed; otherwise the first row. The activity list says which
// and why.
void VLHytekEmulatorDialog::refillCompetitions()
{
    const QMap<int, QString> competitions = CompetitionCatalog::loadCompetitions();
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
    // An empty list from a server that cannot be reached is told as that.
    const bool reached = m_activityFeed.status().database() == BridgeStatus::Database::Connected;
    if (pick.row >= 0 || reached) {
        m_activityFeed.note(RememberedChoice::describe(ui->cmbCompetitions->currentText(), pick.reason),
                            RememberedChoice::isSurprising(pick.reason) || pick.row < 0
                                ? ActivitySeverity::Warning
                                : ActivitySeverity::Info);
    }
    refillSessions();
}

QString VLHytekEmulatorDialog::currentDatabaseKey() const
{
    return RememberedChoice::databaseKey(databaseConnection->hostName(), databaseConnection->port(),
                                         databaseConnection->databaseName());
}

void VLHytekEmulatorDialog::rememberChoice()
{
    m_rememberedChoice.remember(currentDatabaseKey(), {currentCompetitionId(), currentSessionId()});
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
    const QMap<int, QString> sessions =
        CompetitionCatalog::loadSessions(currentCompetitionId(), tr("<alle>"));
    const bool any = !sessions.isEmpty();
    const int row = RememberedChoice::pickSessionRow(sessions.keys(), currentCompetitionId(),
                                                     m_rememberedChoice.recall(currentDatabaseKey()));
    {
        const QScopedValueRollback<bool> filling(fillingLists, true);
        sessionsModel.setItems(sessions);
        ui->lblSession->setEnabled(any);
        ui->cmbSessions->setEnabled(any);
        ui->cmbSessions->setCurrentIndex(any ? row : -1);
    }
    scheduleWindowPicture();
}

void VLHytekEmulatorDialog::onCompetitionChanged(int index)
{
    if (index < 0)
        return;
    // The operator's choice: kept, and its sessions start on all sessions.
    if (!fillingLists)
        m_rememberedChoice.remember(currentDatabaseKey(), {currentCompetitionId(), 0});
    refillSessions();
}

// --- Discovery ---------------------------------------------------------------

void VLHytekEmulatorDialog::startServerDiscovery()
{
    serverDiscovery->startServerDiscovery();
}

void VLHytekEmulatorDialog::processPendingDatagrams()
{
    serverDiscovery->processPendingDatagrams();
}

void VLHytekEmulatorDialog::onFreeSocket()
{
    serverDiscovery->onFreeSocket();
}

void VLHytekEmulatorDialog::onKillPulseRelay()
{
    pulseRelay->onKillPulseRelay();
}

// The first server into an empty list becomes current by itself; the check
// covers a list whose current row was lost. A server listed above the current
// one moves the current row down, and the box reports the new row number: that
// is no choice of the operator, and reconnecting would throw away the chosen
// competition.
void VLHytekEmulatorDialog::onServerAnswered(quint32 address, const QString &descriptor)
{
    {
        const QScopedValueRollback<bool> shifting(serverRowsShifting,
                                                  ui->cmbServers->currentIndex() >= 0);
        serversModel.addServer(address, descriptor);
    }
    if (ui->cmbServers->currentIndex() == -1)
        ui->cmbServers->setCurrentIndex(0);
}

void VLHytekEmulatorDialog::useNamedServers(const QList<NamedServer> &servers)
{
    if (servers.isEmpty())
        return;
    serversModel.setNamedServers(servers);
    ui->cmbServers->setCurrentIndex(0);
}

void VLHytekEmulatorDialog::onServerChanged(int index)
{
    if (!databaseConnection || serverRowsShifting)
        return;
    if (const std::optional<NamedServer> named = serversModel.namedServerAt(index)) {
        databaseConnection->setDatabaseName(named->databaseName);
        databaseConnection->setUserName(named->userName);
        databaseConnection->setPassword(named->password);
        databaseConnection->setPort(named->port);
        m_activityFeed.onServerChosen(named->displayName());
        databaseConnection->setHost(named->host);
        refillCompetitions();
        return;
    }
    const quint32 address = serversModel.addressAt(index);
    const ServerLogin login = loginFromDescriptor(serversModel.descriptorFor(address));
    // Every server choice starts from the family's database name.
    databaseConnection->setDatabaseName(QStringLiteral("velmora"));
    databaseConnection->setUserName(login.userName);
    databaseConnection->setPassword(login.password);
    databaseConnection->setPort(login.port);
    m_activityFeed.onServerChosen(displayNameFromDescriptor(serversModel.descriptorFor(address)));
    databaseConnection->setHost(hostText(address));
    refillCompetitions();
    // Results that waited for a database may go in now.
    QMetaObject::invokeMethod(&hytekEngine, &HytekEngine::replayJournalSoon, Qt::QueuedConnection);
}

void VLHytekEmulatorDialog::useResultsJournal(const QString &filePath)
{
    hytekEngine.useJournal(filePath);
}

// --- Serial line -------------------------------------------------------------

void VLHytekEmulatorDialog::onSerialPortChanged(int index)
{
    if (!serialThread || index < 0 || index >= serialPortModel.rowCount())
        return;
    openingPortName = serialPortModel.portNameAt(index);
    serialThread->openPort(openingPortName, SerialComThread::kDefaultBaudRate);
}

void VLHytekEmulatorDialog::onSerialPortOpened(bool open)
{
    ui->cmbSerialPort->setStyleSheet(open ? QString() : QStringLiteral("background-color: red;"));
}

void VLHytekEmulatorDialog::onHytekCommand(QByteArray command)
{
    hytekEngine.onHytekCommand(command);
}

// --- Form --------------------------------------------------------------------

void VLHytekEmulatorDialog::on_btnAboutQt_clicked()
{
    QMessageBox::aboutQt(this, tr("Over Qt"));
}

void VLHytekEmulatorDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui)
        ui->retranslateUi(this);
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
    if (!m_activityFeed.status().needsAttention()) {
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
