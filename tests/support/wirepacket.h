#pragma once

#include <QByteArray>

// One request or reply as the timing system frames it on the line.
inline QByteArray packet(const QByteArray &command, const QByteArray &data = {})
{
    return '\x01' + command + '\x02' + data + '\x04';
}
