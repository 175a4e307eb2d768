#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>

// Helpers of the discovery tests: the safety check that we broadcast into a
// private namespace only, and the discovery-responder tool as a process.
namespace DiscoveryTestSupport {

// True when every network interface is loopback: broadcasts stay here.
bool onlyLoopbackNetwork();

// Sends one datagram from a socket bound to `from` (any port) to `to`.
bool sendDatagram(const QByteArray &datagram, const QHostAddress &from, const QHostAddress &to, quint16 port);

} // namespace DiscoveryTestSupport

// The discovery-responder program, running while this object lives.
class ResponderProcess final
{
public:
    ResponderProcess() = default;
    ~ResponderProcess();
    ResponderProcess(const ResponderProcess &) = delete;
    ResponderProcess &operator=(const ResponderProcess &) = delete;

    static QString programPath();

    // Starts it and waits until it listens; false (and the output in
    // errorText()) when it does not come up.
    bool start(const QStringList &arguments);
    void stop();

    // Waits until stdout holds `count` lines starting with "answered".
    bool waitForAnswers(int count, int timeoutMs = 5000);
    QStringList answerLines() const;
    QString errorText();

private:
    void readOutput();

    QProcess m_process;
    QString m_output;
};
