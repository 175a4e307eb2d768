#pragma once

// How much a line of the operator's activity list asks for attention: a
// warning stands out (a result not stored, a bib that matches nobody).
enum class ActivitySeverity { Info, Warning };
