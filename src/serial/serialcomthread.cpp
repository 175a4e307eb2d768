#include "serialcomthread.h"

#include "logging.h"
#include "platform/serialline.h"
#include "platform/threads.h"

#include <QTimer>

SerialComThread::SerialComThread(QObject *parent)
    : QThread(parent)
    , reopenTimer(new QTimer(this))
{
    reopenTimer->setInterval(kReopenIntervalMs);
    connect(reopenTimer, &QTimer::timeout, this, &SerialComThread::reopenIfBack);
}

SerialComThread::~SerialComThread()
{
    // A running thread must not be destroyed: end its loop first. quit() also
    // covers a loop that has not begun yet, which then returns at once. The
    // system's thread goes on ending after wait(): waited for to the end.
    quit();
    wait();
    Threads::waitUntilGone(systemThreadId.load());
    delete port;
    port = nullptr;
}

void SerialComThread::run()
{
    systemThreadId.store(Threads::currentId());
    exec();
}

void SerialComThread::openPort(const QString &portName, qint32 baudRate)
{
    releasePort();
    // The rest of a packet from the old line must not be completed by bytes
    // of the new one.
    framer.reset();

    port = SerialLine::create().release();
    connect(port, &SerialLine::readyRead, this, &SerialComThread::onReadyRead);
    connect(port, &SerialLine::hungUp, this, &SerialComThread::closeHungUpLine);
    if (!port->open(portName, baudRate)) {
        qCWarning(lcSerial) << "cannot open serial port" << portName << ':' << port->errorString();
        // The closed port stays until the next choice; writes are dropped.
        Q_EMIT serial_port_opened(false);
        return;
    }
    Q_EMIT serial_port_opened(true);
}

void SerialComThread::releasePort()
{
    reopenTimer->stop();
    if (!port)
        return;
    disconnect(port, nullptr, this, nullptr);
    port->close();
    // Later, not now: a slot called from the port's own readyRead (a handler
    // that switches the line) must not delete the port under its caller.
    port->deleteLater();
    port = nullptr;
}

void SerialComThread::closeHungUpLine()
{
    if (!isPortOpen())
        return;
    qCWarning(lcSerial) << "serial line" << port->portName() << "hung up; port closed";
    port->close();
    Q_EMIT serial_port_opened(false);
    // A pulled USB adapter is usually plugged in again: nobody has to choose
    // the port anew for that.
    reopenTimer->start();
}

void SerialComThread::reopenIfBack()
{
    if (!port || port->isOpen()) {
        reopenTimer->stop();
        return;
    }
    if (!port->reopen())
        return;
    reopenTimer->stop();
    // Half a packet from before the hang-up must not be completed now.
    framer.reset();
    qCWarning(lcSerial) << "serial line" << port->portName() << "is back; port reopened";
    Q_EMIT serial_port_opened(true);
}

void SerialComThread::writePacket(const QByteArray &bytes)
{
    if (!isPortOpen())
        return;
    port->write(bytes);
}

bool SerialComThread::isPortOpen() const
{
    return port && port->isOpen();
}

void SerialComThread::onReadyRead()
{
    if (!port)
        return;
    // Only the bytes actually read are framed.
    const QByteArray chunk = port->readAll();
    if (chunk.isEmpty())
        return;
    qCDebug(lcSerial) << chunk;

    // Handling a packet may switch the line; packets of the old line that are
    // still waiting in this chunk are then dropped, not answered on the new one.
    const SerialLine *source = port;
    const QList<QByteArray> packets = framer.feed(chunk);
    for (const QByteArray &packet : packets) {
        if (port != source)
            return;
        Q_EMIT new_packet(packet);
    }
}
