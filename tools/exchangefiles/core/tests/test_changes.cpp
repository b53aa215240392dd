// The frame's commands that change files in place, on the program's frame
// over a channel to the emulator's I/O group: rename (a file and a
// subfile, their parents read again, the old objects gone from the
// selection), protection over several files, the field changes, the file
// process utility's definitions and removals with the remembered
// destination, and the enabling of each command by the selected kinds.
// The exact MML texts the emulator received are checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "mmlemu.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "xddlgsteps.h"
#include "xdfielddlg.h"
#include "xdframepeer.h"
#include "xdfsfile.h"
#include "xdmsgdlgs.h"
#include "xdmmlsession.h"
#include "xdopdlgs.h"
#include "xdselect.h"

using xdtest::Choose;
using xdtest::Click;
using xdtest::FindDialog;
using xdtest::ReadError;
using xdtest::RunCommand;
using xdtest::SetText;
using xdtest::Text;
using xdtest::TSteps;

namespace {

const char kTitle[] = "Xferdesk changes test";

TMmlIoFile File(const char* name, std::vector<std::string> subfiles = {}, const char* fileClass = "CMP") {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  file.subfiles = std::move(subfiles);
  return file;
}

TMmlEmulatorOptions Exchange() {
  TMmlIoFile keyed = File("KEYF");
  keyed.type = "KEY";
  keyed.fields = {{"KEY", 1, 4}, {"DATA", 5, 6}};
  TMmlIoFile rescp = File("RESCP1", {"RESCP1-1", "RESCP1-1-2"});
  rescp.moreDestinations = {"DCSSTAT"};
  TMmlIoFile fpuA = File("FPUA");
  fpuA.destination = "CPSTAT";
  TMmlIoFile fpuB = File("FPUB");
  fpuB.destination = "CPSTAT";
  TMmlEmulatorOptions options =
      xdtest::IoGroupOptions({rescp, keyed, File("PLAIN", {}, "SPL"), File("PLAINB", {}, "SPL"), fpuA, fpuB,
                              File("FPUC")});
  // FPUC's removal from every destination holds its answer a while: a
  // stop comes in that time.
  options.ioGroup.slowVerb = "INFUE";
  options.ioGroup.slowFile = "FPUC";
  options.ioGroup.slowMs = 20000;
  return options;
}

std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\";
}

// The parent's re-read as the frame asks for it: the object refreshed
// from the exchange, the request recorded.
class TRereads : public CObjectUpdater {
 public:
  COpResult UpdateObject(CFsObject* object, const char* title) override {
    asked.push_back(std::string(object->GetWholeName().Text()) + ": " + title);
    return object->Refresh();
  }
  std::vector<std::string> asked;
};

// The enabling a command would get.
class TState : public CCmdUI {
 public:
  void Enable(BOOL on) override { enabled = on != FALSE; }
  bool enabled = false;
};

// Ravix, SPG_0, its hard drive and VOL1 read from the exchange.
class FileChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    peer.Open("xdchanges-exchange.chn");
    ASSERT_FALSE(HasFatalFailure());
    frame = peer.frame;
    session = dynamic_cast<CMMLChannelSession*>(&frame->GetSession());
    ASSERT_NE(nullptr, session);
    session->SetModelFolder(ProgramFolder().c_str());
    CFsObject* spg = peer.doc->GetRoot()->GetChildAt(0)->FindChild("SPG_0");
    Read(spg);
    CFsObject* hd = spg->FindChild("HD-1");
    Read(hd);
    vol1 = hd->FindChild("VOL1");
    Read(vol1);
  }
  void TearDown() override {
    if (frame) frame->SetObjectUpdater(nullptr);
  }
  void Read(CFsObject* object) {
    ASSERT_NE(nullptr, object);
    COpResult result = object->Refresh();
    ASSERT_EQ(0, result.Code()) << object->GetWholeName().Text() << ": " << result.CStr();
  }
  CFsObject* InVol1(const char* name) {
    CFsObject* file = vol1->FindChild(name);
    EXPECT_NE(nullptr, file) << name;
    return file;
  }
  const TMmlIoFile* Emulated(const std::string& name) {
    static TMmlIoFile copy;
    for (const TMmlIoFile& file : peer.emulator.Client(1).ioFiles)
      if (file.name == name) return &(copy = file);
    return nullptr;
  }
  // The lines sent since the count given.
  std::vector<std::string> SentSince(size_t before) {
    std::vector<std::string> sent = peer.Sent();
    return std::vector<std::string>(sent.begin() + std::min(before, sent.size()), sent.end());
  }
  size_t CountStarting(const std::vector<std::string>& lines, const std::string& start) {
    size_t n = 0;
    for (const std::string& line : lines) n += line.compare(0, start.size(), start) == 0;
    return n;
  }

  xdtest::TFrameOnEmulator peer{kTitle, Exchange()};
  CMainFrame* frame = nullptr;
  CMMLChannelSession* session = nullptr;
  CFsObject* vol1 = nullptr;
  TRereads rereads;
};

// The input dialog's caption, prompt and preset, read, then the new name
// given with OK.
TSteps::Step GiveName(const char* caption, std::string& prompt, std::string& preset, const char* name) {
  return [caption, &prompt, &preset, name] {
    HWND d = FindDialog(caption);
    ASSERT_NE(nullptr, d);
    prompt = Text(d, CInputDlg::kPrompt);
    preset = Text(d, CInputDlg::kValue);
    if (name) {
      SetText(d, CInputDlg::kValue, name);
      Click(d, IDOK);
    } else {
      Click(d, IDCANCEL);
    }
  };
}

// A simple file renamed: one INFIC, then its volume read again; the old
// object leaves the frame's selection with the re-read. Cancel sends
// nothing; a name the exchange refuses shows its report and leaves the
// model as it was.
TEST_F(FileChanges, RenameAFileThenItsVolumeIsReadAgain) {
  CFsObject* plain = InVol1("PLAIN");
  ASSERT_NE(nullptr, plain);
  frame->SetSelectedObject(plain);
  // The re-read's title recorded.
  frame->SetObjectUpdater(&rereads);
  std::string prompt, preset;
  size_t before = peer.Sent().size();
  COpResult cancelled =
      RunCommand([&] { return frame->RenameObject(); }, "Rename", {GiveName("Rename", prompt, preset, nullptr)});
  EXPECT_EQ(-1, cancelled.Code());
  EXPECT_EQ("Enter the new name for: PLAIN.", prompt);
  EXPECT_EQ("PLAIN", preset);
  EXPECT_TRUE(SentSince(before).empty()) << "Cancel sends nothing";
  EXPECT_TRUE(rereads.asked.empty());

  before = peer.Sent().size();
  // As the menu gives it, typed in lower case: sent in upper case.
  {
    TSteps driver([] { return FindDialog("Rename"); }, {GiveName("Rename", prompt, preset, "plain2")});
    frame->SendMessage(WM_COMMAND, ID_FILE_RENAME);
    EXPECT_EQ(1u, driver.Run());
  }
  std::vector<std::string> sent = SentSince(before);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(1u, CountStarting(sent, "INFIC"));
  EXPECT_EQ("INFIC:FILE1=PLAIN,FILE2=PLAIN2;", sent[1]) << "after INMCT";
  ASSERT_EQ(1u, rereads.asked.size());
  EXPECT_EQ("VOL1: Could not update 'VOL1' after renaming the file 'PLAIN'.", rereads.asked[0]);
  EXPECT_EQ(nullptr, vol1->FindChild("PLAIN"));
  CFsObject* renamed = InVol1("PLAIN2");
  EXPECT_EQ(nullptr, frame->GetSingleSelection()) << "the removed object is no target";

  // A taken name: the exchange refuses, the model stays.
  frame->SetSelectedObject(renamed);
  int children = vol1->GetChildCount();
  std::string message, description;
  COpResult refused = RunCommand([&] { return frame->RenameObject(); }, "Rename",
                                 {GiveName("Rename", prompt, preset, "PLAINB"), ReadError(message, description)});
  EXPECT_EQ(11, refused.Code()) << refused.CStr();
  EXPECT_EQ("Unable to rename the file PLAIN2.", message);
  EXPECT_NE(std::string::npos, description.find("FILE EXISTS")) << description;
  EXPECT_EQ(1u, rereads.asked.size()) << "no re-read after a refusal";
  EXPECT_EQ(children, vol1->GetChildCount());
  EXPECT_EQ(renamed, vol1->FindChild("PLAIN2"));
  EXPECT_EQ(renamed, frame->GetSingleSelection());

  // A name the exchange's rule refuses is not sent.
  struct {
    const char* name;
    const char* reason;
  } badNames[] = {
      {"", "The length must be greater than 0"},
      {"9LIVES", "The first character must not be a number."},
      {"NEW-ONE", "Only the characters A-Z and the numbers 0-9 may be used."},
  };
  for (const auto& c : badNames) {
    SCOPED_TRACE(c.name);
    before = peer.Sent().size();
    refused = RunCommand([&] { return frame->RenameObject(); }, "Rename",
                         {GiveName("Rename", prompt, preset, c.name), ReadError(message, description)});
    EXPECT_EQ(13, refused.Code());
    EXPECT_EQ("Unable to rename the file PLAIN2.", message);
    EXPECT_NE(std::string::npos, description.find(c.reason)) << description;
    EXPECT_TRUE(SentSince(before).empty());
  }
  // The name it has, in lower case: nothing to change.
  before = peer.Sent().size();
  COpResult same =
      RunCommand([&] { return frame->RenameObject(); }, "Rename", {GiveName("Rename", prompt, preset, "plain2")});
  EXPECT_EQ(-1, same.Code());
  EXPECT_TRUE(SentSince(before).empty());

  // The Help button asks for its topic.
  TPxHelpRequest help = {};
  RunCommand([&] { return frame->RenameObject(); }, "Rename", {[] {
               HWND d = FindDialog("Rename");
               Click(d, CInputDlg::kHelp);
               Click(d, IDCANCEL);
             }});
  ASSERT_TRUE(PxLastHelp(&help));
  EXPECT_EQ(1035u, help.data);
}

// A subfile keeps its file part: the new name goes after it, and its
// composite file is read again by the frame and lists the new name.
TEST_F(FileChanges, RenameASubfileReadsItsCompositeFileAgain) {
  CFsObject* file = InVol1("RESCP1");
  ASSERT_NE(nullptr, file);
  Read(file);
  CFsObject* subfile = file->FindChild("RESCP1-1");
  ASSERT_NE(nullptr, subfile);
  frame->SetSelectedObject(subfile);
  std::string prompt, preset;
  size_t before = peer.Sent().size();
  COpResult result =
      RunCommand([&] { return frame->RenameObject(); }, "Rename", {GiveName("Rename", prompt, preset, "NEW")});
  ASSERT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ("Enter the new name for: 1.", prompt);
  EXPECT_EQ("1", preset);
  std::vector<std::string> sent = SentSince(before);
  EXPECT_EQ(1u, CountStarting(sent, "INFIC"));
  EXPECT_TRUE(peer.WasSent("INFIC:FILE1=RESCP1-1,FILE2=RESCP1-NEW;"));
  // The frame's own re-read: the composite file's attributes and subfiles
  // after the change.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ("INFIP:FILE=RESCP1;", sent[sent.size() - 2]);
  CFsObject* shown = file->FindChild("RESCP1-NEW");
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(KqString("NEW"), shown->GetName());
  EXPECT_EQ(nullptr, file->FindChild("RESCP1-1"));
  EXPECT_EQ(nullptr, frame->GetSingleSelection());
}

// Three files, the middle one unknown to the exchange: the other two are
// protected and the report names the one that failed; removal of the
// protection from the two succeeds without a word; removal from the
// unknown one alone fails for all.
TEST_F(FileChanges, ProtectionOverThreeFilesOneRefused) {
  CFsObject* a = InVol1("PLAIN");
  CFsObject* b = InVol1("KEYF");
  CFsObject* missing = new CSimpleFile(vol1, "NOSUCH");
  vol1->AddChildAtTail(missing);
  frame->SetSelectedObjects({a, missing, b});
  size_t before = peer.Sent().size();
  std::string message, description;
  COpResult result = RunCommand([&] { return frame->SetProtection(true); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ(2, result.Code());
  EXPECT_EQ("Protection was not successfully inserted for some of the files.", message);
  EXPECT_EQ(0u, description.find("NOSUCH: \r\n")) << description;
  EXPECT_NE(std::string::npos, description.find("FILE NOT FOUND")) << description;
  EXPECT_EQ(std::string::npos, description.find("PLAIN")) << description;
  EXPECT_EQ((std::vector<std::string>{"INPFI:FILE=PLAIN;", "INPFI:FILE=NOSUCH;", "INPFI:FILE=KEYF;"}),
            SentSince(before));
  EXPECT_TRUE(Emulated("PLAIN")->protectedFile);
  EXPECT_TRUE(Emulated("KEYF")->protectedFile);

  frame->SetSelectedObjects({a, b});
  {
    // An error report would be one of these.
    DialogAnswerer boxes({}, IDOK, "Xferdesk");
    DialogAnswerer titled({}, IDOK, kTitle);
    before = peer.Sent().size();
    // As the menu gives it.
    frame->SendMessage(WM_COMMAND, ID_PROTECTION_REMOVE);
    EXPECT_EQ((std::vector<std::string>{"INPFR:FILE=PLAIN;", "INPFR:FILE=KEYF;"}), SentSince(before));
    EXPECT_FALSE(Emulated("PLAIN")->protectedFile);
    EXPECT_FALSE(Emulated("KEYF")->protectedFile);
    EXPECT_TRUE(boxes.Texts().empty()) << "success says nothing";
    EXPECT_TRUE(titled.Texts().empty()) << "success says nothing";
  }

  frame->SetSelectedObjects({missing});
  result = RunCommand([&] { return frame->SetProtection(false); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ(2, result.Code());
  EXPECT_EQ("Protection was not successfully removed for the file(s).", message);
}

// Add fields with all three rows and redefine one field: one INFIC each
// with the groups the dialogs give; size and expansion likewise. A field
// the file does not have is refused and the file stays as it was.
TEST_F(FileChanges, FieldChangesSendOneInficEach) {
  CFsObject* keyed = InVol1("KEYF");
  frame->SetSelectedObject(keyed);
  typedef CAddFieldsDlg A;
  size_t before = peer.Sent().size();
  COpResult added = RunCommand([&] { return frame->AddFields(); }, "Xferdesk - Add field(s) to file", {[] {
                                 HWND d = FindDialog("Xferdesk - Add field(s) to file");
                                 ASSERT_NE(nullptr, d);
                                 CheckDlgButton(d, A::kUse2, BST_CHECKED);
                                 Click(d, A::kUse2);
                                 CheckDlgButton(d, A::kUse3, BST_CHECKED);
                                 Click(d, A::kUse3);
                                 const char* starts[] = {"11", "15", "21"};
                                 const char* lengths[] = {"4", "6", "2"};
                                 for (int row = 0; row < A::kRows; ++row) {
                                   Choose(d, A::kTypeIds[row], row + 1);
                                   SetText(d, A::kStartIds[row], starts[row]);
                                   SetText(d, A::kLengthIds[row], lengths[row]);
                                 }
                                 Click(d, IDOK);
                               }});
  ASSERT_EQ(0, added.Code()) << added.CStr();
  std::vector<std::string> sent = SentSince(before);
  EXPECT_EQ(1u, CountStarting(sent, "INFIC"));
  EXPECT_TRUE(peer.WasSent(
      "INFIC:FILE1=KEYF,FTYPE=KEYUNIQUE,FSTART=11,FLENGTH=4:FTYPE=FACULT,FSTART=15,FLENGTH=6:FTYPE=DATA,FSTART=21,"
      "FLENGTH=2;"));
  ASSERT_EQ(5u, Emulated("KEYF")->fields.size());

  before = peer.Sent().size();
  typedef CChangeFieldDlg F;
  COpResult redefined = RunCommand([&] { return frame->ChangeField(); }, "Xferdesk - Change field", {[] {
                                     HWND d = FindDialog("Xferdesk - Change field");
                                     ASSERT_NE(nullptr, d);
                                     SetText(d, F::kNumber, "2");
                                     Choose(d, F::kType, 3);
                                     SetText(d, F::kStart, "5");
                                     SetText(d, F::kLength, "8");
                                     Click(d, IDOK);
                                   }});
  ASSERT_EQ(0, redefined.Code()) << redefined.CStr();
  sent = SentSince(before);
  EXPECT_EQ(1u, CountStarting(sent, "INFIC"));
  EXPECT_TRUE(peer.WasSent("INFIC:FILE1=KEYF,FNO=2,FTYPE=DATA,FSTART=5,FLENGTH=8;"));
  EXPECT_EQ(8, Emulated("KEYF")->fields[1].length);

  // The exchange has no field 9: refused, the fields as they were.
  std::string message, description;
  COpResult missing = RunCommand([&] { return frame->ChangeField(); }, "Xferdesk - Change field",
                                 {[] {
                                    HWND d = FindDialog("Xferdesk - Change field");
                                    SetText(d, F::kNumber, "9");
                                    Click(d, IDOK);
                                  },
                                  ReadError(message, description)});
  EXPECT_EQ(11, missing.Code()) << missing.CStr();
  EXPECT_EQ("An error occurred while redefining field of the file 'KEYF'.", message);
  EXPECT_NE(std::string::npos, description.find("NO SUCH FIELD")) << description;
  EXPECT_EQ(5u, Emulated("KEYF")->fields.size());
  EXPECT_EQ(8, Emulated("KEYF")->fields[1].length);

  typedef CChangeSizeDlg S;
  before = peer.Sent().size();
  COpResult sized = RunCommand([&] { return frame->ChangeSize(); }, "Xferdesk - Change size and expansion factor", {[] {
                                 HWND d = FindDialog("Xferdesk - Change size and expansion factor");
                                 ASSERT_NE(nullptr, d);
                                 SetText(d, S::kSize, "200");
                                 SetText(d, S::kExpansion, "30");
                                 Click(d, IDOK);
                               }});
  ASSERT_EQ(0, sized.Code()) << sized.CStr();
  EXPECT_EQ(1u, CountStarting(SentSince(before), "INFIC"));
  EXPECT_TRUE(peer.WasSent("INFIC:FILE1=KEYF,SIZE=200,EXP=30;"));
  EXPECT_EQ(200, Emulated("KEYF")->size);
}

// "Remove &all destinations" asks first, Cancel the default: Cancel,
// Escape or closing the box sends nothing; OK removes each file from
// every destination and a plain message box says so.
TEST_F(FileChanges, RemoveAllDestinationsAsksFirst) {
  CFsObject* a = InVol1("FPUA");
  CFsObject* b = InVol1("FPUB");
  frame->SetSelectedObjects({a, b});
  const std::string confirm =
      "Please confirm that you want to remove the selected files from all destinations in the FPU.";
  struct {
    const char* name;
    UINT message;  // to the box
    WPARAM wParam;
  } refusals[] = {
      {"Cancel", WM_COMMAND, IDCANCEL},
      {"Escape", WM_KEYDOWN, VK_ESCAPE},
      {"closed", WM_CLOSE, 0},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    size_t before = peer.Sent().size();
    struct TWatch {
      UINT message;
      WPARAM wParam;
      std::string text, caption;
      bool cancelDefault = false;
      static DWORD WINAPI Run(void* arg) {
        TWatch* w = (TWatch*)arg;
        for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(30)) {
          // The success box too, should the command not ask.
          HWND box = FindWindowA("#32770", "Xferdesk");
          if (!box) box = FindWindowA("#32770", kTitle);
          if (!box || !IsWindowVisible(box)) continue;
          DWORD pid = 0;
          GetWindowThreadProcessId(box, &pid);
          if (pid != GetCurrentProcessId()) continue;
          w->caption = StoredWindowText(box);
          HWND label = GetDlgItem(box, 0xFFFF);
          w->text = StoredWindowText(label);
          HWND cancel = GetDlgItem(box, IDCANCEL);
          GUITHREADINFO gui = {sizeof gui};
          GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui);
          w->cancelDefault = gui.hwndFocus == cancel || (GetWindowLongA(cancel, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
          HWND target = w->message == WM_KEYDOWN ? GetDlgItem(box, IDCANCEL) : box;
          PostMessageA(target, w->message, w->wParam, 0);
          if (w->message == WM_KEYDOWN) PostMessageA(target, WM_KEYUP, w->wParam, 0);
          break;
        }
        return 0;
      }
    } watch{c.message, c.wParam, "", "", false};
    HANDLE thread = CreateThread(nullptr, 0, TWatch::Run, &watch, 0, nullptr);
    COpResult result = frame->RemoveAllDestinations();
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    EXPECT_EQ(-1, result.Code());
    EXPECT_EQ("Xferdesk", watch.caption);
    EXPECT_EQ(confirm, watch.text);
    EXPECT_TRUE(watch.cancelDefault) << "Cancel is the default";
    EXPECT_TRUE(SentSince(before).empty());
  }

  size_t before = peer.Sent().size();
  // The confirmation, and the error report if one came.
  DialogAnswerer boxes({{IDOK}}, IDOK, "Xferdesk");
  DialogAnswerer titled({}, IDOK, kTitle);
  frame->SendMessage(WM_COMMAND, ID_FPU_REMOVE_ALL);
  EXPECT_EQ((std::vector<std::string>{confirm}), boxes.Texts()) << "no error report";
  EXPECT_EQ((std::vector<std::string>{"The selected files were successfully undefined from the FPU."}), titled.Texts())
      << "a plain message box with the program's title";
  std::vector<std::string> sent = SentSince(before);
  EXPECT_EQ(1u, CountStarting(sent, "INFUE:FILE=FPUA;"));
  EXPECT_EQ(1u, CountStarting(sent, "INFUE:FILE=FPUB;"));
  EXPECT_EQ("", Emulated("FPUA")->destination);
  EXPECT_EQ("", Emulated("FPUB")->destination);
}

// A subfile's definition defines its composite file first; a removal's
// destination is the next definition's preset; an empty destination
// reaches the exchange as a removal from all.
TEST_F(FileChanges, FpuDefineAndRemove) {
  const char* define = "Xferdesk - Define file to FPU";
  const char* undefine = "Xferdesk - Undefine file from FPU";
  peer.app.WriteProfileString("Preferences", "MFFpu", "CPSTAT");
  CFsObject* file = InVol1("RESCP1");
  Read(file);
  CFsObject* subfile = file->FindChild("RESCP1-1");
  ASSERT_NE(nullptr, subfile);
  frame->SetSelectedObject(subfile);
  size_t before = peer.Sent().size();
  std::string preset;
  {
    DialogAnswerer boxes({}, IDOK, kTitle);
    COpResult result = RunCommand([&] { return frame->DefineFpu(); }, define, {[&] {
                                    HWND d = FindDialog(define);
                                    preset = Text(d, CDefineFpuDlg::kDestination);
                                    SendDlgItemMessageA(d, CDefineFpuDlg::kPoll, BM_SETCHECK, BST_UNCHECKED, 0);
                                    Click(d, IDOK);
                                  }});
    ASSERT_EQ(0, result.Code()) << result.CStr();
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ("The destination 'CPSTAT' was successfully added for the selected files", boxes.Texts()[0]);
  }
  EXPECT_EQ("CPSTAT", preset);
  std::vector<std::string> sent = SentSince(before);
  EXPECT_EQ((std::vector<std::string>{"INFDI:FILE=RESCP1,DEST=CPSTAT;", "INFSI:FILE=RESCP1-1;"}), sent);

  // The composite file taken off its first destination.
  frame->SetSelectedObject(file);
  before = peer.Sent().size();
  std::string prompt;
  {
    DialogAnswerer boxes({}, IDOK, kTitle);
    COpResult result = RunCommand([&] { return frame->RemoveFpu(); }, undefine,
                                  {GiveName(undefine, prompt, preset, "DCSSTAT")});
    ASSERT_EQ(0, result.Code()) << result.CStr();
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ("The selected files were successfully undefined for the destination 'DCSSTAT'.", boxes.Texts()[0]);
  }
  EXPECT_EQ("Destination:", prompt);
  EXPECT_EQ("CPSTAT", preset);
  EXPECT_EQ(1u, CountStarting(SentSince(before), "INFUE:FILE=RESCP1,DEST=DCSSTAT;"));
  EXPECT_STREQ("DCSSTAT", peer.app.GetProfileString("Preferences", "MFFpu", ""));

  // The next definition offers the removed destination; Cancel sends
  // nothing.
  before = peer.Sent().size();
  COpResult cancelled = RunCommand([&] { return frame->DefineFpu(); }, define, {[&] {
                                     HWND d = FindDialog(define);
                                     preset = Text(d, CDefineFpuDlg::kDestination);
                                     Click(d, IDCANCEL);
                                   }});
  EXPECT_EQ(-1, cancelled.Code());
  EXPECT_EQ("DCSSTAT", preset);
  EXPECT_TRUE(SentSince(before).empty());

  // Empty: off every destination.
  before = peer.Sent().size();
  {
    DialogAnswerer boxes({}, IDOK, kTitle);
    COpResult result =
        RunCommand([&] { return frame->RemoveFpu(); }, undefine, {GiveName(undefine, prompt, preset, "")});
    ASSERT_EQ(0, result.Code()) << result.CStr();
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ("The selected files were successfully undefined for the destination ''.", boxes.Texts()[0]);
  }
  EXPECT_EQ(1u, CountStarting(SentSince(before), "INFUE:FILE=RESCP1;"));
  EXPECT_STREQ("", peer.app.GetProfileString("Preferences", "MFFpu", "unset"));

  // Nothing selected: the report, nothing asked.
  frame->SetSelectedObjects({});
  std::string message, description;
  COpResult none = RunCommand([&] { return frame->DefineFpu(); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ(14, none.Code());
  EXPECT_EQ("Xferdesk could not retreive information\r\nabout the selected files.", message);
  EXPECT_EQ("No files selected", description);
}

// A stop while the second of three files leaves its destinations: the
// third is never begun and nothing is shown.
TEST_F(FileChanges, StopInTheLoopReportsNothing) {
  CFsObject* a = InVol1("FPUA");
  CFsObject* b = InVol1("FPUB");
  CFsObject* c = InVol1("FPUC");
  frame->SetSelectedObjects({a, c, b});
  const char* undefine = "Xferdesk - Undefine file from FPU";
  static CMMLChannelSession* target;
  static TMmlEmulator* emulator;
  target = session;
  emulator = &peer.emulator;
  struct TStop {
    // Once the second removal is on its way.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
      if (!xdtest::WasSent(*emulator, "INFUE:FILE=FPUC;")) return;
      KillTimer(nullptr, timer);
      PostMessageA(target->m_hWnd, 1036, 0, 0);
    }
  };
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  DialogAnswerer titled({}, IDOK, kTitle);
  COpResult result = RunCommand([&] { return frame->RemoveFpu(); }, undefine, {[&] {
                                  HWND d = FindDialog(undefine);
                                  SetText(d, CInputDlg::kValue, "");
                                  SetTimer(nullptr, 0, 50, TStop::Tick);
                                  Click(d, IDOK);
                                }});
  EXPECT_EQ(-1, result.Code()) << result.CStr();
  EXPECT_TRUE(peer.WasSent("INFUE:FILE=FPUA;"));
  EXPECT_FALSE(peer.WasSent("INFUE:FILE=FPUB;"));
  EXPECT_EQ("CPSTAT", Emulated("FPUB")->destination) << "the third file untouched";
  EXPECT_EQ("Removing the definition of 'FPUC' from the FPU.",
            std::string(session->GetWorkingDlg().GetLine(CWorkingDlg::kMain)))
      << "the third file was not begun";
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(titled.Texts().empty());
  EXPECT_FALSE(session->IsBusy());
}

// A re-read while the dialog is up removes one of the selected files
// (the exchange no longer has it): the definition goes to the others and
// the removed object is never touched.
TEST_F(FileChanges, TargetsARereadRemovedArePassedOver) {
  CFsObject* a = InVol1("FPUA");
  CFsObject* ghost = new CCompositeFile(vol1, "GHOST");
  vol1->AddChildAtTail(ghost);
  CFsObject* c = InVol1("FPUC");
  frame->SetSelectedObjects({a, ghost, c});
  const char* define = "Xferdesk - Define file to FPU";
  size_t before = peer.Sent().size();
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  DialogAnswerer titled({}, IDOK, kTitle);
  COpResult result = RunCommand([&] { return frame->DefineFpu(); }, define, {[&] {
                                  HWND d = FindDialog(define);
                                  Read(vol1);
                                  EXPECT_EQ(nullptr, vol1->FindChild("GHOST"));
                                  SetText(d, CDefineFpuDlg::kDestination, "CPSTAT");
                                  Click(d, IDOK);
                                }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  std::vector<std::string> sent = SentSince(before);
  EXPECT_EQ(1u, CountStarting(sent, "INFDI:FILE=FPUA,"));
  EXPECT_EQ(1u, CountStarting(sent, "INFDI:FILE=FPUC,"));
  EXPECT_EQ(2u, CountStarting(sent, "INFDI"));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(1u, titled.Texts().size());
}

// The keys of the menu's texts reach the commands: F2 renames, Ctrl+D
// defines, Ctrl+Shift+R removes the protection.
TEST_F(FileChanges, KeysGiveTheCommands) {
  CFsObject* plain = InVol1("PLAIN");
  frame->SetSelectedObject(plain);
  auto press = [&](UINT key, bool control, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG msg = {frame->m_hWnd, WM_KEYDOWN, key, 0x00010001};
    BOOL taken = frame->PreTranslateMessage(&msg);
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    return taken;
  };
  bool renameShown = false;
  {
    TSteps driver([] { return FindDialog("Rename"); }, {[&] {
                    renameShown = true;
                    Click(FindDialog("Rename"), IDCANCEL);
                  }});
    EXPECT_TRUE(press(VK_F2, false, false));
    EXPECT_EQ(1u, driver.Run());
  }
  EXPECT_TRUE(renameShown);

  CFsObject* file = InVol1("FPUA");
  frame->SetSelectedObject(file);
  const char* define = "Xferdesk - Define file to FPU";
  bool defineShown = false;
  {
    TSteps driver([define] { return FindDialog(define); }, {[&] {
                    defineShown = true;
                    Click(FindDialog(define), IDCANCEL);
                  }});
    EXPECT_TRUE(press('D', true, false));
    EXPECT_EQ(1u, driver.Run());
  }
  EXPECT_TRUE(defineShown);

  frame->SetSelectedObject(plain);
  size_t before = peer.Sent().size();
  EXPECT_TRUE(press('R', true, true));
  EXPECT_EQ((std::vector<std::string>{"INPFR:FILE=PLAIN;"}), SentSince(before));
}

// Each command enabled only for the kinds the table gives it, one target
// or several as it takes.
TEST_F(FileChanges, EnablingByKindAndCount) {
  CFsObject* composite = InVol1("RESCP1");
  Read(composite);
  CFsObject* simple = InVol1("PLAIN");
  CFsObject* subfile = composite->FindChild("RESCP1-1");
  CFsObject* generation = composite->FindChild("RESCP1-1-2");
  ASSERT_NE(nullptr, subfile);
  ASSERT_NE(nullptr, generation);
  struct {
    UINT id;
    std::vector<CFsObject*> targets;
    bool enabled;
  } cases[] = {
      {ID_FILE_RENAME, {composite}, true},       {ID_FILE_RENAME, {simple}, true},
      {ID_FILE_RENAME, {subfile}, true},         {ID_FILE_RENAME, {generation}, true},
      {ID_FILE_RENAME, {vol1}, false},           {ID_FILE_RENAME, {composite, simple}, false},
      {ID_PROTECTION_INSERT, {composite, simple}, true}, {ID_PROTECTION_REMOVE, {simple}, true},
      {ID_PROTECTION_INSERT, {subfile}, false},  {ID_PROTECTION_REMOVE, {simple, subfile}, false},
      {ID_CHANGE_ADD_FIELDS, {simple}, true},    {ID_CHANGE_ADD_FIELDS, {subfile}, false},
      {ID_CHANGE_FIELD, {composite}, true},      {ID_CHANGE_FIELD, {composite, simple}, false},
      {ID_CHANGE_SIZE, {composite}, true},       {ID_CHANGE_SIZE, {simple}, false},
      {ID_FPU_REMOVE_ALL, {composite, subfile}, true}, {ID_FPU_REMOVE_ALL, {simple}, false},
      {ID_FPU_DEFINE, {composite, subfile}, true}, {ID_FPU_DEFINE, {composite, simple}, false},
      {ID_FPU_REMOVE, {subfile}, true},          {ID_FPU_REMOVE, {generation}, false},
      {ID_FPU_REMOVE, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " over " + std::to_string(c.targets.size()));
    frame->SetSelectedObjects(c.targets);
    TState state;
    state.m_nID = c.id;
    state.DoUpdate(frame, TRUE);
    EXPECT_EQ(c.enabled, state.enabled);
  }
  // Not while an operation runs.
  frame->SetSelectedObject(composite);
  ASSERT_TRUE(session->BeginOperation());
  TState busy;
  busy.m_nID = ID_FILE_RENAME;
  busy.DoUpdate(frame, TRUE);
  session->EndOperation();
  EXPECT_FALSE(busy.enabled);
}

}  // namespace
