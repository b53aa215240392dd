// The status bar at the bottom of a frame window and the prompt line along
// the bottom of a dialog: the windows that show the application's prompts.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"
#include "pxwnd.h"
#include "pxgdi.h"
#include "pxdc.h"

// One field of a status bar. The owner creates the fields and owns them.
class PXAPI TStatItem {
public:
  // The rectangle is given as left, top, width, height.
  TStatItem(int x, int y, int cx, int cy, int helpId);

  // Draws the field's contents into rect (its frame is the bar's).
  virtual void Paint(TDC& dc, TRect& rect);
  // Nonzero when the field handled the mouse message.
  virtual int Mouse(unsigned message, TPoint p, unsigned keys);
  // Fields are deleted through base pointers by their owners.
  virtual ~TStatItem() {}

  // Places the field at x with that width; returns the x of the next field.
  int SetPos(int x, int width);
  int HelpID(int id) { return iHelpID = id; }
  int HelpID() const { return iHelpID; }
  TRect& GetRect() { return rcItem; }

  TRect rcItem;  // in the status bar's client coordinates
  int iHelpID;
};

// A field showing one text of a table, chosen by the caller's index.
class PXAPI TStatText : public TStatItem {
public:
  // No index pointer means index 0.
  TStatText(int x, int y, int cx, int cy, const char* const* texts, int* index, int centre);

  void Paint(TDC& dc, TRect& rect) override;

  int bCentre;
  const char* const* ppTexts;
  int* piIndex;
};

// The status bar: prompt text, timed messages, a progress bar or a row of
// fields. Fields are hidden while a prompt or a timed message shows.
class PXAPI TStatusWin : public TPromptWin {
public:
  enum { TimeTextSize = 2048 };

  // A bitmap id of 0 means no status bitmap; ids id and id + 1 are loaded.
  TStatusWin(TWin* parent, TFont* font, int height, int bitmapId);
  ~TStatusWin() override;

  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Timer(int id) override;
  int Paint() override;

  // No text also ends the progress bar.
  void Prompt(const char* text, int update) override;
  // Keeps the mode in uHowPrompt; returns the id.
  int Prompt(HINSTANCE module, int id, unsigned mode, int update) override;
  virtual void Paint3D(TDC& dc, TRect& rect, TPen& highlight, TPen& shadow);
  virtual void GetPaintRect(TRect& rect);
  virtual void PromptFrm(const char* format, ...);
  virtual int MouseItem(int index, unsigned message, TPoint p, unsigned keys);
  virtual void Paint(TDC& dc);
  virtual int NeedPaintText();
  virtual void PaintText(TDC& dc, int x, int y);

  // Shows text until the period ends; 0 ms means uTimeDefault.
  void TimePrompt(const char* text, unsigned ms);
  void Clear(int erase, int update);
  void Clear(const TRect& rect, int erase, int update);

  void OpenBar(long total);
  void DrawBar(long pos);
  void CloseBar();

  // Index of the field under the point, -1 when none.
  int GetStatItem(TPoint p);
  void RepaintItem(int index, int update);

  int bNewShell;
  TStatItem** ppItems;
  int nItems;
  TFont* pFont;  // not owned
  int xText;
  int yTopMargin;
  int xRightMargin;
  int yBottomMargin;
  long lBarTotal;  // 0: no progress bar
  long lBarPos;
  int bBitmap;
  TBitMap bmStatus;
  TBitMap bmStatus2;
  char szTimeText[TimeTextSize];
  unsigned uTimeDefault;

  // Indent of text in the text area and in left-aligned fields.
  static int xTextOffs;
  // Mode of the last prompt by string id; 6: the focused control's.
  static unsigned uHowPrompt;

private:
  // Both hold the window and owned bitmaps: a copy would delete them twice.
  TStatusWin(const TStatusWin&) = delete;
  TStatusWin& operator=(const TStatusWin&) = delete;

  // The progress bar from its left end to pos, and the x of pos.
  TRect BarRect(long pos) const;
  int BarX(long pos) const;
};

// The sunken prompt line along the bottom edge of a dialog.
class PXAPI TDlgPromptWin : public TPromptWin {
public:
  // A height of 0 means the height of "X" on the dialog's context.
  TDlgPromptWin(TWin* dialog, HFONT font, int height);
  ~TDlgPromptWin() override;

  int Paint() override;
  void Prompt(const char* text, int update) override;
  // Id 0 is ignored.
  int Prompt(HINSTANCE module, int id, unsigned mode, int update) override;

  TFont fontPrompt;  // the dialog's font, not owned

private:
  TDlgPromptWin(const TDlgPromptWin&) = delete;
  TDlgPromptWin& operator=(const TDlgPromptWin&) = delete;
};
