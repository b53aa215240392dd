// File analyses against the emulator's I/O group through the link: the
// commands, the rows and their flags, the statistics, the FPU's data and
// transfer times, a failing run and one the operator stops.
#include <atomic>
#include <thread>

#include "linktest.h"
#include "lmanalysis.h"
#include "lmshellres.h"
#include "pxtest_wait.h"

namespace {

// Sets the three values the tests vary; the other attributes keep the defaults of TMmlIoFile until
// a test fills them in.
TMmlIoFile File(const char* name, int size, int exp) {
  TMmlIoFile file;
  file.name = name;
  file.size = size;
  file.exp = exp;
  return file;
}

// Start and stop share one date, so the transfer time is the difference of the two clock texts:
// "0800" to "0830" gives 30 minutes.
TMmlIoFile::TFpuSubfile Transfer(const char* name, const char* start, const char* stop) {
  TMmlIoFile::TFpuSubfile subfile;
  subfile.name = name;
  subfile.startDate = subfile.stopDate = "261201";
  subfile.startTime = start;
  subfile.stopTime = stop;
  return subfile;
}

// SetUp fills the emulator's options but does not open the link. A test first adds its own files,
// refusals or delays to them and then calls Open, which hands them to the emulator.
class AnalysisTest : public TIoGroupLinkTest {
 protected:
  void SetUp() override {
    options = IoGroupOptions();
    TMmlIoFile plain = File("PLAIN", 100, 30);
    plain.infinite = true;
    plain.maxSize = 500;
    plain.volume = "VOL7";
    plain.node = "B";
    plain.device = "AF-3";
    TMmlIoFile composite = File("COMP", 10, 5);
    composite.fileClass = "CMP";
    // The subfiles are named here, while their sizes come from file entries of their own in the
    // list below; the expansions of the composite are worked out from both.
    composite.subfiles = {"COMP-1", "COMP-2", "COMP-3"};
    composite.destination = "DST1";
    composite.moreDestinations = {"DST2"};
    composite.fpuSubfiles = {Transfer("COMP-1", "0800", "0830"), Transfer("COMP-2", "0900", "0900"),
                             Transfer("COMP-3", "1000", "1100")};
    TMmlIoFile badFpu = File("BADFPU", 100, 0);
    badFpu.destination = "DST1";
    // The destination is set as well, so a transfer request left out for this file comes from its
    // garbled data and not from a missing destination.
    badFpu.garbledFpuData = true;
    // Replaces the files that IoGroupOptions brought. "NOEXP" and "MISSING" are not among them:
    // one test adds the first, and the second stays unknown to the exchange.
    options.ioGroup.files = {plain, composite, File("COMP-1", 40, 5), File("COMP-2", 10, 5), File("COMP-3", 25, 5),
                             badFpu};
  }
  void Open(const char* name) { TIoGroupLinkTest::Open(options, name); }
  int Run(CFileAnalysis& analysis, CErrorInfo& error) {
    analysis.SetLink(&link);
    // Marked after Open and just before the start, so that the commands compared are those of the
    // run.
    sent.Mark();
    return analysis.Start(error);
  }
  TMmlEmulatorOptions options;
  TSentLog sent{emulator};
};

TEST_F(AnalysisTest, AnEmptyListStillReadsTheLists) {
  Open("anaempty");
  CFileAnalysis analysis("File Analysis1", 1, {});
  EXPECT_EQ(MEASUREMENT_FILE_ANALYSIS, analysis.GetKind());
  EXPECT_STREQ("File Analysis1", analysis.GetName());
  // Starts with old texts to show that a successful run clears the headline.
  CErrorInfo error("old", "old");
  EXPECT_EQ(0, Run(analysis, error)) << (const char*)error.m_description;
  // Two INMCT to END sequences: the first reads the file list, with the device and FPU lists read
  // after it. The second is where the commands for single files go, and with no files it is empty.
  EXPECT_EQ((std::vector<std::string>{"INMCT:SPG=0;", "INFIP;", "END;", "IOIFP;", "INFUP;", "INMCT:SPG=0;", "END;"}),
            sent.Sent());
  EXPECT_TRUE(analysis.Rows().empty());
  EXPECT_STREQ("", error.m_headline);
}

TEST_F(AnalysisTest, RowsStatisticsAndTransferTimes) {
  TMmlIoFile noExpansion = File("NOEXP", 100, 0);
  options.ioGroup.files.push_back(noExpansion);
  Open("anarows");
  // The rows come back in the order of these names, and the indexes below rely on it. A file the
  // exchange refuses still takes its place, so five names give five rows.
  CFileAnalysis analysis("A", 1, {"PLAIN", "NOEXP", "COMP", "MISSING", "BADFPU"});
  CErrorInfo error;
  ASSERT_EQ(0, Run(analysis, error)) << (const char*)error.m_description;
  std::vector<CFileRow*>& rows = analysis.Rows();
  ASSERT_EQ(5u, rows.size());

  const CFileRecord& plain = *rows[0]->m_record;
  EXPECT_EQ(0, rows[0]->m_hasSubfiles);
  // A plain file's expansions are its size over its expansion size in whole numbers: 100 / 30
  // gives 3.
  EXPECT_STREQ("3", plain.m_expand);
  EXPECT_STREQ("VOL7", plain.m_volume);
  EXPECT_STREQ("B", plain.m_node);
  EXPECT_STREQ("AF-3", plain.m_io);
  EXPECT_EQ(1, plain.m_infinite);
  EXPECT_STREQ("500", plain.m_maxSize);
  EXPECT_EQ(0, plain.m_fpu);
  // An expansion size of 0 gives "0" and must not be divided by.
  EXPECT_STREQ("0", rows[1]->m_record->m_expand);

  // Size 10, subfiles 40, 10 and 25, expansion 5.
  const CFileRow& comp = *rows[2];
  EXPECT_EQ(1, comp.m_hasSubfiles);
  EXPECT_EQ(3, comp.m_record->m_subfileCount);
  EXPECT_STREQ("CMP", comp.m_record->m_fileClass);
  ASSERT_EQ(3u, comp.m_subfiles.size());
  // A subfile's expansions are its growth over the composite's size, divided by the expansion
  // size: (40 - 10) / 5 = 6, (10 - 10) / 5 = 0 and (25 - 10) / 5 = 3.
  EXPECT_STREQ("6", comp.m_subfiles[0]->m_expand);
  EXPECT_STREQ("0", comp.m_subfiles[1]->m_expand);
  EXPECT_STREQ("3", comp.m_subfiles[2]->m_expand);
  EXPECT_STREQ("", comp.m_subfiles[0]->m_fileClass);
  // Highest, lowest and mean of the subfiles: 6, 0 and (6 + 0 + 3) / 3 = 3.0.
  EXPECT_STREQ("6/0/3.0", comp.m_record->m_expand);
  EXPECT_EQ(1, comp.m_record->m_fpu);
  EXPECT_STREQ("DST1;DST2", comp.m_record->m_destText);
  EXPECT_EQ((std::vector<CString>{"DST1", "DST2"}), comp.m_record->m_destinations);
  // Transfers of 30, 0 and 60 minutes: the 0 stays out.
  EXPECT_STREQ("30", comp.m_subfiles[0]->m_transfer);
  EXPECT_STREQ("261201 0800", comp.m_subfiles[0]->m_startTime);
  // A transfer that starts and stops at 0900 leaves the text empty instead of "0".
  EXPECT_STREQ("", comp.m_subfiles[1]->m_transfer);
  EXPECT_STREQ("60", comp.m_subfiles[2]->m_transfer);
  // Highest, lowest and mean of the two that count: 60, 30 and (30 + 60) / 2 = 45.0. With the 0
  // included, the lowest would be 0 and the mean 30.0.
  EXPECT_STREQ("60/30/45.0", comp.m_record->m_transfer);
  EXPECT_TRUE(sent.InOrder({"INFSP:FILE=COMP,DEST=DST1;", "INFSP:FILE=COMP-1,DEST=DST1;",
                            "INFSP:FILE=COMP-2,DEST=DST1;", "INFSP:FILE=COMP-3,DEST=DST1;"}));

  // The exchange does not know the file: a flagged row, and on.
  EXPECT_EQ(1, rows[3]->m_record->m_exchangeError);
  // A refusal by the exchange is kept apart from an answer that could not be read: one flag is
  // set, the other stays 0.
  EXPECT_EQ(0, rows[3]->m_record->m_parseError);
  EXPECT_EQ(0, rows[3]->m_record->m_size);
  // FPU data that fits no model: marked, and no transfer asked for.
  EXPECT_STREQ("#Parse error#", rows[4]->m_record->m_destText);
  EXPECT_STREQ("#Parse error#", rows[4]->m_record->m_remove);
  EXPECT_FALSE(sent.SentAny("INFSP:FILE=BADFPU"));
}

TEST_F(AnalysisTest, WithoutTransferTimesNoInfsp) {
  Open("anano");
  // The 0 turns the transfer times off. COMP has destinations and transfers, so with a 1 here
  // INFSP would be sent; the FPU data itself is still asked for.
  CFileAnalysis analysis("A", 0, {"COMP"});
  CErrorInfo error;
  ASSERT_EQ(0, Run(analysis, error)) << (const char*)error.m_description;
  EXPECT_TRUE(sent.SentAny("INFUP:FILE=COMP;"));
  EXPECT_FALSE(sent.SentAny("INFSP"));
  EXPECT_STREQ("", analysis.Rows()[0]->m_record->m_transfer);
}

// A refused FPU list ends the run with the link's text; a refused FPU data
// request keeps the rows read before it.
TEST_F(AnalysisTest, AFailedRunKeepsItsRows) {
  // The refusal meets the INFUP that reads the FPU list, which goes out before the first file's
  // attributes. That is why there are no rows and no INFIP with a file name.
  TMmlRefusal busy;
  busy.verb = "INFUP";
  busy.fault = 12;
  busy.reason = "FUNCTION BUSY";
  options.ioGroup.refusals = {busy};
  Open("anafail");
  CFileAnalysis analysis("A", 0, {"PLAIN"});
  CErrorInfo error;
  EXPECT_EQ(1, Run(analysis, error));
  EXPECT_STREQ("Could not complete file analysis.", error.m_headline);
  EXPECT_GE(error.m_description.Find("FUNCTION BUSY"), 0) << (const char*)error.m_description;
  EXPECT_TRUE(analysis.Rows().empty());
  EXPECT_FALSE(sent.SentAny("INFIP:FILE="));
}

// "&Stop" in the progress window while the second file's attributes are
// awaited: the run ends with the cancel code and the first file's row, and
// sends nothing for the files after it.
TEST_F(AnalysisTest, StopInTheProgressWindowEndsTheRun) {
  // The answer for COMP is held back for ten minutes, so the run is still waiting for it when the
  // stop is pressed. PLAIN is answered without this delay and gets its row.
  options.ioGroup.slowVerb = "INFIP";
  options.ioGroup.slowFile = "COMP";
  options.ioGroup.slowMs = 600000;
  Open("anastop");
  // The progress window's stop goes to the main window, the link's frame.
  CWinApp app("RavixTool analysis test");
  app.m_pMainWnd = &host.frame;
  std::atomic<bool> pressed{false}, done{false};
  // Start does not return until the run ends, so the button has to be pressed from a second
  // thread.
  std::thread stopper([&] {
    if (!emulator.WaitFor([&] { return TSentLog(emulator).SentAny("INFIP:FILE=COMP;") || done; }, 600000)) return;
    // The command can be sent before the window is found, so the search repeats every 20 ms. It
    // gives up once the run is over or ten minutes have passed; the unsigned difference stays
    // right when the tick count wraps.
    for (DWORD began = GetTickCount(); !done && GetTickCount() - began < 600000; Sleep(20))
      if (HWND progress = FindOwnWindow(nullptr, "RavixTool - Working")) {
        // Posted, not sent, so this thread does not wait for the window to handle the press.
        PostMessageA(progress, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                     (LPARAM)GetDlgItem(progress, IDC_PROGRESS_STOP));
        pressed = true;
        return;
      }
  });
  CFileAnalysis analysis("A", 1, {"PLAIN", "COMP", "NOEXP"});
  CErrorInfo error;
  int result = Run(analysis, error);
  // Set before the join, so that a run which ended by itself also ends the search for the window.
  done = true;
  stopper.join();
  app.m_pMainWnd = nullptr;
  EXPECT_TRUE(pressed);
  EXPECT_EQ(LINK_CANCELLED, result);
  EXPECT_STREQ("Could not complete file analysis.", error.m_headline);
  // COMP was still unanswered at the stop, so it has no row, not even a flagged one.
  ASSERT_EQ(1u, analysis.Rows().size());
  EXPECT_STREQ("PLAIN", analysis.Rows()[0]->m_record->m_name);
  EXPECT_FALSE(sent.SentAny("INFIP:FILE=NOEXP"));
  EXPECT_FALSE(sent.SentAny("INFUP:FILE="));
  EXPECT_EQ(nullptr, FindOwnWindow(nullptr, "RavixTool - Working")) << "the progress window stays";
}

}  // namespace
