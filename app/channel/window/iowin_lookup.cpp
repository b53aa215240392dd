// The channel window's own members that other windows and the frame ask
// for: the output pane's documents and selection, the driver's
// capabilities, texts given to the active pane, line breakpoints set from a
// command-file window, and the splitter's cursors.
#include <string>
#include <vector>

#include "iowin.h"
#include "tabline.h"
#include "traffic.h"

HCURSOR TIOWin::sizeCursor = nullptr;
HCURSOR TIOWin::arrowCursor = nullptr;

void TIOWin::LoadChannelCursors() {
  if (!sizeCursor) sizeCursor = LoadCursorA(nullptr, (LPCSTR)IDC_SIZENS);
  if (!arrowCursor) arrowCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
}

TDocument* TIOWin::GetOutputDocument() { return output ? output->GetReplyDocument() : nullptr; }

void TIOWin::ClearOutput() {
  if (output && output->Handle()) SendMessageA(output->Handle(), WM_COMMAND, 4099, 0);
}

int TIOWin::CopySelectionToInput() {
  if (!output || !input || !output->BlockActive()) return 0;
  POINT first, last;
  output->GetBlockRange(&first, &last);
  TDocument* document = output->GetDocument();
  if (!document) return 0;
  std::vector<std::string> lines;
  char line[TTabLine::Size + 1];
  for (int n = first.y; n <= last.y && n < document->GetLineCount(); ++n) {
    line[0] = 0;
    document->GetLineText(n, line);
    lines.push_back(line);
  }
  return input->AddHistoryLines(lines);
}

int TIOWin::InsertText(const char* text) {
  if (activePane == PaneInput && input) return input->InsertText(text);
  return 1;
}

int TIOWin::AddBreakpoint(TMdiWin* window, const char* file, int line) {
  TTrafficSetup* setup = channelTraffic.GetTrafficSetup();
  if (!setup || !setup->ToggleLineBreakpoint(file, line)) return 0;
  if (TViewWin* view = window ? window->GetActiveView() : nullptr)
    if (view->Handle()) view->InvalidateLines(line, 1);
  setup->SaveBreakpoints(channelTraffic.GetSetupOwner(channelTraffic.UsesCommonTraffic()));
  // The transmission reads its own copy of the breakpoints.
  channelTraffic.ApplyTrafficToRoad();
  return 1;
}
