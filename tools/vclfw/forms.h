// The VCL's forms as the tools use them: a top-level window with a main
// menu, actions bound to menu entries and shortcuts, pop-up menus, the
// application object with its exception box, message boxes, the save
// dialog and a paint box.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls.h"

// An operation the operator starts from a menu entry or a shortcut. Its
// update handler sets Enabled and Visible before a menu shows it.
class TAction {
 public:
  TAction(const AnsiString& caption, UINT shortCut = 0) : Caption(caption), ShortCut(shortCut) {}
  AnsiString Caption;
  // A virtual key, with the modifier flags below.
  UINT ShortCut;
  bool Enabled = true;
  bool Visible = true;
  std::function<void()> OnExecute;
  std::function<void(TAction&)> OnUpdate;
  void Update() {
    if (OnUpdate) OnUpdate(*this);
  }
  // Runs the update, then the handler when enabled and visible; true when
  // it ran.
  bool Execute();
  UINT Id() const { return id_; }

 private:
  friend class TActionList;
  UINT id_ = 0;
};
enum : UINT { scShift = 0x1000, scCtrl = 0x2000, scAlt = 0x4000 };
AnsiString ShortCutText(UINT shortCut);

class TActionList {
 public:
  TAction* Add(const AnsiString& caption, UINT shortCut = 0);
  TAction* ById(UINT id) const;
  // The action whose shortcut the key message is, or null.
  TAction* ByKey(const MSG& msg) const;
  const std::vector<std::unique_ptr<TAction>>& Actions() const { return actions_; }

 private:
  std::vector<std::unique_ptr<TAction>> actions_;
};

// A menu of entries: an action, a separator (null action) or a sub-menu.
// Hidden actions leave no entry; the entries are made again each time
// the menu opens.
class TMenu {
 public:
  struct Entry {
    TAction* action;
    TMenu* sub;
    AnsiString caption;  // of a sub-menu
  };
  TMenu();
  ~TMenu();
  void Add(TAction* action) { entries_.push_back(Entry{action, nullptr, AnsiString()}); }
  void AddSeparator() { entries_.push_back(Entry{nullptr, nullptr, AnsiString()}); }
  TMenu* AddSub(const AnsiString& caption);
  HMENU Handle() const { return handle_; }
  // Builds the entries with the actions' state (run their updates first).
  void Rebuild();
  // The menu or sub-menu of the handle.
  TMenu* Find(HMENU menu);
  // The captions of the entries the menu now shows, "-" for a separator.
  std::vector<AnsiString> ShownCaptions() const;
  const std::vector<Entry>& Entries() const { return entries_; }

 protected:
  explicit TMenu(bool bar);

 private:
  friend class TMainMenu;
  TMenu(const TMenu&) = delete;
  TMenu& operator=(const TMenu&) = delete;
  HMENU handle_;
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<TMenu>> subs_;
};

class TMainMenu : public TMenu {
 public:
  TMainMenu() : TMenu(true) {}
};

class TPopupMenu : public TMenu {
 public:
  // Shows the menu at the screen point; the chosen entry runs through the
  // owner form's commands.
  void Popup(HWND owner, int x, int y);
};

enum TModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL };
enum TBorderStyle { bsSizeable, bsDialog, bsSingle };

// A top-level window. Errors a handler raises reach the application's
// exception box and leave the window usable.
class TForm : public TWinControl {
 public:
  explicit TForm(const AnsiString& caption, TBorderStyle border = bsSizeable, HWND owner = nullptr);
  ~TForm() override;
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const { return menu_; }
  TActionList& ActionList() { return actions_; }
  void Show();
  // Closes the form: asks OnCloseQuery, then hides it (the main form ends
  // the message loop).
  void Close();
  // Runs the form with its owner disabled until ModalResult is set.
  int ShowModal();
  int ModalResult = mrNone;
  void CentreOn(HWND window);
  bool TopMost = false;
  std::function<bool()> OnCloseQuery;
  std::function<void()> OnShow;
  // A pop-up menu for a child window's right-button press, or null.
  std::function<TPopupMenu*(HWND child, POINT screen)> OnContextPopup;
  // Commands of controls made with a child identifier.
  std::function<void(int id, int code)> OnCommand;
  // Runs an action's shortcut from a key message of this form's thread.
  bool IsShortCut(const MSG& msg);
  // Brings every action's state up to date.
  void UpdateActions();

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  TActionList actions_;
  TMainMenu* menu_ = nullptr;
  std::vector<TPopupMenu*> popups_;
  bool modal_ = false;
};

// The process's application object: its title, its main form and the
// exception box.
class TApplication {
 public:
  AnsiString Title;
  TForm* MainForm = nullptr;
  // Replaces the exception box when set.
  std::function<void(const Exception& error)> OnException;
  void HandleException(const Exception& error);
  // The message loop, until the main form closes or WM_QUIT arrives.
  void Run();
  // Runs the waiting messages of the thread.
  void ProcessMessages();
  // A message box owned by the main form, titled with the title when the
  // caption is empty.
  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags);
  bool Terminated = false;
};
extern TApplication* Application;

// A box with an information, warning or error icon, owned by the window.
int ShowMessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT flags);

// The save dialog: filter "Text|*.ext|...", default extension without the
// dot, asking before it overwrites, requiring an existing folder.
class TSaveDialog {
 public:
  AnsiString Filter;
  AnsiString DefaultExt;
  AnsiString FileName;
  bool Execute(HWND owner);
};

// A graphic control whose owner paints it.
class TPaintBox : public TGraphicControl {
 public:
  std::function<void(TCanvas& canvas)> OnPaint;
  AnsiString FontName = "Arial";
  void Paint(TCanvas& canvas) override {
    if (OnPaint) OnPaint(canvas);
  }
};
