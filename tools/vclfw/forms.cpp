// Forms, actions, menus, the application object, the common dialogs and
// the standard dialog controls.
#include "forms.h"

#include "dialogs.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

namespace {

TApplication theApplication;

bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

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

// The action of the menu's entry with the identifier, in its sub-menus too.
TAction* EntryAction(const TMenu& menu, UINT id) {
  for (const TMenu::Entry& entry : menu.Entries()) {
    if (entry.action && entry.action->Id() == id) return entry.action;
    if (entry.sub)
      if (TAction* action = EntryAction(*entry.sub, id)) return action;
  }
  return nullptr;
}

}  // namespace

AnsiString WindowTextOf(HWND window) { return TextOf(window); }

TApplication* Application = &theApplication;

void HandleControlException(const std::exception& error) {
  if (const Exception* own = dynamic_cast<const Exception*>(&error))
    Application->HandleException(*own);
  else
    Application->HandleException(Exception(error.what()));
}

// ------------------------------------------------------------ actions

bool TAction::Execute() {
  Update();
  if (!Enabled || !Visible || !OnExecute) return false;
  OnExecute();
  return true;
}

AnsiString ShortCutText(UINT shortCut) {
  if (!shortCut) return AnsiString();
  AnsiString text;
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scAlt) text += "Alt+";
  UINT key = shortCut & 0xFF;
  if (key >= VK_F1 && key <= VK_F24) return text + "F" + IntToStr(key - VK_F1 + 1);
  if (key == VK_RETURN) return text + "Enter";
  if (key == VK_DELETE) return text + "Del";
  return text + AnsiString(1, (char)key);
}

TAction* TActionList::Add(const AnsiString& caption, UINT shortCut) {
  actions_.emplace_back(new TAction(caption, shortCut));
  actions_.back()->id_ = 1000 + (UINT)actions_.size();
  return actions_.back().get();
}

TAction* TActionList::ById(UINT id) const {
  for (const auto& action : actions_)
    if (action->id_ == id) return action.get();
  return nullptr;
}

TAction* TActionList::ByKey(const MSG& msg) const {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return nullptr;
  UINT key = (UINT)msg.wParam & 0xFF;
  if (KeyDown(VK_CONTROL)) key |= scCtrl;
  if (KeyDown(VK_SHIFT)) key |= scShift;
  if (KeyDown(VK_MENU)) key |= scAlt;
  for (const auto& action : actions_)
    if (action->ShortCut && action->ShortCut == key) return action.get();
  return nullptr;
}

// ------------------------------------------------------------ menus

TMenu::TMenu() : handle_(CreatePopupMenu()) {}
TMenu::TMenu(bool bar) : handle_(bar ? CreateMenu() : CreatePopupMenu()) {}

TMenu::~TMenu() {
  // The sub-menus are ours: take them out before the menu goes.
  while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
  DestroyMenu(handle_);
}

TMenu* TMenu::AddSub(const AnsiString& caption) {
  subs_.emplace_back(new TMenu());
  entries_.push_back(Entry{nullptr, subs_.back().get(), caption});
  return subs_.back().get();
}

TMenu* TMenu::Find(HMENU menu) {
  if (menu == handle_) return this;
  for (const auto& sub : subs_)
    if (TMenu* found = sub->Find(menu)) return found;
  return nullptr;
}

void TMenu::Rebuild() {
  while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
  bool separator = false, any = false;
  for (const Entry& entry : entries_) {
    if (entry.sub) {
      AppendMenuA(handle_, MF_POPUP | MF_STRING, (UINT_PTR)entry.sub->handle_, entry.caption.c_str());
      entry.sub->Rebuild();
      any = true;
      continue;
    }
    if (!entry.action) {
      separator = any;
      continue;
    }
    if (!entry.action->Visible) continue;
    if (separator) AppendMenuA(handle_, MF_SEPARATOR, 0, nullptr);
    separator = false;
    AnsiString text = entry.action->Caption;
    if (entry.action->ShortCut) text += "\t" + ShortCutText(entry.action->ShortCut);
    AppendMenuA(handle_,
                MF_STRING | (entry.action->Enabled ? MF_ENABLED : MF_GRAYED) | (entry.action->Checked ? MF_CHECKED : 0),
                entry.action->Id(),
                text.c_str());
    any = true;
  }
}

std::vector<AnsiString> TMenu::ShownCaptions() const {
  std::vector<AnsiString> captions;
  for (int i = 0; i < GetMenuItemCount(handle_); ++i) {
    char text[256] = "";
    MENUITEMINFOA info = {sizeof info};
    info.fMask = MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    GetMenuItemInfoA(handle_, i, TRUE, &info);
    if (info.fType & MFT_SEPARATOR) {
      captions.push_back("-");
      continue;
    }
    AnsiString caption = text;
    size_t tab = caption.find('\t');
    captions.push_back(tab == AnsiString::npos ? caption : caption.substr(0, tab));
  }
  return captions;
}

TMenuItem* TPopupMenu::Add(const AnsiString& caption) {
  TAction* item = items_.Add(caption);
  TMenu::Add(item);
  return item;
}

void TPopupMenu::Popup(HWND owner, int x, int y) {
  for (const Entry& entry : Entries())
    if (entry.action) entry.action->Update();
  Rebuild();
  SetForegroundWindow(owner);
  UINT chosen = TrackPopupMenu(Handle(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0,
                               owner, nullptr);
  TAction* action = chosen ? EntryAction(*this, chosen) : nullptr;
  if (!action) return;
  try {
    action->Execute();
  } catch (const std::exception& error) {
    HandleControlException(error);
  }
}

// ------------------------------------------------------------ forms

TForm::TForm(const AnsiString& caption, TBorderStyle border, HWND owner) {
  DWORD style = border == bsSizeable ? WS_OVERLAPPEDWINDOW : WS_CAPTION | WS_SYSMENU;
  DWORD exStyle = border == bsDialog ? WS_EX_DLGMODALFRAME : 0;
  visible_ = false;
  left_ = top_ = CW_USEDEFAULT;
  width_ = 640;
  height_ = 480;
  CreateHandle(FormClass(), style | WS_CLIPCHILDREN, exStyle, nullptr);
  RECT r;
  GetWindowRect(handle_, &r);
  left_ = r.left, top_ = r.top;
  if (owner) SetWindowLongPtrA(handle_, GWLP_HWNDPARENT, (LONG_PTR)owner);
  SetCaption(caption);
  Colour = SystemColour(COLOR_BTNFACE);
}

TForm::~TForm() {
  if (Application->MainForm == this) Application->MainForm = nullptr;
  if (menu_ && handle_) ::SetMenu(handle_, nullptr);
}

AnsiString TForm::Caption() const { return TextOf(handle_); }

void TForm::SetCaption(const AnsiString& caption) { SetWindowTextA(handle_, caption.c_str()); }

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  UpdateActions();
  if (menu_) menu_->Rebuild();
  ::SetMenu(handle_, menu_ ? menu_->Handle() : nullptr);
}

void TForm::UpdateActions() {
  for (const auto& action : actions_.Actions()) action->Update();
}

void TForm::Show() {
  bool first = !visible_;
  visible_ = true;
  if (TopMost) SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(handle_, SW_SHOW);
  if (first && OnShow) OnShow();
}

void TForm::Hide() {
  visible_ = false;
  ShowWindow(handle_, SW_HIDE);
}

void TForm::SetStayOnTop(bool onTop) {
  TopMost = onTop;
  SetWindowPos(handle_, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Close() { PostMessageA(handle_, WM_CLOSE, 0, 0); }

void TForm::CentreOn(HWND window) {
  RECT outer;
  if (!window || !GetWindowRect(window, &outer))
    outer = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SetBounds((outer.left + outer.right - width_) / 2, (outer.top + outer.bottom - height_) / 2, width_, height_);
}

int TForm::ShowModal() {
  HWND owner = GetWindow(handle_, GW_OWNER);
  if (!owner) owner = GetActiveWindow();
  if (owner == handle_) owner = nullptr;
  ModalResult = mrNone;
  modal_ = true;
  visible_ = false;
  if (owner) EnableWindow(owner, FALSE);
  Show();
  SetForegroundWindow(handle_);
  MSG msg;
  while (ModalResult == mrNone && IsWindow(handle_)) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage((int)msg.wParam);
      ModalResult = mrCancel;
      break;
    }
    if (IsShortCut(msg)) continue;
    if (!IsDialogMessageA(handle_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (owner) EnableWindow(owner, TRUE);
  ShowWindow(handle_, SW_HIDE);
  visible_ = false;
  modal_ = false;
  if (owner) SetActiveWindow(owner);
  return ModalResult;
}

bool TForm::IsShortCut(const MSG& msg) {
  if (!msg.hwnd || GetAncestor(msg.hwnd, GA_ROOT) != handle_) return false;
  TAction* action = actions_.ByKey(msg);
  if (!action) return false;
  try {
    action->Execute();
  } catch (const std::exception& error) {
    HandleControlException(error);
  }
  return true;
}

bool TForm::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (!lParam) {
        if (TAction* action = actions_.ById(LOWORD(wParam))) action->Execute();
        result = 0;
        return true;
      }
      if (OnCommand) OnCommand(LOWORD(wParam), HIWORD(wParam));
      result = 0;
      return true;
    case WM_INITMENUPOPUP: {
      TMenu* menu = menu_ ? menu_->Find((HMENU)wParam) : nullptr;
      if (menu) {
        UpdateActions();
        menu->Rebuild();
      }
      result = 0;
      return true;
    }
    case WM_CONTEXTMENU:
      if (OnContextPopup) {
        POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if (TPopupMenu* popup = OnContextPopup((HWND)wParam, at)) popup->Popup(handle_, at.x, at.y);
        result = 0;
        return true;
      }
      break;
    case WM_CLOSE:
      if (modal_) {
        ModalResult = mrCancel;
        result = 0;
        return true;
      }
      if (OnCloseQuery && !OnCloseQuery()) {
        result = 0;
        return true;
      }
      ShowWindow(handle_, SW_HIDE);
      visible_ = false;
      if (Application->MainForm == this) {
        Application->Terminated = true;
        PostQuitMessage(0);
      }
      result = 0;
      return true;
    case WM_ERASEBKGND:
    case WM_PAINT:
      return TWinControl::Message(message, wParam, lParam, result);
  }
  return false;
}

// ------------------------------------------------------------ application

TApplication::TApplication() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  Title = path;
  size_t slash = Title.find_last_of("\\/");
  if (slash != AnsiString::npos) Title.erase(0, slash + 1);
  size_t dot = Title.rfind('.');
  if (dot != AnsiString::npos) Title.erase(dot);
}

void TApplication::HandleException(const Exception& error) {
  if (OnException) {
    OnException(error);
    return;
  }
  ShowException(error, MainForm ? MainForm->Handle() : nullptr, Title);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      Terminated = true;
      PostQuitMessage((int)msg.wParam);
      return;
    }
    if (MainForm && MainForm->IsShortCut(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void TApplication::Run() {
  MSG msg;
  while (!Terminated && GetMessageA(&msg, nullptr, 0, 0)) {
    if (MainForm && MainForm->IsShortCut(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  Terminated = true;
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
  return ShowMessageBox(MainForm ? MainForm->Handle() : GetActiveWindow(), text, caption.empty() ? Title : caption,
                        flags);
}

int ShowMessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT flags) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

namespace {

// The box of ShowMessageBoxAt is moved once it is placed, as it is
// activated; the hook is the calling thread's for that one box.
thread_local HHOOK t_boxHook = nullptr;
thread_local POINT t_boxAt = {};

LRESULT CALLBACK PlaceBox(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = t_boxHook;
  if (code == HCBT_ACTIVATE) {
    char cls[16] = "";
    GetClassNameA((HWND)wParam, cls, sizeof cls);
    if (!lstrcmpA(cls, "#32770")) {
      SetWindowPos((HWND)wParam, nullptr, t_boxAt.x, t_boxAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      UnhookWindowsHookEx(hook);
      t_boxHook = nullptr;
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

int ShowMessageBoxAt(HWND owner, const AnsiString& text, const AnsiString& caption, UINT flags, int left, int top) {
  t_boxAt = POINT{left, top};
  t_boxHook = SetWindowsHookExA(WH_CBT, PlaceBox, nullptr, GetCurrentThreadId());
  int answer = MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
  if (t_boxHook) UnhookWindowsHookEx(t_boxHook);
  t_boxHook = nullptr;
  return answer;
}

// ------------------------------------------------------------ dialogs

bool TSaveDialog::Execute(HWND owner) {
  return RunFileDialog(true, owner, Filter, Title, InitialDir, DefaultExt,
                       (OverwritePrompt ? OFN_OVERWRITEPROMPT : 0) | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER,
                       FileName);
}

// ------------------------------------------------------------ controls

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
