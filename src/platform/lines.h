#pragma once

#include <QSerialPort>

// How a line's end is seen or forced on each system (lines_<system>.cpp).
namespace Lines {

// True when the serial line behind the open port has hung up: its adapter
// was pulled or the other side of a pseudo-terminal closed. reported is the
// error the port has just signalled. Linux: the device reports POLLHUP (a
// hung-up line stays readable with nothing to read); Windows: the port
// signalled ResourceError, as Qt does when the device is gone.
bool serialLineHungUp(QSerialPort &port, QSerialPort::SerialPortError reported);

// Shuts a connected socket down both ways, so a call blocked on it returns.
void cutSocket(qintptr socket);

} // namespace Lines
