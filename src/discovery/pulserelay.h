#pragma once

#include "platform/processlist.h"

#include <QObject>
#include <QString>

#include <deque>

// The relay program of the product family, which repeats discovery
// broadcasts. Discovery starts it when it does not run and stops it again a
// little later; a relay that something else started is never touched.
class PulseRelay final : public QObject
{
    Q_OBJECT

public:
    explicit PulseRelay(QObject *parent = nullptr);
    // Stops the relays we started whose stop is still due.
    ~PulseRelay() override;

    // Where "pulserelay" is looked for; the program's own directory by default.
    void setProgramDirectory(const QString &dir);
    QString programDirectory() const { return m_programDirectory; }

    // True when a running process's own name contains "pulserelay"
    // (case-sensitive); its arguments do not count, nor does our own process.
    bool isPulseRelayRunning() const;

    // Starts "<programDirectory>/pulserelay run" when that file is an
    // executable program; a missing one passes silently. Each call is matched
    // by one later onKillPulseRelay().
    void startPulseRelay();

    // The pid of the relay that the oldest pending start launched, -1 if none.
    qint64 pendingRelayPid() const;

public Q_SLOTS:
    // Stops the relay of the oldest start not yet stopped, by its pid.
    void onKillPulseRelay();

private:
    Q_DISABLE_COPY_MOVE(PulseRelay)

    QString m_programDirectory;
    // One entry per start, an invalid one when nothing was started, so that
    // each stop timer ends the relay of its own start.
    std::deque<DetachedProcess> m_started;
};
