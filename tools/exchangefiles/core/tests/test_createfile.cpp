// The create-file dialog, driven by messages: its defaults and enabling,
// the checks of OK in their order, each refusal keeping the dialog open on
// its field; the texts handed back; the values kept for the next dialog;
// the templates saved and loaded through the file dialogs, a short or
// missing one changing nothing and a failed save keeping the old file;
// its help; the error dialog; and the frame's "&File..." creating the file on the emulator.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_program.h"
#include "xdcreatedlg.h"
#include "xddlgsteps.h"
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdframe.h"
#include "xdframepeer.h"
#include "xdnodes.h"
#include "xdres.h"
#include "xdrefusals.h"

using xdtest::Choose;
using xdtest::Click;
using xdtest::Selected;
using xdtest::SetText;
using xdtest::Text;

namespace {

// Shortens the dialog's control ids and its profile section to D:: throughout the cases.
typedef CCreateFileDlg D;

// Fixture for the cases that run the dialog directly, without a main frame. The app and the
// exchange are made anew for each case, but profile values outlive them, so a case that presses OK
// would otherwise change the start values of the next one.
class CreateFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case begins from the built-in defaults.
    const char* keys[] = {"FC_RLENGTH", "FC_EXP", "FC_SIZE", "FC_TYPE", "FC_FCLASS",
                          "FC_BLK", "FC_FSTART", "FC_FTYPE", "FC_FLENGTH"};
    // Pairs with keys by position, so both arrays and the loop's count of 9 must change together.
    // The numbers for type, class and field type are list positions, not codes: FC_TYPE 1 selects
    // SEQ, FC_FCLASS 1 selects SPL and FC_FTYPE 0 selects KEY.
    const int defaults[] = {2048, 1, 1, 1, 1, 0, 1, 0, 1};
    for (int i = 0; i < 9; ++i) app.WriteProfileInt(D::kSection, keys[i], defaults[i]);
  }
  // The steps act on the dialog while it is open; the result is the one the dialog closed with,
  // which the cases compare with IDOK.
  INT_PTR Run(CCreateFileDlg& dlg, std::vector<xdtest::TSteps::Step> steps) {
    return xdtest::RunDialog(dlg, std::move(steps));
  }
  CWinApp app{"Xferdesk"};  // the title of the standard checks' boxes
  CExchangeObject exchange{"Ravix"};
};

TEST_F(CreateFileDialog, SequentialFileStartsWithTheDefaultsAndHandsBackNoKeyField) {
  CVolume* volume = new CVolume(&exchange, "VOL1");
  exchange.AddChildAtTail(volume);
  CCreateFileDlg dlg(volume);
  // Set only inside the step, so a non-null value afterwards proves that the step and its
  // expectations really ran.
  HWND seen = nullptr;
  INT_PTR result = Run(dlg, {[&] {
                         // The window handle is read inside the step because it exists only while
                         // the dialog is open.
                         HWND d = seen = dlg.m_hWnd;
                         char caption[64] = "";
                         GetWindowTextA(d, caption, sizeof caption);
                         EXPECT_STREQ("Xferdesk - Create file", caption);
                         EXPECT_EQ("VOL1", Text(d, D::kVolume));
                         EXPECT_EQ("", Text(d, D::kFile));
                         EXPECT_EQ("2048", Text(d, D::kRecordLength));
                         EXPECT_EQ("1", Text(d, D::kExpansion));
                         EXPECT_EQ("1", Text(d, D::kSize));
                         EXPECT_EQ("0", Text(d, D::kBlocking));
                         EXPECT_EQ(1, Selected(d, D::kType)) << "SEQ";
                         EXPECT_EQ(1, Selected(d, D::kClass)) << "SPL";
                         EXPECT_EQ(0, Selected(d, D::kFieldType)) << "KEY";
                         EXPECT_EQ("1", Text(d, D::kFieldStart));
                         EXPECT_EQ("1", Text(d, D::kFieldLength));
                         for (int id : {(int)D::kFieldType, (int)D::kFieldStart, (int)D::kFieldLength})
                           EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
                         // Type 2 is the keyed type. Going there and back shows that enabling
                         // follows each change of the selection, and leaves SEQ selected for the
                         // OK below.
                         Choose(d, D::kType, 2);
                         for (int id : {(int)D::kFieldType, (int)D::kFieldStart, (int)D::kFieldLength})
                           EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, id))) << id;
                         Choose(d, D::kType, 1);
                         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, D::kFieldStart)));
                         SetText(d, D::kFile, "NEWFILE");
                         Click(d, IDOK);
                       }});
  ASSERT_EQ(IDOK, result);
  EXPECT_NE(nullptr, seen);
  EXPECT_STREQ("NEWFILE", dlg.m_file);
  EXPECT_STREQ("SEQ", dlg.m_typeText);
  EXPECT_STREQ("SPL", dlg.m_classText);
  // The disabled controls still show KEY, 1 and 1, yet a sequential file hands back an empty text
  // and -1 twice, so a caller can tell "no key field" from a real position.
  EXPECT_STREQ("", dlg.m_fieldTypeText);
  EXPECT_EQ(-1, dlg.m_fieldStart);
  EXPECT_EQ(-1, dlg.m_fieldLength);
  EXPECT_EQ(2048, dlg.m_template.m_recordLength);
}

// Each refused value keeps the dialog open with its message, the focus on
// its field; the accepted edges close it.
TEST_F(CreateFileDialog, ChecksOfOkInTheirOrder) {
  // Each row gives a name, the texts to set, the selections to make, and at the end the expected
  // message with the field that keeps the focus; nullptr with 0 marks values that OK accepts. The
  // edges are inclusive: with record length 100 a key start of 100 passes, while 0 and 101 are
  // refused. Rows about the key field choose type 2 first, since for a sequential file those
  // controls are disabled.
  std::vector<xdtest::TRefusal> cases = {
      {"empty name", {{D::kFile, ""}}, {}, {}, "Please enter a file name.", D::kFile},
      {"digit first", {{D::kFile, "1ABC"}}, {}, {}, "*", D::kFile},
      {"negative size", {{D::kSize, "-1"}}, {}, {}, "Illegal file size. Should be non negative number.\n", D::kSize},
      {"negative blocking", {{D::kBlocking, "-2"}}, {}, {}, "Illegal blocking factor. Should be non negative number.\n",
       D::kBlocking},
      {"negative expansion", {{D::kExpansion, "-3"}}, {}, {},
       "Illegal expansion factor. Should be non negative number.\n", D::kExpansion},
      {"size and expansion 0", {{D::kSize, "0"}, {D::kExpansion, "0"}}, {}, {},
       "The size and expansion factor may not both be 0.\n", D::kSize},
      {"size 0 expansion 5", {{D::kSize, "0"}, {D::kExpansion, "5"}}, {}, {}, nullptr, 0},
      {"key start 101 of 100", {{D::kRecordLength, "100"}, {D::kFieldStart, "101"}}, {{D::kType, 2}}, {},
       "Illegal octet length.\nEnter integer between 1 and record length.", D::kFieldStart},
      {"key start 0", {{D::kRecordLength, "100"}, {D::kFieldStart, "0"}}, {{D::kType, 2}}, {},
       "Illegal octet length.\nEnter integer between 1 and record length.", D::kFieldStart},
      {"key start 100 of 100", {{D::kRecordLength, "100"}, {D::kFieldStart, "100"}}, {{D::kType, 2}}, {}, nullptr, 0},
      {"record length 9", {{D::kRecordLength, "9"}}, {}, {}, "Please enter an integer between 10 and 4096.",
       D::kRecordLength},
      {"field length 126", {{D::kFieldLength, "126"}}, {{D::kType, 2}}, {}, "Please enter an integer between 1 and 125.",
       D::kFieldLength},
      {"name of 13", {{D::kFile, "ABCDEFGHIJKLM"}}, {}, {}, "Please enter no more than 12 characters.", D::kFile},
  };
  // The first function builds a new dialog on a volume of its own, the second fills in a valid
  // name so that only the row's own value can be refused. That name has to go in before the row's
  // texts, or the rows for an empty, a badly started or a too long name would test GOOD instead.
  xdtest::CheckRefusals(
      cases,
      [&] {
        CVolume* volume = new CVolume(&exchange, "VOL1");
        exchange.AddChildAtTail(volume);
        return new CCreateFileDlg(volume);
      },
      [](HWND d) { SetText(d, D::kFile, "GOOD"); });
}

TEST_F(CreateFileDialog, NextDialogStartsWithTheLastValues) {
  CVolume* volume = new CVolume(&exchange, "VOL1");
  exchange.AddChildAtTail(volume);
  {
    // The inner block destroys the first dialog before the next one is built, so the values can
    // only travel through what OK stored. Each value entered differs from its default, for
    // instance 300 against 2048 and blocking 4 against 0, so one that was not kept would show.
    CCreateFileDlg dlg(volume);
    ASSERT_EQ(IDOK, Run(dlg, {[&] {
                          HWND d = dlg.m_hWnd;
                          SetText(d, D::kFile, "KEYED");
                          SetText(d, D::kRecordLength, "300");
                          SetText(d, D::kExpansion, "7");
                          SetText(d, D::kSize, "9");
                          SetText(d, D::kBlocking, "4");
                          Choose(d, D::kType, 2);
                          Choose(d, D::kClass, 0);
                          Choose(d, D::kFieldType, 1);
                          SetText(d, D::kFieldStart, "5");
                          SetText(d, D::kFieldLength, "6");
                          Click(d, IDOK);
                        }}));
    EXPECT_STREQ("KEY", dlg.m_typeText);
    EXPECT_STREQ("CMP", dlg.m_classText);
    EXPECT_STREQ("KEYUNIQUE", dlg.m_fieldTypeText);
    EXPECT_EQ(5, dlg.m_fieldStart);
    EXPECT_EQ(6, dlg.m_fieldLength);
  }
  CCreateFileDlg next(volume);
  Run(next, {[&] {
        HWND d = next.m_hWnd;
        // The file name is the one entry that is not carried over.
        EXPECT_EQ("", Text(d, D::kFile));
        EXPECT_EQ("300", Text(d, D::kRecordLength));
        EXPECT_EQ("7", Text(d, D::kExpansion));
        EXPECT_EQ("9", Text(d, D::kSize));
        EXPECT_EQ("4", Text(d, D::kBlocking));
        EXPECT_EQ(2, Selected(d, D::kType));
        EXPECT_EQ(0, Selected(d, D::kClass));
        EXPECT_EQ(1, Selected(d, D::kFieldType));
        EXPECT_EQ("5", Text(d, D::kFieldStart));
        EXPECT_EQ("6", Text(d, D::kFieldLength));
        // The key field is enabled from the start here, without any change of the selection: the
        // stored type 2 is enough.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, D::kFieldStart)));
        Click(d, IDCANCEL);
      }});
}

// Reads the whole file in binary mode, so no line-end translation alters the bytes. A file that is
// missing gives an empty string, not an error, so callers have to check the size where that
// matters.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Saved under a name typed without extension: exactly that name, 24 bytes
// little-endian; loaded back, only the six template fields change.
TEST_F(CreateFileDialog, TemplatesSaveAndLoadTheSixMarkedFields) {
  const std::string path = BesideTest("xdtemplate-plain");
  DeleteFileA(path.c_str());
  // A file left by an earlier run under the extended name would fail the check that no extension
  // was added.
  DeleteFileA((path + ".xdxd").c_str());
  CCreateFileDlg dlg(nullptr);
  {
    DialogAnswerer files({{IDOK, path}}, IDCANCEL, "Save As");
    Run(dlg, {[&] {
          HWND d = dlg.m_hWnd;
          EXPECT_EQ("", Text(d, D::kVolume)) << "no volume";
          SetText(d, D::kRecordLength, "512");
          SetText(d, D::kExpansion, "20");
          SetText(d, D::kSize, "40");
          SetText(d, D::kBlocking, "258");
          Choose(d, D::kType, 2);
          Choose(d, D::kClass, 0);
          Click(d, D::kSave);
          // Save writes the file at once, so Cancel does not take it back. Cancel also keeps the
          // entered values out of the profile: the next dialog below shows 2048 again, not 512.
          Click(d, IDCANCEL);
        }});
    EXPECT_EQ(1u, files.Used());
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".xdxd").c_str())) << "no extension added";
  // Six four-byte integers in the order record length, expansion, size, type, class, blocking. 512
  // is 0x200 and becomes 00 02 00 00; blocking 258 is 0x102 and becomes 02 01 00 00, whose two
  // unequal bytes reveal a wrong byte order.
  const char expected[] = "\x00\x02\x00\x00\x14\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00"
                          "\x00\x00\x00\x00\x02\x01\x00\x00";
  // The length is given explicitly because the data holds zero bytes, at the first of which a
  // plain C string would end.
  EXPECT_EQ(std::string(expected, 24), Bytes(path));

  const std::string shortFile = BesideTest("xdtemplate-short.xdxd");
  {
    std::ofstream out(shortFile, std::ios::binary);
    // One byte short of a full template: the first five fields are complete, so a loader that
    // assigned each field as it read it would already have changed the record length to 512.
    out.write(expected, 23);
  }
  CCreateFileDlg other(nullptr);
  // The answers are used in order: the first Load gets the short file, the second the good one.
  DialogAnswerer files({{IDOK, shortFile}, {IDOK, path}}, IDCANCEL, "Open");
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  Run(other, {[&] {
                HWND d = other.m_hWnd;
                // The name and the field start are set to values other than their defaults, so
                // that a load which reset them would be noticed.
                SetText(d, D::kFile, "KEEP");
                SetText(d, D::kFieldStart, "3");
                Click(d, D::kLoad);
                EXPECT_EQ("2048", Text(d, D::kRecordLength)) << "the short file changed nothing";
                EXPECT_EQ(1, Selected(d, D::kType));
                // Guards the access to the first text, and shows that the failed load raised
                // exactly one box.
                ASSERT_EQ(1u, boxes.Texts().size());
                EXPECT_NE(std::string::npos, boxes.Texts()[0].find("Unexpected end of file")) << boxes.Texts()[0];
                Click(d, D::kLoad);
                EXPECT_EQ("512", Text(d, D::kRecordLength));
                EXPECT_EQ("20", Text(d, D::kExpansion));
                EXPECT_EQ("40", Text(d, D::kSize));
                EXPECT_EQ("258", Text(d, D::kBlocking));
                EXPECT_EQ(2, Selected(d, D::kType));
                EXPECT_EQ(0, Selected(d, D::kClass));
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, D::kFieldStart)));
                EXPECT_EQ("KEEP", Text(d, D::kFile)) << "not a template field";
                EXPECT_EQ("3", Text(d, D::kFieldStart));
                Click(d, IDCANCEL);
              }});
  EXPECT_EQ(2u, files.Used());
}

// A template that cannot be read leaves the template as it was; a save
// that cannot complete leaves the old file.
TEST(FileTemplate, FailuresKeepWhatThereWas) {
  CFileTemplate t;
  // 77 is a marker: it differs from what a reset or a half-done load would be likely to leave, and
  // it is looked for again after the failed save.
  t.m_recordLength = 77;
  CString error;
  EXPECT_FALSE(t.Load(BesideTest("xdtemplate-none.xdxd").c_str(), error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(77, t.m_recordLength);

  const std::string path = BesideTest("xdtemplate-old.xdxd");
  ASSERT_TRUE(t.Save(path.c_str(), error)) << (const char*)error;
  const std::string old = Bytes(path);
  // Without this check two empty strings, from a file that was never written, would pass the later
  // comparison as equal.
  ASSERT_EQ(24u, old.size());
  // The new file cannot be made beside it: the old one stays whole.
  CreateDirectoryA((path + ".new").c_str(), nullptr);
  CFileTemplate other;
  // A different marker, so that the final load can tell whose data the file holds: 77 means the
  // old file survived, 99 that it was overwritten.
  other.m_recordLength = 99;
  EXPECT_FALSE(other.Save(path.c_str(), error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(old, Bytes(path));
  // Left in place, the directory would make the first save of the next run fail.
  RemoveDirectoryA((path + ".new").c_str());
  CFileTemplate back;
  ASSERT_TRUE(back.Load(path.c_str(), error));
  EXPECT_EQ(77, back.m_recordLength);
}

TEST_F(CreateFileDialog, HelpAsksItsContext) {
  CCreateFileDlg dlg(nullptr);
  TPxHelpRequest before = {}, after = {};
  // The result is ignored because no help may have been asked for yet; the zeroed structure then
  // counts from 0. Comparing counts keeps requests made by other cases from mattering.
  PxLastHelp(&before);
  Run(dlg, {[&] {
        Click(dlg.m_hWnd, D::kHelp);
        Click(dlg.m_hWnd, IDCANCEL);
      }});
  ASSERT_TRUE(PxLastHelp(&after));
  EXPECT_EQ(before.count + 1, after.count);
  EXPECT_EQ((ULONG_PTR)1021, after.data);
  EXPECT_EQ((UINT)HELP_CONTEXT, after.command);
}

// Without a second text only Close shows, and Escape gives 10; a bare
// line feed breaks the line; the second button shows its text.
TEST(ErrorDialog, CloseSecondButtonAndLines) {
  CWinApp app("Xferdesk");
  {
    CErrorDlg dlg("first\nsecond", "why");
    // The start values are the opposite of what is expected, so the case fails if the step never
    // runs.
    bool secondShown = true, closeShown = false;
    int lines = 0;
    std::string caption;
    // The driver has to exist before DoModal, which does not return until the dialog closes. It
    // gets a function, not a handle, because the window is not there yet.
    xdtest::TSteps driver([&] { return dlg.m_hWnd; }, {[&] {
                            HWND d = dlg.m_hWnd;
                            char text[64] = "";
                            GetWindowTextA(d, text, sizeof text);
                            caption = text;
                            secondShown = IsWindowVisible(GetDlgItem(d, IDCANCEL));
                            closeShown = IsWindowVisible(GetDlgItem(d, IDOK));
                            lines = (int)SendDlgItemMessageA(d, CErrorDlg::kMessage, EM_GETLINECOUNT, 0, 0);
                            EXPECT_EQ("first\r\nsecond", Text(d, CErrorDlg::kMessage));
                            EXPECT_EQ("why", Text(d, CErrorDlg::kDescription));
                            // Posted to the control with the focus, so that the key passes through
                            // the dialog's message loop, where Escape is turned into a cancel; a
                            // sent message would bypass that loop.
                            PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
                          }});
    EXPECT_EQ(10, dlg.DoModal());
    EXPECT_EQ("Xferdesk", caption);
    EXPECT_FALSE(secondShown);
    EXPECT_TRUE(closeShown);
    EXPECT_EQ(2, lines);
  }
  // The second button carries the id IDCANCEL, so pressing it gives the same 10 as Escape, while
  // Close gives IDOK.
  struct {
    int button;
    INT_PTR result;
  } presses[] = {{IDOK, IDOK}, {IDCANCEL, 10}};
  for (const auto& press : presses) {
    CErrorDlg dlg("m", "d", "&Retry");
    std::string second;
    xdtest::TSteps driver([&] { return dlg.m_hWnd; }, {[&] {
                            EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg.m_hWnd, IDCANCEL)));
                            second = Text(dlg.m_hWnd, IDCANCEL);
                            Click(dlg.m_hWnd, press.button);
                          }});
    EXPECT_EQ(press.result, dlg.DoModal());
    EXPECT_EQ("&Retry", second);
  }
}

// "&File..." on the selected volume: the dialog's values reach the
// emulator, which lists the new file; a second creation of it fails with
// the error shown; another object is refused with 14.
TEST(NewFileCommand, CreatesTheFileOnTheExchange) {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.ioGroup.on = true;
  xdtest::TFrameOnEmulator peer("Xferdesk create file test", options);
  peer.Open("xdcreate-exchange.chn");
  // A fatal failure inside Open returns only from Open, so it has to be asked for here before the
  // frame and the document are used.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  TMmlEmulator& emulator = peer.emulator;
  CMainFrame* frame = peer.frame;
  CExchangeObject* root = peer.doc->GetRoot();
  CVolume* volume = new CVolume(root, "VOL2");
  root->AddChildAtTail(volume);

  frame->SetSelectedObject(root);
  // No driver is waiting at this point, so the refusal has to come before any dialog opens;
  // otherwise the call would block.
  EXPECT_EQ(14, frame->NewFile().Code()) << "not a volume";
  frame->SetSelectedObject(volume);

  // Makes a step that fills in the dialog and presses OK. The name is captured by value because
  // the step runs after this call has returned. The dialog is looked up by its title, since the
  // frame creates it and the test holds no object for it. Type and blocking are left alone, so the
  // SEQ and BLK=0 in the command below are the values the dialog opened with.
  auto fill = [](const char* name) {
    return [name] {
      HWND d = xdtest::FindDialog("Xferdesk - Create file");
      ASSERT_NE(nullptr, d);
      SetText(d, D::kFile, name);
      SetText(d, D::kRecordLength, "512");
      SetText(d, D::kSize, "40");
      SetText(d, D::kExpansion, "20");
      Choose(d, D::kClass, 0);
      Click(d, IDOK);
    };
  };
  auto createDialog = [] {
    HWND d = FindWindowA(nullptr, "Xferdesk - Create file");
    return d;
  };
  {
    xdtest::TSteps driver(createDialog, {fill("RES9")});
    // The command as the menu gives it.
    frame->SendMessage(WM_COMMAND, ID_NEW_FILE);
    // Run gives the number of steps carried out, here the single fill.
    EXPECT_EQ(1u, driver.Run());
  }
  std::vector<std::string> sent = emulator.Client(1).commands;
  bool found = false;
  // The whole list is searched because the frame may send further commands after the creation.
  // Class position 0 appears as CMP, and a sequential file sends no key field parameters.
  for (const std::string& line : sent)
    found = found || line == "INFII:FILE=RES9,VOL=VOL2,RLENGTH=512,SIZE=40,EXP=20,TYPE=SEQ,FCLASS=CMP,BLK=0;";
  EXPECT_TRUE(found) << sent.size() << " " << (sent.empty() ? "" : sent.back());
  // Refreshing first makes the lookup test what the emulator reports, not what the command may
  // have put into the tree.
  ASSERT_EQ(0, volume->Refresh().Code());
  EXPECT_NE(nullptr, volume->FindChild("RES9")) << "the emulator lists it";

  // It exists now: the exchange refuses, and the error dialog says so.
  {
    std::string message, description;
    // Two dialogs follow each other here, so the create dialog is looked for first and the error
    // dialog after it. The class #32770 is that of standard Windows dialogs, which keeps a frame
    // window with the same title from being taken for the error dialog.
    auto current = [] {
      HWND d = FindWindowA("#32770", "Xferdesk - Create file");
      return d ? d : FindWindowA("#32770", "Xferdesk");
    };
    xdtest::TSteps driver(current, {fill("RES9"), [&] {
                                      HWND d = current();
                                      message = Text(d, CErrorDlg::kMessage);
                                      description = Text(d, CErrorDlg::kDescription);
                                      Click(d, IDOK);
                                    }});
    // Called directly this time, since the menu command gives no result to check. The refusal by
    // the exchange comes back as 11, distinct from the 14 for a wrong selection.
    COpResult again = frame->NewFile();
    EXPECT_EQ(11, again.Code()) << again.CStr();
    EXPECT_EQ(2u, driver.Run());
    EXPECT_EQ("An error has occurred while creating the file 'RES9'.", message);
    EXPECT_NE(std::string::npos, description.find("FILE ALREADY EXISTS")) << description;
  }
  // The handle is copied first because an MFC frame normally deletes itself when its window is
  // destroyed, so the frame pointer must not be used after the close.
  HWND window = frame->m_hWnd;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
