// Device contexts: what the object deletes and what it leaves; the font
// dialog's start and answer; a printer's context from a name.
#include <gtest/gtest.h>
#include <windows.h>

#include "pxtest_answer.h"
#include "winfw.h"

namespace {

TEST(DeviceContext, DeletesOnlyWhatItMade) {
  HDC screen = GetDC(nullptr);
  {
    CDC borrowed;
    ASSERT_TRUE(borrowed.Attach(screen));
    EXPECT_FALSE(borrowed.Attach(screen)) << "one context at a time";
    TEXTMETRICA metrics = {};
    EXPECT_TRUE(borrowed.GetTextMetrics(&metrics));
    EXPECT_GT(metrics.tmHeight, 0);
  }
  // Still usable: the attached context was not deleted.
  EXPECT_GT(GetDeviceCaps(screen, LOGPIXELSY), 0);
  ReleaseDC(nullptr, screen);

  CDC made;
  ASSERT_TRUE(made.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
  HDC dc = made.m_hDC;
  EXPECT_GT(made.GetDeviceCaps(HORZRES), 0);
  EXPECT_TRUE(made.DeleteDC());
  EXPECT_EQ(nullptr, made.m_hDC);
  EXPECT_FALSE(made.DeleteDC());
  (void)dc;
}

TEST(DeviceContext, AWindowsContextIsReleasedWithTheObject) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "gdi test"));
  {
    CClientDC dc(&frame);
    ASSERT_NE(nullptr, dc.m_hDC);
    EXPECT_TRUE(dc.TextOut(0, 0, "x", 1));
  }
  frame.DestroyWindow();
}

// The dialog starts from the description and its colour and answers with
// what was chosen.
TEST(FontDialog, StartsFromTheFontGiven) {
  LOGFONTA start = {};
  GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof start, &start);
  CFontDialog dialog(&start, CF_SCREENFONTS | CF_EFFECTS);
  dialog.m_cf.rgbColors = RGB(0, 0, 128);
  EXPECT_TRUE(dialog.m_cf.Flags & CF_INITTOLOGFONTSTRUCT);
  {
    DialogAnswerer answers({{IDOK}}, IDCANCEL, "Font", {nullptr, 60000});
    EXPECT_EQ(IDOK, dialog.DoModal());
  }
  LOGFONTA chosen;
  dialog.GetCurrentFont(&chosen);
  EXPECT_NE('\0', chosen.lfFaceName[0]);
  EXPECT_EQ(RGB(0, 0, 128), dialog.GetColor());
  DialogAnswerer cancel({{IDCANCEL}}, IDCANCEL, "Font", {nullptr, 60000});
  EXPECT_EQ(IDCANCEL, CFontDialog(&start).DoModal());
}

TEST(PrintDialog, CancelledLeavesNoPrinter) {
  CPrintDialog dialog(FALSE);
  DialogAnswerer answers({{IDCANCEL}}, IDCANCEL, "Print", {nullptr, 60000});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(nullptr, dialog.GetPrinterDC());
  EXPECT_EQ(DMORIENT_PORTRAIT, dialog.GetOrientation());
}

}  // namespace
