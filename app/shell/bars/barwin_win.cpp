// The rebar of the frame and its tool bars: building bands from their
// records, the edits, and the drop tracking of the customisation.
#include <algorithm>

#include "barwin.h"
#include "quiskwin.h"
#include "toolbuts.h"
#include "userbut.h"
#include "pluginbar.h"

namespace {

// SetTools keeps the pointer: an empty band gets this one.
TToolMap EmptyMap[1];

const DWORD kBarStyle = 0x56800648;

bool IsSeparator(const TToolMap& m) { return m.iID == QV_TOOL_SEPARATOR; }

// Leading, doubled and trailing separators go; true when one went.
bool TidyMap(std::vector<TToolMap>& map) {
  // The entries are copied one by one, and a separator is skipped when nothing or another
  // separator stands before it. With S for a separator, S A S S B S first becomes A S B S, and the
  // last step makes it A S B.
  std::vector<TToolMap> tidy;
  for (const TToolMap& m : map) {
    if (IsSeparator(m) && (tidy.empty() || IsSeparator(tidy.back()))) continue;
    tidy.push_back(m);
  }
  // One pop is enough, because the loop above never lets two separators stand side by side.
  if (!tidy.empty() && IsSeparator(tidy.back())) tidy.pop_back();
  // Tidying only drops entries, so equal sizes mean that nothing changed and the caller's map is
  // left alone. What is dropped is a separator and has no control to discard.
  if (tidy.size() == map.size()) return false;
  map.swap(tidy);
  return true;
}

// The kind goes into the map entry's uKind. The numbers picked out here are among those for which
// MakeTool creates a class of its own, so the two have to be kept in step.
unsigned ToolKind(int tool) {
  if (tool == 262 || tool == 264) return TToolCtrl::KindCaller;
  if (tool == 380) return TToolCtrl::KindFocus;
  return TToolCtrl::KindPush;
}

}  // namespace

// ------------------------------------------------------------ TToolBar2

TToolBar2::TToolBar2(TBarWin* bar, int band, TPoint buttonSize, unsigned side)
    : TToolBar(bar, buttonSize, side), pBarWin(bar), iBand(band) {
  bFlat = 1;
  // The bar draws its buttons: a window for each would cost more at the
  // frame's start than the rest of the bars together.
  DrawTools();
}

// An index of nTools gives the right edge of the last tool, which DropPosition uses for a drop
// behind the last button.
int TToolBar2::ToolLeft(int index) const {
  int x = ptOffset.x;
  for (int i = 0; i < index && i < nTools; ++i) x += pTools[i].cx;
  return x;
}

// A tool covers its left edge but not its right one, so neighbours never both match. Returns -1 in
// front of the first tool, behind the last one and on an empty bar.
int TToolBar2::ToolAt(int x) const {
  int left = ptOffset.x;
  for (int i = 0; i < nTools; ++i) {
    if (x >= left && x < left + pTools[i].cx) return i;
    left += pTools[i].cx;
  }
  return -1;
}

// The base class paints first, then the separator lines and a pending insert mark go on top. A
// separator 10 wide that starts at 48 gets its shadow line at 52 and its light line at 53.
int TToolBar2::Paint() {
  int done = TToolBar::Paint();
  HDC dc = GetDC(hWnd);
  RECT client;
  GetClientRect(hWnd, &client);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, shadow);
  for (int i = 0; i < nTools; ++i) {
    if (!IsSeparator(pTools[i])) continue;
    int x = ToolLeft(i) + pTools[i].cx / 2;
    SelectObject(dc, shadow);
    MoveToEx(dc, x - 1, client.top, nullptr);
    LineTo(dc, x - 1, client.bottom);
    SelectObject(dc, light);
    MoveToEx(dc, x, client.top, nullptr);
    LineTo(dc, x, client.bottom);
  }
  // The old pen goes back in first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(light);
  ReleaseDC(hWnd, dc);
  // The mark is drawn straight onto the window, so a repaint during a drag would wipe it out if it
  // were not drawn again here.
  if (xInsertMark >= 0) ShowInsertMark(xInsertMark);
  return done;
}

// The press is reported as handled and the menu comes on release. A separator offers its own
// removal and the command returns to this bar; elsewhere the bars' menu opens and its commands go
// to the parent of the rebar.
int TToolBar2::Mouse(unsigned message, TPoint p, unsigned keys) {
  if (message != WM_RBUTTONUP) return message == WM_RBUTTONDOWN ? 1 : 0;
  int index = ToolAt(p.x);
  POINT screen = {p.x, p.y};
  ClientToScreen(hWnd, &screen);
  HMENU menu;
  HWND target;
  if (index >= 0 && IsSeparator(pTools[index]) && p.x > ToolLeft(index) && p.x < ToolLeft(index) + pTools[index].cx) {
    // TrackPopupMenu posts the chosen command instead of returning it here, so the index must be
    // kept until Command runs.
    iRightGap = index;
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, QV_CMD_REMOVE_TOOL, "&Remove");
    target = hWnd;
  } else {
    menu = pBarWin->BuildBarMenu();
    target = ::GetParent(pBarWin->Handle());
  }
  (void)keys;
  if (!menu) return 1;
  TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RIGHTBUTTON, screen.x, screen.y, 0, target, nullptr);
  DestroyMenu(menu);
  return 1;
}

// The removal is handled here when a separator was noted by Mouse; other commands are passed on
// through PassCmd.
int TToolBar2::Command(int id, unsigned notifyCode) {
  if (id == QV_CMD_REMOVE_TOOL && iRightGap >= 0) {
    if (MessageBoxA(hWnd, "Do you want remove this separator from the toolbar?", "Tellarc - Confirm Separator Removal",
                    MB_ICONQUESTION | MB_YESNO) == IDYES) {
      // RemoveTool takes no index: it removes whatever iSelected points to.
      iSelected = iRightGap;
      pBarWin->RemoveTool(iBand);
    }
    // Reset whether the answer was yes or no, so that a later command cannot act on an old index.
    iRightGap = -1;
    return 1;
  }
  PassCmd(id, notifyCode);
  return 1;
}

// Draws at once instead of waiting for a paint message. A mark at another place is invalidated
// first; the repaint that follows draws the new one again through Paint.
void TToolBar2::ShowInsertMark(int x) {
  if (xInsertMark >= 0 && xInsertMark != x) EraseInsertMark();
  xInsertMark = x;
  HDC dc = GetDC(hWnd);
  RECT r;
  GetClientRect(hWnd, &r);
  int y = r.top + 1, y2 = r.bottom - 1;
  auto line = [dc](int x1, int y1, int x2, int y2b) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2b);
  };
  // LineTo leaves out its end point, so this line covers x - 3 to x + 3. EraseInsertMark
  // invalidates just that range, and a wider mark would need a wider rectangle there.
  line(x - 3, y, x + 4, y);
  line(x - 2, y + 1, x + 3, y + 1);
  line(x - 1, y, x - 1, y2);
  line(x, y, x, y2);
  line(x - 3, y2, x + 4, y2);
  line(x - 2, y2 - 1, x + 3, y2 - 1);
  ReleaseDC(hWnd, dc);
}

void TToolBar2::EraseInsertMark() {
  if (xInsertMark < 0) return;
  RECT r;
  GetClientRect(hWnd, &r);
  r.left = xInsertMark - 3;
  r.right = xInsertMark + 4;
  // Cleared here so that the repaint asked for below does not bring the mark back.
  xInsertMark = -1;
  InvalidateRect(hWnd, &r, TRUE);
}

// Phase 0 is hovering and shows the mark; 1 drops a new button and 2 a dragged one, and both take
// the mark away. The caller makes the edit that the answer stands for, apart from the separator
// that may be appended here.
int TToolBar2::DropPosition(int tool, int x, int phase, int* position) {
  if (tool == 0) {
    EraseInsertMark();
    return 0;
  }
  int n = nTools;
  if (n == 0) {
    // An empty band takes any button (a new band starts empty).
    if (tool == QV_TOOL_SEPARATOR) return 0;
    *position = 0;
    if (phase == 0) ShowInsertMark(ptOffset.x);
    else EraseInsertMark();
    return 1;
  }
  // The drop goes before the first tool whose middle lies to the right of x. With an offset of 0
  // and buttons 24 wide, x = 30 is past the first middle (12) but not the second (36), so pos is
  // 1.
  int pos = n, left = ptOffset.x;
  for (int i = 0; i < n; ++i) {
    if (left + pTools[i].cx / 2 > x) {
      pos = i;
      break;
    }
    left += pTools[i].cx;
  }
  int d = ToolLeft(pos);
  bool appendSeparator = false;
  // More than 5 pixels behind the last tool asks for a gap as well: the mark moves on by a
  // separator's width, and the drop puts a separator before the button.
  if (pos == n && x > d + 5) {
    d += QV_SEPARATOR_WIDTH;
    appendSeparator = true;
  }
  int s = iSelected;
  // Both positions, before and after the dragged button, would leave it where it is. A short pull
  // is therefore read as a wish to add or remove the separator in front of it.
  if (s >= 0 && (pos == s || pos == s + 1)) {
    EraseInsertMark();
    if (tool == QV_TOOL_SEPARATOR || phase != 2 || s == 0) return 2;
    // g is where the button was grabbed. With g = 40 and buttons 24 wide, x from 17 to 37 removes
    // a separator in front of the button, and x from 43 to 63 adds one if there is none.
    int g = xSelected, b = ptButSize.x;
    if (IsSeparator(pTools[s - 1])) {
      if (g - b < x && x < g - 2) {
        // The selection moves to the separator, and the answer 0 makes TrackDrop call RemoveTool,
        // which then takes the separator and not the button.
        iSelected = s - 1;
        return 0;
      }
    } else if (g + 2 < x && x < g + b) {
      *position = s;
      return 3;
    }
    return 2;
  }
  // A separator may only land between two buttons; elsewhere TidyMap would throw it out again.
  bool fits = tool != QV_TOOL_SEPARATOR ||
              (pos > 0 && pos < n && !IsSeparator(pTools[pos - 1]) && !IsSeparator(pTools[pos]));
  if (!fits) {
    EraseInsertMark();
    return 0;
  }
  if (phase == 0) {
    if (xInsertMark != d) ShowInsertMark(d);
  } else {
    EraseInsertMark();
    if (appendSeparator) {
      // With three tools the separator goes in at 3 and the button follows at 4, hence the step of
      // pos. InsertTool replaces the map, so pTools must not be read through older values after
      // this.
      pBarWin->InsertTool(iBand, n, QV_TOOL_SEPARATOR);
      ++pos;
    }
  }
  *position = pos;
  return 1;
}

// --------------------------------------------------------------- TBarWin

TBarWin* ButtonBars = nullptr;

// The button size is chosen once, from the large button setting at this moment, and the bands'
// widths and heights follow from it. Without an environment the member with the default answers is
// used, so env is never null.
TBarWin::TBarWin(TWin* owner, unsigned side, BarEnvironment* environment)
    : TReBar(owner, QV_BAR_CONTROL_ID, kBarStyle),
      frame(owner),
      orientation(side),
      buttonSize(TToolCtrl::s_bLarge ? TPoint(34, 30) : TPoint(24, 22)),
      env(environment ? environment : &defaultEnv) {}

TBarWin::~TBarWin() {
  if (ButtonBars == this) ButtonBars = nullptr;
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map) m.pCtrl = nullptr;  // the windows go with the rebar
}

int TBarWin::Create() {
  // Made as wide as the frame, the bands are laid out once where they
  // stay: from no width, each band's row was laid out again at the first
  // layout of the frame, and the bar painted in the middle of the show.
  RECT client;
  if (frame && frame->Handle() && GetClientRect(frame->Handle(), &client)) wca.cx = client.right;
  if (!TReBar::Create() || !hWnd) return 0;
  LoadBands(1);
  // Tool 378 is appended to the second band unless a band has it already. BandTools reads the
  // maps, so bands that are still hidden and unbuilt count too.
  if (env->CommandFormLoaded() && BandCount() > 1) {
    bool held = false;
    for (int b = 0; b < BandCount() && !held; ++b) {
      std::vector<int> tools = BandTools(b);
      held = std::find(tools.begin(), tools.end(), 378) != tools.end();
    }
    if (!held) InsertTool(1, (int)bands[1].map.size(), 378);
  }
  return 1;
}

LRESULT TBarWin::MsgProc(TMsg& msg) {
  if (msg.message == QV_WM_REMOVE_TOOL) {
    for (int b = 0; b < BandCount(); ++b) {
      // The message is posted, so the tool bar may be gone when it arrives. The pointer is only
      // compared with the living bars and never followed.
      if (!bands[b].bar || (LPARAM)bands[b].bar != msg.lParam) continue;
      for (size_t i = 0; i < bands[b].map.size(); ++i)
        if (bands[b].map[i].pCtrl && bands[b].map[i].iID == (int)msg.wParam) {
          bands[b].bar->iSelected = (int)i;
          RemoveTool(b);
          break;
        }
      break;
    }
    msg.result = 0;
    return 1;
  }
  if (msg.message == WM_COMMAND) {
    // Commands that reach the rebar are handed to its parent, and the parent's result goes back to
    // the sender.
    msg.result = SendMessageA(::GetParent(hWnd), WM_COMMAND, msg.wParam, msg.lParam);
    return 1;
  }
  return TReBar::MsgProc(msg);
}

int TBarWin::Mouse(unsigned message, TPoint p, unsigned keys) {
  // A right click on the background is answered by the first band's tool bar, which may have been
  // loaded hidden and must exist before it can be asked.
  if (message == WM_RBUTTONUP && !bands.empty()) Realize(0);
  if (message == WM_RBUTTONUP && !bands.empty() && bands[0].bar) {
    POINT at = {p.x, p.y};
    // The tool bar expects its own client coordinates, which it turns into screen coordinates for
    // the menu.
    MapWindowPoints(hWnd, bands[0].bar->Handle(), &at, 1);
    return bands[0].bar->Mouse(message, TPoint(at.x, at.y), keys);
  }
  return TReBar::Mouse(message, p, keys);
}

std::vector<int> TBarWin::BandTools(int band) const {
  std::vector<int> tools;
  if (band >= 0 && band < BandCount())
    for (const TToolMap& m : bands[band].map) tools.push_back(m.iID);
  return tools;
}

// Follows the same cases in the same order as MakeTool, so that a hidden band loses the same tools
// at loading as a shown one. A new reason for MakeTool to fail belongs here too.
bool TBarWin::CanMakeTool(int tool) {
  if (tool == 0) return false;
  if (IsPluginTool(tool)) return FindPluginButton((DWORD)tool) != nullptr;
  if (IsShareTool(tool)) {
    HBITMAP picture = env->ShareToolPicture(tool - QV_FIRST_SHARE_TOOL, TToolCtrl::s_bLarge);
    // The picture was fetched just for the test and has no button to go to, so it is deleted here.
    if (picture) DeleteObject(picture);
    return picture != nullptr;
  }
  if (IsUserTool(tool)) {
    UserButtonRecord record;
    return LoadUserButtonRecord(tool - QV_FIRST_USER_TOOL, record) && HasPicture(record);
  }
  return true;
}

// Returns null for tool 0, an unknown plug-in, a share tool without a picture, and a user tool
// without a record or picture; callers then leave the tool out. The ranges give record numbers by
// subtraction: 0x4002 is user button 2 and 1355 is launch tool 3.
TToolCtrl* TBarWin::MakeTool(TToolBar2* bar, int tool, unsigned* kind) {
  *kind = ToolKind(tool);
  HWND owner = ::GetParent(hWnd);
  if (tool == 0) return nullptr;
  if (tool == 262) return new TModeBut(bar, tool, owner);
  if (tool == 264) return new TAssocBut(bar, tool, owner);
  if (tool == 380) return new TDocBut(bar, tool);
  if (tool == 382) return new THelpBut(bar, tool);
  if (IsPluginTool(tool)) {
    const PluginButton* b = FindPluginButton((DWORD)tool);
    return b ? new TPluginBut(bar, tool, b->text, b->prompt, b->bitmap) : nullptr;
  }
  if (IsShareTool(tool)) {
    HBITMAP picture = env->ShareToolPicture(tool - QV_FIRST_SHARE_TOOL, TToolCtrl::s_bLarge);
    if (!picture) return nullptr;
    return new TShareBut(bar, tool, picture, env->ShareToolName(tool - QV_FIRST_SHARE_TOOL).c_str());
  }
  if (IsUserTool(tool)) {
    UserButtonRecord record;
    if (!LoadUserButtonRecord(tool - QV_FIRST_USER_TOOL, record) || !HasPicture(record)) return nullptr;
    return new TUserBut(bar, tool - QV_FIRST_USER_TOOL, record);
  }
  return new TQvToolBut(bar, tool);
}

// The one place where a band's map is exchanged. It takes the contents of the given map, hands the
// new storage to the tool bar and works out the band's width from the tools, at least one button
// wide.
void TBarWin::SetMap(int band, std::vector<TToolMap>& map) {
  TBandEntry& e = bands[band];
  std::vector<TToolMap> old;
  // Swapping keeps the old storage alive until this method ends. The tool bar still points into it
  // until SetTools has run.
  old.swap(e.map);
  e.map.swap(map);
  // The controls moved to the new map: the bar must not close them when it
  // lets go of the old one.
  for (TToolMap& m : old) m.pCtrl = nullptr;
  if (e.bar) e.bar->SetTools(e.map.empty() ? EmptyMap : e.map.data(), (int)e.map.size());
  int width = 0;
  for (const TToolMap& m : e.map) width += m.cx;
  e.width = std::max(width, (int)buttonSize.x);
  if (e.bar) InvalidateRect(e.bar->Handle(), nullptr, TRUE);
}

// Needs the band's tool bar, and the width that SetMap worked out. The band goes behind those
// already in the rebar, so the order of calls decides the order on screen.
void TBarWin::InsertIntoRebar(int band, int newRow) {
  TBandEntry& e = bands[band];
  REBARBANDINFOA rb = {};
  rb.cbSize = sizeof rb;
  rb.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_COLORS;
  rb.fStyle = RBBS_GRIPPERALWAYS | RBBS_NOVERT | RBBS_CHILDEDGE | (newRow ? RBBS_BREAK : 0);
  rb.clrFore = GetSysColor(COLOR_BTNTEXT);
  rb.clrBack = GetSysColor(COLOR_BTNFACE);
  rb.hwndChild = e.bar->Handle();
  rb.cxMinChild = (UINT)e.width;
  rb.cyMinChild = (UINT)buttonSize.y;
  // A stored width of 0 means that none was saved, and the width of the tools is used.
  rb.cx = (UINT)(e.savedWidth ? e.savedWidth : e.width);
  AppendBand(&rb);
  e.shown = 1;
}

// Bands can be moved within the rebar and hidden ones are not in it, so a band's number is not its
// rebar index. The child window tells which one it is.
int TBarWin::RebarIndex(int band) {
  if (band < 0 || band >= BandCount() || !bands[band].bar) return -1;
  int count = GetBandCount();
  for (int i = 0; i < count; ++i) {
    REBARBANDINFOA rb = {};
    rb.cbSize = sizeof rb;
    rb.fMask = RBBIM_CHILD;
    if (GetBandInfo(i, &rb) == 0 && rb.hwndChild == bands[band].bar->Handle()) return i;
  }
  return -1;
}

// The minimum width always follows the tools. With keepWiderRebar, a band more than 3 pixels wider
// than its tools keeps its size: tools of 72 leave a band of 200 alone, but one of 75 becomes 72.
void TBarWin::UpdateBandSize(int band, int keepWiderRebar) {
  int index = RebarIndex(band);
  if (index < 0) return;
  REBARBANDINFOA now = {};
  now.cbSize = sizeof now;
  now.fMask = RBBIM_SIZE;
  GetBandInfo(index, &now);
  REBARBANDINFOA rb = {};
  rb.cbSize = sizeof rb;
  rb.fMask = RBBIM_CHILDSIZE;
  rb.cxMinChild = (UINT)bands[band].width;
  rb.cyMinChild = (UINT)buttonSize.y;
  if (!(keepWiderRebar && bands[band].width + 3 < (int)now.cx)) {
    rb.fMask |= RBBIM_SIZE;
    rb.cx = (UINT)bands[band].width;
  }
  SetBandInfo(index, &rb);
}

// An empty rebar is hidden and one with bands is shown. The parent is notified just when this
// flips.
void TBarWin::UpdateVisibility() {
  if (!hWnd) return;
  bool any = GetBandCount() > 0;
  // The bar's own flag: the frame may not be shown yet.
  const bool visible = (GetWindowLongA(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
  if (any != visible) {
    ShowWindow(hWnd, any ? SW_SHOW : SW_HIDE);
    NMHDR hdr = {hWnd, (UINT_PTR)QV_BAR_CONTROL_ID, (UINT)QV_BAR_HEIGHT_CHANGED};
    SendMessageA(::GetParent(hWnd), WM_NOTIFY, QV_BAR_CONTROL_ID, (LPARAM)&hdr);
  }
  InvalidateRect(hWnd, nullptr, TRUE);
}

void TBarWin::DestroyBand(int band) {
  TBandEntry& e = bands[band];
  // The rebar band is found through the tool bar's window, so it has to go before that window is
  // destroyed.
  int index = RebarIndex(band);
  if (index >= 0) DeleteBand(index);
  for (TToolMap& m : e.map) m.pCtrl = nullptr;  // they go with their bar
  if (e.bar && e.bar->Handle()) DestroyWindow(e.bar->Handle());
  bands.erase(bands.begin() + band);
  // The bands behind move down by one, and their tool bars must know their new number because they
  // pass it to InsertTool and RemoveTool.
  for (int b = band; b < BandCount(); ++b)
    if (bands[b].bar) bands[b].bar->iBand = b;
}

// Going from the last band to the first leaves no later band to renumber.
void TBarWin::DestroyAll() {
  while (!bands.empty()) DestroyBand(BandCount() - 1);
}

// Works in two passes: first the bands are built from their records, up to the first one that
// cannot be read, then the shown ones enter the rebar in the order of their stored positions. The
// rebar only appends, so they cannot be inserted while they are being read.
void TBarWin::LoadBands(int hideEmpty) {
  DestroyAll();
  for (unsigned b = 0; b < QV_MAX_BANDS; ++b) {
    BandRecord record;
    if (!ReadBandRecord(b, record)) break;
    bands.emplace_back();
    // A hidden band's windows wait until it is shown: most starts never
    // show it.
    if (BuildBandEntry((int)b, record, 0, hideEmpty, !record.Shown())) WriteBandRecord(b, record);
  }
  std::vector<int> inserted(bands.size(), 0);
  int current = 0;
  // Takes the lowest stored position not yet passed, and when none is left, the bands at -1, which
  // get the next place. With positions 1, -1 and 0 for bands 0, 1 and 2, the order becomes 2, 0,
  // 1.
  for (;;) {
    int next = -1;
    for (int b = 0; b < BandCount(); ++b) {
      const TBandEntry& e = bands[b];
      if (!e.shown || inserted[b] || e.position < current || e.position >= BandCount()) continue;
      if (next < 0 || e.position < bands[next].position) next = b;
    }
    if (next < 0)
      for (int b = 0; b < BandCount() && next < 0; ++b)
        if (bands[b].shown && !inserted[b] && bands[b].position == -1) {
          next = b;
          bands[b].position = current;
        }
    if (next < 0) break;
    InsertIntoRebar(next, bands[next].flags & QV_BAND_NEW_ROW);
    inserted[next] = 1;
    current = std::min(bands[next].position + 1, (int)QV_MAX_BANDS);
  }
  // From here on, shown means that the band is in the rebar, not just that its record asks for it.
  for (int b = 0; b < BandCount(); ++b) bands[b].shown = inserted[b];
  UpdateVisibility();
}

bool TBarWin::BuildBand(int band, BandRecord& record, int insert, int hideEmpty) {
  return BuildBandEntry(band, record, insert, hideEmpty, false);
}

// With defer, the entry gets its map and width but no windows. The record is corrected in place
// when tools drop out or an empty band is hidden, and the result tells the caller that it should
// be stored.
bool TBarWin::BuildBandEntry(int band, BandRecord& record, int insert, int hideEmpty, bool defer) {
  if (band >= BandCount()) bands.resize(band + 1);
  TBandEntry& e = bands[band];
  e.bar = defer ? nullptr : new TToolBar2(this, band, buttonSize, orientation);
  // The tool bar stays hidden until it is put into the rebar.
  if (e.bar) ShowWindow(e.bar->Handle(), SW_HIDE);
  e.shown = record.Shown();
  bool recordChanged = false;
  std::vector<TToolMap> map;
  for (int tool : record.tools) {
    TToolMap m = {TToolCtrl::KindSeparator, tool, QV_SEPARATOR_WIDTH, buttonSize.y, nullptr};
    if (tool != QV_TOOL_SEPARATOR) {
      unsigned kind = ToolKind(tool);
      if (e.bar) m.pCtrl = MakeTool(e.bar, tool, &kind);
      // Without a tool bar there is no control to test, so CanMakeTool answers in its place.
      if (e.bar ? !m.pCtrl : !CanMakeTool(tool)) {
        recordChanged = true;
        continue;
      }
      if (m.pCtrl) ApplyToolState(m);
      m.uKind = kind;
      m.cx = buttonSize.x;
    }
    map.push_back(m);
  }
  if (recordChanged) {
    // What is left of a dropped tool's neighbourhood is tidied like any
    // removal, so that no doubled separators stay behind.
    TidyMap(map);
    // The record takes over the tidied list, so that it and the bar's map hold the same tools in
    // the same order.
    record.tools.clear();
    for (const TToolMap& m : map) record.tools.push_back(m.iID);
  }
  if (hideEmpty && map.empty() && record.Shown()) {
    record.flags &= ~QV_BAND_SHOWN;
    e.shown = 0;
    recordChanged = true;
  }
  e.position = record.position;
  e.savedWidth = record.width;
  e.flags = record.flags;
  e.name = record.name;
  // Must come before the insertion, which uses the width that SetMap works out.
  SetMap(band, map);
  if (insert && e.shown) InsertIntoRebar(band, e.flags & QV_BAND_NEW_ROW);
  return recordChanged;
}

// Does nothing for a band that has its tool bar, so callers need not check first. It also does
// nothing before the rebar window exists, which is why they test bar afterwards. The band remains
// hidden; showing it is up to ShowBand.
void TBarWin::Realize(int band) {
  TBandEntry* e = Band(band);
  if (!e || e->bar || !hWnd) return;
  e->bar = new TToolBar2(this, band, buttonSize, orientation);
  ShowWindow(e->bar->Handle(), SW_HIDE);
  std::vector<TToolMap> map;
  bool dropped = false;
  // The entries are copied, because the old map stays in place until SetMap exchanges it.
  for (TToolMap m : e->map) {
    if (!IsSeparator(m)) {
      unsigned kind;
      m.pCtrl = MakeTool(e->bar, m.iID, &kind);
      if (!m.pCtrl) {
        dropped = true;
        continue;
      }
      m.uKind = kind;
      ApplyToolState(m);
    }
    map.push_back(m);
  }
  if (dropped) TidyMap(map);
  SetMap(band, map);
  // A tool that went since the bars were loaded goes from the record too,
  // as it would have gone then.
  BandRecord record;
  if (dropped && ReadBandRecord((unsigned)band, record)) {
    record.tools = BandTools(band);
    WriteBandRecord((unsigned)band, record);
  }
}

// Gives a new control what the frame said before it existed. A value of -1 means that nothing was
// said, and the control keeps its own default.
void TBarWin::ApplyToolState(TToolMap& m) {
  int enable = -1, order = 0, checked = -1;
  const TToolState* state = nullptr;
  auto found = toolStates.find(m.iID);
  if (found != toolStates.end()) {
    state = &found->second;
    enable = state->enable;
    order = state->enableOrder;
    checked = state->checked;
  }
  // The later call wins between a greying of this tool and one of its whole group. If the tool was
  // set as call 3 and the user buttons as call 5, the group's value is used; with 7 and 5 the
  // tool's own.
  if (IsUserTool(m.iID) && userEnable >= 0 && userEnableOrder > order) enable = userEnable;
  if (IsShareTool(m.iID) && shareEnable >= 0 && shareEnableOrder > order) enable = shareEnable;
  if (enable >= 0) m.pCtrl->Enable(enable);
  if (checked >= 0) m.pCtrl->Set(checked);
  if (state && state->named) m.pCtrl->Rename(state->name.c_str());
}

// Copies place, width and row break from the rebar into the records. Hidden bands are skipped and
// keep what was stored for them.
void TBarWin::SaveBandLayout() {
  for (int b = 0; b < BandCount(); ++b) {
    if (!bands[b].shown) continue;
    int index = RebarIndex(b);
    if (index < 0) continue;
    REBARBANDINFOA rb = {};
    rb.cbSize = sizeof rb;
    rb.fMask = RBBIM_STYLE | RBBIM_SIZE;
    GetBandInfo(index, &rb);
    BandRecord record;
    if (!ReadBandRecord((unsigned)b, record)) continue;
    record.position = index;
    record.width = (LONG)rb.cx;
    // Being in the rebar means shown, so the flags are 1, or 3 when the band also starts a new
    // row.
    record.flags = (rb.fStyle & RBBS_BREAK) ? 3 : 1;
    WriteBandRecord((unsigned)b, record);
  }
}

void TBarWin::StoreBandContents(std::vector<BandRecord>* records) {
  if (!changed) return;
  if (records) {
    for (int b = 0; b < BandCount() && b < (int)records->size(); ++b) (*records)[b].tools = BandTools(b);
  } else {
    // Empty bands stay shown in this reload, unlike in the first one made by Create.
    LoadBands(0);
  }
  changed = 0;
}

void TBarWin::SaveBandContents() {
  for (int b = 0; b < BandCount(); ++b) {
    BandRecord record;
    // A band added in the customisation has no record yet, so name and flags come from the entry.
    // Width and position keep their defaults of 0 and -1, which LoadBands reads as no saved width
    // and the next place.
    if (!ReadBandRecord((unsigned)b, record)) {
      record.name = bands[b].name;
      record.flags = bands[b].flags;
    }
    record.tools = BandTools(b);
    WriteBandRecord((unsigned)b, record);
  }
}

void TBarWin::ShowBand(int band, int show) {
  TBandEntry* e = Band(band);
  if (!e) return;
  if (show) Realize(band);
  // Hiding a band that was never built needs no windows made for it.
  if (!e->bar) {
    UpdateVisibility();
    return;
  }
  if (!show && e->shown) {
    int index = RebarIndex(band);
    if (index >= 0) {
      REBARBANDINFOA rb = {};
      rb.cbSize = sizeof rb;
      rb.fMask = RBBIM_CHILD;
      rb.hwndChild = nullptr;
      // The tool bar is taken out of the rebar band before that band is deleted, because the entry
      // keeps it for the next time the band is shown.
      SetBandInfo(index, &rb);
      DeleteBand(index);
    }
    ShowWindow(e->bar->Handle(), SW_HIDE);
    e->shown = 0;
  } else if (show && !e->shown) {
    e->width = std::max(e->width, (int)buttonSize.x);
    // The stored width is dropped, so the band comes back as wide as its tools and in the current
    // row.
    e->savedWidth = 0;
    InsertIntoRebar(band, 0);
  }
  UpdateVisibility();
}

void TBarWin::ToggleBand(int band) {
  BandRecord record;
  if (band < 0 || !ReadBandRecord((unsigned)band, record)) return;
  ShowBand(band, !record.Shown());
  record.flags ^= QV_BAND_SHOWN;
  WriteBandRecord((unsigned)band, record);
  // Comes after the flag was written, because it reads the records again. It then stores the new
  // places, which may have shifted for the other bands as well.
  SaveBandLayout();
}

void TBarWin::ApplyBandRecord(const BandRecord* record, int band, int show) {
  if (band < 0) return;
  if (band >= BandCount()) {
    if (!record) return;
    // Building may drop tools or change flags, and the caller's record is constant.
    BandRecord copy = *record;
    BuildBand(band, copy, 0, 0);
    // BuildBand took the flag from the record without inserting the band. ShowBand would see it as
    // shown already and leave it out of the rebar.
    bands[band].shown = 0;
    ShowBand(band, 1);
  } else if (!record) {
    DestroyBand(band);
  } else {
    ShowBand(band, show);
  }
  changed = 1;
  UpdateVisibility();
}

// The bands enter the rebar in the order of the records, whatever positions these hold. The
// caller's records are corrected in place, with empty ones marked hidden.
void TBarWin::ReplaceBands(std::vector<BandRecord>& records) {
  DestroyAll();
  for (size_t b = 0; b < records.size() && b < QV_MAX_BANDS; ++b) {
    bands.emplace_back();
    BuildBand((int)b, records[b], 1, 1);
  }
  changed = 1;
  UpdateVisibility();
}

bool TBarWin::InsertTool(int band, int position, int tool) {
  TBandEntry* e = Band(band);
  if (!e) return false;
  Realize(band);
  if (!e->bar) return false;
  // Counted after Realize, which may have dropped tools. The position is then clamped, so a
  // negative one inserts at the front and a large one at the end.
  int count = (int)e->map.size();
  position = std::max(0, std::min(position, count));
  TToolMap m = {TToolCtrl::KindSeparator, tool, QV_SEPARATOR_WIDTH, buttonSize.y, nullptr};
  if (tool != QV_TOOL_SEPARATOR) {
    unsigned kind;
    m.pCtrl = MakeTool(e->bar, tool, &kind);
    if (!m.pCtrl) return false;
    m.uKind = kind;
    ApplyToolState(m);
    m.cx = buttonSize.x;
    if (!e->shown && m.pCtrl->Handle()) ShowWindow(m.pCtrl->Handle(), SW_SHOW);
  }
  // The edit is made on a copy, since the tool bar goes on using the storage of e->map until
  // SetMap has replaced it.
  std::vector<TToolMap> map = e->map;
  map.insert(map.begin() + position, m);
  SetMap(band, map);
  UpdateBandSize(band, 1);
  changed = 1;
  return true;
}

void TBarWin::AppendTool(int band, int tool) {
  // The size is read before InsertTool may realize the band. If tools drop out there, its clamping
  // still puts the new one at the end.
  if (TBandEntry* e = Band(band)) InsertTool(band, (int)e->map.size(), tool);
}

void TBarWin::ShowBandsHolding(int tool, unsigned flags) {
  // Without the shown bit nothing happens; this call never hides a band.
  if (!(flags & QV_BAND_SHOWN)) return;
  for (int b = 0; b < BandCount(); ++b) {
    std::vector<int> tools = BandTools(b);
    if (std::find(tools.begin(), tools.end(), tool) != tools.end()) ShowBand(b, 1);
  }
}

void TBarWin::SetBandButton(int band, int tool) { AppendTool(band, tool); }

void TBarWin::SetBandFlags(int tool, unsigned flags) { ShowBandsHolding(tool, flags); }

bool TBarWin::TidyBand(int band) {
  TBandEntry& e = bands[band];
  std::vector<TToolMap> map = e.map;
  if (!TidyMap(map)) return false;
  SetMap(band, map);
  UpdateBandSize(band, 0);
  changed = 1;
  return true;
}

// Removes the tool at the bar's iSelected, which the caller must set first. Fails without a
// selection or when the band has no tool bar yet.
bool TBarWin::RemoveTool(int band) {
  TBandEntry* e = Band(band);
  if (!e || !e->bar) return false;
  int selected = e->bar->iSelected;
  if (selected < 0 || selected >= (int)e->map.size()) return false;
  std::vector<TToolMap> map = e->map;
  TToolCtrl* ctrl = map[selected].pCtrl;
  map.erase(map.begin() + selected);
  e->map[selected].pCtrl = nullptr;
  SetMap(band, map);
  // The control is discarded after the new map is in place, so the tool bar never holds a map that
  // points to a discarded control.
  if (ctrl) ctrl->Discard();
  // The index would now name the next tool, and a second call would remove that one too.
  e->bar->iSelected = -1;
  UpdateBandSize(band, 0);
  TidyBand(band);
  changed = 1;
  // The tool lists of the bands go to their records at once, whereas MoveTool just marks the
  // change.
  SaveBandContents();
  return true;
}

// Moves the selected tool before the one at position; a position equal to the count means the end.
// The width stays the same unless TidyBand drops a separator and then adjusts it.
bool TBarWin::MoveTool(int band, int position) {
  TBandEntry* e = Band(band);
  if (!e || !e->bar) return false;
  int selected = e->bar->iSelected, count = (int)e->map.size();
  if (selected < 0 || selected >= count || position < 0 || position > count) return false;
  std::vector<TToolMap> map = e->map;
  TToolMap m = map[selected];
  map.erase(map.begin() + selected);
  // Positions behind the tool shift down once it is out. Moving A in A B C to position 2 inserts
  // it at 1 and gives B A C.
  if (position > selected) --position;
  map.insert(map.begin() + position, m);
  SetMap(band, map);
  e->bar->iSelected = -1;
  TidyBand(band);
  changed = 1;
  return true;
}

// The value is also remembered, so that ApplyToolState can give it to buttons made later. The
// running number tells whether this or a group call came last.
void TBarWin::EnableButtons(int tool, int enable) {
  TToolState& state = toolStates[tool];
  state.enable = enable;
  state.enableOrder = ++stateOrder;
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map)
      if (m.iID == tool && m.pCtrl) m.pCtrl->Enable(enable);
}

void TBarWin::CheckButtons(int tool, int checked) {
  toolStates[tool].checked = checked;
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map)
      if (m.iID == tool && m.pCtrl) m.pCtrl->Set(checked);
}

void TBarWin::RenameButtons(int tool, const char* text) {
  TToolState& state = toolStates[tool];
  state.named = true;
  state.name = text ? text : "";
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map)
      if (m.iID == tool && m.pCtrl) m.pCtrl->Rename(text);
}

void TBarWin::HoldPaint(int hold) {
  for (TBandEntry& e : bands)
    if (e.bar) e.bar->HoldPaint(hold);
}

// Remembers the state under tool 380 as EnableButtons would, but also repaints the button after
// each call.
void TBarWin::EnableDocButtons(int enable) {
  TToolState& state = toolStates[380];
  state.enable = enable;
  state.enableOrder = ++stateOrder;
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map)
      if (m.iID == 380 && m.pCtrl) {
        m.pCtrl->Enable(enable);
        m.pCtrl->Repaint();
      }
}

void TBarWin::EnableUserButtons(int channelReady, int enable) {
  // Two separate bits: 1 for enabled and 2 for a ready channel. Enabled without a channel gives 1,
  // both give 3.
  userEnable = (enable ? 1 : 0) | (channelReady ? 2 : 0);
  userEnableOrder = ++stateOrder;
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map)
      if (IsUserTool(m.iID) && m.pCtrl) m.pCtrl->Enable((enable ? 1 : 0) | (channelReady ? 2 : 0));
}

void TBarWin::EnableShareButtons(int enable) {
  shareEnable = enable;
  shareEnableOrder = ++stateOrder;
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map)
      if (IsShareTool(m.iID) && m.pCtrl) m.pCtrl->Enable(enable);
}

void TBarWin::SetOrientation(unsigned value) {
  // Kept for tool bars that are made later.
  orientation = value;
  for (TBandEntry& e : bands)
    if (e.bar) e.bar->Orientation(value);
}

void TBarWin::SetCustomize(int on) {
  // The flag is shared by the tool controls of all bars, so the bars are redrawn with their
  // children to show the change.
  TToolCtrl::s_bCustomize = on ? 1 : 0;
  for (TBandEntry& e : bands)
    if (e.bar) RedrawWindow(e.bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// User buttons are numbered without gaps, so the later ones move down: when 0x4002 is deleted,
// 0x4003 becomes 0x4002. The numbers are lowered in the map in use, so this also holds for bands
// without the deleted button.
void TBarWin::UserButtonDeleted(int tool) {
  for (int b = 0; b < BandCount(); ++b) {
    TBandEntry& e = bands[b];
    std::vector<TToolMap> map;
    std::vector<TToolCtrl*> gone;
    for (TToolMap& m : e.map) {
      if (m.iID == tool) {
        gone.push_back(m.pCtrl);
        m.pCtrl = nullptr;
        continue;
      }
      if (IsUserTool(m.iID) && m.iID > tool) {
        --m.iID;
        // In a band not built yet the pointer is null, the cast gives null, and just the number in
        // the map changes.
        if (TQvToolBut* but = dynamic_cast<TQvToolBut*>(m.pCtrl)) {
          but->Renumber(m.iID);
          if (but->Handle()) SetWindowLongPtrA(but->Handle(), GWLP_ID, m.iID);
        }
      }
      map.push_back(m);
    }
    if (gone.empty()) continue;
    SetMap(b, map);
    // As in RemoveTool, the controls go once the tool bar has its new map.
    for (TToolCtrl* c : gone)
      if (c) c->Discard();
    UpdateBandSize(b, 0);
    changed = 1;
  }
}

// Bit 1 of the flags renews the picture and bit 2 the texts. A button whose picture is gone is
// taken off the bars when bit 1 is set.
void TBarWin::RefreshUserButton(int tool, unsigned flags) {
  UserButtonRecord record;
  if (!LoadUserButtonRecord(tool - QV_FIRST_USER_TOOL, record)) return;
  // A band not made yet drops a button that lost its picture when it is made.
  if ((flags & 1) && !HasPicture(record))
    for (int b = 0; b < BandCount(); ++b) {
      std::vector<int> tools = BandTools(b);
      if (!bands[b].bar && std::find(tools.begin(), tools.end(), tool) != tools.end()) Realize(b);
    }
  for (int b = 0; b < BandCount(); ++b) {
    for (size_t i = 0; i < bands[b].map.size(); ++i) {
      TToolMap& m = bands[b].map[i];
      if (m.iID != tool || !m.pCtrl) continue;
      if ((flags & 1) && !HasPicture(record)) {
        bands[b].bar->iSelected = (int)i;
        RemoveTool(b);
        // The next tool has moved into this index, so it must be looked at again. At index 0 the
        // unsigned value wraps round, and the loop's increment brings it back to 0. The reference
        // m is no longer valid here.
        --i;
        continue;
      }
      TUserBut* but = dynamic_cast<TUserBut*>(m.pCtrl);
      if (!but) continue;
      if (flags & 1) but->LoadPicture(record, tool - QV_FIRST_USER_TOOL);
      if (flags & 2) but->SetTexts(record);
    }
  }
}

void TBarWin::RefreshMacroButtons(const std::function<bool(const char*, std::string&)>& titleOf) {
  // Each button once, though it may stand on several bands.
  std::vector<int> done;
  for (TBandEntry& e : bands)
    for (TToolMap& m : e.map) {
      if (!IsUserTool(m.iID)) continue;
      TUserBut* but = dynamic_cast<TUserBut*>(m.pCtrl);
      // A band not made yet has the tool but no button: its record tells.
      if (!but && e.bar) continue;
      if (std::find(done.begin(), done.end(), m.iID) != done.end()) continue;
      const int n = m.iID - QV_FIRST_USER_TOOL;
      UserButtonRecord record;
      if (!LoadUserButtonRecord(n, record)) continue;
      // A macro is recognised by a command that starts with a percent sign.
      if ((but ? but->CommandText() : record.Command)[0] != '%') continue;
      done.push_back(m.iID);
      std::string title;
      if (!titleOf(UserButtonMacroFile(record.Command).c_str(), title)) continue;
      // Cuts a long title to fit the field and always ends it with a NUL.
      lstrcpynA(record.name, title.c_str(), sizeof record.name);
      SaveUserButtonRecord(n, record);
      // Asks for the texts alone. Renewing the picture could remove the tool or realize a band,
      // and so replace the map that the loop is walking through.
      RefreshUserButton(m.iID, 2);
    }
}

HMENU TBarWin::BuildBarMenu() {
  // The class library's items come from the first band's tool bar.
  if (!bands.empty()) Realize(0);
  // The qualified name calls the base class's version directly.
  HMENU menu = (!bands.empty() && bands[0].bar) ? bands[0].bar->TToolBar::BuildPopupMenu() : nullptr;
  if (!menu) menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (GetMenuItemCount(menu) > 0) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  int listed = 0;
  BandRecord record;
  // The list comes from the records, so hidden bands appear unchecked. At most 16 are listed, with
  // commands 624 to 639, which stand for bands 0 to 15.
  while (listed < 16 && ReadBandRecord((unsigned)listed, record)) {
    AppendMenuA(menu, MF_STRING | (record.Shown() ? MF_CHECKED : 0), QV_CMD_TOGGLE_BAND + listed,
                record.name.c_str());
    ++listed;
  }
  if (listed) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, QV_CMD_CUSTOMIZE, "&Customize...");
  return menu;
}

// Takes screen coordinates and starts a drag: it frames the tool hit, notes tool, grab point and
// band for TrackDrop and returns the tool number. 0 means no tool, while a separator gives -1.
int TBarWin::HitTestButton(int x, int y) {
  POINT p = {x, y};
  for (int b = 0; b < BandCount(); ++b) {
    TBandEntry& e = bands[b];
    if (!e.shown || !e.bar) continue;
    RECT r;
    GetWindowRect(e.bar->Handle(), &r);
    if (!PtInRect(&r, p)) continue;
    e.bar->iSelected = -1;
    int local = x - r.left, index = e.bar->ToolAt(local);
    if (index < 0) return 0;
    HDC dc = GetDC(e.bar->Handle());
    RECT frameRect = {e.bar->ToolLeft(index), 0, e.bar->ToolLeft(index) + e.map[index].cx, r.bottom - r.top};
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    // Two nested frames make a border two pixels wide. It is drawn straight onto the window and
    // goes when TrackDrop invalidates the source bar.
    FrameRect(dc, &frameRect, black);
    InflateRect(&frameRect, -1, -1);
    FrameRect(dc, &frameRect, black);
    ReleaseDC(e.bar->Handle(), dc);
    e.bar->iSelected = index;
    e.bar->xSelected = local;
    dragSource = b;
    return e.map[index].iID;
  }
  return 0;
}

// Takes screen coordinates and returns 1 when the place accepts the tool or the drag did
// something. Phase 3 forgets the selection, so that the tool is not taken for one already on the
// bar, and then goes on as hovering.
int TBarWin::TrackDrop(int tool, int x, int y, int phase) {
  if (phase == 3) {
    for (TBandEntry& e : bands)
      if (e.bar) e.bar->iSelected = -1;
    phase = 0;
  }
  if (phase == 2 && dragSource >= 0 && dragSource < BandCount())
    InvalidateRect(bands[dragSource].bar->Handle(), nullptr, TRUE);
  POINT p = {x, y};
  if (tool != 0) {
    for (int b = 0; b < BandCount(); ++b) {
      TBandEntry& e = bands[b];
      if (!e.shown || !e.bar) continue;
      RECT r;
      GetWindowRect(e.bar->Handle(), &r);
      if (!PtInRect(&r, p)) continue;
      int position = 0, result = 0;
      int answer = e.bar->DropPosition(tool, x - r.left, phase, &position);
      switch (answer) {
        case 1:
          if (phase == 1) InsertTool(b, position, tool);
          else if (phase == 2) {
            // Within one band the button keeps its control and changes its index. Between bands a
            // new one is made in the target, and the old one is removed afterwards.
            if (b == dragSource) MoveTool(b, position);
            else {
              InsertTool(b, position, tool);
              RemoveTool(dragSource);
            }
          }
          result = 1;
          break;
        case 0:
          // This removes the dragged tool, or the separator before it if DropPosition moved the
          // selection there.
          if (phase == 2) RemoveTool(dragSource);
          break;
        case 2: result = 1; break;
        case 3:
          if (phase == 1 || phase == 2) InsertTool(b, position, QV_TOOL_SEPARATOR);
          result = 1;
          break;
      }
      if (phase == 1 || phase == 2) {
        for (TBandEntry& other : bands)
          if (other.bar) other.bar->iSelected = -1;
        dragSource = -1;
      }
      return result;
    }
  }
  // A button dropped outside the bars is removed from its band.
  if (phase == 2 && dragSource >= 0) {
    RemoveTool(dragSource);
    dragSource = -1;
    return 1;
  }
  for (TBandEntry& e : bands)
    if (e.shown && e.bar) e.bar->EraseInsertMark();
  return 0;
}
