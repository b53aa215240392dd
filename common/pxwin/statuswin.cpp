// The status bar and its fields.
#include "pxstatus.h"
#include "pxapp.h"

#include <stdarg.h>

namespace {

// Layout choices that follow the system's look are taken from the system
// object where it is asked for at painting time; without one the old look.
int SystemNewShell() {
  TSystem* system = TSystem::GetSystem();
  return system ? system->NewShell() : 0;
}

// Without an application object the bitmaps come from the executable of the process, which is the
// module a null name stands for.
HINSTANCE AppInstance() {
  TApp* app = TApp::GetApp();
  return app ? app->Handle() : GetModuleHandleA(0);
}

}  // namespace

// --- fields

TStatItem::TStatItem(int x, int y, int cx, int cy, int helpId)
    : rcItem(x, y, x + cx, y + cy), iHelpID(helpId) {}

void TStatItem::Paint(TDC&, TRect&) {}

int TStatItem::Mouse(unsigned, TPoint, unsigned) { return 0; }

// Moves the field sideways only and returns the x at which the next one may start, so calls can be
// chained. With x 10 and width 50 the right edge is 60 and the result is 62 in the new look, 60 in
// the old.
int TStatItem::SetPos(int x, int width) {
  rcItem.left = x;
  rcItem.right = x + width;
  // The new look leaves a gap between the sunken frames of the fields.
  return SystemNewShell() ? rcItem.right + 2 : rcItem.right;
}

TStatText::TStatText(int x, int y, int cx, int cy, const char* const* texts, int* index,
                     int centre)
    : TStatItem(x, y, cx, cy, 0), bCentre(centre), ppTexts(texts), piIndex(index) {}

// The index is read through its pointer at each painting, so a changed value shows after a
// repaint. It must lie within the text array; without an index the first text is drawn, and a null
// entry leaves the field empty.
void TStatText::Paint(TDC& dc, TRect& rect) {
  TRect r = rect;
  if (!bCentre)
    r.left += TStatusWin::xTextOffs;
  if (!ppTexts)
    return;
  const char* text = ppTexts[piIndex ? *piIndex : 0];
  if (text)
    dc.DrawTextA(r, text, (bCentre ? DT_CENTER : DT_LEFT) | DT_TOP);
}

// --- the bar

int TStatusWin::xTextOffs = 6;
unsigned TStatusWin::uHowPrompt = 0;

TStatusWin::TStatusWin(TWin* parent, TFont* font, int height, int bitmapId)
    : TPromptWin("PxStatusWin", parent),
      bNewShell(SystemNewShell()),
      ppItems(0),
      nItems(0),
      pFont(font),
      xText(0),
      yTopMargin(2),
      xRightMargin(2),
      yBottomMargin(1),
      lBarTotal(0),
      lBarPos(0),
      bBitmap(bitmapId != 0),
      uTimeDefault(2000) {
  szTimeText[0] = 0;
  if (bitmapId) {
    HINSTANCE instance = AppInstance();
    bmStatus.Init(::LoadBitmapA(instance, MAKEINTRESOURCEA(bitmapId)), 1);
    // The second bitmap is expected under the resource id that follows the first.
    bmStatus2.Init(::LoadBitmapA(instance, MAKEINTRESOURCEA(bitmapId + 1)), 1);
    // A missing bitmap leaves no gap: the text starts at the left edge.
    if (bmStatus.GetHandle())
      xText = bmStatus.Width() + 3;
  }
  // CS_HREDRAW repaints the whole bar when its width changes, since the frames at the right edge
  // move with it.
  wca.wc.style = CS_DBLCLKS | CS_HREDRAW;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wca.x = 0;
  wca.y = 0;
  wca.cx = 0;
  wca.cy = height;
  Create();
}

TStatusWin::~TStatusWin() {
  if (hWnd)
    KillTimer(1);
}

int TStatusWin::Mouse(unsigned message, TPoint p, unsigned keys) {
  int index = GetStatItem(p);
  if (index == -1)
    return 0;
  return MouseItem(index, message, p, keys);
}

int TStatusWin::MouseItem(int index, unsigned message, TPoint p, unsigned keys) {
  if (!ppItems || index < 0 || index >= nItems || !ppItems[index])
    return 0;
  return ppItems[index]->Mouse(message, p, keys);
}

// Where fields overlap, the first in array order gets the point. Empty slots are skipped.
int TStatusWin::GetStatItem(TPoint p) {
  if (!ppItems)
    return -1;
  for (int i = 0; i < nItems; ++i)
    if (ppItems[i] && ppItems[i]->rcItem.Contains(p))
      return i;
  return -1;
}

void TStatusWin::RepaintItem(int index, int update) {
  if (!ppItems || index < 0 || index >= nItems || !ppItems[index])
    return;
  TRect r = ppItems[index]->rcItem;
  r.Normalize();
  Clear(r, 1, update);
}

int TStatusWin::Timer(int id) {
  if (id != 1)
    return 0;
  // A window timer repeats until it is killed, so this makes the timed text a one-shot. The text
  // is emptied before the repaint, which then shows the prompt or the fields again.
  KillTimer(1);
  szTimeText[0] = 0;
  Clear(1, 1);
  return 1;
}

// An empty prompt also ends a running progress bar: with a total of 0 neither DrawBar nor Paint
// inverts anything.
void TStatusWin::Prompt(const char* text, int update) {
  if (!text || !*text)
    lBarTotal = 0;
  TPromptWin::Prompt(text, update);
  Clear(1, update);
}

int TStatusWin::Prompt(HINSTANCE module, int id, unsigned mode, int update) {
  uHowPrompt = mode;
  return TPromptWin::Prompt(module, id, mode, update);
}

void TStatusWin::PromptFrm(const char* format, ...) {
  char local[TApp::PromptBufferSize];
  TApp* app = TApp::GetApp();
  char* buffer = app ? app->PromptBuffer() : local;
  va_list args;
  va_start(args, format);
  // wvsprintfA takes no buffer size and knows no floating-point formats: the caller must keep the
  // result within the buffer and pass no doubles.
  wvsprintfA(buffer, format, args);
  va_end(args);
  Prompt(buffer, 1);
}

void TStatusWin::TimePrompt(const char* text, unsigned ms) {
  if (!ms)
    ms = uTimeDefault;
  // Longer text is cut to TimeTextSize - 1 characters and stays terminated.
  lstrcpynA(szTimeText, text ? text : "", TimeTextSize);
  Clear(1, 1);
  // Setting timer 1 again starts its period anew.
  SetTimer(1, ms);
}

void TStatusWin::Clear(int erase, int update) {
  TRect r = ClientRect();
  // The strip with the bitmap, left of xText, is kept out of the repaint.
  r.left = xText;
  Clear(r, erase, update);
}

void TStatusWin::Clear(const TRect& rect, int erase, int update) {
  Invalidate(rect, erase);
  if (update)
    Update();
}

// Decides what Paint shows: while either text is set, the text area takes the place of the fields.
int TStatusWin::NeedPaintText() { return promptText[0] || szTimeText[0]; }

// --- progress bar

int TStatusWin::BarX(long pos) const {
  // Maps a progress position to an x coordinate; lBarTotal must not be 0, which DrawBar and Paint
  // check first. With a client width of 300, no bitmap, the new look and a right margin of 2, left
  // is 3 and width 295, so position 50 of 200 gives 3 + 73 = 76.
  TRect c = ClientRect();
  int left = c.left + xText + 2 + (bNewShell ? 1 : 0);
  int width = c.right - xRightMargin - left;
  // Totals reach the range of a long: the product needs 64 bits.
  return left + (int)((LONGLONG)width * pos / lBarTotal);
}

TRect TStatusWin::BarRect(long pos) const {
  TRect c = ClientRect();
  // This left edge must stay the same as the one in BarX, or the bar would not start at position
  // 0.
  int left = c.left + xText + 2 + (bNewShell ? 1 : 0);
  TRect r(left, c.top + yTopMargin + (bNewShell ? 1 : 0), BarX(pos), c.bottom - yBottomMargin);
  return r;
}

void TStatusWin::OpenBar(long total) {
  lBarTotal = total;
  lBarPos = 0;
}

void TStatusWin::DrawBar(long pos) {
  if (!lBarTotal)
    return;
  // Only the strip between the old and the new position is inverted. Going from 50 to 80 adds that
  // piece; going back to 60 inverts 60 to 80 a second time, which restores it. Normalize puts the
  // edges in order for the backward case.
  TRect strip = BarRect(pos);
  strip.left = BarX(lBarPos);
  strip.Normalize();
  {
    TWinDC dc(this);
    dc.Invert(strip);
  }
  lBarPos = pos;
}

void TStatusWin::CloseBar() {
  // The total is cleared before the repaint, so that Paint finds no bar to draw.
  lBarTotal = 0;
  Invalidate(1);
}

// --- painting

int TStatusWin::Paint() {
  TPaintDC dc(this);
  Paint(dc);
  return 1;
}

// In the new look this is one continuous line, each LineTo going on from where the last ended:
// shadow up the left and along the top, then highlight down the right and back along the bottom.
void TStatusWin::Paint3D(TDC& dc, TRect& r, TPen& highlight, TPen& shadow) {
  if (bNewShell) {
    dc.Select(shadow);
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
    dc.Select(highlight);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.left, r.bottom - 1);
  } else {
    // A field separator.
    dc.Select(shadow);
    dc.Line(r.left, r.top, r.left, r.bottom);
    dc.Select(highlight);
    dc.Line(r.left + 1, r.top, r.left + 1, r.bottom);
  }
}

// Takes off what Paint3D has drawn: one pixel on each side for the frame, or the two columns of
// the separator. The two methods must change together.
void TStatusWin::GetPaintRect(TRect& r) {
  if (bNewShell) {
    r.Inflate(-1, -1);
  } else {
    r.left += 2;
    r.top += 1;
  }
}

void TStatusWin::PaintText(TDC& dc, int x, int y) {
  if (!szTimeText[0]) {
    dc.TextOutA(TPoint(x, y), promptText);
    return;
  }
  TRect c = ClientRect();
  TRect area(c.left + xText + 2, c.top + yTopMargin, c.right - xRightMargin,
             c.bottom - yBottomMargin);
  if (bNewShell) {
    area.left -= 1;
    area.top += 1;
  }
  // A timed text covers the prompt on a highlighted ground. The brush belongs to the system and
  // must not be deleted.
  dc.Fill(area, GetSysColorBrush(COLOR_HIGHLIGHT));
  COLORREF old = dc.TextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  dc.TextOutA(TPoint(x, y), szTimeText);
  dc.TextColor(old);
}

void TStatusWin::Paint(TDC& dc) {
  TRect a = ClientRect();
  int systemNewShell = SystemNewShell();

  // A bar narrower than its parent draws its right edge one pixel further.
  int widened = 0;
  if (systemNewShell) {
    HWND parentWnd = ::GetParent(hWnd);
    TWin* parent = TWin::GetWin(parentWnd);
    // With no window object for the parent, the bar is measured against the width of the screen.
    int parentRight = parent ? parent->ClientRect().right : GetSystemMetrics(SM_CXSCREEN);
    if (a.left + a.right < parentRight) {
      a.right += 1;
      widened = 1;
    }
  }

  TPen highlight(GetSysColor(COLOR_BTNHIGHLIGHT), PS_SOLID, 1);
  TPen shadow(GetSysColor(COLOR_BTNSHADOW), PS_SOLID, 1);
  if (pFont && pFont->GetHandle())
    dc.Select(pFont);
  dc.BkMode(TRANSPARENT);
  dc.BkColor(GetSysColor(COLOR_BTNFACE));
  dc.TextColor(GetSysColor(COLOR_BTNTEXT));

  if (!systemNewShell) {
    TPen frame(GetSysColor(COLOR_WINDOWFRAME), PS_SOLID, 1);
    dc.Select(frame);
    dc.MoveTo(a.left, a.bottom);
    dc.LineTo(a.left, a.top);
    dc.LineTo(a.right, a.top);
    dc.Select(highlight);
    dc.MoveTo(a.left, a.bottom);
    dc.LineTo(a.left, a.top + 1);
    dc.LineTo(a.right - 1, a.top + 1);
    dc.Select(shadow);
    dc.LineTo(a.right - 1, a.bottom - 1);
    dc.LineTo(a.left, a.bottom - 1);
  }

  if (bBitmap)
    dc.DrawBitMap(2, 1, bmStatus, SRCCOPY);

  if (NeedPaintText()) {
    TRect area(xText, yTopMargin, a.right + 1 - xRightMargin, a.bottom + 1 - yBottomMargin);
    int y;
    if (bNewShell) {
      // Sunken frame round the text area, its right edge one further.
      dc.Select(shadow);
      dc.MoveTo(area.left, area.bottom - 1);
      dc.LineTo(area.left, area.top);
      dc.LineTo(area.right, area.top);
      dc.Select(highlight);
      dc.LineTo(area.right, area.bottom - 1);
      dc.LineTo(area.left, area.bottom - 1);
      y = 3;
    } else {
      dc.Select(shadow);
      dc.Line(xText, yTopMargin - 1, xText, area.bottom + 1);
      dc.Select(highlight);
      dc.Line(xText + 1, yTopMargin - 1, xText + 1, area.bottom + 1);
      y = 2;
    }
    PaintText(dc, xText + xTextOffs, y);
    if (lBarTotal) {
      // The repaint has wiped out what DrawBar inverted, so the whole bar up to lBarPos is
      // inverted again. It comes after the text because the inversion has to include the letters.
      TRect bar = BarRect(lBarPos);
      bar.Normalize();
      dc.Invert(bar);
    }
  } else if (ppItems) {
    for (int i = 0; i < nItems; ++i) {
      TStatItem* item = ppItems[i];
      if (!item)
        continue;
      TRect r = item->rcItem;
      // The last field follows the widened edge; r is a copy, so rcItem keeps its size for mouse
      // hits.
      if (widened && i == nItems - 1)
        r.right += 2;
      Paint3D(dc, r, highlight, shadow);
      GetPaintRect(r);
      item->Paint(dc, r);
    }
  }
}
