// What a channel asks of the macro that waits for its text. The base
// answers with no macro waiting; the program's is the frame's macro runner.
#pragma once

class TMacroRunner {
 public:
  virtual ~TMacroRunner() {}

  // The channel's macro wait text is dropped.
  virtual void DropWaitText() {}
  // The channel's macro wait timer ran out.
  virtual void WaitTimedOut() {}

  // ---- the frame's
  // Runs the macro file (a name, a path, or a quoted path with arguments);
  // non-zero when it started. A macro is taken as started, as a tool that
  // runs one expects.
  virtual int RunMacro(const char* file) { return 1; }
  virtual int IsRunning() { return 0; }
  // Stops the running macro; the reason is shown when given.
  virtual int Stop(const char* reason) { return 1; }
  // Goes on with a macro that waited for the frame.
  virtual int Continue() { return 1; }
  // Asks for a macro file and runs it.
  virtual int ChooseAndRun() { return 1; }
  // The title stored in a macro file; 0 when it has none or cannot be read.
  virtual int MacroTitle(const char* file, char* title, int size) { return 0; }
};
