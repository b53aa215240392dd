// The channel window's side of receiving: the engine's forwards, the
// terminal output of target type 12 and what receiving asks of the panes.
#include <ctype.h>
#include <stdarg.h>
#include <string.h>

#include "iowin.h"
#include "mmltext.h"
#include "prefs.h"
#include "detailtrace.h"
#include "pxtrace.h"
#include "quiskwin.h"

// ------------------------------------------------------------- word lists

int TIOWin::EndsWithAny(const char* line, int list) { return engine.receive.EndsWithAny(line, list); }

const char* TIOWin::MatchWordList(const char* line, int list) { return engine.receive.MatchWordList(line, list); }

int TIOWin::IsPromptLine(const char* line, int* sub) { return engine.receive.IsPromptLine(line, sub); }

int TIOWin::LineTypeOf(const char* line) { return engine.receive.LineTypeOf(line); }

int TIOWin::RoadTargetType() const { return engine.receive.TargetType(); }

void TIOWin::LinkRelease() { engine.receive.LinkRelease(); }

// ---------------------------------------------------------------- reading

int TIOWin::Receive() { return engine.receive.Receive(); }

void TIOWin::CheckPendingPrompt() { engine.receive.CheckPendingPrompt(); }

// --------------------------------------------------------- line assembly

void TIOWin::ResetAssembly() { engine.receive.ResetAssembly(); }

void TIOWin::AssembleLines(const char* data, int length) { engine.receive.AssembleLines(data, length); }

void TIOWin::ProcessPartial(bool lineEnd, bool full) { engine.receive.ProcessPartial(lineEnd, full); }

void TIOWin::DeliverLine(const char* line, int complete) { engine.receive.DeliverLine(line, complete); }

void TIOWin::ConnectionLostCheck(int lineType) { engine.receive.ConnectionLostCheck(lineType); }

void TIOWin::BusyRetry() { engine.receive.BusyRetry(); }

// Records the cause and marks an error as due, then either acts at once or postpones the decision.
// WriteLine passes flags 0, which go straight to ErrorDetected.
void TIOWin::RaiseError(const char* cause, unsigned flags) {
  errorCause = cause ? cause : "";
  stateFlags |= CHS_ERROR_DUE;
  DetailTrace("#%d: error: %s", number, errorCause.c_str());
  // An excepted command waits for the reply's fault code to decide.
  if ((flags & 7) == 4 && LookUpException()) {
    stateFlags = (stateFlags & ~(unsigned)CHS_ERROR_PAUSE) | CHS_FAULT_LOOKUP;
    return;
  }
  ErrorDetected(nullptr, flags & ~4u);
}

// ---------------------------------------------------------------- replies

int TIOWin::MarkReply(int lineType) { return engine.receive.MarkReply(lineType); }

int TIOWin::ReplyDone() { return engine.receive.ReplyDone(); }

void TIOWin::PromptFound(const char* prompt) { engine.receive.PromptFound(prompt); }

// ---------------------------------------------------- terminal output (12)

void TIOWin::TerminalOutput(std::string& text) {
  // The pane's last line is written at a caret; escape sequences move it.
  TQvDocument* doc = output ? output->GetDocument() : nullptr;
  std::string line;
  int lineIndex = 0;
  // Without a pane the text is still worked through and consumed, just not shown. An empty
  // document first gets a line, so that lineIndex cannot become -1.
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
  // The caret is an offset into the line, and at line.size() new characters are appended. It
  // starts at the end of the line already shown.
  size_t caret = line.size();
  // Kept between calls: a sequence without digits repeats the last count, so ESC[5D followed by
  // ESC[D moves left five places twice.
  static int lastCount = 1;
  size_t i = 0;
  // Edits are made in the local copy and written back here, which has to happen before line moves
  // on to another row.
  auto flush = [&]() {
    if (doc) doc->SetLine(lineIndex, line.c_str());
  };
  while (i < text.size()) {
    unsigned char c = (unsigned char)text[i];
    if (c == 27) {
      // Leaving the loop with i still on the escape character keeps an unfinished sequence in
      // text, to be read again from its start.
      if (i + 1 >= text.size()) break;
      if (text[i + 1] != '[') break;
      size_t j = i + 2;
      int count = 0;
      bool digits = false;
      // The limit keeps count from overflowing; the largest value it can reach is 9999 * 10 + 9 =
      // 99999.
      while (j < text.size() && isdigit((unsigned char)text[j]) && count < 10000) {
        count = count * 10 + (text[j] - '0');
        digits = true;
        ++j;
      }
      if (j >= text.size()) break;
      if (!digits) count = lastCount;
      // Set only once the final letter is there, so rereading a split sequence does not depend on
      // its first half.
      lastCount = count;
      char final = text[j];
      // C moves right and D left; A, B and m are consumed without any effect.
      if (final == 'C') {
        caret += count;
        if (caret > LineSize) caret = LineSize;
        // Padding keeps the caret from lying beyond the text. With "AB" and the caret at 2, ESC[3C
        // moves it to 5 and adds three blanks.
        if (line.size() < caret) line.resize(caret, ' ');
      } else if (final == 'D') {
        caret = caret > (size_t)count ? caret - count : 0;
      } else if (final == 'A' || final == 'B' || final == 'm') {
      } else {
        break;
      }
      i = j + 1;
    } else if (c == 8) {
      // Backspace moves the caret without erasing; the next character overwrites.
      if (caret) --caret;
      ++i;
    } else if (c == '\r') {
      // The finished row is stored before the new one is appended, since flush writes to
      // lineIndex.
      flush();
      if (output) output->AppendLine("");
      ++lineIndex;
      line.clear();
      caret = 0;
      ++i;
      // A line feed directly after the return belongs to it. One that arrives in the next chunk is
      // skipped below as a control character.
      if (i < text.size() && text[i] == '\n') ++i;
    } else if (c == '\t') {
      // Tab stops lie every 8 columns, so a caret at 3 goes to 8 and one at 8 goes to 16. Existing
      // text under the way is kept.
      size_t stop = (caret / 8 + 1) * 8;
      if (stop > LineSize) stop = LineSize;
      if (line.size() < stop) line.resize(stop, ' ');
      caret = stop;
      ++i;
    } else {
      // Other control characters and anything past LineSize are dropped, but i still advances.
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
  HWND outputHandle = output ? output->Handle() : nullptr;
  // The handle is tested first, because GetFocus can return null and would otherwise match a pane
  // without a window.
  return outputHandle && GetFocus() == outputHandle;
}

void TIOWin::SetHiddenInput(int on) {
  if (input) input->SetHiddenInput(on);
}
