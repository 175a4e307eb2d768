#pragma once

#include "database/competitionselection.h"

#include <atomic>

// The competition and session chosen by whoever chooses (the window, the
// command line), held as values. The engine reads them on its own thread at
// every command, so they are atomic.
class BridgeSelection final : public CompetitionSelection
{
public:
    int currentCompetitionId() const override { return m_competitionId.load(); }
    int currentSessionId() const override { return m_sessionId.load(); }

    void setCompetitionId(int id) { m_competitionId.store(id); }
    void setSessionId(int id) { m_sessionId.store(id); }

private:
    std::atomic<int> m_competitionId{0};
    std::atomic<int> m_sessionId{0};
};
