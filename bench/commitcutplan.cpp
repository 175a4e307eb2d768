#include "commitcutplan.h"

CommitCutPlan::CommitCutPlan(std::uint32_t seed, double probability)
    : m_random(seed), m_probability(probability)
{
}

bool CommitCutPlan::cutNext()
{
    // 24 bits of the generator's own output: std::uniform_real_distribution
    // may differ between standard libraries, this does not.
    const double draw = static_cast<double>(m_random() >> 8) / 16777216.0;
    return draw < m_probability;
}
