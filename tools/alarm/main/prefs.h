// The settings dialog, in which the operator changes the splash window, the
// alarm and lost-connection sounds, the channel list's look and the debug
// logging, and the error report window for parse errors.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <vector>

#include "forms.h"

class TSettings;

enum {
  PREF_TREE = 100, PREF_HEADING, PREF_HELP,
  PREF_SPLASH_GROUP = 200, PREF_SPLASH,
  PREF_SOUND_GROUP = 300, PREF_SOUND_CLASS,  // + n - 1 for the classes 1 to 5
  PREF_SOUND_TEST = 310,                     // + n - 1
  PREF_LOST_GROUP = 320, PREF_LOST, PREF_LOST_TEST, PREF_REPEAT,
  PREF_PANEL_GROUP = 400, PREF_PICTURE_SINGLE, PREF_PICTURE_MATRIX, PREF_RADIO_SINGLE, PREF_RADIO_MATRIX,
  PREF_CHANNEL_GROUP = 410, PREF_HEIGHT_LABEL, PREF_HEIGHT, PREF_TEXTS,
  PREF_DEBUG_GROUP = 500, PREF_DEBUG_FILE, PREF_DEBUG_SCREEN
};

class TForm_Preferences : public TForm {
 public:
  // settings: the program's one object when null.
  explicit TForm_Preferences(HWND owner, TSettings* settings = nullptr);
  static const char* const PageNames[4];
  // Selects the tree entry of the page name and shows its page.
  void ShowPageByName(const AnsiString& name);
  AnsiString ShownPage() const { return PageNames[page_]; }
  AnsiString Heading() const;
  // The controls take the settings' values (as on show).
  void LoadControls();
  // The controls' values go into the settings (on OK only).
  void StoreControls();
  // Runs the dialog; OK stores.
  int Execute();
  // Ends the dialog as its buttons do.
  void Finish(int result) { ModalResult = result; }
  void TestSound(int classNumber);  // 0 for the lost-connection sound
  HWND Item(int id) const { return GetDlgItem(Handle(), id); }
  bool Checked(int id) const { return IsDlgButtonChecked(Handle(), id) == BST_CHECKED; }
  void Check(int id, bool on) { CheckDlgButton(Handle(), id, on ? BST_CHECKED : BST_UNCHECKED); }
  int ItemHeightChoice() const;  // the chosen entry's number
  void ChooseItemHeight(int height);
  // The help file's contents; the program sets it.
  std::function<void()> OnHelp;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HWND Make(const char* cls, const char* text, DWORD style, int id, int page, int x, int y, int w, int h);
  void ShowPage(int page);
  void DrawPicture(const DRAWITEMSTRUCT& item);
  TSettings* settings_;
  int page_ = 0;
  bool treeSelected_ = false;
  std::vector<std::pair<HWND, int>> pageControls_;
  HTREEITEM treeItems_[4] = {};
  HFONT font_ = nullptr, bold_ = nullptr;
};

class TForm_ErrorReport : public TForm {
 public:
  explicit TForm_ErrorReport(HWND owner);
  ~TForm_ErrorReport() override;
  // Plays the exclamation, sets the three lines and shows the window.
  void ShowReport(const AnsiString& text);
  AnsiString Line(int n) const;  // 1 to 3
  AnsiString ReportText() const;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HWND pane_ = nullptr;
  HWND lines_[3] = {};
  HFONT font_ = nullptr, courier_ = nullptr;
};
