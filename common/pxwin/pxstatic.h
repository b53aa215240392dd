// Static controls: linked texts, frames in the library's 3D look, icons,
// file names shortened to fit, a file name the user can scroll through with
// a caret, and the scroll bar control.
#pragma once

#include "pxctrl.h"
#include "pxgdi.h"

// A text shown from the caller's buffer.
class PXAPI TStatic : public TControl {
public:
  TStatic(TWin* parent, int id, long style);
  ~TStatic() override;
  static TControl* New(TWin* parent, int id);

  // Keeps the text pointer; size is not used.
  void SetDataLink(void* data, int size) override;
  void SetData() override;

  char* GetTextLink() const { return text; }

protected:
  char* text;
};

static_assert(sizeof(TStatic) == 32, "TStatic adds the text link");

// Sunken frame with a raised one inside it; painted by the system when the
// application does not use the 3D look.
class PXAPI TEtchedFrame : public TStatic {
public:
  TEtchedFrame(TWin* parent, int id, long style);
  static TControl* New(TWin* parent, int id);

  int Paint() override;
};

// One sunken frame; painted by the system without the 3D look.
class PXAPI TGrayFrame : public TStatic {
public:
  TGrayFrame(TWin* parent, int id, long style);
  static TControl* New(TWin* parent, int id);

  int Paint() override;
};

// Draws its icon at the top-left corner. The icon is not owned.
class PXAPI TStaticIcon : public TStatic {
public:
  TStaticIcon(TWin* parent, int id, long style);
  ~TStaticIcon() override;
  static TControl* New(TWin* parent, int id);

  int Paint() override;
  void SetDataLink(HICON iconHandle) { icon = iconHandle; }
  // data is the icon handle.
  void SetDataLink(void* data, int size) override;

  HICON GetIcon() const { return icon; }

protected:
  HICON icon;
};

static_assert(sizeof(TStaticIcon) == 36, "TStaticIcon adds the icon");

// A file name or path, shortened to the control's width when shown.
class PXAPI TFileStatic : public TStatic {
public:
  enum { ShownSize = 260 };

  TFileStatic(TWin* parent, int id);
  ~TFileStatic() override;
  static TControl* New(TWin* parent, int id);

  void SetDataLink(char* file) { fileText = file; }
  // data is the file text; size is not used.
  void SetDataLink(void* data, int size) override;
  // Shows the linked text shortened to the client width in the control's
  // font; call it again whenever the text changes.
  void SetData() override;

  char* GetFileText() const { return fileText; }
  const char* GetShownText() const { return shown; }

protected:
  char* fileText;
  char shown[ShownSize];
};

static_assert(sizeof(TFileStatic) == 296, "TFileStatic adds the file link and shown text");

// A file static that takes the keyboard focus: while it has it, the whole
// text is shown, scrolled so that a caret stays visible, and the caret moves
// by the arrow keys (by words with Ctrl), Home, End and the mouse.
class PXAPI TXStatic : public TFileStatic {
public:
  enum { ScrollTimer = 1, ScrollMs = 20, DefaultCaretHeight = 13 };

  TXStatic(TWin* parent, int id);
  ~TXStatic() override;
  static TControl* New(TWin* parent, int id);

  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Timer(int id) override;
  int Other(TMsg& msg) override;

  // Moves the caret to character index (only with a file text), scrolling
  // the shown text so that it stays visible.
  void SetCaretPos(int index);
  // The character index at client x.
  int GetCaretPos(int x);
  // Start of the next word after index, or the end of the text.
  int NextWord(int index) const;
  // Start of the word before index, or 0.
  int PrevWord(int index) const;

  int Caret() const { return caret; }
  int FirstVisible() const { return firstVisible; }
  int Length() const { return length; }
  int ScrollDirection() const { return scrollDir; }
  int CursorSet() const { return cursorSet; }
  int Focused() const { return focused; }
  int Captured() const { return captured; }
  int CaretHeight() const { return caretHeight; }
  const TFont& Font() const { return font; }

protected:
  int caret;
  int firstVisible;
  int length;
  int scrollDir;
  int cursorSet;
  int focused;
  int captured;
  TFont font;
  int caretHeight;

private:
  int TextLen() const;
  int Extent(TDC& dc, int from, int to) const;
  void StartScroll(int direction);
  void StopScroll();
  void EndCapture();
};

static_assert(sizeof(TXStatic) == 356, "TXStatic field layout");

// A scroll bar control whose position can be linked to a variable.
class PXAPI TScrlBar : public TControl {
public:
  TScrlBar(TWin* parent, int id, long style);
  ~TScrlBar() override;
  static TControl* New(TWin* parent, int id);

  int ScrollPos() const { return GetScrollPos(hWnd, SB_CTL); }
  int ScrollPos(int pos, int redraw) { return SetScrollPos(hWnd, SB_CTL, pos, redraw); }
  void ScrollRange(int& min, int& max) const;
  BOOL ScrollRange(int min, int max, int redraw) {
    return SetScrollRange(hWnd, SB_CTL, min, max, redraw);
  }
  // The thumb's highest position becomes maxPos (see SetScrollInfo below).
  int ScrollInfo(int pos, int page, int min, int maxPos, unsigned mask);
  BOOL ShowScrollBar(int show) { return ::ShowScrollBar(hWnd, SB_CTL, show); }

  void SetDataLink(int* position) { pos = position; }
  void SetDataLink(void* data, int size) override;
  // Stores the position; nonzero when it differs from the variable.
  int GetData() override;
  void SetData() override;

  int* GetPosLink() const { return pos; }

protected:
  int* pos;
};

static_assert(sizeof(TScrlBar) == 32, "TScrlBar adds the position link");

// Sets position, page and range of a bar of the window (SB_HORZ, SB_VERT or
// SB_CTL) in one call, redrawing it: the range's maximum is chosen so that
// the thumb's highest position is maxPos. mask is the SIF_ set to apply.
// Returns what the system returns (the position).
PXAPI int SetScrollInfo(HWND window, int bar, int pos, int page, int min, int maxPos,
                        unsigned mask);
