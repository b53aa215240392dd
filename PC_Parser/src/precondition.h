// Contract checks of the printout parser. A failed check is a caller's
// fault: it is reported on the standard error stream and the process ends.
#pragma once

class Precondition {
public:
  static Precondition* instance();
  virtual ~Precondition();
  // Writes "<module> line <line>: Failed precondition '<expression>'" and aborts.
  virtual void report(const char* expression, const char* module, int line);

protected:
  Precondition();
};

// The module name is the source file's base name.
const char* APDI_ModuleName(const char* file);

#define APDI_REQUIRE(condition)                                                       \
  ((condition) ? (void)0                                                             \
               : Precondition::instance()->report(#condition, APDI_ModuleName(__FILE__), \
                                                  __LINE__))
