// The VCL's forms and the standard controls the tools' dialogs use, over
// Win32 windows: a form (shown, hidden, modal, stay-on-top, centred),
// buttons, check boxes, progress bars, a simple status bar, pop-up menus
// and the save dialog. Controls are made with their parent, which owns
// them (controls.h).
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "controls.h"
#include "sysutils.h"

typedef std::function<void()> TNotifyEvent;

enum TModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL };

// A top-level window holding controls; hidden until shown.
class TForm : public TWinControl {
 public:
  TForm();
  void SetCaption(const AnsiString& caption);
  AnsiString Caption() const;
  void Show();
  void Hide();
  // Shows the form modal to the active window until ModalResult is set.
  int ShowModal();
  int ModalResult = mrNone;
  void SetStayOnTop(bool on_top);  // FormStyle fsStayOnTop
  void CenterOnScreen();           // Position poScreenCenter

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool modal_ = false;
};

// A windowed control over a system window class, with its caption.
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

class TMenuItem {
 public:
  AnsiString Caption;
  bool Checked = false;
  TNotifyEvent OnClick;
};

class TPopupMenu {
 public:
  ~TPopupMenu();
  TMenuItem* Add(const AnsiString& caption);
  int Count() const { return (int)items_.size(); }
  TMenuItem* Item(int index) { return items_[index]; }
  // Shows the menu at the screen point, owned by the window; runs the
  // chosen item's OnClick.
  void Popup(HWND owner, int x, int y);

 private:
  std::vector<TMenuItem*> items_;
};

class TSaveDialog {
 public:
  AnsiString FileName;
  AnsiString Filter;      // "Text files (*.txt)|*.txt"
  AnsiString DefaultExt;  // without the dot
  bool OverwritePrompt = false;
  // The dialog; true with FileName set when the user chose a file.
  bool Execute(HWND owner = nullptr);
};

// The application's title, as boxes and captions use it: the program's
// file name until set.
AnsiString ApplicationTitle();
void SetApplicationTitle(const AnsiString& title);
// Application->MessageBox: the text with the caption and flags, owned by
// the active window.
int ApplicationMessageBox(const AnsiString& text, const AnsiString& caption, UINT flags);
