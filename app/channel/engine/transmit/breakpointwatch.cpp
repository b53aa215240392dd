// Received-text breakpoints and the traffic setup's auto-reset ones.
#include "breakpointwatch.h"

#include <string.h>

#include "sounds.h"
#include "traffic.h"
#include "transmitdriver.h"

// Pauses a running transmission when a received line contains a breakpoint's text, and forgets
// one-shot breakpoints once they have fired. A transmission works on its own list, separate from
// the breakpoints kept in the traffic setup, so an auto-reset entry has to go from both.
// BreakpointReset handles the setup's side and marks it changed; whoever saw the breakpoint fire
// erases the working entry afterwards.
int TBreakpointWatch::CheckReceiveBreakpoint(const char* line) {
  if (!s.transmissionState || breaks.disabled || !line) return 0;
  for (size_t i = 0; i < breaks.list.size(); ++i)
    if (const auto& b = breaks.list[i]; b.kind == TTransmitBreaks::ReceiveText && !b.command.empty() &&
                                        strstr(line, b.command.c_str())) {
      if (b.autoReset) {
        // The setup's copy goes first, because b refers into the list that the erase changes.
        BreakpointReset(b);
        breaks.list.erase(breaks.list.begin() + i);
      }
      if (breaks.beepBreakpoint) PlayBreakpointSound();
      driver.Dialog().UpdateTransmitDlg(6, 0, "Paused (received text breakpoint)");
      return 1;
    }
  return 0;
}

void TBreakpointWatch::BreakpointReset(const TTransmitBreaks::Break& fired) {
  if (!s.trafficSetup) return;
  auto& list = s.trafficSetup->breakpoints;
  for (size_t i = 0; i < list.size(); ++i) {
    const TTrafficBreakpoint& b = list[i];
    bool same = b.autoReset && b.file == fired.file && b.text == fired.command &&
                ((fired.kind == TTransmitBreaks::Line && b.type == TTrafficBreakpoint::Line && b.value == fired.line) ||
                 (fired.kind == TTransmitBreaks::ReceiveText && b.type == TTrafficBreakpoint::Text) ||
                 (fired.kind == TTransmitBreaks::EndOfFile && b.type == TTrafficBreakpoint::EndOfFile));
    if (same) {
      list.erase(list.begin() + i);
      s.trafficSetup->breakpointsChanged = 1;
      return;
    }
  }
}
