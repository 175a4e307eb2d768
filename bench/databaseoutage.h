#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <chrono>

// Stops the database server once and starts it again a while later, beside
// the bench's own work: scripts/pg-cluster.sh runs as a process of its own,
// so the requests keep their pace while the server goes down and comes back.
class DatabaseOutage final
{
public:
    // `downAt` after begin() the server is stopped, `downFor` later started.
    DatabaseOutage(const QString &clusterScript, const QString &clusterDir, std::chrono::milliseconds downAt,
                   std::chrono::milliseconds downFor);
    // Waits for a stop or start still running, so no cluster command outlives the run.
    ~DatabaseOutage();
    DatabaseOutage(const DatabaseOutage &) = delete;
    DatabaseOutage &operator=(const DatabaseOutage &) = delete;

    void begin();
    // Stops or starts the server when its time has come and notes when it is
    // back. Call it often: no event loop runs in the bench.
    void poll();
    // Between the stop being asked for and the start having finished.
    bool isDown() const { return m_stopAsked && !m_backAt.isValid(); }
    // Waits for the time of the start, starts the server when not yet done
    // and waits until it is back; false when it did not come back in `timeout`.
    bool finish(std::chrono::milliseconds timeout);
    // When the start finished (UTC); invalid before.
    QDateTime backAt() const { return m_backAt; }

private:
    QString m_clusterScript;
    QString m_clusterDir;
    std::chrono::milliseconds m_downAt;
    std::chrono::milliseconds m_downFor;
    QElapsedTimer m_clock;
    QProcess m_stopper;
    QProcess m_starter;
    bool m_stopAsked = false;
    bool m_startAsked = false;
    QDateTime m_backAt;
};
