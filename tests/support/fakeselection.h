#pragma once

#include "database/competitionselection.h"

// The operator's choice of competition and session as plain fields, for
// handing the engine a choice without a window or a bridge.
class FakeSelection final : public CompetitionSelection
{
public:
    int competitionId = 0;
    int sessionId = 0;
    int currentCompetitionId() const override { return competitionId; }
    int currentSessionId() const override { return sessionId; }
};
