#include "latenessprobe.h"

LatenessProbe::LatenessProbe()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(int(kIntervalMs));
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_worstMs = qMax(m_worstMs, m_sinceLast.restart() - kIntervalMs);
    });
    m_sinceLast.start();
    m_timer.start();
}
