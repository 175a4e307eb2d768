#include "lines.h"

#include <winsock2.h>

namespace Lines {

bool serialLineHungUp(QSerialPort &, QSerialPort::SerialPortError reported)
{
    return reported == QSerialPort::ResourceError;
}

void cutSocket(qintptr socket)
{
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

} // namespace Lines
