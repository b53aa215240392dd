// The frame's editor side of the command-file windows: the transmission
// of a window's view, the channel's fonts and colours for its windows, a
// dropped file, and the find, replace, bookmark and print dialogs.
#pragma once

#include "cmdfileviews.h"

class TEditorCmdFiles : public TCmdFileViews {
 public:
  // ---- a transmission from a window (frametransmitviews.cpp)
  TViewWin* PrepareTransmitView(const char* path, int channel, int firstLine, int paused, int* lines) override;
  TViewWin* PrepareTransmitView(TCFWin* window, int channel, int firstLine, int paused, int* lines) override;
  void BeginTransmitRange(TViewWin* view, int first, int last) override;
  int NextTransmitLine(TViewWin* view, std::string& out) override;
  int PeekTransmitLine(TViewWin* view, char* buffer) override;
  int LastTransmitLine(TViewWin* view, char* buffer) override;
  void SetNextTransmitLine(TViewWin* view, int line) override;
  int TransmitLineAt(TViewWin* view, int line, std::string& out) override;
  int BookmarksAtLine(TViewWin* view, int line) override;
  void SetTransmitMark(TViewWin* view, int kind) override;
  void MoveViewToChannel(TViewWin* view, int channel) override;
  int ShowTransmitLine(TViewWin* view, int line) override;
  void ResumeRange(TViewWin* view, int& last, int& next) override;
  int IsTransmittingInWindow(const char* path) override;

  // ---- the channel's windows
  void ChannelFontChanged(int channel, HFONT font) override;
  void ChannelColoursChanged(int channel) override;
  void TakeDisplayOption(TViewWin* view, WPARAM option) override;
  void OpenFile(const char* path) override;

  // ---- the frame's
  // Asks for a file and inserts it at the caret of the active window.
  int ImportBlock() override;
  // The Window menu's command-file window n (1-based), as the menu lists
  // them; 0 when there is none.
  int ActivateListed(int n) override;
  // The find and replace dialogs for the frame's active document window.
  int Find() override;
  int Replace() override;
  // The Bookmarks dialog; setting only for a channel or command-file window.
  int Bookmark() override;
  // The print dialog for the active document window.
  int Print() override;
};
