#pragma once

// When the program dies of a fault (a bad address, an abort), what it was
// doing goes to standard error, which the log of a service keeps: the signal
// or exception and the call stack, before the system's default action (a
// core dump, Windows' error report) takes place. Unattended at a meeting, a
// crash otherwise leaves nothing to go on. Left to the sanitizer where one
// is built in: it reports faults itself.
namespace CrashReport {
void install();
}
