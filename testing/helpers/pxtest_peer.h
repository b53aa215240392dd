// Test helpers: cases that need a peer which the test command starts (a
// server, a serial or modem line, the print queue, the small disk).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

namespace pxtest {

// CI runs the test command, which starts every peer: one missing there is a
// fault of the run, not a reason to skip.
inline bool CiRun() {
  const char* ci = getenv("CI");
  return ci && !strcmp(ci, "true");
}

}  // namespace pxtest

// Skips the case when the peer it needs is missing (a run by hand), and
// fails it under CI=true.
#define PX_SKIP_WITHOUT_PEER(what)                                                            \
  do {                                                                                        \
    if (!::pxtest::CiRun()) GTEST_SKIP() << what;                                             \
    FAIL() << what << " (CI=true: the test command starts it, so it must be there)";          \
  } while (0)
