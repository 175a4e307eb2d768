#pragma once

#include "results/heatresults.h"

#include <QString>

// Results as the serial line brings them, "REM" and "RFL" data: a header
// line with the heat's numbers and wind, then one line per runner.
namespace WireResults {

// The heat read from the data of a "REM" (SetResults) or "RFL"
// (FinishLynxResults) packet; not valid with fewer than two lines or a header
// too short. A runner's line is used only when it reaches its time field.
HeatResults read(ResultsOrigin origin, const QString &data);

// The data as it arrived, with the heat read from it.
ArrivedHeat arrived(ResultsOrigin origin, const QString &data);

} // namespace WireResults
