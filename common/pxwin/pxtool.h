// Tool bars: the bar window, its tool controls (bitmap buttons, menu
// buttons, texts), the tool tips that name a tool after the mouse rested on
// it, and a wrapper round the system's rebar control.
//
// A tool with command id n takes its prompt from string n, its tip from
// string n + 1 and its picture from bitmap n of the application module.
#pragma once

#include "pxdefs.h"

#include <commctrl.h>

#include "pxgeom.h"
#include "pxwnd.h"
#include "pxgdi.h"
#include "pxdc.h"

class TToolBar;
class TToolTip;

// Sent by a program's mouse hook to the library window the mouse has left
// (wParam the new window, lParam the position).
enum { WM_PXMOUSELEFT = 0x1FF };

// An 8 x 8 brush of alternating pixels (checked buttons, drag frames); the
// caller deletes it.
PXAPI HBRUSH PxCreateDitherBrush();

// Base of the tools on a tool bar. A tool is a window of its own, except on
// a bar that draws its tools (TToolBar::DrawTools): there it has no window,
// and the bar lays it out, paints it and passes it its mouse input.
class PXAPI TToolCtrl : public TWin {
public:
  // Tool kinds of a tool map.
  enum {
    KindSeparator = 0,
    KindPush = 1,
    KindToggle = 2,
    KindLatch = 3,
    KindCaller = 4,
    KindText = 5,
    KindFocus = 16
  };
  // Mouse states.
  enum { Idle = 0, Over = 1, HeldOutside = 2, HeldInside = 3 };

  // Prepares the window; Create makes it.
  TToolCtrl(const char* className, TToolBar* bar, unsigned kind, int id, int x, int y);
  // The tip is owned by the top-level window, not by the control: it goes
  // with the control here.
  ~TToolCtrl() override;

  int Create() override;
  int MenuSelected(int item, unsigned flags, HMENU menu) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;

  // Bit 0: show the tip (clear: hide it); bit 1: show the prompt (clear:
  // clear it).
  virtual void Touch(unsigned flags);
  virtual void ShowPrompt(unsigned flags);
  // The click result: inside is 1 for a click that counts.
  virtual void Tell(int inside, int shift);
  // The context menu (the caller destroys it), none for no menu.
  virtual HMENU BuildPopupMenu();
  // Moves the control to (x, y) and returns its size.
  virtual TPoint Extent(int x, int y);
  virtual int Enable(int flag);
  virtual void Set(int value);
  virtual int Get();
  // Reloads what depends on the large-button mode.
  virtual void Refresh();

  void SetParent(TToolBar* bar) { pBar = bar; }
  void Rename(const char* text);
  int GetID() const { return iID; }
  int IsEnabled() const { return bEnabled; }
  int GetState() const { return iState; }
  unsigned GetKind() const { return uKind; }
  TToolTip* GetToolTip() const { return pToolTip; }
  TToolBar* GetBar() const { return pBar; }
  int WhatsThis(TPoint p);
  // Invalidates (erasing) and paints at once.
  void Repaint();

  // Drawn by its bar, without a window of its own.
  int IsDrawnByBar() const;
  // Its window, else its bar's.
  HWND HostHandle() const;
  // Its place in the bar's client area.
  TRect ToolRect() const;
  // Whether the screen point is on the tool.
  int IsUnder(POINT screen) const;
  // Destroys the window, or the object of a tool drawn by its bar.
  void Discard();

  // The window calls of a tool: a tool drawn by its bar answers them
  // from its place in the bar.
  using TWin::Client2Screen;
  using TWin::Invalidate;
  TRect ClientRect() const;
  TRect WindowRect() const;
  BOOL Client2Screen(TPoint& p) const;
  BOOL Invalidate(int erase = 1);
  BOOL Update();
  BOOL SetPos(TPoint p);

  // The application customises its bars: every button looks enabled and
  // raised.
  static int s_bCustomize;
  // Large buttons: pictures come from bitmap id + 1 first.
  static int s_bLarge;

protected:
  TToolBar* pBar;
  TToolTip* pToolTip;
  int iID;
  unsigned uKind;
  int iState;
  int bEnabled;

protected:
  // Captures the mouse for the tool, and releases it.
  void CaptureMouse();
  void ReleaseMouse();
  // The context the bar paints a tool drawn by it on; none outside the
  // bar's painting.
  TDC* BarPaintDC() const;

private:
  friend class TToolTip;
  int InActiveWindow() const;
  // A border, edge or scroll bar outside the client area.
  int HasFrame() const;
  // Puts a tool drawn by its bar on the bar's books, and takes it off.
  void AdoptDrawn();
  void ForgetDrawn();
};

static_assert(sizeof(TToolCtrl) == 48, "TToolCtrl field layout");

// A bitmap button: push, toggle or latching.
class PXAPI TToolBut : public TToolCtrl {
public:
  TToolBut(TToolBar* bar, unsigned kind, int id, int x, int y);
  ~TToolBut() override;

  int Paint() override;
  void Tell(int inside, int shift) override;
  TPoint Extent(int x, int y) override;
  void Set(int value) override;
  int Get() override;
  void Refresh() override;
  // Draws the picture at (x, y); 0 when there is none.
  virtual int PaintBitmap(TDC& dc, int x, int y, int enabled);

  // Bitmap resource id of the application module, or none.
  TBitMap* LoadBitmapA(int id);
  void SetBitmap(int id, int enabled);
  int BitmapID() const { return iBitmapID; }
  TBitMap* GetBitmap() const { return pBitmap; }

  void Paint(TDC& dc);
  void PaintFrame(TDC& dc, TRect& r, TPen& pen1, TPen& pen2);
  void DrawPattern(TDC& dc, const TRect& r);

protected:
  int bChecked;
  int iBitmapID;
  TBitMap* pBitmap;
  int reserved[2];
};

static_assert(sizeof(TToolBut) == 68, "TToolBut field layout");

// A button that drops down a menu; the menu's commands go to the owner
// window.
class PXAPI TMenuBut : public TToolBut {
public:
  TMenuBut(TToolBar* bar, int id, HMENU menu, HWND owner);

  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  virtual void AboutToShowMenu();
  virtual void HasShownMenu(int shown);
  // 0 when the menu runs already.
  virtual int RunPullDownMenu();

  void SetMenu(HMENU menu) { hMenu = menu; }
  HMENU GetMenu() const { return hMenu; }

protected:
  int bInMenu;
  HWND hwndOwner;
  HMENU hMenu;  // not owned
};

static_assert(sizeof(TMenuBut) == 80, "TMenuBut field layout");

// A fixed text between the buttons: string id + 1.
class PXAPI TToolText : public TToolCtrl {
public:
  TToolText(TToolBar* bar, int id, TFont* font, int x, int y, int width);

  int Paint() override;
  TPoint Extent(int x, int y) override;
  void Paint(TDC& dc);

protected:
  int iWidth;
  TFont* pFont;  // the bar's, not owned
};

static_assert(sizeof(TToolText) == 56, "TToolText field layout");

// The pop-up that names a tool after the mouse rested on it.
class PXAPI TToolTip : public TWin {
public:
  enum { NameSize = 64, TickMs = 50, RestTicks = 10, AgainTicks = 1, LingerMs = 250 };
  enum { TimerTick = 1, TimerLinger = 2 };

  TToolTip(TToolCtrl* control, int id, TFont* font);
  ~TToolTip() override;

  int Timer(int id) override;
  int Paint() override;

  void SetName(const char* text);
  const char* GetName() const { return szName; }
  TPoint TextSize() const;
  // 50 ms ticks left before the tip shows.
  int Delay() const { return iDelay; }
  void Show();
  void Hide();
  // Hides the tip that shows; 1 when there was one.
  static int HideAny();

  static TToolTip* VisibleToolTip;
  // 0 no tip lately, 1 one was asked for or has just hidden, 2 one shows.
  static int iToolTipVisible;

protected:
  char szName[NameSize];
  TPoint sizeText;
  int iDelay;
  TFont* pFont;
  TToolCtrl* pCtrl;

private:
  friend class TToolCtrl;
  void Measure();
  // Makes the window on first use; 0 while the tool has none.
  int Realize();
};

static_assert(sizeof(TToolTip) == 108, "TToolTip field layout");

// One record of a tool bar's tool map (owned by the caller).
struct TToolMap {
  unsigned uKind;
  int iID;
  int cx;
  int cy;
  TToolCtrl* pCtrl;
};

static_assert(sizeof(TToolMap) == 20, "TToolMap field layout");

// An owner-drawn tool bar along one side of its owner. It never moves
// itself: it sends the owner the command of the side the user chose, and
// the owner calls Orientation and lays out its windows again.
class PXAPI TToolBar : public TWin {
public:
  enum { Top = 0, Left = 1, Bottom = 2, Right = 3 };
  enum { DockTopBottom = 1, DockLeftRight = 2 };

  TToolBar(TWin* owner, TPoint buttonSize, unsigned side);
  ~TToolBar() override;

  LRESULT MsgProc(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Other(TMsg& msg) override;
  int Paint() override;
  int MenuSelected(int item, unsigned flags, HMENU menu) override;
  int OwnHelpID(TPoint p) override;

  virtual void MouseCaptured(int captured);
  // The side menu (the caller destroys it), none when no side is offered.
  virtual HMENU BuildPopupMenu();
  // Nonzero when the bar showed the tool's prompt itself.
  virtual int ShowPrompt(int id, int enabled);

  void InitOffsets();
  TPoint GetOffset(int zoomed) const;
  void SetOffset(int zoomed);
  TRect SetSizeRect(int index, const TRect& r);
  TRect SetSizeRect(int index, int x, int y, int cx, int cy);
  void SetFonts(TFont* toolTipFont, TFont* textFont) {
    pToolTipFont = toolTipFont;
    pTextFont = textFont;
  }
  TFont* GetToolTipFont() const { return pToolTipFont; }
  TFont* GetTextFont() const { return pTextFont; }
  TPoint DfltButSize() const { return ptButSize; }
  int FlatStyle() const { return bFlat; }
  unsigned Orientation() const { return uOrient; }
  int Horizontal() const { return uOrient == Top || uOrient == Bottom; }
  int Vertical() const { return uOrient == Left || uOrient == Right; }
  unsigned Orientation(unsigned side);
  void SetTools(TToolMap* map, int count);
  TToolMap* GetTools() const { return pTools; }
  int GetToolCount() const { return nTools; }
  TWin* GetOwner() const { return pOwner; }
  LRESULT PassCmd(int id, unsigned code);
  int Enable(int id, int flag);
  void Set(int id, int value);
  int Get(int id);
  int RunPopupMenu(TPoint p);
  void Paint(TDC& dc);
  // The side under a point of the bar's client area.
  unsigned NewBarOrient(TPoint p) const;
  void DrawFrame(unsigned side);
  void ReleaseMouseCapture(int commit);
  int IsDragging() const { return bDragging; }

  // From now on the bar draws the tools it is given: they get no windows
  // of their own. Set before the tools are made.
  void DrawTools();
  int DrawsTools() const;
  // A bar that draws its tools and is held marks the tools that changed
  // meanwhile at once, and paints them once, when the last hold ends, not
  // a tool at a time as each changes.
  void HoldPaint(int hold);
  // The drawn tool under a point of the client area, none off the tools.
  TToolCtrl* DrawnToolAt(TPoint p) const;
  // Top-left of a tool of the map in the client area; (-1, -1) when the
  // map does not hold it.
  TPoint ToolOrigin(const TToolCtrl* tool) const;
  // The drawn tool whose context menu runs; then the command chosen from
  // it (0 for none), posted to the bar and passed to the tool, if the tool
  // is still there.
  void NoteMenuTool(TToolCtrl* tool);
  void PostMenuCommand(int command);

  static const int Orient2ID[4];

  TPoint ptDragStart;
  int cxDrag;
  int cyDrag;
  TWin* pOwner;
  TToolMap* pTools;
  unsigned uOrient;
  int nTools;
  TFont* pToolTipFont;
  TFont* pTextFont;
  TPoint ptOffset;
  TPoint* pOffsets;
  TPoint* pZoomOffsets;
  TRect* pSizeRects;
  TPoint ptButSize;
  int bDragging;
  int bButtonDown;
  unsigned uNewOrient;
  unsigned uDockSides;
  int bFlat;

private:
  TToolCtrl* ToolOf(int id) const;
  // The rectangle from the top side's top-left to the bottom side's
  // bottom-right, on the screen.
  TRect DockArea() const;
};

static_assert(sizeof(TToolBar) == 112, "TToolBar field layout");

// The system's rebar control. The band and bar calls return 0 when the
// control accepted the request, 1 when it refused.
class PXAPI TReBar : public TWin {
public:
  // Create makes the window.
  TReBar(TWin* parent, int id, DWORD style);

  int InsertBand(int index, REBARBANDINFOA* band);
  int AppendBand(REBARBANDINFOA* band) { return InsertBand(-1, band); }
  int DeleteBand(int index);
  int GetBandInfo(int index, REBARBANDINFOA* band);
  int SetBandInfo(int index, REBARBANDINFOA* band);
  int GetBarInfo(REBARINFO* info);
  int SetBarInfo(REBARINFO* info);
  int GetBandCount();
  int GetRowCount();
  int GetRowHeight(int row);
  HWND SetNotificationParent(HWND parent);
};
