#include "serialline.h"

#include <QSerialPort>
#include <QTimer>

#include <poll.h>

namespace {

// Qt Serial Port, as it works well here. A hung-up line stays readable with
// nothing to read: the port then reports an error on every pass of the event
// loop, and POLLHUP tells the hang-up from a passing error.
class QtSerialLine final : public SerialLine
{
public:
    QtSerialLine()
    {
        connect(&port, &QSerialPort::readyRead, this, &SerialLine::readyRead);
        connect(&port, &QSerialPort::errorOccurred, this, &QtSerialLine::onError);
    }

    bool open(const QString &portName, qint32 baudRate) override
    {
        close();
        port.setPortName(portName);
        lineBaudRate = baudRate;
        return reopen();
    }

    bool reopen() override
    {
        close();
        if (!port.open(QIODevice::ReadWrite))
            return false;
        port.setBaudRate(lineBaudRate);
        port.setParity(QSerialPort::NoParity);
        port.setDataBits(QSerialPort::Data8);
        port.setFlowControl(QSerialPort::NoFlowControl);
        port.setStopBits(QSerialPort::OneStop);
        hangUpReported = false;
        return true;
    }

    void close() override
    {
        if (port.isOpen())
            port.close();
    }

    bool isOpen() const override { return port.isOpen(); }
    QString portName() const override { return port.portName(); }
    QString errorString() const override { return port.errorString(); }
    QByteArray readAll() override { return port.readAll(); }

    void write(const QByteArray &bytes) override
    {
        if (port.isOpen())
            port.write(bytes);
    }

private:
    void onError(QSerialPort::SerialPortError error)
    {
        if (error == QSerialPort::NoError)
            return;
        // Decided outside the port's own notification, which is still running.
        QTimer::singleShot(0, this, [this] {
            if (!port.isOpen() || hangUpReported || !hungUpNow())
                return;
            hangUpReported = true;
            Q_EMIT hungUp();
        });
    }

    bool hungUpNow()
    {
        pollfd line{static_cast<int>(port.handle()), POLLIN, 0};
        return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    QSerialPort port;
    qint32 lineBaudRate = 9600;
    bool hangUpReported = false;
};

} // namespace

std::unique_ptr<SerialLine> SerialLine::create()
{
    return std::make_unique<QtSerialLine>();
}
