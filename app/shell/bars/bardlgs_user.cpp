// The user button dialog, its program browser and the bitmap picker.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "apprec.h"
#include "bardlgs.h"
#include "bmpicker.h"
#include "macrorunner.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "regset.h"
#include "toolbuts.h"

namespace {

const char* const kTypeAction[] = {"xxxxx;", "@", "%yourfile.qvm", "http://", "&calc.exe"};
const char* const kTypeName[] = {"Send xxxxx;", "Send @", "Macro", "", "Calculator"};

// A file name in quotes when it holds a blank and is not quoted yet.
std::string Quoted(const std::string& file) {
  if (file.find(' ') != std::string::npos && (file.empty() || file[0] != '"')) return "\"" + file + "\"";
  return file;
}

// The program of a '&' action: its first token, unquoted.
std::string ProgramFile(const std::string& action) {
  // `&"C:\My Tools\a.exe" /x` gives C:\My Tools\a.exe, and `&calc.exe /x` gives calc.exe. Without
  // a closing quote or a blank, the whole remaining text is taken.
  std::string rest = !action.empty() && action[0] == '&' ? action.substr(1) : action;
  if (!rest.empty() && rest[0] == '"') return rest.substr(1, rest.find('"', 1) - 1);
  return rest.substr(0, rest.find(' '));
}

// The dialog works on a local copy, so a cancel leaves the caller's file as it was. The filter is
// a list of null-separated pairs that must end in two nulls; the literals write one and their own
// terminator is the second.
int RunChooser(TWin* parent, std::string& file, const char* title, const char* filter) {
  char path[MAX_PATH];
  lstrcpynA(path, file.c_str(), sizeof path);
  TFileOpenDlg dlg(parent, path, title);
  dlg.SetFilter(filter);
  if (dlg.Run(4020) != IDOK) return 0;
  file = path;
  return 1;
}

}  // namespace

// This hook and the ones below are replaceable functions, so the dialog can run without the real
// choosers. This default gives an empty title when there is no frame, no macro runner or no title
// for the file.
std::function<std::string(const char*)> TUserButDlg::MacroTitle = [](const char* file) {
  char title[64] = "";
  TMacroRunner* macros = QuiskFrame ? QuiskFrame->Parts().macros : nullptr;
  return macros && macros->MacroTitle(file, title, sizeof title) ? std::string(title) : std::string();
};
std::function<int(TWin*, std::string&)> TUserButDlg::ChooseMacro = [](TWin* parent, std::string& file) {
  char dir[MAX_PATH] = "";
  GetDirSetting(dir, 8);
  if (file.empty()) file = std::string(dir) + (dir[0] ? "\\" : "") + "*.qvm";
  return RunChooser(parent, file, "Tellarc - Select macro", "Macro files (*.qvm)\0*.qvm\0");
};
std::function<int(TWin*, std::string&)> TUserButDlg::ChooseProgram = [](TWin* parent, std::string& file) {
  char path[MAX_PATH];
  lstrcpynA(path, file.c_str(), sizeof path);
  TBrowseAppDlg dlg(parent, path);
  if (dlg.Run(3840) != IDOK) return 0;
  file = path;
  return 1;
};
std::function<int(TWin*, HBITMAP*)> TUserButDlg::PickPicture = RunBitmapPicker;
std::function<int(HWND)> TUserButDlg::AskNoBlack = [](HWND owner) {
  return MessageBoxA(owner,
                     "The bitmap contains no black color.\nThe absence of black color will cause the button\nto be "
                     "invisible when disabled.\n\nDo you still want to use this bitmap?",
                     "Tellarc - Warning", MB_ICONWARNING | MB_YESNO);
};

// A negative n means a new button, which takes the index after the last one: with three buttons
// defined (0 to 2) it becomes 3. Nothing is stored until Ok. If the record of an existing index
// can't be loaded, the action stays empty, and UpdateOk then keeps OK disabled.
TUserButDlg::TUserButDlg(TWin* parent, int n) : TModalDlg("USERBUTDLG", parent), index(n) {
  if (index < 0) {
    index = UserButtonCount();
    action = kTypeAction[0];
    name = kTypeName[0];
  } else if (LoadUserButtonRecord(index, record)) {
    picture = LoadUserButtonPicture(index, record);
    action = record.Command;
    name = record.name;
  }
  type = UserButtonTypeOf(action.c_str());
}

TUserButDlg::~TUserButDlg() {
  if (picture) DeleteObject(picture);
}

std::string TUserButDlg::Text(int id) {
  // The buffer holds the 255 characters that InitDlg allows in the action field, plus the
  // terminator. Raise both together, or longer text is cut here.
  char text[260] = "";
  ::GetDlgItemTextA(hWnd, id, text, sizeof text);
  return text;
}

int TUserButDlg::InitDlg(int focusId) {
  // Edit controls send EN_CHANGE for text set by the program too. While this flag is set, Command
  // ignores those messages, so filling the fields doesn't count as typing and doesn't stop the
  // name from following the action.
  initialising = 1;
  keyEdit = new TKeyEdit(this, IDC_UB_HOTKEY, &keys);
  // The keys of every user button are in use, this one's too.
  UserButtonRecord other;
  // The scan ends at the first index without a record, so it relies on the user buttons being
  // numbered without gaps.
  for (int n = 0; n < QV_MAX_USER_BUTTONS && LoadUserButtonRecord(n, other); ++n) keys.Take((DWORD)other.HotKey);
  keys.Take((DWORD)record.HotKey);
  keyEdit->SetCode((DWORD)record.HotKey);
  SendDlgItemMessageA(hWnd, IDC_UB_HOTKEY, EM_LIMITTEXT, 15, 0);
  SendDlgItemMessageA(hWnd, IDC_UB_NAME, EM_LIMITTEXT, 31, 0);
  SendDlgItemMessageA(hWnd, IDC_UB_ACTION, EM_LIMITTEXT, 255, 0);
  SetDlgItemTextA(IDC_UB_ACTION, action.c_str());
  SetDlgItemTextA(IDC_UB_NAME, name.c_str());
  CheckRadioButton(hWnd, IDC_UB_MML, IDC_UB_PROGRAM, IDC_UB_MML + type);
  ShowPicture();
  changed = 0;
  UpdateOk();
  initialising = 0;
  return TModalDlg::InitDlg(focusId);
}

void TUserButDlg::ShowPicture() {
  HWND button = GetDlgItem(hWnd, IDC_UB_PICTURE);
  SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)picture);
  InvalidateRect(button, nullptr, TRUE);
}

// Takes ownership of the new bitmap; null means no picture. The button control is given the new
// handle before the old bitmap is deleted, so it never refers to a deleted one. The new handle
// must not be the current one, which is deleted here.
void TUserButDlg::SetPicture(HBITMAP newPicture) {
  HBITMAP old = picture;
  picture = newPicture;
  ShowPicture();
  if (old) DeleteObject(old);
  changed = 1;
}

// A button needs an action and some way to trigger it, a picture or a hot key. With action "@" but
// neither of these, OK is disabled and Enter goes to Cancel. Call this after any change to the
// action, the picture or the key.
void TUserButDlg::UpdateOk() {
  int ok = !action.empty() && (picture || (keyEdit && keyEdit->Code()));
  EnableDlgItem(IDOK, ok);
  DefaultID(ok ? IDOK : IDCANCEL);
}

// Only a macro action needs a title looked up; for other types the name is derived with an empty
// one. The flag is raised around the write because its EN_CHANGE would otherwise clear
// nameFollows, and the name would stop following after one update. It is restored, not cleared, so
// a caller that had it set keeps it.
void TUserButDlg::DeriveName() {
  std::string title;
  if (UserButtonTypeOf(action.c_str()) == UserMacro) title = MacroTitle(UserButtonMacroFile(action).c_str());
  name = DeriveUserButtonName(action, title);
  int was = initialising;
  initialising = 1;
  SetDlgItemTextA(IDC_UB_NAME, name.c_str());
  initialising = was;
}

// The type is read from the text again, so the radio buttons follow what is typed. It is stored
// before the radio button is checked, so that SetType can't answer by replacing the typed text
// with the type's default action.
void TUserButDlg::ActionChanged() {
  action = Text(IDC_UB_ACTION);
  int now = UserButtonTypeOf(action.c_str());
  if (now != type) {
    type = now;
    int was = initialising;
    initialising = 1;
    CheckRadioButton(hWnd, IDC_UB_MML, IDC_UB_PROGRAM, IDC_UB_MML + type);
    initialising = was;
  }
  if (nameFollows) DeriveName();
  changed = 1;
  UpdateOk();
}

// The field is written with notifications suppressed and ActionChanged is then called directly, so
// the action is processed once. nameFollows is set first because ActionChanged derives the name
// only when it is set, even if the user had typed a name before.
void TUserButDlg::SetBrowsedAction(const std::string& text) {
  nameFollows = 1;
  initialising = 1;
  SetDlgItemTextA(IDC_UB_ACTION, text.c_str());
  initialising = 0;
  ActionChanged();
}

// Clicking the type that is already selected returns early and keeps the typed action. A real
// change discards both action and name for the defaults of the new type; the picture and the hot
// key stay.
void TUserButDlg::SetType(int wanted) {
  if (initialising || wanted == type) return;
  type = wanted;
  action = kTypeAction[wanted];
  name = kTypeName[wanted];
  nameFollows = 1;
  initialising = 1;
  SetDlgItemTextA(IDC_UB_ACTION, action.c_str());
  SetDlgItemTextA(IDC_UB_NAME, name.c_str());
  initialising = 0;
  changed = 1;
  UpdateOk();
}

int TUserButDlg::Command(int id, unsigned code) {
  switch (id) {
    case IDC_UB_MML:
    case IDC_UB_SCRIPT:
    case IDC_UB_MACRO:
    case IDC_UB_WEB:
    case IDC_UB_PROGRAM:
      if (code == BN_CLICKED) SetType(id - IDC_UB_MML);
      return 1;
    case IDC_UB_ACTION:
      if (code == EN_CHANGE && !initialising) ActionChanged();
      return 1;
    case IDC_UB_NAME:
      if (code == EN_CHANGE && !initialising) {
        // A name typed by hand is kept from now on, until a type change or a browsed file makes it
        // follow the action again. The name plays no part in whether OK is enabled, so UpdateOk
        // isn't needed.
        name = Text(IDC_UB_NAME);
        nameFollows = 0;
        changed = 1;
      }
      return 1;
    case IDC_UB_HOTKEY:
      if (code == EN_CHANGE && !initialising) {
        changed = 1;
        UpdateOk();
      }
      return 1;
    case IDC_UB_PICTURE: {
      if (code != BN_CLICKED) return 1;
      HBITMAP cut = nullptr;
      int result = PickPicture(this, &cut);
      if (result == IDOK) {
        SetPicture(cut);
      } else if (result == 7) {
        SetPicture(nullptr);
      } else {
        if (cut) DeleteObject(cut);
        return 1;
      }
      // Choosing a picture, or choosing to have none, is a decision by the user, so a program
      // browsed later no longer brings its icon. Cancel returns before this and leaves the setting
      // alone.
      pictureFollows = 0;
      UpdateOk();
      return 1;
    }
    case IDC_UB_CLEAR:
      if (code != BN_CLICKED) return 1;
      SetPicture(nullptr);
      // Clearing differs from picking "no picture": it lets the icon of the next browsed program
      // fill the gap.
      pictureFollows = 1;
      UpdateOk();
      return 1;
    case IDC_UB_BROWSE_MACRO: {
      if (code != BN_CLICKED) return 1;
      std::string file;
      if (ChooseMacro(this, file)) SetBrowsedAction("%" + Quoted(file));
      return 1;
    }
    case IDC_UB_BROWSE_PROGRAM: {
      if (code != BN_CLICKED) return 1;
      std::string file = ProgramFile(Text(IDC_UB_ACTION));
      if (!ChooseProgram(this, file)) return 1;
      SetBrowsedAction("&" + Quoted(file));
      // pictureFollows starts at 1 for existing buttons too, so browsing a program replaces a
      // stored picture as well. If no icon can be obtained, the present picture stays.
      if (pictureFollows) {
        if (HBITMAP icon = IconToBitmap(file.c_str(), 0)) SetPicture(icon);
        UpdateOk();
      }
      return 1;
    }
  }
  return TModalDlg::Command(id, code);
}

int TUserButDlg::Ok() {
  // Only the first two types ask about missing black. Answering anything but Yes returns without
  // Destroy, so the dialog stays open with its contents.
  if ((type == UserMml || type == UserScript) && picture && !PictureHasBlack(picture) && AskNoBlack(hWnd) != IDYES)
    return 1;
  if (changed) {
    // Starting from the loaded record keeps the fields this dialog doesn't edit. The text fields
    // are zeroed first so that no bytes of a longer old text remain behind a shorter new one;
    // lstrcpynA cuts what doesn't fit and still terminates it.
    UserButtonRecord out = record;
    memset(out.oldCommand, 0, sizeof out.oldCommand);
    memset(out.Command, 0, sizeof out.Command);
    memset(out.name, 0, sizeof out.name);
    lstrcpynA(out.Command, action.c_str(), sizeof out.Command);
    lstrcpynA(out.name, name.c_str(), sizeof out.name);
    out.HotKey = keyEdit ? (LONG)keyEdit->Code() : 0;
    SaveUserButtonPicture(index, out, picture);
    SaveUserButtonRecord(index, out);
  }
  returnCode = IDOK;
  Destroy();
  return 1;
}

int RunUserButtonDlg(TWin* parent, int n) {
  TUserButDlg dlg(parent, n);
  return dlg.Run(4033) == IDOK ? dlg.Index() : -1;
}

TBrowseAppDlg::TBrowseAppDlg(TWin* parent, char* path) : TFileOpenDlg(parent, path, "Tellarc - Browse") {
  SetFilter("Programs\0*.exe;*.com;*.bat;*.cmd\0");
}

// ------------------------------------------------------------------ picker

namespace {

const char kViewClass[] = "QVBMVIEW";

}  // namespace

namespace {

// Called while the base class of TBMView is being initialised, so the window class is registered
// before the control is built on its name.
const char* ViewClass() {
  RegisterPxWinClass(GetModuleHandleA(nullptr), kViewClass, CS_GLOBALCLASS | CS_DBLCLKS, nullptr, (HCURSOR)1,
                     GetSysColorBrush(COLOR_WINDOW), nullptr, nullptr, 0, 0);
  return kViewClass;
}

}  // namespace

TBMView::TBMView(TWin* parent, int id)
    : TControl(ViewClass(), parent, id, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP) {}

TBMView::~TBMView() {
  if (bitmap) DeleteObject(bitmap);
}

// The old bitmap, selection and scroll position are dropped before the new file is tried, so a
// missing or unreadable file leaves an empty preview and returns an empty text.
std::string TBMView::Load(const char* path) {
  sel = POINT{-1, -1};
  scroll = POINT{0, 0};
  if (bitmap) DeleteObject(bitmap);
  bitmap = nullptr;
  size = POINT{0, 0};
  std::string info;
  if (path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BITMAPFILEHEADER head = {};
    BITMAPINFOHEADER info40 = {};
    DWORD got = 0;
    // The file must start with "BM" (0x4D42 in little-endian order) and have an info header of at
    // least 40 bytes, which excludes the older 12-byte header. The fields used for the text below
    // are therefore known to be filled.
    bool plain = file != INVALID_HANDLE_VALUE && ReadFile(file, &head, sizeof head, &got, nullptr) &&
                 got == sizeof head && head.bfType == 0x4D42 && ReadFile(file, &info40, sizeof info40, &got, nullptr) &&
                 got == sizeof info40 && info40.biSize >= sizeof info40;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (plain) bitmap = (HBITMAP)LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (bitmap) {
      BITMAP bm = {};
      GetObjectA(bitmap, sizeof bm, &bm);
      size = POINT{bm.bmWidth, bm.bmHeight};
      char text[80];
      // The colour count comes from the file's header because the loaded bitmap may have been
      // converted to the display's format. The height can be negative, which marks a file stored
      // from the top row down, hence abs.
      snprintf(text, sizeof text, "%d x %d, %s colors", (int)info40.biWidth, abs((int)info40.biHeight),
               ColourCountText(info40.biBitCount, info40.biPlanes).c_str());
      info = text;
    }
  }
  UpdateScroll();
  UpdateScroll();  // again once the bars are there
  if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
  return info;
}

// scrollMax is the part of the bitmap that doesn't fit: 500 pixels in a client area of 200 give
// 300. When everything fits, the range is zero and SIF_DISABLENOSCROLL greys the bar out instead
// of hiding it, so the client area keeps its size.
void TBMView::UpdateScroll() {
  if (!hWnd) return;
  RECT r;
  GetClientRect(hWnd, &r);
  scrollMax.x = std::max(0L, size.x - r.right);
  scrollMax.y = std::max(0L, size.y - r.bottom);
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  si.nMax = scrollMax.x ? (int)size.x : 0;
  si.nPage = scrollMax.x ? (UINT)r.right : 0;
  si.nPos = scroll.x;
  SetScrollInfo(hWnd, SB_HORZ, &si, TRUE);
  si.nMax = scrollMax.y ? (int)size.y : 0;
  si.nPage = scrollMax.y ? (UINT)r.bottom : 0;
  si.nPos = scroll.y;
  SetScrollInfo(hWnd, SB_VERT, &si, TRUE);
}

// DrawFocusRect inverts pixels, so a second call with the same selection and scroll position
// erases the frame. Paint puts the bitmap one pixel in from the corner; with the extra 2 in width
// and height the frame therefore runs just around the selected area.
void TBMView::DrawFrame(HDC dc) {
  if (!focused || sel.x < 0) return;
  RECT f = {sel.x - scroll.x, sel.y - scroll.y, sel.x - scroll.x + QV_PICTURE_WIDTH + 2,
            sel.y - scroll.y + QV_PICTURE_HEIGHT + 2};
  DrawFocusRect(dc, &f);
}

// Clamps the wanted position to the bitmap or client area, moves the frame there and scrolls if
// part of it would be out of view. Callers may pass negative or huge values; VK_END relies on
// that.
void TBMView::MoveSelection(int x, int y, int immediate) {
  RECT r = {};
  if (hWnd) GetClientRect(hWnd, &r);
  int ax = scrollMax.y ? 1 : 2, ay = scrollMax.x ? 1 : 2;
  x = std::max(0, std::min(x, (int)(scrollMax.x + r.right - QV_PICTURE_WIDTH - ax)));
  y = std::max(0, std::min(y, (int)(scrollMax.y + r.bottom - QV_PICTURE_HEIGHT - ay)));
  // The step is the shortest scroll that shows the whole frame. If the picture were 20 wide, with
  // scroll 0 and a client width of 200, x = 190 would need 190 + 20 + 2 - 0 - 200 = 12 pixels.
  POINT step = {0, 0};
  if (x < scroll.x) step.x = x - scroll.x;
  else if (x + QV_PICTURE_WIDTH + 2 > scroll.x + r.right) step.x = x + QV_PICTURE_WIDTH + 2 - scroll.x - r.right;
  if (y < scroll.y) step.y = y - scroll.y;
  else if (y + QV_PICTURE_HEIGHT + 2 > scroll.y + r.bottom) step.y = y + QV_PICTURE_HEIGHT + 2 - scroll.y - r.bottom;
  HDC dc = hWnd ? GetDC(hWnd) : nullptr;
  // This first call erases the frame at the old position, the one after the assignment draws it at
  // the new one. Changing sel without this pair leaves a stale frame on the screen.
  if (dc) DrawFrame(dc);
  sel = POINT{x, y};
  if (dc) {
    DrawFrame(dc);
    ReleaseDC(hWnd, dc);
  }
  if (step.x || step.y) {
    // Keys and the timer scroll by the exact distance at once. A mouse drag only sets a direction
    // of 8 pixels per tick, and the timer scrolls on even if the pointer then rests.
    if (immediate) {
      ScrollBy(step.x, step.y);
    } else {
      autoStep = POINT{step.x > 0 ? 8 : step.x < 0 ? -8 : 0, step.y > 0 ? 8 : step.y < 0 ? -8 : 0};
      ::SetTimer(hWnd, 1, 20, nullptr);
    }
  }
}

void TBMView::ScrollBy(int dx, int dy) {
  int nx = std::max(0, std::min((int)scrollMax.x, (int)scroll.x + dx));
  int ny = std::max(0, std::min((int)scrollMax.y, (int)scroll.y + dy));
  scroll = POINT{nx, ny};
  if (hWnd) {
    UpdateScroll();
    InvalidateRect(hWnd, nullptr, TRUE);
  }
}

int TBMView::Timer(int id) {
  if (id != 1) return 0;
  if (!autoStep.x && !autoStep.y) {
    ::KillTimer(hWnd, 1);
    return 1;
  }
  // The selection moves by the distance really scrolled, so it stays under a resting pointer. With
  // scroll 296 and a maximum of 300, a step of 8 moves both by 4; the next tick moves nothing and
  // ends the timer.
  POINT before = scroll;
  ScrollBy(autoStep.x, autoStep.y);
  if (before.x == scroll.x && before.y == scroll.y) {
    autoStep = POINT{0, 0};
    ::KillTimer(hWnd, 1);
  } else {
    MoveSelection(sel.x + scroll.x - before.x, sel.y + scroll.y - before.y, 1);
  }
  return 1;
}

int TBMView::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN || !bitmap) return TControl::Key(msg);
  int step = GetKeyState(VK_CONTROL) < 0 ? 8 : 1;
  // Without a selection (-1) the keys start from the top left corner, so the first Right press
  // gives x = 1, or 8 with Ctrl.
  POINT p = sel.x < 0 ? POINT{0, 0} : sel;
  switch (msg.wParam) {
    case VK_HOME: MoveSelection(0, 0, 1); return 1;
    case VK_END: MoveSelection(0x7FFFFFF, 0x7FFFFFF, 1); return 1;
    case VK_LEFT: MoveSelection(p.x - step, p.y, 1); return 1;
    case VK_RIGHT: MoveSelection(p.x + step, p.y, 1); return 1;
    case VK_UP: MoveSelection(p.x, p.y - step, 1); return 1;
    case VK_DOWN: MoveSelection(p.x, p.y + step, 1); return 1;
  }
  return TControl::Key(msg);
}

int TBMView::IntoFocus(TWin*) {
  focused = 1;
  InvalidateRect(hWnd, nullptr, FALSE);
  return 0;
}

int TBMView::OutofFocus(TWin*) {
  focused = 0;
  InvalidateRect(hWnd, nullptr, FALSE);
  return 0;
}

int TBMView::Mouse(unsigned message, TPoint p, unsigned) {
  RECT r;
  GetClientRect(hWnd, &r);
  int bx = p.x + scroll.x, by = p.y + scroll.y;
  switch (message) {
    case WM_LBUTTONDOWN:
      ::SetFocus(hWnd);
      if (!bitmap) return 1;
      // A press inside the selection keeps it for dragging; a press elsewhere first brings it to
      // the pointer. The offset is taken afterwards because the position may have been clamped: a
      // press at bitmap point 5,5 asks for -7,-4, gets 0,0 and so has the offset 5,5.
      if (sel.x < 0 || bx < sel.x || by < sel.y || bx >= sel.x + QV_PICTURE_WIDTH || by >= sel.y + QV_PICTURE_HEIGHT)
        MoveSelection(bx - 12, by - 9, 0);
      offset = POINT{bx - sel.x, by - sel.y};
      SetCapture(hWnd);
      dragging = 1;
      return 1;
    case WM_MOUSEMOVE:
      if (!dragging) return 0;
      // While automatic scrolling runs, the timer moves the selection and mouse moves are ignored.
      // Bringing the pointer back into the client area ends the scrolling and returns control to
      // the mouse.
      if (p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom) autoStep = POINT{0, 0};
      if (!autoStep.x && !autoStep.y) MoveSelection(bx - offset.x, by - offset.y, 0);
      return 1;
    case WM_LBUTTONUP:
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; Other would otherwise treat
      // it as a drag that was interrupted.
      dragging = 0;
      ::KillTimer(hWnd, 1);
      autoStep = POINT{0, 0};
      ReleaseCapture();
      return 1;
  }
  return 0;
}

int TBMView::Scrolled(unsigned code, int id, int pos) {
  RECT r;
  GetClientRect(hWnd, &r);
  // An id of -2 stands for the horizontal bar. Page steps are half the visible size, and ScrollBy
  // clamps the result, so no case here checks limits.
  bool horizontal = id == -2;
  int page = (horizontal ? r.right : r.bottom) / 2;
  int now = horizontal ? scroll.x : scroll.y, max = horizontal ? scrollMax.x : scrollMax.y, to = now;
  switch (code) {
    case SB_LINEUP: to = now - 8; break;
    case SB_LINEDOWN: to = now + 8; break;
    case SB_PAGEUP: to = now - page; break;
    case SB_PAGEDOWN: to = now + page; break;
    case SB_THUMBPOSITION: to = pos; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = max; break;
    // Thumb tracking ends up here too, so the picture moves when the thumb is released and not
    // during the drag.
    default: return 1;
  }
  ::SetFocus(hWnd);
  if (horizontal) ScrollBy(to - now, 0);
  else ScrollBy(0, to - now);
  return 1;
}

int TBMView::Other(TMsg& msg) {
  if (msg.message == WM_GETDLGCODE) {
    // Without this the dialog would use the arrow keys to move between controls, and Key would not
    // see them.
    msg.result = DLGC_WANTARROWS;
    return 1;
  }
  if (msg.message == WM_CAPTURECHANGED && dragging) {
    dragging = 0;
    ::KillTimer(hWnd, 1);
  }
  return TControl::Other(msg);
}

// The background is filled here and the frame is drawn last, once, over the fresh picture. Drawing
// it earlier would let the bitmap cover it, and drawing it twice would erase it.
int TBMView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT r;
  GetClientRect(hWnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  if (bitmap) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, 1, 1, r.right - 1, r.bottom - 1, memory, scroll.x, scroll.y, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, r.bottom, nullptr);
  LineTo(dc, 0, 0);
  LineTo(dc, r.right, 0);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DrawFrame(dc);
  EndPaint(hWnd, &ps);
  return 1;
}

// The 4096 equals the size of the path buffer in RunBitmapPicker; a caller must pass a buffer at
// least that large.
TOpenBMDlg::TOpenBMDlg(TWin* parent, char* path) : TFileOpenDlg(parent, path, "Open bitmap", 4096) {
  ViewClass();
  ofn.lpstrTitle = "Tellarc - Open bitmap";
  SetFilter("Bitmap files (*.bmp)\0*.bmp\0");
  SetTemplate("OPENBMPDLG95");
}

TOpenBMDlg::~TOpenBMDlg() {
  if (picture) DeleteObject(picture);
}

int TOpenBMDlg::Create() {
  ofn.Flags &= ~OFN_FILEMUSTEXIST;
  ofn.Flags |= OFN_NOCHANGEDIR;
  char dir[MAX_PATH] = "";
  if (GetResourcesDir(dir, sizeof dir) && dir[0]) {
    if (GetFileAttributesA(dir) != INVALID_FILE_ATTRIBUTES) {
      // The folder is copied into a member because ofn keeps only the pointer, and the local
      // buffer is gone once Create returns.
      lstrcpynA(szSavedDir, dir, sizeof szSavedDir);
      ofn.lpstrInitialDir = szSavedDir;
    } else {
      TPxTrace::instance().Log(0x8003, "TOpenBMDlg::Create  Resource directory: %s not found", dir);
    }
  } else {
    TPxTrace::instance().Log(0x8003, "TOpenBMDlg::Create  Resource directory not defined");
  }
  int chosen = TFileOpenDlg::Create();
  // Command has already stored 7 when the "no picture" button closed the dialog. That value must
  // survive here, since the base class may report it just like a cancel.
  result = chosen ? 1 : result == 7 ? 7 : 2;
  return chosen;
}

// Clears the member so that the destructor doesn't delete the bitmap the caller now owns.
HBITMAP TOpenBMDlg::TakePicture() {
  HBITMAP taken = picture;
  picture = nullptr;
  return taken;
}

void TOpenBMDlg::Cut() {
  if (picture) DeleteObject(picture);
  picture = nullptr;
  if (view && view->Bitmap())
    picture = CutPicture(view->Bitmap(), view->Selection().x, view->Selection().y, QV_PICTURE_WIDTH,
                         QV_PICTURE_HEIGHT);
}

int TOpenBMDlg::Command(int id, unsigned code) {
  if (id == IDC_BM_NOPICTURE && code == BN_CLICKED) {
    result = 7;
    EndDlg(7);
    return 1;
  }
  return TFileOpenDlg::Command(id, code);
}

int TOpenBMDlg::Notify(int id, NMHDR* hdr, long* res) {
  if (hdr) {
    if ((int)hdr->code == (int)CDN_INITDONE && !view) {
      view = new TBMView(this, IDC_BM_VIEW);
    } else if ((int)hdr->code == (int)CDN_SELCHANGE && view) {
      char path[MAX_PATH] = "";
      // hWnd is the template's child window; the file dialog that answers CDM_GETFILEPATH is its
      // parent. If no path comes back, Load gets an empty string and the information text is
      // cleared.
      SendMessageA(::GetParent(hWnd), CDM_GETFILEPATH, sizeof path, (LPARAM)path);
      SetDlgItemTextA(IDC_BM_INFO, view->Load(path).c_str());
    } else if ((int)hdr->code == (int)CDN_FILEOK) {
      // The picture is cut while the preview and its bitmap still exist; RunBitmapPicker fetches
      // it only after the dialog has ended.
      Cut();
    }
  }
  return TFileOpenDlg::Notify(id, hdr, res);
}

int TOpenBMDlg::Other(TMsg& msg) { return TFileOpenDlg::Other(msg); }

int RunBitmapPicker(TWin* parent, HBITMAP* out) {
  char path[4096] = "";
  if (!GetDirSetting(path, 8) || !path[0]) lstrcpynA(path, "*.bmp", sizeof path);
  TOpenBMDlg dlg(parent, path);
  dlg.Run(3940);
  int result = dlg.Result();
  if (result == 1) {
    // Next time the picker starts in the same folder.
    char* slash = strrchr(path, '\\');
    const char* dot = strrchr(path, '.');
    // A dot counts only after the last backslash, so C:\v1.2\logo has no extension and becomes
    // C:\v1.2\*, while C:\pics\a.bmp becomes C:\pics\*.bmp. The extension is copied before the
    // path is cut, because dot points into the part that is cut off.
    std::string ext = dot && (!slash || dot > slash) ? dot : "";
    if (slash) slash[1] = 0;
    else path[0] = 0;
    lstrcatA(path, ("*" + ext).c_str());
  }
  SetDirSetting(path, 8);
  if (out) *out = result == 1 ? dlg.TakePicture() : nullptr;
  // A file was accepted but no picture could be cut, for instance because the preview held no
  // bitmap. This is reported as a cancel, so a result of 1 always comes with a bitmap when out is
  // given.
  if (result == 1 && out && !*out) return 2;
  return result;
}
