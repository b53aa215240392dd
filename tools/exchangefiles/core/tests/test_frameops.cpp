// The main frame's operations on the exchange emulator's I/O group: the
// refresh of the targets (one failing, all failing, a stop at the second
// of five), the recursive refresh past a device file, the single refresh's
// Retry, the files and subfiles created (the exact INFII texts, Cancel
// sending nothing) and the files deleted (one refused, a stop in the loop).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pxtest_answer.h"
#include "xdcreatedlg.h"
#include "xddlgsteps.h"
#include "xdfsfile.h"
#include "xdframepeer.h"
#include "xdhint.h"
#include "xdnodes.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdsubfiledlg.h"
#include "xdworking.h"

using xdtest::Click;
using xdtest::SetText;
using xdtest::Text;

namespace {

// The app's title is the question boxes' caption; the error dialog's is
// "Xferdesk".
const char kApp[] = "Xferdesk operations test";

TMmlIoFile File(const char* name, const char* fileClass = "SPL") {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  // On no AF device: not in use, so it may be removed.
  file.device.clear();
  return file;
}

// The HINT_CHANGED updates the document sends, by object.
class THints : public CView {
 public:
  void OnUpdate(CView*, LPARAM hint, void* hintObject) override {
    const CUpdateHint* type = HintOf(hintObject);
    if (type && type->m_type == HINT_CHANGED) changed.push_back(HintObject(hint));
  }
  std::vector<CFsObject*> changed;
};

// The frame on the emulator with VOL1 below the exchange, read; the
// commands act on the objects handed to the frame.
class FrameOps : public ::testing::Test {
 public:
  // Before the volume is read, prepare may add objects to it.
  void Start(std::vector<TMmlIoFile> files, std::vector<TMmlRefusal> refusals = {},
             const std::function<void()>& prepare = nullptr) {
    TMmlEmulatorOptions options = xdtest::IoGroupOptions(std::move(files));
    options.ioGroup.refusals = std::move(refusals);
    peer.reset(new xdtest::TFrameOnEmulator(kApp, options));
    peer->Open("xdframeops-exchange.chn");
    ASSERT_FALSE(HasFatalFailure());
    frame = peer->frame;
    root = peer->doc->GetRoot();
    volume = new CVolume(root, "VOL1");
    ASSERT_EQ(volume, root->AddChildAtTail(volume));
    if (prepare) prepare();
    ASSERT_EQ(0, volume->Refresh().Code());
    peer->doc->AddView(&hints);
  }
  void TearDown() override {
    if (peer && peer->doc) peer->doc->RemoveView(&hints);
    peer.reset();
  }
  CFsObject* Child(const char* name) { return volume->FindChild(name); }
  // An object the exchange does not know: its commands are refused.
  CFsObject* Unknown(const char* name) {
    CFsObject* file = new CSimpleFile(volume, name);
    EXPECT_EQ(file, volume->AddChildAtTail(file));
    return file;
  }
  int Count(const std::string& command) {
    int n = 0;
    for (const std::string& line : peer->Sent()) n += line == command;
    return n;
  }
  size_t SentCount() { return peer->Sent().size(); }

  std::unique_ptr<xdtest::TFrameOnEmulator> peer;
  CMainFrame* frame = nullptr;
  CExchangeObject* root = nullptr;
  CVolume* volume = nullptr;
  THints hints;
};

// The working dialog once its main line holds the text.
HWND WorkingWith(const std::string& text) {
  HWND d = xdtest::FindDialog("Xferdesk - Working");
  return d && Text(d, CWorkingDlg::kMain).find(text) != std::string::npos ? d : nullptr;
}

// The error dialog's texts, read and closed, while the command runs.
struct TReport {
  std::string message, description;
};
COpResult RunReporting(const std::function<COpResult()>& command, std::vector<TReport>& reports, int expected) {
  reports.assign(expected, TReport());
  std::vector<xdtest::TSteps::Step> steps;
  for (int i = 0; i < expected; ++i) steps.push_back(xdtest::ReadError(reports[i].message, reports[i].description));
  return xdtest::RunCommand(command, "Xferdesk", steps);
}

TEST_F(FrameOps, RefreshOfThreeWithTheSecondFailing) {
  Start({File("A"), File("C")});
  ASSERT_FALSE(HasFatalFailure());
  CFsObject* gone = Unknown("GONE");
  frame->SetSelectedObjects({Child("A"), gone, Child("C")});
  std::vector<TReport> reports;
  COpResult result = RunReporting([&] { return frame->RefreshSelected(); }, reports, 1);
  EXPECT_EQ(2, result.Code());
  EXPECT_EQ(1, Count("INFIP:FILE=A;"));
  EXPECT_EQ(1, Count("INFIP:FILE=GONE;"));
  EXPECT_EQ(1, Count("INFIP:FILE=C;")) << "the failure stops nothing";
  ASSERT_EQ(1u, hints.changed.size());
  EXPECT_EQ(Child("C"), hints.changed[0]) << "one hint, for the last";
  EXPECT_EQ("Could not update all the selected items.", reports[0].message);
  EXPECT_EQ(0u, reports[0].description.find("GONE: \r\n")) << reports[0].description;
  EXPECT_EQ(std::string::npos, reports[0].description.find("A:")) << "only the failure";
  EXPECT_FALSE(frame->GetSession().IsBusy());
}

TEST_F(FrameOps, RefreshWithEveryTargetFailingTellsNoView) {
  Start({File("A")});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObjects({Unknown("X1"), Unknown("X2")});
  std::vector<TReport> reports;
  EXPECT_EQ(2, RunReporting([&] { return frame->RefreshSelected(); }, reports, 1).Code());
  EXPECT_EQ("Could not update the selected items.", reports[0].message);
  EXPECT_NE(std::string::npos, reports[0].description.find("X1: \r\n"));
  EXPECT_NE(std::string::npos, reports[0].description.find("X2: \r\n"));
  EXPECT_TRUE(hints.changed.empty());
}

// Stop while the second of five is read: the rest are not, nothing is
// reported, and the next operation may start. The Working dialog's Stop
// and the frame's "Stop &Current operation" stop alike.
void StopAtTheSecondOfFive(FrameOps& test, const std::function<void(CMainFrame*)>& stop) {
  test.Start({File("F1"), File("F2"), File("F3"), File("F4"), File("F5")});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CMainFrame* frame = test.frame;
  CVolume* volume = test.volume;
  frame->SetSelectedObjects({volume->FindChild("F1"), volume->FindChild("F2"), volume->FindChild("F3"),
                             volume->FindChild("F4"), volume->FindChild("F5")});
  COpResult result;
  {
    xdtest::TSteps steps([] { return WorkingWith("F2"); }, {[&] { stop(frame); }});
    result = frame->RefreshSelected();
    EXPECT_EQ(1u, steps.Run());
  }
  EXPECT_TRUE(result.Cancelled()) << result.CStr();
  EXPECT_EQ(1, test.Count("INFIP:FILE=F1;"));
  for (const char* later : {"INFIP:FILE=F3;", "INFIP:FILE=F4;", "INFIP:FILE=F5;"})
    EXPECT_EQ(0, test.Count(later)) << later;
  EXPECT_NE(-1, volume->FindChild("F1")->GetAge());
  EXPECT_EQ(-1, volume->FindChild("F3")->GetAge());
  EXPECT_FALSE(frame->GetSession().IsBusy());
  EXPECT_FALSE(IsWindowVisible(xdtest::FindDialog("Xferdesk - Working")));
}

TEST_F(FrameOps, StopAtTheSecondOfFiveEndsTheRefresh) {
  StopAtTheSecondOfFive(*this, [](CMainFrame*) { Click(WorkingWith("F2"), CWorkingDlg::kStop); });
}

TEST_F(FrameOps, StopCurrentOperationEndsTheRefresh) {
  StopAtTheSecondOfFive(*this, [](CMainFrame* frame) { frame->SendMessage(WM_COMMAND, ID_STOP_OPERATION); });
}

// The volume, its files and the composite file's subfile are read; the
// device file below it is not, and no error is reported.
TEST_F(FrameOps, RecursiveRefreshSkipsTheDeviceFile) {
  TMmlIoFile composite = File("C", "CMP");
  composite.subfiles = {"C-S1"};
  CFsObject* device = nullptr;
  // The listing keeps the object of the name it finds.
  Start({File("A"), composite, File("DEVF", "DEV")}, {}, [&] {
    device = new CFsObject("DEVF", kFsDeviceFile, volume);
    ASSERT_EQ(device, volume->AddChildAtTail(device));
  });
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(device, Child("DEVF")) << "the emulator lists the device file";
  frame->SetSelectedObject(volume);
  const int volumeReads = Count("INFIP:VOL=VOL1;");
  COpResult result = xdtest::RunCommand([&] { return frame->RefreshSelectedTree(); }, "Xferdesk", {});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ(volumeReads + 1, Count("INFIP:VOL=VOL1;"));
  EXPECT_EQ(1, Count("INFIP:FILE=A;"));
  EXPECT_EQ(1, Count("INFIP:FILE=C;"));
  EXPECT_EQ(1, Count("INFIP:FILE=C-S1;")) << "the subfile the composite file's read gave";
  EXPECT_EQ(0, Count("INFIP:FILE=DEVF;"));
  ASSERT_EQ(device, Child("DEVF"));
  EXPECT_EQ(-1, device->GetAge());
  ASSERT_EQ(1u, hints.changed.size());
  EXPECT_EQ(volume, hints.changed[0]);
}

// A failure below goes on with the rest and is reported once, with the
// failed object's name and the exchange's reason.
TEST_F(FrameOps, RecursiveRefreshReportsTheErrorsOfTheWalk) {
  Start({File("A"), File("B"), File("C")}, {{"INFIP", 10, "FILE LOCKED", 0, "B"}});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObject(volume);
  std::vector<TReport> reports;
  COpResult result = RunReporting([&] { return frame->RefreshSelectedTree(); }, reports, 1);
  EXPECT_EQ(2, result.Code());
  EXPECT_EQ("During the refresh, the following errors occurred:", reports[0].message);
  EXPECT_EQ(0u, reports[0].description.find("B: \r\n")) << reports[0].description;
  EXPECT_NE(std::string::npos, reports[0].description.find("FILE LOCKED")) << reports[0].description;
  EXPECT_EQ(1, Count("INFIP:FILE=C;")) << "the walk went on";
}

// A target the refresh of another merged away is not used: the composite
// file's read drops the subfile the exchange no longer has.
TEST_F(FrameOps, RefreshSkipsATargetAnEarlierReadDeleted) {
  Start({File("C", "CMP")});
  ASSERT_FALSE(HasFatalFailure());
  CFsObject* composite = Child("C");
  ASSERT_NE(nullptr, composite);
  CFsObject* stale = new CSubfile(composite, "C-OLD");
  ASSERT_EQ(stale, composite->AddChildAtTail(stale));
  frame->SetSelectedObjects({composite, stale});
  COpResult result = xdtest::RunCommand([&] { return frame->RefreshSelected(); }, "Xferdesk", {});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ(nullptr, composite->FindChild("C-OLD"));
  EXPECT_EQ(0, Count("INFIP:FILE=C-OLD;"));
  ASSERT_EQ(1u, hints.changed.size());
  EXPECT_EQ(composite, hints.changed[0]) << "the last target still there";
}

// The first read refused: Retry reads the same object again, and the
// success tells the views.
TEST_F(FrameOps, RetryInTheUpdateReportReadsAgain) {
  Start({File("A"), File("B")}, {{"INFIP", 10, "FILE LOCKED", 1, "A"}});
  ASSERT_FALSE(HasFatalFailure());
  CFsObject* file = Child("A");
  ASSERT_NE(nullptr, file);
  std::string message, description;
  COpResult result = xdtest::RunCommand([&] { return frame->UpdateObject(file, "Could not update 'A'"); },
                                        "Xferdesk", {[&] {
                                          HWND d = xdtest::FindDialog("Xferdesk");
                                          message = Text(d, CErrorDlg::kMessage);
                                          description = Text(d, CErrorDlg::kDescription);
                                          EXPECT_EQ("Retry", Text(d, IDCANCEL));
                                          Click(d, IDCANCEL);
                                        }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ("Could not update 'A'", message);
  EXPECT_NE(std::string::npos, description.find("FILE LOCKED")) << description;
  EXPECT_EQ(2, Count("INFIP:FILE=A;"));
  EXPECT_NE(-1, file->GetAge());
  ASSERT_EQ(1u, hints.changed.size());
  EXPECT_EQ(file, hints.changed[0]);
}

// OK ends it: no second read, no hint; while an operation runs it does
// nothing.
TEST_F(FrameOps, UpdateObjectFailureClosedWithOk) {
  Start({File("A")}, {{"INFIP", 10, "FILE LOCKED", 0, "A"}});
  ASSERT_FALSE(HasFatalFailure());
  std::vector<TReport> reports;
  COpResult result =
      RunReporting([&] { return frame->UpdateObject(Child("A"), "Could not update 'A'"); }, reports, 1);
  EXPECT_EQ(9, result.Code()) << result.CStr();
  EXPECT_EQ("Could not update 'A'", reports[0].message);
  EXPECT_EQ(1, Count("INFIP:FILE=A;"));
  EXPECT_TRUE(hints.changed.empty());

  // While an operation runs it does nothing.
  CMMLChannelSession* session = dynamic_cast<CMMLChannelSession*>(&frame->GetSession());
  ASSERT_TRUE(session->BeginOperation());
  EXPECT_EQ(10, frame->UpdateObject(Child("A"), "Could not update 'A'").Code());
  session->EndOperation();
  EXPECT_EQ(1, Count("INFIP:FILE=A;"));
}

TEST_F(FrameOps, EnablingOfTheRefreshCommands) {
  Start({File("A")});
  ASSERT_FALSE(HasFatalFailure());
  struct TState : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    bool enabled = false;
  };
  CFsObject* device = new CFsObject("DEVF", kFsDeviceFile, volume);
  ASSERT_EQ(device, volume->AddChildAtTail(device));
  const struct {
    const char* name;
    std::vector<CFsObject*> targets;
    bool refresh, recursive;
  } cases[] = {
      {"one file", {Child("A")}, true, true},
      {"two", {Child("A"), volume}, true, false},
      {"a device file among them", {Child("A"), device}, false, false},
      {"the device file", {device}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->SetSelectedObjects(c.targets);
    TState refresh, recursive;
    frame->EnableForAll(&refresh, kCapRefresh);
    frame->EnableForOne(&recursive, kCapRefresh);
    EXPECT_EQ(c.refresh, refresh.enabled);
    EXPECT_EQ(c.recursive, recursive.enabled);
  }
}

// ------------------------------------------------------------ create

typedef CCreateSubfileDlg S;

// The subfile dialog, else the error dialog.
HWND SubfileOrError() {
  HWND d = xdtest::FindDialog("Xferdesk - Create subfile");
  return d ? d : xdtest::FindDialog("Xferdesk");
}

// The subfile dialog filled and confirmed inside the command.
xdtest::TSteps::Step FillSubfile(const char* subfile, const char* generation, std::string* shownFile = nullptr) {
  return [=] {
    HWND d = xdtest::FindDialog("Xferdesk - Create subfile");
    ASSERT_NE(nullptr, d);
    if (shownFile) *shownFile = Text(d, S::kFile);
    SetText(d, S::kSubfile, subfile);
    SetText(d, S::kGeneration, generation);
    SetText(d, S::kSize, "10");
    Click(d, IDOK);
  };
}

COpResult RunSubfile(CMainFrame* frame, std::vector<xdtest::TSteps::Step> steps) {
  xdtest::TSteps driver(SubfileOrError, steps);
  COpResult result = frame->NewSubfile();
  EXPECT_EQ(driver.Count(), driver.Run()) << "every step ran";
  return result;
}

// The subfile alone, then with a generation typed in lower case and sent
// in upper case (the dialog's name rule takes only upper-case subfile
// names); the composite file read again shows them.
TEST_F(FrameOps, NewSubfileSendsItsNameInUpperCase) {
  Start({File("C", "CMP")});
  ASSERT_FALSE(HasFatalFailure());
  CFsObject* composite = Child("C");
  ASSERT_NE(nullptr, composite);
  frame->SetSelectedObject(composite);
  std::string shown;
  COpResult result = RunSubfile(frame, {FillSubfile("S1", "", &shown)});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ("C", shown) << "the File field starts with the target's name";
  EXPECT_EQ(1, Count("INFII:FILE=C-S1,SIZE=10;"));
  EXPECT_EQ(1, Count("INFIP:FILE=C;")) << "read again";
  EXPECT_NE(nullptr, composite->FindChild("C-S1"));
  ASSERT_EQ(1u, hints.changed.size());
  EXPECT_EQ(composite, hints.changed[0]);

  result = RunSubfile(frame, {FillSubfile("S2", "g7")});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ(1, Count("INFII:FILE=C-S2-G7,SIZE=10;"));

  // Cancel sends nothing.
  size_t sent = SentCount();
  result = RunSubfile(frame, {[] { Click(SubfileOrError(), IDCANCEL); }});
  EXPECT_EQ(-1, result.Code());
  EXPECT_EQ(sent, SentCount());
}

TEST_F(FrameOps, NewSubfileRefusedShowsTheReport) {
  Start({File("C", "CMP")}, {{"INFII", 10, "FILE ALREADY EXISTS", 0, "C-S1"}});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObject(Child("C"));
  std::string message, description;
  COpResult result = RunSubfile(frame, {FillSubfile("S1", ""), xdtest::ReadError(message, description)});
  EXPECT_EQ(11, result.Code()) << result.CStr();
  EXPECT_EQ("The subfile 'S1' could not be created for the file 'C'", message);
  EXPECT_NE(std::string::npos, description.find("FILE ALREADY EXISTS")) << description;
  EXPECT_TRUE(hints.changed.empty()) << "nothing read again";
}

typedef CCreateFileDlg F;

// "&File..." creates the file and reads the volume again; Cancel sends
// nothing.
TEST_F(FrameOps, NewFileReadsTheVolumeAgain) {
  Start({File("A")});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObject(volume);
  auto createDialog = [] { return xdtest::FindDialog("Xferdesk - Create file"); };
  size_t sent = SentCount();
  {
    xdtest::TSteps driver(createDialog, {[&] { Click(createDialog(), IDCANCEL); }});
    EXPECT_EQ(-1, frame->NewFile().Code());
    EXPECT_EQ(1u, driver.Run());
  }
  EXPECT_EQ(sent, SentCount()) << "Cancel sends nothing";
  const int reads = Count("INFIP:VOL=VOL1;");
  {
    xdtest::TSteps driver(createDialog, {[&] {
                            HWND d = createDialog();
                            SetText(d, F::kFile, "NEWF");
                            Click(d, IDOK);
                          }});
    COpResult result = frame->NewFile();
    EXPECT_EQ(0, result.Code()) << result.CStr();
    EXPECT_EQ(1u, driver.Run());
  }
  bool created = false;
  for (const std::string& line : peer->Sent()) created = created || line.find("INFII:FILE=NEWF,VOL=VOL1,") == 0;
  EXPECT_TRUE(created);
  EXPECT_EQ(reads + 1, Count("INFIP:VOL=VOL1;"));
  EXPECT_NE(nullptr, Child("NEWF"));
  ASSERT_EQ(1u, hints.changed.size());
  EXPECT_EQ(volume, hints.changed[0]);
}

// ------------------------------------------------------------ delete

// All three tried, the second refused; the volume read again, then the
// report lists the second.
TEST_F(FrameOps, DeleteOfThreeWithTheSecondRefused) {
  Start({File("A"), File("B"), File("C")}, {{"INFIR", 10, "FILE PROTECTED", 0, "B"}});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObjects({Child("A"), Child("B"), Child("C")});
  const int reads = Count("INFIP:VOL=VOL1;");
  DialogAnswerer boxes({{IDOK}}, IDCANCEL, kApp);
  std::vector<TReport> reports;
  COpResult result = RunReporting([&] { return frame->DeleteSelected(); }, reports, 1);
  EXPECT_EQ(2, result.Code()) << result.CStr();
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ("Please confirm that you want to delete 3 selected file(s)?", boxes.Texts()[0]);
  // A removal goes twice, the exchange asking for it again; B's first is
  // refused.
  EXPECT_EQ(2, Count("INFIR:FILE=A;"));
  EXPECT_EQ(1, Count("INFIR:FILE=B;"));
  EXPECT_EQ(2, Count("INFIR:FILE=C;"));
  EXPECT_EQ(reads + 1, Count("INFIP:VOL=VOL1;")) << "the parent read again";
  EXPECT_EQ(nullptr, Child("A"));
  EXPECT_NE(nullptr, Child("B"));
  EXPECT_EQ(nullptr, Child("C"));
  EXPECT_EQ("Some of the files could not be removed.", reports[0].message);
  EXPECT_EQ(0u, reports[0].description.find("B: \r\n")) << reports[0].description;
  EXPECT_NE(std::string::npos, reports[0].description.find("FILE PROTECTED"));
  ASSERT_EQ(1u, hints.changed.size());
  EXPECT_EQ(volume, hints.changed[0]);
}

TEST_F(FrameOps, DeleteWithEveryFileRefusedReadsNothingAgain) {
  Start({File("A"), File("B")}, {{"INFIR", 10, "FILE PROTECTED", 0, ""}});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObjects({Child("A"), Child("B")});
  const int reads = Count("INFIP:VOL=VOL1;");
  DialogAnswerer boxes({{IDOK}}, IDCANCEL, kApp);
  std::vector<TReport> reports;
  EXPECT_EQ(2, RunReporting([&] { return frame->DeleteSelected(); }, reports, 1).Code());
  EXPECT_EQ("The file(s) could not be removed.", reports[0].message);
  EXPECT_EQ(reads, Count("INFIP:VOL=VOL1;"));
  EXPECT_TRUE(hints.changed.empty());
}

TEST_F(FrameOps, DeleteAnsweredCancelSendsNothing) {
  Start({File("A")});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObject(Child("A"));
  size_t sent = SentCount();
  DialogAnswerer boxes({{IDCANCEL}}, IDCANCEL, kApp);
  EXPECT_EQ(-1, frame->DeleteSelected().Code());
  EXPECT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ(sent, SentCount());
  // A volume is not deleted, and asks nothing.
  frame->SetSelectedObjects({Child("A"), volume});
  EXPECT_EQ(14, frame->DeleteSelected().Code());
  EXPECT_EQ(1u, boxes.Texts().size());
}

// Stop while the second of three is deleted: the third is not tried, and
// the parent is still read again; nothing is reported.
TEST_F(FrameOps, StopInTheMiddleOfTheDelete) {
  Start({File("A"), File("B"), File("C")});
  ASSERT_FALSE(HasFatalFailure());
  frame->SetSelectedObjects({Child("A"), Child("B"), Child("C")});
  const int reads = Count("INFIP:VOL=VOL1;");
  DialogAnswerer boxes({{IDOK}}, IDCANCEL, kApp);
  COpResult result;
  {
    xdtest::TSteps stop([] { return WorkingWith("'B'"); },
                        {[] { Click(WorkingWith("'B'"), CWorkingDlg::kStop); }});
    result = frame->DeleteSelected();
    EXPECT_EQ(1u, stop.Run());
  }
  EXPECT_TRUE(result.Cancelled()) << result.CStr();
  EXPECT_EQ(2, Count("INFIR:FILE=A;")) << "asked for twice";
  EXPECT_EQ(0, Count("INFIR:FILE=C;"));
  EXPECT_EQ(reads + 1, Count("INFIP:VOL=VOL1;")) << "the parent read again";
  EXPECT_EQ(nullptr, Child("A"));
  EXPECT_NE(nullptr, Child("C"));
}

TEST_F(FrameOps, SendEndLeavesTheSubmode) {
  Start({File("A")});
  ASSERT_FALSE(HasFatalFailure());
  size_t sent = SentCount();
  frame->SendMessage(WM_COMMAND, ID_COMM_SEND_END);
  std::vector<std::string> lines = peer->Sent();
  ASSERT_EQ(sent + 1, lines.size());
  EXPECT_EQ("END;", lines.back());
  EXPECT_FALSE(frame->GetSession().IsBusy());
}

}  // namespace
