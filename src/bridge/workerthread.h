#pragma once

#include "platform/threads.h"

#include <QThread>

#include <atomic>

// A thread with an event loop for one worker, ended for good: end() returns
// only once the system's thread is gone, its thread-local data destroyed
// with it, so nothing of it still runs while the QThread and the program
// around it are taken down (see Threads::waitUntilGone()).
class WorkerThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkerThread)

public:
    using QThread::QThread;
    ~WorkerThread() override { end(); }

    void end()
    {
        quit();
        wait();
        Threads::waitUntilGone(m_systemId.load());
    }

protected:
    void run() override
    {
        m_systemId.store(Threads::currentId());
        exec();
    }

private:
    std::atomic<qint64> m_systemId{0};
};
