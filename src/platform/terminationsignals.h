#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Turns the system's requests to end (Linux: SIGTERM, SIGINT and SIGHUP, for
// log-out, Ctrl+C, a closed terminal; Windows: the console's Ctrl+C,
// Ctrl+Break, close, log-off and shut-down events) into a call on the event
// loop, so that the program ends as through its own Quit: the serial line is
// closed and a relay program we started is stopped. Only one instance may
// exist at a time.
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
    bool isWatching() const { return m_watch != nullptr; }

    // True where the end of the user's session reaches a window program only
    // as the session manager's request to save
    // (QGuiApplication::commitDataRequest): Windows, where a program without
    // a console hears none of the events above. Linux sends a signal, and its
    // session managers also ask to save at a mere checkpoint.
    static bool sessionEndComesAsRequestToSave();

    // What each system needs to hear the requests (terminationsignals_<system>.cpp);
    // public only so that the system's handler, a free function, may name it.
    struct Watch;

private:
    void onSignalArrived();

    std::function<void()> m_onSignal;
    std::unique_ptr<Watch> m_watch;
};
