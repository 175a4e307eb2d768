#pragma once

#include <QtGlobal>

// How a connection is forced to its end on each system (lines_<system>.cpp).
namespace Lines {

// Shuts a connected socket down both ways, so a call blocked on it returns.
void cutSocket(qintptr socket);

} // namespace Lines
