#pragma once

// When the program dies of a fault (a bad address, an abort), what it was
// doing goes to standard error, which the log of a service keeps: the signal
// and the call stack (Windows: the exception and its address). Then the
// process ends as the system ends it (Linux: the signal's default action, a
// core dump where the system keeps them; Windows: the exception's code).
// Unattended at a meeting, a crash otherwise leaves nothing to go on. Left
// to the sanitizer where one is built in: it reports faults itself.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_SANITIZER_REPORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VELMORA_SANITIZER_REPORTS 1
#endif
#endif

namespace CrashReport {
void install();

#ifdef VELMORA_SANITIZER_REPORTS
constexpr bool kLeftToSanitizer = true;
#else
constexpr bool kLeftToSanitizer = false;
#endif
}
