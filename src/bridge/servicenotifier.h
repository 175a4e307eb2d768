#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class ActivityFeed;
class UnattendedChoice;

// Keeps the service manager told about a bridge that runs as a service
// (platform/servicemanager.h): ready once the unattended start has tried its
// line and made its choices, its state in one line whenever that changes,
// and that the main event loop still runs.
//
// The watchdog is fed by a timer of the thread that makes this object, the
// main thread with the serial line, never by a database worker: a server
// that hangs keeps a worker waiting and the journal keeps the results, and
// restarting the bridge would not mend the server; a main loop that hangs
// answers the timing system no more, and a restart does mend that.
class ServiceNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceNotifier)

public:
    ServiceNotifier(ActivityFeed *feed, UnattendedChoice *choice, QObject *parent = nullptr);

    // How often the main loop says it runs: half the time the service
    // manager waits for it, so one late turn of the loop is no alarm; zero
    // without a watchdog.
    std::chrono::milliseconds watchdogInterval() const;

private:
    void onChoicesMade();
    void sendStatus(const QString &text);

    ActivityFeed *const m_feed;
    QTimer m_watchdog;
    bool m_ready = false;
    QString m_sentStatus;
};
