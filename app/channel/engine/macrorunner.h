// What a channel asks of the macro that waits for its text. Macros come
// later: until then the base is the program's answer, with no macro waiting.
#pragma once

class TMacroRunner {
 public:
  virtual ~TMacroRunner() {}

  // The channel's macro wait text is dropped.
  virtual void DropWaitText() {}
  // The channel's macro wait timer ran out.
  virtual void WaitTimedOut() {}
};
