// The command-file windows as a channel and the frame meet them: a
// transmission that reads a window's view (its range, lines, marks and
// bookmarks), the fonts and colours the channel hands its windows, the
// display option of the views, the file a drop opens in a window, and the
// frame's commands of the windows. The base answers as a program without
// windows, where a view gives no line and takes nothing, a transmission
// reads its file, and a command is taken as done; the frame's editor side
// is the program's one.
#pragma once

#include <windows.h>

#include <string>

class TCFWin;
class TViewWin;

class TCmdFileViews {
 public:
  // The kinds of a view's transmit mark.
  enum { MarkRunning = 3, MarkPaused = 6, MarkEnded = 10 };

  virtual ~TCmdFileViews() {}

  // ---- a transmission from a window
  // The view of the window that shows the file, bound to the channel and
  // prepared to be transmitted from that line (0-based), with the number of
  // its lines; null: the file is read from disk.
  virtual TViewWin* PrepareTransmitView(const char* path, int channel, int firstLine, int paused, int* lines) {
    return nullptr;
  }
  // The same for a window that opened the file while it is transmitted;
  // null: the level goes on reading the file.
  virtual TViewWin* PrepareTransmitView(TCFWin* window, int channel, int firstLine, int paused, int* lines) {
    return nullptr;
  }
  virtual void BeginTransmitRange(TViewWin* view, int first, int last) {}
  // The view's next line to transmit in out; 0 at the end.
  virtual int NextTransmitLine(TViewWin* view, std::string& out) { return 0; }
  // The next line without taking it; 0 when none.
  virtual int PeekTransmitLine(TViewWin* view, char* buffer) { return 0; }
  // The line transmitted last; 0 when none.
  virtual int LastTransmitLine(TViewWin* view, char* buffer) { return 0; }
  virtual void SetNextTransmitLine(TViewWin* view, int line) {}
  // A line of the view's range by its index, for a look-ahead; 0 beyond
  // the range.
  virtual int TransmitLineAt(TViewWin* view, int line, std::string& out) { return 0; }
  // Bit n for each of the view's bookmarks 1 to 9 on the line.
  virtual int BookmarksAtLine(TViewWin* view, int line) { return 0; }
  virtual void SetTransmitMark(TViewWin* view, int kind) {}
  virtual void MoveViewToChannel(TViewWin* view, int channel) {}
  // The caret moved to the line and the line selected; 1 when a line
  // breakpoint sits on it.
  virtual int ShowTransmitLine(TViewWin* view, int line) { return 0; }
  // The last line the resume question allows and the line it offers
  // (1-based).
  virtual void ResumeRange(TViewWin* view, int& last, int& next) {}
  // Whether a command-file window shows the file and transmits it.
  virtual int IsTransmittingInWindow(const char* path) { return 0; }

  // ---- the channel's windows
  virtual void ChannelFontChanged(int channel, HFONT font) {}
  virtual void ChannelColoursChanged(int channel) {}
  // A view's display option (message 1538).
  virtual void TakeDisplayOption(TViewWin* view, WPARAM option) {}
  // A dropped file opens in a command-file window.
  virtual void OpenFile(const char* path) {}

  // ---- the frame's
  virtual int Print() { return 1; }
  virtual int ImportBlock() { return 1; }
  virtual int SaveAll() { return 1; }
  virtual int SquareBlocks() { return 1; }
  // The find and replace dialogs; 1 when a search is to run.
  virtual int Find() { return 1; }
  virtual int Replace() { return 1; }
  virtual int Bookmark() { return 1; }
  // Activates the listed command-file window n of the Window menu.
  virtual int ActivateListed(int n) { return 1; }
  // The active child shows it is busy (1) or no longer (0).
  virtual void Busy(int on) {}
  virtual void WriteBackups() {}
  // Sends a text on the channel, or inserts it into its input pane.
  virtual int SendOrInsert(int channel, int mode, int flags, const char* text) { return 1; }
  // The children lay themselves out again after the frame was sized.
  virtual int RefreshChildren() { return 1; }
  // Fits the active child to a resized frame.
  virtual void FitActiveChild() {}
};
