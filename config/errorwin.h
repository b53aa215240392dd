// The message window: the warnings and errors the pages report while they
// load and apply, one line each, and whether an error was among them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pxlist.h"
#include "pxwnd.h"

class TErrorWin;

// Fills the message window; Escape or Enter closes it.
class TErrorListBox : public TListBox {
 public:
  TErrorListBox(TErrorWin* owner, int id);
  ~TErrorListBox() override;
  int Key(TMsg& msg) override;
  // "MS Sans Serif", 10 pixels high.
  void UseFont();

 private:
  TErrorWin* window;
  HFONT font;
};

// What the window tells when it is closed.
class TErrorWinOwner {
 public:
  virtual ~TErrorWinOwner() {}
  virtual void MessageWindowClosed() = 0;
};

class TErrorWin : public TWin {
 public:
  enum { ListId = 100 };
  // Hidden, placed beside the main window.
  TErrorWin(TErrorWinOwner* owner, HWND mainWindow);
  // False when the window or its list could not be made.
  int Make();

  // "<page title>:  <text>".
  void Add(const char* pageTitle, const char* text, int error);
  int HasError() const { return errorFlag; }
  const std::vector<std::string>& Lines() const { return lines; }
  // Shown with the title that says whether errors were reported.
  void ShowMessages();

  int Sized(TRect& rect, unsigned type) override;
  int Closed() override;

 private:
  TErrorWinOwner* owner;
  HWND mainWindow;
  TErrorListBox* list;
  std::vector<std::string> lines;
  int errorFlag;
};
