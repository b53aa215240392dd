// The tool bar along a side of its owner, and the rebar wrapper.
#include "pxtool.h"
#include "pxapp.h"
#include "pxinput.h"

#include <stdlib.h>

#include <map>
#include <vector>

namespace {

// What a bar that draws its tools keeps beside its fields: the tools it
// made without windows (deleted with the bar) and whom the mouse and a
// context menu's command belong to. The entries of the pointers are
// cleared when their tool goes.
struct TDrawnTools {
  std::vector<TToolCtrl*> tools;
  TToolCtrl* hot = 0;
  TToolCtrl* captured = 0;
  TToolCtrl* menuTool = 0;
  int menuCommand = 0;
  // Set only while a drawn tool's Paint runs; BarPaintDC hands it to the tool.
  TDC* paintDC = 0;
  // Holds of the painting, and what came meanwhile: the tools to paint
  // again (erased when one asked it), an immediate paint.
  int held = 0;
  // Owned by this record, in the bar's client coordinates; HoldPaint deletes it after use, the
  // bar's destructor if the bar ends while held.
  HRGN heldRgn = 0;
  int heldErase = 0;
  int heldUpdate = 0;
};

// Having an entry here is what makes a bar draw its tools. Map nodes do not move, so a pointer
// from DrawnOf stays good while other bars come and go, but not past the end of its own bar.
std::map<const TToolBar*, TDrawnTools>& DrawingBars() {
  static std::map<const TToolBar*, TDrawnTools> bars;
  return bars;
}

TDrawnTools* DrawnOf(const TToolBar* bar) {
  if (!bar)
    return 0;
  std::map<const TToolBar*, TDrawnTools>& bars = DrawingBars();
  std::map<const TToolBar*, TDrawnTools>::iterator found = bars.find(bar);
  return found == bars.end() ? 0 : &found->second;
}

// Mouse coordinates are signed: with the capture held, a pointer just left of the window arrives
// as 0xFFFF and must read as -1, not 65535.
inline int SignedLo(LPARAM v) { return (short)LOWORD(v); }
inline int SignedHi(LPARAM v) { return (short)HIWORD(v); }

int SystemNewShell() {
  TSystem* system = TSystem::GetSystem();
  return system ? system->NewShell() : 0;
}

int SystemLargeFonts() {
  TSystem* system = TSystem::GetSystem();
  return system ? system->LargeFonts() : 0;
}

void PromptText(const char* text) {
  TApp* app = TApp::GetApp();
  if (TPromptWin* prompt = app ? app->GetPromptWin() : (TPromptWin*)0)
    prompt->Prompt(text, 0);
}

const char* const kSideNames[4] = {"&Top", "&Left", "&Bottom", "&Right"};

}  // namespace

// Indexed by side, in the order of kSideNames. The popup menu and a finished drag send the same
// ids, so the owner receives one command for both ways of docking.
const int TToolBar::Orient2ID[4] = {60, 61, 62, 63};

TToolBar::TToolBar(TWin* owner, TPoint buttonSize, unsigned side)
    : TWin("PxButBarWin", owner, 0),
      cxDrag(GetSystemMetrics(SM_CXDOUBLECLK)),
      cyDrag(GetSystemMetrics(SM_CXDOUBLECLK)),
      pOwner(owner),
      pTools(0),
      uOrient(Top),
      nTools(0),
      pToolTipFont(0),
      pTextFont(0),
      pOffsets(new TPoint[4]),
      pZoomOffsets(new TPoint[4]),
      pSizeRects(new TRect[4]),
      ptButSize(buttonSize),
      bDragging(0),
      bButtonDown(0),
      uNewOrient(Top),
      uDockSides(0),
      bFlat(0) {
  wca.wc.style = 0;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wca.style = WS_CHILD | WS_VISIBLE;
  wca.x = 0;
  wca.y = 0;
  wca.cx = 0;
  wca.cy = buttonSize.y + 1;
  InitOffsets();
  // Needs the offsets from InitOffsets. There are no tools and no window yet, so this only records
  // the side and the starting offset.
  Orientation(side);
  Create();
}

TToolBar::~TToolBar() {
  std::map<const TToolBar*, TDrawnTools>::iterator found = DrawingBars().find(this);
  if (found != DrawingBars().end()) {
    std::vector<TToolCtrl*> tools;
    // The list is moved out and the entry erased before any tool is deleted. ForgetDrawn then
    // finds no record, so it cannot change the list being walked here.
    tools.swap(found->second.tools);
    if (found->second.heldRgn)
      DeleteObject(found->second.heldRgn);
    DrawingBars().erase(found);
    // Without a window nothing else deletes them.
    for (TToolCtrl* tool : tools) {
      tool->SetParent(0);
      if (tool->IsAutoDelete())
        delete tool;
    }
  }
  // The map given to SetTools is not among what the bar frees.
  delete[] pOffsets;
  delete[] pZoomOffsets;
  delete[] pSizeRects;
}

// Fills the distance of the first tool from the bar's corner, for each side and for a normal or
// zoomed owner. With the new shell and LargeFonts at 1, a top bar gets (2, 5), or (4, 5) when
// zoomed, while a left bar keeps (1, 4). The older look makes no difference between normal and
// zoomed.
void TToolBar::InitOffsets() {
  int large = SystemLargeFonts();
  if (SystemNewShell()) {
    static const int normal[4][2] = {{2, 4}, {1, 4}, {2, 2}, {3, 4}};
    static const int zoomed[4][2] = {{4, 4}, {2, 4}, {4, 2}, {2, 4}};
    for (int side = 0; side < 4; ++side) {
      // Large fonts push the row of a horizontal bar down by one.
      int dy = side == Top || side == Bottom ? large : 0;
      pOffsets[side] = TPoint(normal[side][0], normal[side][1] + dy);
      pZoomOffsets[side] = TPoint(zoomed[side][0], zoomed[side][1] + dy);
    }
    return;
  }
  static const int old[4][2] = {{5, 4}, {4, 4}, {4, 5}, {5, 4}};
  for (int side = 0; side < 4; ++side) {
    int dy = side == Top || side == Bottom ? large : 0;
    pOffsets[side] = pZoomOffsets[side] = TPoint(old[side][0], old[side][1] + dy);
  }
}

TPoint TToolBar::GetOffset(int zoomed) const {
  return (zoomed ? pZoomOffsets : pOffsets)[uOrient & 3];
}

void TToolBar::SetOffset(int zoomed) { ptOffset = GetOffset(zoomed); }

// The rectangles are in the owner's client coordinates; DockArea and DrawFrame convert them to the
// screen. An index outside 0 to 3 stores nothing.
TRect TToolBar::SetSizeRect(int index, const TRect& r) {
  if (index < 0 || index > 3)
    return TRect();
  return pSizeRects[index] = r;
}

TRect TToolBar::SetSizeRect(int index, int x, int y, int cx, int cy) {
  return SetSizeRect(index, TRect(x, y, x + cx, y + cy));
}

// Lays the tools out again along the given side. The side is stored first because the offset
// depends on it. Entries without a control still advance the position, so separators keep their
// room. SetTools, ToolOrigin and the flat separators in Paint repeat this walk and must agree with
// it, or tools would be drawn and hit in different places.
unsigned TToolBar::Orientation(unsigned side) {
  uOrient = side;
  SetOffset(pOwner && pOwner->IsZoomed());
  TPoint pos = ptOffset;
  for (int i = 0; pTools && i < nTools; ++i) {
    TToolMap& tool = pTools[i];
    if (tool.pCtrl)
      tool.pCtrl->SetPos(pos);
    if (Horizontal())
      pos.x += tool.cx;
    else
      pos.y += tool.cy;
  }
  // SetPos moves nothing for a drawn tool, so the whole bar is repainted to show the new places.
  if (DrawsTools() && hWnd)
    TWin::Invalidate(1);
  return side;
}

// Closes the controls of the old map and fills in those of the new one. The map is kept by pointer
// and written to (pCtrl, cx, cy), so it must stay alive for as long as the bar uses it.
void TToolBar::SetTools(TToolMap* map, int count) {
  if (!map || count < 0)
    return;
  for (int i = 0; pTools && i < nTools; ++i) {
    if (TToolCtrl* ctrl = pTools[i].pCtrl) {
      // The window goes and its object with it: the record must not keep
      // it, or filling the same map again would use the deleted object.
      pTools[i].pCtrl = 0;
      if (ctrl->IsDrawnByBar())
        ctrl->Discard();
      else
        ctrl->Close();
    }
  }
  pTools = map;
  nTools = count;
  ptOffset = GetOffset(pOwner && pOwner->IsZoomed());
  TPoint pos = ptOffset;
  for (int i = 0; i < count; ++i) {
    TToolMap& tool = map[i];
    switch (tool.uKind) {
      case TToolCtrl::KindPush:
      case TToolCtrl::KindToggle:
      case TToolCtrl::KindLatch:
        // A control already in the record is reused, only measured again below.
        if (!tool.pCtrl)
          tool.pCtrl = new TToolBut(this, tool.uKind, tool.iID, pos.x, pos.y);
        // fall through
      case TToolCtrl::KindCaller:
      // Controls of these kinds are not made here. If the record holds one, its size is taken from
      // Extent; if not, the record's own cx and cy stand.
      case TToolCtrl::KindFocus:
        if (tool.pCtrl) {
          TPoint size = tool.pCtrl->Extent(pos.x, pos.y);
          tool.cx = size.x;
          tool.cy = size.y;
        }
        break;
      case TToolCtrl::KindText:
        // The width comes from the record and is not measured, so cx must be set beforehand.
        tool.pCtrl = new TToolText(this, tool.iID, pTextFont, pos.x, pos.y, tool.cx);
        break;
      default: break;
    }
    if (Horizontal())
      pos.x += tool.cx;
    else
      pos.y += tool.cy;
  }
  // The discarded tools were already out of their records and so had no place to invalidate; this
  // repaint covers them as well as the new ones.
  if (DrawsTools() && hWnd)
    TWin::Invalidate(1);
}

// The command is sent, not posted: the owner has handled it, and may have rebuilt its bars, by the
// time this returns.
LRESULT TToolBar::PassCmd(int id, unsigned code) {
  HWND owner = pOwner ? pOwner->Handle() : ::GetParent(hWnd);
  return SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

// Drawn tools have no window for GetDlgItem to find, so the map is searched for them first. Tools
// with windows are looked up as children.
TToolCtrl* TToolBar::ToolOf(int id) const {
  if (DrawsTools()) {
    for (int i = 0; pTools && i < nTools; ++i)
      if (pTools[i].pCtrl && pTools[i].pCtrl->IsDrawnByBar() && pTools[i].pCtrl->GetID() == id)
        return pTools[i].pCtrl;
  }
  HWND child = GetDlgItem(hWnd, id);
  if (!child)
    return 0;
  // Only the controls of the map are tool controls.
  TWin* win = TWin::GetWin(child);
  for (int i = 0; win && pTools && i < nTools; ++i)
    if (pTools[i].pCtrl == win)
      return pTools[i].pCtrl;
  return 0;
}

int TToolBar::Enable(int id, int flag) {
  TToolCtrl* tool = ToolOf(id);
  return tool ? tool->Enable(flag) : 0;
}

void TToolBar::Set(int id, int value) {
  if (TToolCtrl* tool = ToolOf(id))
    tool->Set(value);
}

int TToolBar::Get(int id) {
  TToolCtrl* tool = ToolOf(id);
  return tool ? tool->Get() : 0;
}

void TToolBar::MouseCaptured(int) {}

int TToolBar::ShowPrompt(int, int) { return 0; }

// Offers only the sides allowed by uDockSides and ticks the present one. A null result means there
// is nothing to show; otherwise the caller destroys the menu.
HMENU TToolBar::BuildPopupMenu() {
  if (!uDockSides)
    return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return 0;
  for (int side = 0; side < 4; ++side) {
    unsigned bit = side == Top || side == Bottom ? DockTopBottom : DockLeftRight;
    if (!(uDockSides & bit))
      continue;
    UINT flags = MF_STRING | ((unsigned)side == uOrient ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuA(menu, flags, Orient2ID[side], kSideNames[side]);
  }
  // Turns the tick into a radio mark. The call takes the ids as a range, so Orient2ID has to stay
  // consecutive and ascending.
  if (SystemNewShell())
    CheckMenuRadioItem(menu, Orient2ID[0], Orient2ID[3], Orient2ID[uOrient & 3], MF_BYCOMMAND);
  return menu;
}

// The choice is not read here: TrackPopupMenu sends it to the owner as WM_COMMAND with an id from
// Orient2ID. The answer is 1 even without a menu, so the click counts as handled.
int TToolBar::RunPopupMenu(TPoint p) {
  HMENU menu = BuildPopupMenu();
  if (!menu)
    return 1;
  PromptText(" ");
  Client2Screen(p);
  HWND owner = pOwner ? pOwner->Handle() : ::GetParent(hWnd);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, owner, 0);
  DestroyMenu(menu);
  PromptText(0);
  return 1;
}

// The bar paints its own edges and separators first, then each drawn tool whose place meets the
// dirty rectangle. Tools with windows are skipped, since they get their own WM_PAINT.
int TToolBar::Paint() {
  TPaintDC dc(this);
  Paint(dc);
  TDrawnTools* drawn = DrawnOf(this);
  if (!drawn)
    return 1;
  HDC hdc = dc.GetHandle();
  TRect dirty = dc.GetPaintRect();
  for (int i = 0; pTools && i < nTools; ++i) {
    TToolCtrl* tool = pTools[i].pCtrl;
    if (!tool || !tool->IsDrawnByBar())
      continue;
    TRect r = tool->ToolRect();
    RECT common;
    if (!IntersectRect(&common, &r, &dirty))
      continue;
    // The tool paints in its own coordinates, clipped to its place, on the
    // button face its window would have been erased with.
    int saved = SaveDC(hdc);
    // From here (0, 0) is the tool's corner, which is why the clip and the face below use only its
    // width and height.
    OffsetViewportOrgEx(hdc, r.left, r.top, 0);
    // A checked tool's dither starts at its corner, as on its own window.
    SetBrushOrgEx(hdc, r.left, r.top, 0);
    IntersectClipRect(hdc, 0, 0, r.Width(), r.Height());
    RECT face = {0, 0, r.Width(), r.Height()};
    FillRect(hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
    // The tool must paint through this DC, as it has no window to open one on. The pointer is
    // cleared right after, because dc ends with this function.
    drawn->paintDC = &dc;
    tool->Paint();
    drawn->paintDC = 0;
    // Undoes origin, brush origin and clip together; otherwise the next tool would be shifted and
    // clipped by this one.
    RestoreDC(hdc, saved);
  }
  return 1;
}

void TToolBar::Paint(TDC& dc) {
  TButtonPens pens;
  TPen& shadow = pens.shadow;
  TPen& highlight = pens.highlight;
  TPen& black = pens.frame;
  TPen* oldPen = dc.GetPen();
  TRect r = ClientRect();
  if (SystemNewShell()) {
    // An etched line of two pixels, shadow above highlight, on the edge facing the owner's content
    // or menu. At the bottom side with a client height of 30 the rows are 28 and 29.
    int y = uOrient == Bottom ? r.bottom - 2 : r.top;
    dc.Select(shadow);
    dc.Line(r.left, y, r.right, y);
    dc.Select(highlight);
    dc.Line(r.left, y + 1, r.right, y + 1);
    if (bFlat) {
      r.top += 1;
      r.bottom -= 1;
      TPoint pos = ptOffset;
      for (int i = 0; pTools && i < nTools; ++i) {
        const TToolMap& tool = pTools[i];
        if (tool.uKind == TToolCtrl::KindSeparator) {
          if (Horizontal()) {
            // Centers the two-pixel groove in the separator's room: starting at 50 with cx 8, the
            // shadow falls on 53 and the highlight on 54.
            int x = pos.x + tool.cx / 2 - 1;
            dc.Select(shadow);
            dc.Line(x, r.top, x, r.bottom);
            dc.Select(highlight);
            dc.Line(x + 1, r.top, x + 1, r.bottom);
          } else {
            int sy = pos.y + tool.cy / 2;
            dc.Select(shadow);
            dc.Line(r.left, sy, r.right, sy);
            dc.Select(highlight);
            dc.Line(r.left, sy + 1, r.right, sy + 1);
          }
        }
        if (Horizontal())
          pos.x += tool.cx;
        else
          pos.y += tool.cy;
      }
    }
  } else if (Horizontal()) {
    // The black line lies on the edge that faces the owner's middle. For a height of 30, a top bar
    // has highlight 0, shadow 28 and black 29; a bottom bar has black 0, highlight 1 and shadow
    // 29.
    int bottom = uOrient == Bottom;
    int yLight = bottom ? r.top + 1 : r.top;
    int yBlack = bottom ? r.top : r.bottom - 1;
    int yShadow = bottom ? r.bottom - 1 : r.bottom - 2;
    dc.Select(highlight);
    dc.Line(r.left, yLight, r.right, yLight);
    dc.Select(black);
    dc.Line(r.left, yBlack, r.right, yBlack);
    dc.Select(shadow);
    dc.Line(r.left, yShadow, r.right, yShadow);
  } else {
    int right = uOrient == Right;
    int xLight = right ? r.left + 1 : r.left;
    int xBlack = right ? r.left : r.right - 1;
    int xShadow = right ? r.right - 1 : r.right - 2;
    dc.Select(highlight);
    dc.Line(xLight, r.top, xLight, r.bottom);
    dc.Select(black);
    dc.Line(xBlack, r.top, xBlack, r.bottom);
    dc.Select(shadow);
    dc.Line(xShadow, r.top, xShadow, r.bottom);
  }
  // The pens are local, so none of them may still be selected when they go out of scope.
  dc.Select(oldPen);
}

// Spans from the top rectangle's upper left corner to the bottom rectangle's lower right one, in
// screen coordinates, as ClipCursor and NewBarOrient need it.
TRect TToolBar::DockArea() const {
  TRect area(pSizeRects[Top].left, pSizeRects[Top].top, pSizeRects[Bottom].right,
             pSizeRects[Bottom].bottom);
  if (pOwner)
    pOwner->Client2Screen(area);
  return area;
}

// Takes a point in the bar's client coordinates. When only one pair of sides is allowed, the
// nearer half of the area wins.
unsigned TToolBar::NewBarOrient(TPoint p) const {
  Client2Screen(p);
  TRect area = DockArea();
  int t = area.top;
  int l = area.left;
  int w = area.Width();
  int h = area.Height();
  switch (uDockSides) {
    case DockTopBottom: return p.y < t + h / 2 ? Top : Bottom;
    case DockLeftRight: return p.x < l + w / 2 ? Left : Right;
    case DockTopBottom | DockLeftRight: {
      // An owner without size rectangles has no diagonals to divide.
      if (w <= 0 || h <= 0)
        return uOrient;
      // The two diagonals cut the area into four triangles; a means above the falling one, b above
      // the rising one. In an area of 400 by 200 at the origin, the point (350, 100) gives a (100
      // < 175) but not b (100 < 25), so Right; (200, 20) gives both, so Top. Multiplying before
      // dividing keeps the slope from being rounded away.
      int a = p.y < t + (p.x - l) * h / w;
      int b = p.y < t - (p.x - (l + w)) * h / w;
      if (a && b)
        return Top;
      if (a)
        return Right;
      if (b)
        return Left;
      return Bottom;
    }
    default: return Top;
  }
}

// Inverts the screen, so drawing the same side a second time removes the frame. Every frame shown
// must therefore be drawn again exactly once, with the same side, before the drag moves on or
// ends.
void TToolBar::DrawFrame(unsigned side) {
  TRect r = pSizeRects[side & 3];
  if (pOwner)
    pOwner->Client2Screen(r);
  HDC dc = CreateDCA("DISPLAY", 0, 0, 0);
  if (!dc)
    return;
  HBRUSH brush = PxCreateDitherBrush();
  HGDIOBJ old = SelectObject(dc, brush);
  int w = r.Width();
  int h = r.Height();
  // The four strips are staggered so that none overlap; a corner inverted twice would vanish. For
  // 100 by 40 the top strip covers x 0 to 95 and the bottom one x 4 to 99.
  PatBlt(dc, r.left, r.top, w - 4, 4, PATINVERT);
  PatBlt(dc, r.right - 4, r.top, 4, h - 4, PATINVERT);
  PatBlt(dc, r.left + 4, r.bottom - 4, w - 4, 4, PATINVERT);
  PatBlt(dc, r.left, r.top + 4, 4, h - 4, PATINVERT);
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteDC(dc);
}

// A press only records the point. Moving farther than cxDrag or cyDrag on either axis starts the
// drag, further moves shift the frame, and the release ends it through ReleaseMouseCapture.
int TToolBar::Mouse(unsigned message, TPoint p, unsigned keys) {
  switch (message) {
    case WM_LBUTTONDOWN:
      ptDragStart = p;
      bButtonDown = 1;
      return 0;
    case WM_MOUSEMOVE:
      if (!bDragging) {
        // Before the drag there is no capture, so a release outside the bar goes unseen and
        // bButtonDown may be stale; MK_LBUTTON tells the real state.
        if (!bButtonDown || !(keys & MK_LBUTTON) || !uDockSides)
          return 0;
        if (abs(p.x - ptDragStart.x) <= cxDrag && abs(p.y - ptDragStart.y) <= cyDrag)
          return 0;
        TRect area = DockArea();
        // The pointer stays confined until ReleaseMouseCapture lifts the clip, so each way out of
        // a drag has to go through there.
        ClipCursor(&area);
        TMouse::Capture(this);
        uNewOrient = NewBarOrient(p);
        DrawFrame(uNewOrient);
        bDragging = 1;
        MouseCaptured(1);
        return 1;
      } else {
        unsigned side = NewBarOrient(p);
        if (side != uNewOrient) {
          DrawFrame(uNewOrient);
          uNewOrient = side;
          DrawFrame(side);
        }
        return 1;
      }
    case WM_LBUTTONUP:
      if (bDragging)
        ReleaseMouseCapture(1);
      bButtonDown = 0;
      return 1;
    case WM_RBUTTONDOWN: return RunPopupMenu(p);
  }
  return 0;
}

int TToolBar::Other(TMsg& msg) {
  if (TDrawnTools* drawn = DrawnOf(this)) {
    if (msg.message == WM_CAPTURECHANGED && (HWND)msg.lParam != hWnd)
      drawn->captured = 0;
    // The mouse left the bar: the tool under it last is told, as a tool's
    // window would be.
    if (msg.message == WM_PXMOUSELEFT && drawn->hot) {
      TToolCtrl* hot = drawn->hot;
      // Cleared before the call, so the record no longer names the tool while it reacts.
      drawn->hot = 0;
      hot->Other(msg);
      return 0;
    }
  }
  // Another window took the capture during the drag: the frame is removed and no command is sent.
  if (msg.message == WM_CAPTURECHANGED && bDragging)
    ReleaseMouseCapture(0);
  return 0;
}

LRESULT TToolBar::MsgProc(TMsg& msg) {
  TDrawnTools* drawn = DrawnOf(this);
  if (!drawn)
    return TWin::MsgProc(msg);
  UINT m = msg.message;
  // The bar's own drag keeps its mouse messages; they must not reach the tools it passes over.
  if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK && !bDragging) {
    TPoint p(SignedLo(msg.lParam), SignedHi(msg.lParam));
    // A tool holding the capture gets the mouse even when the pointer is outside its place.
    TToolCtrl* target = drawn->captured ? drawn->captured : DrawnToolAt(p);
    if (drawn->hot && drawn->hot != target && !drawn->captured) {
      // Moving between tools of one window: the notice the program's mouse
      // hook gives when the pointer moves to another window.
      TToolCtrl* left = drawn->hot;
      drawn->hot = 0;
      POINT screen = p;
      ClientToScreen(hWnd, &screen);
      TMsg notice = {WM_PXMOUSELEFT, (WPARAM)hWnd, MAKELPARAM(screen.x, screen.y), 0};
      left->Other(notice);
    }
    if (target) {
      drawn->hot = target;
      // The tool sees its own coordinates, as in a window: with its corner at (50, 4), the point
      // (53, 10) becomes (3, 6).
      TPoint at = p - target->ToolRect().Org();
      // The tool's handling may end the bar (a command that rebuilds the
      // bars): nothing of it is used after.
      if (target->Mouse(m, at, (unsigned)msg.wParam))
        return 0;
      // An unhandled message over a tool goes to the default handling, passing over the bar's own
      // path through TWin::MsgProc.
      return DfltMsgProc(msg);
    }
  }
  if (m == WM_COMMAND && drawn->menuTool && !msg.lParam && LOWORD(msg.wParam) == drawn->menuCommand) {
    // The command of a drawn tool's context menu is the tool's.
    TToolCtrl* tool = drawn->menuTool;
    // Forgotten before the command runs, since the command may delete the tool or the bar. One
    // menu choice is delivered once.
    drawn->menuTool = 0;
    tool->Command(LOWORD(msg.wParam), HIWORD(msg.wParam));
    return 0;
  }
  return TWin::MsgProc(msg);
}

int TToolBar::MenuSelected(int item, unsigned flags, HMENU menu) {
  TDrawnTools* drawn = DrawnOf(this);
  if (drawn && drawn->menuTool)
    return drawn->menuTool->MenuSelected(item, flags, menu);
  return TWin::MenuSelected(item, flags, menu);
}

// The help of a drawn tool is the tool's, as it is for a tool's window.
int TToolBar::OwnHelpID(TPoint p) {
  if (TToolCtrl* tool = DrawnToolAt(p))
    return tool->OwnHelpID(p - tool->ToolRect().Org());
  return TWin::OwnHelpID(p);
}

// Called before a drawn tool's menu opens, so that MenuSelected reaches the tool; PostMenuCommand
// then reports the choice. The command stays 0 until that happens.
void TToolBar::NoteMenuTool(TToolCtrl* tool) {
  if (TDrawnTools* drawn = DrawnOf(this)) {
    drawn->menuTool = tool;
    drawn->menuCommand = 0;
  }
}

// A 0 means that nothing was chosen. Otherwise the command is posted and MsgProc passes it to the
// tool later; should the tool go in between, ForgetDrawn clears menuTool and the message is no
// longer taken for it.
void TToolBar::PostMenuCommand(int command) {
  TDrawnTools* drawn = DrawnOf(this);
  if (!drawn || !drawn->menuTool)
    return;
  if (!command) {
    drawn->menuTool = 0;
    return;
  }
  drawn->menuCommand = command;
  PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// The lookup itself creates the empty record; a repeated call leaves an existing one as it is.
// Tools that have a window keep it, as IsDrawnByBar requires both a record and no window.
void TToolBar::DrawTools() { DrawingBars()[this]; }

int TToolBar::DrawsTools() const { return DrawnOf(this) != 0; }

void TToolBar::HoldPaint(int hold) {
  TDrawnTools* drawn = DrawnOf(this);
  if (!drawn)
    return;
  if (hold) {
    ++drawn->held;
    return;
  }
  // Holds nest: after two holds the first release leaves held at 1 and returns, the second brings
  // it to 0 and flushes. A release without a hold is ignored.
  if (!drawn->held || --drawn->held)
    return;
  HRGN due = drawn->heldRgn;
  const int update = drawn->heldUpdate;
  drawn->heldRgn = 0;
  drawn->heldUpdate = 0;
  if (due) {
    if (hWnd)
      ::InvalidateRgn(hWnd, due, drawn->heldErase);
    DeleteObject(due);
  }
  drawn->heldErase = 0;
  // UpdateWindow paints before it returns, so the record is fully reset by now and not touched
  // again.
  if (update && hWnd)
    ::UpdateWindow(hWnd);
}

// Adds up the room of the entries before the tool: from offset (2, 4) with widths 24 and 8, the
// third tool starts at (34, 4). The answer (-1, -1) means that the tool is not in the map.
TPoint TToolBar::ToolOrigin(const TToolCtrl* tool) const {
  TPoint pos = ptOffset;
  for (int i = 0; tool && pTools && i < nTools; ++i) {
    if (pTools[i].pCtrl == tool)
      return pos;
    if (Horizontal())
      pos.x += pTools[i].cx;
    else
      pos.y += pTools[i].cy;
  }
  return TPoint(-1, -1);
}

TToolCtrl* TToolBar::DrawnToolAt(TPoint p) const {
  for (int i = 0; pTools && i < nTools; ++i) {
    TToolCtrl* tool = pTools[i].pCtrl;
    if (tool && tool->IsDrawnByBar() && tool->ToolRect().Contains(p))
      return tool;
  }
  return 0;
}

// --- tools drawn by their bar

int TToolCtrl::IsDrawnByBar() const { return !hWnd && pBar && pBar->DrawsTools(); }

HWND TToolCtrl::HostHandle() const { return hWnd ? hWnd : pBar ? pBar->Handle() : (HWND)0; }

// Computed from the map on each call and not stored, so a new layout needs no update in the tools.
// Buttons take the bar's default size; a text tool takes its width from the map and is one pixel
// taller.
TRect TToolCtrl::ToolRect() const {
  if (!IsDrawnByBar())
    return TRect();
  TPoint origin = pBar->ToolOrigin(this);
  if (origin.x < 0)
    return TRect();
  // The size its window would have had.
  TPoint size = pBar->DfltButSize();
  if (uKind == KindText) {
    for (int i = 0; i < pBar->GetToolCount(); ++i)
      if (pBar->GetTools()[i].pCtrl == this)
        size.x = pBar->GetTools()[i].cx;
    size.y += 1;
  }
  return TRect(origin.x, origin.y, origin.x + size.x, origin.y + size.y);
}

int TToolCtrl::IsUnder(POINT screen) const {
  if (!IsDrawnByBar())
    return hWnd && WindowFromPoint(screen) == hWnd;
  // Another window lying over the bar hides the tool, even where the point is within its place.
  if (WindowFromPoint(screen) != pBar->Handle())
    return 0;
  TPoint p(screen);
  pBar->Screen2Client(p);
  return ToolRect().Contains(p);
}

void TToolCtrl::Discard() {
  if (hWnd) {
    DestroyWindow(hWnd);
    return;
  }
  if (IsDrawnByBar())
    Invalidate(1);
  // Done after Invalidate, which still needs the tool's place, and before the delete, which would
  // leave the record with a dead pointer. The caller must not use the tool afterwards.
  ForgetDrawn();
  if (IsAutoDelete())
    delete this;
}

// Puts a tool without a window on the list from which the bar's destructor deletes it.
void TToolCtrl::AdoptDrawn() {
  if (TDrawnTools* drawn = IsDrawnByBar() ? DrawnOf(pBar) : 0)
    drawn->tools.push_back(this);
}

void TToolCtrl::ForgetDrawn() {
  TDrawnTools* drawn = DrawnOf(pBar);
  if (!drawn)
    return;
  std::vector<TToolCtrl*>& tools = drawn->tools;
  for (size_t i = 0; i < tools.size(); ++i)
    if (tools[i] == this) {
      tools.erase(tools.begin() + i);
      break;
    }
  if (drawn->hot == this)
    drawn->hot = 0;
  if (drawn->menuTool == this)
    drawn->menuTool = 0;
  if (drawn->captured == this) {
    // Cleared before the release, which reports back to the bar. The capture is let go only if the
    // bar holds it, so another window's capture is left alone.
    drawn->captured = 0;
    if (pBar->Handle() && GetCapture() == pBar->Handle())
      TMouse::Release();
  }
}

// This and the next functions answer as if the tool had a window at ToolRect, so its painting and
// mouse code works the same either way.
TRect TToolCtrl::ClientRect() const {
  if (!IsDrawnByBar())
    return TWin::ClientRect();
  TRect r = ToolRect();
  return TRect(0, 0, r.Width(), r.Height());
}

TRect TToolCtrl::WindowRect() const {
  if (!IsDrawnByBar())
    return TWin::WindowRect();
  TRect r = ToolRect();
  pBar->Client2Screen(r);
  return r;
}

BOOL TToolCtrl::Client2Screen(TPoint& p) const {
  if (!IsDrawnByBar())
    return TWin::Client2Screen(p);
  p += ToolRect().Org();
  return pBar->Client2Screen(p);
}

BOOL TToolCtrl::Invalidate(int erase) {
  // No window at all: nothing to invalidate (a null window would be the
  // whole screen).
  if (!IsDrawnByBar())
    return hWnd ? TWin::Invalidate(erase) : 0;
  TRect r = ToolRect();
  if (r.IsEmpty() || !pBar->Handle())
    return 0;
  // Held, the tool's place joins those the bar marks at the end (regions
  // are the process's own: no server request).
  if (TDrawnTools* drawn = DrawnOf(pBar))
    if (drawn->held) {
      // The first region is kept and becomes the record's; later ones are merged into it and
      // deleted.
      HRGN place = CreateRectRgn(r.left, r.top, r.right, r.bottom);
      if (!drawn->heldRgn)
        drawn->heldRgn = place;
      else {
        CombineRgn(drawn->heldRgn, drawn->heldRgn, place, RGN_OR);
        DeleteObject(place);
      }
      // One tool asking for an erase makes the whole held region erased when it is flushed.
      drawn->heldErase |= erase != 0;
      return 1;
    }
  return pBar->Invalidate(r, erase);
}

BOOL TToolCtrl::Update() {
  if (!IsDrawnByBar())
    return hWnd ? TWin::Update() : 0;
  if (TDrawnTools* drawn = DrawnOf(pBar))
    if (drawn->held) {
      drawn->heldUpdate = 1;
      return 1;
    }
  return pBar->Update();
}

// A drawn tool's place follows the bar's map.
BOOL TToolCtrl::SetPos(TPoint p) { return IsDrawnByBar() ? 1 : TWin::SetPos(p); }

// Windows gives the capture to a window, so the bar takes it and the record notes which tool it is
// for; MsgProc routes by that note.
void TToolCtrl::CaptureMouse() {
  if (TDrawnTools* drawn = IsDrawnByBar() ? DrawnOf(pBar) : 0) {
    drawn->captured = this;
    TMouse::Capture(pBar);
  } else {
    TMouse::Capture(this);
  }
}

void TToolCtrl::ReleaseMouse() {
  if (TDrawnTools* drawn = IsDrawnByBar() ? DrawnOf(pBar) : 0)
    drawn->captured = 0;
  TMouse::Release();
}

// Null outside the tool's turn in the bar's Paint, and for a tool with its own window.
TDC* TToolCtrl::BarPaintDC() const {
  TDrawnTools* drawn = IsDrawnByBar() ? DrawnOf(pBar) : 0;
  return drawn ? drawn->paintDC : 0;
}

void TToolBar::ReleaseMouseCapture(int commit) {
  // Cleared first: releasing the capture reports the change back here.
  bDragging = 0;
  ClipCursor(0);
  TMouse::Release();
  MouseCaptured(0);
  // Inverts the last frame once more, which removes it from the screen.
  DrawFrame(uNewOrient);
  // Dropping on the present side sends nothing. The command comes last because the owner handles
  // it before PassCmd returns and may rebuild the bar.
  if (commit && uNewOrient != uOrient)
    PassCmd(Orient2ID[uNewOrient & 3], 0);
}

// --- rebar

TReBar::TReBar(TWin* parent, int id, DWORD style) : TWin(REBARCLASSNAMEA, parent, id) {
  static int registered = 0;
  // A failed registration leaves the flag at 0, so the next rebar tries again.
  if (!registered) {
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_COOL_CLASSES};
    registered = InitCommonControlsEx(&init) != 0;
  }
  wca.style = style;
  wca.exStyle = WS_EX_TOOLWINDOW;
  wca.x = 0;
  wca.y = 0;
  wca.cx = 0;
  wca.cy = 300;
}

namespace {

// The rebar answers 0 for a refused request.
int Refused(LRESULT answer) { return answer == 0; }

}  // namespace

// The result is turned round: 0 when the rebar accepted, 1 when it refused. The other band and bar
// information calls do the same. An index of -1 appends the band.
int TReBar::InsertBand(int index, REBARBANDINFOA* band) {
  return Refused(SendMsg(RB_INSERTBANDA, (WPARAM)index, (LPARAM)band));
}

int TReBar::DeleteBand(int index) { return Refused(SendMsg(RB_DELETEBAND, (WPARAM)index, 0)); }

int TReBar::GetBandInfo(int index, REBARBANDINFOA* band) {
  return Refused(SendMsg(RB_GETBANDINFOA, (WPARAM)index, (LPARAM)band));
}

int TReBar::SetBandInfo(int index, REBARBANDINFOA* band) {
  return Refused(SendMsg(RB_SETBANDINFOA, (WPARAM)index, (LPARAM)band));
}

int TReBar::GetBarInfo(REBARINFO* info) { return Refused(SendMsg(RB_GETBARINFO, 0, (LPARAM)info)); }

int TReBar::SetBarInfo(REBARINFO* info) { return Refused(SendMsg(RB_SETBARINFO, 0, (LPARAM)info)); }

// The counts and the row height are passed on as they come, without Refused, since 0 is a proper
// value here.
int TReBar::GetBandCount() { return (int)SendMsg(RB_GETBANDCOUNT, 0, 0); }

int TReBar::GetRowCount() { return (int)SendMsg(RB_GETROWCOUNT, 0, 0); }

int TReBar::GetRowHeight(int row) { return (int)SendMsg(RB_GETROWHEIGHT, (WPARAM)row, 0); }

// Returns the window that received the notifications before, so the caller can restore it.
HWND TReBar::SetNotificationParent(HWND parent) {
  return (HWND)SendMsg(RB_SETPARENT, (WPARAM)parent, 0);
}
