// The macro interpreter as the frame, its tools, its buttons and its drops
// reach it. It comes later; until then a macro is taken and nothing runs.
#pragma once

class TMacroRunner {
 public:
  virtual ~TMacroRunner() {}
  // Runs the macro file (a name, a path, or a quoted path with arguments);
  // non-zero when it started.
  virtual int RunMacro(const char* file) = 0;
  virtual int IsRunning() = 0;
  // Stops the running macro; the reason is shown when given.
  virtual int Stop(const char* reason) = 0;
  // Goes on with a macro that waited for the frame.
  virtual int Continue() = 0;
  // Asks for a macro file and runs it.
  virtual int ChooseAndRun() = 0;
};
