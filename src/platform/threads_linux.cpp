#include "threads.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <unistd.h>

namespace Threads {

qint64 currentId()
{
    return qint64(::gettid());
}

// The kernel removes a thread's entry once the thread has ended to the last step.
bool waitUntilGone(qint64 id, int timeoutMs)
{
    if (id <= 0)
        return true;
    const QString entry = QStringLiteral("/proc/self/task/%1").arg(QString::number(id));
    const QDeadlineTimer deadline(timeoutMs);
    while (QFileInfo::exists(entry)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

} // namespace Threads
