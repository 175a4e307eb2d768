#include "lines.h"

#include <poll.h>
#include <sys/socket.h>

namespace Lines {

bool serialLineHungUp(QSerialPort &port, QSerialPort::SerialPortError)
{
    pollfd line{static_cast<int>(port.handle()), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void cutSocket(qintptr socket)
{
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

} // namespace Lines
