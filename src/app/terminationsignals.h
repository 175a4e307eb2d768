#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal) into
// a call on the event loop, so that the program ends as through its own Quit:
// the serial line is closed and a relay program we started is stopped. Only
// one instance may exist at a time.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    // Gives the signals their default action back.
    ~TerminationSignals() override;

    // False when the signals could not be taken over; they then end the
    // process at once, as by default.
    bool isWatching() const { return m_notifier != nullptr; }

private:
    void onSignalArrived();

    std::function<void()> m_onSignal;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
