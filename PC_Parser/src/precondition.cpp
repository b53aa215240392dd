/*
 * Ends the process on a failed contract check: one reporter, created on first use, prints the
 * module, line and condition, then aborts.
 */
#include "precondition.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

static Precondition* g_precondition = nullptr;

Precondition::Precondition() {}

Precondition::~Precondition() {
  // Clears the shared pointer so that a later instance() makes a new object instead of returning a
  // deleted one.
  if (g_precondition == this) g_precondition = nullptr;
}

Precondition* Precondition::instance() {
  if (!g_precondition) g_precondition = new Precondition();
  return g_precondition;
}

void Precondition::report(const char* expression, const char* module, int line) {
  std::cerr << module << " line " << line << ": Failed precondition '" << expression << "'"
            << std::endl;
  std::cerr.flush();
  std::abort();
}

const char* APDI_ModuleName(const char* file) {
  const char* name = file;
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}
