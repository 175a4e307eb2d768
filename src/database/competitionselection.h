#pragma once

// What the operator has chosen in the window, read afresh by every command
// that needs it. 0 means no competition, and for the session all sessions.
class CompetitionSelection
{
public:
    virtual ~CompetitionSelection() = default;
    virtual int currentCompetitionId() const = 0;
    virtual int currentSessionId() const = 0;
};
