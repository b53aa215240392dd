// The completion list of an edit view: a small pop-up list of the command
// codes the view's channel knows, with the one that starts like the typed
// command selected.
#pragma once

#include <windows.h>

#include <string>

#include "pxwnd.h"

class TEditWin;

// The command code of a command text, upper-cased: up to a tab, ':', ';'
// or the end; one blank or '_' between letters or digits joins two words
// (a blank is kept only then, a second joint ends the code).
std::string GetMmlCommandCode(const char* text);
// A finished command put in place of an old line: the command up to its
// first ';' outside double quotes, followed by what the old line held after
// its first ';' or, without one, by a "!" comment that ends its command
// (with the blanks before it), when the whole stays below 2000 characters.
// A command without ';' stands alone.
std::string SplitMmlCommand(const char* oldLine, const char* command);

class TSenseList : public TWin {
 public:
  enum { ListId = 3967, WindowId = 3967, Width = 90, Height = 170 };

  // At (x, y) on the screen, for the edit view, filled from the channel's
  // command catalogue.
  TSenseList(TEditWin* view, int channel, int x, int y);
  ~TSenseList() override;

  int Create() override;
  using TWin::Create;
  int OutofFocus(TWin* next) override;
  int Sized(TRect& rect, unsigned type) override;
  int Command(int id, unsigned notifyCode) override;

  // Creates the window and its list, fills it and shows it without taking
  // the focus, fitted to whole rows; 0 when the catalogue gave no entry.
  int ShowSized();
  // Selects the first entry that starts with the typed code (blanks as
  // '_'), else with less and less of it; the entry comes to the middle.
  void SelectMatching(const char* typed);
  // Without a selection the first entry is selected and 0 returned; else
  // the edit view completes its line with the entry (the list closes).
  int Accept();
  // Moves the open list to a new screen point.
  void MoveTo(int x, int y);
  // Closes the list once its messages have run (posted).
  void CloseLater();

  HWND ListBox() const { return list; }
  int Rows() const { return rows; }
  int ChannelNumber() const { return channel; }
  // The selected entry's text, empty when none.
  std::string Selected() const;

 private:
  TEditWin* view;
  int channel;
  HWND list;
  int rows;
  int x, y;
  HFONT font;
};
