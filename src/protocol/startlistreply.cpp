#include "hytekengine.h"

// Pending: replaced by the start-list work in progress.
QString HytekEngine::startListReply(int, int, int, int, bool) { return {}; }
