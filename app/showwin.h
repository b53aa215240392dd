// The output pane of a channel window: a read-only view of what the
// channel received and echoed, with the terminal caret.
#pragma once

#include "showlines.h"
#include "viewwin.h"

class TShowWin : public TViewWin {
 public:
  enum { OutputId = 4066, TargetHexoNcli = 12, FocusInputCommand = 368 };

  TShowWin(TMdiWin* owner, TPaneChannel* channel, int channelNumber, int maxLines);
  ~TShowWin() override;

  int Key(TMsg& msg) override;
  int GetTitle(char* buffer, int size) override;

  int PutLine(const char* text, int kind, int complete, int insertBeforeLast, DWORD flags);
  void SetMaxLines(int count);
  int MaxLines() const { return lines.MaxLines(); }
  TDocument* GetReplyDocument() { return lines.ReplyDocument(); }
  void ClearReplyDocument() { lines.ClearReplyDocument(); }
  int FindDivertedPrintoutFile(char* buffer);

  void ShowTerminalCaret();
  void HideTerminalCaret();
  void SetTerminalCaret(int column, int line);
  void MoveTerminalCaret(int columns, int lineCount);
  int TerminalCaretShown() const { return caretState != 0; }
  int TerminalCaretColumn() const { return lines.CaretColumn(); }
  int TerminalCaretLine() const { return lines.CaretLine(); }
  int ScrollPercent() const;
  void SetFocusHold(int hold) { focusHold = hold; }
  int GetFocusHold() const { return focusHold; }

  // The key sequence a type-12 target gets for a key of the output pane,
  // or null.
  static const char* CommandLineKey(int virtualKey);

 private:
  void PlaceSystemCaret();

  TPaneChannel* channel;
  int number;
  TShowLines lines;
  int focusHold;
  int caretState;
};
