// The main frame's status bar: fields, the field sets of the active window
// kinds, their layout and the setters.
#include "statwin.h"

#include "schedulerlink.h"

#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include "pxapp.h"

namespace {

// Runs the status bar of the main frame as five alternative sets of fields, one of which is on
// show. The constructor creates every item once and shares some between sets; SetWindowType points
// ppItems and nItems at the set for the active window kind. The setters store a value in TStatWin
// and repaint the item concerned, and the items read that value back when they paint. Sized gives
// the items their rectangles, and MouseItem turns clicks on them into commands for the frame.
// Items are addressed by their position in a set, so the order of a set matters throughout.
const char* const kModeTexts[] = {"Overtype", "Insert", "Being sent", "", "Locked"};
// Two meanings share this table: entries 0 and 1 follow the modified flag, entries 2 to 4 are the
// send modes 0 to 2 shifted by 2.
const char* const kStateTexts[] = {"", "Modified", "TTY", "Setup", "Buffered"};
const char* const kPortTexts[] = {"Port closed", "X-modem", "Port opened", "Released", "Connected", "Trying ...", ""};
const char* const kMessageFileTexts[] = {"", "Stored"};
const char* const kHelpTexts[] = {"F1 = Help"};
const char* const kEmptyTexts[] = {""};
const char* const kJobStateTexts[] = {"-", "Waiting", "Pending", "Active", "Paused", "Finished", "Stopped", "Cancelled", "Missed"};

enum { HelpHelpItem = 403, HelpLogItem = 544, HelpScheduler = 409, HelpLeftOfItems = 49 };
enum { CmContextHelp = 9, CmCycleSendMode = 262, CmGotoLine = 320, CmMessageOptions = 4391 };


// The table size N comes from the array type, so the bounds check follows when a text is added. A
// negative or too large index gives an empty string.
template <size_t N>
const char* Pick(const char* const (&texts)[N], int index) {
  return index >= 0 && index < (int)N ? texts[index] : "";
}

// Draws on a copy of the rectangle, so the item's own rectangle keeps its place. The text offset
// applies to left-aligned text; centred text uses the full width.
void DrawIn(TDC& dc, TRect& rect, const char* text, UINT format) {
  TRect r = rect;
  if (!(format & DT_CENTER)) r.left += TStatusWin::xTextOffs;
  dc.DrawTextA(r, text, format | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// One text of a table chosen by an index; an index outside the table shows
// nothing.
template <size_t N>
class TStatChoice : public TStatText {
 public:
  TStatChoice(const char* const (&texts)[N], int* index, int centre, int helpId)
      : TStatText(0, 0, 0, 0, texts, index, centre), table(texts) {
    HelpID(helpId);
  }
  // Reads the index through its pointer at each paint, so the bar just changes its field and
  // repaints. A null pointer stands for entry 0, as for the help field.
  void Paint(TDC& dc, TRect& rect) override {
    DrawIn(dc, rect, Pick(table, piIndex ? *piIndex : 0), bCentre ? DT_CENTER : DT_LEFT);
  }

 private:
  const char* const (&table)[N];
};

// Lets the compiler work out N from the table. The caller owns the new item.
template <size_t N>
TStatChoice<N>* Choice(const char* const (&texts)[N], int* index, int centre = 0, int helpId = 0) {
  return new TStatChoice<N>(texts, index, centre, helpId);
}

class TStatCaret : public TStatItem {
 public:
  explicit TStatCaret(TStatWin& bar) : TStatItem(0, 0, 0, 0, 0), bar(bar) {}
  void Paint(TDC& dc, TRect& rect) override {
    // A line or column of 0 means there is no position to show. State 2 is send mode 0, "TTY", in
    // which the field stays blank.
    if (!bar.caretLine || !bar.caretColumn || bar.stateIndex == 2) return;
    char text[32];
    // Keeps five character widths at the right for the column. With a right edge of 120 and a
    // width of 8 the split is 78: the line number ends there and the column starts at 80.
    const int split = rect.right - 5 * bar.CharWidth() - 2;
    TRect left(rect.left, rect.top, split, rect.bottom);
    sprintf(text, "%d :", bar.caretLine);
    dc.DrawTextA(left, text, DT_RIGHT | DT_TOP | DT_SINGLELINE);
    TRect right(split + 2, rect.top, rect.right, rect.bottom);
    sprintf(text, "%d", bar.caretColumn);
    dc.DrawTextA(right, text, DT_LEFT | DT_TOP | DT_SINGLELINE);
  }

 private:
  TStatWin& bar;
};

class TStatPort : public TStatItem {
 public:
  explicit TStatPort(TStatWin& bar) : TStatItem(0, 0, 0, 0, 0), bar(bar) {}
  void Paint(TDC& dc, TRect& rect) override { DrawIn(dc, rect, GetPortStateName(bar.portState), DT_LEFT); }

 private:
  TStatWin& bar;
};

class TStatPerc : public TStatItem {
 public:
  explicit TStatPerc(TStatWin& bar) : TStatItem(0, 0, 0, 0, 0), bar(bar) {}
  void Paint(TDC& dc, TRect& rect) override {
    char text[32];
    sprintf(text, "%d %%", bar.percent);
    DrawIn(dc, rect, text, DT_CENTER);
  }

 private:
  TStatWin& bar;
};

class TStatRecv : public TStatItem {
 public:
  explicit TStatRecv(TStatWin& bar) : TStatItem(0, 0, 0, 0, 0), bar(bar) {}
  void Paint(TDC& dc, TRect& rect) override {
    // Without new data nothing is drawn and the field stays empty.
    if (!bar.received) return;
    COLORREF old = dc.TextColor(RGB(128, 0, 0));
    DrawIn(dc, rect, "Data received", DT_CENTER);
    // The other items draw on the same device context, so the colour is put back.
    dc.TextColor(old);
  }

 private:
  TStatWin& bar;
};

// A caption and a path shortened to what is left of the field.
class TStatLog : public TStatItem {
 public:
  // Takes the address of the path pointer, so a path set later is found at the next paint. A null
  // active marks the plain field, which shows its caption even without a file.
  TStatLog(const char* caption, const char* const* path, const int* active, int helpId)
      : TStatItem(0, 0, 0, 0, helpId), caption(caption), path(path), active(active) {}
  void Paint(TDC& dc, TRect& rect) override {
    const char* file = path ? *path : nullptr;
    // "Logged: " (the field with an active flag) tells nothing without a
    // file: an item that was not logged shows an empty field.
    if (active && (!file || !*file)) return;
    TRect r = rect;
    r.left += TStatusWin::xTextOffs;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc.GetHandle(), caption, lstrlenA(caption), &size);
    dc.DrawTextA(r, caption, DT_LEFT | DT_TOP | DT_SINGLELINE);
    if (!file || !*file) return;
    char shown[MAX_PATH];
    // PathCompactPathA shortens the text in place and expects a buffer of MAX_PATH characters, so
    // it works on a copy; a longer path is cut to 259 characters first.
    lstrcpynA(shown, file, sizeof shown);
    r.left += size.cx;
    // The check keeps a negative width from turning into a huge unsigned one when the caption
    // already fills the field.
    if (r.right > r.left) PathCompactPathA(dc.GetHandle(), shown, (UINT)(r.right - r.left));
    COLORREF old = 0;
    // With an active flag of 0 the path is still shown, but in grey.
    const bool grey = active && *active == 0;
    if (grey) old = dc.TextColor(RGB(128, 128, 128));
    dc.DrawTextA(r, shown, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    if (grey) dc.TextColor(old);
  }

 private:
  const char* caption;
  const char* const* path;
  const int* active;
};

class TStatMsg : public TStatItem {
 public:
  explicit TStatMsg(TStatWin& bar) : TStatItem(0, 0, 0, 0, 0), bar(bar) {}
  void Paint(TDC& dc, TRect& rect) override {
    // Bit 4 draws two icons, the others one each. The offsets are 12 pixels apart for icons 10
    // wide and belong to the icon, so a clear flag leaves a gap and does not move the rest.
    static const struct { int bit, bitmap, dx; } kIcons[] = {
        {1, 20528, 4}, {2, 20529, 16}, {4, 20530, 28}, {4, 20531, 40}, {8, 20532, 52}};
    HDC hdc = dc.GetHandle();
    HDC memory = CreateCompatibleDC(hdc);
    for (const auto& icon : kIcons) {
      if (!(bar.messageFlags & icon.bit)) continue;
      HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(0), MAKEINTRESOURCEA(icon.bitmap));
      if (!bitmap) continue;
      HGDIOBJ old = SelectObject(memory, bitmap);
      // When BitBlt copies a monochrome bitmap to a colour device, 0 bits take the target's text
      // colour and 1 bits its background colour, so these two calls colour such an icon.
      SetTextColor(hdc, GetSysColor(COLOR_BTNSHADOW));
      SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
      BitBlt(hdc, rect.left + icon.dx, rect.top + (rect.Height() - 10) / 2, 10, 10, memory, 0, 0, SRCCOPY);
      // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
      // back first.
      SelectObject(memory, old);
      DeleteObject(bitmap);
    }
    DeleteDC(memory);
  }

 private:
  TStatWin& bar;
};

class TStatScd : public TStatItem {
 public:
  explicit TStatScd(TStatWin& bar) : TStatItem(0, 0, 0, 0, HelpScheduler), bar(bar) {}
  void Paint(TDC& dc, TRect& rect) override {
    char text[64];
    sprintf(text, " Status: %s", Pick(kJobStateTexts, bar.jobState));
    DrawIn(dc, rect, text, DT_LEFT);
  }

 private:
  TStatWin& bar;
};

class TStatExtra : public TStatItem {
 public:
  explicit TStatExtra(TStatWin& bar) : TStatItem(0, 0, 0, 0, HelpScheduler), bar(bar) {}
  void Paint(TDC& dc, TRect& rect) override {
    // Asks the scheduler for the text at each paint, using the job pointer the bar keeps; with no
    // job or no text a single space is drawn.
    const char* text = bar.job ? bar.scheduler.JobText(bar.job) : nullptr;
    DrawIn(dc, rect, text && *text ? text : " ", DT_LEFT);
  }

 private:
  TStatWin& bar;
};

}  // namespace


// States 0 to 6 have an entry, the last of them empty; anything else also gives an empty string.
const char* GetPortStateName(int state) { return Pick(kPortTexts, state); }

TStatWin::TStatWin(TWin* parent, TFont* font, int height, int helpWidth, int insertMode, TSchedulerLink& jobs)
    : TStatusWin(parent, font, height, 0),
      caretLine(0),
      caretColumn(0),
      insert(insertMode ? 1 : 0),
      editMode(0),
      locked(0),
      sendMode(2),
      modified(0),
      portState(0),
      percent(101),
      received(0),
      messageActive(0),
      messageIndex(0),
      messageFlags(0),
      job(nullptr),
      jobState(0),
      scheduler(jobs),
      logFile(nullptr),
      modeIndex(3),
      stateIndex(0),
      ownedCount(0),
      currentSet(SetOther),
      windowType(0),
      portItem(0),
      helpItem(1),
      helpWidth(helpWidth),
      charWidth(8),
      promptSuppressed(0) {
  messageFile[0] = 0;
  macroText[0] = 0;
  HDC screen = GetDC(0);
  // Measures with the bar's font, since the layout in Sized counts in average character widths.
  // Without a font the screen's default one is measured, and if measuring fails the width stays 8.
  HGDIOBJ old = font && font->GetHandle() ? SelectObject(screen, font->GetHandle()) : nullptr;
  TEXTMETRICA metrics;
  if (GetTextMetricsA(screen, &metrics) && metrics.tmAveCharWidth > 0) charWidth = metrics.tmAveCharWidth;
  if (old) SelectObject(screen, old);
  ReleaseDC(0, screen);

  // Records each item once for deletion. The sets share items, so deleting through the sets would
  // free some of them several times. Fourteen items are recorded here, which the owned array must
  // have room for.
  auto own = [this](TStatItem* item) {
    owned[ownedCount++] = item;
    return item;
  };
  TStatItem* help = own(Choice(kHelpTexts, nullptr, 0, HelpHelpItem));
  TStatItem* state = own(Choice(kStateTexts, &stateIndex));
  TStatItem* port = own(new TStatPort(*this));
  TStatItem* log = own(new TStatLog("Log: ", &logFile, nullptr, HelpLogItem));
  // The positions are used as plain numbers by the setters, SetWindowType, Sized and MouseItem:
  // here 0 is the caret, 1 the mode, 2 the state, 3 the port, 4 the log and 5 the help. Moving an
  // item means changing all of those.
  TStatItem* editing[] = {own(new TStatCaret(*this)), own(Choice(kModeTexts, &modeIndex)), state, port, log, help};
  TStatItem* output[] = {own(new TStatPerc(*this)), own(new TStatRecv(*this)), port, log, help};
  // TStatLog wants the address of a pointer, and messageFile is an array, so this member holds the
  // pointer to it.
  messageFilePtr = messageFile;
  TStatItem* messages[] = {own(Choice(kMessageFileTexts, &messageIndex)), own(new TStatMsg(*this)), state, port,
                           own(new TStatLog("Logged: ", &messageFilePtr, &messageActive, 0)), help};
  TStatItem* scheduler[] = {own(new TStatScd(*this)), own(new TStatExtra(*this)), help};
  TStatItem* other[] = {own(Choice(kEmptyTexts, nullptr)), help};
  auto fill = [this](int set, TStatItem* const* items, int count) {
    // Copies the pointers, because the arrays passed in are locals of the constructor.
    for (int i = 0; i < count; ++i) sets[set][i] = items[i];
    setSizes[set] = count;
  };
  fill(SetEditing, editing, 6);
  fill(SetOutput, output, 5);
  fill(SetMessages, messages, 6);
  fill(SetScheduler, scheduler, 3);
  fill(SetOther, other, 2);
  ppItems = sets[SetOther];
  nItems = setSizes[SetOther];
  // If the window already exists at this point, the new items get their first layout here.
  if (hWnd) {
    TRect client = ClientRect();
    Sized(client, 0);
  }
}

TStatWin::~TStatWin() {
  // The fields go first: a late paint finds no set.
  ppItems = nullptr;
  nItems = 0;
  // Goes through the owned list, in which a shared item appears once.
  for (int i = 0; i < ownedCount; ++i) delete owned[i];
}

// Without a system object the answer is 0, which selects the older layout in Sized.
int TStatWin::NewShell() const {
  TSystem* system = TSystem::GetSystem();
  return system ? system->NewShell() : 0;
}

// Lays out all five sets at once, so SetWindowType can switch without measuring again. Positions
// are multiples of the character width from xText on; the help field and the fields before it are
// fitted to the right edge.
int TStatWin::Sized(TRect& rect, unsigned) {
  const int g = charWidth;
  const int x0 = xText;
  const int r = rect.right;
  const int b = NewShell() ? 2 : 0;
  int h = helpWidth;
  TWin* frame = GetParent();
  if (NewShell() && !(frame && frame->IsMaximized())) h -= 5;
  const int top = yTopMargin, height = rect.bottom - yBottomMargin - yTopMargin;
  // A bar too narrow for the fields moves the help field out of sight.
  const bool helpShown = 80 * g < r - x0;
  const int helpLeft = helpShown ? r - h : r + b;
  const int end = helpShown ? helpLeft - b : r;
  auto place = [&](TStatItem* item, int x, int width) {
    item->rcItem.left = x;
    // A negative width becomes 0, so a narrow bar gives empty rectangles and not reversed ones.
    item->rcItem.right = x + (width > 0 ? width : 0);
    item->rcItem.top = top;
    item->rcItem.bottom = top + height;
  };
  // State, port, log and help are shared, so placing them here places them for the other sets too.
  // Those sets must fit around them: the output fields take 10 + 28 widths up to the port at 38,
  // the message fields 11 + 16 up to the state at 27.
  TStatItem* const* e = sets[SetEditing];
  place(e[0], x0, 15 * g);
  place(e[1], x0 + 15 * g, 12 * g);
  place(e[2], x0 + 27 * g, 11 * g);
  place(e[3], x0 + 38 * g, 14 * g);
  place(e[4], x0 + 52 * g, end - (x0 + 52 * g));
  place(e[5], helpLeft, h);
  TStatItem* const* o = sets[SetOutput];
  place(o[0], x0, 10 * g);
  place(o[1], x0 + 10 * g, 28 * g + (NewShell() ? 2 : 0));
  TStatItem* const* m = sets[SetMessages];
  place(m[0], x0, 11 * g);
  place(m[1], x0 + 11 * g, 16 * g);
  // The message set has its own log item, which gets the same place as the shared one.
  place(m[4], x0 + 52 * g, end - (x0 + 52 * g));
  TStatItem* const* s = sets[SetScheduler];
  place(s[0], x0, 20 * g);
  place(s[1], x0 + 20 * g, end - (x0 + 20 * g));
  place(sets[SetOther][0], x0, end - x0);
  return TStatusWin::Sized(rect, 0);
}

// First sets the mode and state texts from the stored values, then lets the window type replace
// them and choose the set. portItem and helpItem change with the set, because those fields stand
// at different positions in each.
void TStatWin::SetWindowType(int type) {
  modeIndex = editMode == 2 ? 2 : insert;
  stateIndex = modified;
  windowType = type;
  switch (type) {
    case 2:
      currentSet = SetOutput, portItem = 2, helpItem = 4;
      break;
    case 1:
    case 5:
      if (type == 5) modeIndex = 3;
      if (locked) modeIndex = 4;
      // Types 1 and 5 show the send mode in place of the modified flag: mode 0 gives entry 2,
      // "TTY", and mode 2 gives entry 4, "Buffered". They then use the editing set like types 3
      // and 4.
      stateIndex = sendMode + 2;
      // fall through
    case 3:
    case 4:
      currentSet = SetEditing, portItem = 3, helpItem = 5;
      break;
    case 6:
      currentSet = SetMessages, portItem = 3, helpItem = 5;
      break;
    case 7:
      currentSet = SetScheduler, portItem = 0, helpItem = 2;
      break;
    default:
      currentSet = SetOther, portItem = 0, helpItem = 1;
      break;
  }
  ppItems = sets[currentSet];
  nItems = setSizes[currentSet];
  if (hWnd) Clear(ClientRect(), 1, Now());
}

// The same index is a different field in another set, so nothing is repainted unless the given set
// is on show.
void TStatWin::RepaintInSet(int set, int index) {
  if (currentSet == set && hWnd) RepaintItem(index, Now());
}

// Edit mode 2, "Being sent", goes before the insert state, 0 for "Overtype" and 1 for "Insert".
// Window type 5 then blanks the field, and a lock on type 1 replaces the text with "Locked".
void TStatWin::UpdateModeIndex() {
  modeIndex = editMode == 2 ? 2 : insert;
  if (windowType == 5) modeIndex = 3;
  if (windowType == 1 && locked) modeIndex = 4;
  if (hWnd) RepaintItem(1, Now());
}

void TStatWin::ToggleInsertMode() {
  insert = !insert;
  UpdateModeIndex();
}

void TStatWin::SetChannelLocked(int flag) {
  locked = flag ? 1 : 0;
  UpdateModeIndex();
}

void TStatWin::SetEditMode(int mode) {
  if (mode == editMode) return;
  editMode = mode;
  UpdateModeIndex();
}

void TStatWin::SetModified(int flag) {
  // Reduced to 0 or 1 before comparing, so two different nonzero flags count as the same state.
  flag = flag ? 1 : 0;
  if (flag == modified) return;
  modified = stateIndex = flag;
  if (hWnd) RepaintItem(2, Now());
}

void TStatWin::SetTransmitState(int mode) {
  // Only the three send modes have a text.
  if (mode < 0 || mode > 2) mode = 2;
  if (mode == sendMode) return;
  sendMode = mode;
  if (windowType == 1 || windowType == 5) {
    stateIndex = sendMode + 2;
    // The caret field hides itself in state 2, so a change of send mode can make it appear or
    // vanish. The state text itself is repainted by the call below.
    if (hWnd) RepaintItem(0, Now());
  }
  RepaintInSet(SetEditing, 2);
}

void TStatWin::SetChannelState(int state) {
  if (state == portState) return;
  portState = state;
  // In the scheduler and other sets portItem is 0, which is not a port field there, so those sets
  // are left alone; the stored state shows at the next switch.
  if (hWnd && currentSet != SetScheduler && currentSet != SetOther) RepaintItem(portItem, Now());
}

void TStatWin::SetLineInfo(int value) {
  if (value == percent) return;
  if (hWnd && ppItems && nItems > 0) Clear(ppItems[0]->rcItem, 0, Now());
  percent = value;
}

void TStatWin::SetMessageInfo(const char* fileName, int active, int index) {
  const char* name = fileName ? fileName : "";
  // Both comparisons have to come before the new values are stored. They limit the repaint to the
  // fields that changed.
  const bool fileChanged = lstrcmpA(name, messageFile) != 0 || active != messageActive;
  const bool indexChanged = index != messageIndex;
  lstrcpynA(messageFile, name, sizeof messageFile);
  messageActive = active;
  messageIndex = index;
  if (windowType != 6 || !hWnd) return;
  if (fileChanged) RepaintItem(4, Now());
  if (indexChanged) RepaintItem(0, Now());
}

void TStatWin::SetMessageCount(int flags) {
  messageFlags = flags;
  if (hWnd) RepaintItem(1, Now());
}

void TStatWin::SetScheduledJob(const void* scheduled) {
  job = scheduled;
  // The state is asked for once, here, while the job's text is asked for at each paint. A state
  // change of the same job therefore shows only after another call.
  jobState = job ? scheduler.JobState(job) : 0;
  if (!hWnd) return;
  RepaintItem(0, Now());
  RepaintItem(1, Now());
}

const char* TStatWin::SetFileText(const char* fileName) {
  // Keeps the pointer and not a copy, so the caller's text must stay valid until another is set.
  // The same pointer is returned.
  logFile = fileName;
  RepaintInSet(SetEditing, 4);
  return fileName;
}

void TStatWin::SetDataReceived(int flag) {
  flag = flag ? 1 : 0;
  if (flag == received) return;
  received = flag;
  // Window type 2 uses the output set, where item 1 is the received field.
  if (windowType == 2 && hWnd) RepaintItem(1, Now());
}

void TStatWin::SetCaretPos(int column, int line) {
  if (column == caretColumn && line == caretLine) return;
  caretColumn = column;
  caretLine = line;
  if (currentSet != SetEditing || !hWnd) return;
  // Clears the inside of the field and spares its edge: a field from 0 to 120 is cleared from 2 to
  // 119. The rectangle is a copy, so the item itself keeps its size.
  TRect inner = sets[SetEditing][0]->rcItem;
  inner.Inflate(-1, -1);
  inner.left += 1;
  Clear(inner, 1, Now());
}

void TStatWin::RepaintHelpItem() {
  if (hWnd) RepaintItem(helpItem, Now());
}

// A null text or the erase flag empties the macro text, after which NeedPaintText depends on the
// base class alone.
void TStatWin::SetMacroText(const char* text, int erase) {
  if (erase || !text)
    macroText[0] = 0;
  else
    lstrcpynA(macroText, text, sizeof macroText);
  if (hWnd) Clear(1, Now());
}

// The bar is updated at once only if the caller asks for it and Now allows it.
void TStatWin::Prompt(const char* text, int update) { TStatusWin::Prompt(text, update && Now()); }

int TStatWin::Prompt(HINSTANCE module, int id, unsigned mode, int update) {
  // The input view asks for a quiet bar while it shows its own hints.
  if (id == 1038 && promptSuppressed) id = 1054;
  return TStatusWin::Prompt(module, id, mode, update);
}

int TStatWin::NeedPaintText() { return TStatusWin::NeedPaintText() || macroText[0]; }

void TStatWin::PaintText(TDC& dc, int x, int y) {
  // Asks the base version on purpose: the override is also true for a macro text alone. A prompt
  // of the base class thus goes before the macro text, which shows again when the prompt is gone.
  if (TStatusWin::NeedPaintText()) {
    TStatusWin::PaintText(dc, x, y);
    return;
  }
  COLORREF old = dc.TextColor(RGB(0, 0, 128));
  dc.TextOutA(TPoint(x, y), macroText);
  dc.TextColor(old);
}

// Left of the items a fixed help id applies. An item with help id 0, or a point outside the items,
// falls back to the base class.
int TStatWin::OwnHelpID(TPoint p) {
  if (p.x < xText) return HelpLeftOfItems;
  int index = GetStatItem(p);
  if (index >= 0 && ppItems[index]->HelpID()) return ppItems[index]->HelpID();
  return TStatusWin::OwnHelpID(p);
}

int TStatWin::MouseItem(int index, unsigned message, TPoint, unsigned) {
  TWin* frame = GetParent();
  HWND target = frame ? frame->Handle() : nullptr;
  // Sends the command for a double click on the message icons or the caret position, then goes on
  // to the tests below, so the result can still be 0.
  if (message == WM_LBUTTONDBLCLK && target) {
    if (currentSet == SetMessages && index == 1) SendMessageA(target, WM_COMMAND, MAKEWPARAM(CmMessageOptions, 2), 0);
    if (currentSet == SetEditing && index == 0) SendMessageA(target, WM_COMMAND, CmGotoLine, 0);
  }
  // Windows reports a double click as a button-down followed by a double-click message, and both
  // pass here; two quick clicks on the mode field therefore toggle it twice.
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return 0;
  if (index == helpItem) {
    if (target) SendMessageA(target, WM_COMMAND, CmContextHelp, 0);
    return 1;
  }
  // Reacts while the field shows "Overtype" or "Insert"; with "Being sent", an empty text or
  // "Locked" a click changes nothing.
  if (currentSet == SetEditing && index == 1 && (modeIndex == 0 || modeIndex == 1)) {
    ToggleInsertMode();
    return 1;
  }
  // The state field shows the send mode for window type 1, and a click asks the frame to change it
  // unless the channel is locked.
  if (windowType == 1 && index == 2 && !locked) {
    if (target) SendMessageA(target, WM_COMMAND, CmCycleSendMode, 0);
    return 1;
  }
  return 0;
}
