#pragma once

#include <QByteArray>
#include <QList>

// Cuts the byte stream of the serial line into request packets. A packet runs
// from a start byte (0x01) to an end byte (0x04); everything in between,
// including 0x02 and 0x03, is packet content to the framer. A second start
// byte restarts the packet, and bytes outside a packet are dropped.
class PacketFramer final
{
public:
    // Far above any real packet; a noisy line (wrong baud rate, a device that
    // never sends an end byte) must not make the buffer grow without bound.
    static constexpr qsizetype kMaxPacketSize = 64 * 1024;

    static constexpr char kStartByte = 0x01;
    static constexpr char kEndByte = 0x04;

    // Takes the next piece of the stream and returns the packets it completes,
    // in arrival order, each with its start and end byte.
    QList<QByteArray> feed(const QByteArray &chunk);

    // Forgets a packet in progress, for example when the line changes.
    void reset();

    // The bytes of the packet in progress (empty between packets).
    const QByteArray &pendingBytes() const { return frameBuffer; }

private:
    void appendToPacket(char byte);

    // Holds a packet in progress only, so it always starts with the start byte
    // or is empty. Bytes that arrive outside a packet are not kept: they could
    // never become part of one.
    QByteArray frameBuffer;
};
