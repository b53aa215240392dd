// The output pane's lines apart from the view that shows them: received
// and echoed text into the displayed document under its line limit, the
// reply document for the automation clients, the terminal caret's place,
// and the search for the file of a diverted printout.
#pragma once

#include <windows.h>

#include "document.h"

// What the output pane needs of its channel window.
class TPaneChannel {
 public:
  virtual ~TPaneChannel() {}
  // The message window's references to this channel's output move up.
  virtual void OutputLinesDropped(int count) = 0;
  // Printout kind of a line as the target driver classes it (1: header).
  virtual int PrintoutKind(const char* line) = 0;
  // The name of the last command sent on the channel.
  virtual const char* LastCommandName() = 0;
  // The diverted-printout file of a header line and command name, with
  // the counter field "00".
  virtual int DivertedFileName(const char* header, const char* command, char* path, int size) = 0;
  // The target type of the channel (12: a command line with cursor keys).
  virtual int TargetType() = 0;
  // One character to the host, as typed.
  virtual void TypeChar(char c) = 0;
  // Command 368: the focus goes to the input pane.
  virtual void FocusInput() = 0;
  // The attribute words of a line of the channel's VT100 screen: 1 when the
  // line lies on the screen in VT100 mode.
  virtual int Vt100LineAttrs(const char* text, int line, DWORD* words, int capacity) { return 0; }
  // The status bar's scroll percentage and data-received mark.
  virtual void ShowScrollPercent(int percent) {}
  virtual void ClearDataReceived() {}
};

class TShowLines {
 public:
  // Line kinds that never reach the reply document.
  enum { KindHeader = 1, KindMessage = 4 };
  enum { DefaultMaxLines = 5000 };
  // Line flags of diverted printouts.
  enum { PrintoutFlags = 0x08 | 0x10 };

  TShowLines(TDocument* shown, TPaneChannel* channel, int maxLines);
  ~TShowLines();

  // Adds text; returns the number of lines dropped at the top (0 or 1).
  int PutLine(const char* text, int kind, int complete, int insertBeforeLast, DWORD flags);
  // Returns the number of oldest lines dropped.
  int SetMaxLines(int count);
  int MaxLines() const { return maxLines; }
  int LastLineComplete() const { return lastLineComplete; }
  void MarkLastLineComplete() { lastLineComplete = 1; }

  TDocument* ReplyDocument() { return &reply; }
  int ReplyLineCount() const { return replyLines; }
  void ClearReplyDocument();

  void SetTerminalCaret(int column, int line) {
    caretColumn = column;
    caretLine = line;
  }
  int CaretColumn() const { return caretColumn; }
  int CaretLine() const { return caretLine; }
  int ReadingLine() const { return readingLine; }
  void SetReadingLine(int line) { readingLine = line; }

  // The file into which the printout around the line was diverted.
  int FindDivertedPrintoutFile(int line, char* buffer, int size = MAX_PATH);

 private:
  TShowLines(const TShowLines&) = delete;
  TShowLines& operator=(const TShowLines&) = delete;

  TDocument* shown;
  TPaneChannel* channel;
  TDocument reply;
  int replyLines;
  int maxLines;
  int lastLineComplete;
  int caretColumn, caretLine;
  int readingLine;
};
