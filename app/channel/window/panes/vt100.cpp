// The VT100 screen: control characters, escape and control sequences,
// writing at the cursor with attributes, and the keypad's key sequences.
#include "vt100.h"

#include <stdio.h>
#include <string.h>

#include "regset.h"

namespace {

const char ESC = 27;

const TCharMap_US kUs;
const TCharMap_UK kUk;
const TCharMap_Line kLine;

// The maps have different types, so the casts give the conditional one common type. Any letter
// other than '0' and 'A' selects the US map.
const TCharMap* MapFor(char c) { return c == '0' ? (const TCharMap*)&kLine : c == 'A' ? (const TCharMap*)&kUk : &kUs; }

// strchr also finds the closing null of its list, so a null byte has to be ruled out first.
bool IsFinal(char c) { return c && strchr("ABCDHfJKcghlmnr", c) != nullptr; }

// Colour indexes of the host's colours 0 to 7.
const int kColour[8] = {0, 1, 2, 4, 3, 5, 6, 7};

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

// Keypad keys must arrive as keypad keys, not as cursor keys.
void TVt100Channel::Vt100NumLock() {
  // The low bit of GetKeyState is the toggle, so a lock that is already on is left alone.
  // Otherwise a press and a release are made up, as both are needed for a full keystroke.
  if (GetKeyState(VK_NUMLOCK) & 1) return;
  keybd_event(VK_NUMLOCK, 0x45, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_NUMLOCK, 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

// The screen starts as 80 columns with both the region and the margins over all rows. Wrapping is
// switched on here because Reset leaves the modes as they are. The owner is kept as a plain
// pointer and must outlive the screen, since the destructor may still stop its blink timer.
TVt100Screen::TVt100Screen(TVt100Channel* owner)
    : channel(owner), baseLine(0), columns(80), rows(Rows), regionTop(0), regionBottom(Rows - 1), marginTop(0),
      marginBottom(Rows - 1), cursorColumn(0), cursorRow(0), blinkOn(0), blinkPhase(0), shiftOut(0), g0(&kUs),
      g1(&kUs), keypadAsPf(0), keypadApplication(0), savedCount(0), tailLength(0) {
  memset(modes, 0, sizeof modes);
  modes[ModeWrap] = 1;
  memset(tabStops, 0, sizeof tabStops);
  for (int r = 0; r < MaxRows; ++r) {
    memset(text[r], ' ', MaxColumns);
    // The closing null sits past the widest row. Later fills and row copies touch at most
    // MaxColumns characters, so it is set only once.
    text[r][MaxColumns] = 0;
    dirty[r] = 0;
  }
  ReadKeypadSetting();
  Reset();
}

TVt100Screen::~TVt100Screen() { StopBlink(); }

// "VT100Keypad": the user's value, else the machine's; written as "0" for
// the user when neither exists.
void TVt100Screen::ReadKeypadSetting() {
  HKEY roots[2] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  for (HKEY root : roots) {
    HKEY key;
    if (RegOpenKeyExA(root, QV_PRODUCT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    char value[16] = "";
    // One byte is held back so that the zeroed buffer still ends in a null when the stored string
    // fills it.
    DWORD size = sizeof value - 1, type = 0;
    LONG got = RegQueryValueExA(key, "VT100Keypad", nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (got == ERROR_SUCCESS) {
      keypadAsPf = value[0] == '1';
      return;
    }
  }
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, QV_PRODUCT_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    // The length of 2 counts the closing null, which a REG_SZ value should include.
    RegSetValueExA(key, "VT100Keypad", 0, REG_SZ, (const BYTE*)"0", 2);
    RegCloseKey(key);
  }
}

void TVt100Screen::Reset() {
  StopBlink();
  blinkPhase = 0;
  savedCount = 0;
  current = Attrs{9, 8, 0, 0, 0};
  shiftOut = 0;
  for (int r = 0; r < MaxRows; ++r)
    for (int c = 0; c < MaxColumns; ++c) cells[r][c] = Cell{current, {9, 8}};
  memset(tabStops, 0, sizeof tabStops);
}

void TVt100Screen::Start() {
  channel->Vt100NumLock();
  baseLine = channel->Vt100LineCount();
  for (int r = 0; r < MaxRows; ++r) {
    memset(text[r], ' ', MaxColumns);
    dirty[r] = 0;
  }
  char blank[MaxColumns + 1];
  memset(blank, ' ', columns);
  blank[columns] = 0;
  for (int r = 0; r < rows; ++r) channel->Vt100AppendLine(blank);
  channel->Vt100ScrollToBottom();
  Reset();
  tailLength = 0;
  MoveTo(0, 0);
}

void TVt100Screen::StopBlink() {
  // The timer is stopped only if Rendition started it, so repeated calls are harmless.
  if (blinkOn) channel->Vt100BlinkTimer(0);
  blinkOn = 0;
}

// ------------------------------------------------------------ feeding

int TVt100Screen::Feed(const char* input, int length) {
  if (!input) return 0;
  if (length < 0) length = (int)strlen(input);
  int at = 0;
  while (at < length) {
    if (input[at] == ESC) {
      int used = Escape(input + at, length - at);
      if (!used) {
        // Unfinished: it waits for the next chunk, unless it has already
        // grown past any real sequence.
        if (length - at <= MaxSequence) break;
        used = length - at;
      }
      at += used;
      tailLength = 0;
      continue;
    }
    const char* run = input + at;
    const char* esc = (const char*)memchr(run, ESC, length - at);
    int n = esc ? (int)(esc - run) : length - at;
    WriteRun(run, n);
    at += n;
    // The prompt is looked for after each run of text. The rows are flushed before Vt100Leave, so
    // the document is complete when the session ends, and the bytes after the prompt are left
    // unread.
    if (EndsWithPrompt()) {
      tailLength = 0;
      Flush();
      channel->Vt100Repaint();
      channel->Vt100Leave();
      return at;
    }
  }
  Flush();
  channel->Vt100Repaint();
  return at;
}

// The prompt has to be the last text written, unbroken by a control character or an escape
// sequence, since both empty the tail. It may be split between two chunks, because the tail lasts
// from one Feed to the next.
int TVt100Screen::EndsWithPrompt() {
  const char* prompt = channel->Vt100Prompt();
  if (!prompt || !*prompt) prompt = "SAC>";
  int n = (int)strlen(prompt);
  return n <= tailLength && memcmp(tail + tailLength - n, prompt, n) == 0;
}

void TVt100Screen::WriteRun(const char* p, int length) {
  int start = 0;
  for (int i = 0; i < length; ++i) {
    char c = p[i];
    if (c != 7 && c != 8 && c != 9 && c != 10 && c != 13 && c != 14 && c != 15 && c != 127 && c != 0) continue;
    // The text before a control character is written first, so that the control acts on the cursor
    // as that text left it.
    Write(p + start, i - start);
    start = i + 1;
    tailLength = 0;
    switch (c) {
      case 7:
        channel->Vt100Beep();
        break;
      case 8:
        MoveBy(0, -1);
        break;
      case 9:
        NextTabStop();
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        CarriageReturn();
        break;
      case 14:
        shiftOut = 1;
        break;
      case 15:
        shiftOut = 0;
        break;
      default:  // DEL, and a NUL that no line can hold
        break;
    }
  }
  Write(p + start, length - start);
}

// An escape sequence at p: the bytes it takes, or 0 while it is unfinished.
int TVt100Screen::Escape(const char* p, int available) {
  if (available < 2) return 0;
  char c = p[1];
  // A new ESC abandons the sequence before it.
  if (c == ESC) return 1;
  // A byte that cannot belong to a sequence is dropped together with its ESC. Returning 0 here
  // would make Feed wait for an end that never comes.
  if ((unsigned char)c < 27 || (unsigned char)c > 126) return 2;
  switch (c) {
    case '(':
    case ')':
    case '*':
    case '+':
    case '#':
      if (available < 3) return 0;
      // Only the first two bytes are used up, so the new ESC is read as the start of its own
      // sequence.
      if (p[2] == ESC) return 2;
      if (c == '(') g0 = MapFor(p[2]);
      else if (c == ')') g1 = MapFor(p[2]);
      else if (c == '#' && p[2] == '8') Fill('E');
      return 3;
    case '7':
      SaveState();
      return 2;
    case '8':
      RestoreState();
      return 2;
    case '<':
      modes[ModeAnsi] = 1;
      return 2;
    case '=':
      keypadApplication = 1;
      return 2;
    case '>':
      keypadApplication = 0;
      return 2;
    case 'D':
      // On the last row of the region the text moves and the cursor stays; elsewhere only the
      // cursor moves. The 'M' case mirrors this at the top.
      if (cursorRow == regionBottom) ScrollUp(regionTop, regionBottom);
      else MoveBy(1, 0);
      return 2;
    case 'E':
      MoveTo(cursorRow + 1, 0);
      return 2;
    case 'H':
      if (cursorColumn >= 0 && cursorColumn < MaxColumns) tabStops[cursorColumn] = 1;
      return 2;
    case 'M':
      if (cursorRow == regionTop) ScrollDown(regionTop, regionBottom);
      else MoveBy(-1, 0);
      return 2;
    case '[':
      return ControlSequence(p, available);
    default:
      return 2;
  }
}

int TVt100Screen::ControlSequence(const char* p, int available) {
  int end = 2;
  while (end < available && !IsFinal(p[end])) {
    // The bytes before the new ESC are dropped without running anything. Feed then goes on at that
    // ESC.
    if (p[end] == ESC) return end;  // abandoned at the new ESC
    ++end;
  }
  // Nothing has been acted on up to this point. An unfinished sequence is scanned again from its
  // start with the next chunk, so a control inside it run any earlier would act twice.
  if (end >= available) return 0;
  // Complete: the controls inside act first, the rest are its parameters.
  char params[MaxSequence + 1];
  // In ESC [ 2 BS C the backspace first moves the cursor one column left, then the parameter "2"
  // moves it two to the right. Parameters past MaxSequence are dropped to stay within the buffer.
  int n = 0;
  for (int i = 2; i < end; ++i) {
    char c = p[i];
    switch (c) {
      case 8:
        MoveBy(0, -1);
        break;
      case 9:
        NextTabStop();
        break;
      case 10:
        LineFeed();
        break;
      case 11:
        MoveBy(1, 0);
        break;
      case 13:
        CarriageReturn();
        break;
      default:
        if (n < MaxSequence) params[n++] = c;
    }
  }
  params[n] = 0;
  RunCommand(p[end], params, n);
  return end + 1;
}

// The parameters become numbers, with present telling a written 0 from an empty field. "5;10"
// gives 5 and 10 with a count of 2, and an H then moves to row 4, column 9, as the host counts
// from 1 and the screen from 0. An empty string leaves the count at 0.
void TVt100Screen::RunCommand(char final, const char* params, int length) {
  int values[MaxParams] = {0};
  int present[MaxParams] = {0};
  // Fields past the last that is kept are read and dropped.
  int count = length ? 1 : 0, fields = count, stopped = 0;
  for (int i = 0; i < length; ++i) {
    char c = params[i];
    if (c == ';') {
      ++fields;
      if (count < MaxParams) ++count;
      stopped = 0;
      continue;
    }
    // A '?' is skipped and does not end a number. Fields beyond MaxParams must be skipped too,
    // because count no longer grows and their digits would be added to the last kept value.
    if (c == '?' || fields > MaxParams) continue;
    int k = count - 1;
    if (c >= '0' && c <= '9' && !stopped) {
      values[k] = values[k] * 10 + (c - '0');
      // Limiting the value after every digit keeps a long row of digits from overflowing the int.
      if (values[k] > MaxNumber) values[k] = MaxNumber;
      present[k] = 1;
    } else if (present[k]) {
      // Once a number has begun, any other character ends it: "3x4" gives 3, and the 4 is ignored
      // until the next semicolon.
      stopped = 1;
    }
  }
  const int p1 = values[0], p2 = values[1];
  // For the cursor moves a missing count and a count of 0 both mean one step.
  const int n = p1 > 0 ? p1 : 1;
  switch (final) {
    case 'A':
      MoveBy(-n, 0);
      break;
    case 'B':
      MoveBy(n, 0);
      break;
    case 'C':
      MoveBy(0, n);
      break;
    case 'D':
      MoveBy(0, -n);
      break;
    case 'H':
    case 'f': {
      int row = (present[0] ? p1 : 1) - 1;
      int column = (present[1] ? p2 : 1) - 1;
      // In origin mode the host counts rows from the top of the region, so with regionTop 4 its
      // row 1 is row 4 here. MoveTo then holds the result inside the region.
      if (modes[ModeOrigin]) row += regionTop;
      MoveTo(row, column);
      break;
    }
    case 'J':
      if (p1 == 0) {
        EraseRow(cursorRow, cursorColumn, columns - 1);
        for (int r = cursorRow + 1; r < rows; ++r) EraseRow(r, 0, columns - 1);
      } else if (p1 == 1) {
        for (int r = 0; r < cursorRow; ++r) EraseRow(r, 0, columns - 1);
        EraseRow(cursorRow, 0, cursorColumn);
      } else if (p1 == 2) {
        Fill(' ');
      }
      break;
    case 'K':
      if (p1 == 0) EraseRow(cursorRow, cursorColumn, columns - 1);
      else if (p1 == 1) EraseRow(cursorRow, 0, cursorColumn);
      else if (p1 == 2) EraseRow(cursorRow, 0, columns - 1);
      break;
    case 'c':
      Reply("\x1b[?1;0c");
      break;
    case 'g':
      if (p1 == 0) {
        if (cursorColumn < MaxColumns) tabStops[cursorColumn] = 0;
      } else if (p1 == 3) {
        memset(tabStops, 0, sizeof tabStops);
      }
      break;
    case 'h':
    case 'l':
      SetMode(p1, final == 'h');
      break;
    case 'm':
      Rendition(values, count);
      break;
    case 'n':
      if (p1 == 5) {
        Reply("\x1b[0n");
      } else if (p1 == 6) {
        char report[32];
        // The report counts from 1, so a cursor in the top left corner is reported as 1;1.
        snprintf(report, sizeof report, "%c[%i;%iR", ESC, cursorRow + 1, cursorColumn + 1);
        Reply(report);
      }
      break;
    case 'r': {
      int top = marginTop, bottom = marginBottom;
      if (!present[0]) top = 0;
      else if (p1 > 0) top = p1 - 1;
      if (!present[1] || p2 == 0) bottom = rows - 1;
      else if (p2 <= rows) bottom = p2 - 1;
      // The new margins are taken together or not at all, and a region needs at least two rows. On
      // a screen of 20 rows or more, "5;20" sets them to 4 and 19.
      if (top < bottom && top < rows) {
        marginTop = top;
        marginBottom = bottom;
        SetRegion();
      }
      break;
    }
  }
}

void TVt100Screen::Rendition(const int* values, int count) {
  // The values array is zeroed by RunCommand, so the one value read for an empty list is a 0 and
  // resets the attributes.
  if (!count) count = 1;  // none means 0
  for (int i = 0; i < count; ++i) {
    int v = values[i];
    if (v == 0) {
      current = Attrs{9, 8, 0, 0, 0};
    } else if (v == 1) {
      current.bold = 1;
    } else if (v == 4) {
      current.underline = 1;
    } else if (v == 5) {
      current.blink = 1;
      // The timer is started by the first blinking text only; blinkOn keeps later ones from
      // starting it again.
      if (!blinkOn) channel->Vt100BlinkTimer(1);
      blinkOn = 1;
    } else if (v == 7 || v == 27) {
      int f = current.foreground;
      current.foreground = current.background;
      current.background = f;
    } else if (v == 24) {
      current.underline = 0;
    } else if (v == 25) {
      current.blink = 0;
    } else if (v >= 30 && v <= 37) {
      // The host's numbers pass through kColour, which exchanges 3 and 4: 33 gives index 4 and 34
      // gives index 3.
      current.foreground = kColour[v - 30];
    } else if (v >= 40 && v <= 47) {
      current.background = kColour[v - 40];
    } else if (v == 39) {
      current.foreground = 9;
    } else if (v == 49) {
      current.background = 8;
    }
  }
}

void TVt100Screen::SetMode(int mode, int on) {
  // This test guards the index into modes, since the number comes straight from the host.
  if (mode <= 0 || mode >= ModeCount) return;
  modes[mode] = (BYTE)on;
  if (mode == ModeColumns) {
    int old = columns;
    // The width changes before the fill, so that the whole new width is blanked. The cursor is
    // moved afterwards because it may stand beyond column 79 of a screen that has just become
    // narrow.
    columns = on ? 132 : 80;
    Fill(' ');
    // The document lines take the new width.
    if (old != columns)
      for (int r = 0; r < rows; ++r) dirty[r] = 1;
    MoveTo(modes[ModeOrigin] ? regionTop : 0, 0);
  } else if (mode == ModeOrigin) {
    SetRegion();
  }
}

void TVt100Screen::SetRegion() {
  // The margins are kept apart from the region in force. Switching origin mode off and on again
  // therefore brings back the margins last set.
  if (modes[ModeOrigin]) {
    regionTop = marginTop;
    regionBottom = marginBottom;
  } else {
    regionTop = 0;
    regionBottom = rows - 1;
  }
}

// ------------------------------------------------------------ writing

void TVt100Screen::Write(const char* p, int n) {
  if (n <= 0) return;
  // The tail of what was written, for the prompt test.
  for (int i = 0; i < n; ++i) {
    if (tailLength == (int)sizeof tail) {
      // When the buffer is full its newer half moves to the front, so the latest text is always
      // there for EndsWithPrompt.
      memmove(tail, tail + sizeof tail / 2, sizeof tail / 2);
      tailLength = sizeof tail / 2;
    }
    tail[tailLength++] = p[i];
  }
  while (n > 0) {
    // With 80 columns, the cursor at 78 and 5 characters to write, 2 go into this row and 3 into
    // the next, leaving the cursor at column 3. Without wrapping the rest is dropped and the
    // cursor stays in the last column.
    int room = columns - cursorColumn;
    if (n <= room) {
      Store(p, n);
      cursorColumn = cursorColumn + n < columns - 1 ? cursorColumn + n : columns - 1;
      return;
    }
    Store(p, room);
    if (!modes[ModeWrap]) {
      cursorColumn = columns - 1;
      return;
    }
    p += room;
    n -= room;
    cursorColumn = 0;
    if (cursorRow + 1 > regionBottom) ScrollUp(regionTop, regionBottom);
    else ++cursorRow;
  }
}

// The caller must make sure that n characters fit between the cursor and the row's end, as nothing
// is checked here. Characters pass through the map in force, g1 after a shift out and g0
// otherwise, and each cell keeps the attributes of that moment.
void TVt100Screen::Store(const char* p, int n) {
  const TCharMap* map = shiftOut ? g1 : g0;
  char* row = text[cursorRow];
  Cell* cell = cells[cursorRow];
  for (int i = 0; i < n; ++i) {
    int c = cursorColumn + i;
    row[c] = (char)map->Lookup((unsigned char)p[i]);
    cell[c].attrs = current;
    cell[c].blinkColours[0] = current.foreground;
    cell[c].blinkColours[1] = current.background;
  }
  dirty[cursorRow] = 1;
}

// Moves by sequences and most controls come through here, which holds the cursor inside the region
// and the columns and tells the channel the matching document line. Callers can therefore pass
// positions that are out of range, such as the row after the last.
void TVt100Screen::MoveTo(int row, int column) {
  cursorRow = Clamp(row, regionTop, regionBottom);
  cursorColumn = Clamp(column, 0, columns - 1);
  channel->Vt100SetCaret(cursorColumn, baseLine + cursorRow);
}

void TVt100Screen::MoveBy(int down, int right) { MoveTo(cursorRow + down, cursorColumn + right); }

void TVt100Screen::LineFeed() {
  // After the scroll the cursor is still on the last row, and the clamp in MoveTo holds it there,
  // on the row just blanked.
  if (modes[ModeWrap] && cursorRow == regionBottom) ScrollUp(regionTop, regionBottom);
  MoveBy(1, 0);
}

void TVt100Screen::CarriageReturn() {
  if (modes[ModeNewLine]) MoveTo(cursorRow + 1, 0);
  else MoveTo(cursorRow, 0);
}

void TVt100Screen::NextTabStop() {
  for (int c = cursorColumn + 1; c < columns; ++c)
    if (tabStops[c]) {
      cursorColumn = c;
      return;
    }
  if (cursorColumn < columns - 1) ++cursorColumn;
}

void TVt100Screen::ScrollUp(int top, int bottom) {
  // The copy runs downwards so that each row is read before it is overwritten. ScrollDown runs the
  // other way for the same reason.
  for (int r = top; r < bottom; ++r) {
    memcpy(text[r], text[r + 1], MaxColumns);
    memcpy(cells[r], cells[r + 1], sizeof cells[r]);
    dirty[r] = 1;
  }
  memset(text[bottom], ' ', MaxColumns);
  dirty[bottom] = 1;
}

void TVt100Screen::ScrollDown(int top, int bottom) {
  for (int r = bottom; r > top; --r) {
    memcpy(text[r], text[r - 1], MaxColumns);
    memcpy(cells[r], cells[r - 1], sizeof cells[r]);
    dirty[r] = 1;
  }
  memset(text[top], ' ', MaxColumns);
  dirty[top] = 1;
}

void TVt100Screen::Fill(char c) {
  StopBlink();
  for (int r = 0; r < rows; ++r) {
    memset(text[r], c, columns);
    for (int col = 0; col < columns; ++col) cells[r][col] = Cell{current, {current.foreground, current.background}};
    dirty[r] = 1;
  }
}

void TVt100Screen::EraseRow(int row, int from, int to) {
  if (row < 0 || row >= rows) return;
  // The column to is included, and the range is cut at the current width. A row outside the screen
  // was already refused above.
  for (int c = from; c <= to && c < columns; ++c) text[row][c] = ' ';
  dirty[row] = 1;
}

void TVt100Screen::SaveState() {
  // A host that saves without restoring keeps only its latest states.
  if (savedCount == MaxSaved) {
    // The oldest state is pushed out at the front, so the newest remains the first to be restored.
    memmove(saved, saved + 1, sizeof saved[0] * (MaxSaved - 1));
    --savedCount;
  }
  saved[savedCount++] = Saved{cursorRow, cursorColumn, current, g0, g1};
}

void TVt100Screen::RestoreState() {
  if (!savedCount) return;
  // Lowering the count only gives the entry up and does not clear it, so the reference stays good
  // until the next save.
  const Saved& s = saved[--savedCount];
  current = s.attrs;
  g0 = s.g0;
  g1 = s.g1;
  // The position goes through MoveTo because the region or the width may have changed since it was
  // saved.
  MoveTo(s.row, s.column);
}

void TVt100Screen::Flush() {
  char line[MaxColumns + 1];
  for (int r = 0; r < rows; ++r) {
    if (!dirty[r]) continue;
    // A row holds MaxColumns characters and has no null at the current width, so it is copied and
    // ended there. Only rows marked dirty reach the document, so whatever changes text must set
    // the mark.
    memcpy(line, text[r], columns);
    line[columns] = 0;
    channel->Vt100SetLine(baseLine + r, line);
    dirty[r] = 0;
  }
}

void TVt100Screen::Reply(const char* reply) { channel->Vt100TargetWrite(reply, (int)strlen(reply)); }

void TVt100Screen::Send(const char* sequence) {
  for (; *sequence; ++sequence) channel->Vt100TypeChar(*sequence);
}

// ------------------------------------------------------------ painting

void TVt100Screen::BlinkTick() {
  blinkPhase ^= 1;
  channel->Vt100Repaint();
}

void TVt100Screen::GetLineAttrs(const char* lineText, int line, DWORD* words, int capacity) {
  (void)lineText, (void)capacity;
  // Lines outside the rows of this screen, such as output from before it started, leave words
  // untouched.
  int row = line - baseLine;
  if (!words || row < 0 || row >= rows) return;
  for (int c = 0; c < columns; ++c) {
    const Cell& cell = cells[row][c];
    int fg = cell.attrs.foreground, bg = cell.attrs.background;
    if (modes[ModeReverse]) {
      int t = fg;
      fg = bg;
      bg = t;
    }
    int blink0 = cell.blinkColours[0], blink1 = cell.blinkColours[1];
    if (cell.attrs.bold) {
      fg = 1;
      blink0 = 1;
      blink1 = bg;
    }
    // The two blink colours are the text and background colours, so the text shows in one phase
    // and melts into the background in the other. This comes after the bold step, which replaces
    // both.
    if (cell.attrs.blink) fg = blinkPhase ? blink1 : blink0;
    // The text colour takes the low byte and the background the next one: 9 on 8 gives 0x0809, to
    // which the flags are added.
    DWORD word = (DWORD)(fg & 0xFF) | (DWORD)(bg & 0xFF) << 8 | AttrScreen;
    if (cell.attrs.bold) word |= AttrBold;
    if (cell.attrs.underline) word |= AttrUnderline;
    words[c] = word;
  }
}

// ------------------------------------------------------------ keys

int TVt100Screen::FunctionKey(int virtualKey) {
  static const char* const keys[12] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~", "\x1b[17~",
                                       "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
  if (virtualKey < VK_F1 || virtualKey > VK_F12) return 0;
  Send(keys[virtualKey - VK_F1]);
  return 1;
}

int TVt100Screen::TranslateKey(UINT message, WPARAM wParam, LPARAM lParam) {
  // For key messages, bits 16 to 23 of lParam hold the scan code and bit 24 marks an extended key.
  // That bit is what tells an arrow key from the keypad digit with the same scan code, such as Up
  // from keypad 8, both 72.
  const int scan = (int)((lParam >> 16) & 0xFF);
  const bool extended = (lParam & 0x01000000) != 0;
  const bool app = keypadApplication != 0, pf = keypadAsPf != 0;
  if (message == WM_CHAR) {
    // The key-down has already sent the sequences of the keypad digits, so the characters that
    // follow are used up here and not typed a second time. The tests on pf and app below follow
    // the same conditions as the sequences in the switch.
    if (scan == 28 || scan == 51 || (scan >= 71 && scan <= 73) || (scan >= 75 && scan <= 83)) return 1;
    if ((scan == 53 || scan == 55) && pf) return 1;
    if (scan == 74 && (pf || app)) return 1;
    return 0;
  }
  if (message == WM_KEYUP) {
    if (scan == 76) Send(app ? "\x1bOu" : "5");
    return 1;
  }
  if (message != WM_KEYDOWN) return 0;

  const bool cursorKey = extended && (scan == 72 || scan == 80 || scan == 75 || scan == 77);
  const char* sequence = "";
  switch (scan) {
    case 28:
      sequence = app ? "\x1bOM" : "";
      break;
    case 51:
      sequence = app ? "\x1bOl" : ",";
      break;
    case 53:
      sequence = pf ? "\x1bOQ" : "";
      break;
    case 55:
      sequence = pf ? "\x1bOR" : "";
      break;
    case 74:
      sequence = pf ? "\x1bOS" : app ? "\x1bOm" : "";
      break;
    case 78:
      sequence = pf ? (app ? "\x1bOm" : "-") : "+";
      break;
    case 71:
      sequence = extended ? "\x1b[1~" : app ? "\x1bOw" : "7";
      break;
    case 72:
      sequence = app ? "\x1bOx" : "8";
      break;
    case 73:
      sequence = extended ? "\x1b[5~" : app ? "\x1bOy" : "9";
      break;
    case 75:
      sequence = app ? "\x1bOt" : "4";
      break;
    case 76:
      sequence = app ? "\x1bOu" : "5";
      break;
    case 77:
      sequence = app ? "\x1bOv" : "6";
      break;
    case 79:
      sequence = extended ? "\x1b[4~" : app ? "\x1bOq" : "1";
      break;
    case 80:
      sequence = app ? "\x1bOr" : "2";
      break;
    case 81:
      sequence = extended ? "\x1b[6~" : app ? "\x1bOs" : "3";
      break;
    case 82:
      sequence = app ? "\x1bOp" : "0";
      break;
    case 83:
      sequence = app ? "\x1bOn" : ".";
      break;
  }
  // The switch has picked a keypad sequence for an arrow key too, because the scan codes are
  // shared. It is held back here, and the arrow sends its own sequence below.
  if (!cursorKey) Send(sequence);

  const int key = (int)wParam;
  if (key == VK_NUMLOCK) Send("\x1bOP");
  if (cursorKey) {
    const bool keys = modes[ModeCursorKeys] != 0;
    char out[4] = {ESC, keys ? 'O' : '[', 0, 0};
    // Up, scan code 72, gives ESC O A with the cursor key mode set and ESC [ A without it. The
    // last element of out stays 0 and ends the string for Send.
    out[2] = scan == 72 ? 'A' : scan == 80 ? 'B' : scan == 77 ? 'C' : 'D';
    Send(out);
  }
  if (scan == 72 || scan == 80 || scan == 75 || scan == 77) return 1;
  if (scan == 28 && app) return 1;
  return 0;
}
