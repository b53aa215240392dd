// The printing of a channel's received lines as they come (echo printing).
// The printer comes later: until then the base is the program's answer,
// which prints nothing.
#pragma once

class TEchoPrinter {
 public:
  virtual ~TEchoPrinter() {}

  virtual void PrintLine(const char* line) {}
  // A transmission resumes: the line kept after a print failure goes again.
  virtual void PrintAgain() {}
  // The transmission ended: the kept line is dropped.
  virtual void DropKeptLine() {}
};
