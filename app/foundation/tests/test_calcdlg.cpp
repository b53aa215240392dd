// The number converter: the four edits show one value and follow the one
// being typed in, the focus and buttons follow how it was opened, Apply
// stores what the user made, and the dialog keeps its place.
#include <gtest/gtest.h>

#include <string>

#include "calcdlg.h"
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_wait.h"

namespace {

// Steps are queued with Then before Run is called. The last step of a script posts IDOK or
// IDCANCEL, and Run returns the command that ended the dialog.
typedef TScripted<TCalcDlg> TCalc;

struct TShown {
  std::string decimal, hex, binary, ascii;
};

TShown Shown(HWND dlg) {
  return {ItemText(dlg, IDC_CALC_DECIMAL), ItemText(dlg, IDC_CALC_HEX), ItemText(dlg, IDC_CALC_BINARY),
          ItemText(dlg, IDC_CALC_ASCII)};
}

class CalcDlg : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The dialog's place outlives the dialog, as KeepsItsPlace relies on, so it is put back to
    // centred before each test and no test inherits a moved window.
    SetCalcDlgPos(TDialog::CentreOnScreen, TDialog::CentreOnScreen);
  }
};

}  // namespace

TEST_F(CalcDlg, OpensOnTheValueInEveryNotation) {
  // Hex has four digits up to 16 bits and eight beyond: 70000 is 0x11170 and shows as h'00011170.
  // Binary comes in groups of four without leading zero groups, so 300, which is 0x012C, shows
  // three groups.
  struct {
    DWORD value;
    int format;
    // Nonzero enables the OK button and labels the other one Cancel; with 0, OK is disabled and
    // the other reads Close.
    int apply;
    // QV_CALC_NONE puts the focus in the decimal edit as QV_CALC_DECIMAL does, but leaves the four
    // edits empty although the value is 0.
    int focus;
    TShown shown;
  } cases[] = {
      {255, QV_CALC_HEX, 1, IDC_CALC_HEX, {"255", "h'00FF", "1111 1111", ""}},
      {300, QV_CALC_DECIMAL, 1, IDC_CALC_DECIMAL, {"300", "h'012C", "0001 0010 1100", ""}},
      {70000, QV_CALC_DECIMAL, 1, IDC_CALC_DECIMAL, {"70000", "h'00011170", "0001 0001 0001 0111 0000", ""}},
      {0x41, QV_CALC_CHARS, 0, IDC_CALC_ASCII, {"65", "h'0041", "0100 0001", "A"}},
      {0, QV_CALC_DECIMAL, 1, IDC_CALC_DECIMAL, {"0", "h'0000", "0000", ""}},
      {0, QV_CALC_NONE, 0, IDC_CALC_DECIMAL, {"", "", "", ""}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.value);
    DWORD value = c.value;
    TCalc dlg(nullptr, &value, c.format, c.apply);
    dlg.Then([&] {
      HWND wnd = dlg.Handle();
      EXPECT_EQ("Tellarc - Hex convert", WindowText(wnd));
      TShown shown = Shown(wnd);
      EXPECT_EQ(c.shown.decimal, shown.decimal);
      EXPECT_EQ(c.shown.hex, shown.hex);
      EXPECT_EQ(c.shown.binary, shown.binary);
      // In the hex and decimal rows the empty character text is just a filler and is not compared.
      if (c.format == QV_CALC_CHARS || c.format == QV_CALC_NONE) EXPECT_EQ(c.shown.ascii, shown.ascii);
      EXPECT_EQ(GetDlgItem(wnd, c.focus), GetFocus());
      EXPECT_EQ(c.apply ? "Cancel" : "Close", ItemText(wnd, IDCANCEL));
      EXPECT_EQ(c.apply != 0, IsWindowEnabled(GetDlgItem(wnd, IDOK)) != 0);
      // Posted, not sent, so this step returns before the dialog handles the command and closes.
      PostMessageA(wnd, WM_COMMAND, IDCANCEL, 0);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(IDCANCEL, dlg.Run());
    // Cancel must leave the caller's variable as it was.
    EXPECT_EQ(c.value, value);
  }
}

TEST_F(CalcDlg, TypingInOneEditSetsTheOthersAndApplyStoresIt) {
  // A bare h' counts as 0, and one bad digit makes the whole text 0: 0x1G does not give 1. The
  // prefix and digits may be in either case, so H'1a is 16 + 10 = 26. Characters fill from the
  // high byte: A is 0x41 and B is 0x42, giving 0x4142 or 16706.
  struct {
    int edit;
    const char* typed;
    DWORD value;
    const char* decimal;  // empty texts are not compared
    const char* hex;
    const char* binary;
  } cases[] = {
      {IDC_CALC_HEX, "h'", 0, "0", "", "0000"},
      {IDC_CALC_HEX, "H'1a", 26, "26", "", "0001 1010"},
      {IDC_CALC_HEX, "0x1G", 0, "0", "", "0000"},
      {IDC_CALC_DECIMAL, "70000", 70000, "", "h'00011170", "0001 0001 0001 0111 0000"},
      {IDC_CALC_BINARY, "1 0000 0001", 257, "257", "h'0101", ""},
      {IDC_CALC_ASCII, "AB", 0x4142, "16706", "h'4142", "0100 0001 0100 0010"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Differs from the results in the table, so an Apply that stored nothing would show.
    DWORD value = 12345;
    TCalc dlg(nullptr, &value, QV_CALC_DECIMAL, 1);
    dlg.Then([&] {
      HWND wnd = dlg.Handle();
      // The other edits must have followed by the time this call returns, because they are read
      // straight after it.
      SetDlgItemTextA(wnd, c.edit, c.typed);
      TShown shown = Shown(wnd);
      if (*c.decimal) {
        EXPECT_EQ(c.decimal, shown.decimal);
      }
      if (*c.hex) {
        EXPECT_EQ(c.hex, shown.hex);
      }
      if (*c.binary) {
        EXPECT_EQ(c.binary, shown.binary);
      }
      EXPECT_EQ(c.typed, ItemText(wnd, c.edit)) << "the edit typed in is left as typed";
      PostMessageA(wnd, WM_COMMAND, IDOK, 0);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(IDOK, dlg.Run());
    EXPECT_EQ(c.value, value);
  }
}

// Zero bytes show as blanks among the characters: applying without a
// change must not read them back as blanks.
TEST_F(CalcDlg, ApplyWithoutAChangeKeepsTheValue) {
  // The leading zero byte is not shown and the inner one becomes a blank. Reading the text "A B"
  // back would store 0x412042 instead.
  DWORD value = 0x00410042;
  TCalc dlg(nullptr, &value, QV_CALC_CHARS, 1);
  dlg.Then([&] {
    EXPECT_EQ("A B", ItemText(dlg.Handle(), IDC_CALC_ASCII));
    PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, dlg.Run());
  EXPECT_EQ(0x00410042u, value);
}

TEST_F(CalcDlg, KeepsItsPlace) {
  DWORD value = 1;
  RECT placed = {};
  {
    // The inner scope destroys the first dialog before its stored place is read and the second one
    // is opened.
    TCalc dlg(nullptr, &value, QV_CALC_DECIMAL, 1);
    dlg.Then([&] { SetWindowPos(dlg.Handle(), nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER); })
        .Then([&] {
          // The rectangle is taken while the window still exists, and the checks use it in place
          // of 37 and 41, so they hold wherever the system really put the window.
          GetWindowRect(dlg.Handle(), &placed);
          PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
        });
    LoopGuard guard(60000);
    dlg.Run();
  }
  int x = 0, y = 0;
  // The place is kept as the window's top left corner in screen coordinates, and closing with
  // Cancel stores it too.
  GetCalcDlgPos(x, y);
  EXPECT_EQ(placed.left, x);
  EXPECT_EQ(placed.top, y);
  TCalc again(nullptr, &value, QV_CALC_DECIMAL, 1);
  again.Then([&] {
    RECT now;
    GetWindowRect(again.Handle(), &now);
    EXPECT_EQ(placed.left, now.left);
    EXPECT_EQ(placed.top, now.top);
    PostMessageA(again.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  again.Run();
}
