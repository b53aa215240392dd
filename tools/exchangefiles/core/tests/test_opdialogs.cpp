// The operation dialogs driven by messages: their start values, labels and
// focus, each refusal keeping the dialog open with its message and the
// focus on its field, the values handed back and kept; their help; the
// command window over a real channel to the emulator; and the frame's
// commands that run them, end to end against the emulator.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "mmlemu.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "xdcmdwnd.h"
#include "xddlgsteps.h"
#include "xddrives.h"
#include "xderrordlg.h"
#include "xdframepeer.h"
#include "xdmmlsession.h"
#include "xdopdlgs.h"
#include "xdrefusals.h"

using xdtest::AllSelected;
using xdtest::CheckRefusals;
using xdtest::Click;
using xdtest::FindDialog;
using xdtest::FocusId;
using xdtest::ReadError;
using xdtest::RunCommand;
using xdtest::RunDialog;
using xdtest::SetText;
using xdtest::Text;

namespace {

// Runs the dialogs modally while prepared steps send messages to their controls, then checks the
// members, the stored profile values and the commands that reached the emulator. The first tests
// open dialogs on their own, with CheckRefusals trying input at and beyond the limits. The command
// window and the frame's commands then run on a frame connected to an emulator. As a modal dialog
// blocks its caller, the steps have to be handed over before it opens, and members are read after
// it has closed.
bool Checked(HWND dlg, int id) { return SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The buffer starts empty, so a window without a title gives an empty string; a title of more than
// 127 characters is cut.
std::string Caption(HWND wnd) {
  char text[128] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

class OperationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The format dialog stores its last choice in the profile, so both values are reset to keep
    // one test's choice out of the next.
    app.WriteProfileInt(CFormatMediaDlg::kSection, "Format", 0);
    app.WriteProfileInt(CFormatMediaDlg::kSection, "QuickFormat", 0);
  }
  CWinApp app{"Xferdesk"};  // the title of the standard checks' boxes
};

typedef CCreateExternalFileDlg E;

TEST_F(OperationDialogs, ExternalFileStartsOnTheNameAndChecksIt) {
  CCreateExternalFileDlg dlg;
  dlg.m_media = "FD-1 (A)";
  // The step runs while the dialog is open, the only time its window handle can be used. RunDialog
  // returns after OK, and the members below then hold what was typed.
  ASSERT_EQ(IDOK, RunDialog(dlg, {[&] {
                        HWND d = dlg.m_hWnd;
                        EXPECT_EQ("Xferdesk - Create external file", Caption(d));
                        EXPECT_EQ("FD-1 (A)", Text(d, E::kMedia));
                        EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, E::kMedia), GWL_STYLE) & ES_READONLY);
                        EXPECT_EQ("Media:", Text(d, E::kMediaLabel));
                        EXPECT_EQ("&File:", Text(d, E::kFileLabel));
                        EXPECT_EQ("&Generation:", Text(d, E::kGenerationLabel));
                        EXPECT_EQ("&Size:", Text(d, E::kSizeLabel));
                        EXPECT_EQ("", Text(d, E::kFile));
                        EXPECT_EQ("", Text(d, E::kGeneration));
                        EXPECT_EQ("0", Text(d, E::kSize));
                        EXPECT_EQ((int)E::kFile, FocusId(d));
                        SetText(d, E::kFile, "LOG1");
                        SetText(d, E::kGeneration, "G12");
                        SetText(d, E::kSize, "30");
                        Click(d, IDOK);
                      }}));
  EXPECT_STREQ("LOG1", dlg.m_file);
  EXPECT_STREQ("G12", dlg.m_generation);
  // The dialog has turned the typed text "30" into a number.
  EXPECT_EQ(30, dlg.m_size);

  // Each row gets a new dialog from the function at the end. A row without a message and with
  // field 0 must be accepted: a name of 12 and a generation of 8 characters pass, while 13 and 9
  // are refused with the focus on the field at fault.
  CheckRefusals(
                {
                    {"empty name", {{E::kFile, ""}}, {}, {}, "Please enter a file name.", E::kFile},
                    {"digit first", {{E::kFile, "9LOG"}}, {}, {}, "*", E::kFile},
                    {"name of 13", {{E::kFile, "ABCDEFGHIJKLM"}}, {}, {}, "Please enter no more than 12 characters.",
                     E::kFile},
                    {"generation of 9", {{E::kFile, "LOG"}, {E::kGeneration, "123456789"}}, {}, {},
                     "Please enter no more than 8 characters.", E::kGeneration},
                    {"size not a number", {{E::kFile, "LOG"}, {E::kSize, "x"}}, {}, {}, "Please enter an integer.",
                     E::kSize},
                    {"name of 12, generation of 8", {{E::kFile, "ABCDEFGHIJKL"}, {E::kGeneration, "12345678"}}, {}, {},
                     nullptr, 0},
                },
                [] { return new CCreateExternalFileDlg; });
}

typedef CFormatMediaDlg F;

TEST_F(OperationDialogs, FormatStartsFromTheProfileAndQuickFormatNeedsAName) {
  // Differs from the 0 that SetUp stored, so finding NSR02 marked proves that the dialog read the
  // profile.
  app.WriteProfileInt(F::kSection, "Format", 2);
  {
    CFormatMediaDlg dlg;
    ASSERT_EQ(IDOK, RunDialog(dlg, {[&] {
                          HWND d = dlg.m_hWnd;
                          EXPECT_EQ("Xferdesk - Format media", Caption(d));
                          EXPECT_EQ("Format", Text(d, F::kGroup));
                          EXPECT_EQ("&Quick format", Text(d, F::kQuick));
                          EXPECT_EQ("&Volume name:", Text(d, F::kVolumeLabel));
                          EXPECT_EQ("&Help", Text(d, ID_HELP));
                          EXPECT_TRUE(Checked(d, F::kNsr02));
                          EXPECT_FALSE(Checked(d, F::kApn));
                          EXPECT_FALSE(Checked(d, F::kQuick));
                          EXPECT_EQ(IDOK, FocusId(d));
                          for (int id : {(int)F::kApn, (int)F::kMsdos, (int)F::kNsr02})
                            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, id)));
                          // BM_SETCHECK only sets the mark and does not notify the dialog. The
                          // Click that follows is what makes it enable or disable the format
                          // buttons.
                          SendDlgItemMessageA(d, F::kQuick, BM_SETCHECK, BST_CHECKED, 0);
                          Click(d, F::kQuick);
                          for (int id : {(int)F::kApn, (int)F::kMsdos, (int)F::kNsr02})
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id)));
                          SendDlgItemMessageA(d, F::kQuick, BM_SETCHECK, BST_UNCHECKED, 0);
                          Click(d, F::kQuick);
                          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, F::kMsdos)));
                          // Setting the mark of a radio button by message does not clear the
                          // others in its group, so the old choice is removed by hand first.
                          SendDlgItemMessageA(d, F::kNsr02, BM_SETCHECK, BST_UNCHECKED, 0);
                          SendDlgItemMessageA(d, F::kMsdos, BM_SETCHECK, BST_CHECKED, 0);
                          // No Click follows this time; the dialog has to read the state of the
                          // box when OK is pressed.
                          SendDlgItemMessageA(d, F::kQuick, BM_SETCHECK, BST_CHECKED, 0);
                          SetText(d, F::kVolume, "VOL7");
                          Click(d, IDOK);
                        }}));
    EXPECT_EQ(1, dlg.m_format);
    EXPECT_EQ(1, dlg.m_quick);
    EXPECT_STREQ("VOL7", dlg.m_volume);
  }
  // The default of 9 is a value this dialog does not store here, so a missing entry could not pass
  // for a saved one.
  EXPECT_EQ(1u, app.GetProfileInt(F::kSection, "Format", 9));
  EXPECT_EQ(1u, app.GetProfileInt(F::kSection, "QuickFormat", 9));
  // Starts from what the first dialog saved: format and quick format return, and the format
  // buttons are disabled from the beginning. The volume name is not kept.
  CFormatMediaDlg next;
  RunDialog(next, {[&] {
        HWND d = next.m_hWnd;
        EXPECT_TRUE(Checked(d, F::kMsdos));
        EXPECT_TRUE(Checked(d, F::kQuick));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, F::kApn))) << "quick format stored";
        EXPECT_EQ("", Text(d, F::kVolume));
        Click(d, IDCANCEL);
      }});
  // The index is the one stored in the profile. 3 lies beyond the last format and gives an empty
  // text.
  EXPECT_STREQ("MSDOS", F::FormatText(1));
  EXPECT_STREQ("", F::FormatText(3));

  // The dialog above stored quick format as on; without this the first row would not start with it
  // off.
  app.WriteProfileInt(F::kSection, "QuickFormat", 0);
  const char* refused = "Volume name must be between 1 and 12 characters.";
  // An empty name is refused only with quick format, a name of 13 characters even without it.
  CheckRefusals(
                {
                    {"empty without quick format", {{F::kVolume, ""}}, {}, {}, nullptr, 0},
                    {"empty with quick format", {{F::kVolume, ""}}, {}, {F::kQuick}, refused, F::kVolume},
                    {"12 with quick format", {{F::kVolume, "ABCDEFGHIJKL"}}, {}, {F::kQuick}, nullptr, 0},
                    {"13 without quick format", {{F::kVolume, "ABCDEFGHIJKLM"}}, {}, {}, refused, F::kVolume},
                },
                [] { return new CFormatMediaDlg; });
}

typedef CDefineFpuDlg P;

TEST_F(OperationDialogs, FpuDestinationOfOneTo15Characters) {
  CDefineFpuDlg dlg(nullptr);
  dlg.m_destination = "CPSTAT";
  ASSERT_EQ(IDOK, RunDialog(dlg, {[&] {
                        HWND d = dlg.m_hWnd;
                        EXPECT_EQ("Xferdesk - Define file to FPU", Caption(d));
                        EXPECT_TRUE(Checked(d, P::kPoll)) << "polled at start";
                        EXPECT_EQ((int)P::kDestination, FocusId(d));
                        // With the whole text selected, typing replaces the suggested destination.
                        EXPECT_TRUE(AllSelected(d, P::kDestination));
                        EXPECT_EQ("CPSTAT", Text(d, P::kDestination));
                        // Sets the mark and then notifies the dialog, so that its handler for the
                        // box runs before OK.
                        SendDlgItemMessageA(d, P::kPoll, BM_SETCHECK, BST_UNCHECKED, 0);
                        Click(d, P::kPoll);
                        Click(d, IDOK);
                      }}));
  EXPECT_EQ(0, dlg.m_poll);
  EXPECT_STREQ("CPSTAT", dlg.m_destination);
  const char* refused = "Illegal destination name.\nEnter name between 1 and 15 characters.";
  // The limits from both sides: 15 characters are accepted, 16 and none are refused with the same
  // message.
  CheckRefusals(
                {
                    {"15 accepted", {{P::kDestination, "ABCDEFGHIJKLMNO"}}, {}, {}, nullptr, 0},
                    {"16 refused", {{P::kDestination, "ABCDEFGHIJKLMNOP"}}, {}, {}, refused, P::kDestination},
                    {"empty refused", {{P::kDestination, ""}}, {}, {}, refused, P::kDestination},
                },
                [] { return new CDefineFpuDlg(nullptr); });
}

typedef CManualTransferDlg T;

TEST_F(OperationDialogs, ManualTransferKeepsItsTitleAndChecksOnlyLengths) {
  CManualTransferDlg dlg;
  ASSERT_EQ(IDOK, RunDialog(dlg, {[&] {
                        HWND d = dlg.m_hWnd;
                        // The caption matters beyond this test, as the manual transfer through the
                        // frame finds the dialog by it.
                        EXPECT_EQ("Dialog", Caption(d));
                        EXPECT_FALSE(Checked(d, T::kUpload));
                        EXPECT_FALSE(Checked(d, T::kDownload));
                        Click(d, IDOK);
                      }}));
  // With neither direction chosen OK is still accepted and the member holds -1; Download gives 1
  // in the second dialog.
  EXPECT_EQ(-1, dlg.m_direction) << "none chosen";
  CManualTransferDlg chosen;
  ASSERT_EQ(IDOK, RunDialog(chosen, {[&] {
                        HWND d = chosen.m_hWnd;
                        // Goes through with its blanks and 26 characters, while the Ravix name
                        // below has 12, the most that is accepted.
                        SetText(d, T::kPcName, "C:\\DATA\\A LONG PC NAME.TXT");
                        SetText(d, T::kRavixName, "ABCDEFGHIJKL");
                        SendDlgItemMessageA(d, T::kDownload, BM_SETCHECK, BST_CHECKED, 0);
                        Click(d, IDOK);
                      }}));
  EXPECT_EQ(1, chosen.m_direction);
  EXPECT_STREQ("ABCDEFGHIJKL", chosen.m_ravixName);
  // The generation may have 12 characters here, not 8 as in the dialog for external files.
  CheckRefusals(
                {
                    {"Ravix name of 13", {{T::kRavixName, "ABCDEFGHIJKLM"}}, {}, {},
                     "Please enter no more than 12 characters.", T::kRavixName},
                    {"generation of 13", {{T::kRavixGeneration, "ABCDEFGHIJKLM"}}, {}, {},
                     "Please enter no more than 12 characters.", T::kRavixGeneration},
                },
                [] { return new CManualTransferDlg; });
}

TEST_F(OperationDialogs, EachHelpAsksItsContext) {
  // Holds a function that makes the dialog, since the three are of different classes, and the
  // button's id, since the FPU dialog has its own for help.
  struct {
    const char* name;
    std::function<CDialog*()> make;
    int button;
    ULONG_PTR context;
  } cases[] = {
      {"external file", [] { return new CCreateExternalFileDlg; }, ID_HELP, 1023},
      {"format", [] { return new CFormatMediaDlg; }, ID_HELP, 1044},
      {"FPU destination", [] { return new CDefineFpuDlg(nullptr); }, P::kHelp, 1050},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDialog> dlg(c.make());
    TPxHelpRequest before = {}, after = {};
    // The result is not checked, because there may have been no help request yet; the count then
    // stays at the 0 set above.
    PxLastHelp(&before);
    RunDialog(*dlg, {[&] {
          Click(dlg->m_hWnd, c.button);
          Click(dlg->m_hWnd, IDCANCEL);
        }});
    ASSERT_TRUE(PxLastHelp(&after));
    // Exactly one more request than before shows that this click asked for help, and asked once.
    EXPECT_EQ(before.count + 1, after.count);
    EXPECT_EQ(c.context, after.data);
    EXPECT_EQ((UINT)HELP_CONTEXT, after.command);
  }
}

// ------------------------------------------------------------ the command window

int Entries(const CCommandWnd& wnd) {
  return (int)SendDlgItemMessageA(wnd.m_hWnd, CCommandWnd::kCommand, CB_GETCOUNT, 0, 0);
}

// Each line goes to the exchange; the list keeps one entry for a command
// and none for a beginning of one; the window stands where it stood.
TEST(CommandWindow, SendsEachLineAndListsItOnce) {
  // Follows one command window through its life: opened from the menu, used for sending, refused
  // while the session is busy, hidden, shown and destroyed.
  xdtest::TFrameOnEmulator peer("Xferdesk command window test", xdtest::IoGroupOptions());
  peer.Open("xdcmdwnd-exchange.chn");
  // A failed ASSERT inside Open leaves only Open, so the test has to check for it before it uses
  // the frame.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Stored before the window is made, because it takes its position from the profile when it is
  // created.
  peer.app.WriteProfileInt(CCommandWnd::kSection, "MCl", 40);
  peer.app.WriteProfileInt(CCommandWnd::kSection, "MCt", 60);
  CMainFrame* frame = peer.frame;
  EXPECT_EQ(nullptr, frame->GetCommandWnd());
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDWND);
  CCommandWnd* wnd = frame->GetCommandWnd();
  ASSERT_NE(nullptr, wnd);
  ASSERT_TRUE(IsWindow(wnd->m_hWnd));
  EXPECT_TRUE(wnd->IsWindowVisible());
  EXPECT_EQ("Tellarc Light", Caption(wnd->m_hWnd));
  RECT rect;
  wnd->GetWindowRect(&rect);
  EXPECT_EQ(40, rect.left);
  EXPECT_EQ(60, rect.top);

  // Counts the lines that equal the command exactly, case included, so INM is not found within
  // INMCT:SPG=0;.
  auto count = [&](const std::string& command) {
    int n = 0;
    for (const std::string& line : peer.Sent()) n += line == command;
    return n;
  };
  // No box may stand in the way of the next line.
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  // The second line repeats the first, and INM and inmct are both beginnings of it, whatever their
  // case. All five must be sent, but only two entries may remain in the list.
  const char* lines[] = {"INMCT:SPG=0;", "INMCT:SPG=0;", "INM", "inmct", "END;"};
  for (const char* line : lines) {
    size_t before = peer.Sent().size();
    SetText(wnd->m_hWnd, CCommandWnd::kCommand, line);
    Click(wnd->m_hWnd, CCommandWnd::kSend);
    DWORD deadline = GetTickCount() + 30000;
    // The line reaches the emulator some time after the click. Messages are dispatched during the
    // wait so that the windows of this thread keep working, and after 30 seconds the wait gives
    // up.
    while (peer.Sent().size() == before && GetTickCount() < deadline) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(20);
    }
    EXPECT_LT(before, peer.Sent().size()) << line;
  }
  // The text behind << is evaluated only when the check fails, so the first element is not touched
  // while the list is empty.
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  EXPECT_EQ(2, Entries(*wnd)) << "INMCT:SPG=0; and END;";
  char entry[64] = "";
  SendDlgItemMessageA(wnd->m_hWnd, CCommandWnd::kCommand, CB_GETLBTEXT, 0, (LPARAM)entry);
  EXPECT_STREQ("INMCT:SPG=0;", entry);
  EXPECT_EQ(2, count("INMCT:SPG=0;")) << "each still sent";
  EXPECT_EQ(1, count("INM"));
  EXPECT_EQ(1, count("inmct"));
  EXPECT_EQ(1, count("END;"));
  // An empty edit sends nothing, nor does a line while an operation runs.
  size_t sent = peer.Sent().size();
  SetText(wnd->m_hWnd, CCommandWnd::kCommand, "");
  // An empty line gives success and no box; the box counted further down belongs to the next
  // command.
  EXPECT_EQ(0, wnd->Send().Code());
  CMMLChannelSession& session = dynamic_cast<CMMLChannelSession&>(frame->GetSession());
  // Takes the operation by hand so that the session is busy when the window wants to send.
  ASSERT_TRUE(session.BeginOperation());
  SetText(wnd->m_hWnd, CCommandWnd::kCommand, "DPWSP;");
  EXPECT_EQ(10, wnd->Send().Code());
  // Has to be released before INVOP; is sent, which would otherwise be refused as well.
  session.EndOperation();
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ(COpResult::StandardText(10), boxes.Texts()[0]);
  EXPECT_EQ(2, Entries(*wnd)) << "not listed";
  // Shows only that nothing has arrived so far; the line sent next settles whether the refused one
  // was merely late.
  EXPECT_EQ(sent, peer.Sent().size());
  // A line sent after it arrives alone: the refused one never went.
  SetText(wnd->m_hWnd, CCommandWnd::kCommand, "INVOP;");
  EXPECT_EQ(0, wnd->Send().Code());
  DWORD deadline = GetTickCount() + 30000;
  while (!count("INVOP;") && GetTickCount() < deadline) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  EXPECT_EQ(1, count("INVOP;"));
  EXPECT_EQ(0, count("DPWSP;"));
  // One more than before the refusals, so neither the empty line nor DPWSP; was sent afterwards.
  EXPECT_EQ(sent + 1, peer.Sent().size());
  Click(wnd->m_hWnd, CCommandWnd::kRelease);
  Click(wnd->m_hWnd, CCommandWnd::kConnect);

  // The menu command hides the window when it is visible and shows it again the next time, without
  // making a new one.
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDWND);
  EXPECT_FALSE(wnd->IsWindowVisible());
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDWND);
  EXPECT_TRUE(wnd->IsWindowVisible());
  EXPECT_EQ(wnd, frame->GetCommandWnd()) << "made once";
  // The zero size is ignored because of SWP_NOSIZE. Destroying the window is what writes its new
  // position to the profile, so the values are read after that.
  wnd->SetWindowPos(nullptr, 120, 140, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  wnd->DestroyWindow();
  EXPECT_EQ(120u, peer.app.GetProfileInt(CCommandWnd::kSection, "MCl", 0));
  EXPECT_EQ(140u, peer.app.GetProfileInt(CCommandWnd::kSection, "MCt", 0));
}

// Without a channel a send shows the session's refusal.
TEST(CommandWindow, WithoutAChannelTheRefusalIsShown) {
  CWinApp app("Xferdesk command window test");
  app.WriteProfileInt(CCommandWnd::kSection, "MCl", 300);
  app.WriteProfileInt(CCommandWnd::kSection, "MCt", 300);
  // Never given a channel, so the send fails in the session with code 4.
  CMMLChannelSession session;
  CCommandWnd wnd(&session);
  ASSERT_TRUE(wnd.Create(nullptr));
  RECT rect;
  wnd.GetWindowRect(&rect);
  EXPECT_EQ(300, rect.left) << "the default corner";
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  SetText(wnd.m_hWnd, CCommandWnd::kCommand, "DPWSP;");
  EXPECT_EQ(4, wnd.Send().Code());
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ("The command could not be properly handled by the switch", boxes.Texts()[0]);
  // Listed although the send failed, unlike the command refused with code 10 during a running
  // operation.
  EXPECT_EQ(1, Entries(wnd));
  wnd.DestroyWindow();
}

// ------------------------------------------------------------ the frame's commands

TMmlIoFile File(const char* name) {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = "CMP";
  file.device.clear();
  return file;
}

// FPUA and FPUB are the only files passed here; the name NOSUCH is left out so that a definition
// for it fails.
TMmlEmulatorOptions Exchange() {
  TMmlEmulatorOptions options = xdtest::IoGroupOptions({File("FPUA"), File("FPUB")});
  TMmlIoDrive flexible;
  flexible.spg = 0;
  flexible.node = "A";
  flexible.io = "FD-1";
  flexible.deviceFile = "FDF";
  flexible.loaded = true;
  flexible.files = {"FDF-OLD"};
  // A copy of the flexible drive, so it is loaded and on node A too; only the io and the device
  // file are replaced.
  TMmlIoDrive tape = flexible;
  tape.io = "MT-1";
  tape.deviceFile = "MTF";
  options.ioGroup.drives = {flexible, tape};
  return options;
}

// Runs the frame's commands with one exchange open and its SPG_0 read.
class FrameCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    peer.Open("xdopcommands-exchange.chn");
    ASSERT_FALSE(HasFatalFailure());
    root = peer.doc->GetRoot();
    ASSERT_EQ(1, root->GetChildCount());
    spg = root->GetChildAt(0)->FindChild("SPG_0");
    ASSERT_NE(nullptr, spg);
    // Makes the two drives appear under SPG_0; the tests look them up without another refresh.
    COpResult read = spg->Refresh();
    ASSERT_EQ(0, read.Code()) << read.CStr();
    // Quick format off and the first format chosen is the state from which the format test sets
    // its own choice.
    peer.app.WriteProfileInt(CFormatMediaDlg::kSection, "Format", 0);
    peer.app.WriteProfileInt(CFormatMediaDlg::kSection, "QuickFormat", 0);
  }
  xdtest::TFrameOnEmulator peer{"Xferdesk operation commands test", Exchange()};
  CExchangeObject* root = nullptr;
  CFsObject* spg = nullptr;
};

// Three files, the third unknown to the exchange: two are defined, the
// report names the one that failed; the destination is kept for the next
// definition, which starts from it.
TEST_F(FrameCommands, DefineOverThreeFilesOneFailing) {
  CMainFrame* frame = peer.frame;
  peer.app.WriteProfileString("Preferences", "MFFpu", "OLDDEST");
  // Made by hand under SPG_0, since a refresh would not produce a file that the exchange does not
  // know.
  CCompositeFile* a = new CCompositeFile(spg, "FPUA");
  CCompositeFile* b = new CCompositeFile(spg, "FPUB");
  CCompositeFile* missing = new CCompositeFile(spg, "NOSUCH");
  for (CFsObject* file : std::vector<CFsObject*>{a, b, missing}) spg->AddChildAtTail(file);
  frame->SetSelectedObjects({a, b, missing});
  // With several objects selected, the single selection is the first of them.
  EXPECT_EQ(a, frame->GetSelectedObject());
  std::string preset, message, description;
  COpResult result = RunCommand([&] { return frame->DefineFpu(); }, "Xferdesk - Define file to FPU",
                             {[&] {
                                HWND d = FindDialog("Xferdesk - Define file to FPU");
                                preset = Text(d, CDefineFpuDlg::kDestination);
                                // Has 15 characters, the longest destination the dialog accepts.
                                SetText(d, CDefineFpuDlg::kDestination, "DEST0123456789A");
                                Click(d, IDOK);
                              },
                              ReadError(message, description)});
  EXPECT_EQ("OLDDEST", preset);
  // One failing file is enough for the whole command to fail, although the other two were defined.
  EXPECT_EQ(2, result.Code());
  EXPECT_EQ("The destination 'DEST0123456789A' was not successfully defined for some of the files.", message);
  // Position 0 means that the description begins with the failed file's name; the exchange's text
  // follows, and the files that worked are left out.
  EXPECT_EQ(0u, description.find("NOSUCH: \r\n")) << description;
  EXPECT_NE(std::string::npos, description.find("FILE NOT FOUND")) << description;
  EXPECT_EQ(std::string::npos, description.find("FPUA")) << description;
  // POLL is in the command because the dialog starts with the box marked and this run leaves it
  // so.
  EXPECT_TRUE(peer.WasSent("INFDI:FILE=FPUA,DEST=DEST0123456789A,POLL;"));
  EXPECT_TRUE(peer.WasSent("INFDI:FILE=FPUB,DEST=DEST0123456789A,POLL;"));
  EXPECT_TRUE(peer.WasSent("INFDI:FILE=NOSUCH,DEST=DEST0123456789A,POLL;"));
  // The destination is stored even though one definition failed, and the next dialog has to offer
  // it.
  EXPECT_STREQ("DEST0123456789A", peer.app.GetProfileString("Preferences", "MFFpu", ""));

  // Only the missing one: every file failed.
  frame->SetSelectedObjects({missing});
  result = RunCommand([&] { return frame->DefineFpu(); }, "Xferdesk - Define file to FPU",
                   {[&] {
                      HWND d = FindDialog("Xferdesk - Define file to FPU");
                      preset = Text(d, CDefineFpuDlg::kDestination);
                      Click(d, IDOK);
                    },
                    ReadError(message, description)});
  EXPECT_EQ("DEST0123456789A", preset);
  // The wording differs from the report above: "for some of the files" when part of them worked,
  // "for the file(s)" when none did.
  EXPECT_EQ("The destination 'DEST0123456789A' was not successfully defined for the file(s).", message);

  // Both known ones, not polled: the success box.
  frame->SetSelectedObjects({a, b});
  // Standard boxes carry the application's name as their title, here the one given to the peer,
  // and not Xferdesk as the dialogs do.
  DialogAnswerer boxes({}, IDOK, "Xferdesk operation commands test");
  result = RunCommand([&] { return frame->DefineFpu(); }, "Xferdesk - Define file to FPU", {[&] {
                     HWND d = FindDialog("Xferdesk - Define file to FPU");
                     SetText(d, CDefineFpuDlg::kDestination, "CPSTAT");
                     SendDlgItemMessageA(d, CDefineFpuDlg::kPoll, BM_SETCHECK, BST_UNCHECKED, 0);
                     Click(d, IDOK);
                   }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  // With the box cleared the command ends after the destination, without POLL.
  EXPECT_TRUE(peer.WasSent("INFDI:FILE=FPUB,DEST=CPSTAT;"));
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ("The destination 'CPSTAT' was successfully added for the selected files", boxes.Texts()[0]);

  // Nothing selected: the report, no dialog.
  frame->SetSelectedObjects({});
  // Waits for the error report itself, since the command has to stop before it opens its dialog.
  result = RunCommand([&] { return frame->DefineFpu(); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ(14, result.Code());
  EXPECT_EQ("No files selected", description);
}

TEST_F(FrameCommands, ExternalFileOnTheSelectedDrive) {
  CMainFrame* frame = peer.frame;
  CFsObject* drive = spg->FindChild("FD-1 (A)");
  ASSERT_NE(nullptr, drive);
  frame->SetSelectedObject(spg);
  // Called without any steps prepared: a command that opened a modal dialog here would wait for an
  // answer, so it has to return with 14 at once.
  EXPECT_EQ(14, frame->NewExternalFile().Code()) << "not a drive";
  frame->SetSelectedObject(drive);
  std::string media;
  COpResult result = RunCommand([&] { return frame->NewExternalFile(); }, "Xferdesk - Create external file", {[&] {
                               HWND d = FindDialog("Xferdesk - Create external file");
                               media = Text(d, CCreateExternalFileDlg::kMedia);
                               SetText(d, CCreateExternalFileDlg::kFile, "NEWF");
                               SetText(d, CCreateExternalFileDlg::kGeneration, "G1");
                               SetText(d, CCreateExternalFileDlg::kSize, "10");
                               Click(d, IDOK);
                             }});
  EXPECT_EQ("FD-1 (A)", media);
  EXPECT_EQ(0, result.Code()) << result.CStr();
  // The name is put together from the drive's device file, the file and the generation: FDF, NEWF
  // and G1 give FDF-NEWF-G1.
  EXPECT_TRUE(peer.WasSent("INFII:FILE=FDF-NEWF-G1,SIZE=10;"));
  // Again: it exists now.
  std::string message, description;
  result = RunCommand([&] { return frame->NewExternalFile(); }, "Xferdesk - Create external file",
                   {[&] {
                      HWND d = FindDialog("Xferdesk - Create external file");
                      SetText(d, CCreateExternalFileDlg::kFile, "NEWF");
                      SetText(d, CCreateExternalFileDlg::kGeneration, "G1");
                      Click(d, IDOK);
                    },
                    ReadError(message, description)});
  EXPECT_EQ(11, result.Code()) << result.CStr();
  // The report names the file as it was typed, without the device file FDF that the command
  // carries.
  EXPECT_EQ("An error has occurred while creating the file 'NEWF-G1'.", message);
  EXPECT_NE(std::string::npos, description.find("FILE ALREADY EXISTS")) << description;
  // Cancel is reported as -1, which keeps it apart from success and from the error codes above.
  EXPECT_EQ(-1, RunCommand([&] { return frame->NewExternalFile(); }, "Xferdesk - Create external file",
                        {[&] { Click(FindDialog("Xferdesk - Create external file"), IDCANCEL); }})
                    .Code());
}

// Without quick format the chosen format goes to the exchange, with it
// only the volume name; a tape cannot be formatted and says so.
TEST_F(FrameCommands, FormatAndQuickFormat) {
  CMainFrame* frame = peer.frame;
  CFsObject* flexible = spg->FindChild("FD-1 (A)");
  CFsObject* tape = spg->FindChild("MT-1 (A)");
  ASSERT_NE(nullptr, flexible);
  ASSERT_NE(nullptr, tape);
  frame->SetSelectedObject(flexible);
  const char* caption = "Xferdesk - Format media";
  COpResult result = RunCommand([&] { return frame->FormatMedia(); }, caption, {[&] {
                               HWND d = FindDialog(caption);
                               // The profile was reset to the first format, so its mark is removed
                               // by hand before NSR02 is set.
                               SendDlgItemMessageA(d, CFormatMediaDlg::kApn, BM_SETCHECK, BST_UNCHECKED, 0);
                               SendDlgItemMessageA(d, CFormatMediaDlg::kNsr02, BM_SETCHECK, BST_CHECKED, 0);
                               Click(d, IDOK);
                             }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  // The volume name was left empty, so the command has no VOL.
  EXPECT_TRUE(peer.WasSent("INMEI:NODE=A, IO=FD-1,FORMAT=NSR02;"));
  result = RunCommand([&] { return frame->FormatMedia(); }, caption, {[&] {
                     HWND d = FindDialog(caption);
                     SendDlgItemMessageA(d, CFormatMediaDlg::kQuick, BM_SETCHECK, BST_CHECKED, 0);
                     SetText(d, CFormatMediaDlg::kVolume, "QUICKV");
                     Click(d, IDOK);
                   }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  // Quick format sends INVOI with the new volume name; the chosen format does not appear in it.
  EXPECT_TRUE(peer.WasSent("INVOI:VOL=QUICKV,NODE=A,IO=FD-1;"));
  EXPECT_EQ(0, flexible->Refresh().Code());

  frame->SetSelectedObject(tape);
  std::string message, description;
  // The run before stored quick format as on; this makes the tape go through a full format.
  peer.app.WriteProfileInt(CFormatMediaDlg::kSection, "QuickFormat", 0);
  result = RunCommand([&] { return frame->FormatMedia(); }, caption,
                   {[&] {
                      HWND d = FindDialog(caption);
                      SetText(d, CFormatMediaDlg::kVolume, "T1");
                      Click(d, IDOK);
                    },
                    ReadError(message, description)});
  // The dialog does open for the tape, as it is a drive; the refusal comes from the object when
  // the format is tried.
  EXPECT_EQ(14, result.Code());
  EXPECT_EQ("Could not format 'MT-1 (A)'", message);
  EXPECT_EQ("This object does not support this operation.", description);
  frame->SetSelectedObject(spg);
  EXPECT_EQ(14, frame->FormatMedia().Code()) << "not a drive";
}

TEST_F(FrameCommands, ManualTransferShowsNoError) {
  CMainFrame* frame = peer.frame;
  size_t sent = peer.Sent().size();
  DialogAnswerer boxes({}, IDOK, "Xferdesk operation commands test");
  // Prepared before the command is sent, because SendMessage does not return until the dialog has
  // been closed.
  xdtest::TSteps driver([] { return FindDialog("Dialog"); }, {[] { Click(FindDialog("Dialog"), IDOK); }});
  frame->SendMessage(WM_COMMAND, ID_MANUAL_TRANSFER);
  EXPECT_EQ(1u, driver.Run());
  ASSERT_EQ(1u, boxes.Texts().size());
  // OK without any input ends in the box for success, and the count below shows that the exchange
  // was sent nothing.
  EXPECT_EQ("No error detected", boxes.Texts()[0]);
  EXPECT_EQ(sent, peer.Sent().size()) << "nothing sent";
  xdtest::TSteps cancel([] { return FindDialog("Dialog"); }, {[] { Click(FindDialog("Dialog"), IDCANCEL); }});
  EXPECT_EQ(-1, frame->ManualTransfer().Code());
  // Still the one box from the first run, so cancelling adds none.
  EXPECT_EQ(1u, boxes.Texts().size()) << "no box after Cancel";
}

}  // namespace
