#pragma once

#include "bridge/bridge.h"

#include <QCoreApplication>

// Lets the bridge's worker finish everything asked of it so far and its
// answers reach this thread. The lists load in steps (competitions, then the
// sessions of the current one), each a round trip, hence a few rounds.
inline void settleBridge(Bridge &bridge)
{
    for (int round = 0; round < 3; ++round) {
        bridge.waitForWorker();
        QCoreApplication::processEvents();
    }
}
