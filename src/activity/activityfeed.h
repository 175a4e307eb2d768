#pragma once

#include "activitylog.h"
#include "activityseverity.h"
#include "bridgestatus.h"
#include "translatabletext.h"
#include "servicestatus.h"

#include <QObject>
#include <QString>
#include <QTime>

// Turns what the bridge reports (commands handled, the serial line, the
// database, heats waiting in the journal) into the operator's activity list
// and status line, and says when something deserves a tray message. No
// widgets: the window shows it, and without a window its lines go to the log.
class ActivityFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityFeed)

public:
    explicit ActivityFeed(QObject *parent = nullptr);

    ActivityLog *log() { return &m_log; }
    const BridgeStatus &status() const { return m_status; }
    // The same state for the service manager, with the server, since when
    // the database is unreachable and the heat stored last.
    ServiceStatus serviceStatus() const;

public Q_SLOTS:
    void onCommandOutcome(const TranslatableText &text, ActivitySeverity severity);
    // After every attempt to open a port; false for a port open until now
    // means the line was lost.
    void onSerialPortOpened(const QString &portName, bool open);
    void onServerChosen(const QString &serverName);
    void onDatabaseReachable(bool reachable);
    // Why the server refused the connection (TLS, certificate, login); said
    // once for each new reason until a connection opens.
    void onDatabaseRefused(const TranslatableText &reason);
    void onWaitingHeatsChanged(int count);
    // Results that had to wait are stored now.
    void onHeatStoredLater(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber);
    // Results of a heat went into the database (on arrival or later).
    void onHeatStored(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber);
    // A result line's bib matches nobody of its heat.
    void onResultLineUnmatched(quint32 eventNumber, quint32 roundNumber, quint32 heatNumber,
                               const QString &bibText);
    void onWaitingElsewhereChanged(const QString &text);
    // The results journal cannot be written: heats held in memory only (0: on disk again).
    void onJournalHeldInMemory(int count);
    // Something about the journal file (damaged, replaced) the operator must know.
    void onJournalProblem(const TranslatableText &text);
    // Any other line for the list (a competition chosen, and why).
    void note(const TranslatableText &text, ActivitySeverity severity = ActivitySeverity::Info);

Q_SIGNALS:
    void statusChanged(const QString &text);
    // serviceStatus().text() is another now.
    void serviceStatusChanged(const QString &text);
    // For a tray message: results that cannot be stored now, and later that
    // the waiting ones were stored.
    void notification(const TranslatableText &text, ActivitySeverity severity);

private:
    void changeStatus(const BridgeStatus &next);
    void publishServiceStatus();
    TranslatableText waitingSuffix() const;

    ActivityLog m_log;
    BridgeStatus m_status;
    QString m_serverName;
    QString m_refusal; // the last reason said, until a connection opens
    QTime m_unreachableSince;
    QString m_lastStoredHeat;
    QTime m_lastStoredAt;
    QString m_serviceStatusText; // as last published
};
