#pragma once

#include "discoveryprotocol.h"

#include <QObject>
#include <QTimer>

class PulseRelay;
class QUdpSocket;

// Finds competition database servers: broadcasts the request on every
// interface and listens for answers for a while. Each start listens for its
// own full window, also when it replaces a start that is still listening.
class ServerDiscovery final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultListeningWindowMs = 10000;
    static constexpr int kDefaultRelayStopDelayMs = 5000;

    // relay may be null: then no relay program is started.
    ServerDiscovery(int discoveryExponent, PulseRelay *relay, QObject *parent = nullptr);
    ~ServerDiscovery() override;

    // Checks and starts the relay, opens a fresh socket on the answer port and
    // sends the request to every broadcast address and to 255.255.255.255.
    void startServerDiscovery();

    // The socket of the discovery that listens now, null when none does.
    QUdpSocket *udpSocket() const { return m_socket; }
    bool isListening() const { return m_socket != nullptr; }

    int discoveryExponent() const { return m_exponent; }

    // For tests and special set-ups; the defaults are the protocol's.
    void setRequestPort(quint16 port) { m_requestPort = port; }
    void setAnswerPort(quint16 port) { m_answerPort = port; }
    void setListeningWindow(int milliseconds) { m_listeningWindowMs = milliseconds; }
    void setRelayStopDelay(int milliseconds) { m_relayStopDelayMs = milliseconds; }

public Q_SLOTS:
    // Reads every waiting answer; well-formed ones become serverAnswered().
    void processPendingDatagrams();
    // Ends the listening window and releases the socket.
    void onFreeSocket();

Q_SIGNALS:
    // address: the sender's IPv4 address. Answers from senders without an
    // IPv4 form are dropped.
    void serverAnswered(quint32 address, const QString &descriptor);
    // The listening window of the latest start has ended: the answers of
    // that start are all in.
    void listeningEnded();

private:
    Q_DISABLE_COPY_MOVE(ServerDiscovery)

    void checkPulseRelay();
    void openSocket();
    void sendRequests();

    const int m_exponent;
    PulseRelay *const m_relay;
    QUdpSocket *m_socket = nullptr;
    QTimer m_windowTimer;
    quint16 m_requestPort = kDiscoveryRequestPort;
    quint16 m_answerPort = kDiscoveryAnswerPort;
    int m_listeningWindowMs = kDefaultListeningWindowMs;
    int m_relayStopDelayMs = kDefaultRelayStopDelayMs;
};
