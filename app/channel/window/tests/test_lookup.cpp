// Channel look-up, recent channels and the channel window's own members:
// channel files naming the exchange emulator, the real naming module, login
// engine and protocol drivers loaded by name, a hidden frame of the program
// and the recent list under the test prefix's product key.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cfwin.h"
#include "chancmds.h"
#include "cmdargs.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "recent.h"
#include "regset.h"
#include "roadlink.h"
#include "traffic.h"
#include "trafficdlgs.h"

namespace {

std::string RecentKey() { return std::string(QV_PRODUCT_KEY) + "\\MRU Channels"; }

std::string RecentValue(const char* value) {
  char text[1024] = "";
  DWORD size = sizeof text;
  if (RegGetValueA(HKEY_CURRENT_USER, RecentKey().c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return "";
  return text;
}

class Lookup : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB", "EXC"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
    std::vector<std::string> lines;
    for (int i = 1; i <= 150; ++i) lines.push_back("LINE " + std::to_string(i));
    Emulator->AddCommand("LONG", lines, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { StartBench("lookchn", "lookup", "look"); }
  void TearDown() override {
    CommonTrafficSetup()->SetDefaults();
    CommonTrafficSetup()->Clear();
    StopBench();
  }

  // Another channel file of the folder, opened without connecting.
  TIOWin* OpenFile(const std::string& file, const TTestChannelFile& setup, unsigned number = 0) {
    std::string path = WriteTestChannelFile(folder, file, Emulator->Port(), setup);
    if (!frame->OpenChannelFile(path.c_str(), 0, number, TIOWin::OpenNoConnect)) return nullptr;
    return frame->GetChannel(0);
  }

  static std::string Title(TIOWin* w) {
    char text[300] = "";
    GetWindowTextA(w->Handle(), text, sizeof text);
    return text;
  }

  std::string Write(const char* name, const std::string& text) {
    std::string path = folder + "\\" + name;
    WriteBytes(path, text);
    return path;
  }

  // The command-file window of the file, bound to the channel, its caret
  // on the line.
  TCFWin* CmdWindow(const std::string& path, int channel, int line) {
    TCFWin* cf = frame->NewWindow(path.c_str(), nullptr, channel);
    if (!cf) return nullptr;
    EXPECT_EQ(0, cf->LoadFile(path.c_str(), nullptr, 0));
    cf->EditView()->MoveCaretTo(0, line);
    return cf;
  }

  std::vector<std::string> Pauses() {
    std::vector<std::string> out;
    for (const auto& e : win->Engine().transmit.Dialog().TransmitDlgEvents())
      if (e.event == 6) out.push_back(e.message);
    return out;
  }
};

// ------------------------------------------------------------- captions

// The Run command's channel (made from the command line's template) and
// channel files without an appearance record: the caption names the
// channel; an element name shows only when there is one.
TEST_F(Lookup, CaptionsOfCommandLineAndFileChannels) {
  CmdLineOptions options;
  std::string line = "-target=ravix11 -protocol=telnet -host=127.0.0.1 -port=" + std::to_string(Emulator->Port());
  ASSERT_GE(options.Parse(line.c_str()), 1);
  ASSERT_EQ(1, frame->OpenChannelFromParams(BuildChannelTemplate(options).c_str(), 0, TIOWin::OpenNoConnect));
  TIOWin* made = frame->GetChannel(0);
  ASSERT_TRUE(made);
  EXPECT_EQ("#" + std::to_string(made->Number()) + " New Channel", Title(made));

  struct Case {
    const char* file;
    const char* name;
    const char* element;  // null: none
    unsigned number;
    const char* title;
  } cases[] = {
      {"noelem.chn", "plain name", nullptr, 11, "#11 plain name"},
      {"emptyelem.chn", "from file", "", 12, "#12 from file"},
      {"elem.chn", "with element", "NE-7", 13, "#13 NE-7"},
  };
  for (const Case& c : cases) {
    TTestChannelFile setup;
    setup.name = c.name;
    setup.target = "tgtravix.trg";
    if (c.element) {
      std::string element = c.element;
      setup.extra = [element](TPropList& list) { PutText(list, GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, element); };
    }
    TIOWin* w = OpenFile(c.file, setup, c.number);
    ASSERT_TRUE(w) << c.file;
    EXPECT_EQ(c.title, Title(w)) << c.file;
  }
}

// --------------------------------------------------------- recent channels

TEST_F(Lookup, RecentChannelsAreWrittenUpdatedAndReadBack) {
  const std::string first = folder + "\\look.chn";
  EXPECT_EQ(std::to_string(win->Number()) + "|look|" + first, RecentValue("MRU1"));

  TTestChannelFile setup;
  setup.name = "second one";
  setup.target = "tgtravix.trg";
  TIOWin* second = OpenFile("second.chn", setup, 7);
  ASSERT_TRUE(second);
  const std::string secondPath = folder + "\\second.chn";
  EXPECT_EQ("7|second one|" + secondPath, RecentValue("MRU1")) << "the newest first";
  EXPECT_EQ(std::to_string(win->Number()) + "|look|" + first, RecentValue("MRU2"));

  // A new name (as the channel sheet gives it) updates the entry in place.
  const char renamed[] = "renamed";
  ASSERT_TRUE(Nc.SetChannelProp(win->NcChannel(), &GUID_NC_NAME, 0, renamed, sizeof renamed));
  win->Host().UpdateRecentChannel();
  EXPECT_EQ(std::to_string(win->Number()) + "|renamed|" + first, RecentValue("MRU2"));
  EXPECT_EQ("7|second one|" + secondPath, RecentValue("MRU1"));
  frame->UpdateRememberedChannel(40);  // no such channel: nothing changes
  EXPECT_EQ("", RecentValue("MRU3"));

  TMRUChannelList again(HKEY_CURRENT_USER, RecentKey().c_str(), 9, frame->ChannelLimit());
  ASSERT_EQ(2, again.Count());
  EXPECT_EQ("7|second one|" + secondPath, std::string(again.Get(1)));
  EXPECT_EQ(std::to_string(win->Number()) + "|renamed|" + first, std::string(again.Get(2)));
}

// ------------------------------------------------------- look-up and close

// An open channel that is not connected and whose driver takes an address
// is connected to the address: no new channel is made for it.
TEST_F(Lookup, AnAddressConnectsTheOpenUnconnectedChannel) {
  TTestChannelFile setup;
  setup.name = "by address";
  setup.target = "tgtravix.trg";
  // The file's own host does not exist: only the given address reaches the
  // emulator (the port stays the file's).
  const int port = Emulator->Port();
  setup.extra = [port](TPropList& list) {
    PutText(list, GUID_NC_PROTOCOL_DATA, 0,
            "telnet.host=\"no-such-host.invalid\",telnet.port=\"" + std::to_string(port) + "\"");
  };
  TIOWin* target = OpenFile("addr.chn", setup, 5);
  ASSERT_TRUE(target);
  EXPECT_EQ(1, target->AcceptsAddress()) << "the telnet driver takes an address";
  // The bench's own channel would be the first to take the address.
  win->Destroy();
  win = nullptr;
  PumpPending();
  ASSERT_EQ(1, frame->OpenChannelCount());
  int clients = Emulator->ClientCount();
  EXPECT_EQ(1, frame->OpenTelnetAddress("127.0.0.1"));
  EXPECT_EQ(target, frame->GetChannel(0));
  EXPECT_TRUE(PumpUntil([&] { return Emulator->ClientCount() > clients && target->IsConnected(); }, 60000));
  EXPECT_EQ(1, frame->OpenChannelCount()) << "no new channel";
}

TEST_F(Lookup, DriverCapabilities) {
  struct Case {
    const char* file;
    const char* protocol;
    int dial, phoneMacros, address;
  } cases[] = {
      {"tn.chn", "telnet.prt", 0, 0, 1},
      {"modem.chn", "modemline.prt", 1, 1, 0},
  };
  for (const Case& c : cases) {
    TTestChannelFile setup;
    setup.name = c.file;
    setup.protocol = c.protocol;
    setup.target = "tgtravix.trg";
    TIOWin* w = OpenFile(c.file, setup);
    ASSERT_TRUE(w) << c.file;
    ASSERT_NE(0, w->Comm().CommState()) << c.file;
    EXPECT_EQ(c.dial, w->CanDial()) << c.file;
    EXPECT_EQ(c.phoneMacros, w->CanRunPhoneMacros()) << c.file;
    EXPECT_EQ(c.address, w->AcceptsAddress()) << c.file;
  }
}

TEST_F(Lookup, TheFrameClosesAChannelQuietlyOrAsTold) {
  TTestChannelFile setup;
  setup.name = "to close";
  setup.target = "tgtravix.trg";
  ASSERT_TRUE(OpenFile("close.chn", setup, 9));
  EXPECT_EQ(0, frame->CloseChannel(30, 0, 0)) << "no window";
  EXPECT_EQ(1, frame->CloseChannel(9, 0, 0));
  EXPECT_TRUE(frame->GetChannel(9)) << "the close is posted";
  EXPECT_TRUE(PumpUntil([&] { return !frame->GetChannel(9); }, 30000));
  // The active channel, quietly.
  win->ActivateSelf();
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChannel(0) == win; }, 30000));
  const unsigned number = (unsigned)win->Number();
  win = nullptr;
  EXPECT_EQ(1, frame->CloseChannel(0, 1, 1));
  EXPECT_TRUE(PumpUntil([&] { return !frame->GetChannel(number); }, 30000));
  EXPECT_EQ(0, frame->OpenChannelCount());
  EXPECT_EQ(0, frame->ShowActiveChannelProperties(0)) << "no channel";
}

TEST_F(Lookup, TheActiveChannelsSheetOpens) {
  const std::string caption = "Tellarc - Channel Properties #" + std::to_string(win->Number());
  DialogAnswerer answers({}, IDCANCEL, caption.c_str(), DialogAnswerer::Options{nullptr, 120000});
  EXPECT_EQ(1, frame->ShowActiveChannelProperties(0));
  ASSERT_EQ(1u, answers.SeenBoxes().size());
  EXPECT_EQ(caption, answers.SeenBoxes()[0].caption);
  EXPECT_EQ(0u, win->StateFlags() & CHS_SHEET_OPEN);
}

// ------------------------------------------------------------ transmission

TEST_F(Lookup, TransmissionStatesOfTheFrame) {
  struct Case {
    int state, running;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
  for (const Case& c : cases) {
    win->transmissionState = c.state;
    EXPECT_EQ(c.running, frame->AnyTransmissionRunning()) << c.state;
  }
  win->transmissionState = 0;

  // A real transmission to the emulator, paused at a breakpoint.
  TSocketLink link;
  Connect(link);
  const std::string path = Write("run.txt", "EXA;\r\nEXB;\r\nEXC;\r\n");
  TTrafficSetup* setup = win->ChannelTraffic().GetTrafficSetup();
  ASSERT_EQ(1, setup->ToggleLineBreakpoint(path.c_str(), 1));
  win->ChannelTraffic().ApplyTrafficToRoad();
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  EXPECT_EQ(1, frame->AnyTransmissionRunning());
  ASSERT_TRUE(ReadUntil([&] { return !Pauses().empty(); }));
  EXPECT_EQ(2, win->TransmissionState());
  EXPECT_EQ(1, frame->AnyTransmissionRunning());
  win->TransmitControl().OnTransmitControl(10);
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));
  EXPECT_EQ(0, frame->AnyTransmissionRunning());

  // The command-file window that shows a file transmits it while its view
  // holds a transmit range.
  TCFWin* cf = CmdWindow(path, win->Number(), 0);
  ASSERT_TRUE(cf);
  EXPECT_EQ(0, frame->IsFileWindowTransmitting(path.c_str()));
  cf->EditView()->BeginTransmitRange(0, 0);
  EXPECT_EQ(1, frame->IsFileWindowTransmitting(path.c_str()));
  EXPECT_EQ(0, frame->IsFileWindowTransmitting((folder + "\\other.txt").c_str()));
  win->SetTargetLink(nullptr);
}

// Ctrl+J in a command-file window toggles a line breakpoint of its
// channel's setup: written to the setup's records, asked back by the
// window, and met by the next transmission.
TEST_F(Lookup, LineBreakpointsFromTheCommandFileWindow) {
  TSocketLink link;
  Connect(link);
  const std::string path = Write("bp.txt", "EXA;\r\nEXB;\r\nEXC;\r\n");
  TCFWin* cf = CmdWindow(path, win->Number(), 1);
  ASSERT_TRUE(cf);
  ASSERT_TRUE(win->ChannelTraffic().UsesCommonTraffic());
  EXPECT_EQ(0, cf->HasBreakpointAt(1));
  cf->Command(TMdiWin::CmToggleBreakpoint, 0);
  EXPECT_EQ(1, cf->HasBreakpointAt(1));
  EXPECT_EQ(0, cf->HasBreakpointAt(0));
  {
    TTrafficSetup stored;
    stored.Load(nullptr);
    ASSERT_EQ(1u, stored.breakpoints.size()) << "the common records";
    EXPECT_EQ(TTrafficBreakpoint::Line, stored.breakpoints[0].type);
    EXPECT_EQ(path, stored.breakpoints[0].file);
    EXPECT_EQ(1, stored.breakpoints[0].value);
  }
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return !Pauses().empty(); }));
  EXPECT_EQ(std::vector<std::string>({"Paused (breakpoint at line 2)"}), Pauses());
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), Commands(LastClient()));
  win->TransmitControl().OnTransmitControl(10);
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));

  // Again: it goes, from the records as well.
  cf->Command(TMdiWin::CmToggleBreakpoint, 0);
  EXPECT_EQ(0, cf->HasBreakpointAt(1));
  {
    TTrafficSetup stored;
    stored.Load(nullptr);
    EXPECT_TRUE(stored.breakpoints.empty());
  }

  // A channel on its own setup keeps its breakpoints in its own records.
  win->ChannelTraffic().SetTrafficSetup(0, nullptr);
  ASSERT_FALSE(win->ChannelTraffic().UsesCommonTraffic());
  cf->Command(TMdiWin::CmToggleBreakpoint, 0);
  EXPECT_EQ(1, cf->HasBreakpointAt(1));
  {
    TTrafficSetup own, common;
    own.Load(win->NcChannel());
    common.Load(nullptr);
    EXPECT_EQ(1u, own.breakpoints.size());
    EXPECT_TRUE(common.breakpoints.empty());
  }
  EXPECT_EQ(1u, win->Engine().transmit.BreakWatch().Breakpoints().list.size());
  // A window of no open channel asks the common setup.
  TCFWin* loose = CmdWindow(path, 0, 1);
  ASSERT_TRUE(loose);
  loose->Channel(0);
  EXPECT_EQ(0, loose->HasBreakpointAt(1));
  CommonTrafficSetup()->ToggleLineBreakpoint(path.c_str(), 1);
  EXPECT_EQ(1, loose->HasBreakpointAt(1));
  win->SetTargetLink(nullptr);
}

// The traffic sheet that the frame runs: what a new breakpoint's command
// file will be, read when the sheet shows and then cancelled.
std::string SheetFile;
bool SheetSeen = false;
BOOL CALLBACK FindSheet(HWND wnd, LPARAM) {
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (strcmp(cls, "#32770") || WindowText(wnd).rfind("Tellarc - Traffic setup", 0) != 0) return TRUE;
  if (TTrfc2Dlg* sheet = dynamic_cast<TTrfc2Dlg*>(TWin::GetWin(wnd))) SheetFile = sheet->TransmitFile();
  SheetSeen = true;
  PostMessageA(wnd, WM_COMMAND, IDCANCEL, 0);
  return FALSE;
}
void CALLBACK SheetTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!SheetSeen) EnumThreadWindows(GetCurrentThreadId(), FindSheet, 0);
}

std::string SheetBreakpointFile(TQuiskWin* frame) {
  SheetFile.clear();
  SheetSeen = false;
  // A sheet that is not found ends the wait instead of hanging.
  DialogAnswerer guard({}, IDCANCEL, "\x01", DialogAnswerer::Options{nullptr, 90000});
  UINT_PTR timer = SetTimer(nullptr, 0, 50, SheetTick);
  frame->RunTrafficSetup();
  KillTimer(nullptr, timer);
  EXPECT_TRUE(SheetSeen);
  return SheetFile;
}

// A new breakpoint of the sheet is for the file being transmitted, else for
// the file of the active command-file window.
TEST_F(Lookup, TheSheetsNewBreakpointFile) {
  const std::string path = Write("active.txt", "EXA;\r\n");
  EXPECT_EQ("", SheetBreakpointFile(frame));
  TCFWin* cf = CmdWindow(path, win->Number(), 0);
  ASSERT_TRUE(cf);
  SendMessageA(frame->ClientHandle(), WM_MDIACTIVATE, (WPARAM)cf->Handle(), 0);
  EXPECT_EQ(path, SheetBreakpointFile(frame));

  TSocketLink link;
  Connect(link);
  const std::string sent = Write("sent.txt", "EXA;\r\nEXB;\r\n");
  ASSERT_EQ(1, win->ChannelTraffic().GetTrafficSetup()->ToggleLineBreakpoint(sent.c_str(), 1));
  win->ChannelTraffic().ApplyTrafficToRoad();
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(sent.c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return !Pauses().empty(); }));
  EXPECT_EQ(sent, SheetBreakpointFile(frame));
  win->TransmitControl().OnTransmitControl(10);
  ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }));
  win->SetTargetLink(nullptr);
}

// Answers the breakpoint dialog from another thread: opens the file
// chooser, reads its list of open command files and the help context while
// it shows, picks the second and confirms both dialogs.
struct TChooserScript {
  std::vector<std::string> listed;
  std::string field;
  int chooserHelp = 0;
  bool done = false;
  int phase = 0;
  HANDLE thread = nullptr;

  struct Look {
    const char* caption;
    HWND found;
  };
  static BOOL CALLBACK ByCaption(HWND wnd, LPARAM arg) {
    Look* l = (Look*)arg;
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || strcmp(cls, "#32770") || !IsWindowVisible(wnd)) return TRUE;
    if (StoredWindowText(wnd) != l->caption) return TRUE;
    l->found = wnd;
    return FALSE;
  }
  static HWND Visible(const char* caption) {
    Look look = {caption, nullptr};
    EnumWindows(ByCaption, (LPARAM)&look);
    return look.found;
  }
  static DWORD WINAPI Main(LPVOID arg) {
    TChooserScript* self = (TChooserScript*)arg;
    int& phase = self->phase;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 120000 && !self->done; Sleep(50)) {
      if (phase == 0) {
        if (HWND dlg = Visible("Tellarc - Add breakpoint")) {
          PostMessageA(dlg, WM_COMMAND, 1422, 0);
          phase = 1;
        }
      } else if (phase == 1) {
        HWND chooser = Visible("Command file");
        HWND combo = chooser ? FindDescendant(chooser, 1423) : nullptr;
        if (chooser && !combo) phase = 10;
        if (!combo) continue;
        self->chooserHelp = TApp::GetApp() ? TApp::GetApp()->GetHelpId() : -1;
        LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
          char text[MAX_PATH] = "";
          SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
          self->listed.push_back(text);
        }
        SendMessageA(combo, CB_SETCURSEL, 1, 0);
        SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(1423, CBN_SELCHANGE), (LPARAM)combo);
        PostMessageA(chooser, WM_COMMAND, IDOK, 0);
        phase = 2;
      } else if (phase == 2) {
        HWND dlg = Visible("Tellarc - Add breakpoint");
        if (!dlg || Visible("Command file")) continue;
        // An edit keeps its text to itself: it is asked (its thread runs the
        // dialog's loop).
        HWND file = FindDescendant(dlg, 1419);
        char text[MAX_PATH] = "";
        if (file) SendMessageA(file, WM_GETTEXT, sizeof text, (LPARAM)text);
        self->field = text;
        if (self->field.empty()) continue;
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        self->done = true;
      }
    }
    // A script that went astray ends the dialogs instead of hanging.
    if (!self->done)
      for (const char* caption : {"Command file", "Tellarc - Add breakpoint"})
        if (HWND dlg = Visible(caption)) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  TChooserScript() { thread = CreateThread(nullptr, 0, Main, this, 0, nullptr); }
  // Waits for the script's thread; its findings are complete then.
  void Join() {
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
  }
  ~TChooserScript() { Join(); }
};

TEST_F(Lookup, TheBreakpointFileChooserOffersTheOpenCommandFiles) {
  const std::string first = Write("first.txt", "EXA;\r\n");
  const std::string second = Write("second.txt", "EXB;\r\n");
  ASSERT_TRUE(CmdWindow(first, win->Number(), 0));
  ASSERT_TRUE(CmdWindow(second, win->Number(), 0));
  TBreakPointDlg::lastType = TTrafficBreakpoint::Line;
  TTrafficBreakpoint b;
  TChooserScript script;
  TBreakPointDlg dlg(frame, &b, 0, "");
  const int ended = dlg.Run(3974);
  script.Join();
  ASSERT_TRUE(script.done) << "the script stopped in phase " << script.phase;
  std::vector<std::string> listed = script.listed;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::vector<std::string>({first, second}), listed);
  EXPECT_EQ(3975, script.chooserHelp) << "the chooser's help context";
  EXPECT_EQ(IDOK, ended);
  const std::string picked = script.listed.size() > 1 ? script.listed[1] : "";
  EXPECT_EQ(picked, script.field);
  EXPECT_EQ(picked, b.file);
  EXPECT_EQ(TTrafficBreakpoint::Line, b.type);
}

// ------------------------------------------------------ the window's own

TEST_F(Lookup, OutputDocumentSelectionAndItsEnd) {
  TSocketLink link;
  Connect(link);
  ASSERT_EQ(1, win->Engine().send.SendCommand("EXA;", 4, 1, 0));
  ASSERT_TRUE(ReadUntil([&] { return FindPaneLine(win, "EXECUTED") >= 0 && win->promptState == 2; }));
  EXPECT_EQ(win->ShowPane()->GetReplyDocument(), win->GetOutputDocument());

  // The executed line and the line before it, selected from below.
  TShowWin* out = win->ShowPane();
  int executed = FindPaneLine(win, "EXECUTED");
  ASSERT_GT(executed, 0);
  std::string above = PaneLine(win, executed - 1);
  out->SetBlock(0, executed - 1, 0, 3, executed);
  ASSERT_TRUE(out->BlockActive());
  TCmdWin* in = win->CmdPane();
  // A typed line that stays below the copied lines.
  in->InsertText("TYPED");
  const int typedLine = in->CaretLine();
  const int linesBefore = in->GetLineCount();
  EXPECT_EQ(2, win->CopySelectionToInput());
  ASSERT_EQ(linesBefore + 2, in->GetLineCount());
  EXPECT_EQ(typedLine + 2, in->CaretLine());
  char text[2100] = "";
  std::vector<std::string> got;
  for (int i = typedLine; i < in->GetLineCount(); ++i) {
    in->GetLineText(i, text);
    got.push_back(text);
  }
  EXPECT_EQ(std::vector<std::string>({above, "EXECUTED", "TYPED"}), got);
  out->ClearBlock(0, 0);
  EXPECT_EQ(0, win->CopySelectionToInput()) << "nothing selected";

  // A long printout; the pane at its top is brought back to its last line.
  ASSERT_EQ(1, win->Engine().send.SendCommand("LONG;", 4, 1, 0));
  ASSERT_TRUE(ReadUntil([&] { return FindPaneLine(win, "LINE 150") >= 0 && win->promptState == 2; }));
  out->Command(4098, 0);
  ASSERT_EQ(0, out->TopLine());
  ASSERT_GT(out->MaxTopLine(), 0);
  win->ClearOutput();
  EXPECT_EQ(out->MaxTopLine(), out->TopLine());
  win->SetTargetLink(nullptr);
}

// The frame gives a text to the active child: a channel window puts it into
// its input pane while that pane is active, a command-file window into its
// view.
TEST_F(Lookup, TextsForTheActiveChild) {
  TCmdWin* in = win->CmdPane();
  SendMessageA(win->Handle(), WM_COMMAND, 4448, 0);
  ASSERT_TRUE(PumpUntil([&] { return frame->ActiveWindowType() == 1 && frame->GetChannel(0) == win; }, 60000));
  EXPECT_EQ(1, frame->ForwardToActiveChild("DISPLAY"));
  char text[2100] = "";
  in->GetLineText(in->GetLineCount() - 1, text);
  EXPECT_EQ("DISPLAY", std::string(text));
  SendMessageA(win->Handle(), WM_COMMAND, CmChanOutputWindow, 0);
  ASSERT_TRUE(PumpUntil([&] { return frame->ActiveWindowType() == 2; }, 60000));
  EXPECT_EQ(1, frame->ForwardToActiveChild("MORE"));
  in->GetLineText(in->GetLineCount() - 1, text);
  EXPECT_EQ("DISPLAY", std::string(text)) << "the output pane takes no text";

  const std::string path = Write("forward.txt", "LINE;\r\n");
  TCFWin* cf = CmdWindow(path, 0, 0);
  ASSERT_TRUE(cf);
  SendMessageA(frame->ClientHandle(), WM_MDIACTIVATE, (WPARAM)cf->Handle(), 0);
  EXPECT_EQ(1, frame->ForwardToActiveChild("X"));
  cf->EditView()->GetLineText(0, text);
  EXPECT_EQ("XLINE;", std::string(text));
}

TEST(LookupRefs, PickingNoChannelGivesNone) {
  ASSERT_TRUE(Nc.Load());
  DialogAnswerer answers({}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 120000});
  EXPECT_EQ(nullptr, SelectChannelConfig(nullptr));
  EXPECT_FALSE(answers.SeenBoxes().empty()) << "the naming module's dialog ran";
}

}  // namespace
