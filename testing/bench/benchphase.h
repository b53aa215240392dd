// The phase marks of the benchmarks, counted by scripts/bench.sh.
#pragma once

#include <windows.h>

#include <stdio.h>

// Marks the start or end of a measured phase for the server-request count
// of scripts/bench.sh, which runs the benchmark once more under
// WINEDEBUG=+server,+debugstr and counts the requests between the marks
// (of every thread and child process). UNITS of UNIT make the count one a
// unit; a mark costs one debug string.
inline void PhaseMark(const char* what, const char* phase, double units = 0, const char* unit = "") {
  char text[200];
  snprintf(text, sizeof text, "bench-phase %s %s %.6f %s", what, phase, units, unit);
  OutputDebugStringA(text);
}
inline void PhaseBegin(const char* phase) { PhaseMark("begin", phase); }
inline void PhaseEnd(const char* phase, double units, const char* unit) { PhaseMark("end", phase, units, unit); }
