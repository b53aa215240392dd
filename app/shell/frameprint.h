// The frame's echo printer: the echo channel's received lines go to the
// echo job; a refused line waits for the transmission's resume.
#pragma once

#include "echoprinter.h"

class TFrameEchoPrinter : public TEchoPrinter {
 public:
  int PrintLine(int channel, const char* line) override;
  void KeepLine(const char* line) override;
  int PrintAgain(int channel) override;
  void DropKeptLine() override;
  void ReportPrintError() override;
  int Toggle() override;
  int Set(int on) override;

 private:
  // The error of the last refused line, until it is reported.
  int refusal = 0;
};
