// Edit controls: single- and multi-line edits with a text link and a filter
// of legal characters, and the numeric spin edits with their spin button.
#pragma once

#include "pxctrl.h"
#include "pxgdi.h"

class TDialog;
class TSpinBut;

class PXAPI TEdit : public TControl {
public:
  TEdit(TWin* parent, int id, long style);
  ~TEdit() override;
  static TControl* New(TWin* parent, int id);

  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int Paint() override;
  // size is the buffer's capacity without the terminating zero.
  void SetDataLink(void* data, int size) override;
  int GetData() override;
  void SetData() override;
  int NotifyCtrl(int id, unsigned code) override;
  // Called after every change of the text.
  virtual void Changed();

  void SetDataLink(char* text, int maxLen);
  // The set is kept, not copied; null typed characters are not filtered.
  void SetLegalChars(const char* chars) { legalChars = chars; }
  const char* GetLegalChars() const { return legalChars; }

  int CanUndo() const { return (int)SendMessageA(hWnd, EM_CANUNDO, 0, 0); }
  int Undo() { return (int)SendMessageA(hWnd, EM_UNDO, 0, 0); }
  void ClearUndo() { SendMessageA(hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
  int Modified() const { return (int)SendMessageA(hWnd, EM_GETMODIFY, 0, 0); }
  void Modified(int modified) { SendMessageA(hWnd, EM_SETMODIFY, modified, 0); }
  void GetRect(TRect& r) const { SendMessageA(hWnd, EM_GETRECT, 0, (LPARAM)(RECT*)&r); }
  void SetSel(int start, int end) { SendMessageA(hWnd, EM_SETSEL, start, end); }
  // Answers 1 when something is selected.
  int GetSel(int& start, int& end) const;
  int SetReadOnly(int readOnly) { return (int)SendMessageA(hWnd, EM_SETREADONLY, readOnly, 0); }
  char GetPassWordChar() const { return (char)SendMessageA(hWnd, EM_GETPASSWORDCHAR, 0, 0); }
  void SetPassWordChar(char c) { SendMessageA(hWnd, EM_SETPASSWORDCHAR, (BYTE)c, 0); }
  // Without undo.
  void ReplaceSel(const char* text) { SendMessageA(hWnd, EM_REPLACESEL, 0, (LPARAM)text); }
  void SetMaxLen(int len) { SendMessageA(hWnd, EM_LIMITTEXT, len, 0); }
  int GetFirstVisible() const { return (int)SendMessageA(hWnd, EM_GETFIRSTVISIBLELINE, 0, 0); }
  void Cut() { SendMessageA(hWnd, WM_CUT, 0, 0); }
  void Copy() { SendMessageA(hWnd, WM_COPY, 0, 0); }
  void Clear() { SendMessageA(hWnd, WM_CLEAR, 0, 0); }
  // Pastes and leaves the pasted text selected; optionally empties the
  // clipboard afterwards.
  void Paste(int clearClipboard);

  int GetMaxLen() const { return maxLen; }
  char* GetTextLink() const { return text; }

  // When set, plain arrow keys move the caret of spin edits and only Alt
  // with an arrow steps the value.
  static int bSpinAltOnly;

protected:
  char* text;
  int maxLen;
  const char* legalChars;
};

class PXAPI TMultiEdit : public TEdit {
public:
  TMultiEdit(TWin* parent, int id, long style);
  static TControl* New(TWin* parent, int id);

  // Keeps the caret where it is.
  int IntoFocus(TWin* previous) override;

  int NumLines() const { return (int)SendMessageA(hWnd, EM_GETLINECOUNT, 0, 0); }
  // buf receives at most size characters, not terminated.
  int GetLine(int line, char* buf, int size);
  int LineFromChar(int pos) const { return (int)SendMessageA(hWnd, EM_LINEFROMCHAR, pos, 0); }
  int LinePos(int line) const { return (int)SendMessageA(hWnd, EM_LINEINDEX, line, 0); }
  int LineLenFromPos(int pos) const { return (int)SendMessageA(hWnd, EM_LINELENGTH, pos, 0); }
  int LineLen(int line) const { return LineLenFromPos(LinePos(line)); }
  // Scrolls by characters to the right and lines down (the 16-bit form
  // packed them as characters high, lines low).
  int LineScroll(int chars, int lines);
  void SetRect(TRect& r, int redraw) {
    SendMessageA(hWnd, redraw ? EM_SETRECT : EM_SETRECTNP, 0, (LPARAM)(RECT*)&r);
  }
  int Format(int softBreaks) { return (int)SendMessageA(hWnd, EM_FMTLINES, softBreaks, 0); }
  int SetTabStops(int* stops, int count) {
    return (int)SendMessageA(hWnd, EM_SETTABSTOPS, count, (LPARAM)stops);
  }
};

// Range of a spin edit. A negative step at construction makes the numbers
// unsigned: they compare, print and read as unsigned 32-bit values.
class PXAPI TSpinData {
public:
  TSpinData(long* value, long min, long max, long step);

  // At or beyond a bound (the bound itself counts).
  int GreaterMax(long v) const;
  int LessMin(long v) const;

  long* value;
  long min;
  long max;
  long step;
  int bUnsigned;
};

static_assert(sizeof(TSpinData) == 20, "TSpinData field layout");

// Range of a fixed-point edit: values are counted in units of 10^-decimals.
class PXAPI TFloatData : public TSpinData {
public:
  TFloatData(long* value, long min, long max, long step, int decimals);

  int decimals;
};

// An edit holding a whole number, stepped with the arrow keys or with the
// spin button that is the next dialog item.
class PXAPI TSpinEdit : public TEdit {
public:
  TSpinEdit(TWin* parent, int id, long style);
  ~TSpinEdit() override;
  static TControl* New(TWin* parent, int id);

  int Enabled(int enable) override;
  int Key(TMsg& msg) override;
  int Other(TMsg& msg) override;
  // size is the text limit.
  void SetDataLink(void* data, int size) override;
  int GetData() override;
  void SetData() override;
  int Owns() const override;
  void Changed() override;

  virtual char* Value2Str(char* text, long value) const;
  // Answers 1 when the text began with a number.
  virtual int Str2Value(char* text, long& value) const;
  virtual long GetValue() const;
  virtual long SetValue(long value);
  virtual long IncValue();
  virtual long DecValue();
  virtual long MaxValue();
  virtual long MinValue();
  virtual void SetSelFocus(int focus);

  void SetDataLink(TSpinData* data, int maxLen);
  int Circular() const { return circular; }
  TSpinBut* GetSpinBut() const { return spinBut; }
  TSpinData* GetSpinData() const { return spinData; }

protected:
  friend class TSpinBut;

  TSpinBut* spinBut;
  TSpinData* spinData;
  int circular;
};

// An edit of fixed-point decimal numbers in the user's decimal separator.
class PXAPI TFloatEdit : public TSpinEdit {
public:
  TFloatEdit(TWin* parent, int id);
  ~TFloatEdit() override;
  static TControl* New(TWin* parent, int id);

  void SetDataLink(void* data, int size) override;
  int GetData() override;
  long GetValue() const override;
  long SetValue(long value) override;

  void SetDataLink(TFloatData* data, int maxLen);
  int Decimals() const { return decimals; }
  long Scale() const { return scale; }
  char Separator() const { return separator; }

protected:
  long scale;
  int decimals;
  char separator;
};

// The spin button of a spin edit: an up half and a down half, auto-repeat
// while the left button holds one, the bound when the right button clicks.
class PXAPI TSpinBut : public TControl {
public:
  enum { PressedNone = 0, PressedUp = 1, PressedDown = 4 };
  enum { LimitUp = 2, LimitDown = 8, LimitBoth = 10 };

  TSpinBut(TDialog* dialog, TSpinEdit* edit, int id, TSpinData* data);
  // For an edit whose parent is not a dialog.
  TSpinBut(TWin* parent, TSpinEdit* edit, int id, TSpinData* data);
  ~TSpinBut() override;

  int Enabled(int enable) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Sized(TRect& rect, unsigned type) override;
  int Timer(int id) override;
  int Other(TMsg& msg) override;
  int Paint() override;

  // The window class "PxSpinButton", in the application's or the given
  // module; a class that exists already is kept.
  static int Register();
  static int Register(HINSTANCE instance);

  // Updates the limit state for value; returns value.
  long Changed(long value, int repaint);
  void OneUp(int focus);
  void OneDown(int focus);
  void MaxUp(int focus);
  void MaxDown(int focus);

  int Pressed() const { return pressed; }
  int Limit() const { return limit; }
  int Captured() const { return captured; }
  int Inside() const { return inside; }
  int HalfHeight() const { return halfHeight; }
  int TimerId() const { return timerId; }
  int IsEnabledState() const { return enabled; }

protected:
  friend class TSpinEdit;

  TBitMap upArrow;
  TBitMap downArrow;
  TSpinEdit* edit;
  TSpinData* data;
  int pressed;
  int limit;
  int halfHeight;
  int timerId;
  int captured;
  int inside;
  int enabled;

private:
  void Init(TSpinEdit* spinEdit, TSpinData* spinData);
  int PartAt(TPoint p) const;
  void Step();
  void EndCapture();
};
