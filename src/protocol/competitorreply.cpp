#include "hytekengine.h"

// Pending: replaced by the competitor look-up work in progress.
QString HytekEngine::competitorReply(quint32, const QString &, bool) { return {}; }
