// The main frame's layout, size changes, minimised-icon animation, error
// report and message pump.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "barwin.h"
#include "fonts.h"
#include "editwin.h"
#include "iowin.h"
#include "messagesink.h"
#include "msgdlg.h"
#include "pxapp.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "regset.h"
#include "regutil.h"
#include "statwin.h"
#include "sysinfo.h"

namespace {

// The mailbox and product number the feedback goes to unless the
// installation names its own mailbox.
const char kDefaultSupportMailbox[] = "support@norvalis.example";
const char kProductNumber[] = "TLA 702";

int NewShell() {
  TSystem* system = TSystem::GetSystem();
  return system ? system->NewShell() : 0;
}

struct ErrorText {
  int code;
  const char* text;
};

// The program's texts of file errors (string ids code + 160).
const ErrorText kErrorTexts[] = {
    {9, "Invalid file handle\n(internal error)"},
    {12, "Not enough memory\n(internal error)"},
    {13, "Access denied to file '%s'"},
    {24, "Too many open files"},
    {45, "Warning: lines are truncated in file '%s'"},
    {46, "File '%s' not found"},
    {47, "Warning: too many lines in file '%s'"},
    {48, "Error: File '%s' has newer format"},
    {49, "Error: File '%s' has incorrect format"},
    {50, "Error reading file '%s'"},
    {51, "Error writing file '%s'"},
    {52, "Cannot create file '%s'"},
    {53, "Error: File '%s' is not a valid text file"},
    {54, "Path '%s' not found"},
    {55, "Cannot rename file '%s'"},
    {57, "Printer port not available."},
    {58, "Printer off-line, switched off or not connected."},
    {59, "Print job has been cancelled."},
    {60, "Not enough memory to print."},
    {61, "Printer is out of paper."},
    {62, "Printer timeout error."},
    {63, "Printer command not known"},
};

void SetBigIcon(HWND wnd, int id) {
  HICON icon = LoadIconA(GetModuleHandleA(0), MAKEINTRESOURCEA(id));
  SendMessageA(wnd, WM_SETICON, ICON_BIG, (LPARAM)icon);
}

}  // namespace

// Formats the text of an error code into out (at most 79 characters of
// text before the argument goes in); empty for an unknown code.
void FormatFileError(char* out, size_t size, int code, const char* argument) {
  out[0] = 0;
  for (const ErrorText& e : kErrorTexts) {
    if (e.code != code) continue;
    // The argument is data: it goes in once, never read as a format.
    const char* at = strstr(e.text, "%s");
    if (!at) {
      snprintf(out, size, "%s", e.text);
    } else {
      snprintf(out, size, "%.*s%s%s", (int)(at - e.text), e.text, argument ? argument : "", at + 2);
    }
    return;
  }
}

void TQuiskWin::CreateStatusBar() {
  if (statusBar || !hWnd) return;
  TFont* font = KitFonts.normalFont;
  const int textHeight = KitFonts.normalHeight > 0 ? KitFonts.normalHeight : GetSystemMetrics(SM_CYMENU);
  statusHeight = textHeight + 8;
  const int g = KitFonts.normalWidth > 0 ? KitFonts.normalWidth : 8;
  helpWidth = 12 * g;
  FramePlacement placement;
  placement.Load();
  statusBar = new TStatWin(this, font, statusHeight, helpWidth, placement.Insert, *parts.scheduler);
}

TPromptWin* TQuiskWin::GetPromptWin() {
  if (statusBar) return statusBar;
  return TMdiFrame::GetPromptWin();
}

namespace {

// A child is moved only when it is not where it goes: a move to the same
// place still costs the window server its requests, and the bar a layout
// of its bands and a paint.
// True when it moved.
bool PlaceChild(HWND child, int x, int y, int width, int height) {
  RECT now, place = {x, y, x + width, y + height};
  GetWindowRect(child, &now);
  MapWindowPoints(nullptr, GetParent(child), (POINT*)&now, 2);
  if (EqualRect(&now, &place)) return false;
  MoveWindow(child, x, y, width, height, TRUE);
  return true;
}

}  // namespace

void TQuiskWin::LayoutFrame(TRect& rect) {
  const int grip = NewShell() && !IsZoomed() ? GripWidth : 0;
  rect.bottom -= statusHeight;
  if (statusBar && statusBar->Handle())
    PlaceChild(statusBar->Handle(), rect.left, rect.bottom, rect.right - grip - rect.left, statusHeight);
  RECT bar = {0, 0, 0, 0};
  bool placeBar = false;
  // The bar's own flag: the frame is still hidden at its first layout.
  if (barWnd && (GetWindowLongA(barWnd, GWL_STYLE) & WS_VISIBLE)) {
    RECT r;
    GetWindowRect(barWnd, &r);
    const int h = r.bottom - r.top, b = h + 6;
    placeBar = true;
    // The button bars' rebar sizes itself to its rows: it is given the
    // height it has, as another one would only lay its bands out twice.
    const bool sizesItself = ButtonBars && ButtonBars->Handle() == barWnd &&
                             !(GetWindowLongA(barWnd, GWL_STYLE) & CCS_NORESIZE);
    const int given = sizesItself ? h : b;
    if (barPos == 2) {
      rect.bottom -= b;
      SetRect(&bar, 0, rect.bottom + 2, rect.right, rect.bottom + 2 + given);
    } else {
      rect.top += b;
      SetRect(&bar, 0, 0, rect.right, given);
    }
  }
  if (fileViewWnd) {
    RECT r;
    GetWindowRect(fileViewWnd, &r);
    const int w = r.right - r.left;
    PlaceChild(fileViewWnd, 0, rect.top, w, rect.bottom - rect.top);
    if (splitterWnd) PlaceChild(splitterWnd, w + 2, rect.top, 4, rect.bottom - rect.top);
    rect.left += w + 8;
  }
  // The work area moved beside a file view that came or went: its windows
  // move with it on the screen, and what the screen showed there before
  // stays (an empty copy of the pane, windows half painted) unless all of
  // it paints again, the windows' captions and frames with it.
  HWND client = ClientHandle();
  if (client && PlaceChild(client, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top) &&
      IsWindowVisible(client))
    RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  if (placeBar) PlaceChild(barWnd, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
}

void TQuiskWin::AdjustClientRect(RECT& rect) {
  rect.bottom -= statusHeight;
  int b = 0;
  if (barWnd && (GetWindowLongA(barWnd, GWL_STYLE) & WS_VISIBLE)) {
    RECT r;
    GetWindowRect(barWnd, &r);
    b = (r.bottom - r.top) + 6;
  }
  if (barPos == 2)
    rect.bottom -= b;
  else
    rect.top += b;
}

void TQuiskWin::InvalidateSizeGrip() {
  RECT client;
  GetClientRect(hWnd, &client);
  RECT grip = {client.right - GripWidth, client.bottom - statusHeight, client.right, client.bottom};
  InvalidateRect(hWnd, &grip, TRUE);
}

int TQuiskWin::Moved(int x, int y) {
  if (TIOWin* win = dynamic_cast<TIOWin*>(ActiveMdiChild()))
    if (TEditWin* input = win->InputPane()) input->CloseSenseList();
  return TMdiFrame::Moved(x, y);
}

namespace {

// One line of the grip, from (right - d, bottom) up to the right edge.
void DrawGripLine(HDC dc, HPEN pen, int right, int bottom, int d) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, right - d, bottom, nullptr);
  LineTo(dc, right + 1, bottom - d - 1);
  SelectObject(dc, old);
}

}  // namespace

int TQuiskWin::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  PaintSizeGrip(dc);
  EndPaint(hWnd, &ps);
  return 1;
}

void TQuiskWin::PaintSizeGrip(HDC dc) {
  // The layout leaves the corner only on the newer shells, unmaximised.
  if (!NewShell() || IsZoomed() || IsIconic() || statusHeight <= 0) return;
  RECT client;
  GetClientRect(hWnd, &client);
  const int right = client.right - 1, bottom = client.bottom - 1;
  RECT grip = {client.right - GripWidth, client.bottom - statusHeight, client.right, client.bottom};
  FillRect(dc, &grip, GetSysColorBrush(COLOR_BTNFACE));
  HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, shadow);
  MoveToEx(dc, grip.left, grip.top + 2, nullptr);
  LineTo(dc, grip.right, grip.top + 2);
  SelectObject(dc, light);
  MoveToEx(dc, right, grip.top, nullptr);
  LineTo(dc, right, bottom - GripWidth);
  SelectObject(dc, old);
  for (int group = 0; group < 3; ++group) {
    const int d = 3 + 4 * group;
    DrawGripLine(dc, face, right, bottom, d);
    DrawGripLine(dc, shadow, right, bottom, d + 1);
    DrawGripLine(dc, shadow, right, bottom, d + 2);
    DrawGripLine(dc, light, right, bottom, d + 3);
  }
  DeleteObject(face);
  DeleteObject(shadow);
  DeleteObject(light);
}

int TQuiskWin::Sized(TRect& rect, unsigned type) {
  const bool wasMinimised = sizeState == SIZE_MINIMIZED;
  if (type <= SIZE_MAXIMIZED) sizeState = (int)type;
  if (type <= SIZE_MAXIMIZED)
    for (unsigned n = 1; channels && n <= channelLimit; ++n)
      if (TIOWin* win = channels[n]) win->FrameMinimised(type == SIZE_MINIMIZED);
  if (type != SIZE_MINIMIZED) {
    clientWidth = rect.Width();
    clientHeight = rect.Height();
    TRect layout = rect;
    LayoutFrame(layout);
    InvalidateSizeGrip();
    if (wasMinimised) PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(CmCheckFiles, 1), 0);
    SetBigIcon(hWnd, IconFrame);
  }
  NotifyPlugins(type == SIZE_MINIMIZED ? 16 : type == SIZE_MAXIMIZED ? 17 : 18);
  FitActiveChild();
  PostMessageA(hWnd, WM_COMMAND, CmRefreshChildren, 0);
  return 1;
}

void TQuiskWin::AnimateIcon() {
  bool running = false;
  for (unsigned n = 1; n <= channelLimit; ++n) {
    TIOWin* win = GetChannel(n);
    const int state = win ? windows->ChannelQuery(win, ChQTransmission) : 0;
    if (state == 2) {
      SetBigIcon(hWnd, IconPaused);
      return;
    }
    if (state == 1) running = true;
  }
  if (running) {
    iconIndex = (iconIndex + 1) % 4;
    SetBigIcon(hWnd, IconFirstBusy + iconIndex);
  } else if (iconIndex != -1) {
    iconIndex = -1;
    SetBigIcon(hWnd, IconIdle);
  }
}

int TQuiskWin::ReportError(int code, const char* argument) {
  if (code == 0) return 1;
  char text[1024];
  FormatFileError(text, sizeof text, code, argument);
  // File errors are kept as error items of the message window.
  TMessageItem item = {nullptr, MsgKindError | MsgOpenWindow, 0, "Error", text, nullptr, {0, 0}, 0};
  AddMessage(item);
  if (hWnd && IsWindowVisible(hWnd)) ShowMsgDlg("COMMERRDLG", hWnd, 3909, "Tellarc - Error", 0, "%s", text);
  return code == 45 || code == 47;
}

void TQuiskWin::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

int TQuiskWin::SendFeedback() {
  char version[2048] = "", browser[2048] = "";
  if (!GetWindowsVersionText(version)) version[0] = 0;
  if (!GetDefaultBrowser(browser)) browser[0] = 0;
  return SendFeedback(GetBuildDateText(), version, browser);
}

int TQuiskWin::SendFeedback(const char* buildDate, const char* windowsVersion, const char* browser) {
  char recipient[2049] = "";
  std::string key = QV_PRODUCT_KEY;
  if (!RegReadValue(HKEY_LOCAL_MACHINE, key.c_str(), "SupportEmail", recipient, sizeof recipient) || !recipient[0])
    strcpy(recipient, kDefaultSupportMailbox);
  std::string body;
  char line[2400];
  snprintf(line, sizeof line, "Tellarc product: %s\nTellarc version: %i.%i (Build %i, %s)\n", kProductNumber, 7, 2, 57,
           buildDate ? buildDate : "");
  body += line;
  if (windowsVersion && *windowsVersion) body += std::string("OS version: ") + windowsVersion + "\n";
  if (browser && *browser) body += std::string("Default browser: ") + browser + "\n";
  body += "\nDescription of Feedback:\n";
  std::string link = std::string("mailto:") + recipient + "?subject=Tellarc 7.2 Feedback&body=" + body;
  std::vector<char> escaped(EscapedMailTextSize(link.c_str()));
  EscapeMailText(link.c_str(), escaped.data());
  TPxTrace::instance().Log(QV_TRACE_INFO, "Email Cmd '%s'", escaped.data());
  HINSTANCE result = ShellExecuteA(hWnd, "open", escaped.data(), nullptr, nullptr, SW_SHOWNORMAL);
  return (INT_PTR)result > 32;
}
