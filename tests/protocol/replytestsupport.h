#pragma once

#include "fakeselection.h"
#include "logcapture.h"
#include "protocol/hytekengine.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QtGlobal>

// The serial line's results command a table row means: "RFL" when the
// results come from FinishLynx, "REM" otherwise.
inline ResultsOrigin lineOrigin(bool fromFinishLynx)
{
    return fromFinishLynx ? ResultsOrigin::FinishLynxResults : ResultsOrigin::SetResults;
}

// A request as the timing system frames it: 0x01, command, 0x02, data, 0x04.
inline QByteArray requestPacket(const QByteArray &command, const QByteArray &data)
{
    return '\x01' + command + '\x02' + data + '\x04';
}

// Hands one request to the engine and returns the reply packets it sent.
inline QList<QByteArray> repliesTo(HytekEngine &engine, const QByteArray &packet)
{
    QSignalSpy spy(&engine, &HytekEngine::replyPacket);
    engine.onHytekCommand(packet);
    QList<QByteArray> replies;
    for (const QList<QVariant> &arguments : spy)
        replies << arguments.at(0).toByteArray();
    // As the serial line would: the replies are written.
    engine.replyWritten(engine.repliesSent());
    return replies;
}

// The data of a reply packet: the bytes between 0x02 and 0x03 (or 0x04 when
// the reply has no checksum). Empty when the packet does not look like a reply.
inline QByteArray replyData(const QByteArray &packet)
{
    const qsizetype start = packet.indexOf('\x02');
    if (!packet.startsWith('\x01') || !packet.endsWith('\x04') || start < 0)
        return {};
    qsizetype end = packet.indexOf('\x03', start);
    if (end < 0)
        end = packet.size() - 1;
    return packet.mid(start + 1, end - start - 1);
}

