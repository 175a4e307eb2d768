#include "pseudoterminal.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));

    // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
    struct termios settings;
    if (tcgetattr(m_master, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(m_master, TCSANOW, &settings);
    }
    // Holding the slave open keeps the master readable between the program's
    // opens and closes of the port (otherwise reads fail with EIO).
    m_slaveKeepAlive = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    if (m_slaveKeepAlive >= 0 && tcgetattr(m_slaveKeepAlive, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(m_slaveKeepAlive, TCSANOW, &settings);
    }
}

bool PseudoTerminal::isValid() const
{
    return m_master >= 0;
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    if (m_master >= 0)
        ::close(m_master);
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray PseudoTerminal::read(int timeoutMs, const QByteArray &until)
{
    QByteArray received;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        struct pollfd pfd = {m_master, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(qMax<qint64>(1, deadline.remainingTime())));
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            if (!until.isEmpty() && received.endsWith(until))
                break;
        }
    }
    return received;
}
