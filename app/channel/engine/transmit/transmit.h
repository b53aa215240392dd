// One level of a running command-file transmission: a file (or the range
// of a command-file window) read line by line, the levels of included
// files stacked above it, breakpoints checked before each command and the
// labels of the level.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

class TTransmitDriver;
class TViewWin;
class TCFWin;

// A label of a transmission level, newest first in the level's list.
struct TScriptLabel {
  int channel = 0;
  int line = 0;
  long position = 0;
  int pending = 0;
  std::string name;
};

// The breakpoints and pause switches of a channel's traffic setup that a
// transmission reads.
struct TTransmitBreaks {
  enum { Line = 1, Command = 2, EndOfFile = 3, Bookmark = 4, ReceiveText = 5 };
  struct Break {
    int kind = Line;
    std::string file;     // empty: every file
    int line = 0;         // 0-based line index (Line), bookmark number (Bookmark)
    std::string command;  // the command word (Command), the text (ReceiveText)
    int autoReset = 0;
  };
  int singleStep = 0;
  int disabled = 0;
  int beepBreakpoint = 0;
  // The traffic switches of a transmission besides the road's.
  int doComments = 0;
  int pauseScript = 0;
  int beepReady = 0;
  std::vector<Break> list;
};

// The deadline of a delay: a day number that counts the midnights the
// program has watched, and a time of day.
struct TDeadline {
  int day = 0, hour = 0, minute = 0, second = 0;
  long remaining = 0;
  // Seconds from the deadline to now, negative while it lies ahead.
  long Remaining();
  long SetFromNow(long seconds);
  long SetTimeOfDay(int h, int m, int s);
  // The local time; tests put their own clock in.
  static void (*Clock)(SYSTEMTIME* now);
  // Reads the clock and counts a midnight when the hour went back.
  static void Now(int* day, SYSTEMTIME* now);
};

class TTransmitState {
 public:
  enum { Window = 1, File = 2, Include = 3 };
  enum { BufferSize = 2000, MaxDepth = 16 };

  TTransmitState(TTransmitDriver* driver, TTransmitState* outer);
  ~TTransmitState();

  // 0, 49 when the first line lies beyond the end, or an open error.
  int StartFile(const char* path, int firstLine, const char* displayName);
  int StartView(TViewWin* view, int first, int last);
  // The new innermost level, or this one with the error in *result.
  TTransmitState* StartInclude(const char* path, int firstLine, int* result, const char* displayName);
  // 1 with the next command in buffer (BufferSize characters), 0 at the end.
  int GetNextLine(char* buffer);
  int CheckBreakpoints(const char* command, int count);
  int TakePendingPause();
  void ReportSkipped();
  // Ends this level and frees it; the outer level or null.
  TTransmitState* EndLevel(int* goOn);
  int ResumeAfterInclude(int endOfFile);
  void Stop();
  void StopReading(int report);
  void SkipToLine(int line);
  int PeekNextLine(char* buffer);
  int GetLastLine(char* buffer);
  void SetViewMark(int kind);
  void ReportStarted(int counting);
  void ReportToMessageWindow(int code);
  void MarkErrorExcepted(int value);
  void ReportError(const char* message);
  int IsDialogPaused() const;
  // The levels go to another channel's driver.
  void MoveTo(TTransmitDriver* to);
  int OnFileOpenedInWindow(TCFWin* window, const char* path);
  int SwitchToWindow(TCFWin* window, int innermost);

  // Labels.
  int RegisterLabel(const char* name, int line, long position, int pending);
  int DefineLabel(const char* name, int pending);
  // The label's line, or -1 when it cannot be found.
  int JumpToLabel(const char* name);
  int SearchLabelInFile(const char* name);
  // The same over the lines of the level's view.
  int SearchLabelInView(const char* name);
  void RemoveLoopLabel(char kind);
  void RemoveEndWhileLabels();
  void FreeLabels() { labels.clear(); }
  const std::vector<TScriptLabel>& Labels() const { return labels; }

  TTransmitState* Outer() const { return outer; }
  int SourceKind() const { return source; }
  const char* FileName() const { return fileName.c_str(); }
  const char* DisplayName() const { return displayName.c_str(); }
  int CurrentLine() const { return currentLine; }
  // The jump of the last skip (the message window's target line).
  int LinesAdvanced() const { return linesAdvanced; }
  int StartLine() const { return startLine; }
  long Position() const { return currentPos; }
  long Length() const { return length; }
  int Depth() const { return depth; }
  const char* PendingPause() const { return pendingPause.c_str(); }
  void DropPendingPause() { pendingPause.clear(); }
  // The command-file window's view the level reads; null for a file.
  TViewWin* View() const { return view; }
  int Started() const { return started; }

 private:
  // One physical line into out (no line end); 1 read, 0 end, -1 error.
  int ReadPhysical(std::string& out);
  TTransmitBreaks* Breaks() const;
  // The look-ahead over lines read one by one (1 read, 0 end, -1 error):
  // the label's line, -1 when not found, -2 on a read error.
  int SearchLabelIn(const char* name, const std::function<int(std::string&)>& read, const std::function<long()>& tell);

  TTransmitState* outer;
  TTransmitDriver* driver;
  int channel;
  std::string fileName;
  std::string displayName;
  int source = 0;
  TViewWin* view = nullptr;
  FILE* file = nullptr;
  long startPos = 0;
  long currentPos = 0;
  long length = 0;
  int startLine = 0;
  int currentLine = 0;
  int linesToAdvance = 0;
  int linesAdvanced = 0;
  std::vector<TScriptLabel> labels;
  int depth;
  std::string pendingPause;
  int started = 0;
};

// Reads one line of at most size - 1 characters, its line end dropped.
// 1 read, 0 at the end of the file, -1 on an error.
int ReadTextLine(FILE* file, std::string& line, int size);
