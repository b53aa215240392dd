// Result files of off-line measurements on the emulator's I/O group: the
// transfer of every subfile, its failures, the cutting of the text into
// SP and CP result printouts, the diagram of a file's results, and the
// fetch that hands an off-line measurement's results to the handler (its
// SaveLog goes through it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linktest.h"
#include "lmbrowserres.h"
#include "lmcpload.h"
#include "lmmeasureres.h"
#include "measuretest.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "resultstest.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The printout lines as the link joins a reply's lines.
std::string Text(const std::vector<std::vector<std::string>>& printouts) {
  std::string text;
  for (const auto& lines : printouts)
    for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Only time and load vary between these SP printouts, so samples differ in just the two fields
// that Samples compares.
std::vector<std::string> Sp(const char* time, const char* load) {
  return MmlSpResultLines(3, "2001-05-03", time, 15, 4, 17, load);
}
// The CP printout writes the date with six digits, 010503 where the SP one has 2001-05-03. The
// diagram tests expect 2001-05-03 for both.
std::vector<std::string> Cp(const char* time, int load) { return MmlCpResultLines(1, "010503", time, 15, 4, load); }

// A printout whose recording instance was deleted before its values.
std::vector<std::string> DeletedSp() {
  std::vector<std::string> lines = Sp("1230", "9");
  // Only the first five lines of the normal printout are kept, then a blank line and the deletion
  // notice follow. Neither the time 1230 nor the load 9 may turn up among the samples.
  lines.resize(5);
  lines.push_back("");
  for (const std::string& line : MmlDeletedRecordingLines()) lines.push_back(line);
  return lines;
}

// The SP or CP results as texts: "time|load".
template <class Readers>
std::vector<std::string> Samples(const Readers& readers);
// The two kinds of reader hold the load in different fields: SP as text (m_cl), compared exactly
// as printed, and CP as a number (m_load), hence one specialization each.
template <>
std::vector<std::string> Samples(const TSpReaders& readers) {
  std::vector<std::string> samples;
  for (const auto& r : readers) samples.push_back(std::string(r->m_time) + "|" + (const char*)r->m_cl);
  return samples;
}
template <>
std::vector<std::string> Samples(const TCpReaders& readers) {
  std::vector<std::string> samples;
  for (const auto& r : readers) samples.push_back(std::string(r->m_time) + "|" + std::to_string(r->m_load));
  return samples;
}

// Each headline ends in a semicolon, so one string comparison checks the number, order and wording
// of the errors, and an empty string means there were none.
std::string Headlines(const std::vector<CErrorInfo>& errors) {
  std::string text;
  for (const CErrorInfo& e : errors) text += std::string(e.m_headline) + ";";
  return text;
}

CString Models() {
  char folder[MAX_PATH] = "";
  // The folder given to the splitters is the process's current directory, so what they find there
  // depends on where the test program is started.
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

TEST(SplitResults, ResultPrintoutsAreCutAndRead) {
  // The result is 1 even when one printout cannot be parsed; that one is reported and skipped.
  // Only a printout without its end gives 0, and the samples read before it are kept. After a
  // deletion notice the following printout is lost as well: of 1200, 1230 (deleted), 1245 and
  // 1300, just 1200 and 1300 remain, with no error reported.
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::vector<std::string> samples;
    const char* errors;
  } cases[] = {
      {"two results", Text({Sp("1200", "17.5"), Sp("1215", "21")}), 1, {"1200|17.5", "1215|21"}, ""},
      {"text around them", "IOFAT:FILE=RES-1,NF;\n" + Text({Sp("1200", "17.5")}) + "*END\n", 1, {"1200|17.5"}, ""},
      {"after the deletion notice", Text({Sp("1200", "17.5"), DeletedSp(), Sp("1245", "30"), Sp("1300", "31")}), 1,
       {"1200|17.5", "1300|31"}, ""},
      {"a result that does not parse", Text({Sp("1200", "17.5"), {"ZEV TRAFFIC RECORDING RESULT", "GARBLED", "END"}}),
       1, {"1200|17.5"}, "Could not parse one of the measurements results.;"},
      {"a result without its end", Text({Sp("1200", "17.5"), {"ZEV TRAFFIC RECORDING RESULT", "TRG"}}), 0,
       {"1200|17.5"}, "The printout could not be parsed.;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host and reader list for each case keeps errors and samples of one case out of the
    // next.
    TFakeHost host;
    TSpReaders readers;
    EXPECT_EQ(c.result, SplitSpResults(c.text.c_str(), readers, Models(), host, "link error"));
    EXPECT_EQ(c.samples, Samples(readers));
    EXPECT_EQ(c.errors, Headlines(host.errors));
  }
  TFakeHost host;
  TCpReaders readers;
  EXPECT_EQ(1, SplitCpResults(Text({Cp("1200", 42), Cp("1215", 43)}).c_str(), readers, Models(), host, ""));
  EXPECT_EQ((std::vector<std::string>{"1200|42", "1215|43"}), Samples(readers));
  EXPECT_TRUE(host.errors.empty());
}

// Runs the program's link against an emulator with four prepared files. SetUp only fills in the
// options; a test may still change them, and Open then starts the emulator, connects the link and
// marks the sent log. Commands are checked through that log, and dialogs are answered from outside
// the call that shows them.
class ResultFilesTest : public TResultsTest {
 protected:
  void SetUp() override {
    TResultsTest::SetUp();
    options = IoGroupOptions();
    // Two subfiles with one printout each, so a complete result needs both to be fetched, and in
    // this order.
    TMmlIoFile file;
    file.name = "RESSP1";
    file.subfiles = {"RESSP1-1", "RESSP1-2"};
    file.subfileContents["RESSP1-1"] = Sp("1200", "17.5");
    file.subfileContents["RESSP1-2"] = Sp("1215", "21");
    TMmlIoFile cp;
    cp.name = "RESCP1";
    cp.subfiles = {"RESCP1-1"};
    cp.subfileContents["RESCP1-1"] = Cp("1200", 42);
    // Both CP printouts lie in a single subfile, separated by a blank line, so here the results
    // must be cut apart within one reply.
    cp.subfileContents["RESCP1-1"].push_back("");
    for (const std::string& line : Cp("1215", 43)) cp.subfileContents["RESCP1-1"].push_back(line);
    // RESEMPTY has a subfile with no content, while RESBARE has no subfile at all. The first
    // transfers without an error but yields no results; the second already fails in the transfer.
    TMmlIoFile empty;
    empty.name = "RESEMPTY";
    empty.subfiles = {"RESEMPTY-1"};
    TMmlIoFile bare;
    bare.name = "RESBARE";
    options.ioGroup.files = {file, cp, empty, bare};
  }
  void Open(int ravix = 11) {
    // For Ravix 20 the options are built anew and only the files are carried over. Refusals or
    // SPGs that a test set beforehand would be lost on this path.
    if (ravix == 20) {
      TMmlEmulatorOptions twenty = IoGroupOptions(20);
      twenty.ioGroup.files = options.ioGroup.files;
      options = twenty;
    }
    emulator.SetOptions(options);
    // Start returns the port, and 0 means failure. A failing ASSERT leaves only Open, not the test
    // that called it.
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(OpenIoGroupLink(*app.m_link, port, "resultfiles"));
    // The frame's type has to match the emulated node, since the handling of an empty file differs
    // between the two.
    app.m_frame.m_iogType = ravix == 20 ? IOG_RAVIX20 : IOG_RAVIX11;
    // Marked last, so that the checks look at what the test sends and not at the commands of the
    // connection.
    sent.Mark();
  }
  void TearDown() override {
    // The emulator is stopped last, so that it is still running while the base class tears down
    // the program's side.
    TResultsTest::TearDown();
    emulator.Stop();
  }
  // The transfer with its boxes answered: its result, the text and the
  // boxes' texts.
  int Transfer(const char* name, int spg, std::string& text, std::vector<std::string>& boxes) {
    // The answerer must exist before the transfer starts: a modal box holds up the call until
    // somebody closes it.
    DialogAnswerer answers({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    CString out;
    int result = logs.TransferRavixFile(name, out, spg);
    text = (const char*)out;
    boxes = answers.Texts();
    return result;
  }

  // Must be complete before Open, which hands them to the emulator ahead of its start.
  TMmlEmulatorOptions options;
  TMmlEmulator emulator;
  int port = 0;
  // Declared after emulator because it is built from it, and members are initialized in the order
  // of their declaration.
  TSentLog sent{emulator};
};

TEST_F(ResultFilesTest, EverySubfileIsTransferredInTurn) {
  Open();
  std::string text;
  std::vector<std::string> boxes;
  ASSERT_EQ(1, Transfer("RESSP1", 0, text, boxes));
  EXPECT_TRUE(boxes.empty());
  // The sub-mode is left with END before the first subfile is read; the IOFAT commands are sent
  // outside it.
  EXPECT_TRUE(sent.InOrder({"INMCT:SPG=0;", "INFIP:FILE=RESSP1;", "END;", "IOFAT:FILE=RESSP1-1,NF;",
                            "IOFAT:FILE=RESSP1-2,NF;"}));
  // A missing text gives npos, the largest value, so this line alone would pass without 1215. The
  // count of two samples below covers that case.
  EXPECT_LT(text.find("1200"), text.find("1215")) << text;
  EXPECT_EQ(2u, Samples([&] {
              TSpReaders readers;
              SplitSpResults(text.c_str(), readers, Models(), app.m_frame, "");
              return readers;
            }()).size());
}

TEST_F(ResultFilesTest, AFailedStepIsShownAndTheRestStillSent) {
  // IOFAT is refused for the whole test, but only RESSP1 gets that far: NOSUCH fails at the file
  // listing and RESBARE has no subfiles to ask for.
  options.ioGroup.refusals = {{"IOFAT", 11, "FILE BUSY"}};
  Open();
  struct Case {
    const char* file;
    const char* box;
    bool subfilesAsked;
  } cases[] = {
      {"NOSUCH", "The file transfer operation was not completed.", false},
      {"RESBARE", "RESBARE is not a valid measurementfile.", false},
      {"RESSP1", "The file transfer operation was not completed.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Marked again for each case, or the IOFAT check would depend on the commands of earlier
    // cases.
    sent.Mark();
    std::string text;
    std::vector<std::string> boxes;
    EXPECT_EQ(0, Transfer(c.file, 0, text, boxes));
    // One box per file, also for RESSP1 with its two subfiles.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(Holds(boxes[0], c.box)) << boxes[0];
    // END is expected even after a failed listing, so the link is not left in the sub-mode.
    EXPECT_TRUE(sent.InOrder({"INMCT:SPG=0;", std::string("INFIP:FILE=") + c.file + ";", "END;"}));
    EXPECT_EQ(c.subfilesAsked, sent.SentAny("IOFAT"));
  }
}

TEST_F(ResultFilesTest, ASpResultFileGivesADiagramWithSamplesFromRowTwo) {
  Open();
  std::string text;
  std::vector<std::string> boxes;
  ASSERT_EQ(1, Transfer("RESSP1", 0, text, boxes));
  TSpReaders readers;
  ASSERT_EQ(1, SplitSpResults(text.c_str(), readers, Models(), app.m_frame, ""));
  int before = WindowCount();
  CFrameWnd* frame = logs.ShowSpDiagram(readers, "RESSP1");
  CRavixtDoc* diagram = Diagram(frame);
  ExpectLogDiagram(diagram, 3, "2001-05-03 12:00", "RESSP1", "RESSP1");
  // Cell needs a document, so the test stops here if the diagram was not made.
  ASSERT_TRUE(diagram);
  EXPECT_EQ(before + 1, WindowCount());
  // Samples start at row 2, and two of them end at row 3. Column 0 joins date and time, with 1200
  // turned into 12:00, and column 1 holds the load.
  EXPECT_EQ("2001-05-03 12:00", Cell(diagram, 2, 0));
  EXPECT_EQ("17.5", Cell(diagram, 2, 1));
  EXPECT_EQ("2001-05-03 12:15", Cell(diagram, 3, 0));
  EXPECT_EQ("21", Cell(diagram, 3, 1));
  RECT rect;
  frame->GetWindowRect(&rect);
  EXPECT_EQ(550, rect.right - rect.left);
  EXPECT_EQ(360, rect.bottom - rect.top);
}

TEST_F(ResultFilesTest, ACpResultFileGivesItsLoadsAsNumbers) {
  Open();
  std::string text;
  std::vector<std::string> boxes;
  ASSERT_EQ(1, Transfer("RESCP1", 0, text, boxes));
  TCpReaders readers;
  // Two results come out of the one subfile, and their loads 42 and 43 land in rows 2 and 3.
  ASSERT_EQ(1, SplitCpResults(text.c_str(), readers, Models(), app.m_frame, ""));
  CRavixtDoc* diagram = Diagram(logs.ShowCpDiagram(readers, "RESCP1"));
  ExpectLogDiagram(diagram, 3, "2001-05-03 12:00", "RESCP1", "RESCP1");
  ASSERT_TRUE(diagram);
  EXPECT_EQ("2001-05-03 12:00", Cell(diagram, 2, 0));
  EXPECT_EQ("42", Cell(diagram, 2, 1));
  EXPECT_EQ("43", Cell(diagram, 3, 1));
}

// A file without result printouts: nothing to hand over, which is no
// failure on a Ravix 20 node only.
TEST_F(ResultFilesTest, AnEmptyResultFileIsSuccessOnARavix20Node) {
  for (int ravix : {11, 20}) {
    SCOPED_TRACE(ravix);
    Open(ravix);
    TTestMeasurement measurement("CP Load 9", MEASUREMENT_CP_LOAD, 1, "RESEMPTY", 0);
    // The two answerers tell the boxes apart by caption: this one takes the message about the
    // empty file, the next one the transfer's errors.
    DialogAnswerer boxes({}, IDOK, "Ravixtool", {nullptr, 60000});
    DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    EXPECT_EQ(ravix == 20 ? 1 : 0, logs.OpenMeasurementLog(&measurement));
    EXPECT_TRUE(sent.SentAny("IOFAT:FILE=RESEMPTY-1,NF"));
    // Reading an empty subfile is not a transfer error, so no box of the transfer may appear on
    // either node.
    EXPECT_EQ(0u, errors.Used());
    std::vector<std::string> texts = boxes.Texts();
    EXPECT_EQ(ravix == 20 ? std::vector<std::string>{} : std::vector<std::string>{"File empty or unknown file format"},
              texts);
    // The link and the emulator are shut down here because the next round calls Open again on the
    // same fixture.
    app.m_link->CloseChannel();
    emulator.Stop();
  }
}

// SaveLog of an off-line measurement fetches its file: the handler takes
// the results and the log holds them.
TEST_F(ResultFilesTest, AnOfflineMeasurementsSaveLogFetchesItsResults) {
  Open();
  CMeasurementHandler handler(&app.m_frame, nullptr);
  handler.SetLink(app.m_link);
  CResultLogs fetch(app, &handler, [] { return 0; });
  // Made on the heap and handed to the handler by AddMeasurement; the test does not delete it
  // itself but ends with the handler's DeleteAll.
  CCpLoadMeasurement* measurement =
      new CCpLoadMeasurement("CP Load 1", 1, 1, 15, 4, CTime(2001, 5, 3, 11, 0, 0), 1, 1, "RESCP1");
  measurement->SetLink(app.m_link);
  // Without this the measurement would have no way to its file, as SaveLog reaches the transfer
  // through the fetch.
  measurement->SetResultFetch(&fetch);
  handler.AddMeasurement(measurement);
  std::string path = NewTestFolder("lmresultsave") + "\\cpload1.log";
  {
    DialogAnswerer save({{IDOK, path}}, IDCANCEL, "RavixTool - Save data from CP Load 1", {nullptr, 60000});
    measurement->SaveLog();
    EXPECT_EQ(1u, save.Used());
  }
  EXPECT_TRUE(sent.SentAny("IOFAT:FILE=RESCP1-1,NF"));
  std::string log = ReadFileText(path);
  EXPECT_TRUE(Holds(log, "CP Load 1\r\n")) << log;
  // Both rows are searched as one text, which also proves that they follow each other directly and
  // in order of time.
  EXPECT_TRUE(Holds(log, "2001-05-03 12:00,42\r\n2001-05-03 12:15,43\r\n")) << log;
  EXPECT_EQ(1, measurement->IsSaved());
  handler.DeleteAll();
}

}  // namespace

namespace {

// Picks a file in the I/O group's open dialog from another thread, as the
// operator types it: the volume, then the file.
class TBrowserPick {
 public:
  TBrowserPick(const char* caption, const char* volume, const char* file)
      : m_caption(caption), m_volume(volume), m_file(file) {
    // Started in the constructor's body, when the strings that the thread reads are already
    // initialized.
    m_thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
  }
  ~TBrowserPick() {
    // The thread uses this object, so it must end first. The wait is bounded by Run: up to 60
    // seconds for the dialog, then four messages of at most 10 seconds each.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  bool picked = false;

 private:
  static DWORD WINAPI Main(void* self) {
    static_cast<TBrowserPick*>(self)->Run();
    return 0;
  }
  void Run() {
    HWND dialog = nullptr;
    if (!PollUntil(
            [&] {
              // #32770 is the window class of Windows dialogs. Being found is not enough; the
              // dialog must also be visible before anything is typed.
              dialog = FindWindowA("#32770", m_caption.c_str());
              return dialog && IsWindowVisible(dialog);
            },
            60000))
      return;
    // The same dialog serves both rounds: Open on the volume leads to its files, Open on the file
    // ends the dialog.
    for (const std::string& name : {m_volume, m_file}) {
      DWORD_PTR ignored = 0;
      // Sent rather than posted, so the volume has been dealt with before the file name is typed.
      // The timeout keeps a dialog that does not answer from blocking this thread, and with it the
      // destructor, for ever.
      SendMessageTimeoutA(GetDlgItem(dialog, IDC_BROWSER_NAME), WM_SETTEXT, 0, (LPARAM)name.c_str(), SMTO_NORMAL,
                          10000, &ignored);
      SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSER_OPEN, BN_CLICKED), 0, SMTO_NORMAL, 10000,
                          &ignored);
    }
    picked = !IsWindow(dialog);
  }
  std::string m_caption, m_volume, m_file;
  HANDLE m_thread;
};

// The frame's command: the file table, the pick, the transfer and the
// diagram; a sub-mode that cannot be entered ends it with no "END;".
TEST_F(ResultFilesTest, ALogFromTheRavixOpensAsADiagram) {
  Open();
  int before = WindowCount();
  {
    // The pick must be waiting before the command is sent, since SendMessage returns only when the
    // command, dialog included, is done.
    TBrowserPick pick("Open log from Ravix", "VOL1", "RESSP1");
    DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_OPEN_LOG_RAVIX);
    EXPECT_TRUE(errors.Texts().empty());
  }
  // The sub-mode is entered twice: once for the file table, where INFIP names no file, and once
  // for the listing of the picked file.
  EXPECT_TRUE(sent.InOrder({"INMCT:SPG=0;", "INFIP;", "END;", "INMCT:SPG=0;", "INFIP:FILE=RESSP1;", "END;",
                            "IOFAT:FILE=RESSP1-1,NF;", "IOFAT:FILE=RESSP1-2,NF;"}));
  ASSERT_EQ(before + 1, WindowCount());
  // A file without results is reported.
  {
    TBrowserPick pick("Open log from Ravix", "VOL1", "RESEMPTY");
    DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_OPEN_LOG_RAVIX);
    ASSERT_EQ(1u, errors.Texts().size());
    EXPECT_TRUE(Holds(errors.Texts()[0], "The file RESEMPTY does not contain any mesaurements data.")) << errors.Texts()[0];
  }
  // A transfer that fails shows its error and opens nothing.
  {
    TBrowserPick pick("Open log from Ravix", "VOL1", "RESBARE");
    DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_OPEN_LOG_RAVIX);
    ASSERT_EQ(1u, errors.Texts().size());
    EXPECT_TRUE(Holds(errors.Texts()[0], "RESBARE is not a valid measurementfile.")) << errors.Texts()[0];
  }
  // The diagram of the first part is still open, and neither of the two failures has added a
  // window.
  EXPECT_EQ(before + 1, WindowCount());
}

TEST_F(ResultFilesTest, NoSubModeNoListing) {
  options.ioGroup.spgs = {1};  // no SPG 0
  Open();
  DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
  // No pick is prepared, because the command has to end before the open dialog appears.
  app.m_frame.SendMessage(WM_COMMAND, ID_FILE_OPEN_LOG_RAVIX);
  ASSERT_EQ(1u, errors.Texts().size());
  EXPECT_TRUE(Holds(errors.Texts()[0], "Could not enter submode")) << errors.Texts()[0];
  EXPECT_FALSE(sent.SentAny("END"));
  EXPECT_FALSE(sent.SentAny("INFIP"));
}

}  // namespace
