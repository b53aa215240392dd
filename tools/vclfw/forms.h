// The VCL's forms as the tools use them: a top-level window with a main
// menu, actions bound to menu entries and shortcuts, pop-up menus, the
// application object with its exception box, message boxes, the save
// dialog, a paint box, and the standard dialog controls (buttons, check
// boxes, progress bar, simple status bar). Controls are made with their
// parent, which owns them (controls.h).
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
  bool Checked = false;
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

// A menu item is an action the pop-up menu owns.
typedef TAction TMenuItem;

class TPopupMenu : public TMenu {
 public:
  // An entry whose action the menu owns.
  TMenuItem* Add(const AnsiString& caption);
  using TMenu::Add;
  int Count() const { return (int)Entries().size(); }
  TAction* Item(int index) const { return Entries()[index].action; }
  // Shows the menu at the screen point, owned by the window, and runs the
  // chosen entry's action.
  void Popup(HWND owner, int x, int y);

 private:
  TActionList items_;
};

enum TModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL };
enum TBorderStyle { bsSizeable, bsDialog, bsSingle };

// A top-level window. Errors a handler raises reach the application's
// exception box and leave the window usable.
class TForm : public TWinControl {
 public:
  explicit TForm(const AnsiString& caption = AnsiString(), TBorderStyle border = bsSizeable, HWND owner = nullptr);
  ~TForm() override;
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const { return menu_; }
  TActionList& ActionList() { return actions_; }
  void Show();
  void Hide();
  // Closes the form: asks OnCloseQuery, then hides it (the main form ends
  // the message loop).
  void Close();
  // Runs the form with its owner (else the active window) disabled until
  // ModalResult is set.
  int ShowModal();
  int ModalResult = mrNone;
  // Centres the form on the window, or on the screen without one.
  void CentreOn(HWND window);
  bool TopMost = false;
  void SetStayOnTop(bool onTop);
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
  TApplication();
  // The program's file name until set.
  AnsiString Title;
  TForm* MainForm = nullptr;
  // Replaces the exception box when set.
  std::function<void(const Exception& error)> OnException;
  void HandleException(const Exception& error);
  // The message loop, until the main form closes or WM_QUIT arrives.
  void Run();
  // Runs the waiting messages of the thread.
  void ProcessMessages();
  // A message box owned by the main form (else the active window), titled with the title when the
  // caption is empty.
  int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags);
  bool Terminated = false;
};
extern TApplication* Application;

// A window's text, as its control shows it.
AnsiString WindowTextOf(HWND window);

// A box with an information, warning or error icon, owned by the window.
int ShowMessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT flags);
// The same with the box's top-left corner at the screen point.
int ShowMessageBoxAt(HWND owner, const AnsiString& text, const AnsiString& caption, UINT flags, int left, int top);

// The save dialog: filter "Text|*.ext|...", default extension without the
// dot, requiring an existing folder; true with FileName set when the user
// chose a file.
class TSaveDialog {
 public:
  AnsiString Filter;
  AnsiString DefaultExt;
  AnsiString FileName;
  // The box's title and first folder; the system's when empty.
  AnsiString Title;
  AnsiString InitialDir;
  bool OverwritePrompt = true;
  bool Execute(HWND owner = nullptr);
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

typedef std::function<void()> TNotifyEvent;

// A windowed control over the system button class, with its caption.
class TButtonControl : public TWinControl {
 public:
  void SetCaption(const AnsiString& caption);
  AnsiString Caption() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  AnsiString Hint;

 protected:
  TButtonControl(TWinControl* parent, DWORD style);
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TWinControl* parent);
  // Closes the modal form it lies on with this result when clicked.
  int ModalResult = mrNone;
  TNotifyEvent OnClick;
  void Click();

 protected:
  bool Command(WORD code) override;
};

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TWinControl* parent);
  bool Checked() const;
  void SetChecked(bool checked);
};

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TWinControl* parent);
  void SetRange(int min, int max);
  void SetPosition(int position);
  int Position() const;
};

// A status bar of one simple text, at its parent's bottom.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TWinControl* parent);
  void SetSimpleText(const AnsiString& text);
  AnsiString SimpleText() const { return text_; }

 private:
  AnsiString text_;
};
