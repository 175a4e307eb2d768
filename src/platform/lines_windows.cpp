#include "lines.h"

#include <winsock2.h>

namespace Lines {

void cutSocket(qintptr socket)
{
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

} // namespace Lines
