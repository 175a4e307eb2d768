/*
 * Frames a byte stream into packets that may span several feed() calls, since frameBuffer keeps
 * the packet in progress between calls; appendToPacket() caps that buffer at kMaxPacketSize bytes.
 */
#include "packetframer.h"

#include "logging.h"

QList<QByteArray> PacketFramer::feed(const QByteArray &chunk)
{
    QList<QByteArray> packets;
    for (const char byte : chunk) {
        if (byte == kStartByte) {
            frameBuffer.clear();
            frameBuffer.append(byte);
        } else if (frameBuffer.isEmpty()) {
            // Outside a packet: noise, or the tail of a packet dropped earlier.
            continue;
        } else if (byte == kEndByte) {
            appendToPacket(byte);
            // appendToPacket() empties the buffer when the cap is hit, so an end byte arriving
            // then closes nothing and no empty packet is returned.
            if (!frameBuffer.isEmpty())
                packets.append(frameBuffer);
            frameBuffer.clear();
        } else {
            appendToPacket(byte);
        }
    }
    return packets;
}

void PacketFramer::reset()
{
    frameBuffer.clear();
}

void PacketFramer::appendToPacket(char byte)
{
    if (frameBuffer.size() >= kMaxPacketSize) {
        qCWarning(lcSerial) << "dropped a partial packet longer than" << kMaxPacketSize
                            << "bytes";
        frameBuffer.clear();
        return;
    }
    frameBuffer.append(byte);
}
