// The VT100 screen of a channel: a block of output lines at the end of the
// output window, written at a cursor by the host's full-screen output, and
// the PC keys turned into VT100 key sequences.
#pragma once

#include <windows.h>

#include "charmap.h"

// What the screen needs of its channel window: the output window's lines,
// its caret and painting, the way to the host and the end of VT100 mode.
class TVt100Channel {
 public:
  virtual ~TVt100Channel() {}
  virtual int Vt100LineCount() = 0;
  virtual void Vt100AppendLine(const char* text) = 0;
  virtual void Vt100SetLine(int line, const char* text) = 0;
  virtual void Vt100ScrollToBottom() = 0;
  virtual void Vt100SetCaret(int column, int line) = 0;
  virtual void Vt100Repaint() = 0;
  // One typed character to the host, and a whole reply to a query.
  virtual void Vt100TypeChar(char c) = 0;
  virtual void Vt100TargetWrite(const char* text, int length) = 0;
  // The channel's prompt text; empty when it has none.
  virtual const char* Vt100Prompt() = 0;
  virtual void Vt100Leave() = 0;
  // Timer 50 of the channel window: on (700 ms) or off.
  virtual void Vt100BlinkTimer(int on) = 0;
  virtual void Vt100Beep() = 0;
  // Switches NumLock on for the desktop when it is off, by a key press.
  virtual void Vt100NumLock();
};

class TVt100Screen {
 public:
  enum { MaxRows = 25, MaxColumns = 132, Rows = 24, BlinkTimer = 50, BlinkMs = 700 };
  // Bounds on what the host may send: an unfinished sequence longer than
  // this is dropped, numbers are clamped, and older saved states give way.
  enum { MaxSequence = 256, MaxNumber = 9999, MaxSaved = 16, MaxParams = 16 };
  // Modes that ESC [ n h and ESC [ n l switch.
  enum {
    ModeCursorKeys = 1,
    ModeAnsi = 2,
    ModeColumns = 3,
    ModeSmooth = 4,
    ModeReverse = 5,
    ModeOrigin = 6,
    ModeWrap = 7,
    ModeRepeat = 8,
    ModeInterlace = 9,
    ModeNewLine = 20,
    ModeCount = 21
  };
  // Bits of the attribute words of GetLineAttrs.
  enum { AttrBold = 0x10000, AttrUnderline = 0x100000, AttrScreen = 0x200000 };

  explicit TVt100Screen(TVt100Channel* channel);
  ~TVt100Screen();

  void Start();
  // Interprets received text; the bytes consumed. What is left is the start
  // of an escape sequence that the next chunk completes.
  int Feed(const char* text, int length = -1);
  int TranslateKey(UINT message, WPARAM wParam, LPARAM lParam);
  int FunctionKey(int virtualKey);
  void BlinkTick();
  void GetLineAttrs(const char* text, int line, DWORD* words, int capacity);
  void Reset();

  // For the channel window and the tests.
  int CursorRow() const { return cursorRow; }
  int CursorColumn() const { return cursorColumn; }
  int BaseLine() const { return baseLine; }
  int Columns() const { return columns; }
  // The output-document line lies on the screen.
  int HoldsLine(int line) const { return line >= baseLine && line < baseLine + rows; }
  int RegionTop() const { return regionTop; }
  int RegionBottom() const { return regionBottom; }
  int Mode(int mode) const { return mode >= 0 && mode < ModeCount ? modes[mode] : 0; }
  int KeypadApplication() const { return keypadApplication; }
  int KeypadAsPf() const { return keypadAsPf; }
  void SetKeypadAsPf(int on) { keypadAsPf = on ? 1 : 0; }
  int BlinkPhase() const { return blinkPhase; }
  int SavedCount() const { return savedCount; }
  int TabStop(int column) const { return column >= 0 && column < MaxColumns ? tabStops[column] : 0; }
  const char* RowText(int row) const { return row >= 0 && row < MaxRows ? text[row] : ""; }

 private:
  struct Attrs {
    int foreground, background;
    BYTE bold, underline, blink;
  };
  struct Cell {
    Attrs attrs;
    int blinkColours[2];
  };
  struct Saved {
    int row, column;
    Attrs attrs;
    const TCharMap* g0;
    const TCharMap* g1;
  };

  TVt100Screen(const TVt100Screen&) = delete;
  TVt100Screen& operator=(const TVt100Screen&) = delete;

  void ReadKeypadSetting();
  int Escape(const char* p, int available);
  int ControlSequence(const char* p, int available);
  void RunCommand(char final, const char* params, int length);
  void Rendition(const int* values, int count);
  void SetMode(int mode, int on);
  void WriteRun(const char* p, int length);
  void Write(const char* p, int length);
  void Store(const char* p, int length);
  void MoveTo(int row, int column);
  void MoveBy(int rows, int columns);
  void LineFeed();
  void CarriageReturn();
  void NextTabStop();
  void ScrollUp(int top, int bottom);
  void ScrollDown(int top, int bottom);
  void Fill(char c);
  void EraseRow(int row, int from, int to);
  void SetRegion();
  void SaveState();
  void RestoreState();
  void StopBlink();
  void Flush();
  void Reply(const char* text);
  void Send(const char* sequence);
  int EndsWithPrompt();

  TVt100Channel* channel;
  int baseLine, columns, rows;
  int regionTop, regionBottom, marginTop, marginBottom;
  int cursorColumn, cursorRow;
  int tabStops[MaxColumns];
  int blinkOn, blinkPhase;
  int shiftOut;
  const TCharMap* g0;
  const TCharMap* g1;
  int keypadAsPf;
  Attrs current;
  Cell cells[MaxRows][MaxColumns];
  char text[MaxRows][MaxColumns + 1];
  int dirty[MaxRows];
  BYTE modes[ModeCount];
  int keypadApplication;
  Saved saved[MaxSaved];
  int savedCount;
  // The text written since the last control, for the prompt test.
  char tail[64];
  int tailLength;
};
