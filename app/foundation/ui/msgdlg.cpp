// The message dialog, the UI kit's start and end, and the help-key hook.
#include "msgdlg.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "fonts.h"
#include "pxapp.h"
#include "pxedit.h"
#include "pxstatic.h"

// MessageBoxA brings its own window, so this needs no template, TMsgDlg object or text buffer from
// the heap.
int ShowMemoryFull() { return MessageBoxA(nullptr, "Memory full", "Tellarc", MB_OK | MB_ICONWARNING); }

int MsgDlgSound = 1;
int MsgDlgPointerToDefault = 0;
int HelpKey = VK_F1;

namespace {

HHOOK helpHook = 0;

struct TIconPlace {
  int id;
  const char* icon;
  UINT beep;
};
const TIconPlace kIcons[] = {
    {IDC_MSG_ICON_HAND, IDI_HAND, MB_ICONHAND},
    {IDC_MSG_ICON_QUESTION, IDI_QUESTION, MB_ICONQUESTION},
    {IDC_MSG_ICON_EXCLAMATION, IDI_EXCLAMATION, MB_ICONEXCLAMATION},
    {IDC_MSG_ICON_ASTERISK, IDI_ASTERISK, MB_ICONASTERISK},
};

// The class name alone is not enough, because check boxes, radio buttons and group boxes are of
// class BUTTON too. The low four style bits hold the kind, and just the plain and the default push
// button pass. A null window gives false, so the result of GetDlgItem can be passed in unchecked.
bool IsPushButton(HWND wnd) {
  char name[16] = "";
  if (!wnd || !GetClassNameA(wnd, name, sizeof name) || lstrcmpiA(name, "BUTTON")) return false;
  LONG type = GetWindowLongA(wnd, GWL_STYLE) & 0x0F;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// A rectangle of a child in the dialog's client coordinates.
RECT ChildRect(HWND dlg, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // A RECT is two POINTs in memory, so both corners are mapped from the screen in one call.
  MapWindowPoints(0, dlg, (POINT*)&r, 2);
  return r;
}

// Changes the size and leaves the top left corner where it is. A template without this control is
// accepted, so the frame around the text is optional.
void Grow(HWND dlg, int id, int dx, int dy) {
  HWND child = GetDlgItem(dlg, id);
  if (!child) return;
  RECT r = ChildRect(dlg, child);
  SetWindowPos(child, 0, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Callback of EnumChildWindows in FitText; shift points to the caller's POINT, which lives until
// the enumeration ends. TRUE keeps the enumeration going past children that are not push buttons.
BOOL CALLBACK MoveButton(HWND child, LPARAM shift) {
  const POINT* by = (const POINT*)shift;
  if (IsPushButton(child)) {
    HWND dlg = ::GetParent(child);
    RECT r = ChildRect(dlg, child);
    SetWindowPos(child, 0, r.left + by->x, r.top + by->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

// Without a dialog font of the kit the height is measured from dc, so the caller must have its
// font selected there already.
int DialogFontHeight(HDC dc) {
  if (KitFonts.dialogFont) return KitFonts.dialogHeight;
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  return tm.tmHeight;
}

}  // namespace

// ------------------------------------------------------------------ dialog

TMsgDlg::TMsgDlg(const char* templ, HWND ownerWnd, const char* message, int button, int above, int below)
    : TModalDlg(templ, TWin::GetWin(ownerWnd)),
      text(message),
      owner(ownerWnd),
      defaultButton(button),
      yAbove(above),
      yBelow(below) {}

TMsgDlg::~TMsgDlg() {}

int TMsgDlg::Create() {
  wca.parent = owner;
  return TModalDlg::Create();
}

// The first id of kIcons found in the template decides both icon and sound; a template with none
// of the four gets neither.
void TMsgDlg::ShowIcon() {
  for (const TIconPlace& place : kIcons) {
    if (!GetDlgItem(hWnd, place.id)) continue;
    TStaticIcon* icon = new TStaticIcon(this, place.id, 0);
    icon->SetDataLink(::LoadIconA(0, place.icon));
    InvalidateRect(icon->Handle(), nullptr, TRUE);
    if (MsgDlgSound) MessageBeep(place.beep);
    return;
  }
}

// Works out how far the text overflows its control, then enlarges text, frame and dialog by that
// much. Example: a control 200 by 40 at (10,10) and a wrapped text 100 high ending at x 205 give
// dy 60. That is more than one line, so ratio is 5, target 5 * 100 + 10 = 510 and the new right
// edge 205 + 305 / 3 = 306. The second measurement at that width gives the final dx and dy.
void TMsgDlg::FitText() {
  HWND control = GetDlgItem(hWnd, IDC_MSG_TEXT);
  if (!control) return;
  RECT r = ChildRect(hWnd, control);
  HDC dc = GetDC(hWnd);
  // The text must be measured in the font it will be drawn with, or its line breaks and height
  // come out different.
  HGDIOBJ old = SelectObject(dc, hFont ? (HGDIOBJ)hFont : GetStockObject(DEFAULT_GUI_FONT));
  const UINT format = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
  RECT m = r;
  DrawTextA(dc, text, -1, &m, format);
  int dx, dy = m.bottom - r.bottom;
  if (dy > DialogFontHeight(dc)) {
    // Widen towards the control's proportion first, by a third of the way.
    int height = r.bottom - r.top;
    int ratio = height > 0 ? (r.right - r.left) / height : 1;
    int target = ratio * (m.bottom - m.top) + r.left;
    RECT wide = r;
    wide.right = m.right + (target - m.right) / 3;
    // The first measurement can pull m.right in to the longest wrapped line; the control must not
    // become narrower through that.
    if (wide.right < r.right) wide.right = r.right;
    DrawTextA(dc, text, -1, &wide, format);
    dy = wide.bottom - r.bottom;
    dx = wide.right - r.right;
  } else {
    dx = m.right - r.right;
  }
  SelectObject(dc, old);
  ReleaseDC(hWnd, dc);
  // A negative value means the text is smaller than its control; the template's size is the
  // minimum.
  if (dx < 0) dx = 0;
  if (dy < 0) dy = 0;
  if (dx > 0 || dy > 0) {
    Grow(hWnd, IDC_MSG_TEXT, dx, dy);
    Grow(hWnd, IDC_MSG_FRAME, dx, dy);
    // The buttons go down by the whole growth but sideways by half, which keeps their row centred
    // in the wider dialog. With dx 90 they move 45 to the right while the dialog itself starts 45
    // further left.
    POINT shift = {dx / 2, dy};
    EnumChildWindows(hWnd, MoveButton, (LPARAM)&shift);
    RECT w;
    GetWindowRect(hWnd, &w);
    SetWindowPos(hWnd, 0, w.left - dx / 2, w.top - dy / 2, w.right - w.left + dx, w.bottom - w.top + dy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The place below is preferred as long as the dialog ends above the bottom of the screen. On a
// screen 768 high, a dialog of 150 with yBelow 700 would end at 850, so yAbove 680 is taken and
// the top becomes 530. If neither place can be used the top stays as it is.
void TMsgDlg::Place() {
  if (yAbove == MsgDlgNoPos && yBelow == MsgDlgNoPos) return;
  RECT w;
  GetWindowRect(hWnd, &w);
  int height = w.bottom - w.top, top = w.top;
  if (yBelow != MsgDlgNoPos && height + yBelow < GetSystemMetrics(SM_CYSCREEN)) {
    top = yBelow;
  } else if (yAbove != MsgDlgNoPos) {
    top = yAbove - height;
    if (top < 0) top = 0;
  }
  SetWindowPos(hWnd, 0, w.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The order matters: FitText settles the height that Place calculates with, and the pointer can go
// to the button only after both have moved it. A defaultButton of 0 leaves the focus to the id
// passed in.
int TMsgDlg::InitDlg(int focusId) {
  ShowIcon();
  if (text) {
    FitText();
    SetDlgItemTextA(IDC_MSG_TEXT, text);
  }
  Place();
  int focus = defaultButton ? defaultButton : focusId;
  if (MsgDlgPointerToDefault && focus) CursorToButton(focus);
  return TModalDlg::InitDlg(focus);
}

int TMsgDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_MSG_HELP) {
    if (helpId) Help(helpId, HELP_CONTEXT);
    return 1;
  }
  // These are the standard ids from IDABORT (3) to IDCLOSE (8); the id itself becomes the result
  // of Run.
  if (id >= 3 && id <= 8) {
    EndDlg(id);
    return 1;
  }
  // Lets a template have buttons with ids of its own. Notification code 0 is a click, and the
  // class check keeps other controls from ending the dialog. IDOK and IDCANCEL are left to the
  // base class.
  if (id != IDOK && id != IDCANCEL && notifyCode == 0 && IsPushButton(GetDlgItem(hWnd, id))) {
    EndDlg(id);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

int TMsgDlg::HelpContext(HELPINFO* info) {
  // FilterF1 has set this for a key it dealt with, so the help message Windows makes of the same
  // key is swallowed once here.
  if (bEatHelpMessage) {
    bEatHelpMessage = 0;
    return 1;
  }
  if (Style() & DS_CONTEXTHELP) {
    // The cast to short turns a control id of 65535, the usual one of static texts, into -1, which
    // the next test drops.
    int id = info ? (info->dwContextId ? (int)info->dwContextId : (int)(short)info->iCtrlId) : 0;
    if (id > 0) {
      // The icons, the text and the frame have no help of their own; they lead to the help of the
      // whole message. Ids 1 to 8 are shared by many dialogs and are shifted by promptIdOffset to
      // their popup topics.
      if (id >= 11 && id <= 47) {
        PostMsg(WM_COMMAND, IDC_MSG_HELP, 0);
      } else {
        Help(id >= 1 && id <= 8 ? id + promptIdOffset : id, HELP_CONTEXTPOPUP);
      }
    }
  } else {
    PostMsg(WM_COMMAND, IDC_MSG_HELP, 0);
  }
  bEatHelpMessage = 0;
  return 1;
}

// --------------------------------------------------------------- callers

int ShowMsgDlgV(const char* templ, HWND owner, int yAbove, int yBelow, int helpContext, const char* title,
                int defaultButton, const char* format, va_list args) {
  char* text = new char[MsgDlgTextSize + 1];
  text[0] = 0;
  if (format) vsnprintf(text, MsgDlgTextSize + 1, format, args);
  text[MsgDlgTextSize] = 0;
  int result;
  {
    // The dialog keeps only the pointer to the text. The inner block destroys it before the buffer
    // is freed.
    TMsgDlg dlg(templ, owner, text, defaultButton, yAbove, yBelow);
    if (title) dlg.SetTitle(title);
    result = dlg.Run(helpContext);
  }
  delete[] text;
  return result;
}

int ShowMsgDlg(const char* templ, HWND owner, int helpContext, const char* title, int defaultButton,
               const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = ShowMsgDlgV(templ, owner, MsgDlgNoPos, MsgDlgNoPos, helpContext, title, defaultButton, format, args);
  va_end(args);
  return result;
}

int ShowMsgDlgEx(const char* templ, HWND owner, int yAbove, int yBelow, int helpContext, const char* title,
                 int defaultButton, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = ShowMsgDlgV(templ, owner, yAbove, yBelow, helpContext, title, defaultButton, format, args);
  va_end(args);
  return result;
}

// ------------------------------------------------------------------ UI kit

extern "C" LRESULT CALLBACK FilterF1(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = (const MSG*)lParam;
  // GetKeyState is negative while a key is down, so the help key counts only without Alt, Ctrl and
  // Shift. The active window must also carry the PXHelpHook property.
  if (code >= 0 && (code == MSGF_DIALOGBOX || code == MSGF_MENU) && msg && msg->message == WM_KEYDOWN &&
      GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
    HWND active = GetActiveWindow();
    if (active && GetPropA(active, "PXHelpHook")) {
      if ((int)msg->wParam == HelpKey) {
        TWin::bEatHelpMessage = 1;
        TApp* app = TApp::GetApp();
        TWin* main = app ? app->GetMainWin() : nullptr;
        // Posted, not sent, so that help does not start inside the hook.
        if (main && main->Handle()) PostMessageA(main->Handle(), WM_COMMAND, IDC_MSG_HELP, 0);
      } else if (msg->wParam == VK_F1) {
        TWin::bEatHelpMessage = 1;
      }
    }
  }
  return CallNextHookEx(helpHook, code, wParam, lParam);
}

void InstallHelpHook() {
  // A second call keeps the first hook. The hook covers the calling thread only, so this must run
  // on the thread that has the windows.
  if (!helpHook) helpHook = SetWindowsHookExA(WH_MSGFILTER, FilterF1, 0, GetCurrentThreadId());
}

HHOOK HelpHookHandle() { return helpHook; }

// Each bit is tested by itself, and bits without a test here have no effect: UIKIT_STARTUP is 1 +
// 2 + 8 + 16, and 16 does nothing in this function.
void InitUiKit(unsigned flags) {
  if ((flags & UIKIT_3DLOOK) && TApp::GetApp()) TApp::GetApp()->Use3D(1);
  if (flags & UIKIT_SPINBUTTON) TSpinBut::Register(TApp::GetApp() ? TApp::GetApp()->Handle() : GetModuleHandleA(0));
  if (flags & UIKIT_HELPHOOK) InstallHelpHook();
}

void DoneUiKit() {
  if (helpHook) {
    UnhookWindowsHookEx(helpHook);
    // Cleared so that a second call does not unhook again and InstallHelpHook can start afresh.
    helpHook = 0;
  }
  DeleteAppFonts();
}
