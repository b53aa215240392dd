// Forms and the standard dialog controls over Win32 windows and the common
// controls.
#include "forms.h"

#include <commctrl.h>
#include <commdlg.h>

namespace {

void InitCommon() {
  static bool done;
  if (done) return;
  INITCOMMONCONTROLSEX common = {sizeof common, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  done = InitCommonControlsEx(&common) != FALSE;
}

AnsiString TextOf(HWND window) {
  int length = GetWindowTextLengthA(window);
  AnsiString text(length + 1, '\0');
  GetWindowTextA(window, &text[0], length + 1);
  text.resize(length);
  return text;
}

// The form a control lies on.
TForm* FormOf(TWinControl* control) {
  for (TWinControl* at = control; at; at = at->Parent())
    if (TForm* form = dynamic_cast<TForm*>(at)) return form;
  return nullptr;
}

AnsiString& Title() {
  static AnsiString title;
  if (title.empty()) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    title = path;
    size_t slash = title.find_last_of("\\/");
    if (slash != AnsiString::npos) title.erase(0, slash + 1);
    size_t dot = title.rfind('.');
    if (dot != AnsiString::npos) title.erase(dot);
  }
  return title;
}

}  // namespace

TForm::TForm() {
  visible_ = false;
  width_ = 300;
  height_ = 200;
  CreateHandle(ContainerClass(), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, 0, nullptr);
}

void TForm::SetCaption(const AnsiString& caption) { SetWindowTextA(handle_, caption.c_str()); }
AnsiString TForm::Caption() const { return TextOf(handle_); }

void TForm::Show() {
  visible_ = true;
  ShowWindow(handle_, SW_SHOW);
  UpdateWindow(handle_);
}

void TForm::Hide() {
  visible_ = false;
  ShowWindow(handle_, SW_HIDE);
}

int TForm::ShowModal() {
  HWND owner = GetActiveWindow();
  if (owner == handle_) owner = nullptr;
  if (owner) EnableWindow(owner, FALSE);
  ModalResult = mrNone;
  modal_ = true;
  Show();
  SetForegroundWindow(handle_);
  MSG msg;
  while (ModalResult == mrNone && IsWindow(handle_)) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage((int)msg.wParam);  // for the loop below this one
      ModalResult = mrCancel;
      break;
    }
    if (!IsDialogMessageA(handle_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  modal_ = false;
  if (owner) EnableWindow(owner, TRUE);
  Hide();
  if (owner) SetActiveWindow(owner);
  return ModalResult;
}

void TForm::SetStayOnTop(bool on_top) {
  SetWindowPos(handle_, on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::CenterOnScreen() {
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(),
            Height());
}

bool TForm::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_CLOSE) {
    if (modal_)
      ModalResult = mrCancel;
    else
      Hide();
    result = 0;
    return true;
  }
  return TWinControl::Message(message, wParam, lParam, result);
}

TButtonControl::TButtonControl(TWinControl* parent, DWORD style) {
  CreateHandle("BUTTON", style | WS_TABSTOP, 0, parent ? parent->Handle() : nullptr);
  SendMessageA(handle_, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
  if (parent) parent->Add(this);
}

void TButtonControl::SetCaption(const AnsiString& caption) { SetWindowTextA(handle_, caption.c_str()); }
AnsiString TButtonControl::Caption() const { return TextOf(handle_); }
void TButtonControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }
bool TButtonControl::Enabled() const { return IsWindowEnabled(handle_); }

TButton::TButton(TWinControl* parent) : TButtonControl(parent, BS_PUSHBUTTON) {}

void TButton::Click() {
  if (OnClick) OnClick();
  if (ModalResult == mrNone) return;
  if (TForm* form = FormOf(this)) form->ModalResult = ModalResult;
}

bool TButton::Command(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

TCheckBox::TCheckBox(TWinControl* parent) : TButtonControl(parent, BS_AUTOCHECKBOX) {}

bool TCheckBox::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) { SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

TProgressBar::TProgressBar(TWinControl* parent) {
  InitCommon();
  CreateHandle(PROGRESS_CLASSA, 0, 0, parent ? parent->Handle() : nullptr);
  if (parent) parent->Add(this);
}

void TProgressBar::SetRange(int min, int max) { SendMessageA(handle_, PBM_SETRANGE32, min, max); }
void TProgressBar::SetPosition(int position) { SendMessageA(handle_, PBM_SETPOS, position, 0); }
int TProgressBar::Position() const { return (int)SendMessageA(handle_, PBM_GETPOS, 0, 0); }

TStatusBar::TStatusBar(TWinControl* parent) {
  InitCommon();
  CreateHandle(STATUSCLASSNAMEA, CCS_BOTTOM, 0, parent ? parent->Handle() : nullptr);
  SendMessageA(handle_, SB_SIMPLE, TRUE, 0);
  if (parent) parent->Add(this);
}

void TStatusBar::SetSimpleText(const AnsiString& text) {
  text_ = text;
  SendMessageA(handle_, SB_SETTEXTA, 255, (LPARAM)text.c_str());
}

TPopupMenu::~TPopupMenu() {
  for (TMenuItem* item : items_) delete item;
}

TMenuItem* TPopupMenu::Add(const AnsiString& caption) {
  TMenuItem* item = new TMenuItem;
  item->Caption = caption;
  items_.push_back(item);
  return item;
}

void TPopupMenu::Popup(HWND owner, int x, int y) {
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < items_.size(); ++i)
    AppendMenuA(menu, MF_STRING | (items_[i]->Checked ? MF_CHECKED : 0), i + 1, items_[i]->Caption.c_str());
  int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, owner, nullptr);
  DestroyMenu(menu);
  if (chosen > 0 && chosen <= (int)items_.size() && items_[chosen - 1]->OnClick) items_[chosen - 1]->OnClick();
}

bool TSaveDialog::Execute(HWND owner) {
  AnsiString filter = Filter;
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.append(2, '\0');
  char file[MAX_PATH] = "";
  lstrcpynA(file, FileName.c_str(), sizeof file);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (OverwritePrompt ? OFN_OVERWRITEPROMPT : 0);
  if (!GetSaveFileNameA(&ofn)) return false;
  FileName = file;
  return true;
}

AnsiString ApplicationTitle() { return Title(); }
void SetApplicationTitle(const AnsiString& title) { Title() = title; }

int ApplicationMessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
  return MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), flags);
}
