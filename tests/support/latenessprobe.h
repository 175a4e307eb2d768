#pragma once

#include <QElapsedTimer>
#include <QTimer>

// Measures how late a 10 ms timer on the thread that makes it fires: the
// longest time that thread's event loop was kept from running (no repaint, no
// click handled) while the probe lived.
class LatenessProbe final
{
public:
    LatenessProbe();
    LatenessProbe(const LatenessProbe &) = delete;
    LatenessProbe &operator=(const LatenessProbe &) = delete;

    qint64 worstMs() const { return m_worstMs; }

private:
    static constexpr qint64 kIntervalMs = 10;
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_worstMs = 0;
};
