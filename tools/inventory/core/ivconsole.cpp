// CConsole2: the console window, its edit pane, the "&Copy all" command and
// the log file.
#include "ivconsole.h"

#include <new>

#include "ivops.h"

namespace {

// Window words of the frame.
constexpr int kWordObject = 0;
// The offsets step by the four bytes a LONG_PTR takes in a 32-bit build. CreateConsoleWindow
// reserves room for three such words in cbWndExtra, so a further word needs more room there.
constexpr int kWordEdit = 4;
constexpr int kWordFont = 8;
constexpr int kLineHeight = 15;
const char kMarker[] = "...\r\n";

// Null while CreateWindowExA is still running and again once the destructor has cleared the word,
// so each caller tests the answer.
CConsole2* ObjectOf(HWND window) { return (CConsole2*)GetWindowLongPtrA(window, kWordObject); }

// The placement over the desktop's client rectangle.
RECT ConsolePlacement() {
  // These values stand in for the work area should the query fail.
  RECT desk = {0, 0, 800, 600};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &desk, 0);
  int w = desk.right - desk.left, h = desk.bottom - desk.top;
  // A work area 1920 wide and 1040 high gives width 580, height 728, left 1320 and top 156,
  // leaving 20 pixels free at the right. Below 600 the width follows the area: 590 gives 565.
  int width = w - 20 >= 580 ? 580 : w - 25;
  int height = h * 70 / 100;
  RECT place;
  place.left = w - 20 - width;
  place.top = h / 2 - height / 2;
  place.right = place.left + width;
  place.bottom = place.top + height;
  return place;
}

}  // namespace

LRESULT CALLBACK ConsoleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The object is not linked to the window yet, so the edit and font handles go into window
    // words. CreateConsoleWindow reads the edit handle from there afterwards.
    case WM_CREATE: {
      RECT client;
      GetClientRect(window, &client);
      HWND edit = CreateWindowExA(0, "EDIT", "",
                                  WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0,
                                  client.right, client.bottom, window, nullptr, GetModuleHandleA(nullptr), nullptr);
      HFONT font = CreateFontA(kLineHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, OEM_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FIXED_PITCH, "Courier New");
      SetWindowLongPtrA(window, kWordEdit, (LONG_PTR)edit);
      SetWindowLongPtrA(window, kWordFont, (LONG_PTR)font);
      if (edit) {
        SendMessageA(edit, WM_SETFONT, (WPARAM)font, 0);
        // The pane holds 380 lines of 82 characters: more than the default limit.
        SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
        ShowWindow(edit, SW_SHOW);
      }
      return 0;
    }
    case WM_SIZE: {
      HWND edit = (HWND)GetWindowLongPtrA(window, kWordEdit);
      int height = HIWORD(lParam);
      if (edit) MoveWindow(edit, 0, 0, LOWORD(lParam), height, TRUE);
      // Whole lines only: a client height of 310 gives 20. PrintLine uses the number to judge
      // whether the reader is near the end.
      if (CConsole2* console = ObjectOf(window)) console->m_visibleLines = height / kLineHeight;
      return 0;
    }
    // Answered here without DefWindowProcA, which would destroy the window.
    case WM_CLOSE:
      // The window stays: the operation that owns it ends it.
      ShowWindow(window, SW_HIDE);
      if (CConsole2* console = ObjectOf(window)) console->m_shown = false;
      RequestBreak();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kConsoleCopyAll) {
        HWND edit = (HWND)GetWindowLongPtrA(window, kWordEdit);
        if (!edit) return 0;
        // The copy works through the selection, so the reader's own selection is saved and put
        // back, with redrawing off to keep the change from showing. The 100000 exceeds what
        // PrintLine keeps: 380 lines of 82 characters are 31160.
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
        SendMessageA(edit, EM_SETSEL, 0, 100000);
        SendMessageA(edit, WM_COPY, 0, 0);
        SendMessageA(edit, EM_SETSEL, start, end);
        SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(edit, nullptr, TRUE);
        return 0;
      }
      break;
    // Also reached when the owner window is destroyed first. The object then forgets both handles,
    // which turns its later window calls into no-ops and keeps the destructor from destroying the
    // frame twice.
    case WM_DESTROY: {
      HFONT font = (HFONT)GetWindowLongPtrA(window, kWordFont);
      SetWindowLongPtrA(window, kWordFont, 0);
      if (font) DeleteObject(font);
      SetWindowLongPtrA(window, kWordEdit, 0);
      if (CConsole2* console = ObjectOf(window)) {
        console->m_edit = nullptr;
        console->m_frame = nullptr;
      }
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The object is handed out even when the window could not be made. Its m_edit is then null and
// PrintLine returns at once, before the log too.
long CreateConsoleWindow(HWND owner, UINT iconId, const char* title, bool minimized, const char* logPath,
                         IConsoleWnd** console) {
  *console = nullptr;
  CConsole2* made = new (std::nothrow) CConsole2;
  if (!made) return 0;
  made->m_logPath = logPath ? logPath : "";
  made->OpenLog();

  HINSTANCE instance = GetModuleHandleA(nullptr);
  HICON icon = iconId ? LoadIconA(instance, MAKEINTRESOURCEA(iconId)) : nullptr;
  HMENU menu = CreateMenu();
  InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, kConsoleCopyAll, "&Copy all");
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ConsoleWindowProc;
  wc.cbWndExtra = 3 * sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wc.lpszClassName = kConsoleClass;
  RegisterClassA(&wc);  // fails harmlessly when a console made it before

  RECT place = ConsolePlacement();
  made->m_frame = CreateWindowExA(0, kConsoleClass, title ? title : "", WS_OVERLAPPEDWINDOW, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, owner, menu, instance, nullptr);
  if (made->m_frame) {
    // Stored only after creation, so messages sent during CreateWindowExA find no object and
    // m_visibleLines keeps its starting 10 until a later WM_SIZE.
    SetWindowLongPtrA(made->m_frame, kWordObject, (LONG_PTR)made);
    made->m_edit = (HWND)GetWindowLongPtrA(made->m_frame, kWordEdit);
    // The class keeps the icon of whichever console registered it first, so each frame is given
    // its own.
    if (icon) SendMessageA(made->m_frame, WM_SETICON, ICON_BIG, (LPARAM)icon);
    if (minimized) {
      // Minimised, yet hidden until shown.
      ShowWindow(made->m_frame, SW_SHOWMINNOACTIVE);
      ShowWindow(made->m_frame, SW_HIDE);
    }
  } else {
    // A menu belongs to its window and goes with it. Without a window it has to be destroyed by
    // hand.
    DestroyMenu(menu);
  }
  *console = made;
  return 0;
}

// The object word is cleared before DestroyWindow so that WM_DESTROY does not reach back into an
// object being deleted. Windows lets only the creating thread destroy a window, so the last
// Release belongs on that thread.
CConsole2::~CConsole2() {
  if (m_frame) {
    HWND frame = m_frame;
    SetWindowLongPtrA(frame, kWordObject, 0);
    DestroyWindow(frame);
  }
  m_frame = m_edit = nullptr;
  if (m_log) fclose(m_log);
  m_log = nullptr;
}

// Mode "w+" empties the file, which is how Clear restarts the log. An empty path or a failed open
// leaves m_log null, and lines then go to the pane alone.
void CConsole2::OpenLog() {
  if (m_log) fclose(m_log);
  m_log = m_logPath.empty() ? nullptr : fopen(m_logPath.c_str(), "w+");
}

HRESULT STDMETHODCALLTYPE CConsole2::QueryInterface(REFIID, void** object) {
  *object = this;
  return 0;
}

ULONG STDMETHODCALLTYPE CConsole2::AddRef() { return (ULONG)++m_refs; }

ULONG STDMETHODCALLTYPE CConsole2::Release() {
  // Flushed before the count drops, because the object may be gone afterwards.
  if (m_log) fflush(m_log);
  long left = --m_refs;
  if (left == 0) delete this;
  return (ULONG)left;
}

HRESULT STDMETHODCALLTYPE CConsole2::PrintLine(const char* text) {
  if (!text || !m_edit) return 0;
  // At most 80 bytes are read, so a longer text is cut and needs no ending zero within them.
  std::string line(text, strnlen(text, kConsoleLineWidth));
  if (m_log) {
    // A text-mode file: its line feed is written as CR LF.
    fputs((line + "\n").c_str(), m_log);
    // Flushes at counts 63, 127, 191, 255 and 319, so at every 64th line until trimming holds the
    // count.
    if ((m_printed & 63) == 63) fflush(m_log);
  }
  int first = (int)SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  line += "\r\n";
  bool nearEnd = m_printed < m_visibleLines + first + 5;

  DWORD start = 0, end = 0;
  SendMessageA(m_edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  SendMessageA(m_edit, WM_SETREDRAW, FALSE, 0);
  // Counting the line now printed, the pane keeps the marker and the last
  // 380 lines.
  if (m_printed + 1 > kConsoleKeptLines) {
    long cut = (long)SendMessageA(m_edit, EM_LINEINDEX, m_printed - (kConsoleKeptLines - 1), 0);
    if (cut > 0) {
      SendMessageA(m_edit, EM_SETSEL, 0, cut);
      SendMessageA(m_edit, EM_REPLACESEL, FALSE, (LPARAM)kMarker);
      // The selection moves with its text. Cutting 82 characters and adding the 5 of the marker
      // shifts it by 77: position 200 becomes 123, and position 50 stops at 0.
      long shift = cut - (long)(sizeof kMarker - 1);
      start = (DWORD)((long)start - shift > 0 ? (long)start - shift : 0);
      end = (DWORD)((long)end - shift > 0 ? (long)end - shift : 0);
    }
    m_printed = kConsoleKeptLines;
  }
  int length = GetWindowTextLengthA(m_edit);
  // An empty selection at the very end makes EM_REPLACESEL append.
  SendMessageA(m_edit, EM_SETSEL, length, length);
  SendMessageA(m_edit, EM_REPLACESEL, FALSE, (LPARAM)line.c_str());
  ++m_printed;
  // More lines than the pane keeps; the edit control stops at its last line.
  if (nearEnd) SendMessageA(m_edit, EM_LINESCROLL, 0, kConsoleKeptLines + 1);
  SendMessageA(m_edit, EM_SETSEL, start, end);
  SendMessageA(m_edit, WM_SETREDRAW, TRUE, 0);
  // Painted now: the line may come from within a wait that pumps no
  // messages, and a scroll before the paint would move stale lines up.
  RedrawWindow(m_edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  PumpMessagesFor(5);
  return 0;
}

// Empties the log file along with the pane, but only when a log is open: one that failed to open
// is not tried again.
HRESULT STDMETHODCALLTYPE CConsole2::Clear() {
  if (m_edit) SetWindowTextA(m_edit, "");
  m_printed = 0;
  if (m_log) OpenLog();
  return 0;
}

HRESULT STDMETHODCALLTYPE CConsole2::Show() {
  if (m_frame) {
    ShowWindow(m_frame, SW_SHOW);
    UpdateWindow(m_frame);
  }
  m_shown = true;
  return 0;
}

// Both answers count as success for an HRESULT, so callers must compare the value itself.
HRESULT STDMETHODCALLTYPE CConsole2::IsShown() { return m_shown ? 1 : 0; }

// Unlike closing the window by hand, this does not request a break.
HRESULT STDMETHODCALLTYPE CConsole2::Hide() {
  if (m_frame) {
    ShowWindow(m_frame, SW_HIDE);
    UpdateWindow(m_frame);
  }
  m_shown = false;
  return 0;
}

// Like Minimize, leaves m_shown alone, so IsShown keeps answering what Show, Hide or WM_CLOSE last
// set.
HRESULT STDMETHODCALLTYPE CConsole2::Restore() {
  if (m_frame) {
    ShowWindow(m_frame, SW_RESTORE);
    UpdateWindow(m_frame);
  }
  return 0;
}

HRESULT STDMETHODCALLTYPE CConsole2::Minimize() {
  if (m_frame) {
    ShowWindow(m_frame, SW_MINIMIZE);
    UpdateWindow(m_frame);
  }
  return 0;
}
