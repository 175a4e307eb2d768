#pragma once

#include <QTextStream>

// What the simulator prints (standard output) and complains about (standard error).
inline QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

inline QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}
