#include "hytekengine.h"

// Pending: replaced by the schedule work in progress.
QString HytekEngine::scheduleReply() { return {}; }
void HytekEngine::firstScheduledHeat(int &, int &, int &) {}
void HytekEngine::lastScheduledHeat(int &, int &, int &) {}
void HytekEngine::previousScheduledHeat(int, int, int, int &, int &, int &) {}
void HytekEngine::nextScheduledHeat(int, int, int, int &, int &, int &) {}
