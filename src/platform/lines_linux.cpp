#include "lines.h"

#include <sys/socket.h>

namespace Lines {

void cutSocket(qintptr socket)
{
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

} // namespace Lines
