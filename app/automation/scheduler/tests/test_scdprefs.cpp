// The scheduler's preference pages: each radio group stores the index of
// its checked button, so the buttons must stand in the order of the
// stored codes the scheduler acts on.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pxedit.h"
#include "pxtest_app.h"

namespace {

INT_PTR CALLBACK Plain(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

struct CodeCase {
  const char* page;
  int group;
  int code;
  const char* word;  // a word of the button that stands for the code
};

TEST(ScdPrefs, TheRadioButtonsStandInTheOrderOfTheStoredCodes) {
  TTestApp app;
  TSpinBut::Register();
  const CodeCase cases[] = {
      // Show: 0 never, 1 as in the previous session, 2 always.
      {"SCDGENDLG", 1488, 0, "Never"},
      {"SCDGENDLG", 1488, 1, "last time"},
      {"SCDGENDLG", 1488, 2, "Always"},
      // History: 0 a number of items, 1 a number of days, 2 all, 3 none.
      {"SCDGENDLG", 1492, 0, "items"},
      {"SCDGENDLG", 1492, 1, "days"},
      {"SCDGENDLG", 1492, 2, "Yes"},
      {"SCDGENDLG", 1492, 3, "N&o"},
      // Missed: 0 cancel, 1 transmit, 2 mark and confirm, 3 ask.
      {"SCDTRNSDLG", 1497, 0, "Cancel"},
      {"SCDTRNSDLG", 1497, 1, "Transmit"},
      {"SCDTRNSDLG", 1497, 2, "Mark"},
      {"SCDTRNSDLG", 1497, 3, "Ask"},
      // Time: 0 cancel, 1 ignore, 2 ask.
      {"SCDTRNSDLG", 1502, 0, "Ca&ncel"},
      {"SCDTRNSDLG", 1502, 1, "Ignore"},
      {"SCDTRNSDLG", 1502, 2, "k for confirmation"},
  };
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  for (const CodeCase& c : cases) {
    HWND page = CreateDialogParamA(GetModuleHandleA(nullptr), c.page, owner, Plain, 0);
    ASSERT_TRUE(page) << c.page;
    char text[128] = "";
    GetDlgItemTextA(page, c.group + 1 + c.code, text, sizeof text);
    EXPECT_NE(std::string::npos, std::string(text).find(c.word)) << c.page << " group " << c.group << " code "
                                                                  << c.code << ": \"" << text << "\"";
    DestroyWindow(page);
  }
  DestroyWindow(owner);
}

}  // namespace
