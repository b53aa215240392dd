// Printing through the printer contexts to the test queue, whose jobs land
// in a file (TELLARC_TEST_PRINTOUT, set up by the test runner), and the
// abort and print dialogs.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "pxprint.h"
#include "pxtest_peer.h"

namespace {

const char* const kQueue = "TellarcFile";

// The capture file as Wine sees it, or empty without the test queue.
std::string CapturePath() {
  const char* unixPath = getenv("TELLARC_TEST_PRINTOUT");
  if (!unixPath || !*unixPath)
    return std::string();
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path)
    if (c == '/')
      c = '\\';
  return path;
}

std::string ReadFileText(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
      text.append(buffer, n);
    fclose(f);
  }
  return text;
}

int Count(const std::string& text, const char* what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// Waits until the queue has written a whole job carrying the title.
std::string WaitForJob(const std::string& path, const char* title, DWORD ms = 60000) {
  std::string text;
  std::string marker = std::string("%%Title: ") + title;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    text = ReadFileText(path);
    if (text.find(marker) != std::string::npos && text.find("%%EOF") != std::string::npos)
      return text;
    Sleep(50);
  }
  return text;
}

// Counts how the library ends print jobs, passing the calls on.
struct JobEnds {
  static int& Aborts() {
    static int n;
    return n;
  }
  static int& Ends() {
    static int n;
    return n;
  }
  static int WINAPI AbortDoc_(HDC dc) {
    ++Aborts();
    return self->abortHook.Original()(dc);
  }
  static int WINAPI EndDoc_(HDC dc) {
    ++Ends();
    return self->endHook.Original()(dc);
  }
  JobEnds()
      : abortHook("gdi32.dll", "AbortDoc", &AbortDoc_), endHook("gdi32.dll", "EndDoc", &EndDoc_) {
    Aborts() = Ends() = 0;
    self = this;
  }
  ~JobEnds() { self = nullptr; }
  static JobEnds* self;
  ImportHook<int(WINAPI*)(HDC)> abortHook;
  ImportHook<int(WINAPI*)(HDC)> endHook;
};
JobEnds* JobEnds::self = nullptr;

class CountingLinePrinter : public TLinePrinterDC {
public:
  using TLinePrinterDC::TLinePrinterDC;
  void PageChange() override { ++pageChanges; }
  int pageChanges = 0;
};

class PrintTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    capture = CapturePath();
    if (capture.empty()) PX_SKIP_WITHOUT_PEER("no test print queue (TELLARC_TEST_PRINTOUT unset)");
    DeleteFileA(capture.c_str());
  }
  std::string capture;
};

TEST_F(PrintTest, NamedPrinterOwnsItsContextAndPrintsPages) {
  struct Pages : TPrinterDC {
    Pages() : TPrinterDC(kQueue) {}
    void PageChange() override { ++changes; }
    int changes = 0;
  } dc;
  ASSERT_TRUE(dc.Handle()) << "no context for the queue " << kQueue;
  EXPECT_EQ(1, dc.bOwnDC);
  ASSERT_GT(dc.StartDocA("pxprint pages"), 0);
  ASSERT_GT(dc.StartPage(), 0);
  dc.TextOutA(TPoint(100, 100), "first page");
  EXPECT_GT(dc.NewPage(), 0);
  EXPECT_EQ(1, dc.changes);
  dc.TextOutA(TPoint(100, 100), "second page");
  EXPECT_GT(dc.EndPage(), 0);
  EXPECT_GT(dc.EndAll(), 0);
  std::string out = WaitForJob(capture, "pxprint pages");
  ASSERT_NE(std::string::npos, out.find("%%EOF")) << "no job captured:\n" << out.substr(0, 2000);
  EXPECT_EQ(2, Count(out, "%%Page: ")) << out.substr(0, 4000);
}

TEST_F(PrintTest, DefaultPrinterIsTheQueue) {
  TPrinterDC dc;
  ASSERT_TRUE(dc.Handle());
  char name[TInfoDC::PrinterTextSize], driver[TInfoDC::PrinterTextSize],
      port[TInfoDC::PrinterTextSize];
  ASSERT_TRUE(TInfoDC::LookupPrinter(0, 0, name, driver, port));
  EXPECT_STREQ(kQueue, name);
}

TEST_F(PrintTest, LinePrinterBreaksPagesAtTheEndAndAtFormFeeds) {
  CountingLinePrinter lp(kQueue);
  ASSERT_TRUE(lp.Handle());
  TEXTMETRICA tm;
  ASSERT_TRUE(lp.TextMetrics(tm));
  EXPECT_EQ(tm.tmHeight + tm.tmExternalLeading, lp.cyLine);
  ASSERT_GT(lp.cyLine, 0);
  // Whole lines of the page's height, in the default mapping.
  EXPECT_EQ(lp.GetCaps(VERTRES) / lp.cyLine, lp.nLinesPerPage);
  ASSERT_GT(lp.nLinesPerPage, 5);

  ASSERT_GT(lp.StartDocA("pxprint lines"), 0);
  ASSERT_GT(lp.StartPage(), 0);
  char line[32];
  for (int i = 0; i < lp.nLinesPerPage; ++i) {
    snprintf(line, sizeof line, "line %d", i + 1);
    lp.OutLine(line);
  }
  EXPECT_EQ(0, lp.pageChanges) << "a full page is not broken before the next line";
  EXPECT_EQ(lp.nLinesPerPage, lp.iLine);
  lp.OutLine("first of page two");
  EXPECT_EQ(1, lp.pageChanges);
  EXPECT_EQ(1, lp.iLine);
  lp.OutLine("second of page two");
  // A form feed only starts a page: the rest of its text is not printed.
  lp.OutLine("\fnot printed");
  EXPECT_EQ(2, lp.pageChanges);
  EXPECT_EQ(0, lp.iLine);
  lp.OutLine("top of page three", 6);
  EXPECT_EQ(1, lp.iLine);
  EXPECT_GT(lp.EndPage(), 0);
  EXPECT_GT(lp.EndAll(), 0);

  std::string out = WaitForJob(capture, "pxprint lines");
  ASSERT_NE(std::string::npos, out.find("%%EOF")) << "no job captured:\n" << out.substr(0, 2000);
  EXPECT_EQ(3, Count(out, "%%Page: ")) << out.substr(0, 4000);
}

TEST_F(PrintTest, AbortButtonStopsTheJob) {
  TWin owner("PxPrintOwner", nullptr, 0);
  ASSERT_TRUE(owner.Create());
  Own(owner.Handle());
  TPrinterDC dc(kQueue);
  ASSERT_TRUE(dc.Handle());
  ASSERT_GT(dc.RunAbortDlg(&owner), 0);
  TPrintAbortDlg* dlg = TPrinterDC::GetAbortDlg();
  ASSERT_TRUE(dlg && dlg->Handle()) << "the application's PRINTABORTDLG was not shown";
  EXPECT_EQ(&dc, dlg->pPrinter);
  EXPECT_FALSE(IsWindowEnabled(owner.Handle())) << "the owner is disabled while printing";
  EXPECT_FALSE(TPrinterDC::Aborted());

  ASSERT_GT(dc.StartDocA("pxprint aborted"), 0);
  ASSERT_GT(dc.StartPage(), 0);
  // Nothing asked yet: the procedure keeps the job going.
  EXPECT_TRUE(TPrinterDC::ThePrintAbortProc(dc.Handle(), 0));
  // The user presses the abort button; the procedure sees it while spooling.
  PostMessageA(GetDlgItem(dlg->Handle(), IDCANCEL), BM_CLICK, 0, 0);
  BOOL goOn = TRUE;
  DWORD start = GetTickCount();
  while (goOn && GetTickCount() - start < 20000) {
    goOn = TPrinterDC::ThePrintAbortProc(dc.Handle(), 0);
    if (goOn)
      MsgWaitForMultipleObjects(0, 0, FALSE, 20, QS_ALLINPUT);
  }
  EXPECT_FALSE(goOn);
  EXPECT_TRUE(TPrinterDC::Aborted());
  EXPECT_EQ(nullptr, TPrinterDC::GetAbortDlg());
  EXPECT_TRUE(IsWindowEnabled(owner.Handle())) << "the owner is enabled again";
  // Aborted: EndAll cancels the job instead of ending it. (Wine's PostScript
  // driver answers the cancel with 0 and keeps the job, which the test then
  // ends itself.)
  JobEnds ends;
  dc.EndAll();
  EXPECT_EQ(1, JobEnds::Aborts());
  EXPECT_EQ(0, JobEnds::Ends());
  dc.EndDoc();
}

TEST_F(PrintTest, PrinterContextDestroysItsAbortDialog) {
  TWin owner("PxPrintOwner2", nullptr, 0);
  ASSERT_TRUE(owner.Create());
  Own(owner.Handle());
  HWND dlgWnd = 0;
  {
    TPrinterDC dc(kQueue);
    ASSERT_TRUE(dc.Handle());
    dc.RunAbortDlg(&owner);
    ASSERT_TRUE(TPrinterDC::GetAbortDlg());
    dlgWnd = TPrinterDC::GetAbortDlg()->Handle();
    ASSERT_TRUE(IsWindow(dlgWnd));
  }
  EXPECT_FALSE(IsWindow(dlgWnd));
  EXPECT_EQ(nullptr, TPrinterDC::GetAbortDlg());
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
}

// The print dialog ends either way within the watchdog's reach: with a
// printer the watchdog confirms it, without one it answers the error box.
TEST_F(AppTest, PrintDialogIsAnsweredByTheWatchdog) {
  BoxWatcher watchdog;
  TPrintDlg dlg(nullptr);
  EXPECT_EQ(66u, dlg.pd.lStructSize);
  EXPECT_EQ((DWORD)(PD_RETURNDC | PD_NOPAGENUMS), dlg.pd.Flags);
  int chosen = dlg.Create();
  EXPECT_FALSE(watchdog.Boxes().empty()) << "the dialog ended without being answered";
  EXPECT_EQ(chosen, dlg.ReturnCode());
  EXPECT_EQ(nullptr, dlg.Handle());
  if (!CapturePath().empty()) {
    // The test queue is the default printer: confirming the dialog chooses it.
    ASSERT_EQ(1, chosen) << "no printer chosen though the test queue is there";
    ASSERT_TRUE(dlg.pd.hDevNames);
    DEVNAMES* names = (DEVNAMES*)GlobalLock(dlg.pd.hDevNames);
    ASSERT_TRUE(names);
    std::string device = (const char*)names + names->wDeviceOffset;
    GlobalUnlock(dlg.pd.hDevNames);
    EXPECT_EQ(kQueue, device);
  }
  if (!chosen) {
    EXPECT_EQ(nullptr, dlg.GetHDC());
    return;
  }
  HDC hdc = dlg.GetHDC();
  ASSERT_TRUE(hdc);
  {
    TPrinterDC dc(dlg);
    EXPECT_EQ(0, dc.bOwnDC);
    EXPECT_EQ(hdc, dc.Handle());
  }
  // The dialog's context outlives the printer object that borrowed it.
  EXPECT_NE(0u, GetObjectType(hdc));
}

TEST_F(AppTest, PrintSetupKeepsADeviceMode) {
  char driver[64] = "", device[64] = "Tellarc", port[64] = "";
  int isDefault = 0;
  TPrintSetupDlg setup(nullptr, driver, device, port, &isDefault);
  EXPECT_EQ(nullptr, setup.GetDevMode());
  DEVMODEA* mode = setup.SetDevMode(16);
  ASSERT_TRUE(mode);
  EXPECT_EQ(156, mode->dmSize);
  EXPECT_EQ(16, mode->dmDriverExtra);
  EXPECT_STREQ("Tellarc", (const char*)mode->dmDeviceName);
  // Already locked: the same address, not zeroed again.
  mode->dmCopies = 3;
  EXPECT_EQ(mode, setup.SetDevMode(16));
  EXPECT_EQ(3, setup.GetDevMode()->dmCopies);
  setup.ClearDevMode();
  EXPECT_EQ(nullptr, setup.GetDevMode());
}

TEST_F(AppTest, PrintSetupCopiesTheChosenNamesBack) {
  if (CapturePath().empty()) PX_SKIP_WITHOUT_PEER("no test print queue");
  BoxWatcher watchdog;
  char driver[64] = "winspool", device[64] = "TellarcFile", port[64] = "";
  int isDefault = 0;
  TPrintSetupDlg setup(nullptr, driver, device, port, &isDefault);
  int result = setup.Create();
  ASSERT_EQ(1, result) << "the watchdog confirmed the setup form";
  EXPECT_EQ(1, setup.ReturnCode());
  EXPECT_STREQ("TellarcFile", device);
  EXPECT_TRUE(driver[0]);
  EXPECT_TRUE(setup.GetDevMode()) << "the chosen device mode is kept";
}

}  // namespace
