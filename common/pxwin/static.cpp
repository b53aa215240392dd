// Static controls and the scroll bar control.
#include "pxstatic.h"
#include "pxapp.h"
#include "pxdc.h"
#include "pxutil.h"

#include <string.h>

namespace {

// Characters that end a word for the caret's word steps.
const char kWordDelimiters[] = "\\:. ()[]{}*-+";

// The end of the text (the terminator) is no member of the set here: the
// word loops stop at the length themselves.
int IsDelimiter(char c) { return c && strchr(kWordDelimiters, c) != 0; }

int Use3D() {
  TApp* app = TApp::GetApp();
  return app && app->Use3D();
}

// The client rectangle with right and bottom on its last pixels: a shadow
// frame drawn on the exclusive edges would fall outside the window.
TRect FrameRect(const TWin* win) {
  TRect r = win->ClientRect();
  r.right -= 1;
  r.bottom -= 1;
  return r;
}

}  // namespace

// --- TStatic ---

TStatic::TStatic(TWin* parent, int id, long style)
    : TControl("Static", parent, id, style), text(0) {}

TStatic::~TStatic() {}

TControl* TStatic::New(TWin* parent, int id) { return new TStatic(parent, id, SS_NOPREFIX); }

void TStatic::SetDataLink(void* data, int) { text = (char*)data; }

void TStatic::SetData() {
  if (text)
    SetText(text);
}

// --- frames ---

TEtchedFrame::TEtchedFrame(TWin* parent, int id, long style) : TStatic(parent, id, style) {}

TControl* TEtchedFrame::New(TWin* parent, int id) {
  return new TEtchedFrame(parent, id, SS_ETCHEDFRAME);
}

int TEtchedFrame::Paint() {
  if (!Use3D())
    return 0;
  TPaintDC dc(this);
  TRect r = FrameRect(this);
  dc.PaintShadow(r, 1);
  r -= 1;
  dc.PaintShadow(r, 0);
  return 1;
}

TGrayFrame::TGrayFrame(TWin* parent, int id, long style) : TStatic(parent, id, style) {}

TControl* TGrayFrame::New(TWin* parent, int id) { return new TGrayFrame(parent, id, SS_GRAYFRAME); }

int TGrayFrame::Paint() {
  if (!Use3D())
    return 0;
  TPaintDC dc(this);
  dc.PaintShadow(FrameRect(this), 1);
  return 1;
}

// --- TStaticIcon ---

TStaticIcon::TStaticIcon(TWin* parent, int id, long style)
    : TStatic(parent, id, style), icon(0) {}

TStaticIcon::~TStaticIcon() {}

TControl* TStaticIcon::New(TWin* parent, int id) { return new TStaticIcon(parent, id, SS_ICON); }

void TStaticIcon::SetDataLink(void* data, int) { icon = (HICON)data; }

int TStaticIcon::Paint() {
  TPaintDC dc(this);
  if (icon)
    dc.DrawIcon(0, 0, icon);
  return 1;
}

// --- TFileStatic ---

TFileStatic::TFileStatic(TWin* parent, int id)
    : TStatic(parent, id, SS_LEFTNOWORDWRAP), fileText(0) {
  shown[0] = 0;
}

TFileStatic::~TFileStatic() {}

TControl* TFileStatic::New(TWin* parent, int id) { return new TFileStatic(parent, id); }

void TFileStatic::SetDataLink(void* data, int) { fileText = (char*)data; }

void TFileStatic::SetData() {
  if (!fileText)
    return;
  // Measured in the control's own font, as the system draws it.
  ShortenPath(shown, fileText, this, ClientRect().Width());
  SetText(shown);
}

// --- TXStatic ---

namespace {

// A window context of the control with the font it draws in: the wrapped
// font once the focus has come, the window's font before.
class TTextDC : public TWinDC {
public:
  TTextDC(HWND wnd, const TFont& font)
      : TWinDC(wnd), windowFont((HFONT)SendMessageA(wnd, WM_GETFONT, 0, 0), 0) {
    HFONT f = font.GetHandle();
    if (f)
      ownFont.Init(f, 0);
    TFont& use = f ? ownFont : windowFont;
    if (use.GetHandle())
      Select(use);
  }

private:
  TFont ownFont;
  TFont windowFont;
};

}  // namespace

TXStatic::TXStatic(TWin* parent, int id)
    : TFileStatic(parent, id),
      caret(0),
      firstVisible(0),
      length(0),
      scrollDir(0),
      cursorSet(0),
      focused(0),
      captured(0),
      caretHeight(DefaultCaretHeight) {}

TXStatic::~TXStatic() {
  // An object deleted while its window lives leaves no timer or capture
  // behind; with the window gone the system has ended both.
  if (hWnd) {
    StopScroll();
    EndCapture();
  }
}

TControl* TXStatic::New(TWin* parent, int id) { return new TXStatic(parent, id); }

int TXStatic::TextLen() const { return fileText ? (int)strlen(fileText) : 0; }

int TXStatic::Extent(TDC& dc, int from, int to) const {
  if (!fileText || to <= from)
    return 0;
  SIZE size = {0, 0};
  dc.TextExtent(fileText + from, to - from, size);
  return size.cx;
}

void TXStatic::SetCaretPos(int index) {
  if (!fileText)
    return;
  // The linked text may have become shorter than when the focus came.
  int len = TextLen();
  if (index > len)
    index = len;
  if (index < 0)
    index = 0;
  int before = firstVisible;
  if (firstVisible > len)
    firstVisible = len;
  TTextDC dc(hWnd, font);
  caret = index;
  if (index < firstVisible)
    firstVisible = index;
  int limit = ClientRect().Width() + 1;
  int width = Extent(dc, firstVisible, index);
  while (width > limit && firstVisible < index) {
    firstVisible++;
    width = Extent(dc, firstVisible, index);
  }
  if (firstVisible != before) {
    HideCaret(hWnd);
    SetText(fileText + firstVisible);
    ShowCaret(hWnd);
  }
  ::SetCaretPos(width - 1, 0);
}

int TXStatic::GetCaretPos(int x) {
  if (x < -1)
    return firstVisible > 0 ? firstVisible - 1 : 0;
  if (!fileText)
    return firstVisible;
  int len = TextLen();
  int first = firstVisible < len ? firstVisible : len;
  TTextDC dc(hWnd, font);
  int left = 0;
  for (int i = first; i < len; i++) {
    int right = Extent(dc, first, i + 1);
    if (left + (right - left) / 2 >= x)
      return i;
    left = right;
  }
  return len;
}

int TXStatic::NextWord(int index) const {
  int len = TextLen();
  int i = index < 0 ? 0 : index;
  while (i < len && !IsDelimiter(fileText[i]))
    i++;
  while (i < len && IsDelimiter(fileText[i]))
    i++;
  return i < len ? i : len;
}

int TXStatic::PrevWord(int index) const {
  int len = TextLen();
  int i = index > len ? len : index;
  while (i > 0 && IsDelimiter(fileText[i - 1]))
    i--;
  while (i > 0 && !IsDelimiter(fileText[i - 1]))
    i--;
  return i > 0 ? i : 0;
}

int TXStatic::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN)
    return 0;
  int ctrl = GetKeyState(VK_CONTROL) < 0;
  int end = length < TextLen() ? length : TextLen();
  switch (msg.wParam) {
    case VK_END: SetCaretPos(end); break;
    case VK_HOME: SetCaretPos(0); break;
    case VK_LEFT:
    case VK_UP:
      if (ctrl)
        SetCaretPos(PrevWord(caret));
      else if (caret > 0)
        SetCaretPos(caret - 1);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      if (ctrl)
        SetCaretPos(NextWord(caret));
      else if (caret < end)
        SetCaretPos(caret + 1);
      break;
  }
  // No other key goes on to the static.
  return 1;
}

int TXStatic::IntoFocus(TWin*) {
  if (!font.GetHandle()) {
    HFONT f = (HFONT)SendMsg(WM_GETFONT);
    if (f) {
      font.Init(f, 0);
      TTextDC dc(hWnd, font);
      TEXTMETRICA tm;
      if (dc.TextMetrics(tm) && tm.tmHeight > 0)
        caretHeight = tm.tmHeight;
    }
  }
  firstVisible = 0;
  if (fileText) {
    SetText(fileText);
    length = TextLen();
  } else {
    length = 0;
  }
  CreateCaret(hWnd, 0, 1, caretHeight + 1);
  SetCaretPos(caret);
  ShowCaret(hWnd);
  focused = 1;
  return 0;
}

int TXStatic::OutofFocus(TWin*) {
  HideCaret(hWnd);
  DestroyCaret();
  SetText(shown);
  focused = 0;
  return 0;
}

void TXStatic::StartScroll(int direction) {
  // Started once per direction: restarting it on every move would hold it
  // back while the mouse moves.
  if (scrollDir == direction)
    return;
  scrollDir = direction;
  TWin::SetTimer(ScrollTimer, ScrollMs);
}

void TXStatic::StopScroll() {
  if (!scrollDir)
    return;
  scrollDir = 0;
  TWin::KillTimer(ScrollTimer);
}

void TXStatic::EndCapture() {
  int had = captured;
  captured = 0;
  // Told of a capture taken by another window, that window keeps it.
  if (had && GetCapture() == hWnd)
    ReleaseCapture();
  StopScroll();
}

int TXStatic::Mouse(unsigned message, TPoint p, unsigned) {
  switch (message) {
    case WM_LBUTTONDOWN:
      if (fileText)
        caret = GetCaretPos(p.x);
      if (focused)
        SetCaretPos(caret);
      else
        SetFocus();
      SetCapture(hWnd);
      captured = 1;
      return 1;
    case WM_MOUSEMOVE:
      if (captured) {
        TRect client = ClientRect();
        if (p.x < client.left) {
          if (firstVisible < caret)
            SetCaretPos(firstVisible);
          StartScroll(-1);
        } else if (p.x >= client.right) {
          int atEdge = GetCaretPos(client.right);
          if (atEdge > caret)
            SetCaretPos(atEdge);
          StartScroll(1);
        } else {
          StopScroll();
          SetCaretPos(GetCaretPos(p.x));
        }
      }
      return 1;
    case WM_LBUTTONUP:
      EndCapture();
      return 1;
  }
  return 0;
}

int TXStatic::Timer(int id) {
  if (id != ScrollTimer)
    return 0;
  int end = length < TextLen() ? length : TextLen();
  if (!fileText) {
    StopScroll();
  } else if (scrollDir < 0) {
    if (caret > 0)
      SetCaretPos(caret - 1);
    if (caret <= 0)
      StopScroll();
  } else if (scrollDir > 0) {
    if (caret < end)
      SetCaretPos(caret + 1);
    if (caret >= end)
      StopScroll();
  } else {
    TWin::KillTimer(ScrollTimer);
  }
  return 1;
}

int TXStatic::Other(TMsg& msg) {
  switch (msg.message) {
    case WM_NCHITTEST:
      if (!cursorSet && fileText)
        cursorSet = 1;
      msg.result = HTCLIENT;
      return 1;
    case WM_GETDLGCODE:
      msg.result = DLGC_WANTARROWS;
      return 1;
    case WM_SETCURSOR:
      // The I-beam for this control alone: the class cursor would change
      // every static of the process.
      if (cursorSet && (HWND)msg.wParam == hWnd && LOWORD(msg.lParam) == HTCLIENT) {
        SetCursor(::LoadCursorA(0, (LPCSTR)IDC_IBEAM));
        msg.result = TRUE;
        return 1;
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (captured)
        EndCapture();
      return 0;
  }
  return 0;
}

// --- TScrlBar ---

TScrlBar::TScrlBar(TWin* parent, int id, long style)
    : TControl("ScrollBar", parent, id, style), pos(0) {}

TScrlBar::~TScrlBar() {}

TControl* TScrlBar::New(TWin* parent, int id) { return new TScrlBar(parent, id, SBS_VERT); }

void TScrlBar::ScrollRange(int& min, int& max) const {
  min = max = 0;
  GetScrollRange(hWnd, SB_CTL, &min, &max);
}

int TScrlBar::ScrollInfo(int position, int page, int min, int maxPos, unsigned mask) {
  return ::SetScrollInfo(hWnd, SB_CTL, position, page, min, maxPos, mask);
}

void TScrlBar::SetDataLink(void* data, int) { pos = (int*)data; }

int TScrlBar::GetData() {
  if (!pos)
    return 0;
  int current = ScrollPos();
  int changed = current != *pos;
  *pos = current;
  return changed;
}

void TScrlBar::SetData() {
  if (pos)
    ScrollPos(*pos, 1);
}

int SetScrollInfo(HWND window, int bar, int pos, int page, int min, int maxPos, unsigned mask) {
  SCROLLINFO info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = mask;
  info.nPos = pos;
  info.nPage = (UINT)page;
  info.nMin = min;
  // The thumb's highest position is nMax - (page - 1); a page of 0 (or
  // less) leaves it at nMax itself.
  info.nMax = maxPos + (page > 0 ? page - 1 : 0);
  return ::SetScrollInfo(window, bar, &info, TRUE);
}
