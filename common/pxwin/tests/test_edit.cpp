// Edits, spin edits, fixed-point edits and the spin button: text link,
// character filter, stepping within the range, the button's limits, mouse
// repeat and painting, and the data transfer through a dialog.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "test_edit_res.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pxdc.h"
#include "pxdlg.h"
#include "pxedit.h"
#include "pxgdi.h"

namespace {

// The buffer starts out empty, so a failed read gives "". Text beyond 255 characters would be cut,
// far more than the short fields here hold.
std::string Text(HWND wnd) {
  char buffer[256] = "";
  GetWindowTextA(wnd, buffer, sizeof buffer);
  return buffer;
}

// Sets the text as the user's typing would: the dialog hears of the change.
void SetText(HWND wnd, const char* text) { SetWindowTextA(wnd, text); }

// The detour through BYTE matters for characters above 127: where char is signed, (char)200 is -56
// and would widen to a huge WPARAM instead of 200. The message is sent, not posted, so the edit
// has already taken or refused the character on return.
void Type(HWND wnd, char c) { SendMessageA(wnd, WM_CHAR, (WPARAM)(BYTE)c, 1); }

// Asks for the selection through the two pointers, because the message's return value packs both
// positions into 16 bits each. Equal numbers mean a bare caret, so (1, 1) is a caret behind the
// first character.
std::pair<int, int> Sel(HWND wnd) {
  DWORD s = 0, e = 0;
  SendMessageA(wnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  return {(int)s, (int)e};
}

// Without a map the test binds its own control objects to the template's items. With a map the
// dialog makes the objects, and the test finds them in the map's control field after construction.
struct Dlg : HiddenDlg {
  explicit Dlg(TControlMap* map = nullptr) : HiddenDlg(IDD_EDITS, map) {}
};

// Sets the flag after the base constructor has run, which gives the stepping tests an edit that
// wraps. Everything else is the plain spin edit's behaviour.
class TCircularSpin : public TSpinEdit {
public:
  TCircularSpin(TWin* parent, int id) : TSpinEdit(parent, id, 0) { circular = 1; }
};

// What the library asks of the system while a test watches.
struct Calls {
  // The replaced system functions are static and get no pointer to a watch, so the log has to be
  // reachable without one. All users of Calls share this one log, which lets a test check the
  // order of calls across several watches.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static void Add(const std::string& s) { Log().push_back(s); }
  // Adds one for every entry that begins with the prefix. Callers keep the trailing blank, as in
  // "text ", so that the whole first word has to match.
  static int Count(const std::string& prefix) {
    int n = 0;
    for (const std::string& s : Log())
      n += s.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
};

// Beeps are counted and kept silent.
struct BeepWatch {
  // Reports success without calling the real function, which is what keeps the run silent.
  static BOOL WINAPI MessageBeep_(UINT type) {
    Calls::Add("beep " + std::to_string(type));
    return TRUE;
  }
  // Making a watch empties the shared log, including what another watch has recorded. Create it
  // right before the action whose beeps matter.
  BeepWatch() : hook("user32.dll", "MessageBeep", &MessageBeep_) { Calls::Log().clear(); }
  int Beeps() const { return Calls::Count("beep "); }
  ImportHook<BOOL(WINAPI*)(UINT)> hook;
};

// Timers are recorded and never started, so nothing fires on its own.
struct TimerWatch {
  // Returns the id, a nonzero value that callers read as success. Since no tick will arrive by
  // itself, a test plays the timer by sending WM_TIMER.
  static UINT_PTR WINAPI SetTimer_(HWND, UINT_PTR id, UINT ms, TIMERPROC) {
    Calls::Add("set " + std::to_string(id) + " " + std::to_string(ms));
    return id;
  }
  static BOOL WINAPI KillTimer_(HWND, UINT_PTR id) {
    Calls::Add("kill " + std::to_string(id));
    return TRUE;
  }
  // Clears the log, so the first entry belongs to whatever the test does next. An entry reads "set
  // 1 400" for id 1 at 400 ms, or "kill 1".
  TimerWatch()
      : set("user32.dll", "SetTimer", &SetTimer_), kill("user32.dll", "KillTimer", &KillTimer_) {
    Calls::Log().clear();
  }
  ImportHook<UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC)> set;
  ImportHook<BOOL(WINAPI*)(HWND, UINT_PTR)> kill;
};

// Texts the library writes into windows, and repaints it asks for.
struct TextWatch {
  // Static for the same reason as the log: the replacement function has no instance to ask. It
  // holds one window at a time, so a second TextWatch would redirect the first.
  static HWND& Target() {
    static HWND target;
    return target;
  }
  typedef BOOL(WINAPI* Fn)(HWND, LPCSTR);
  static Fn& Orig() {
    static Fn orig;
    return orig;
  }
  // Logs writes to the watched window and passes every call on, so the controls really change
  // their text and the rest of the library behaves as usual.
  static BOOL WINAPI SetWindowTextA_(HWND wnd, LPCSTR text) {
    if (wnd == Target())
      Calls::Add(std::string("text ") + text);
    return Orig()(wnd, text);
  }
  // Also empties the shared log. When it follows a TimerWatch, both keep recording into the same
  // list, so an empty list then means neither a timer call nor a text write.
  explicit TextWatch(HWND target) : hook("user32.dll", "SetWindowTextA", &SetWindowTextA_) {
    Target() = target;
    Orig() = hook.Original();
    Calls::Log().clear();
  }
  ImportHook<BOOL(WINAPI*)(HWND, LPCSTR)> hook;
};

struct InvalidateWatch {
  typedef BOOL(WINAPI* Fn)(HWND, const RECT*, BOOL);
  static Fn& Orig() {
    static Fn orig;
    return orig;
  }
  static HWND& Target() {
    static HWND target;
    return target;
  }
  static BOOL WINAPI InvalidateRect_(HWND wnd, const RECT* r, BOOL erase) {
    if (wnd == Target())
      Calls::Add("invalidate");
    return Orig()(wnd, r, erase);
  }
  // Unlike the beep, timer and text watches this one leaves the log alone, so a test that counts
  // repaints clears it by hand first.
  explicit InvalidateWatch(HWND target)
      : hook("user32.dll", "InvalidateRect", &InvalidateRect_) {
    Target() = target;
    Orig() = hook.Original();
  }
  ImportHook<BOOL(WINAPI*)(HWND, const RECT*, BOOL)> hook;
};

// Text colours and bitmap copies of a paint pass.
struct PaintWatch {
  typedef COLORREF(WINAPI* ColourFn)(HDC, COLORREF);
  typedef BOOL(WINAPI* BltFn)(HDC, int, int, int, int, HDC, int, int, DWORD);
  static ColourFn& OrigColour() {
    static ColourFn orig;
    return orig;
  }
  static BltFn& OrigBlt() {
    static BltFn orig;
    return orig;
  }
  // Records the colour, then lets the real call happen, so the paint pass runs to its end with a
  // valid previous colour as its result.
  static COLORREF WINAPI SetTextColor_(HDC dc, COLORREF c) {
    colours().push_back(c);
    return OrigColour()(dc, c);
  }
  static BOOL WINAPI BitBlt_(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy,
                             DWORD rop) {
    blits().push_back({x, y, w, h, rop});
    return OrigBlt()(dc, x, y, w, h, src, sx, sy, rop);
  }
  // Keeps the target rectangle and raster operation. The source position is passed on but not
  // recorded.
  struct Blit {
    int x, y, w, h;
    DWORD rop;
  };
  static std::vector<COLORREF>& colours() {
    static std::vector<COLORREF> c;
    return c;
  }
  static std::vector<Blit>& blits() {
    static std::vector<Blit> b;
    return b;
  }
  // Uses its own two lists and leaves the shared log as it is, so it can be made in the middle of
  // a test that is also watching timers or texts.
  PaintWatch()
      : colour("gdi32.dll", "SetTextColor", &SetTextColor_), blt("gdi32.dll", "BitBlt", &BitBlt_) {
    OrigColour() = colour.Original();
    OrigBlt() = blt.Original();
    colours().clear();
    blits().clear();
  }
  ImportHook<COLORREF(WINAPI*)(HDC, COLORREF)> colour;
  ImportHook<BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, DWORD)> blt;
};

class EditTest : public AppTest {
protected:
  // The button's window class has to exist before a spin edit can create a button. The Alt-only
  // switch is static and so shared by all edits; it is reset here so that a test does not depend
  // on the one before it.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(TSpinBut::Register());
    TEdit::bSpinAltOnly = 0;
  }
  // Resets the switch again, because a failed ASSERT leaves a test early and would otherwise carry
  // the changed setting on.
  void TearDown() override {
    TEdit::bSpinAltOnly = 0;
    AppTest::TearDown();
  }
};

// --- plain edits ---

TEST_F(EditTest, TextLinkShowsTheBufferAndReadsAtMostItsLength) {
  Dlg d;
  TEdit edit(&d.dlg, IDC_NAME, 0);
  // The guard bytes lie directly behind the nine text bytes, which hold eight characters and the
  // terminator. Writing even one byte too many would overwrite a '#'.
  struct {
    char text[9];
    char guard[4];
  } buffer = {"Hello", {'#', '#', '#', '#'}};
  // The length counts characters without the terminator, hence 8 for an array of 9.
  edit.SetDataLink(buffer.text, 8);
  EXPECT_EQ(SendMessageA(edit.Handle(), EM_GETLIMITTEXT, 0, 0), 8);
  edit.SetData();
  EXPECT_EQ(Text(edit.Handle()), "Hello");
  EXPECT_EQ(edit.GetData(), 0);

  SetText(edit.Handle(), "hello");  // case counts
  EXPECT_EQ(edit.GetData(), 1);
  EXPECT_STREQ(buffer.text, "hello");

  // The edit's text limit restrains typing, not WM_SETTEXT, so twelve characters do get into the
  // control. GetData itself has to cut them to "abcdefgh".
  SetText(edit.Handle(), "abcdefghijkl");
  EXPECT_EQ(edit.GetData(), 1);
  EXPECT_STREQ(buffer.text, "abcdefgh");
  EXPECT_EQ(std::string(buffer.guard, 4), "####");

  // With the link removed, neither direction does anything: GetData reports no change and leaves
  // the old buffer alone, and SetData leaves the text on show.
  edit.SetDataLink((char*)nullptr, 0);
  SetText(edit.Handle(), "other");
  EXPECT_EQ(edit.GetData(), 0);
  edit.SetData();
  EXPECT_EQ(Text(edit.Handle()), "other");
  EXPECT_STREQ(buffer.text, "abcdefgh");
}

TEST_F(EditTest, FilterSwallowsCharactersOutsideTheLegalSetWithABeep) {
  // The rows also pin the edges of the filter: character 200 passes although "abc" lacks it, while
  // 127 is refused. A null set switches the filter off.
  struct Row {
    const char* name;
    const char* legal;
    char c;
    bool passes;
  } rows[] = {
      {"legal a", "abc", 'a', true},      {"legal c", "abc", 'c', true},
      {"illegal z", "abc", 'z', false},   {"illegal minus", "abc", '-', false},
      {"char 200", "abc", (char)200, true}, {"char 127", "abc", (char)127, false},
      {"no filter", nullptr, 'z', true},
  };
  Dlg d;
  TEdit edit(&d.dlg, IDC_NAME, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    edit.SetLegalChars(r.legal);
    EXPECT_EQ(edit.GetLegalChars(), r.legal);
    // Emptied before the watch is made, so the text and the log checked below come from the one
    // typed character.
    SetText(edit.Handle(), "");
    BeepWatch beeps;
    ASSERT_TRUE(beeps.hook.Installed());
    Type(edit.Handle(), r.c);
    if (r.passes) {
      EXPECT_EQ(Text(edit.Handle()), std::string(1, r.c));
      EXPECT_EQ(beeps.Beeps(), 0);
    } else {
      EXPECT_EQ(Text(edit.Handle()), "");
      EXPECT_EQ(Calls::Log(), std::vector<std::string>{"beep " + std::to_string(MB_OK)});
    }
  }
  // Control characters pass: backspace still deletes.
  edit.SetLegalChars("abc");
  SetText(edit.Handle(), "ab");
  // Puts the caret behind "ab"; at the start a backspace would have nothing to delete and the test
  // would prove nothing.
  SendMessageA(edit.Handle(), EM_SETSEL, 2, 2);
  BeepWatch beeps;
  Type(edit.Handle(), '\b');
  EXPECT_EQ(Text(edit.Handle()), "a");
  EXPECT_EQ(beeps.Beeps(), 0);
}

TEST_F(EditTest, FocusSelectsAllInSingleLineEditsOnly) {
  Dlg d;
  TEdit name(&d.dlg, IDC_NAME, 0);
  TMultiEdit notes(&d.dlg, IDC_NOTES, 0);
  SetText(name.Handle(), "hello");
  SetText(notes.Handle(), "hello");
  // Both edits start from the same caret at 1, so the different selections afterwards come from
  // IntoFocus alone: 0 to 5 in the single-line edit, unchanged in the other.
  name.SetSel(1, 1);
  notes.SetSel(1, 1);
  EXPECT_EQ(name.IntoFocus(nullptr), 0);
  EXPECT_EQ(notes.IntoFocus(nullptr), 0);
  EXPECT_EQ(Sel(name.Handle()), std::make_pair(0, 5));
  EXPECT_EQ(Sel(notes.Handle()), std::make_pair(1, 1));
}

TEST_F(EditTest, GetSelAnswersWhetherSomethingIsSelected) {
  Dlg d;
  TEdit edit(&d.dlg, IDC_NAME, 0);
  SetText(edit.Handle(), "hello");
  // Starting from -1 shows that GetSel fills in both positions even when it answers 0 for a bare
  // caret.
  int s = -1, e = -1;
  edit.SetSel(2, 2);
  EXPECT_EQ(edit.GetSel(s, e), 0);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 2);
  edit.SetSel(1, 4);
  EXPECT_EQ(edit.GetSel(s, e), 1);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 4);
}

TEST_F(EditTest, PasteLeavesThePastedTextSelectedAndMayEmptyTheClipboard) {
  Dlg d;
  TEdit edit(&d.dlg, IDC_NAME, 0);
  // The clipboard wants movable memory and owns the block once SetClipboardData succeeds, so it is
  // not freed here. A failing ASSERT leaves just this lambda, which for that reason must return
  // void.
  auto putClipboard = [&](const char* text) {
    ASSERT_TRUE(OpenClipboard(d.H()));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    memcpy(GlobalLock(mem), text, strlen(text) + 1);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
  };
  putClipboard("XYZ");
  SetText(edit.Handle(), "abcd");
  edit.SetSel(2, 2);
  // Three characters inserted at 2 leave 2 to 5 selected. The argument 0 keeps the clipboard's
  // contents for the second paste.
  edit.Paste(0);
  EXPECT_EQ(Text(edit.Handle()), "abXYZcd");
  EXPECT_EQ(Sel(edit.Handle()), std::make_pair(2, 5));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

  edit.SetSel(0, 2);  // replaces the selection
  // "XYZ" takes the place of "ab" in "abXYZcd", so the new text is "XYZXYZcd" with 0 to 3
  // selected. The argument 1 empties the clipboard afterwards.
  edit.Paste(1);
  EXPECT_EQ(Text(edit.Handle()), "XYZXYZcd");
  EXPECT_EQ(Sel(edit.Handle()), std::make_pair(0, 3));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(EditTest, MultiLineLinesAndScrolling) {
  Dlg d;
  TMultiEdit notes(&d.dlg, IDC_NOTES, 0);
  SetText(notes.Handle(), "first\r\nsecond line\r\nthird");
  EXPECT_EQ(notes.NumLines(), 3);
  EXPECT_EQ(notes.LinePos(1), 7);
  EXPECT_EQ(notes.LineLen(1), 11);
  EXPECT_EQ(notes.LineFromChar(8), 1);
  EXPECT_EQ(notes.LineLenFromPos(8), 11);
  char buf[20];
  // The filling shows where GetLine stops writing. With room for three characters it delivers
  // "sec" and the fourth byte stays '#', so callers get no terminator and must use the returned
  // count.
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(notes.GetLine(1, buf, sizeof buf), 11);
  EXPECT_EQ(std::string(buf, 11), "second line");
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(notes.GetLine(1, buf, 3), 3);  // the count is the buffer's size
  EXPECT_EQ(std::string(buf, 4), "sec#");

  std::string many;
  for (int i = 0; i < 30; i++)
    many += "line " + std::to_string(i) + "\r\n";
  SetText(notes.Handle(), many.c_str());
  notes.LineScroll(0, 3);
  EXPECT_EQ(notes.GetFirstVisible(), 3);
}

// --- ranges and stepping ---

TEST(SpinData, BoundsIncludeThemselvesAndCompareUnsignedForANegativeStep) {
  long v = 0;
  TSpinData signedData(&v, -5, 100, 3);
  // A negative step is the sign for unsigned data: it is stored as its absolute value, 2, with
  // bUnsigned set. That is why the fields differ from the arguments.
  TSpinData unsignedData(&v, 0, 100, -2);
  EXPECT_EQ(signedData.step, 3);
  EXPECT_EQ(signedData.bUnsigned, 0);
  EXPECT_EQ(unsignedData.step, 2);
  EXPECT_EQ(unsignedData.bUnsigned, 1);
  // Reaching a bound already counts: 100 answers yes to GreaterMax and -5 to LessMin, while 99
  // answers no. Compared unsigned, -5 becomes 4294967295 - 4 and lies above the maximum. In a
  // 32-bit long, 4000000000 is negative when signed, hence below the minimum there and above the
  // maximum when unsigned.
  struct Row {
    long value;
    int greaterSigned, lessSigned, greaterUnsigned, lessUnsigned;
  } rows[] = {
      {100, 1, 0, 1, 0},      {101, 1, 0, 1, 0}, {99, 0, 0, 0, 0},
      {-5, 0, 1, 1, 0},       {-6, 0, 1, 1, 0},  {0, 0, 0, 0, 1},
      {(long)4000000000UL, 0, 1, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(signedData.GreaterMax(r.value), r.greaterSigned);
    EXPECT_EQ(signedData.LessMin(r.value), r.lessSigned);
    EXPECT_EQ(unsignedData.GreaterMax(r.value), r.greaterUnsigned);
    EXPECT_EQ(unsignedData.LessMin(r.value), r.lessUnsigned);
  }
  TFloatData money(&v, 0, 10000, 25, 2);
  EXPECT_EQ(money.decimals, 2);
  EXPECT_EQ(money.step, 25);
}

TEST_F(EditTest, SteppingStaysInTheRangeOrWrapsWhenCircular) {
  // A step that reaches or passes a bound ends on it: 9 + 3 gives 10, and 50 - 3 = 47 still gives
  // 10. A circular edit jumps as soon as the bound is reached, so 58 + 1 = 59 shows 0 and 1 - 1 =
  // 0 shows 59. The last row steps beyond what a signed 32-bit long can hold.
  struct Row {
    const char* name;
    long min, max, step;
    bool circular;
    const char* start;
    char op;  // + - M m
    const char* expect;
  } rows[] = {
      {"step lands past max", 0, 10, 3, false, "9", '+', "10"},
      {"at max", 0, 10, 3, false, "10", '+', "10"},
      {"inside", 0, 10, 3, false, "5", '+', "8"},
      {"step lands past min", 0, 10, 3, false, "1", '-', "0"},
      {"negative range", -5, 5, 2, false, "-4", '-', "-5"},
      {"text out of range up", 0, 10, 3, false, "50", '-', "10"},
      {"text out of range down", 0, 10, 3, false, "-50", '+', "0"},
      {"to max", 0, 10, 3, false, "4", 'M', "10"},
      {"to min", 0, 10, 3, false, "4", 'm', "0"},
      {"wraps onto min", 0, 59, 1, true, "58", '+', "0"},
      {"wraps onto max", 0, 59, 1, true, "1", '-', "59"},
      {"circular inside", 0, 59, 1, true, "30", '+', "31"},
      {"unsigned at max", 0, 100, -1, false, "100", '+', "100"},
      {"unsigned above signed range", 0, (long)4000000000UL, -1000000000L, false, "2500000000",
       '+', "3500000000"},
  };
  Dlg d;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    long value = 0;
    TSpinData data(&value, r.min, r.max, r.step);
    TSpinEdit* made = r.circular ? new TCircularSpin(&d.dlg, IDC_LONE)
                                 : new TSpinEdit(&d.dlg, IDC_LONE, 0);
    TSpinEdit& edit = *made;
    edit.SetDataLink(&data, 12);
    EXPECT_EQ(edit.Circular(), r.circular ? 1 : 0);
    // The start is written as text, not through the variable, since stepping begins from what the
    // edit currently shows.
    SetText(edit.Handle(), r.start);
    long got = r.op == '+' ? edit.IncValue()
               : r.op == '-' ? edit.DecValue()
               : r.op == 'M' ? edit.MaxValue()
                             : edit.MinValue();
    EXPECT_EQ(Text(edit.Handle()), r.expect);
    // strtol would stop at the largest signed long for "3500000000", so unsigned rows are read
    // with strtoul and cast to the same bits the edit returns.
    EXPECT_EQ(got, data.bUnsigned ? (long)strtoul(r.expect, 0, 10) : strtol(r.expect, 0, 10));
    // Linking a range with a step gave the edit a button. It goes while the edit can still name
    // it, so the next row starts without a leftover.
    if (edit.GetSpinBut())
      DestroyWindow(edit.GetSpinBut()->Handle());
    delete made;  // unbinds; the edit stays for the next row
  }
}

TEST_F(EditTest, SpinEditWithoutRangeChangesNothing) {
  Dlg d;
  TSpinEdit edit(&d.dlg, IDC_COUNT, 0);
  SetText(edit.Handle(), "42");
  // With no range linked the upward calls answer 1 and the downward calls 0. These are not values
  // taken from the text, which stays "42".
  EXPECT_EQ(edit.IncValue(), 1);
  EXPECT_EQ(edit.DecValue(), 0);
  EXPECT_EQ(edit.MaxValue(), 1);
  EXPECT_EQ(edit.MinValue(), 0);
  EXPECT_EQ(Text(edit.Handle()), "42");
  EXPECT_EQ(edit.GetData(), 0);
  EXPECT_EQ(edit.GetSpinBut(), nullptr);
  EXPECT_EQ(edit.GetLegalChars(), std::string("-0123456789"));
  EXPECT_EQ(edit.Owns(), 1);
}

TEST_F(EditTest, TextConversionReadsLeadingNumber) {
  struct Row {
    const char* text;
    long value;
  } rows[] = {{"  12", 12}, {"-7", -7}, {"+5", 5}, {"12abc", 12}, {"abc", 0}, {"", 0}};
  Dlg d;
  TSpinEdit edit(&d.dlg, IDC_LONE, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // No row expects -99, so a conversion that left the variable untouched would be noticed, also
    // for the texts that read as 0.
    long v = -99;
    char text[16];
    strcpy(text, r.text);
    edit.Str2Value(text, v);
    EXPECT_EQ(v, r.value);
  }
  char out[16];
  EXPECT_STREQ(edit.Value2Str(out, -12), "-12");
}

TEST_F(EditTest, UnsignedRangeAcceptsLargeNumbersAndRefusesTheMinusSign) {
  // A long has 32 bits on Windows, so the variable really holds a negative number with the same
  // bits. The step of -1 below makes the edit read and show it as 4000000000.
  long value = (long)4000000000UL;
  TSpinData data(&value, 0, 100, -1);
  // An entry names the item, its data, the text length and the function that makes the control;
  // the dialog fills in the last field. The entry with id 0 ends the map.
  TControlMap map[] = {{IDC_BIG, &data, 12, &TSpinEdit::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  Dlg d(map);
  TSpinEdit* edit = dynamic_cast<TSpinEdit*>(map[0].control);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Text(edit->Handle()), "4000000000");
  EXPECT_EQ(edit->GetLegalChars(), std::string("0123456789"));
  EXPECT_EQ(edit->GetValue(), (long)4000000000UL);
  EXPECT_TRUE(data.GreaterMax(edit->GetValue()));
  ASSERT_NE(edit->GetSpinBut(), nullptr);
  EXPECT_EQ(edit->GetSpinBut()->Limit(), TSpinBut::LimitUp);

  BeepWatch beeps;
  // The caret goes to the front, where a minus sign would make sense, so the refusal is due to the
  // character and not to its place.
  SendMessageA(edit->Handle(), EM_SETSEL, 0, 0);
  Type(edit->Handle(), '-');
  EXPECT_EQ(Text(edit->Handle()), "4000000000");
  EXPECT_EQ(beeps.Beeps(), 1);

  // The maximum is 100, yet GetData stores the 3000000000 as it stands. The range governs stepping
  // and the button's limits, not text that is already in the edit.
  SetText(edit->Handle(), "3000000000");
  EXPECT_EQ(edit->GetData(), 1);
  EXPECT_EQ((unsigned long)value, 3000000000UL);
}

// --- fixed-point edits ---

TEST_F(EditTest, FloatEditReadsFixedPointText) {
  // Values are whole numbers of the smallest unit: "7" with two decimals is 700. Surplus digits
  // are cut, not rounded, so "12.567" gives 1256. An empty text with two decimals reads as 100,
  // not 0.
  struct Row {
    int decimals;
    const char* text;
    long value;
  } rows[] = {
      {2, "12.5", 1250},  {2, "12.567", 1256},  {2, "7", 700},     {2, "", 100},
      {2, "0.05", 5},     {2, "12.", 1200},     {2, ".5", 50},     {2, "1234.56", 123456},
      {0, "12.0", 12},    {0, "12.9", 12},      {0, "7", 7},       {4, "1.2", 12000},
      {1, "3.14", 31},
  };
  Dlg d;
  TFloatEdit edit(&d.dlg, IDC_PRICE);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.decimals) + " '" + r.text + "'");
    long value = 0;
    // The step of 0 keeps the edit from making a spin button, so relinking it for each row leaves
    // no extra windows.
    TFloatData data(&value, 0, 1000000, 0, r.decimals);
    edit.SetDataLink(&data, 12);
    EXPECT_EQ(edit.Decimals(), r.decimals);
    SetText(edit.Handle(), r.text);
    EXPECT_EQ(edit.GetValue(), r.value);
  }
}

TEST_F(EditTest, FloatEditWritesFixedPointText) {
  // The scale is ten to the power of the decimals. The fraction is padded with zeros, so 5 shows
  // as "0.05". With no decimals a ".0" is still written: 12 shows as "12.0" with scale 1 and reads
  // back as 12.
  struct Row {
    int decimals;
    long value;
    const char* text;
    long scale;
  } rows[] = {
      {2, 1205, "12.05", 100}, {2, 0, "0.00", 100},      {2, 5, "0.05", 100},
      {2, -1250, "-12.50", 100}, {0, 12, "12.0", 1},     {4, 12345, "1.2345", 10000},
      {1, 7, "0.7", 10},       {3, 1000, "1.000", 1000},
  };
  Dlg d;
  TFloatEdit edit(&d.dlg, IDC_PRICE);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.decimals) + " " + std::to_string(r.value));
    long value = r.value;
    TFloatData data(&value, -1000000, 1000000, 0, r.decimals);
    edit.SetDataLink(&data, 12);
    EXPECT_EQ(edit.Scale(), r.scale);
    edit.SetData();
    EXPECT_EQ(Text(edit.Handle()), r.text);
    EXPECT_EQ(edit.GetValue(), r.value) << "reads back what it wrote";
  }
}

TEST_F(EditTest, FloatEditRefusesCharactersThatMakeNoNumber) {
  Dlg d;
  TFloatEdit edit(&d.dlg, IDC_PRICE);
  EXPECT_EQ(edit.Separator(), '.');
  EXPECT_EQ(edit.GetLegalChars(), std::string(".0123456789"));
  SetText(edit.Handle(), "");
  BeepWatch beeps;
  // The digits and the point get through as "12.5"; 'x', '-', '+' and 'e' are refused, which makes
  // the four beeps.
  for (char c : std::string("1x2-.+5e"))
    Type(edit.Handle(), c);
  EXPECT_EQ(Text(edit.Handle()), "12.5");
  EXPECT_EQ(beeps.Beeps(), 4);
  // Unsigned data keeps the separator typeable.
  long value = 0;
  // The negative step selects unsigned data, for which a plain spin edit has a digits-only set.
  // The fixed-point edit must keep its separator in the set even so.
  TFloatData data(&value, 0, 1000, -1, 2);
  edit.SetDataLink(&data, 12);
  EXPECT_EQ(edit.GetLegalChars(), std::string(".0123456789"));
}

TEST_F(EditTest, FloatEditTakesTheUsersDecimalSeparator) {
  struct Row {
    const char* name;
    const char* sDecimal;  // null: value missing
    char separator;
  } rows[] = {{"comma", ",", ','}, {"missing", nullptr, '.'}, {"empty", "", '.'}};
  Dlg d;
  char keyName[64];
  // The process id in the name keeps test runs that overlap from using the same key.
  sprintf(keyName, "Software\\PxTestEdit%lu", GetCurrentProcessId());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A private stand-in for the user's keys, for this process only.
    HKEY root = 0, intl = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, 0, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, 0, &root, 0),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(root, "Control Panel\\International", 0, 0, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, 0, &intl, 0),
              ERROR_SUCCESS);
    if (r.sDecimal)
      RegSetValueExA(intl, "sDecimal", 0, REG_SZ, (const BYTE*)r.sDecimal,
                     (DWORD)strlen(r.sDecimal) + 1);
    // From here on this process sees the private key as HKEY_CURRENT_USER. The edit is constructed
    // inside this span because its constructor takes the separator, and the redirection ends at
    // once so that nothing else reads the substitute.
    LONG overridden = RegOverridePredefKey(HKEY_CURRENT_USER, root);
    TFloatEdit* edit = nullptr;
    if (overridden == ERROR_SUCCESS) {
      edit = new TFloatEdit(&d.dlg, IDC_PRICE);
      RegOverridePredefKey(HKEY_CURRENT_USER, 0);
    }
    // Closing and deleting come before the skip and the assertions, since each of those can leave
    // the function and would strand the keys.
    RegCloseKey(intl);
    RegCloseKey(root);
    // RegDeleteKey refuses a key that still has subkeys, so the innermost goes first.
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(keyName) + "\\Control Panel\\International").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(keyName) + "\\Control Panel").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, keyName);
    if (overridden != ERROR_SUCCESS)
      GTEST_SKIP() << "the user's keys cannot be replaced for one process here";
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Separator(), r.separator);
    EXPECT_EQ(edit->GetLegalChars(), std::string(1, r.separator) + "0123456789");
    long value = 1205;
    TFloatData data(&value, 0, 100000, 0, 2);
    edit->SetDataLink(&data, 12);
    edit->SetData();
    EXPECT_EQ(Text(edit->Handle()), std::string("12") + r.separator + "05");
    SetText(edit->Handle(), "");
    BeepWatch beeps;
    // Whichever of ',' and '.' is not the separator is refused, so every row ends with one beep
    // and a text that reads as 150.
    for (char c : std::string("1,.5"))
      Type(edit->Handle(), c);
    EXPECT_EQ(Text(edit->Handle()), std::string("1") + r.separator + "5");
    EXPECT_EQ(beeps.Beeps(), 1);
    EXPECT_EQ(edit->GetValue(), 150);
    delete edit;  // unbinds; the item stays for the next row
  }
  // Built with no redirection in force, to show that an earlier edit's comma does not carry over
  // to new ones.
  TFloatEdit plain(&d.dlg, IDC_PRICE);
  EXPECT_EQ(plain.GetLegalChars(), std::string(".0123456789"));
}

// --- keyboard ---

TEST_F(EditTest, ArrowKeysStepAndAltOnlyLeavesPlainArrowsToTheEdit) {
  long value = 5;
  TSpinData data(&value, 0, 100, 2);
  TControlMap map[] = {{IDC_COUNT, &data, 6, &TSpinEdit::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  Dlg d(map);
  HWND edit = d.Item(IDC_COUNT);
  EXPECT_EQ(Text(edit), "5");
  SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Text(edit), "7");
  SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Text(edit), "3");
  // Bit 29 of the parameter says that Alt is held down, as it is in a real WM_SYSKEYDOWN.
  SendMessageA(edit, WM_SYSKEYDOWN, VK_UP, 0x20000000);
  EXPECT_EQ(Text(edit), "5");

  // With the switch on, a plain arrow goes through to the edit's own handling, where Down moves
  // the caret from 0 to 1. Alt with the arrow still steps, from 5 to 3.
  TEdit::bSpinAltOnly = 1;
  SendMessageA(edit, EM_SETSEL, 0, 0);
  SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Text(edit), "5");
  EXPECT_EQ(Sel(edit), std::make_pair(1, 1)) << "the caret moved";
  SendMessageA(edit, WM_SYSKEYDOWN, VK_DOWN, 0x20000000);
  EXPECT_EQ(Text(edit), "3");
}

TEST_F(EditTest, SpinEditWithoutButtonLeavesTheKeysAlone) {
  long value = 5;
  TSpinData data(&value, 0, 100, 0);  // step 0: no button
  TControlMap map[] = {{IDC_LONE, &data, 6, &TSpinEdit::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  Dlg d(map);
  TSpinEdit* edit = dynamic_cast<TSpinEdit*>(map[0].control);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetSpinBut(), nullptr);
  EXPECT_EQ(d.Item(IDC_LONE_SPIN), (HWND)0);
  SendMessageA(edit->Handle(), WM_KEYDOWN, VK_UP, 0);
  SendMessageA(edit->Handle(), WM_SYSKEYDOWN, VK_UP, 0x20000000);
  EXPECT_EQ(Text(edit->Handle()), "5");
}

// --- the spin button ---

struct SpinFixture {
  // Building the dialog makes the controls, so the edit can be fetched from the map only in the
  // body. A test asserts that spin is not null before it uses Send or the positions.
  SpinFixture(long min, long max, long step, long start)
      : value(start), data(&value, min, max, step),
        map{{IDC_COUNT, &data, 6, &TSpinEdit::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}},
        d(map) {
    edit = dynamic_cast<TSpinEdit*>(map[0].control);
    spin = edit ? edit->GetSpinBut() : nullptr;
    if (spin) {
      TRect client = spin->ClientRect();
      w = client.Width();
      h = client.Height();
    }
  }
  // The points lie close to the outer edges, so they fall into their halves whatever height the
  // template's font gives the button.
  LPARAM Upper() const { return MAKELPARAM(w / 2, 1); }
  LPARAM Lower() const { return MAKELPARAM(w / 2, h - 2); }
  LPARAM Outside() const { return MAKELPARAM(w / 2, h + 20); }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return SendMessageA(spin->Handle(), msg, wp, lp); }
  std::string Value() const { return Text(edit->Handle()); }
  // The order of these members matters: data points to value, map points to data, and the dialog
  // is built from map. In reverse, the dialog goes first while everything it refers to still
  // exists.
  long value;
  TSpinData data;
  TControlMap map[2];
  Dlg d;
  TSpinEdit* edit = nullptr;
  TSpinBut* spin = nullptr;
  int w = 0, h = 0;
};

TEST_F(EditTest, SpinButtonIsTheTemplatesNextItem) {
  // The template already has an item with the id after the edit's, so the edit takes over that
  // window instead of creating one.
  SpinFixture f(0, 100, 1, 50);
  ASSERT_NE(f.edit, nullptr);
  ASSERT_NE(f.spin, nullptr);
  EXPECT_EQ(f.spin->Handle(), f.d.Item(IDC_COUNT_SPIN));
  EXPECT_EQ(TWin::GetWin(f.d.Item(IDC_COUNT_SPIN)), f.spin);
  EXPECT_EQ(f.spin->IsAutoDelete(), 1);
  EXPECT_EQ(f.spin->HalfHeight(), f.h / 2);
  EXPECT_EQ(f.spin->Limit(), 0);
}

TEST_F(EditTest, SpinEditCreatesAMissingButtonBesideItself) {
  long value = 3;
  // IDC_LONE has no button in the template. The non-zero step makes the edit create one under the
  // next id, directly at its right edge and with its height.
  TSpinData data(&value, 0, 9, 1);
  TControlMap map[] = {{IDC_LONE, &data, 6, &TSpinEdit::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  Dlg d(map);
  TSpinEdit* edit = dynamic_cast<TSpinEdit*>(map[0].control);
  ASSERT_NE(edit, nullptr);
  HWND button = d.Item(IDC_LONE_SPIN);
  ASSERT_TRUE(button);
  ASSERT_NE(edit->GetSpinBut(), nullptr);
  EXPECT_EQ(edit->GetSpinBut()->Handle(), button);
  char cls[32] = "";
  GetClassNameA(button, cls, sizeof cls);
  EXPECT_STREQ(cls, "PxSpinButton");
  RECT er, br;
  GetWindowRect(edit->Handle(), &er);
  GetWindowRect(button, &br);
  EXPECT_EQ(br.left, er.right);
  EXPECT_EQ(br.top, er.top);
  EXPECT_EQ(br.bottom - br.top, er.bottom - er.top);
  EXPECT_EQ(edit->GetSpinBut()->HalfHeight(), (er.bottom - er.top) / 2);
}

TEST_F(EditTest, StepOntoMaxLimitsTheUpArrowAndGreysIt) {
  SpinFixture f(0, 10, 3, 9);
  ASSERT_NE(f.spin, nullptr);
  EXPECT_EQ(f.Value(), "9");
  EXPECT_EQ(f.spin->Limit(), 0);
  InvalidateWatch repaint(f.spin->Handle());
  // Drops what setting up has recorded, because InvalidateWatch does not clear the log itself.
  Calls::Log().clear();
  // 9 + 3 passes the maximum of 10 and ends on it, which is what sets the limit.
  f.spin->OneUp(0);
  EXPECT_EQ(f.Value(), "10");
  EXPECT_EQ(f.spin->Limit(), TSpinBut::LimitUp);
  EXPECT_GE(Calls::Count("invalidate"), 1) << "the button repaints when the edit changes";

  PaintWatch paint;
  EXPECT_EQ(f.spin->Paint(), 1);
  // Each half sets its text colour once, the upper one first, so the positions in the list tell
  // which arrow was greyed.
  ASSERT_EQ(PaintWatch::colours().size(), 2u);
  EXPECT_EQ(PaintWatch::colours()[0], GetSysColor(COLOR_BTNSHADOW)) << "up half";
  EXPECT_EQ(PaintWatch::colours()[1], GetSysColor(COLOR_BTNTEXT)) << "down half";

  // Limited: a further step changes nothing.
  TextWatch texts(f.edit->Handle());
  f.spin->OneUp(0);
  EXPECT_EQ(Calls::Count("text "), 0);
  f.spin->OneDown(0);
  EXPECT_EQ(f.Value(), "7");
  EXPECT_EQ(f.spin->Limit(), 0);
}

TEST_F(EditTest, EqualBoundsLimitBothWaysButTheRightButtonStillSetsTheBound) {
  // The value is minimum and maximum at once, so both arrows are limited and a left press has
  // nothing to start: no capture, no timer, no text. The right button ignores the limits and
  // writes the bound, once for each half.
  SpinFixture f(5, 5, 1, 5);
  ASSERT_NE(f.spin, nullptr);
  EXPECT_EQ(f.spin->Limit(), TSpinBut::LimitBoth);
  TimerWatch timers;
  TextWatch texts(f.edit->Handle());
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.Upper());
  EXPECT_EQ(f.spin->Captured(), 0);
  EXPECT_NE(GetCapture(), f.spin->Handle());
  EXPECT_EQ(Calls::Log(), std::vector<std::string>{});
  f.Send(WM_LBUTTONUP, 0, f.Upper());
  f.Send(WM_RBUTTONDOWN, MK_RBUTTON, f.Upper());
  f.Send(WM_RBUTTONDOWN, MK_RBUTTON, f.Lower());
  EXPECT_EQ(Calls::Log(), (std::vector<std::string>{"text 5", "text 5"}));
}

TEST_F(EditTest, RightButtonSetsTheBoundOfItsHalf) {
  SpinFixture f(-3, 30, 1, 10);
  ASSERT_NE(f.spin, nullptr);
  f.Send(WM_RBUTTONDOWN, MK_RBUTTON, f.Upper());
  EXPECT_EQ(f.Value(), "30");
  EXPECT_EQ(f.spin->Limit(), TSpinBut::LimitUp);
  f.Send(WM_RBUTTONDOWN, MK_RBUTTON, f.Lower());
  EXPECT_EQ(f.Value(), "-3");
  EXPECT_EQ(f.spin->Limit(), TSpinBut::LimitDown);
}

// The press steps at once and starts timer 1 with 400 ms. Its first tick steps, stops it and
// starts timer 2 with 50 ms, which then goes on by itself. The ticks are sent by hand, so the
// steps can be counted exactly.
TEST_F(EditTest, HoldingTheButtonStepsAtOnceThenOnEveryRepeat) {
  SpinFixture f(0, 100, 1, 50);
  ASSERT_NE(f.spin, nullptr);
  TimerWatch timers;
  ASSERT_TRUE(timers.set.Installed() && timers.kill.Installed());
  HWND button = f.spin->Handle();

  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.Upper());
  EXPECT_EQ(f.Value(), "51") << "one step at once";
  EXPECT_EQ(f.spin->Captured(), 1);
  EXPECT_EQ(f.spin->Inside(), 1);
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedUp);
  EXPECT_EQ(GetCapture(), button);
  EXPECT_EQ(Calls::Log(), std::vector<std::string>{"set 1 400"});

  Calls::Log().clear();
  f.Send(WM_TIMER, 1, 0);
  EXPECT_EQ(f.Value(), "52");
  EXPECT_EQ(Calls::Log(), (std::vector<std::string>{"kill 1", "set 2 50"}));
  EXPECT_EQ(f.spin->TimerId(), 2);

  Calls::Log().clear();
  f.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(f.Value(), "53");
  EXPECT_TRUE(Calls::Log().empty()) << "the 50 ms timer keeps running";

  // Out: no stepping, still captured.
  f.Send(WM_MOUSEMOVE, MK_LBUTTON, f.Outside());
  EXPECT_EQ(f.spin->Inside(), 0);
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedNone);
  EXPECT_EQ(f.spin->Captured(), 1);
  // The timer keeps running while the mouse is outside; it is the tick's handler that must see
  // this and not step.
  f.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(f.Value(), "53");

  // Back in: stepping resumes; the lower half steps down.
  f.Send(WM_MOUSEMOVE, MK_LBUTTON, f.Upper());
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedUp);
  f.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(f.Value(), "54");
  f.Send(WM_MOUSEMOVE, MK_LBUTTON, f.Lower());
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedDown);
  f.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(f.Value(), "53");

  Calls::Log().clear();
  f.Send(WM_LBUTTONUP, 0, f.Lower());
  EXPECT_EQ(f.spin->Captured(), 0);
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedNone);
  EXPECT_NE(GetCapture(), button);
  EXPECT_EQ(Calls::Log(), std::vector<std::string>{"kill 2"});
  // A tick may already be waiting in the queue when its timer is killed, so one that arrives after
  // the release must change nothing.
  f.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(f.Value(), "53");
}

TEST_F(EditTest, LosingTheCaptureEndsTheRepeat) {
  SpinFixture f(0, 100, 1, 50);
  ASSERT_NE(f.spin, nullptr);
  TimerWatch timers;
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.Lower());
  EXPECT_EQ(f.Value(), "49");
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedDown);
  Calls::Log().clear();
  // Windows tells the button of the loss before this call returns. No tick has come yet, so it is
  // the first timer that has to be stopped.
  ReleaseCapture();
  EXPECT_EQ(f.spin->Captured(), 0);
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedNone);
  EXPECT_EQ(Calls::Log(), std::vector<std::string>{"kill 1"});
}

TEST_F(EditTest, PressOnALimitedHalfDoesNotStep) {
  SpinFixture f(0, 100, 1, 100);
  ASSERT_NE(f.spin, nullptr);
  ASSERT_EQ(f.spin->Limit(), TSpinBut::LimitUp);
  TimerWatch timers;
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.Upper());
  EXPECT_EQ(f.spin->Pressed(), TSpinBut::PressedNone);
  // Even a tick that does arrive must not step, since the press on the limited half left nothing
  // pressed.
  f.Send(WM_TIMER, 1, 0);
  EXPECT_EQ(f.Value(), "100");
  f.Send(WM_LBUTTONUP, 0, f.Upper());
}

TEST_F(EditTest, SpinButtonPaintsArrowsCentredAndShiftsThePressedOne) {
  SpinFixture f(0, 100, 1, 50);
  ASSERT_NE(f.spin, nullptr);
  int half = f.h / 2;
  // The copied picture is 9 wide, but the centring counts 10. In a button 16 wide the arrow starts
  // at (16 - 10) >> 1 = 3. The height is centred within one half, and the lower arrow adds that
  // half to it.
  int x0 = (f.w - 10) >> 1, y0 = (half - 6) >> 1;
  {
    // The block ends this watch before the next one is made, so the calls are not recorded through
    // two hooks at once.
    PaintWatch paint;
    EXPECT_EQ(f.spin->Paint(), 1);
    ASSERT_EQ(PaintWatch::blits().size(), 2u);
    auto& b = PaintWatch::blits();
    EXPECT_EQ(b[0].x, x0);
    EXPECT_EQ(b[0].y, y0);
    EXPECT_EQ(b[0].w, 9);
    EXPECT_EQ(b[0].h, 6);
    EXPECT_EQ(b[0].rop, (DWORD)SRCCOPY);
    EXPECT_EQ(b[1].x, x0);
    EXPECT_EQ(b[1].y, half + y0);
    EXPECT_EQ(PaintWatch::colours(),
              (std::vector<COLORREF>{GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNTEXT)}));
  }
  TimerWatch timers;
  f.Send(WM_LBUTTONDOWN, MK_LBUTTON, f.Upper());
  {
    PaintWatch paint;
    f.spin->Paint();
    ASSERT_EQ(PaintWatch::blits().size(), 2u);
    // The pressed arrow moves one pixel right and down; the other must stay where it was.
    EXPECT_EQ(PaintWatch::blits()[0].x, x0 + 1);
    EXPECT_EQ(PaintWatch::blits()[0].y, y0 + 1);
    EXPECT_EQ(PaintWatch::blits()[1].x, x0);
  }
  // Gives the capture back before the fixture destroys the button, and while the timer calls are
  // still caught.
  f.Send(WM_LBUTTONUP, 0, f.Upper());
}

TEST_F(EditTest, DisablingTheEditDisablesAndGreysItsButton) {
  SpinFixture f(0, 100, 1, 50);
  ASSERT_NE(f.spin, nullptr);
  // EnableWindow notifies the edit before it returns, so the button's state can be checked right
  // away without running a message loop.
  EnableWindow(f.edit->Handle(), FALSE);
  EXPECT_FALSE(IsWindowEnabled(f.spin->Handle()));
  EXPECT_EQ(f.spin->IsEnabledState(), 0);
  {
    PaintWatch paint;
    f.spin->Paint();
    EXPECT_EQ(PaintWatch::colours(),
              (std::vector<COLORREF>{GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)}));
  }
  EnableWindow(f.edit->Handle(), TRUE);
  EXPECT_TRUE(IsWindowEnabled(f.spin->Handle()));
  EXPECT_EQ(f.spin->IsEnabledState(), 1);
}

// --- through a dialog's control map ---

TEST_F(EditTest, ControlMapShowsVariablesAndReportsOnlyChanges) {
  char name[16] = "Alice";
  long count = 4, price = 1999;
  TSpinData countData(&count, 0, 10, 1);
  TFloatData priceData(&price, 0, 100000, 25, 2);
  char notes[64] = "one\r\ntwo";
  // The lengths leave room for the terminator: 15 for a name of 16 bytes, 63 for notes of 64.
  TControlMap map[] = {
      {IDC_NAME, name, 15, &TEdit::New, nullptr},
      {IDC_NOTES, notes, 63, &TMultiEdit::New, nullptr},
      {IDC_COUNT, &countData, 6, &TSpinEdit::New, nullptr},
      {IDC_PRICE, &priceData, 10, &TFloatEdit::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  Dlg d(map);
  ASSERT_TRUE(d.H());
  EXPECT_EQ(Text(d.Item(IDC_NAME)), "Alice");
  EXPECT_EQ(Text(d.Item(IDC_NOTES)), "one\r\ntwo");
  EXPECT_EQ(Text(d.Item(IDC_COUNT)), "4");
  EXPECT_EQ(Text(d.Item(IDC_PRICE)), "19.99");
  EXPECT_NE(dynamic_cast<TMultiEdit*>(map[1].control), nullptr);
  EXPECT_NE(dynamic_cast<TFloatEdit*>(map[3].control), nullptr);
  EXPECT_EQ(map[2].control->Owns(), 1);

  // Nothing was edited, so each control must read back exactly what it showed, the 19.99 included.
  // A conversion that lost a digit would set the flag here.
  d.dlg.GetData();
  EXPECT_EQ(d.dlg.Modified(), 0);

  SetText(d.Item(IDC_COUNT), "7");
  d.dlg.GetData();
  EXPECT_EQ(d.dlg.Modified(), 1);
  EXPECT_EQ(count, 7);
  EXPECT_STREQ(name, "Alice");
  EXPECT_EQ(price, 1999);

  // Cleared by hand so that the flag checked next can come from the price alone: "20.5" is read as
  // 2050.
  d.dlg.Modified(0);
  SetText(d.Item(IDC_PRICE), "20.5");
  d.dlg.GetData();
  EXPECT_EQ(d.dlg.Modified(), 1);
  EXPECT_EQ(price, 2050);
}

TEST_F(EditTest, ModalOkReadsTheEditsAndTheRangeHolds) {
  char name[16] = "Alice";
  long count = 9, price = 1250;
  TSpinData countData(&count, 0, 10, 3);
  TFloatData priceData(&price, 0, 100000, 25, 2);
  TControlMap map[] = {
      {IDC_NAME, name, 15, &TEdit::New, nullptr},
      {IDC_COUNT, &countData, 6, &TSpinEdit::New, nullptr},
      {IDC_PRICE, &priceData, 10, &TFloatEdit::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  std::vector<std::string> shown;
  int beeps = 0;
  // The script runs while the modal dialog is up. It notes the texts first, before its own steps
  // change them.
  TScriptDlg dlg(IDD_EDITS, map, [&](TScriptDlg& self) {
    shown = {Text(self.Item(IDC_NAME)), Text(self.Item(IDC_COUNT)), Text(self.Item(IDC_PRICE))};
    HWND countEdit = self.Item(IDC_COUNT);
    // The first key takes 9 to 10, the end of the range; the other two must leave it there.
    for (int i = 0; i < 3; i++)
      SendMessageA(countEdit, WM_KEYDOWN, VK_UP, 0);
    HWND priceEdit = self.Item(IDC_PRICE);
    SetWindowTextA(priceEdit, "");
    BeepWatch watch;
    // '-' and 'a' are refused, which leaves "3.75", stored as 375. The count is copied out because
    // the watch ends with the script.
    for (char c : std::string("3-a.75"))
      Type(priceEdit, c);
    beeps = watch.Beeps();
    SetWindowTextA(self.Item(IDC_NAME), "Bob");
    // Posted, not sent, so OK is handled after the script has returned and not in the middle of
    // it.
    PostMessageA(self.Handle(), WM_COMMAND, IDOK, 0);
  });
  LoopGuard guard(20000);
  EXPECT_EQ(dlg.Run(), IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{"Alice", "9", "12.50"}));
  EXPECT_EQ(count, 10) << "stepping stops at the range's end";
  EXPECT_EQ(price, 375);
  EXPECT_EQ(beeps, 2) << "minus and letter refused";
  EXPECT_STREQ(name, "Bob");
}

TEST_F(EditTest, ModalCancelLeavesTheVariables) {
  char name[16] = "Alice";
  long count = 9;
  TSpinData countData(&count, 0, 10, 3);
  TControlMap map[] = {
      {IDC_NAME, name, 15, &TEdit::New, nullptr},
      {IDC_COUNT, &countData, 6, &TSpinEdit::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
  TScriptDlg dlg(IDD_EDITS, map, [&](TScriptDlg& self) {
    // The edit now shows 6 and the name "Bob", so the controls differ from the variables when
    // Cancel comes. Only that makes the unchanged 9 and "Alice" below meaningful.
    SendMessageA(self.Item(IDC_COUNT), WM_KEYDOWN, VK_DOWN, 0);
    SetWindowTextA(self.Item(IDC_NAME), "Bob");
    PostMessageA(self.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(20000);
  EXPECT_EQ(dlg.Run(), IDCANCEL);
  EXPECT_EQ(count, 9);
  EXPECT_STREQ(name, "Alice");
}

// --- graphics objects ---

TEST_F(EditTest, SpinButtonsReleaseTheirGraphicsObjects) {
  long value = 3;
  TSpinData data(&value, 0, 9, 1);
  Dlg d;
  TSpinEdit edit(&d.dlg, IDC_LONE, 0);
  // The edit lives outside and the lambda covers a button's whole life: made by the link, painted,
  // destroyed. Painting is included because that is when drawing objects come into use.
  ExpectGdiReleased([&] {
    edit.SetDataLink(&data, 6);
    TSpinBut* spin = edit.GetSpinBut();
    if (!spin)
      return false;
    spin->Paint();
    DestroyWindow(spin->Handle());  // deletes the button
    // The edit must have dropped its pointer by now, since the button object is gone along with
    // its window.
    return edit.GetSpinBut() == nullptr;
  });
}

}  // namespace
