#pragma once

#include "activity/activityfeed.h"
#include "database/competitionselection.h"
#include "database/competitionslistmodel.h"
#include "database/databaseconnection.h"
#include "database/rememberedchoice.h"
#include "database/sessionslistmodel.h"
#include "discovery/serverslistmodel.h"
#include "protocol/hytekengine.h"
#include "serial/serialportlistmodel.h"

#include <QByteArray>
#include <QDialog>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

class DatabaseConnection;
class PulseRelay;
class QAction;
class QCloseEvent;
class QEvent;
class QKeyEvent;
class QMenu;
class SerialComThread;
class ServerDiscovery;

namespace Ui {
class VLHytekEmulatorDialog;
}

// The program's one window. It owns every working part for the whole run -
// the serial line, the protocol engine, server discovery, the lists behind the
// combo boxes and the tray entry - and passes the operator's choices on to
// them. It runs unattended: closing hides it to the tray, and only the tray
// menu's Quit or a confirmed Quit button ends the program.
class VLHytekEmulatorDialog final : public QDialog, public CompetitionSelection
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VLHytekEmulatorDialog)

public:
    // commandLinePorts: serial devices named on the command line, listed
    // before the ports the system reports; the first row is opened at once.
    explicit VLHytekEmulatorDialog(QWidget *parent = nullptr,
                                   const QStringList &commandLinePorts = {});
    ~VLHytekEmulatorDialog() override;

    // CompetitionSelection: read from the combo boxes at every use.
    int currentCompetitionId() const override;
    int currentSessionId() const override;

    // Lists servers named on the command line above the discovered ones and
    // chooses the first of them, as if it had answered first. Called once,
    // before the event loop delivers any discovery answer.
    void useNamedServers(const QList<NamedServer> &servers);

    // Broadcasts a new discovery request; at start-up and on F5.
    void startServerDiscovery();
    // Reloads the competitions of the connected server, then their sessions.
    void refillCompetitions();
    // Reloads the sessions of the current competition.
    void refillSessions();

    // Whether the desktop shows tray entries; asked of the platform at
    // start-up. Without a tray the window is minimised instead of hidden, so
    // that it can always be brought back.
    void setTrayAvailable(bool available);
    bool isTrayAvailable() const { return trayAvailable; }

    // Writes a picture of the window to path now and after every change of
    // the competition lists (for demonstrations and checks without a screen).
    void setWindowPicturePath(const QString &path);

    // The operator's activity list and status line.
    ActivityFeed *activityFeed() { return &m_activityFeed; }
    QSystemTrayIcon *trayEntry() const { return trayIcon; }
    // Keeps every results message of the timing system in the journal file
    // at filePath, so results the database cannot take at once are stored later.
    void useResultsJournal(const QString &filePath);

    // Ends the program as the tray menu's Quit does, without any question.
    void quitProgram();

    void setVisible(bool visible) override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    void on_btnAboutQt_clicked();
    void setIcon();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void showMessage(QString strMessage);
    void messageClicked();
    void onClose();
    void onMinimize();
    void processPendingDatagrams();
    void onFreeSocket();
    void onSerialPortChanged(int index);
    void onServerChanged(int index);
    void onCompetitionChanged(int index);
    void onHytekCommand(QByteArray command);
    void onSerialPortOpened(bool open);
    void onKillPulseRelay();

private:
    void createTrayActions();
    void createTrayEntry();
    static int drawDiscoveryExponent();
    void createDiscovery();
    void createSerialThread();
    void makeConnections();
    void attachServerList();
    void attachSerialPortList(const QStringList &commandLinePorts);
    void attachCompetitionLists();
    void showTrayEntry();
    QString copyrightNotice() const;
    void putAway();
    void scheduleWindowPicture();
    void writeWindowPicture();
    void onServerAnswered(quint32 address, const QString &descriptor);
    void attachActivity();
    void showStatus();
    void showNotification(const QString &text, ActivitySeverity severity);
    QString currentDatabaseKey() const;
    void rememberChoice();

    Ui::VLHytekEmulatorDialog *ui = nullptr;
    int discoveryExponent = 1;
    QMap<quint32, QString> serverTable;
    ServersListModel serversModel;
    SerialPortListModel serialPortModel;
    CompetitionsListModel competitionsModel;
    SessionsListModel sessionsModel;
    PulseRelay *pulseRelay = nullptr;          // child; the relay helper of discovery
    ServerDiscovery *serverDiscovery = nullptr; // child; holds the UDP socket while listening
    DatabaseConnection *databaseConnection = nullptr; // not owned
    QAction *restoreAction = nullptr;
    QAction *quitAction = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayIconMenu = nullptr;
    SerialComThread *serialThread = nullptr;   // child; its destructor ends and waits for the loop
    HytekEngine hytekEngine{this, DatabaseConnection::instance()};
    bool trayAvailable = false;
    bool quitting = false;
    bool serverRowsShifting = false;
    bool fillingLists = false;        // rows set by a refill, not chosen by the operator
    QString openingPortName;
    QSettings m_settings;
    RememberedChoice m_rememberedChoice{&m_settings};
    ActivityFeed m_activityFeed;
    QString windowPicturePath;
};
