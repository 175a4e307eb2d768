#pragma once

#include <QtGlobal>

// The end of a thread as the system sees it (threads_<system>.cpp).
//
// QThread::wait() returns once the thread's function is done, but on Linux
// Qt's thread is detached and goes on ending afterwards: its thread-local
// data is destroyed and its memory handed back to the allocator while the
// waiting thread already destroys the QThread and the program ends around
// it. A thread that is ended for good is waited for to the very end.
namespace Threads {

// The calling thread's id as the system knows it (Linux: the kernel's
// thread id; Windows: the thread id).
qint64 currentId();

// Waits until the thread of that id is gone from the process, at most
// timeoutMs; true when it is. Call after QThread::wait(). Windows: true at
// once, as QThread::wait() there waits for the thread itself.
bool waitUntilGone(qint64 id, int timeoutMs = 2000);

} // namespace Threads
