#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// One serial line to the timing system, opened at 8 data bits, no parity,
// 1 stop bit and no flow control. Linux drives it through Qt Serial Port;
// Windows through Win32 calls on a thread of the line's own, as Qt's way of
// waiting for a port's events does not work everywhere (serialline_<system>.cpp).
// The object and its signals belong to the thread that creates it.
class SerialLine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialLine)

public:
    static std::unique_ptr<SerialLine> create();
    ~SerialLine() override = default;

    // Opens portName (Linux: "ttyS0" or a device path; Windows: "COM3"),
    // closing whatever was open. False with errorString() when it cannot.
    virtual bool open(const QString &portName, qint32 baudRate) = 0;
    // Opens the line last opened again, with the same settings.
    virtual bool reopen() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString portName() const = 0;
    virtual QString errorString() const = 0;

    // What arrived since the last call.
    virtual QByteArray readAll() = 0;
    // Queues bytes for the line; dropped when it is not open.
    virtual void write(const QByteArray &bytes) = 0;

Q_SIGNALS:
    void readyRead();
    // The device is gone (adapter pulled) or the other end hung up; the line
    // stays open until close(), with nothing more to read.
    void hungUp();

protected:
    SerialLine() = default;
};
