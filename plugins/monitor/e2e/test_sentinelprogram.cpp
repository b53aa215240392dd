// The real program: tellarc.exe finds sentinel.dll through the Plugins key
// of the test prefix and a channel file that names the exchange emulator.
// What the monitor does is seen in the file its "Write event to a file"
// actions write: alarms and their ceasing, a command's error reply with its
// cause, text lines; monitoring disabled from its dialog raises nothing; a
// configuration made in the monitoring dialog, opened from the plug-in's
// command, is live at once and comes back after a restart of the program.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <commctrl.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "appguids.h"
#include "ddepeer/ddepeerproc.h"
#include "frametest.h"
#include "macrofile.h"
#include "mmlemu.h"
#include "plrecords.h"
#include "pxprop.h"
#include "pxtest_answer.h"
#include "pxtest_frameprogram.h"
#include "pxtest_peer.h"
#include "regset.h"
#include "regutil.h"

namespace {

const DWORD kDeadline = 600000;
const GUID kMonitor = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
// The monitoring dialog and its choosers.
const int kNewEvent = 212, kNewAction = 357, kDisable = 404, kEventList = 359, kActionList = 363;
const int kAlarmClass = 312, kFileName = 330, kFormat = 234;
// The only plug-in asks first, so it gets the first command.
const int kMonitoringCommand = QV_FIRST_PLUGIN_COMMAND;

bool WaitUntil(const std::function<bool()>& condition, DWORD limit = kDeadline) { return PollUntil(condition, limit); }

// The configuration's stored form: integers with one blank, counted texts.
std::string Int(int value) { return std::to_string(value) + " "; }
std::string Text(const std::string& text) { return Int((int)text.size()) + text; }
std::string ChannelEntry(int channel) { return Int(1) + Int(0) + Int(channel); }
std::string WriteAction(const std::string& file, const std::string& format) {
  return Int(3) + Int(3) + Int(0) + Int(1) + Text(file) + Text(format);
}
std::string AlarmHandler(int alarm, const std::string& alarmClass) {
  return Int(2) + Int(4) + Int(alarm) + Text(alarmClass) + Text("") + Text("");
}
std::string ErrorHandler(int specific, const std::string& command, const std::string& fault) {
  return Int(2) + Int(2) + Int(specific) + Text(command) + Text(fault);
}
// An alarm handler for one alarm name, any class.
std::string NamedAlarmHandler(const std::string& name) {
  return Int(2) + Int(4) + Int(1) + Text("") + Text("") + Text(name);
}
// An action of the kind (1 to 13) with its settings in stored order.
std::string Action(int kind, const std::string& settings) { return Int(3) + Int(kind) + settings; }
std::string TextHandler(const std::string& text) {
  return Int(2) + Int(3) + Text(text) + Int(1) + Int(1) + Int(0) + Text("");
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    fclose(file);
  }
  return bytes;
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string bytes = ReadAll(path), line;
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]";
  return text;
}

// The program seen from outside, its dialogs waited for by caption.
class TMonitoredProgram : public TFrameProgram {
 public:
  explicit TMonitoredProgram(const std::string& arguments) : TFrameProgram(arguments, QV_FRAME_CLASS, kDeadline) {}
  HWND WaitForBox(const std::string& title) {
    HWND box = nullptr;
    WaitUntil([&] { return (box = Shown("#32770", title)) != nullptr || !Running(); });
    return box;
  }
};

void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

class SentinelProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // The Ravix target's prompt.
    TMmlEmulatorOptions options;
    options.prompt = "\x03<";
    emulator = new TMmlEmulator(options);
    emulator->AddCommand("EXEX", {"EXECUTED"}, false);
    emulator->AddCommand("ZZOK", {"DONE"}, false);
    for (const char* verb : {"ZZMAC", "ZZMML", "ZZT1", "ZZT2", "ZZT3", "ZZT4"}) emulator->AddCommand(verb, {"DONE"}, false);
    emulator->AddCommand("ZZHOLD", {"HOLDING"}, false);
    ASSERT_NE(0, emulator->Start());
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    folder = NewTestFolder("sentprog");
    ASSERT_FALSE(folder.empty());
    events = folder + "\\events.txt";
    ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
    ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
    std::string key = std::string(QV_PRODUCT_KEY) + "\\Plugins\\Monitoring plug-in";
    ASSERT_TRUE(
        RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, BesideTest("monitor\\sentinel.dll").c_str(), REG_SZ));
    TTestChannelFile setup;
    setup.name = "Watched";
    setup.target = "tgtravix.trg";
    channel = WriteTestChannelFile(channels.folder, "watched.chn", emulator->Port(), setup);
  }
  // The system file the program starts with, holding this configuration
  // (and the chosen printer, when one is named).
  void WriteConfiguration(const std::string& image, const char* printer = nullptr) {
    TPropList system("SYS", 0x720);
    system.Set(&kMonitor, 0, image.data(), (unsigned)image.size());
    if (printer) {
      DEVMODEA mode = {};
      lstrcpynA((char*)mode.dmDeviceName, printer, sizeof mode.dmDeviceName);
      mode.dmSize = sizeof mode;
      system.Set(&GUID_QV_PRINTER_SETUP, 0, &mode, sizeof mode);
    }
    ASSERT_TRUE(system.Write((folder + "\\tellarc.sys").c_str(), 0));
  }
  // Waits until the started program is connected (a start that names its
  // channel opens no channel browser); the emulator's client number.
  void Start(TMonitoredProgram& program, int* client) {
    const int before = emulator->ClientCount();
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(WaitUntil([&] { return program.Frame() || !program.Running(); }));
    ASSERT_TRUE(program.Running()) << "the program ended";
    ASSERT_TRUE(emulator->WaitFor([&] { return emulator->ClientCount() > before; }, kDeadline)) << "connects";
    *client = emulator->ClientCount();
  }
  // The emulator's session begins a moment after the connection: the alarm
  // goes once there is one.
  bool Alarm(int number, bool ceasing, const std::string& text) {
    return emulator->WaitFor([&] { return emulator->SendAlarm(number, ceasing, text) != 0; }, kDeadline);
  }
  // What the client sent, for a failure's message.
  std::string Sent(int client) {
    std::string text = " sent:";
    for (const std::string& heard : emulator->Client(client).commands) text += " '" + heard + "'";
    for (const TMmlClientLog& log : emulator->Clients()) {
      text += " | client " + std::to_string(log.number) + (log.connected ? " connected:" : ":");
      for (const std::string& heard : log.commands) text += " '" + heard + "'";
    }
    return text;
  }
  bool Heard(int client, const std::string& line) {
    return emulator->WaitFor(
        [&] {
          for (const std::string& heard : emulator->Client(client).commands)
            if (heard == line) return true;
          return false;
        },
        kDeadline);
  }
  // The event file once it holds this many lines.
  std::vector<std::string> WaitForLines(size_t count) {
    WaitUntil([&] { return Lines(events).size() >= count; }, 120000);
    return Lines(events);
  }
  HWND OpenMonitoring(TMonitoredProgram& program) {
    PostMessageA(program.Frame(), WM_COMMAND, kMonitoringCommand, 0);
    return program.WaitForBox("Tellarc - Monitoring");
  }

  TCleanInstall keys;
  TChannelFolder channels{"sentprogchn"};
  std::string folder, events, channel;
  static TMmlEmulator* emulator;
};
TMmlEmulator* SentinelProgram::emulator = nullptr;

TEST_F(SentinelProgram, AlarmsErrorRepliesAndTextsRunTheirActions) {
  WriteConfiguration(
      ChannelEntry(0) +
      AlarmHandler(1, "A2") + WriteAction(events, "alarm <%channelnr%> <%alarmclass%>/<%alarmcategory%> <%alarmname%>") +
      AlarmHandler(0, "") + WriteAction(events, "ceasing <%alarmclass%>/<%alarmcategory%> <%alarmname%>") +
      ErrorHandler(1, "xyzz", "FAULT CODE 1") + WriteAction(events, "error <%cause%>|<%faultcode%>") +
      // The host's fault text begins with "FAULT CODE": a bare number never matches.
      ErrorHandler(0, "", "1") + WriteAction(events, "bare fault code") +
      TextHandler("EXECUTED") + WriteAction(events, "text <%channelnr%> <%receivedtext%>"));
  TMonitoredProgram program("/B \"" + channel + "\"");
  int client = 0;
  ASSERT_NO_FATAL_FAILURE(Start(program, &client));

  ASSERT_NO_FATAL_FAILURE(program.Type("EXEX;"));
  std::vector<std::string> lines = WaitForLines(1);
  ASSERT_EQ(1u, lines.size()) << Joined(lines) << program.Windows();
  EXPECT_EQ("text 1 EXECUTED", lines[0]);

  // The command name before the colon, in any case, with the reply's fault
  // (the command goes out in capitals).
  ASSERT_NO_FATAL_FAILURE(program.Type("xyzz:a=1;"));
  lines = WaitForLines(2);
  ASSERT_EQ(2u, lines.size()) << Joined(lines);
  EXPECT_EQ("error XYZZ:A=1;|FAULT CODE 1", lines[1]);

  // Another text: the bare fault code fired nothing on the way.
  ASSERT_NO_FATAL_FAILURE(program.Type("EXEX;"));
  lines = WaitForLines(3);
  ASSERT_EQ(3u, lines.size()) << Joined(lines) << Sent(client);
  EXPECT_EQ("text 1 EXECUTED", lines[2]);

  // One- and four-digit alarm numbers give the same class; the line after
  // the header is the alarm's name.
  ASSERT_TRUE(Alarm(7, false, "ROUTE BLOCKED\nSECOND LINE"));
  lines = WaitForLines(4);
  ASSERT_EQ(4u, lines.size()) << Joined(lines);
  EXPECT_EQ("alarm 1 A2/EMU ROUTE BLOCKED", lines[3]);
  ASSERT_TRUE(Alarm(1234, true, "  ROUTE BLOCKED"));
  lines = WaitForLines(5);
  EXPECT_EQ((std::vector<std::string>{"text 1 EXECUTED", "error XYZZ:A=1;|FAULT CODE 1", "text 1 EXECUTED",
                                      "alarm 1 A2/EMU ROUTE BLOCKED", "ceasing A2/EMU ROUTE BLOCKED"}),
            lines)
      << Sent(client);
}

// Disable in the monitoring dialog takes effect at once, even when the
// dialog is cancelled: the lines and error replies that come meanwhile
// raise nothing; cleared again, the next text fires.
TEST_F(SentinelProgram, DisabledMonitoringRaisesNothing) {
  WriteConfiguration(ChannelEntry(0) + ErrorHandler(0, "", "") + WriteAction(events, "error <%cause%>") +
                     TextHandler("EXECUTED") + WriteAction(events, "text <%receivedtext%>"));
  TMonitoredProgram program("/B \"" + channel + "\"");
  int client = 0;
  ASSERT_NO_FATAL_FAILURE(Start(program, &client));

  for (int disable : {1, 0}) {
    HWND dialog = OpenMonitoring(program);
    ASSERT_NE(nullptr, dialog) << program.Windows();
    EXPECT_EQ(disable ? BST_UNCHECKED : BST_CHECKED, (int)SendDlgItemMessageA(dialog, kDisable, BM_GETCHECK, 0, 0));
    SendDlgItemMessageA(dialog, kDisable, BM_SETCHECK, disable ? BST_CHECKED : BST_UNCHECKED, 0);
    Click(dialog, kDisable);
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 60000));
    if (!disable) break;
    // Each command goes once the previous reply has come in whole, so when
    // the last one is heard, everything before it was seen by the program.
    ASSERT_NO_FATAL_FAILURE(program.Type("EXEX;"));
    ASSERT_TRUE(Heard(client, "EXEX;")) << Sent(client) << program.Windows();
    ASSERT_NO_FATAL_FAILURE(program.Type("xyzz;"));
    ASSERT_TRUE(Heard(client, "xyzz;")) << Sent(client) << program.Windows();
    ASSERT_NO_FATAL_FAILURE(program.Type("ZZOK;"));
    ASSERT_TRUE(Heard(client, "ZZOK;")) << Sent(client) << program.Windows();
  }
  ASSERT_NO_FATAL_FAILURE(program.Type("EXEX;"));
  std::vector<std::string> lines = WaitForLines(1);
  EXPECT_EQ(std::vector<std::string>{"text EXECUTED"}, lines);
}

// The plug-in's command opens the monitoring dialog; a handler and an action
// made there act at once, are written to the settings when the program
// ends and act again after it starts anew.
TEST_F(SentinelProgram, AConfigurationMadeInTheDialogSurvivesARestart) {
  std::string format = "alarm <%alarmclass%> <%alarmname%>";
  {
    TMonitoredProgram program("/B \"" + channel + "\"");
    int client = 0;
    ASSERT_NO_FATAL_FAILURE(Start(program, &client));
    HWND dialog = OpenMonitoring(program);
    ASSERT_NE(nullptr, dialog) << program.Windows();
    EXPECT_EQ("Tellarc - Monitoring", StoredWindowText(dialog));
    EXPECT_EQ(0, (int)SendMessageA(GetDlgItem(dialog, 1000), TVM_GETCOUNT, 0, 0)) << "no configuration yet";

    // An alarm handler for all channels (the proposed channel) and class A2.
    Click(dialog, kNewEvent);
    HWND chooser = program.WaitForBox("Tellarc - New Event");
    ASSERT_NE(nullptr, chooser) << program.Windows();
    EXPECT_EQ(6, (int)SendDlgItemMessageA(chooser, kEventList, LB_GETCOUNT, 0, 0));
    SendDlgItemMessageA(chooser, kEventList, LB_SETCURSEL, 3, 0);
    SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(kEventList, LBN_SELCHANGE), (LPARAM)GetDlgItem(chooser, kEventList));
    Click(chooser, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 60000));
    HWND alarmClass = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (alarmClass = FindDescendant(dialog, kAlarmClass)) != nullptr; }, 60000));
    SendMessageA(alarmClass, WM_SETTEXT, 0, (LPARAM) "A2");

    // Its action writes the event to the file.
    Click(dialog, kNewAction);
    chooser = program.WaitForBox("Tellarc - New Action");
    ASSERT_NE(nullptr, chooser) << program.Windows();
    EXPECT_EQ(13, (int)SendDlgItemMessageA(chooser, kActionList, LB_GETCOUNT, 0, 0));
    SendDlgItemMessageA(chooser, kActionList, LB_SETCURSEL, 2, 0);
    SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(kActionList, LBN_SELCHANGE),
                 (LPARAM)GetDlgItem(chooser, kActionList));
    Click(chooser, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 60000));
    HWND file = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (file = FindDescendant(dialog, kFileName)) != nullptr; }, 60000));
    SendMessageA(file, WM_SETTEXT, 0, (LPARAM)events.c_str());
    SendMessageA(FindDescendant(dialog, kFormat), WM_SETTEXT, 0, (LPARAM)format.c_str());
    EXPECT_EQ(3, (int)SendMessageA(GetDlgItem(dialog, 1000), TVM_GETCOUNT, 0, 0));
    Click(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 60000)) << program.Windows();

    ASSERT_TRUE(Alarm(12, false, "FIRST RUN"));
    std::vector<std::string> lines = WaitForLines(1);
    EXPECT_EQ(std::vector<std::string>{"alarm A2 FIRST RUN"}, lines);

    PostMessageA(program.Frame(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.Wait()) << program.Windows();
  }
  // The property holds the channel entry, the handler and the action; the
  // host keeps channel 0's properties in the desktop file.
  TPropFile desktop = TPropFile::Load(folder + "\\tellarc.dsk");
  ASSERT_TRUE(desktop.valid) << desktop.why;
  EXPECT_EQ(ChannelEntry(0) + AlarmHandler(1, "A2") + WriteAction(events, format), desktop.Value(kMonitor, 0));

  TMonitoredProgram program("/B \"" + channel + "\"");
  int client = 0;
  ASSERT_NO_FATAL_FAILURE(Start(program, &client));
  ASSERT_TRUE(Alarm(13, false, "SECOND RUN"));
  std::vector<std::string> lines = WaitForLines(2);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("alarm A2 FIRST RUN", lines[0]);
  // The desktop may bring the channel back beside the one asked for: the
  // alarm then comes on both.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ("alarm A2 SECOND RUN", lines[i]) << Joined(lines);
}

// ------------------------------------------------------ every action kind

// A text value of the environment, empty when unset.
std::string Environment(const char* name) {
  char value[MAX_PATH] = "";
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n && n < sizeof value ? value : "";
}

std::string UnixToWine(const std::string& path) {
  std::string wine = "Z:" + path;
  for (char& c : wine)
    if (c == '/') c = '\\';
  return wine;
}

// The window the message action posts to; what reaches it is kept.
std::vector<UINT> Posted;
LRESULT CALLBACK TargetProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) Posted.push_back(message);
  return DefWindowProcA(wnd, message, wParam, lParam);
}

// Waits for the condition while the test's own window gets its messages.
bool PumpUntil(const std::function<bool()>& condition, DWORD limit) {
  for (DWORD start = GetTickCount();; Sleep(50)) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (condition()) return true;
    if (GetTickCount() - start > limit) return false;
  }
}

// The alarm runs an action of each kind that acts on the machine itself
// or through a peer, and each result is read at its peer: the sound log, the
// three ways of writing a file, the print queue's file, the launched
// program's record, the two mail sinks, the DDE server and the posted
// messages. The gateway's alias is read at each alarm, so the test changes
// it between them.
TEST_F(SentinelProgram, EveryLocalAndMailKindReachesItsPeer) {
  const std::string smtpPort = Environment("TELLARC_TEST_SMTP_PORT"), gsmPort = Environment("TELLARC_TEST_GSM_PORT");
  const std::string mailDir = Environment("TELLARC_TEST_MAIL_DIR"), printout = Environment("TELLARC_TEST_PRINTOUT");
  if (smtpPort.empty() || gsmPort.empty() || mailDir.empty())
    PX_SKIP_WITHOUT_PEER("no mail sinks (the test command starts them)");
  if (printout.empty()) PX_SKIP_WITHOUT_PEER("no test print queue (the test command starts it)");
  const std::string capture = UnixToWine(printout);
  DeleteFileA(capture.c_str());
  // Sinks shared with other runs: only this test's messages count.
  auto mails = [&](const char* sink) {
    std::vector<std::string> found;
    for (int n = 1;; ++n) {
      std::string text = ReadAll(mailDir + "\\" + sink + "-" + std::to_string(n) + ".txt");
      if (text.empty()) break;
      if (text.find("Subject: sentinel " + folder) != std::string::npos) found.push_back(text);
    }
    return found;
  };

  // The files of the three writing modes, with what was there before.
  const std::string appended = folder + "\\appended.txt", truncated = folder + "\\truncated.txt",
                    kept = folder + "\\kept.txt", sounds = folder + "\\sounds.log", launched = folder + "\\launched.txt",
                    dde = folder + "\\dde.txt";
  for (const std::string& file : {appended, truncated, kept}) {
    FILE* out = fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    fputs("before\r\n", out);
    fclose(out);
  }
  const std::string wave = folder + "\\alarm.wav";
  {
    FILE* out = fopen(wave.c_str(), "wb");
    ASSERT_TRUE(out);
    fputs("RIFF", out);
    fclose(out);
  }
  SetEnvironmentVariableA("TELLARC_SOUND_LOG", sounds.c_str());
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", launched.c_str());

  WNDCLASSA wc = {};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SentinelAlarmTarget";
  RegisterClassA(&wc);
  HWND target = CreateWindowA(wc.lpszClassName, "alarm target", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                              nullptr);
  ASSERT_TRUE(target);
  const UINT registered = RegisterWindowMessageA("SentinelAlarmNotice");
  Posted.clear();

  // Mail server and gateway, as the mail dialogs store them.
  const std::string key = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Monitor";
  auto setting = [&](const char* name, const std::string& text) {
    ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, key.c_str(), name, text.c_str(), REG_SZ));
  };
  auto port = [&](const char* name, const std::string& text) {
    DWORD value = (DWORD)atoi(text.c_str());
    HKEY handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &handle));
    RegSetValueExA(handle, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(handle);
  };
  setting("SMTPHostName", "127.0.0.1");
  port("SMTPHostPortNr", smtpPort);
  setting("SMTPToGsmHostName", "127.0.0.1");
  port("SMTPToGsmHostPortNr", gsmPort);
  setting("SMTPToGsmAlias", "#@gsm.example");

  const std::string subject = Text("sentinel " + folder);
  const std::string tool = BesideTest("launchrec.exe");
  WriteConfiguration(
      ChannelEntry(0) + NamedAlarmHandler("LOCAL KINDS") +
          Action(2, Int(1) + Text("")) + Action(2, Int(0) + Text(wave)) +
          Action(3, Int(0) + Int(1) + Text(appended) + Text("alarm <%channelnr%> <%alarmname%>")) +
          Action(3, Int(0) + Int(0) + Text(truncated) + Text("only <%alarmname%>")) +
          Action(3, Int(1) + Int(1) + Text(kept) + Text("never written")) +
          Action(4, Text("printed <%alarmname%>\r\nsecond line")) +
          Action(5, Text(tool) + Text(folder) + Text("Minimized") + Text("-c <%channelnr%>")) +
          Action(12, Text("SentinelPeer") + Text("alarms") + Text("Execute") + Text("") +
                         Text("[alarm(<%channelnr%>)]")) +
          Action(12, Text("SentinelPeer") + Text("alarms") + Text("Poke") + Text("state") +
                         Text("channel <%channelnr%>")) +
          Action(13, Text("0x400") + Text("SentinelAlarmTarget") + Text("")) +
          Action(13, Text("SentinelAlarmNotice") + Text("") + Text("alarm target")) +
          Action(10, Text("ops@example.net") + subject + Text("alarm <%alarmname%>\r\n.dotted\r\nlast")) +
          // The gateway last: once its mail is in, every action of the alarm has run.
          Action(11, Text("0171234") + subject + Text("sms <%alarmname%>")),
      "TellarcFile");
  TMonitoredProgram program("/B \"" + channel + "\"");
  int client = 0;
  ASSERT_NO_FATAL_FAILURE(Start(program, &client));
  // The DDE server ends on its own after a minute: started late.
  DdePeer peer("SentinelPeer", dde);
  ASSERT_TRUE(peer.process.hProcess);
  ASSERT_TRUE(WaitUntil([&] { return GetFileAttributesA((dde + ".ready").c_str()) != INVALID_FILE_ATTRIBUTES; },
                        60000));

  // The alias with its "#", an empty alias, one without "#".
  const char* aliases[] = {"#@gsm.example", "", "sms@gsm.example"};
  for (int alarm = 0; alarm < 3; ++alarm) {
    setting("SMTPToGsmAlias", aliases[alarm]);
    ASSERT_TRUE(Alarm(20 + alarm, false, "LOCAL KINDS"));
    ASSERT_TRUE(PumpUntil([&] { return mails("gateway").size() > (size_t)alarm; }, kDeadline))
        << "alarm " << alarm << program.Windows();
  }
  std::vector<std::string> gateway = mails("gateway");
  ASSERT_EQ(3u, gateway.size());
  const char* recipients[] = {"TO 0171234@gsm.example\r\n", "TO 0171234\r\n", "TO sms@gsm.example\r\n"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(std::string::npos, gateway[i].find(recipients[i])) << gateway[i];
    EXPECT_NE(std::string::npos, gateway[i].find("\r\n\r\nsms LOCAL KINDS")) << gateway[i];
  }
  std::vector<std::string> mail = mails("mail");
  ASSERT_EQ(3u, mail.size());
  // The fixed dialogue as the server took it; the dotted line arrives as
  // it was written.
  EXPECT_EQ(0u, mail[0].find("HELO 127.0.0.1\r\nFROM Tellarc\r\nTO ops@example.net\r\n\r\nFrom: Tellarc\r\nSubject: sentinel "))
      << mail[0];
  EXPECT_NE(std::string::npos, mail[0].find("alarm LOCAL KINDS\r\n.dotted\r\nlast")) << mail[0];

  EXPECT_EQ((std::vector<std::string>{"before", "alarm 1 LOCAL KINDS", "alarm 1 LOCAL KINDS", "alarm 1 LOCAL KINDS"}),
            Lines(appended));
  EXPECT_EQ(std::vector<std::string>{"only LOCAL KINDS"}, Lines(truncated));
  EXPECT_EQ(std::vector<std::string>{"before"}, Lines(kept)) << "fail if it exists";
  std::vector<std::string> sound = Lines(sounds);
  ASSERT_EQ(6u, sound.size()) << Joined(sound);
  EXPECT_EQ("beep 0", sound[0]);
  EXPECT_EQ("play " + wave, sound[1]);
  EXPECT_NE(std::string::npos, ReadAll(launched).find("-c 1")) << ReadAll(launched);
  ASSERT_EQ(6u, Lines(dde).size()) << ReadAll(dde);
  EXPECT_EQ("execute [alarm(1)]", Lines(dde).at(0));
  EXPECT_EQ("poke state 64 channel 1", Lines(dde).at(1));
  ASSERT_TRUE(PumpUntil([&] { return Posted.size() >= 6; }, 60000));
  EXPECT_EQ((std::vector<UINT>{0x400, registered, 0x400, registered, 0x400, registered}), Posted);
  // The queue's file holds the last job: one page under the monitor's title.
  std::string printed;
  ASSERT_TRUE(WaitUntil([&] { return (printed = ReadAll(capture)).find("%%EOF") != std::string::npos; }, 120000))
      << printed.substr(0, 500);
  EXPECT_NE(std::string::npos, printed.find("%%Title: Tellarc/Monitor")) << printed.substr(0, 500);
  EXPECT_NE(std::string::npos, printed.find("%%Pages: 1")) << printed.substr(printed.size() > 300 ? printed.size() - 300 : 0);
  SetEnvironmentVariableA("TELLARC_SOUND_LOG", nullptr);
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", nullptr);
  DestroyWindow(target);
}

// The message window's tree.
BOOL CALLBACK FindMessageTree(HWND wnd, LPARAM arg) {
  char name[64] = "";
  GetClassNameA(wnd, name, sizeof name);
  if (strcmp(name, WC_TREEVIEWA) || GetDlgCtrlID(wnd) != 234) return TRUE;
  *(HWND*)arg = wnd;
  return FALSE;
}

// The kinds the main program carries out: an MML command after the refused
// connect of a connected channel, a macro run and a message into the
// message window, each on its own alarm once the one before has acted.
TEST_F(SentinelProgram, MainProgramKindsActOnTheChannel) {
  const std::string macro = folder + "\\alarm.qvm";
  TMacroCompileResult compiled = CompileMacros(
      {"MACRO(\"Alarm\",\"" + macro + "\")", "SendLine(\"ZZMAC;\");", "END;"}, folder, WriteMacroFile);
  ASSERT_EQ(0, compiled.error) << compiled.line;
  WriteConfiguration(ChannelEntry(0) + NamedAlarmHandler("MML KIND") + Action(9, Text("ZZMML;") + Int(1)) +
                     NamedAlarmHandler("MACRO KIND") + Action(6, Text(macro) + Text("")) +
                     NamedAlarmHandler("MESSAGE KIND") +
                     Action(8, Text("ALARM") + Text("alarm message") + Text("") + Int(1024)));
  TMonitoredProgram program("/B \"" + channel + "\"");
  int client = 0;
  ASSERT_NO_FATAL_FAILURE(Start(program, &client));
  // One alarm for each kind, each once the one before has acted.
  const struct {
    const char *alarm, *heard;
  } kinds[] = {{"MML KIND", "ZZMML;"}, {"MACRO KIND", "ZZMAC;"}};
  int number = 30;
  for (const auto& kind : kinds) {
    ASSERT_TRUE(Alarm(number++, false, kind.alarm));
    ASSERT_TRUE(Heard(client, kind.heard)) << kind.alarm << Sent(client) << program.Windows();
  }
  // Messages go into an open message window: the frame's button opens it.
  const int kMessageButton = 374;
  PostMessageA(program.Frame(), WM_COMMAND, kMessageButton, 0);
  HWND messages = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    HWND found = nullptr;
    EnumChildWindows(program.Frame(), FindMessageTree, (LPARAM)&found);
    return (messages = found) != nullptr;
  }, 120000)) << program.Windows();
  const LRESULT before = SendMessageA(messages, TVM_GETCOUNT, 0, 0);
  ASSERT_TRUE(Alarm(number++, false, "MESSAGE KIND"));
  EXPECT_TRUE(WaitUntil([&] { return SendMessageA(messages, TVM_GETCOUNT, 0, 0) > before; }, 120000))
      << program.Windows();
}

// The channel's transmission control dialog and its status text.
const int kTransmitPause = 748, kTransmitStop = 749, kTransmitStatus = 755;

// A command file in the test's folder.
std::string WriteCommandFile(const std::string& path, const std::string& text) {
  if (FILE* out = fopen(path.c_str(), "wb")) {
    fputs(text.c_str(), out);
    fclose(out);
  }
  return path;
}

// The alarm arrives on a connected channel without a prompt after it: the
// handler's connect (kind 9) brings the prompt, and its command is queued.
// The file transmitted (kind 7) goes line by line at the exchange's
// prompts; the command queued before it goes after it.
TEST_F(SentinelProgram, TransmitKindSendsItsFileAndTheQueuedCommandAfterIt) {
  const std::string file = WriteCommandFile(folder + "\\alarm.cmd", "ZZT1;\r\nZZT2;\r\nZZT3;\r\n");
  WriteConfiguration(ChannelEntry(0) + NamedAlarmHandler("TRANSMIT KIND") + Action(9, Text("ZZMML;") + Int(1)) +
                     Action(7, Text(file) + Int(1) + Int(0)));
  TMonitoredProgram program("/B \"" + channel + "\"");
  int client = 0;
  ASSERT_NO_FATAL_FAILURE(Start(program, &client));
  ASSERT_TRUE(Alarm(40, false, "TRANSMIT KIND"));
  ASSERT_TRUE(Heard(client, "ZZMML;")) << Sent(client) << program.Windows();
  // The connect's empty line, the file, then the queue.
  EXPECT_EQ((std::vector<std::string>{"", "ZZT1;", "ZZT2;", "ZZT3;", "ZZMML;"}), emulator->Client(client).commands);
  HWND dialog = program.WaitForBox("Tellarc - Transmitting #1");
  ASSERT_NE(nullptr, dialog) << program.Windows();
  EXPECT_EQ("Ready", StoredWindowText(GetDlgItem(dialog, kTransmitStatus)));
}

// A text of one reply pauses the transmission with the action's reason,
// shown in the transmission dialog; the queued command takes the prompt
// meanwhile. A later alarm stops it: the dialog is done ("Ready", "OK") and
// no further line of the file goes out.
TEST_F(SentinelProgram, PauseAndStopKindsActOnTheTransmission) {
  const std::string file =
      WriteCommandFile(folder + "\\alarm.cmd", "ZZT1;\r\nZZHOLD;\r\nZZT3;\r\nZZT4;\r\n");
  WriteConfiguration(ChannelEntry(0) + NamedAlarmHandler("TRANSMIT KIND") + Action(9, Text("ZZMML;") + Int(1)) +
                     Action(7, Text(file) + Int(1) + Int(0)) +
                     TextHandler("HOLDING") + Action(1, Text("Held by monitor") + Int(0)) +
                     NamedAlarmHandler("STOP KIND") + Action(1, Text("Stopped by monitor") + Int(1)));
  TMonitoredProgram program("/B \"" + channel + "\"");
  int client = 0;
  ASSERT_NO_FATAL_FAILURE(Start(program, &client));
  ASSERT_TRUE(Alarm(41, false, "TRANSMIT KIND"));
  ASSERT_TRUE(Heard(client, "ZZHOLD;")) << Sent(client) << program.Windows();
  HWND dialog = program.WaitForBox("Tellarc - Transmitting #1");
  ASSERT_NE(nullptr, dialog) << program.Windows();
  HWND status = GetDlgItem(dialog, kTransmitStatus);
  EXPECT_TRUE(WaitUntil([&] { return StoredWindowText(status) == "Held by monitor"; }, 120000))
      << StoredWindowText(status);
  // The dialog shows the reason and then turns its button: one after the other.
  HWND pause = GetDlgItem(dialog, kTransmitPause);
  EXPECT_TRUE(WaitUntil([&] { return StoredWindowText(pause) == "&Resume"; }, 120000)) << StoredWindowText(pause);
  ASSERT_TRUE(Heard(client, "ZZMML;")) << Sent(client) << program.Windows();

  ASSERT_TRUE(Alarm(42, false, "STOP KIND"));
  EXPECT_TRUE(WaitUntil([&] { return StoredWindowText(status) == "Ready"; }, 120000)) << StoredWindowText(status);
  HWND stop = GetDlgItem(dialog, kTransmitStop);
  EXPECT_TRUE(WaitUntil([&] { return StoredWindowText(stop) == "OK"; }, 120000)) << StoredWindowText(stop);
  // Ended: whatever the file still holds stays unsent.
  EXPECT_EQ((std::vector<std::string>{"", "ZZT1;", "ZZHOLD;", "ZZMML;"}), emulator->Client(client).commands);
}

}  // namespace
