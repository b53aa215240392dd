// The start shared by the suite's tools built on vclfw: Windows NT 3.5 or
// later, and one instance per named mapping.
#pragma once

#include <windows.h>

// Checks the platform and takes the program's single-instance mapping.
// Returns the mapping to hold until the program ends, or nullptr after the
// box (captioned title) has told why the program must not run; the caller
// then ends with exit code 1. running is the "already running" text.
HANDLE StartSingleInstance(const char* mapping, const char* title, const char* running);
