// The completion list of an edit view.
#include "senselist.h"

#include <ctype.h>
#include <string.h>

#include <vector>

#include "editwin.h"
#include "edithooks.h"
#include "ownclass.h"

namespace {

// Derives a command code from typed text, and runs the pop-up list box from which an edit view
// completes it. ShowSized creates the window on demand, has the list box filled through TEditHooks
// and fits the frame to it; SelectMatching picks an entry, and Accept hands the picked text to the
// view's CompleteWith. SelectMatching centres with the row count that ShowSized worked out, so
// showing comes first. Loss of focus closes the window through a posted message, and the
// destructor tells the view that its list is gone.
bool IsAlnum(char c) { return isalnum((unsigned char)c) != 0; }

}  // namespace

// Walks the text once and lets a single joint through: "ab cd ef" gives "AB CD", while "ab_cd_ef"
// gives "AB_CD_", because a '_' is stored before the test that ends the code and a blank after it.
std::string GetMmlCommandCode(const char* text) {
  std::string code;
  if (!text) return code;
  bool joined = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\t' || c == ':' || c == ';') break;
    if (c == ' ') {
      // Looking at p[1] stays inside the string: behind the last character it is the NUL, which is
      // not alphanumeric and so ends the code.
      if (joined || !IsAlnum(p[1])) break;
      joined = true;
      code += ' ';
      continue;
    }
    if (c == '_') {
      code += '_';
      if (joined || !IsAlnum(p[1])) break;
      joined = true;
      continue;
    }
    code += (char)toupper((unsigned char)c);
  }
  return code;
}

// With the old line "ZQSP:A=1; ZQSR;" the command "ZQSP:B=2;" gives "ZQSP:B=2; ZQSR;"; with the
// old line "ZQSP ! note" it gives "ZQSP:B=2; ! note".
std::string SplitMmlCommand(const char* oldLine, const char* command) {
  std::string line;
  bool quoted = false, hasSemicolon = false;
  for (const char* p = command ? command : ""; *p; ++p) {
    line += *p;
    if (*p == '"') quoted = !quoted;
    if (*p == ';' && !quoted) {
      hasSemicolon = true;
      break;
    }
  }
  if (!hasSemicolon || !oldLine) return line;
  // What follows a "/*" comment is kept from its ';' on as for any other
  // stop, so only "!" needs a stop of its own.
  const char* stop = oldLine;
  while (*stop && *stop != ':' && *stop != ';' && *stop != '!') ++stop;
  if (!*stop) return line;
  std::string kept;
  if (const char* semicolon = strchr(stop, ';')) {
    kept = semicolon + 1;
  } else if (*stop == '!') {
    const char* start = stop;
    while (start > oldLine && (start[-1] == ' ' || start[-1] == '\t')) --start;
    kept = start;
  }
  // The old tail is kept whole or dropped whole: behind a command of 10 characters a tail of 1989
  // still fits, one of 1990 does not.
  if (line.size() + kept.size() < 2000) line += kept;
  return line;
}

TSenseList::TSenseList(TEditWin* view, int channel, int x, int y)
    : TWin("QvSenseList", nullptr, WindowId), view(view), channel(channel), list(nullptr), rows(0), x(x), y(y),
      font(nullptr) {}

TSenseList::~TSenseList() {
  if (font) DeleteObject(font);
  if (view) view->SenseListGone(this);
}

int TSenseList::Create() {
  SetOwnWindowClass("QvSenseList", 0, (HBRUSH)(COLOR_WINDOW + 1));
  wca.style = WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN;
  wca.exStyle = WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE;
  wca.parent = view ? view->Handle() : nullptr;
  wca.x = x;
  wca.y = y;
  wca.cx = Width;
  wca.cy = Height;
  if (!TWin::Create()) return 0;
  RECT client;
  GetClientRect(hWnd, &client);
  // LBS_SORT puts the entries in alphabetical order whatever order the catalogue adds them in, and
  // LBS_NOTIFY makes the box send the LBN_DBLCLK that Command waits for.
  list = CreateWindowExA(0, "LISTBOX", "",
                         WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS, 0, 0,
                         client.right, client.bottom, hWnd, (HMENU)(UINT_PTR)ListId, GetModuleHandleA(nullptr),
                         nullptr);
  if (!list) return 0;
  NONCLIENTMETRICSA metrics;
  memset(&metrics, 0, sizeof metrics);
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = CreateFontIndirectA(&metrics.lfStatusFont);
  if (font) SendMessageA(list, WM_SETFONT, (WPARAM)font, FALSE);
  return 1;
}

int TSenseList::ShowSized() {
  if (!hWnd && !Create()) return 0;
  // On an empty catalogue the window already exists but stays hidden, since showing it is the last
  // step.
  if (!TEditHooks::FillCommandList(channel, list) || SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) return 0;
  // The list box keeps to whole rows; the window follows it.
  RECT client, box, frame;
  GetClientRect(hWnd, &client);
  MoveWindow(list, 0, 0, client.right, client.bottom, FALSE);
  GetWindowRect(list, &box);
  GetWindowRect(hWnd, &frame);
  int boxHeight = box.bottom - box.top;
  // The box has shrunk to whole rows in MoveWindow, so the frame gives up the same strip: a client
  // height of 150 and a box of 143 make it 7 pixels lower.
  int height = (frame.bottom - frame.top) - (client.bottom - boxHeight);
  SetWindowPos(hWnd, nullptr, 0, 0, frame.right - frame.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  int item = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  RECT inner;
  GetClientRect(list, &inner);
  rows = item > 0 ? inner.bottom / item : 1;
  if (rows < 1) rows = 1;
  // SWP_NOACTIVATE leaves the keyboard with the edit view, so typing goes on while the list is up.
  SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return 1;
}

void TSenseList::MoveTo(int newX, int newY) {
  x = newX;
  y = newY;
  if (hWnd) SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TSenseList::SelectMatching(const char* typed) {
  if (!list) return;
  std::string code = typed ? typed : "";
  for (char& c : code)
    if (c == ' ') c = '_';
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  std::vector<std::string> entries;
  // The texts are read once up front, as the search below may pass over them again for each
  // shortened code.
  for (int i = 0; i < count; ++i) {
    int length = (int)SendMessageA(list, LB_GETTEXTLEN, i, 0);
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0) SendMessageA(list, LB_GETTEXT, i, (LPARAM)&text[0]);
    entries.push_back(text);
  }
  // With SAADP and SABLO in the list, "SAX" matches nothing, then "SA" finds SAADP, the first in
  // sorted order.
  for (; !code.empty(); code.erase(code.size() - 1)) {
    for (int i = 0; i < count; ++i) {
      if (entries[i].size() >= code.size() && _strnicmp(entries[i].c_str(), code.c_str(), code.size()) == 0) {
        SendMessageA(list, LB_SETCURSEL, i, 0);
        // With 9 rows, entry 10 puts entry 6 on top; entry 2 would give -2 and is held at 0.
        int top = i - rows / 2;
        SendMessageA(list, LB_SETTOPINDEX, top > 0 ? top : 0, 0);
        return;
      }
    }
  }
  // Reached for an empty code or when not even its first character matches; Accept then finds no
  // selection.
  SendMessageA(list, LB_SETCURSEL, (WPARAM)-1, 0);
}

std::string TSenseList::Selected() const {
  if (!list) return std::string();
  int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (index < 0) return std::string();
  int length = (int)SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (length <= 0) return std::string();
  std::string text((size_t)length, '\0');
  SendMessageA(list, LB_GETTEXT, index, (LPARAM)&text[0]);
  return text;
}

int TSenseList::Accept() {
  if (!list) return 0;
  if (SendMessageA(list, LB_GETCURSEL, 0, 0) < 0) {
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    return 0;
  }
  std::string text = Selected();
  if (view) view->CompleteWith(text.c_str());
  return 1;
}

// Posted rather than destroyed on the spot, because the callers are focus handlers of this very
// window.
void TSenseList::CloseLater() {
  if (hWnd) PostMsg(WM_CLOSE);
}

int TSenseList::OutofFocus(TWin* next) {
  // The list box is a plain window without a TWin, so a null next is resolved through GetFocus;
  // focus going to the list box keeps the window open.
  HWND to = next ? next->Handle() : GetFocus();
  if (to != list) CloseLater();
  return 0;
}

int TSenseList::Sized(TRect& rect, unsigned) {
  if (list) MoveWindow(list, 0, 0, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  return 1;
}

int TSenseList::Command(int id, unsigned notifyCode) {
  if (id != ListId) return 0;
  if (notifyCode == LBN_DBLCLK) {
    Accept();
    return 1;
  }
  if (notifyCode == LBN_KILLFOCUS) {
    // Clicked away from the list: it goes, unless back to its edit view.
    HWND to = GetFocus();
    if (to != hWnd && (!view || to != view->Handle())) CloseLater();
    return 1;
  }
  return 0;
}
