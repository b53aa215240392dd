// The printing of a channel's received lines as they come (echo printing).
// The base answers as a program that prints nothing and so refuses
// nothing; the program's is the frame's echo printer.
#pragma once

class TEchoPrinter {
 public:
  virtual ~TEchoPrinter() {}

  // A complete line of the channel, printed when its output is the one being
  // printed; 0 when the printer refused it.
  virtual int PrintLine(int channel, const char* line) { return 1; }
  // The refused line waits for the transmission's resume.
  virtual void KeepLine(const char* line) {}
  // A transmission of the channel resumes: the kept line goes again; 0 when
  // the printer refused it again.
  virtual int PrintAgain(int channel) { return 1; }
  // The transmission ended: the kept line is dropped.
  virtual void DropKeptLine() {}
  // The frame tells the operator why the printer refused.
  virtual void ReportPrintError() {}

  // ---- the frame's
  virtual int Toggle() { return 1; }
  virtual int Set(int on) { return 1; }
  // Compares the printout of a channel with its output.
  virtual void ComparePrintout(int channel) {}
};
