#include "hytekengine.h"

// Pending: replaced by the next-event notice work in progress.
bool HytekEngine::announceNextEvent(const QString &) { return false; }
