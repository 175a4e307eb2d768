#include "serverdiscovery.h"

#include "logging.h"
#include "pulserelay.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QUdpSocket>

ServerDiscovery::ServerDiscovery(int discoveryExponent, PulseRelay *relay, QObject *parent)
    : QObject(parent)
    , m_exponent(discoveryExponent)
    , m_relay(relay)
{
    m_windowTimer.setSingleShot(true);
    // Precise: a coarse timer may end the window or stop the relay up to 5 % early.
    m_windowTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_windowTimer, &QTimer::timeout, this, &ServerDiscovery::onFreeSocket);
    connect(&m_windowTimer, &QTimer::timeout, this, &ServerDiscovery::listeningEnded);
}

ServerDiscovery::~ServerDiscovery()
{
    onFreeSocket();
}

void ServerDiscovery::startServerDiscovery()
{
    checkPulseRelay();
    if (m_socket)
        onFreeSocket();
    openSocket();
    // Restarting the one timer gives this start its full window: the timer of
    // an earlier start must not close this start's socket early.
    m_windowTimer.start(m_listeningWindowMs);
    connect(m_socket, &QUdpSocket::readyRead, this, &ServerDiscovery::processPendingDatagrams);
    sendRequests();
}

void ServerDiscovery::checkPulseRelay()
{
    if (!m_relay || m_relay->isPulseRelayRunning())
        return;
    m_relay->startPulseRelay();
    QTimer::singleShot(m_relayStopDelayMs, Qt::PreciseTimer, m_relay, &PulseRelay::onKillPulseRelay);
}

void ServerDiscovery::openSocket()
{
    m_socket = new QUdpSocket(this);
    // A broadcast on the local networks never goes through a proxy; without
    // this every start asks the system's proxy settings (libproxy, on a
    // thread of its own) about it.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Dual stack where the system has IPv6, IPv4 alone where it has not.
    const bool bound = m_socket->bind(QHostAddress::Any, m_answerPort, QUdpSocket::ShareAddress)
        || m_socket->bind(QHostAddress::AnyIPv4, m_answerPort, QUdpSocket::ShareAddress);
    if (!bound) {
        // Answers cannot arrive; requests still go out, servers see us.
        qCWarning(lcDiscovery) << "cannot listen on UDP port" << m_answerPort << ':'
                               << m_socket->errorString();
    }
}

void ServerDiscovery::sendRequests()
{
    const QByteArray request = discoveryRequest(m_exponent);
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (!entry.broadcast().isNull())
                m_socket->writeDatagram(request, entry.broadcast(), m_requestPort);
        }
    }
    m_socket->writeDatagram(request, QHostAddress(QHostAddress::Broadcast), m_requestPort);
}

void ServerDiscovery::onFreeSocket()
{
    m_windowTimer.stop();
    if (!m_socket)
        return;
    QUdpSocket *socket = m_socket;
    m_socket = nullptr;
    disconnect(socket, &QUdpSocket::readyRead, this, &ServerDiscovery::processPendingDatagrams);
    if (socket->isOpen())
        socket->close();
    // Later, not now: this may run inside the socket's own readyRead.
    socket->deleteLater();
}

void ServerDiscovery::processPendingDatagrams()
{
    // A receiver of serverAnswered() may start a new discovery: then the old
    // socket is released and must not be read on.
    const QPointer<QUdpSocket> socket = m_socket;
    while (socket && socket == m_socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        const std::optional<QString> descriptor = descriptorFromAnswer(datagram.data());
        if (!descriptor)
            continue;
        // The login goes to the sender's IPv4 address: a sender without one
        // would be listed as 0.0.0.0, which reaches this machine instead.
        bool isIPv4 = false;
        const quint32 address = datagram.senderAddress().toIPv4Address(&isIPv4);
        if (!isIPv4 || address == 0) {
            qCDebug(lcDiscovery) << "answer from" << datagram.senderAddress()
                                 << "ignored: the sender has no IPv4 address";
            continue;
        }
        Q_EMIT serverAnswered(address, *descriptor);
    }
}
