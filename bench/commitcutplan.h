#pragma once

#include <cstdint>
#include <random>

// Which COMMITs the proxy cuts off from their answer: each one with the same
// chance, drawn from a generator of its own seed, so that a seed makes the
// same choices for the same sequence of COMMITs.
class CommitCutPlan final
{
public:
    CommitCutPlan(std::uint32_t seed, double probability);

    // The choice for the next COMMIT: true to cut it.
    bool cutNext();

private:
    std::mt19937 m_random;
    double m_probability;
};
