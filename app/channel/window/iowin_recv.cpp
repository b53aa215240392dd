// The channel window's side of receiving: the engine's forwards, the
// terminal output of target type 12 and what receiving asks of the panes.
#include <ctype.h>
#include <string.h>

#include "iowin.h"
#include "mmltext.h"
#include "prefs.h"
#include "pxtrace.h"

// ------------------------------------------------------------ the engine

int TIOWin::RoadTargetType() const { return engine.receive.TargetType(); }

int TIOWin::Receive() { return engine.receive.Receive(); }

void TIOWin::RaiseError(const char* cause, unsigned flags) { engine.transmit.ErrorPause().RaiseError(cause, flags); }

// ---------------------------------------------------- terminal output (12)

void TIOWin::TerminalOutput(std::string& text) {
  // The pane's last line is written at a caret; escape sequences move it.
  if (output) output->ShowPutLines();
  TQvDocument* doc = output ? output->GetDocument() : nullptr;
  std::string line;
  int lineIndex = 0;
  if (doc) {
    int count = doc->GetLineCount();
    if (count == 0) {
      output->AppendLine("");
      count = 1;
    }
    lineIndex = count - 1;
    char buffer[4096];
    buffer[0] = 0;
    int got = doc->GetLineText(lineIndex, buffer) ? (int)strlen(buffer) : 0;
    line.assign(buffer, got > LineSize ? LineSize : got);
  }
  size_t caret = line.size();
  static int lastCount = 1;
  size_t i = 0;
  auto flush = [&]() {
    if (doc) doc->SetLine(lineIndex, line.c_str());
  };
  while (i < text.size()) {
    unsigned char c = (unsigned char)text[i];
    if (c == 27) {
      if (i + 1 >= text.size()) break;
      if (text[i + 1] != '[') break;
      size_t j = i + 2;
      int count = 0;
      bool digits = false;
      while (j < text.size() && isdigit((unsigned char)text[j]) && count < 10000) {
        count = count * 10 + (text[j] - '0');
        digits = true;
        ++j;
      }
      if (j >= text.size()) break;
      if (!digits) count = lastCount;
      lastCount = count;
      char final = text[j];
      if (final == 'C') {
        caret += count;
        if (caret > LineSize) caret = LineSize;
        if (line.size() < caret) line.resize(caret, ' ');
      } else if (final == 'D') {
        caret = caret > (size_t)count ? caret - count : 0;
      } else if (final == 'A' || final == 'B' || final == 'm') {
      } else {
        break;
      }
      i = j + 1;
    } else if (c == 8) {
      if (caret) --caret;
      ++i;
    } else if (c == '\r') {
      flush();
      if (output) output->AppendLine("");
      ++lineIndex;
      line.clear();
      caret = 0;
      ++i;
      if (i < text.size() && text[i] == '\n') ++i;
    } else if (c == '\t') {
      size_t stop = (caret / 8 + 1) * 8;
      if (stop > LineSize) stop = LineSize;
      if (line.size() < stop) line.resize(stop, ' ');
      caret = stop;
      ++i;
    } else {
      if (c >= 32 && caret < LineSize) {
        if (caret < line.size())
          line[caret] = (char)c;
        else
          line += (char)c;
        ++caret;
      }
      ++i;
    }
  }
  flush();
  if (output) output->Invalidate();
  // What is left stays for the next chunk.
  text.erase(0, i);
}

// -------------------------------------------------------------- the view

void TIOWin::DropPartialLine() {
  if (output) output->DropPartialLine();
}

int TIOWin::OutputHasFocus() {
  // The pane's own record of its focus messages: asked on every read, and
  // asking the system costs a round trip to it.
  return output && output->Handle() && output->ViewHasFocus();
}

void TIOWin::SetHiddenInput(int on) {
  if (input) input->SetHiddenInput(on);
  engine.send.SetTypingHidden(on);
}

int TIOWin::IsPromptChar(int c) const { return ::IsPromptChar(c, engine.receive.TargetType()); }

int TIOWin::OutputCanTake() {
  // A pane nobody sees paints nothing, and takes text at once.
  // A minimised one gets no paint either.
  HWND pane = output ? output->Handle() : nullptr;
  HWND frameWindow = host.FrameWindow();
  if (!pane || !IsWindowVisible(pane) || (hWnd && ::IsIconic(hWnd)) || (frameWindow && ::IsIconic(frameWindow)))
    return 1;
  return output->IsPaintDone();
}
