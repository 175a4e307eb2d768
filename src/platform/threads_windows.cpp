#include "threads.h"

#include <windows.h>

namespace Threads {

qint64 currentId()
{
    return qint64(::GetCurrentThreadId());
}

bool waitUntilGone(qint64, int)
{
    return true;
}

} // namespace Threads
