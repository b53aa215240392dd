// Splash, about box and information sheet.
#include "splash.h"

#include "comstat.h"
#include "ddestat.h"

#include <stdio.h>
#include <string.h>

#include "fonts.h"
#include "install.h"
#include "plugins.h"
#include "quiskwin.h"
#include "regset.h"
#include "startup.h"

// Shows the start-up splash, the about box and the paged information sheet, and builds the product
// record passed to the optional splash library. StartSplash puts up the library's splash or a
// TInitWin. FinishSplash later hands the frame to that window through SplashWin, and the window's
// destructor calls FinishStartup, which posts the start-up command; with no such window
// FinishSplash calls it directly. The about box asks the library first as well. The information
// sheet takes its pages from InfoMap and remembers the last one shown in a static member.
const char QV_PRODUCT_NAME[] = "Tellarc";
const char QV_PRODUCT_LINE[] = "Terminal for the MML sessions of telephone exchanges";

TInitWin* SplashWin = nullptr;
int TInfoDlg::LastPage = 1;
int TInfoDlg::OpenedOnPage = 0;

namespace {

// The product record, the splash and the about box build their texts from these. The information
// sheet and LogSystemInfo spell the numbers out, so a new version has to be entered there too.
const int kVersionHigh = 7, kVersionLow = 2, kBuild = 57;

char* CopyText(const char* text) {
  size_t length = strlen(text) + 1;
  // The nothrow form gives null when memory runs out, so a text of the record can be null; the
  // delete[] calls of the destructor accept that.
  char* copy = new (std::nothrow) char[length];
  if (copy) memcpy(copy, text, length);
  return copy;
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int left, int top, int right, int bottom,
           HFONT font) {
  HWND wnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, left, top, right - left, bottom - top,
                             parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (wnd && font) SendMessageA(wnd, WM_SETFONT, (WPARAM)font, 0);
  return wnd;
}

HICON ProgramIcon(int id) { return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)); }

}  // namespace

CProductInfo::CProductInfo() {
  memset(&record, 0, sizeof record);
  char text[32];
  empty = CopyText("");
  snprintf(text, sizeof text, "%i.%i", kVersionHigh, kVersionLow);
  version = CopyText(text);
  snprintf(text, sizeof text, "(Build %i)", kBuild);
  build = CopyText(text);
  record.size = sizeof record;
  record.productName = QV_PRODUCT_NAME;
  record.productIdentity = QV_PRODUCT_ID;
  // The record only points to the copies, so it must not be used after this object is gone.
  record.empty = empty;
  record.versionText = version;
  record.buildText = build;
  record.fixedLine = QV_PRODUCT_LINE;
  record.none = nullptr;
}

CProductInfo::~CProductInfo() {
  delete[] empty;
  delete[] version;
  delete[] build;
}

CProductInfo* GetProductInfo() {
  // A failed allocation is remembered too: the static is set once, and later calls return the same
  // null.
  static CProductInfo* info = new (std::nothrow) CProductInfo;
  return info;
}

TInitWin::TInitWin(int startupSplash)
    : TWin("QvLogoWin", nullptr, 0), bitmap(nullptr), frame(nullptr), startup(startupSplash), pressed(0),
      background(GetSysColorBrush(COLOR_BTNFACE)), font(nullptr) {
  wca.wc.style = 0;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wca.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  wca.exStyle = WS_EX_TOOLWINDOW;
  wca.title = "";
  wca.cx = 344;
  wca.cy = 313;
  // Centres the window in the area a maximised window would have: at a width of 1280, x becomes
  // (1280 - 344) / 2 = 468.
  wca.x = (GetSystemMetrics(SM_CXFULLSCREEN) - wca.cx) / 2;
  wca.y = (GetSystemMetrics(SM_CYFULLSCREEN) - wca.cy) / 2;
  bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(121));
}

TInitWin::~TInitWin() {
  // FinishSplash would otherwise call into a deleted object.
  if (SplashWin == this) SplashWin = nullptr;
  if (bitmap) DeleteObject(bitmap);
  // The release undoes the SetCapture of StartSplash. frame is null until StartupDone, so a splash
  // that goes earlier, or whose Create failed, posts nothing here; FinishSplash then finds no
  // SplashWin and sees to the command itself.
  if (startup) {
    ReleaseCapture();
    if (frame) FinishStartup(frame);
  }
}

int TInitWin::Create() {
  if (!TWin::Create()) return 0;
  // The font is borrowed from KitFonts, so the destructor leaves it alone. When it is null, Child
  // sends no WM_SETFONT and the control keeps its default font.
  if (KitFonts.dialogFont) font = (HFONT)KitFonts.dialogFont->GetHandle();
  HWND wnd = Handle();
  HWND icon = Child(wnd, "STATIC", "", SS_ICON, 14, 8, 46, 40, nullptr);
  SendMessageA(icon, STM_SETICON, (WPARAM)ProgramIcon(1), 0);
  icon = Child(wnd, "STATIC", "", SS_ICON, 14, 210, 46, 242, nullptr);
  SendMessageA(icon, STM_SETICON, (WPARAM)ProgramIcon(45), 0);
  char text[200];
  snprintf(text, sizeof text, "Tellarc %d.%d", kVersionHigh, kVersionLow);
  Child(wnd, "STATIC", text, SS_CENTER, 4, 46, 57, 90, font);
  snprintf(text, sizeof text, "%s  (QV %i.%i, Build %i)", QV_PRODUCT_ID, kVersionHigh, kVersionLow, kBuild);
  Child(wnd, "STATIC", text, SS_LEFT, 75, 15, 340, 28, font);
  Child(wnd, "STATIC", QV_PRODUCT_LINE, SS_LEFT, 75, 31, 320, 51, font);
  Child(wnd, "STATIC", "For Norvalis support, contact your local Norvalis office.", SS_LEFT, 75, 63, 297, 103, font);
  // The empty rectangle only sets the top left corner; an SS_BITMAP control takes its size from
  // the image.
  HWND picture = Child(wnd, "STATIC", "", SS_BITMAP, 10, 262, 10, 262, nullptr);
  if (bitmap) SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
  Child(wnd, "STATIC", "", SS_GRAYRECT, 60, 8, 62, 244, nullptr);
  return 1;
}

bool TInitWin::MouseOver() const {
  POINT at;
  RECT rect;
  return GetCursorPos(&at) && GetWindowRect(hWnd, &rect) && PtInRect(&rect, at);
}

void TInitWin::Close() {
  if (hWnd) DestroyWindow(hWnd);
}

void TInitWin::StartupDone(TWin* readyFrame) {
  frame = readyFrame;
  // Balances the ShowCursor(TRUE) of StartSplash, since both calls move one display counter.
  ShowCursor(FALSE);
  if (MouseOver())
    ::SetTimer(hWnd, 1, 1000, nullptr);
  else
    Close();
}

int TInitWin::Closed() {
  Close();
  return 1;
}

int TInitWin::Key(TMsg& msg) {
  if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
    Close();
    return 1;
  }
  return 0;
}

int TInitWin::Mouse(unsigned message, TPoint p, unsigned keys) {
  // Until StartupDone has set frame, mouse input is left unhandled, so a click cannot close the
  // splash while the program is still loading.
  if (!frame) return 0;
  POINT at = {p.x, p.y};
  // The point is relative to the client area, but GetWindowRect gives screen coordinates. Thanks
  // to the capture, moves outside the window arrive as well, and they close the splash unless the
  // left button is down.
  ClientToScreen(hWnd, &at);
  RECT rect;
  GetWindowRect(hWnd, &rect);
  bool inside = PtInRect(&rect, at) != 0;
  if (message == WM_MOUSEMOVE && !inside && !(keys & MK_LBUTTON)) {
    Close();
  } else if (message == WM_LBUTTONDOWN && inside) {
    // The press is only noted. The release closes the splash, even if the pointer has left the
    // window by then.
    pressed = 1;
  } else if (message == WM_LBUTTONUP && pressed) {
    Close();
  }
  return 1;
}

int TInitWin::Timer(int id) {
  if (id != 1) return 0;
  ::KillTimer(hWnd, 1);
  // Held down on the splash: the release closes it.
  if (pressed && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return 1;
  Close();
  return 1;
}

int TInitWin::Command(int id, unsigned) {
  if (id == IDOK || id == IDCANCEL) {
    Close();
    return 1;
  }
  return 0;
}

int TInitWin::Paint() {
  // BeginPaint validates the window. Without it WM_PAINT would stay pending and the inner loop of
  // StartSplash would not end.
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hWnd, &paint);
  RECT client;
  GetClientRect(hWnd, &client);
  RECT band = {0, 255, client.right, client.bottom};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(dc, &band, blue);
  DeleteObject(blue);
  EndPaint(hWnd, &paint);
  return 1;
}

void StartSplash() {
  HDC dc = GetDC(nullptr);
  // Stands before the early returns, so the fonts are created even when no splash is shown.
  if (!KitFonts.dialogFont) CreateAppFonts(dc, APPFONT_STARTUP, nullptr);
  ReleaseDC(nullptr, dc);
  if (IsSplashOff() || StartedByAutomation) return;
  CProductInfo* info = GetProductInfo();
  int shown = 0;
  // Both results count: a call that succeeds but leaves shown at 0 falls through to the program's
  // own window.
  if (SplashLibraryShowSplash(nullptr, info ? info->Record() : nullptr, 2, &shown) && shown) return;
  if (SplashWin) return;
  TInitWin* splash = new TInitWin(1);
  if (!splash->Create()) {
    delete splash;
    return;
  }
  // Set only after Create has succeeded, so it never points to the object deleted above.
  SplashWin = splash;
  // The centred window covers the middle of the screen. Unless the user moves the mouse away,
  // StartupDone therefore finds it over the splash and starts the timer.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  ShowCursor(TRUE);
  UpdateWindow(splash->Handle());
  SetCapture(splash->Handle());
  // Shown for at least a second; it paints meanwhile.
  DWORD start = GetTickCount();
  // Each pass waits only for the rest of the second: after 300 ms, at most 700 more. The unsigned
  // difference stays right when GetTickCount wraps around. Only WM_PAINT is taken out of the
  // queue, so keys and clicks remain for the main loop.
  for (DWORD waited; (waited = GetTickCount() - start) < 1000;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000 - waited, QS_PAINT | QS_SENDMESSAGE);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
  }
}

void FinishStartup(TWin* frame) {
  if (TApp* app = TApp::GetApp()) app->LoadAccel("NRMACCEL");
  // Posted rather than sent, so the command runs from the message loop after the current call has
  // returned.
  if (frame && frame->Handle()) PostMessageA(frame->Handle(), WM_COMMAND, TQuiskWin::CmStartupDone, 0);
}

void FinishSplash(TWin* frame) {
  if (SplashWin)
    SplashWin->StartupDone(frame);
  else
    FinishStartup(frame);
}

TAboutDlg::TAboutDlg(TWin* parent) : TModalDlg("ABOUTDLG2", parent), frame(parent), animating(0), step(0) {}

int TAboutDlg::InitDlg(int focusId) {
  char text[400];
  snprintf(text, sizeof text, "Tellarc %i.%i (Build %i)", kVersionHigh, kVersionLow, kBuild);
  SetDlgItemTextA(1292, text);
  snprintf(text, sizeof text, "Tellarc %d.%d", kVersionHigh, kVersionLow);
  SetDlgItemTextA(1280, text);
  snprintf(text, sizeof text, "Product id: %s", QV_PRODUCT_ID);
  SetDlgItemTextA(1281, text);
  SetDlgItemTextA(1290, QV_PRODUCT_LINE);
  char mail[256] = "";
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    // One byte is held back and mail starts zeroed, so a value stored without a terminator still
    // ends. A failed query can leave the buffer undefined, which is why mail[0] is then cleared.
    DWORD bytes = sizeof mail - 1, type = 0;
    if (RegQueryValueExA(key, "SupportEmail", nullptr, &type, (BYTE*)mail, &bytes) != ERROR_SUCCESS || type != REG_SZ)
      mail[0] = 0;
    RegCloseKey(key);
  }
  if (mail[0])
    snprintf(text, sizeof text, "For Norvalis support, contact your local Norvalis office, or via email: %s.", mail);
  else
    snprintf(text, sizeof text, "For Norvalis support, contact your local Norvalis office.");
  SetDlgItemTextA(1291, text);
  return TModalDlg::InitDlg(focusId);
}

// Moves an ellipse, a quarter larger than half the frame, right, down, left and up in 16 steps
// each. For 800 by 600 and n = 8, w is 400, h is 300, quarter 0 and f 8, so x is 200 and y is 0,
// giving the rectangle 150, -37, 650, 337. At n = 24 the offset is 400, 150.
RECT TAboutDlg::EllipseStep(int width, int height, int n) {
  int w = width / 2, h = height / 2;
  int quarter = (n % 64) / 16, f = n % 16;
  int x = 0, y = 0;
  switch (quarter) {
    case 0: x = w * f / 16; break;
    case 1: x = w; y = h * f / 16; break;
    case 2: x = (16 - f) * w / 16; y = h; break;
    default: y = (16 - f) * h / 16; break;
  }
  RECT r = {x - w / 8, y - h / 8, x + w + w / 8, y + h + h / 8};
  return r;
}

int TAboutDlg::Command(int id, unsigned notifyCode) {
  // Shift with a double click on control 1287 starts the animation, and animating prevents a
  // second start. At 50 ms a step, the 64 steps take about 3.2 seconds a round.
  if (id == 1287 && notifyCode == STN_DBLCLK && (GetKeyState(VK_SHIFT) & 0x8000) && !animating) {
    animating = ::SetTimer(hWnd, 1, 50, nullptr) != 0;
    return 1;
  }
  if (id == IDOK || id == IDCANCEL) StopAnimation();
  return TModalDlg::Command(id, notifyCode);
}

int TAboutDlg::Timer(int id) {
  if (id != 1 || !frame || !frame->Handle()) return 0;
  RECT rect;
  GetWindowRect(frame->Handle(), &rect);
  RECT e = EllipseStep(rect.right - rect.left, rect.bottom - rect.top, step);
  // The system owns the region after a successful SetWindowRgn, so it is not deleted here. Region
  // coordinates count from the window's own corner, hence only width and height are passed on.
  SetWindowRgn(frame->Handle(), CreateEllipticRgn(e.left, e.top, e.right, e.bottom), TRUE);
  step = (step + 1) % 64;
  return 1;
}

void TAboutDlg::StopAnimation() {
  if (!animating) return;
  ::KillTimer(hWnd, 1);
  animating = 0;
  // A null region gives the frame its full shape back; without it the last ellipse would remain
  // after the dialog closes.
  if (frame && frame->Handle()) SetWindowRgn(frame->Handle(), nullptr, TRUE);
}

int TAboutDlg::Closed() {
  StopAnimation();
  return TModalDlg::Closed();
}

int TAboutDlg::Other(TMsg& msg) {
  // The blue band of control 1286.
  if (msg.message == WM_CTLCOLORSTATIC && GetDlgCtrlID((HWND)msg.lParam) == 1286) {
    // Windows does not free a brush returned for this message, so one static brush serves every
    // repaint.
    static HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
    msg.result = (LRESULT)blue;
    return 1;
  }
  return TModalDlg::Other(msg);
}

int ShowAboutBox(TWin* frame) {
  CProductInfo* info = GetProductInfo();
  bool called = false;
  if (SplashLibraryShowAbout(frame ? frame->Handle() : nullptr, info ? info->Record() : nullptr, &called) && called)
    return 1;
  TAboutDlg dialog(frame);
  dialog.Run(3952);
  return 1;
}

TPlgInfoDlg::TPlgInfoDlg(const char* templ, TWin* parent, TControlMap* map) : TModelessDlg(templ, parent, map) {}

TModelessDlg* TPlgInfoDlg::Factory(const char* templ, TWin* parent, TControlMap* map) {
  return new TPlgInfoDlg(templ, parent, map);
}

int TPlgInfoDlg::InitDlg(int focusId) {
  int count = 0;
  for (const char* name; (name = GetPluginName(count)) != nullptr; ++count) {
    LRESULT item = SendDlgItemMsg(1433, LB_ADDSTRING, 0, (LPARAM)name);
    // item is the position in the list box and count the plug-in's index. The two differ if the
    // list box sorts, so the index is stored with the item for ShowText.
    if (item >= 0) SendDlgItemMsg(1433, LB_SETITEMDATA, (WPARAM)item, (LPARAM)count);
  }
  if (count) SendDlgItemMsg(1433, LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the first text is filled in directly. With an empty
  // list LB_GETCURSEL returns -1 and the text is cleared.
  ShowText();
  return TModelessDlg::InitDlg(focusId);
}

void TPlgInfoDlg::ShowText() {
  char text[1024] = "";
  LRESULT item = SendDlgItemMsg(1433, LB_GETCURSEL, 0, 0);
  if (item >= 0) {
    int index = (int)SendDlgItemMsg(1433, LB_GETITEMDATA, (WPARAM)item, 0);
    if (!GetPluginInfoText(index, text, sizeof text)) text[0] = 0;
    text[sizeof text - 1] = 0;
  }
  SetDlgItemTextA(1434, text);
}

int TPlgInfoDlg::Command(int id, unsigned notifyCode) {
  if (id == 1433 && notifyCode == LBN_SELCHANGE) {
    ShowText();
    return 1;
  }
  return TModelessDlg::Command(id, notifyCode);
}

namespace {

// Entry 0 describes the sheet and the rest its pages. Their order fixes the page numbers of
// ShowInfoDlg and LastPage, so COM status is page 2.
TSheetMap InfoMap[5] = {
    {nullptr, "INFODLG", nullptr, 3956, nullptr},
    {"General", "INFOGENDLG", nullptr, 3957, TChildDlg::NewChildDlg},
    {"COM status", "INFOCOMDLG", nullptr, 3958, TComStatDlg::Factory},
    {"DDE status", "INFODDEDLG", nullptr, 3959, TDdeStatDlg::Factory},
    {"Plug-ins", "INFOPLGDLG", nullptr, 3960, TPlgInfoDlg::Factory},
};

}  // namespace

TInfoDlg::TInfoDlg(TWin* parent, int page) : TSheetDlg(parent, 4, 1425, InfoMap), firstPage(page) {}

int TInfoDlg::InitDlg(int focusId) {
  // firstPage counts from 1, SetPage and GetPage from 0: page 3, the DDE status, becomes 2 here,
  // and OpenedOnPage turns it back into 3.
  SetPage(firstPage - 1);
  int focus = TSheetDlg::InitDlg(focusId);
  OpenedOnPage = GetPage() + 1;
  TModelessDlg* general = GetChildDlg(0);
  if (general && general->Handle()) {
    HWND icon = GetDlgItem(general->Handle(), 1435);
    if (icon) SendMessageA(icon, STM_SETICON, (WPARAM)ProgramIcon(1), 0);
    ::SetDlgItemTextA(general->Handle(), 1436, "Tellarc 7.2.57");
    ::SetDlgItemTextA(general->Handle(), 1437, QV_PRODUCT_ID);
    ::SetDlgItemTextA(general->Handle(), 1438, "Windows 2000, XP, Vista");
    ::SetDlgItemTextA(general->Handle(), 1439, "Retail version");
  }
  return focus;
}

int TInfoDlg::Command(int id, unsigned notifyCode) {
  // The DDE page's lock, unlock and terminate go to the page shown.
  if (id >= 1427 && id <= 1429) {
    TModelessDlg* shown = GetChildDlg(GetPage());
    if (shown && shown->Handle()) SendMessageA(shown->Handle(), WM_COMMAND, MAKEWPARAM(id, notifyCode), 0);
    return 1;
  }
  return TSheetDlg::Command(id, notifyCode);
}

void TInfoDlg::NotifyClose() {
  LastPage = GetPage() + 1;
  TSheetDlg::NotifyClose();
}

int ShowInfoDlg(TWin* frame, int page) {
  // Not only 0 but any number outside 1 to 4 falls back to LastPage, which starts at 1.
  int shown = page >= 1 && page <= 4 ? page : TInfoDlg::LastPage;
  TInfoDlg sheet(frame, shown);
  sheet.Run(3956);
  return 1;
}

int TQuiskWin::AboutDlg() { return ShowAboutBox(this); }

// The leading :: selects the free function; the plain name would find this member instead.
int TQuiskWin::ShowInfoDlg(int page) { return ::ShowInfoDlg(this, page); }
