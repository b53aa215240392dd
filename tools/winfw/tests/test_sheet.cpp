// Property sheets over the common controls' sheet, driven from another
// thread as an operator would: the sheet opens on the page asked for, a
// page whose field fails its check keeps the sheet, OK applies the shown
// pages and Cancel none.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>
#include <vector>

#include "test_sheet_res.h"
#include "winfw.h"

namespace {

// Runs a two-page sheet modally while a second thread finds its window by caption and works it
// through messages. The pages carry their fields through DoDataExchange, and the number page also
// checks the range 1 to 99 and counts its OnApply calls. The test thread sits in DoModal
// meanwhile, so results pass through captured locals that are read after the thread is joined. The
// same sheet is then run again and cancelled, and a sheet without pages is tried last.
class TNumberPage : public CPropertyPage {
 public:
  TNumberPage() : CPropertyPage(IDD_NUMBER_PAGE) {}
  BOOL OnApply() override {
    ++applied;
    return TRUE;
  }
  int m_number = 5;
  int applied = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_PAGE_NUMBER, m_number);
    DDV_MinMaxInt(dx, m_number, 1, 99);
  }
};

class TCheckPage : public CPropertyPage {
 public:
  TCheckPage() : CPropertyPage(IDD_CHECK_PAGE) {}
  int m_check = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, IDC_PAGE_CHECK, m_check); }
};

// Polls every 50 ms and gives up with null after 20 seconds. The unsigned tick difference stays
// right even when GetTickCount wraps.
HWND WaitForTopWindow(const char* caption) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50)) {
    // "#32770" is the window class of Windows dialogs, which both the sheet and a message box
    // have.
    HWND wnd = FindWindowA("#32770", caption);
    if (wnd && IsWindowVisible(wnd)) return wnd;
  }
  return nullptr;
}

HWND CurrentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

TEST(PropertySheet, OpensOnItsPageAndAppliesOnOk) {
  CWinApp app("WinfwSheetTest");
  TNumberPage number;
  TCheckPage check;
  // The last argument is the zero-based first page, so the sheet opens on the check page, added
  // second.
  CPropertySheet sheet("Sheet test", nullptr, 1);
  sheet.AddPage(&number);
  sheet.AddPage(&check);
  std::vector<std::string> seen;
  int boxes = 0;
  std::thread operatorThread([&] {
    HWND wnd = WaitForTopWindow("Sheet test");
    if (!wnd) return;
    HWND page = CurrentPage(wnd);
    seen.push_back(GetDlgItem(page, IDC_PAGE_CHECK) ? "check page" : "other page");
    CheckDlgButton(page, IDC_PAGE_CHECK, BST_CHECKED);
    SendMessageA(wnd, PSM_SETCURSEL, 0, 0);
    // Changing the selection changes the page window, so the handle has to be fetched again.
    page = CurrentPage(wnd);
    char text[32] = "";
    GetDlgItemTextA(page, IDC_PAGE_NUMBER, text, sizeof text);
    seen.push_back(text);
    // Out of range: OK is refused with a box, the sheet stays.
    SetDlgItemTextA(page, IDC_PAGE_NUMBER, "100");
    // Posted, not sent: the refusal opens a modal box, and a sent press would hold this thread
    // until somebody closed it.
    PostMessageA(wnd, PSM_PRESSBUTTON, PSBTN_OK, 0);
    if (HWND box = WaitForTopWindow("WinfwSheetTest")) {
      ++boxes;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      while (IsWindow(box)) Sleep(20);
    }
    SetDlgItemTextA(page, IDC_PAGE_NUMBER, "42");
    PostMessageA(wnd, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(IDOK, sheet.DoModal());
  // The join must come before the checks, since the thread writes seen and boxes without a lock.
  operatorThread.join();
  EXPECT_EQ((std::vector<std::string>{"check page", "5"}), seen);
  EXPECT_EQ(1, boxes);
  EXPECT_EQ(42, number.m_number);
  EXPECT_EQ(1, check.m_check);
  EXPECT_EQ(1, number.applied);
  EXPECT_EQ(nullptr, sheet.m_hWnd);

  std::thread cancelling([&] {
    if (HWND wnd = WaitForTopWindow("Sheet test")) PostMessageA(wnd, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  sheet.SetActivePage(0);
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  cancelling.join();
  // Still 1 from the first run: Cancel did not reach OnApply.
  EXPECT_EQ(1, number.applied);

  CPropertySheet empty("Empty");
  EXPECT_EQ(-1, empty.DoModal());
}

}  // namespace
