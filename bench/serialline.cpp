#include "serialline.h"

#include "hytekwire.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

void makeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
}

int remainingMs(SerialLine::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - SerialLine::Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

SerialLine::SerialLine()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    makeRaw(m_master);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Holding the slave open keeps the master usable while the program is
    // not running (a master without any slave open reads EIO). This end
    // never reads the slave, so every byte goes to the program.
    m_slaveKeepAlive = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeepAlive >= 0)
        makeRaw(m_slaveKeepAlive);
}

SerialLine::~SerialLine()
{
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    if (m_master >= 0)
        ::close(m_master);
}

std::optional<SerialLine::Clock::time_point> SerialLine::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n >= 0) {
            done += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return std::nullopt;
        // The line's buffer is full until the program reads: wait for room.
        pollfd pfd{m_master, POLLOUT, 0};
        if (::poll(&pfd, 1, 10000) <= 0)
            return std::nullopt;
    }
    return Clock::now();
}

std::optional<SerialLine::Received> SerialLine::readPacket(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const qsizetype start = m_pending.indexOf(HytekWire::SOH);
        if (start < 0) {
            m_pending.clear();
            m_pendingFirstByte.reset();
        } else if (start > 0) {
            m_pending.remove(0, start);
        }
        if (const qsizetype length = HytekWire::packetLength(m_pending); length > 0) {
            Received received{m_pending.left(length), m_pendingFirstByte.value_or(Clock::now())};
            m_pending.remove(0, length);
            // What is left came with the last read.
            m_pendingFirstByte = m_pending.isEmpty() ? std::nullopt : m_lastRead;
            return received;
        }

        pollfd pfd{m_master, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const Clock::time_point arrived = Clock::now();
        char buffer[16384];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        if (m_pending.isEmpty())
            m_pendingFirstByte = arrived;
        m_lastRead = arrived;
        m_pending.append(buffer, n);
    }
}

void SerialLine::drain(std::chrono::milliseconds quiet)
{
    m_pending.clear();
    m_pendingFirstByte.reset();
    for (;;) {
        pollfd pfd{m_master, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(quiet.count())) <= 0)
            return;
        char buffer[16384];
        if (::read(m_master, buffer, sizeof buffer) <= 0)
            return;
    }
}

void SerialLine::forgetProgramEnd()
{
    if (m_slaveKeepAlive < 0)
        return;
    tcflush(m_slaveKeepAlive, TCIFLUSH);
    ioctl(m_slaveKeepAlive, TIOCNXCL);
}
