// The windows on a tool bar: tool controls, bitmap and menu buttons, texts
// and tool tips.
#include "pxtool.h"
#include "pxapp.h"
#include "pxinput.h"
#include "pxstatus.h"

namespace {

// Turns mouse messages into button states, commands, prompts and tool tips for the tools of a bar,
// and paints the buttons and texts. A press, drag and release run through Mouse, which moves
// iState, repaints, and ends with Tell, where the button kind decides what the bar is told through
// PassCmd. A tool either has its own window or is drawn by its bar, so painting and menus have two
// paths. Tips share one static state, which lets the next tip appear after a different delay while
// that state lasts. Constructors fill the shared wca before they call Create.
HINSTANCE AppInstance() {
  TApp* app = TApp::GetApp();
  return app ? app->Handle() : GetModuleHandleA(0);
}

int SystemNewShell() {
  TSystem* system = TSystem::GetSystem();
  return system ? system->NewShell() : 0;
}

TPromptWin* AppPromptWin() {
  TApp* app = TApp::GetApp();
  return app ? app->GetPromptWin() : (TPromptWin*)0;
}

// A null text with a zero length takes the prompt away; without an application or a prompt window
// nothing happens.
void ClearPrompt() {
  if (TPromptWin* prompt = AppPromptWin())
    prompt->Prompt((const char*)0, 0);
}

TWin* AppMainWin() {
  TApp* app = TApp::GetApp();
  return app ? app->GetMainWin() : (TWin*)0;
}

// Command of the "What's This?" item and the prompt shown for it.
enum { CmdWhatsThis = 9, PromptWhatsThis = 78 };

}  // namespace

// 0xAA is 10101010 and 0x55 is 01010101, so alternate rows give a one-pixel checkerboard. The rows
// are WORDs because monochrome scan lines are padded to 16 bits. The caller owns the returned
// brush, which is null if either GDI call fails.
HBRUSH PxCreateDitherBrush() {
  static const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = bits ? CreatePatternBrush(bits) : (HBRUSH)0;
  // The brush keeps its own copy of the pattern.
  if (bits)
    DeleteObject(bits);
  return brush;
}

// --- tool controls

int TToolCtrl::s_bCustomize = 0;
int TToolCtrl::s_bLarge = 0;

TToolCtrl::TToolCtrl(const char* className, TToolBar* bar, unsigned kind, int id, int x, int y)
    : TWin(className, bar, id),
      pBar(bar),
      pToolTip(0),
      iID(id),
      uKind(kind),
      iState(Idle),
      bEnabled(1) {
  // These settings replace the defaults the TWin constructor has just put into wca. They hold only
  // until another window object fills it, so Create has to follow before that.
  wca.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  wca.wc.hbrBackground = 0;
  wca.x = x;
  wca.y = y;
  wca.cx = 0;
  wca.cy = 0;
}

// Both links between control and tip are cut before the tip goes, so the tip's destructor finds
// pCtrl null and does not write into a control that is half destroyed.
TToolCtrl::~TToolCtrl() {
  ForgetDrawn();
  if (TToolTip* tip = pToolTip) {
    pToolTip = 0;
    tip->pCtrl = 0;
    if (tip->Handle())
      DestroyWindow(tip->Handle());
    else
      delete tip;  // never shown: it has no window to take it
  }
}

int TToolCtrl::Create() {
  // On a bar that draws its tools the tool makes no window.
  if (IsDrawnByBar())
    AdoptDrawn();
  else
    TWin::Create();
  // Texts get no tip, and neither does a tool without a host window. The test of pToolTip keeps a
  // repeated Create from leaking the first tip.
  if (HostHandle() && uKind != KindText && !pToolTip)
    pToolTip = new TToolTip(this, iID, pBar ? pBar->GetToolTipFont() : (TFont*)0);
  return 1;
}

void TToolCtrl::Rename(const char* text) {
  if (pToolTip)
    pToolTip->SetName(text);
}

// The flag is reduced to 0 or 1 before the comparison, so Enable(5) on an enabled tool causes no
// repaint.
int TToolCtrl::Enable(int flag) {
  flag = flag != 0;
  if (flag != bEnabled) {
    bEnabled = flag;
    Invalidate(1);
  }
  return flag;
}

void TToolCtrl::Set(int) {}
int TToolCtrl::Get() { return 0; }
void TToolCtrl::Refresh() {}
void TToolCtrl::Tell(int, int) {}
TPoint TToolCtrl::Extent(int, int) { return TPoint(0, 0); }

// Bit 1 governs the tip and bit 2 the prompt, and a missing bit switches its part off. Touch(3) on
// entry shows both, Touch(2) on a press hides the tip but keeps the prompt, and Touch(0) clears
// both.
void TToolCtrl::Touch(unsigned flags) {
  if (pToolTip) {
    if (flags & 1)
      pToolTip->Show();
    else
      pToolTip->Hide();
  }
  ShowPrompt(flags);
}

void TToolCtrl::ShowPrompt(unsigned flags) {
  if (!(flags & 2)) {
    ClearPrompt();
    return;
  }
  // The bar has the first say, and is told whether the tool is enabled. Only if it returns 0 is
  // the prompt loaded from the string resources under the tool's own ID.
  if (pBar && pBar->ShowPrompt(iID, bEnabled))
    return;
  if (TPromptWin* prompt = AppPromptWin())
    prompt->Prompt(AppInstance(), iID, 7, 0);
}

HMENU TToolCtrl::BuildPopupMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu)
    AppendMenuA(menu, MF_STRING, CmdWhatsThis, "&What's This?");
  return menu;
}

// Runs the context menu at a point given in client coordinates, which is turned into screen
// coordinates because TrackPopupMenu expects those. The tip goes first so that it does not stand
// over the menu. The return value is 1 even when no menu could be built.
int TToolCtrl::WhatsThis(TPoint p) {
  HMENU menu = BuildPopupMenu();
  if (!menu)
    return 1;
  if (pToolTip)
    pToolTip->Hide();
  Client2Screen(p);
  if (!IsDrawnByBar()) {
    // Here the tool's own window owns the menu, so the choice arrives as WM_COMMAND and ends in
    // Command.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, hWnd, 0);
    DestroyMenu(menu);
    ClearPrompt();
    return 1;
  }
  // The bar owns the menu of a tool it draws; the chosen command comes
  // back to the tool through the bar, posted as the menu would post it.
  TToolBar* bar = pBar;
  // Bar and handle are copied to locals because no member may be read once the menu has run.
  // TPM_RETURNCMD makes the call return the chosen identifier, or 0 if the menu was dismissed.
  HWND barWnd = bar->Handle();
  bar->NoteMenuTool(this);
  int command = (int)TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, barWnd, 0);
  DestroyMenu(menu);
  ClearPrompt();
  // The tool, or even its bar, may have gone while the menu ran: only the
  // bar is asked, and only while its window stands.
  if (IsWindow(barWnd) && TWin::GetWin(barWnd) == bar)
    bar->PostMenuCommand(command);
  return 1;
}

// The main window shows the prompts for menu items. The menu's private item 9 is passed on as 78,
// so that it doesn't get the prompt of a main window item 9. The comparison with this stops a
// control that is itself the main window from calling itself without end.
int TToolCtrl::MenuSelected(int item, unsigned flags, HMENU menu) {
  TWin* main = AppMainWin();
  if (!main || main == this)
    return 0;
  return main->MenuSelected(item == CmdWhatsThis ? PromptWhatsThis : item, flags, menu);
}

// Item 9 is answered here with the help topic of the tool's ID; other commands go on to the main
// window, whose result is returned.
int TToolCtrl::Command(int id, unsigned notifyCode) {
  if (id == CmdWhatsThis) {
    Help(iID, HELP_CONTEXT);
    return 1;
  }
  TWin* main = AppMainWin();
  if (!main || main == this)
    return 0;
  return main->Command(id, notifyCode);
}

// Update follows Invalidate so that the new look is drawn at once and not after the messages still
// waiting, which matters while a button is being pressed.
void TToolCtrl::Repaint() {
  Invalidate(1);
  Update();
}

int TToolCtrl::HasFrame() const {
  LONG style = GetWindowLongA(hWnd, GWL_STYLE);
  LONG exStyle = GetWindowLongA(hWnd, GWL_EXSTYLE);
  return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL)) ||
         (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME));
}

// Climbs from the host window through its parents. Mouse uses it so that tools don't react to a
// pointer passing over a window that is not active.
int TToolCtrl::InActiveWindow() const {
  HWND active = GetActiveWindow();
  for (HWND wnd = HostHandle(); wnd; wnd = ::GetParent(wnd))
    if (wnd == active)
      return 1;
  return 0;
}

// Runs the button states. Press, drag off and release goes HeldInside, HeldOutside, Idle and sends
// no command, while a release over the tool goes to Over and calls Tell. The result is 1 for the
// messages handled here and 0 for the rest.
int TToolCtrl::Mouse(unsigned message, TPoint p, unsigned keys) {
  int flat = pBar && pBar->FlatStyle();
  TRect client = ClientRect();
  int inside = client.Contains(p);
  int old = iState;
  switch (message) {
    case WM_MOUSEMOVE:
      // An idle tool becomes Over and shows tip and prompt. Only a flat bar draws Over differently
      // from Idle, so other bars return without a repaint.
      if (iState == Idle && InActiveWindow()) {
        iState = Over;
        Touch(3);
        if (!flat)
          return 1;
      } else if (bEnabled && (iState == HeldOutside || iState == HeldInside)) {
        // The capture keeps moves coming after the pointer has left, so the button can rise
        // outside and sink again when the pointer returns.
        iState = inside ? HeldInside : HeldOutside;
      } else if (!flat) {
        return 1;
      }
      break;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click; treating it as a press makes each
    // click of the pair count.
    case WM_LBUTTONDBLCLK:
      if (!bEnabled)
        return 1;
      if (uKind == KindFocus) {
        ::SetFocus(HostHandle());
        return 1;
      }
      // The capture is taken only on the way into a held state, and the release below gives it
      // back only from one, which keeps the two paired.
      if (iState == Idle || iState == Over) {
        CaptureMouse();
        Touch(2);
      }
      iState = HeldInside;
      Repaint();
      return 1;
    case WM_LBUTTONUP: {
      if (!bEnabled || iState == Idle)
        return 1;
      // The click is judged from the held state before iState is overwritten. A release with no
      // press on this tool therefore sends nothing.
      int click = 0;
      if (iState == HeldOutside || iState == HeldInside) {
        ReleaseMouse();
        click = inside;
      }
      iState = inside ? Over : Idle;
      Repaint();
      Touch(inside ? 2 : 0);
      // Tell comes last because a command may run for long or open a window; by then the capture
      // is released and the button redrawn.
      if (click)
        Tell(1, (keys & MK_SHIFT) ? 1 : 0);
      return 1;
    }
    case WM_RBUTTONDOWN: return WhatsThis(p);
    default: return 0;
  }
  if (iState != old)
    Repaint();
  return 1;
}

int TToolCtrl::Other(TMsg& msg) {
  if (msg.message == WM_NCPAINT && !HasFrame()) {
    // Nothing to draw outside the client area: the default would still
    // fetch a window DC for each control of a bar.
    msg.result = 0;
    return 1;
  }
  // Leaving matters only in state Over. A held button keeps its state, since the capture still
  // brings it the moves and the release.
  if (msg.message != WM_PXMOUSELEFT || iState != Over)
    return 0;
  iState = Idle;
  // The focused control's prompt stays: only the tip goes.
  if (TStatusWin::uHowPrompt == 6) {
    if (pToolTip)
      pToolTip->Hide();
  } else {
    Touch(0);
  }
  if (pBar && pBar->FlatStyle())
    Repaint();
  return 0;
}

// --- bitmap buttons

TToolBut::TToolBut(TToolBar* bar, unsigned kind, int id, int x, int y)
    : TToolCtrl("PxToolButton", bar, kind, id, x, y), bChecked(0), iBitmapID(0), pBitmap(0) {
  reserved[0] = reserved[1] = 0;
  wca.wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  // The picture is loaded before Create, so it is already there when the button is first painted.
  SetBitmap(id, 1);
  TPoint size = bar ? bar->DfltButSize() : TPoint(0, 0);
  wca.cx = size.x;
  wca.cy = size.y;
  Create();
}

TToolBut::~TToolBut() { delete pBitmap; }

TBitMap* TToolBut::LoadBitmapA(int id) {
  // As a section, the face needs no screen context: a plain load asks the
  // server about the display twice or three times for every button.
  HBITMAP bitmap =
      (HBITMAP)::LoadImageA(AppInstance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!bitmap)
    return 0;
  return new TBitMap(bitmap, 1);
}

// With s_bLarge set, the picture under the next ID is tried first: for 100 it is 101, then 100 if
// that fails. If neither loads, pBitmap stays null and PaintBitmap draws no picture. The window is
// invalidated only if the picture was reloaded or the enabled flag changed.
void TToolBut::SetBitmap(int id, int enabled) {
  int changed = 0;
  if (id != iBitmapID || !pBitmap) {
    delete pBitmap;
    pBitmap = 0;
    if (s_bLarge && (pBitmap = LoadBitmapA(id + 1)) != 0)
      iBitmapID = id + 1;
    if (!pBitmap && (pBitmap = LoadBitmapA(id)) != 0)
      iBitmapID = id;
    changed = 1;
  }
  enabled = enabled != 0;
  if (enabled != bEnabled) {
    bEnabled = enabled;
    changed = 1;
  }
  if (changed)
    Invalidate(1);
}

void TToolBut::Refresh() {
  // Dropping the picture first forces SetBitmap to load again even for the same ID, which is how a
  // change of s_bLarge reaches an existing button.
  delete pBitmap;
  pBitmap = 0;
  SetBitmap(iID, bEnabled);
}

// Sets the checked state from the program and sends no command, unlike the same change made by a
// click in Tell.
void TToolBut::Set(int value) {
  if (value == bChecked)
    return;
  bChecked = value;
  Repaint();
}

int TToolBut::Get() { return bChecked; }

// Despite its name this also moves the button to the given point; the size returned is the bar's
// default button size, not the bitmap's.
TPoint TToolBut::Extent(int x, int y) {
  SetPos(TPoint(x, y));
  return pBar ? pBar->DfltButSize() : TPoint(0, 0);
}

// Turns a finished click into a command. Push and caller buttons add shift to the ID, so a button
// with ID 200 sends 201 when Shift is held.
void TToolBut::Tell(int inside, int shift) {
  if (!inside || !pBar)
    return;
  switch (uKind) {
    case KindPush:
    case KindCaller: pBar->PassCmd(iID + shift, 0); break;
    case KindToggle:
      // The state flips before PassCmd, so a receiver that calls Get already sees the new value,
      // which is also the one passed.
      bChecked = !bChecked;
      Invalidate(1);
      pBar->PassCmd(iID, bChecked);
      break;
    case KindLatch:
      // A latched button is released only by the program.
      if (bChecked)
        break;
      bChecked = 1;
      Invalidate(1);
      pBar->PassCmd(iID, 1);
      break;
  }
}

int TToolBut::Paint() {
  if (IsDrawnByBar()) {
    // Without a device context from the bar there is nothing to draw on, but the message still
    // counts as handled.
    if (TDC* dc = BarPaintDC())
      Paint(*dc);
    return 1;
  }
  TPaintDC dc(this);
  Paint(dc);
  return 1;
}

void TToolBut::PaintFrame(TDC& dc, TRect& r, TPen& pen1, TPen& pen2) { dc.FramePass(r, pen1, pen2); }

void TToolBut::DrawPattern(TDC& dc, const TRect& r) {
  HBRUSH pattern = PxCreateDitherBrush();
  if (!pattern)
    return;
  // A monochrome pattern takes its colours from the device context: 1 bits use the background
  // colour and 0 bits the text colour. That is why both are set before the rectangle is drawn and
  // put back afterwards.
  TBrush brush(pattern, 1);
  COLORREF oldBk = dc.BkColor(GetSysColor(COLOR_BTNFACE));
  COLORREF oldText = dc.TextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
  TBrush* old = dc.Select(brush);
  dc.Rectangle(r);
  dc.Select(old);
  dc.BkColor(oldBk);
  dc.TextColor(oldText);
}

// Chooses frame and picture offset from enabled, checked, pressed and flat. A pressed button moves
// its picture from offset 2 to 3, one pixel right and down. While customizing, disabled buttons
// look enabled and checked ones look raised.
void TToolBut::Paint(TDC& dc) {
  TButtonPens pen;
  TRect client = ClientRect();
  TRect r = client;
  // A client area 24 wide gives r.right 23, the last pixel column, so that the frame lines fall
  // inside the window.
  r.right -= 1;
  r.bottom -= 1;
  int flat = pBar && pBar->FlatStyle();
  int offset = 2;
  TPen* oldPen = dc.GetPen();
  auto raised = [&]() {
    PaintFrame(dc, r, pen.highlight, pen.frame);
    r.Inflate(-1, -1);
    PaintFrame(dc, r, pen.face, pen.shadow);
  };
  auto sunken = [&]() {
    PaintFrame(dc, r, pen.frame, pen.highlight);
    r.Inflate(-1, -1);
    PaintFrame(dc, r, pen.shadow, pen.face);
  };
  if (!bEnabled && !s_bCustomize) {
    if (!flat)
      raised();
  } else if (!flat) {
    if (iState == HeldInside) {
      sunken();
      offset = 3;
    } else if (!bChecked || s_bCustomize) {
      raised();
    } else {
      DrawPattern(dc, r);
      sunken();
    }
  } else if (iState == HeldInside) {
    PaintFrame(dc, r, pen.shadow, pen.highlight);
    offset = 3;
  } else if (!s_bCustomize) {
    if (bChecked) {
      DrawPattern(dc, client);
      PaintFrame(dc, r, pen.shadow, pen.highlight);
    }
    if (iState == Over)
      PaintFrame(dc, r, pen.highlight, pen.shadow);
  }
  // The caller's pen goes back before the local pens are destroyed, as GDI can't delete a pen that
  // is still selected.
  dc.Select(oldPen);
  PaintBitmap(dc, offset, offset, bEnabled);
}

int TToolBut::PaintBitmap(TDC& dc, int x, int y, int enabled) {
  if (!pBitmap || !pBitmap->GetHandle())
    return 0;
  BITMAP bm;
  if (!pBitmap->GetObjectA(bm))
    return 0;
  TPoint button = pBar ? pBar->DfltButSize() : TPoint(bm.bmWidth / 3, bm.bmHeight);
  // Mask, picture and disabled picture; a strip of five adds the pressed
  // mask and picture.
  int w = bm.bmWidth / 3;
  int five = 0;
  // The strip's layout is inferred from its width. For a 24 pixel button, a bitmap 100 wide gives
  // thirds of 33, too wide to fit, so it is read as five parts of 20.
  if (button.x < w && !s_bCustomize) {
    five = 1;
    w = bm.bmWidth / 5;
  }
  int h = bm.bmHeight;
  // Centres the picture, given that the caller's offset is normally 2. With a 24 by 22 button and
  // a 16 by 15 picture, x is 2 + (24 - 16 - 4) / 2 = 4 and y is 2 + (22 - 15 - 4) / 2 = 3.
  x += (button.x - w - 4) >> 1;
  y += (button.y - h - 4) >> 1;
  TMemDC mem(&dc, pBitmap);
  if (enabled || s_bCustomize) {
    // SRCAND with the mask clears the picture's shape to black and SRCINVERT then puts the colours
    // in, so the face shows through where the mask is white.
    int mask = 0;
    int picture = 1;
    if (five && iState == HeldInside) {
      mask = 3;
      picture = 4;
    }
    ::BitBlt(dc.GetHandle(), x, y, w, h, mem.GetHandle(), mask * w, 0, SRCAND);
    ::BitBlt(dc.GetHandle(), x, y, w, h, mem.GetHandle(), picture * w, 0, SRCINVERT);
    return 1;
  }
  // Embossed: the disabled picture in highlight, then in shadow one pixel
  // up and left.
  const DWORD emboss = 0xB8074A;
  TBrush light(GetSysColor(COLOR_BTNHIGHLIGHT));
  TBrush dark(GetSysColor(COLOR_BTNSHADOW));
  TBrush* old = dc.Select(light);
  ::BitBlt(dc.GetHandle(), x + 1, y + 1, w, h, mem.GetHandle(), 2 * w, 0, emboss);
  dc.Select(dark);
  ::BitBlt(dc.GetHandle(), x, y, w, h, mem.GetHandle(), 2 * w, 0, emboss);
  dc.Select(old);
  return 1;
}

// --- menu buttons

TMenuBut::TMenuBut(TToolBar* bar, int id, HMENU menu, HWND owner)
    : TToolBut(bar, KindPush, id, 0, 0), bInMenu(0), hwndOwner(owner), hMenu(menu) {}

// The base class handles the press first. The made-up release at (-1, -1) then lies outside the
// client area, so it frees the capture and sets Idle without calling Tell, and the menu can take
// the mouse.
int TMenuBut::Mouse(unsigned message, TPoint p, unsigned keys) {
  int handled = TToolBut::Mouse(message, p, keys);
  if (message == WM_LBUTTONDOWN && bEnabled) {
    // A release outside resets the button without a command.
    if (IsDrawnByBar())
      Mouse(WM_LBUTTONUP, TPoint(-1, -1), 0);
    else
      SendMsg(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
    RunPullDownMenu();
  }
  return handled;
}

void TMenuBut::AboutToShowMenu() {}
void TMenuBut::HasShownMenu(int) {}

// Runs the menu below the button and returns when it closes. bInMenu refuses a second call
// meanwhile, because TrackPopupMenu dispatches messages while it runs.
int TMenuBut::RunPullDownMenu() {
  if (bInMenu)
    return 0;
  bInMenu = 1;
  // This hook runs before the items are counted, so an override can still fill the menu.
  // HasShownMenu follows in either case, with 0 if the menu was missing or empty.
  AboutToShowMenu();
  int shown = 0;
  if (hMenu && GetMenuItemCount(hMenu) > 0) {
    iState = HeldInside;
    Repaint();
    TRect r = WindowRect();
    TrackPopupMenu(hMenu, TPM_LEFTBUTTON, r.left, r.bottom, 0, hwndOwner, 0);
    ClearPrompt();
    iState = Idle;
    Repaint();
    shown = 1;
  }
  HasShownMenu(shown);
  bInMenu = 0;
  return 1;
}

// --- texts

TToolText::TToolText(TToolBar* bar, int id, TFont* font, int x, int y, int width)
    : TToolCtrl("PxToolButton", bar, KindText, id, x, y), iWidth(width), pFont(font) {
  wca.cx = width;
  wca.cy = (bar ? bar->DfltButSize().y : 0) + 1;
  Create();
}

TPoint TToolText::Extent(int, int) { return TPoint(iWidth, 0); }

int TToolText::Paint() {
  if (IsDrawnByBar()) {
    if (TDC* dc = BarPaintDC())
      Paint(*dc);
    return 1;
  }
  TPaintDC dc(this);
  Paint(dc);
  return 1;
}

void TToolText::Paint(TDC& dc) {
  char text[TToolTip::NameSize] = "";
  ::LoadStringA(AppInstance(), iID + 1, text, sizeof text);
  TFont* oldFont = pFont ? dc.Select(pFont) : (TFont*)0;
  int oldMode = dc.BkMode(TRANSPARENT);
  SIZE x;
  dc.TextExtent("X", 1, x);
  TRect r = ClientRect();
  // Centres by the height of a capital X and the bar's button height, so texts line up with the
  // buttons. With a button height of 22 and an X cell of 16 the top is 3.
  int buttonHeight = pBar ? pBar->DfltButSize().y : r.Height();
  r.top = (buttonHeight - x.cy) / 2;
  dc.DrawTextA(r, text, 0);
  dc.BkMode(oldMode);
  if (pFont)
    dc.Select(oldFont);
}

// --- tool tips

TToolTip* TToolTip::VisibleToolTip = 0;
// Shared by all tips: 0 is at rest, 1 means a tip is waiting or was hidden a moment ago, and 2
// means one is on screen.
int TToolTip::iToolTipVisible = 0;

// The window is made when the tip is first shown or hidden: a bar of many
// tools would otherwise make a pop-up window per tool at its start, most
// of them never shown.
TToolTip::TToolTip(TToolCtrl* control, int id, TFont* font)
    : TWin((HWND)0, 0), sizeText(-1, -1), iDelay(0), pFont(font), pCtrl(control) {
  szName[0] = 0;
  ::LoadStringA(AppInstance(), id + 1, szName, sizeof szName);
}

// Makes the window on first use and measures the name, which needs a window for its device
// context. It returns 0 if the control is gone or has no host window.
int TToolTip::Realize() {
  if (hWnd)
    return 1;
  if (!pCtrl || !pCtrl->HostHandle())
    return 0;
  // The creation arguments are shared by all windows: all are set here.
  InitCreateArgs("PxToolTipWin", 0, 0);
  wca.wc.style = 0;
  wca.wc.hbrBackground = 0;
  wca.style = WS_POPUP | WS_CLIPSIBLINGS;
  // For a pop-up window this is the owner, so Windows keeps the tip above it and destroys the two
  // together.
  wca.parent = pCtrl->HostHandle();
  wca.x = wca.y = wca.cx = wca.cy = 0;
  Create();
  Measure();
  return hWnd != 0;
}

// A negative width means not measured yet, which lets a const call make the window. If that fails
// the size is (0, 0).
TPoint TToolTip::TextSize() const {
  if (sizeText.x < 0)
    const_cast<TToolTip*>(this)->Realize();
  return sizeText.x < 0 ? TPoint(0, 0) : sizeText;
}

TToolTip::~TToolTip() {
  // An owner window that goes first takes its owned tips with it.
  if (pCtrl && pCtrl->pToolTip == this)
    pCtrl->pToolTip = 0;
  if (VisibleToolTip == this) {
    VisibleToolTip = 0;
    iToolTipVisible = 0;
  }
}

void TToolTip::Measure() {
  sizeText = TPoint(0, 0);
  if (!szName[0] || !hWnd)
    return;
  TWinDC dc(hWnd);
  TFont* old = pFont ? dc.Select(pFont) : (TFont*)0;
  SIZE size;
  // The margins match Paint, which puts the text at (3, 2). A text of 60 by 13 gives a tip of 67
  // by 17, with 4 pixels left over at the right and 2 below.
  if (dc.TextExtent(szName, lstrlenA(szName), size))
    sizeText = TPoint(size.cx + 7, size.cy + 4);
  if (pFont)
    dc.Select(old);
}

void TToolTip::SetName(const char* text) {
  lstrcpynA(szName, text ? text : "", sizeof szName);
  if (hWnd)
    Measure();
}

int TToolTip::HideAny() {
  if (!VisibleToolTip)
    return 0;
  VisibleToolTip->Hide();
  return 1;
}

// Starts the countdown; the window itself appears from Timer. If the shared state is not 0, a tip
// was seen or awaited just before, so AgainTicks is used in place of RestTicks.
void TToolTip::Show() {
  if (TToolTip* previous = VisibleToolTip) {
    // Its ticks stop too: a hidden tip that went on ticking would later
    // hide the state of this one.
    previous->iDelay = 0;
    previous->KillTimer(TimerTick);
    ShowWindow(previous->hWnd, SW_HIDE);
    VisibleToolTip = 0;
  }
  if (!szName[0] || !Realize())
    return;
  if (iToolTipVisible) {
    iDelay = AgainTicks;
  } else {
    iDelay = RestTicks;
    iToolTipVisible = 1;
  }
  // A linger timer left from an earlier Hide would otherwise lower the shared state while this tip
  // is counting down.
  KillTimer(TimerLinger);
  SetTimer(TimerTick, TickMs);
}

void TToolTip::Hide() {
  if (!szName[0] || !Realize())
    return;
  iDelay = 0;
  // The state drops from 2 to 1 here and not to 0. The linger timer takes the last step, and a tip
  // shown before then still gets the AgainTicks delay.
  if (iToolTipVisible == 2 && VisibleToolTip == this) {
    iToolTipVisible = 1;
    VisibleToolTip = 0;
  }
  KillTimer(TimerTick);
  SetTimer(TimerLinger, LingerMs);
  ShowWindow(hWnd, SW_HIDE);
}

int TToolTip::Timer(int id) {
  if (id == TimerTick) {
    if (iDelay > 0) {
      if (--iDelay == 0) {
        POINT cursor;
        GetCursorPos(&cursor);
        int x = cursor.x + 6;
        if (HDC ic = CreateICA("DISPLAY", 0, 0, 0)) {
          // Keeps the tip from running off the right edge. On a screen 1024 wide with a tip of 67
          // the limit is 957, so a cursor at 1000 gives 957 and not 1006.
          int right = GetDeviceCaps(ic, HORZRES) - sizeText.x;
          DeleteDC(ic);
          if (x > right)
            x = right;
        }
        SetWindowPos(hWnd, 0, x, cursor.y + 19, sizeText.x, sizeText.y,
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
        iToolTipVisible = 2;
        VisibleToolTip = this;
      }
    } else if (iToolTipVisible == 2 && VisibleToolTip == this) {
      POINT cursor;
      GetCursorPos(&cursor);
      if (!pCtrl || !pCtrl->IsUnder(cursor))
        Hide();
    }
  } else if (id == TimerLinger) {
    // Another tip that shows meanwhile keeps the state it set.
    if (iToolTipVisible > 0 && !VisibleToolTip)
      --iToolTipVisible;
    // Windows timers repeat, so the linger timer is stopped after its first tick to lower the
    // state by one step only.
    KillTimer(TimerLinger);
  }
  return 1;
}

int TToolTip::Paint() {
  TPaintDC dc(this);
  int newShell = SystemNewShell();
  TBrush brush(newShell ? GetSysColor(COLOR_INFOBK) : RGB(0xFF, 0xFF, 0x80));
  TBrush* oldBrush = dc.Select(brush);
  dc.Rectangle(ClientRect());
  TFont* oldFont = pFont ? dc.Select(pFont) : (TFont*)0;
  int oldMode = dc.BkMode(TRANSPARENT);
  COLORREF oldColour = dc.TextColor(newShell ? GetSysColor(COLOR_INFOTEXT) : RGB(0, 0, 0));
  dc.TextOutA(TPoint(3, 2), szName);
  dc.TextColor(oldColour);
  dc.BkMode(oldMode);
  if (pFont)
    dc.Select(oldFont);
  dc.Select(oldBrush);
  return 1;
}
