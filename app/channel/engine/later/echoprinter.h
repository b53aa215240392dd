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

  // ---- the frame's
  virtual int Toggle() { return 1; }
  virtual int Set(int on) { return 1; }
  // Compares the printout of a channel with its output.
  virtual void ComparePrintout(int channel) {}
};
