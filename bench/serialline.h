#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The timing system's end of a serial line made of a pseudo-terminal pair.
// The program opens slavePath() as its port; the bench writes requests on
// the master side and times the replies there, without an event loop in
// between.
class SerialLine final
{
public:
    using Clock = std::chrono::steady_clock;

    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    bool isValid() const { return m_master >= 0 && m_slaveKeepAlive >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Writes all bytes and returns the moment the last one was handed over,
    // or nullopt when the line failed.
    std::optional<Clock::time_point> write(const QByteArray &bytes);

    struct Received
    {
        QByteArray packet;                 // 0x01 ... 0x04
        Clock::time_point firstByte;       // when its first byte arrived
    };
    // Reads the next whole packet; nullopt when none completed in time.
    // Bytes before a 0x01 are dropped.
    std::optional<Received> readPacket(std::chrono::milliseconds timeout);

    // Bytes that came after the last packet read, not yet taken.
    bool hasPending() const { return !m_pending.isEmpty(); }

    // Throws away whatever has arrived or arrives within `quiet`.
    void drain(std::chrono::milliseconds quiet);

    // After the program died: what it had not read yet is gone, and so is
    // its claim to use the line alone, as when a real port is closed. Only
    // the bench's end stays open here, which would otherwise keep both.
    void forgetProgramEnd();

private:
    int m_master = -1;
    int m_slaveKeepAlive = -1;
    QString m_slavePath;
    QByteArray m_pending;
    std::optional<Clock::time_point> m_pendingFirstByte;
    std::optional<Clock::time_point> m_lastRead;
};
