#include "hytekengine.h"

// Pending: replaced by the results intake work in progress.
bool HytekEngine::storeResults(const QString &, bool) { return false; }
double HytekEngine::parseTimeText(const QString &) { return 0; }
