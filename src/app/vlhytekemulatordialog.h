#pragma once

#include "activity/activityfeed.h"
#include "database/competitionslistmodel.h"
#include "database/rememberedchoice.h"
#include "database/sessionslistmodel.h"
#include "discovery/serverslistmodel.h"
#include "serial/serialportlistmodel.h"

#include <QByteArray>
#include <QDialog>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

class ActivityWindow;
class Bridge;
class DatabaseConnection;
class QAction;
class QCloseEvent;
class QEvent;
class QKeyEvent;
class QMenu;

namespace Ui {
class VLHytekEmulatorDialog;
}

// The program's one window. The working parts (serial line, protocol engine,
// server discovery) belong to its Bridge; the window shows what the bridge
// reports and hands it the operator's choices. Lists arrive by signals, so the
// window never waits on the database. It runs unattended: closing hides it to
// the tray, and only the tray menu's Quit or a confirmed Quit button ends the
// program.
class VLHytekEmulatorDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VLHytekEmulatorDialog)

public:
    // commandLinePorts: serial devices named on the command line, listed
    // before the ports the system reports; the first row is opened at once.
    explicit VLHytekEmulatorDialog(QWidget *parent = nullptr,
                                   const QStringList &commandLinePorts = {});
    ~VLHytekEmulatorDialog() override;

    // The ids on the current rows of the competition and session boxes.
    int currentCompetitionId() const;
    int currentSessionId() const;

    Bridge *bridge() const { return m_bridge; }

    // Lists servers named on the command line above the discovered ones and
    // chooses the first of them, as if it had answered first. Called once,
    // before the event loop delivers any discovery answer.
    void useNamedServers(const QList<NamedServer> &servers);

    // Broadcasts a new discovery request; at start-up and on F5.
    void startServerDiscovery();
    // Asks for the competitions of the connected server, then their sessions.
    void refillCompetitions();
    // Asks for the sessions of the current competition.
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
    ActivityFeed *activityFeed() const;
    QSystemTrayIcon *trayEntry() const { return trayIcon; }
    // Keeps every results message of the timing system in the journal file
    // at filePath, so results the database cannot take at once are stored later.
    void useResultsJournal(const QString &filePath);

    // The folder shared with FinishLynx: folder when given (the command
    // line), else the one chosen last time; remembered for the next start.
    void useLynxFolder(const QString &folder);
    // The operator picks another folder (or none) in a folder dialog.
    void chooseLynxFolder();

    // The whole day's activity in a window of its own (the tray menu's
    // Activity entry, a double click on the list); made at the first call.
    void showActivityWindow();
    ActivityWindow *activityWindow() const { return m_activityWindow; }
    // The program's notice and the libraries' licences (the tray menu's About).
    void showAboutBox();
    // The log file, whose folder the Activity window opens.
    void setLogFilePath(const QString &path);

    // Ends the program as the tray menu's Quit does, without any question.
    void quitProgram();

    void setVisible(bool visible) override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    void on_btnAboutQt_clicked();
    void setIcon();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    // Part of the window's slot table for other programs; nothing here calls it.
    void showMessage(QString strMessage);
    // Part of the slot table; a click on a tray message needs no answer.
    void messageClicked();
    void onClose();
    void onMinimize();
    // Part of the slot table; discovery reads its own socket in the bridge.
    void processPendingDatagrams();
    // Part of the slot table; discovery frees its own socket in the bridge.
    void onFreeSocket();
    void onSerialPortChanged(int index);
    void onServerChanged(int index);
    void onCompetitionChanged(int index);
    // Part of the slot table; the serial line reaches the engine in the bridge.
    void onHytekCommand(QByteArray command);
    void onSerialPortOpened(bool open);
    // Part of the slot table; the bridge stops the relay when it ends.
    void onKillPulseRelay();

private:
    void createTrayActions();
    void keepButtonsStill();
    void createTrayEntry();
    void setStartWithSystem(bool start);
    void createBridge();
    void connectPortReports();
    void makeConnections();
    void attachServerList();
    void attachSerialPortList(const QStringList &commandLinePorts);
    void attachCompetitionLists();
    void showTrayEntry();
    QString buildText() const;
    QString copyrightNotice() const;
    void putAway();
    void scheduleWindowPicture();
    void writeWindowPicture();
    void onServerAnswered();
    void showCompetitions(const QMap<int, QString> &competitions);
    void showSessions(int competitionId, const QMap<int, QString> &sessions);
    void attachActivity();
    void showStatus();
    void showNotification(const TranslatableText &text, ActivitySeverity severity);
    QString currentDatabaseKey() const;
    int sessionRowToShow(int competitionId, const QMap<int, QString> &sessions) const;
    void showLynxFolder();

    Ui::VLHytekEmulatorDialog *ui = nullptr;
    int discoveryExponent = 1;
    SerialPortListModel serialPortModel;
    CompetitionsListModel competitionsModel;
    SessionsListModel sessionsModel;
    // Asks for the lists again while the server chosen cannot be reached.
    QTimer listRetry;
    Bridge *m_bridge = nullptr;                // child; serial line, engine, discovery, server table
    QAction *restoreAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *activityAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *startWithSystemAction = nullptr; // checked while the system starts the program at log-in
    ActivityWindow *m_activityWindow = nullptr; // child window, made when first asked for
    QString m_logFilePath;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayIconMenu = nullptr;
    bool trayAvailable = false;
    bool quitting = false;
    bool serverRowsShifting = false;
    bool fillingLists = false;        // rows set by a refill, not chosen by the operator
    QSettings m_settings;
    RememberedChoice m_rememberedChoice{&m_settings};
    // The session the operator chose in this run, kept only while it runs.
    struct SessionChoice
    {
        QString databaseKey;
        int competitionId = 0;
        int sessionId = 0;
    };
    SessionChoice sessionThisRun;
    QString windowPicturePath;
};
