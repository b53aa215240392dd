// Forms and standard controls over Win32 windows and the common controls.
#include "forms.h"

#include <commctrl.h>
#include <commdlg.h>

namespace {

const char kFormClass[] = "TVclfwForm";
const char kPanelClass[] = "TVclfwPanel";
const int kFirstId = 100;

// The commands of a panel's controls go on to the form.
LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_NOTIFY) return SendMessageA(GetParent(window), message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClasses(WNDPROC form) {
  static bool done;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX common = {sizeof common, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&common);
  WNDCLASSA wc = {};
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpfnWndProc = form;
  wc.lpszClassName = kFormClass;
  RegisterClassA(&wc);
  wc.lpfnWndProc = PanelProcedure;
  wc.lpszClassName = kPanelClass;
  RegisterClassA(&wc);
}

RECT WindowRect(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  HWND parent = GetParent(window);
  if (parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&r, 2);
  return r;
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

TControl::~TControl() {
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  MoveWindow(handle_, left, top, width, height, TRUE);
}

int TControl::Left() const { return WindowRect(handle_).left; }
int TControl::Top() const { return WindowRect(handle_).top; }
int TControl::Width() const {
  RECT r = WindowRect(handle_);
  return r.right - r.left;
}
int TControl::Height() const {
  RECT r = WindowRect(handle_);
  return r.bottom - r.top;
}

void TControl::SetCaption(const AnsiString& text) { SetWindowTextA(handle_, text.c_str()); }

AnsiString TControl::Caption() const {
  int length = GetWindowTextLengthA(handle_);
  AnsiString text(length + 1, '\0');
  GetWindowTextA(handle_, &text[0], length + 1);
  text.resize(length);
  return text;
}

void TControl::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }
bool TControl::Visible() const { return IsWindowVisible(handle_); }
void TControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }
bool TControl::Enabled() const { return IsWindowEnabled(handle_); }

TChildControl::TChildControl(TForm* form, HWND parent, const char* window_class, DWORD style, DWORD ex_style) {
  id_ = form->Add(this);
  handle_ = CreateWindowExA(ex_style, window_class, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                            parent ? parent : form->Handle(), (HMENU)(INT_PTR)id_, GetModuleHandleA(nullptr), nullptr);
  if (!handle_) throw Exception(AnsiString("Failed to create a control of class ") + window_class);
  SendMessageA(handle_, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
}

TForm::TForm() {
  RegisterClasses(Procedure);
  handle_ = CreateWindowExA(0, kFormClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 200, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!handle_) throw Exception("Failed to create a form, GetLastError = " + IntToStr(GetLastError()));
  SetWindowLongPtrA(handle_, GWLP_USERDATA, (LONG_PTR)this);
}

TForm::~TForm() {
  if (handle_) SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
}

int TForm::Add(TChildControl* control) {
  controls_.push_back(control);
  return kFirstId + (int)controls_.size() - 1;
}

void TForm::Show() {
  ShowWindow(handle_, SW_SHOW);
  UpdateWindow(handle_);
}

void TForm::Hide() { ShowWindow(handle_, SW_HIDE); }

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
      PostQuitMessage((int)msg.wParam);
      if (ModalResult == mrNone) ModalResult = mrCancel;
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
  int width = Width(), height = Height();
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height);
}

int TForm::ClientWidth() const {
  RECT r = {};
  GetClientRect(handle_, &r);
  return r.right;
}

bool TForm::Message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT CALLBACK TForm::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* self = (TForm*)GetWindowLongPtrA(window, GWLP_USERDATA);
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  if (self->Message(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_COMMAND: {
      int index = LOWORD(wParam) - kFirstId;
      if (lParam && index >= 0 && index < (int)self->controls_.size()) self->controls_[index]->Command(HIWORD(wParam));
      return 0;
    }
    case WM_SIZE:
      if (self->OnResize) self->OnResize();
      return 0;
    case WM_CLOSE:
      if (self->modal_)
        self->ModalResult = mrCancel;
      else
        self->Hide();
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TLabel::TLabel(TForm* form, HWND parent) : TChildControl(form, parent, "STATIC", SS_LEFT) {}

TButton::TButton(TForm* form, HWND parent) : TChildControl(form, parent, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP), form_(form) {}

void TButton::Click() {
  if (OnClick) OnClick();
  if (ModalResult != mrNone) form_->ModalResult = ModalResult;
}

void TButton::Command(WORD code) {
  if (code == BN_CLICKED) Click();
}

TCheckBox::TCheckBox(TForm* form, HWND parent) : TChildControl(form, parent, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP) {}

bool TCheckBox::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) { SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

TProgressBar::TProgressBar(TForm* form, HWND parent) : TChildControl(form, parent, PROGRESS_CLASSA, 0) {}

void TProgressBar::SetRange(int min, int max) { SendMessageA(handle_, PBM_SETRANGE32, min, max); }
void TProgressBar::SetPosition(int position) { SendMessageA(handle_, PBM_SETPOS, position, 0); }
int TProgressBar::Position() const { return (int)SendMessageA(handle_, PBM_GETPOS, 0, 0); }

TMemo::TMemo(TForm* form, HWND parent)
    : TChildControl(form, parent, "EDIT",
                    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
                    WS_EX_CLIENTEDGE) {
  SendMessageA(handle_, EM_SETLIMITTEXT, 0, 0);
  SetWindowLongPtrA(handle_, GWLP_USERDATA, (LONG_PTR)this);
  base_ = (WNDPROC)SetWindowLongPtrA(handle_, GWLP_WNDPROC, (LONG_PTR)Subclass);
}

LRESULT CALLBACK TMemo::Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TMemo* self = (TMemo*)GetWindowLongPtrA(window, GWLP_USERDATA);
  if (message == WM_LBUTTONDBLCLK && self->OnDblClick) {
    self->OnDblClick();
    return 0;
  }
  return CallWindowProcA(self->base_, window, message, wParam, lParam);
}

int TMemo::LineCount() const { return (int)lines_.size(); }
AnsiString TMemo::Line(int index) const { return lines_[index]; }

void TMemo::Append(const AnsiString& line) {
  lines_.push_back(line);
  int end = GetWindowTextLengthA(handle_);
  SendMessageA(handle_, EM_SETSEL, end, end);
  SendMessageA(handle_, EM_REPLACESEL, FALSE, (LPARAM)(line + "\r\n").c_str());
}

void TMemo::DeleteLine(int index) {
  if (index < 0 || index >= (int)lines_.size()) return;
  int start = 0;
  for (int i = 0; i < index; ++i) start += (int)lines_[i].size() + 2;
  int end = start + (int)lines_[index].size() + 2;
  lines_.erase(lines_.begin() + index);
  SendMessageA(handle_, EM_SETSEL, start, end);
  SendMessageA(handle_, EM_REPLACESEL, FALSE, (LPARAM) "");
}

AnsiString TMemo::Text() const {
  AnsiString text;
  for (const AnsiString& line : lines_) text += line + "\r\n";
  return text;
}

TPanel::TPanel(TForm* form, HWND parent) : TChildControl(form, parent, kPanelClass, WS_CLIPCHILDREN) {}

TStatusBar::TStatusBar(TForm* form) : TChildControl(form, nullptr, STATUSCLASSNAMEA, CCS_BOTTOM) {
  SendMessageA(handle_, SB_SIMPLE, TRUE, 0);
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
