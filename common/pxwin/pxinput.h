// Thin objects over the mouse, the keyboard, the cursor, the caret and the
// clipboard. They hold no state of their own (except the temporary cursor),
// so every operation is static apart from the call and assignment operators.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"

class PXAPI TMouse {
public:
  // The window object that holds the mouse capture, or null.
  static TWin* Capture();
  // Captures the mouse for win; returns the previous holder's object.
  static TWin* Capture(TWin* win);
  static BOOL Release();
  static UINT DoubleClickTime();
  static BOOL DoubleClickTime(unsigned short ms);
  static BOOL SwapButtons(int swap);
  static int ButtonsSwapped();
  static int Present();
};

class PXAPI TKeyBoard {
public:
  static UINT CodePage();
  static int Type();
  static int SubType();
  static int NumFnKeys();
  static int KeyName(LPARAM lParam, char* buffer, int size);
  static SHORT State(int virtKey);
  static BOOL GetState(BYTE* table256);
  static BOOL SetState(BYTE* table256);
  static int ArrowKey(int virtKey) { return virtKey >= VK_LEFT && virtKey <= VK_DOWN; }
};

class PXAPI TCursor {
public:
  // Loads the cursor from the application's module and shows it; returns
  // the cursor shown before.
  static HCURSOR Set(const char* name);
  static HCURSOR Set(int id);
  static HCURSOR Set(HCURSOR cursor);
  // A system cursor such as IDC_WAIT.
  static HCURSOR SetSys(const char* name);

  static TPoint GetPos();
  static BOOL SetPos(const POINT& p);
  static BOOL SetPos(int x, int y);
  TPoint operator()() const { return GetPos(); }
  TPoint operator=(const TPoint& p) { SetPos(p); return p; }

  // Confines the cursor to a screen rectangle or to a window's client area.
  static BOOL Clip(const TRect& r);
  static BOOL Clip(TWin* win);
  static BOOL Unclip();

  // Raise or lower the display counter; return its new value.
  static int Show();
  static int Hide();
};

// Shows a cursor for the lifetime of the object, then restores the one
// shown before.
class PXAPI TTempCursor {
public:
  explicit TTempCursor(int id);
  explicit TTempCursor(const char* name);
  // A system cursor; the integer only selects this form.
  TTempCursor(const char* sysName, int);
  ~TTempCursor();

private:
  TTempCursor(const TTempCursor&) = delete;
  TTempCursor& operator=(const TTempCursor&) = delete;
  void Begin(HCURSOR cursor);

  HCURSOR prevCursor;
};

class PXAPI TWaitCursor : public TTempCursor {
public:
  TWaitCursor();
};

class PXAPI TStartCursor : public TTempCursor {
public:
  TStartCursor();
};

static_assert(sizeof(TTempCursor) == 4, "TTempCursor holds the previous cursor only");

class TBitMap;

class PXAPI TCaret {
public:
  // A caret of the bitmap's shape.
  static BOOL Create(TWin* win, TBitMap& bitmap);
  // A gray caret when gray is 1, else a solid one.
  static BOOL Create(TWin* win, int width, int height, int gray = 0);
  static BOOL Destroy();
  static BOOL Hide(TWin* win);
  static BOOL Show(TWin* win);
  static TPoint GetPos();
  static BOOL SetPos(const POINT& p);
  static BOOL SetPos(int x, int y);
  TPoint operator()() const { return GetPos(); }
  TPoint operator=(const TPoint& p) { SetPos(p); return p; }
  static BOOL SetBlinkTime(unsigned short ms);
  static UINT GetBlinkTime();
};

class PXAPI TClipBoard {
public:
  static BOOL Open(TWin* win);
  static BOOL Close();
  static BOOL Available(UINT format);
  // Empties the clipboard (it must be open).
  static BOOL Clear();
  static int NumFormats();
  static int FormatName(UINT format, char* buffer, int size);
  static int GetPriorityFormat(UINT* list, int count);
  static UINT RegisterFormat(const char* name);
};
