#pragma once

#include "packetframer.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>

class SerialLine;

// The serial line to the timing system. The object and its port belong to the
// thread that creates them (the main thread), so reading, framing and every
// reply happen there, one packet after the other; the extra thread only runs
// an idle event loop.
class SerialComThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialComThread)

public:
    static constexpr qint32 kDefaultBaudRate = 9600;

    explicit SerialComThread(QObject *parent = nullptr);
    // Ends the idle loop and waits for it, then closes the port.
    ~SerialComThread() override;

    // Between two looks for a line that hung up.
    static constexpr int kReopenIntervalMs = 2000;

    // Closes the current port, if any, and opens portName (a name such as
    // "ttyS0" or a full device path) at 8 data bits, no parity, 1 stop bit, no
    // flow control. Emits serial_port_opened exactly once. A line that hangs up
    // later (adapter pulled) is closed and reported with serial_port_opened(false);
    // the same device is then looked for every kReopenIntervalMs and reopened
    // when it is back (adapter plugged in again), reported with
    // serial_port_opened(true).
    void openPort(const QString &portName, qint32 baudRate);

    // Puts bytes on the line when a port is open; otherwise drops them.
    void writePacket(const QByteArray &bytes);

    bool isPortOpen() const;

Q_SIGNALS:
    void serial_port_opened(bool opened);
    // One whole request packet, its 0x01 and 0x04 included.
    void new_packet(const QByteArray &packet);

public Q_SLOTS:
    void onReadyRead();

protected:
    void run() override;

private:
    void releasePort();
    void closeHungUpLine();
    void reopenIfBack();

    SerialLine *port = nullptr; // owned, no parent object
    PacketFramer framer;
    // A child, so it moves along should this object move to another thread.
    QTimer *reopenTimer = nullptr;
    std::atomic<qint64> systemThreadId{0}; // of the idle loop's thread
};
