// The VCL's forms and standard controls as the tools use them, over Win32
// windows: a form (shown, hidden, modal, stay-on-top, centred), labels,
// buttons, check boxes, progress bars, memos, panels, a simple status bar,
// pop-up menus and the save dialog. Each control belongs to its form and
// to the thread that made the form.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "classes.h"
#include "sysutils.h"

typedef std::function<void()> TNotifyEvent;

enum TModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL };

class TForm;

class TControl {
 public:
  virtual ~TControl();
  HWND Handle() const { return handle_; }
  void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetCaption(const AnsiString& text);
  AnsiString Caption() const;
  void SetVisible(bool visible);
  bool Visible() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  AnsiString Hint;

 protected:
  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  HWND handle_ = nullptr;
};

// A control on a form or a panel. The form routes its commands to it.
class TChildControl : public TControl {
 public:
  int Id() const { return id_; }
  virtual void Command(WORD) {}

 protected:
  TChildControl(TForm* form, HWND parent, const char* window_class, DWORD style, DWORD ex_style = 0);
  int id_;
};

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;
  void Show();
  void Hide();
  // Shows the form modal to the active window until ModalResult is set.
  int ShowModal();
  int ModalResult = mrNone;
  void SetStayOnTop(bool on_top);  // FormStyle fsStayOnTop
  void CenterOnScreen();           // Position poScreenCenter
  // The client area's width.
  int ClientWidth() const;
  TNotifyEvent OnResize;

  // The form's controls, by id; what children register.
  int Add(TChildControl* control);

 protected:
  // A message the form itself takes; answers true with result set.
  virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  std::vector<TChildControl*> controls_;
  bool modal_ = false;
};

class TLabel : public TChildControl {
 public:
  explicit TLabel(TForm* form, HWND parent = nullptr);
};

class TButton : public TChildControl {
 public:
  explicit TButton(TForm* form, HWND parent = nullptr);
  // Closes a modal form with this result when clicked.
  int ModalResult = mrNone;
  TNotifyEvent OnClick;
  void Click();
  void Command(WORD code) override;

 private:
  TForm* form_;
};

class TCheckBox : public TChildControl {
 public:
  explicit TCheckBox(TForm* form, HWND parent = nullptr);
  bool Checked() const;
  void SetChecked(bool checked);
};

class TProgressBar : public TChildControl {
 public:
  explicit TProgressBar(TForm* form, HWND parent = nullptr);
  void SetRange(int min, int max);
  void SetPosition(int position);
  int Position() const;
};

// A multi-line, read-only text of lines.
class TMemo : public TChildControl {
 public:
  explicit TMemo(TForm* form, HWND parent = nullptr);
  int LineCount() const;
  AnsiString Line(int index) const;
  void Append(const AnsiString& line);
  void DeleteLine(int index);
  // Every line, each ending in CR LF.
  AnsiString Text() const;
  TNotifyEvent OnDblClick;

 private:
  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC base_ = nullptr;
  std::vector<AnsiString> lines_;
};

// A panel: holds controls and passes their commands to its form.
class TPanel : public TChildControl {
 public:
  explicit TPanel(TForm* form, HWND parent = nullptr);
};

// A status bar of one simple text, at the form's bottom.
class TStatusBar : public TChildControl {
 public:
  explicit TStatusBar(TForm* form);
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

// The application's title, as boxes and captions use it.
AnsiString ApplicationTitle();
void SetApplicationTitle(const AnsiString& title);
// Application->MessageBox: the text with the title and flags.
int ApplicationMessageBox(const AnsiString& text, const AnsiString& caption, UINT flags);
