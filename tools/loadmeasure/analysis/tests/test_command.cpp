// The main frame's file-analysis command against the emulator's I/O group:
// the listing, the dialog pressed as an operator presses it, the run and the
// window its rows go to; a failed listing, a failed run, and a busy command
// block with the restart asked for or declined.
#include <atomic>
#include <thread>

#include "handlertest.h"
#include "linktest.h"
#include "lmfilecommand.h"
#include "lmshellres.h"
#include "pxtest_wait.h"
#include "pxtest_answer.h"

namespace {

class TRecordingResults : public IAnalysisResultWindow {
 public:
  void ShowAnalysisResult(CFileAnalysis& analysis) override {
    shown.push_back((const char*)analysis.AnalysisName());
    rows.push_back(analysis.Rows().size());
  }
  std::vector<std::string> shown;
  std::vector<size_t> rows;
};

// Presses "&Add >>" (the first offered file is selected) and "Anal&yse" in
// the file-analysis dialog, once it shows.
class TDialogPresser {
 public:
  TDialogPresser() {
    thread_ = std::thread([this] {
      for (DWORD began = GetTickCount(); !stop_ && GetTickCount() - began < 600000; Sleep(20)) {
        HWND dialog = FindOwnWindow(nullptr, "RavixTool - File Analysis");
        if (!dialog) continue;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FA_ADD, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDC_FA_ADD));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        pressed_ = true;
        return;
      }
    });
  }
  ~TDialogPresser() {
    stop_ = true;
    thread_.join();
  }
  bool Pressed() const { return pressed_; }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false}, pressed_{false};
};

class CommandTest : public TIoGroupLinkTest {
 protected:
  void SetUp() override { options = IoGroupOptions(); }
  void Run() {
    Open(options, "anacommand");
    app.m_pMainWnd = &host.frame;
    sent.Mark();
    CFileAnalysisCommand command(link, host, settings, handler, sequence, &results);
    command.RunFileAnalysis();
    app.m_pMainWnd = nullptr;
  }
  // A restart the command posted to the frame.
  bool RestartPosted() {
    MSG msg;
    return PeekMessageA(&msg, host.frame.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE) && msg.wParam == ID_FILE_ANALYSIS;
  }
  void RefuseWith(const char* verb, const char* reason) {
    TMmlRefusal refusal;
    refusal.verb = verb;
    refusal.fault = 12;
    refusal.reason = reason;
    options.ioGroup.refusals = {refusal};
  }
  CWinApp app{"RavixTool file analysis command test"};
  TMmlEmulatorOptions options;
  TSentLog sent{emulator};
  CSettingsSheet settings;
  TRecordingList list;
  CMeasurementHandler handler{&host.frame, &list};
  int sequence = 2;
  TRecordingResults results;
};

TEST_F(CommandTest, TheChosenFileIsAnalysedAndShown) {
  TDialogPresser presser;
  Run();
  EXPECT_TRUE(presser.Pressed());
  EXPECT_TRUE(sent.InOrder({"INMCT:SPG=0;", "INFIP;", "END;", "INMCT:SPG=0;", "INFIP;", "END;", "IOIFP;", "INFUP;",
                            "INMCT:SPG=0;", "INFIP:FILE=RESCP1;", "END;"}));
  EXPECT_EQ((std::vector<std::string>{"File Analysis2"}), results.shown);
  EXPECT_EQ((std::vector<size_t>{1}), results.rows);
  EXPECT_EQ(3, sequence);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(CommandTest, AFailedListingEndsWithItsError) {
  options.ioGroup.refusedVerbs = {"INFIP"};
  Run();
  ASSERT_EQ(1u, host.errors.size());
  EXPECT_STREQ("Could not read the directory structure on the Ravix.", host.errors[0].m_headline);
  EXPECT_TRUE(results.shown.empty());
  EXPECT_FALSE(sent.SentAny("IOIFP"));
}

TEST_F(CommandTest, AFailedRunShowsItsErrorAndWhatItHas) {
  RefuseWith("IOIFP", "FUNCTION BLOCKED");
  TDialogPresser presser;
  Run();
  ASSERT_EQ(1u, host.errors.size());
  EXPECT_STREQ("Could not complete file analysis.", host.errors[0].m_headline);
  EXPECT_EQ((std::vector<std::string>{"File Analysis2"}), results.shown);
  EXPECT_FALSE(RestartPosted());
}

// A busy command block: OK starts the command again from the listing,
// Cancel shows what the run collected.
class BusyTest : public CommandTest, public ::testing::WithParamInterface<int> {};

TEST_P(BusyTest, ABusyCommandBlockAsksForARestart) {
  int answer = GetParam();
  RefuseWith("INFUP", "FUNCTION BUSY");
  TDialogPresser presser;
  DialogAnswerer box({{answer}}, IDCANCEL, "RavixTool - Command Block busy", {nullptr, 600000});
  Run();
  ASSERT_EQ(1u, box.Used());
  EXPECT_EQ("Press OK button for restarting the file analysis", box.Texts()[0]);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(answer == IDOK, RestartPosted());
  EXPECT_EQ(answer == IDOK ? 0u : 1u, results.shown.size());
}

INSTANTIATE_TEST_SUITE_P(Answers, BusyTest, ::testing::Values(IDOK, IDCANCEL));

}  // namespace
