// The transmission as sending, receiving and the @-commands reach it,
// answered by the driver and its parts.
#pragma once

#include "engineparts.h"
#include "transmitdriver.h"

// Passes each call straight to the transmit driver or to one of three parts fetched from it: the
// error pause, the breakpoint watch and the dialog. Callers therefore depend on the TTransmitHooks
// interface and not on which part does the work. Arguments and results go through unchanged, and
// no state is kept but the driver reference, so the driver must outlive this object.
class TDriverHooks : public TTransmitHooks {
 public:
  explicit TDriverHooks(TTransmitDriver& driver) : driver(driver) {}

  void RaiseError(const char* cause, unsigned flags) override { driver.ErrorPause().RaiseError(cause, flags); }
  int ErrorDetected(const char* line, unsigned flags) override {
    return driver.ErrorPause().ErrorDetected(line, flags);
  }
  int TakeErrorPause() override { return driver.ErrorPause().TakeErrorPause(); }
  void RequestPause(const char* reason) override { driver.ErrorPause().RequestPause(reason); }
  void ContinueAtPrompt() override { driver.ContinueAtPrompt(); }
  int AutoTransmit(int requireConnection) override { return driver.AutoTransmit(requireConnection); }
  int CheckReceiveBreakpoint(const char* line) override { return driver.BreakWatch().CheckReceiveBreakpoint(line); }
  void UpdateTransmitDlg(int event, int value, const char* message) override {
    driver.Dialog().UpdateTransmitDlg(event, value, message);
  }
  TTransmitState* Transmission() const override { return driver.Transmission(); }
  // Hands out the watch's own list, so a change made through this reference holds for the next
  // breakpoint check.
  TTransmitBreaks& Breakpoints() override { return driver.BreakWatch().Breakpoints(); }
  void NoteTransmitMessage(const char* text) override { driver.Dialog().NoteTransmitMessage(text); }
  int IncludeFile(const char* path, int firstLine, int individually, const char* display) override {
    return driver.IncludeFile(path, firstLine, individually, display);
  }
  int IsTransmittingFile(const char* path) override { return driver.IsTransmittingFile(path); }

 private:
  TTransmitDriver& driver;
};
