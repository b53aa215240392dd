// qvshare.prt through linkhub against the project's own terminal automation
// server (qvserver.exe), whose channel windows are connected to peers of
// the test on 127.0.0.1: bytes both ways, the buffer events, the errors
// when the terminal is missing or refuses, and what closing gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lhtest.h"
#define PX_TEST_DRIVER "qvshare.prt"
#include "pxtest_driver.h"

using prtest::TPeer;

namespace {

// {F520DD42-97E4-11D1-B9CB-00A0C930D913}
const GUID kShared = {0xF520DD42, 0x97E4, 0x11D1, {0xB9, 0xCB, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

struct SharedRecord {
  DWORD number, minimize, hide, lock;
};

const DWORD kSlow = 120000;  // a deadline for steps that cross processes

// The terminal: qvserver.exe with its channel windows, and its journal.
class TServer {
 public:
  explicit TServer(const std::string& arguments) {
    static int serial = 0;
    folder = NewTestFolder("qvs");
    journal = folder + "\\journal" + std::to_string(++serial) + ".txt";
    std::string command = "\"" + BinFolder() + "qvserver.exe\" --journal \"" + journal + "\" " + arguments;
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    if (!CreateProcessA(0, &command[0], 0, 0, FALSE, 0, 0, 0, &startup, &info)) return;
    process = info.hProcess;
    CloseHandle(info.hThread);
    ready = PumpUntil([&] { return Started() || Ended(); }, kSlow) && Started();
  }
  ~TServer() { Stop(); }
  bool Ready() const { return ready; }

  // Closes its main window, as the terminal's user would, and waits for
  // the process to end.
  void Stop() {
    if (!process) return;
    DWORD id = GetProcessId(process);
    HWND window = 0;
    while ((window = FindWindowExA(0, window, "QvMainWindow", 0)) != 0) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == id) PostMessageA(window, WM_CLOSE, 0, 0);
    }
    if (!PumpUntil([&] { return Ended(); }, kSlow)) TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
    process = 0;
  }
  bool Ended() const { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }
  // Its class object is offered ("ready" and the process id).
  bool Started() const { return Journal().compare(0, 6, "ready ") == 0 || Contains(Journal(), "\nready "); }

  std::string Journal() const {
    HANDLE file = CreateFileA(journal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                              0, 0);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string text;
    char block[4096];
    DWORD n = 0;
    while (ReadFile(file, block, sizeof block, &n, 0) && n) text.append(block, n);
    CloseHandle(file);
    return text;
  }
  bool Has(const std::string& line) const { return Contains(Journal(), line + "\n"); }
  bool WaitFor(const std::string& line, DWORD timeout = kSlow) const {
    return PumpUntil([&] { return Has(line); }, timeout);
  }
  // The journal's lines from the first that begins with `from` on.
  std::string Since(const std::string& from) const {
    std::string text = Journal();
    size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.substr(at);
  }

 private:
  std::string folder, journal;
  HANDLE process = 0;
  bool ready = false;
};

class Shared : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, COMMInitialisation(0, "qvtest tool", 0)); }
  void TearDown() override { COMMFinale(0); }

  // Reads until the text holds `until` or the time is up.
  std::string ReadUntil(HCHANNEL channel, const std::string& until, DWORD timeout = kSlow) {
    std::string text;
    PumpUntil(
        [&] {
          char chunk[79];
          int got;
          while ((got = COMMRead(channel, chunk, sizeof chunk)) > 0) text.append(chunk, got);
          return Contains(text, until);
        },
        timeout);
    return text;
  }

  // The next protocol event with this code, within the time.
  bool EventCame(WPARAM wanted, DWORD timeout = kSlow) {
    return PumpUntil(
        [&] {
          MSG msg;
          while (PeekMessageA(&msg, events, WM_PROTOCOL_EVENT, WM_PROTOCOL_EVENT, PM_REMOVE))
            if (msg.wParam == wanted) return true;
          return false;
        },
        timeout);
  }

  SharedRecord Saved(HCHANNEL channel) {
    SharedRecord r = {99, 99, 99, 99};
    NCGetProp(channel, &kShared, 0, &r, sizeof r);
    return r;
  }

  TEventWindow events;
};

}  // namespace

TEST(SharedDriver, Information) {
  prtest::TDriver& driver = prtest::Driver();
  ASSERT_TRUE(driver.Complete());
  ProtocolInfoRecord info;
  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  ASSERT_EQ(40, driver.Info(&info, 0));
  EXPECT_EQ(0u, info.type);
  EXPECT_EQ(0x100u, info.driverVersion);
  EXPECT_STREQ("Tellarc shared channel", info.name);
  EXPECT_EQ(0x400u, info.flags);
  EXPECT_TRUE(info.helpFile == 0);
  EXPECT_TRUE(GetProcAddress(driver.module, "_PROTOCOLFileUpload@20") != 0);
  EXPECT_TRUE(GetProcAddress(driver.module, "_PROTOCOLFileDownload@20") != 0);
}

TEST_F(Shared, WithoutTheTerminalOpenFails) {
  ASSERT_TRUE(FindWindowA("QvMainWindow", 0) == 0) << "a terminal runs on this desktop";
  TTestChannel channel(Protocol("qvshare.prt"));
  ASSERT_TRUE(channel.Handle());
  ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
  EXPECT_EQ(0, COMMOpen(channel, 0));
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(1, error.code) << Describe(error);
  EXPECT_EQ("Tellarc is not running", error.text);
  EXPECT_EQ(4, error.severity);
  EXPECT_EQ(1, COMMShutdown(channel));
}

// What opening asks of the terminal and what closing gives back, by the
// channel's options; bytes both ways on the attached channel.
TEST_F(Shared, OpenTrafficAndClose) {
  struct Case {
    const char* what;
    bool preset;
    SharedRecord record;
    int attached;           // the terminal's channel attached to
    const char* onOpen;     // journal lines after the read buffer was set
    const char* onClose;    // journal lines at closing
  } cases[] = {
      {"defaults: the active channel, terminal minimised", false, {0, 1, 0, 0}, 3,
       "Advise 3 0xFFFF 0x00000000\nMinimize\n", "Restore\nReleased channel 3\n"},
      {"channel 5 configured, hidden and locked, not minimised", true, {5, 0, 1, 1}, 5,
       "Advise 5 0xFFFF 0x00000000\nShowStatusLine Channel shared with qvtest tool|2500\n"
       "HideReceivedData 5 -1\nLockChannel 5 -1\n",
       "LockChannel 5 0\nHideReceivedData 5 0\nReleased channel 5\n"},
      {"a configured channel that is gone: the active one", true, {7, 0, 0, 0}, 3,
       "Advise 3 0xFFFF 0x00000000\nShowStatusLine Channel shared with qvtest tool|2500\n",
       "Released channel 3\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TPeer peer3, peer5;
    TServer server("--channel 3=" + std::to_string(peer3.Port()) + " --channel 5=" +
                   std::to_string(peer5.Port()) + " --active 3");
    ASSERT_TRUE(server.Ready()) << server.Journal();
    TPeer& peer = k.attached == 3 ? peer3 : peer5;

    TTestChannel channel(Protocol("qvshare.prt"));
    ASSERT_TRUE(channel.Handle());
    if (k.preset) NCSetProp(channel, &kShared, 0, &k.record, sizeof k.record);
    ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
    EXPECT_TRUE(server.WaitFor("SetClientName qvtest tool")) << server.Journal();
    ASSERT_EQ(1, COMMOpen(channel, 0)) << Describe(ErrorOf(channel)) << server.Journal();
    std::string number = std::to_string(k.attached);
    EXPECT_TRUE(server.Has("PortOpen " + number)) << server.Journal();
    // linkhub asks for the connection description after the open.
    EXPECT_EQ(std::string("SetReadBuffer ") + number + " 4096 64\n" + k.onOpen + "GetInfo " + number + "\n",
              server.Since("SetReadBuffer "))
        << server.Journal();
    EXPECT_EQ("#" + number + " Exchange " + number, channel.ConfigText());

    // The exchange's bytes reach the tool, and the tool's the exchange.
    SOCKET exchange = peer.Accept(kSlow);
    ASSERT_NE(INVALID_SOCKET, exchange);
    std::string printout = "\r\nALARM LIST\r\n" + std::string(300, 'x') + "\r\nEND\r\n<";
    ASSERT_TRUE(prtest::SendAll(exchange, printout));
    EXPECT_EQ(printout, ReadUntil(channel, "END\r\n<"));
    EXPECT_TRUE(server.Has("Notify " + number + " 110")) << "new data reached the sink";
    std::string command = std::string("ALLIP;\r\0\xff", 9);
    ASSERT_EQ(1, COMMWrite(channel, command.data(), (int)command.size()));
    EXPECT_EQ(command, prtest::RecvUpTo(exchange, command.size(), 60000));

    std::string before = server.Journal();
    EXPECT_EQ(1, COMMClose(channel, 0));
    EXPECT_TRUE(server.WaitFor("Released channel " + number)) << server.Journal();
    EXPECT_EQ(k.onClose, server.Journal().substr(before.size()));
    EXPECT_EQ(0, COMMRead(channel, &command[0], 1)) << "nothing once closed";

    ASSERT_EQ(1, COMMShutdown(channel));
    EXPECT_TRUE(server.WaitFor("Released main"));
    SharedRecord saved = Saved(channel);
    SharedRecord expected = k.record;
    expected.number = (DWORD)k.attached;  // the channel found is kept
    EXPECT_EQ(0, memcmp(&expected, &saved, sizeof saved))
        << saved.number << " " << saved.minimize << " " << saved.hide << " " << saved.lock;
  }
}

TEST_F(Shared, ChannelNotOpenInTheTerminal) {
  struct Case {
    const char* what;
    const char* arguments;
  } cases[] = {
      {"the port is refused", "--refuse 4 --active 4"},
      {"no channel window is active", "--refuse 4 --active 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TServer server(k.arguments);
    ASSERT_TRUE(server.Ready()) << server.Journal();
    TTestChannel channel(Protocol("qvshare.prt"));
    ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
    EXPECT_EQ(0, COMMOpen(channel, 0));
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(2, error.code) << Describe(error);
    EXPECT_EQ("Tellarc channel is not open", error.text);
    EXPECT_EQ(4, error.severity);
    EXPECT_FALSE(server.Has("SetReadBuffer 4 4096 64")) << server.Journal();
    EXPECT_EQ(1, COMMShutdown(channel));
    EXPECT_TRUE(server.WaitFor("Released main")) << server.Journal();
    EXPECT_EQ(server.Has("PortOpen 4"), server.Has("Released channel 4")) << "a channel object taken is given back";
  }
}

// The terminal ends while the channel is shared: the owner hears that the
// port closed; with the terminal back, the same channel opens again.
TEST_F(Shared, TerminalGoneAndBack) {
  TPeer peer;
  std::string arguments = "--channel 6=" + std::to_string(peer.Port()) + " --active 6";
  TTestChannel channel(Protocol("qvshare.prt"));
  ASSERT_TRUE(channel.Handle());
  {
    TServer server(arguments);
    ASSERT_TRUE(server.Ready()) << server.Journal();
    ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
    ASSERT_EQ(1, COMMOpen(channel, 0)) << Describe(ErrorOf(channel));
    SOCKET exchange = peer.Accept(kSlow);
    ASSERT_NE(INVALID_SOCKET, exchange);
    ASSERT_TRUE(prtest::SendAll(exchange, "first<"));
    EXPECT_EQ("first<", ReadUntil(channel, "<"));
    server.Stop();
  }
  char buffer[16];
  EXPECT_EQ(0, COMMRead(channel, buffer, sizeof buffer));
  EXPECT_TRUE(EventCame(PE_PORT_CLOSED)) << "a failed read reports the port closed";
  EXPECT_EQ(1, COMMClose(channel, 0));
  EXPECT_EQ(0, COMMOpen(channel, 0));
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(1, error.code) << Describe(error);

  TServer again(arguments);
  ASSERT_TRUE(again.Ready()) << again.Journal();
  ASSERT_EQ(1, COMMOpen(channel, 0)) << Describe(ErrorOf(channel)) << again.Journal();
  EXPECT_TRUE(again.Has("GetChannelPointer 6")) << again.Journal();
  EXPECT_FALSE(again.Has("GetCurrentChannel 6")) << "the channel number was kept: " << again.Journal();
  SOCKET exchange = peer.Accept(kSlow);
  ASSERT_NE(INVALID_SOCKET, exchange);
  ASSERT_TRUE(prtest::SendAll(exchange, "second<"));
  EXPECT_EQ("second<", ReadUntil(channel, "<"));
  EXPECT_EQ(1, COMMClose(channel, 0));
  EXPECT_EQ(1, COMMShutdown(channel));
}

namespace {

std::string Pattern(size_t n) {
  std::string text;
  for (size_t i = 0; text.size() < n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text.substr(0, n);
}

// Channel window 2 of a terminal, connected to a peer, and our channel
// attached to it.
struct TAttached {
  TPeer peer;
  TServer server{"--channel 2=" + std::to_string(peer.Port()) + " --active 2"};
  TTestChannel channel{Protocol("qvshare.prt")};
  SOCKET exchange = INVALID_SOCKET;

  bool Attach(HWND events) {
    if (!server.Ready() || !channel.Handle()) return false;
    if (COMMStartUp(channel, 1, events) != 1 || COMMOpen(channel, 0) != 1) return false;
    exchange = peer.Accept(kSlow);
    return exchange != INVALID_SOCKET;
  }
  void Detach() {
    EXPECT_EQ(1, COMMClose(channel, 0));
    EXPECT_EQ(1, COMMShutdown(channel));
  }
};

HCHANNEL gTimerChannel = 0;
std::string gTimerText;
const TServer* gTimerServer = 0;

// Reads only once the terminal has told us of the overflow, so that there
// is one.
void CALLBACK ReadOnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (!gTimerServer->Has("Notify 2 112")) return;
  char chunk[79];
  int got;
  while ((got = COMMRead(gTimerChannel, chunk, sizeof chunk)) > 0) gTimerText.append(chunk, got);
}

}  // namespace

// More than the terminal's buffer for us arrives at once. The terminal
// holds its data back and tells us; an owner that reads from its timer
// gets everything, in order.
TEST_F(Shared, OverflowWithAReadingOwnerLosesNothing) {
  TAttached shared;
  ASSERT_TRUE(shared.Attach(events)) << Describe(ErrorOf(shared.channel)) << shared.server.Journal();
  TTestChannel& channel = shared.channel;
  TServer& server = shared.server;
  SOCKET exchange = shared.exchange;

  gTimerChannel = channel;
  gTimerServer = &server;
  gTimerText.clear();
  UINT_PTR timer = SetTimer(0, 0, 10, ReadOnTimer);
  std::string data = Pattern(20000) + "<end>";
  ASSERT_TRUE(prtest::SendAll(exchange, data));
  EXPECT_TRUE(PumpUntil([&] { return Contains(gTimerText, "<end>"); }, kSlow)) << gTimerText.size();
  KillTimer(0, timer);
  EXPECT_TRUE(gTimerText == data) << gTimerText.size() << " bytes of " << data.size();
  EXPECT_TRUE(server.Has("Notify 2 112")) << "the buffer overflowed: " << server.Journal();
  shared.Detach();
}

// An owner that does not read while the buffer overflows: what the
// terminal held for us is thrown away and its channel goes on.
TEST_F(Shared, OverflowWithoutAReaderDropsTheHeldData) {
  TAttached shared;
  ASSERT_TRUE(shared.Attach(events)) << Describe(ErrorOf(shared.channel)) << shared.server.Journal();
  TTestChannel& channel = shared.channel;
  TServer& server = shared.server;
  SOCKET exchange = shared.exchange;

  ASSERT_TRUE(prtest::SendAll(exchange, Pattern(20000)));
  ASSERT_TRUE(server.WaitFor("Notify 2 112")) << server.Journal();
  // The notice reaches the driver while this thread pumps; a read of ours
  // under way then would keep the driver from emptying the buffer.
  ASSERT_TRUE(PumpUntil([&] { return Contains(server.Journal(), "\nRead 2 "); }, kSlow)) << server.Journal();
  ASSERT_TRUE(prtest::SendAll(exchange, "<end>"));
  std::string text = ReadUntil(channel, "<end>");
  EXPECT_TRUE(Contains(text, "<end>")) << "the channel went on";
  EXPECT_LT(text.size(), (size_t)20005) << "what overflowed was thrown away";
  shared.Detach();
}

// The Setup page, on the driver bound by name: the terminal's channels to
// choose from and the options, applied to the attached channel.
TEST(SharedPage, ListsChannelsAndAppliesOptions) {
  enum { IDC_CHANNELS = 257, IDC_HIDE = 258, IDC_MINIMIZE = 259, IDC_LOCK = 260, IDC_MESSAGE = 261 };
  {
    prtest::TChannelUnderTest c;
    ASSERT_TRUE(c.Start());
    prtest::TDriverPage page(c);
    ASSERT_EQ(1u, prtest::Added().size());
    EXPECT_STREQ("SETUPDLG", prtest::Added()[0].dialog);
    EXPECT_STREQ("Setup", prtest::Added()[0].title);
    EXPECT_STREQ("Define shared channel options", prtest::Added()[0].description);
    ASSERT_TRUE(page.page != 0);
    char text[128] = "";
    GetDlgItemTextA(page.page, IDC_MESSAGE, text, sizeof text);
    EXPECT_STREQ("Error: Tellarc is currently not running", text);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.page, IDC_CHANNELS)));
    EXPECT_TRUE(page.Checked(IDC_MINIMIZE)) << "the options show all the same";
  }

  TPeer peer3, peer5;
  TServer server("--channel 3=" + std::to_string(peer3.Port()) + " --channel 5=" + std::to_string(peer5.Port()) +
                 " --active 3");
  ASSERT_TRUE(server.Ready()) << server.Journal();
  prtest::TChannelUnderTest c;
  ASSERT_TRUE(c.Start());
  ASSERT_EQ(1, c.Open(""));
  prtest::TDriverPage page(c);
  ASSERT_TRUE(page.page != 0);
  EXPECT_EQ(2, SendDlgItemMessageA(page.page, IDC_CHANNELS, CB_GETCOUNT, 0, 0));
  EXPECT_EQ("3 Exchange 3", page.Selected(IDC_CHANNELS, true));
  EXPECT_TRUE(page.Checked(IDC_MINIMIZE));
  EXPECT_FALSE(page.Checked(IDC_HIDE));
  EXPECT_FALSE(page.Checked(IDC_LOCK));

  // The same channel: hiding and locking follow the boxes at once.
  std::string before = server.Journal();
  page.Click(IDC_HIDE);
  page.Click(IDC_LOCK);
  page.Notify(PSN_APPLY);
  EXPECT_EQ("HideReceivedData 3 -1\nLockChannel 3 -1\nMinimize\n", server.Journal().substr(before.size()));
  before = server.Journal();
  page.Click(IDC_LOCK);
  page.Click(IDC_MINIMIZE);
  page.Notify(PSN_APPLY);
  EXPECT_EQ("LockChannel 3 0\n", server.Journal().substr(before.size()));

  // Another channel: stored, and the owner is asked to open again.
  prtest::Events().clear();
  ASSERT_TRUE(page.Select(IDC_CHANNELS, "5 Exchange 5"));
  page.Notify(PSN_APPLY);
  EXPECT_TRUE(PumpUntil([] { return prtest::CountEvents(PE_RE_OPENPORT) > 0; }, kSlow));
  before = server.Journal();
  c.Stop();
  EXPECT_EQ("HideReceivedData 3 0\nReleased channel 3\nReleased main\n", server.Journal().substr(before.size()))
      << "shutting down gives back what the channel held";
  SharedRecord saved = {0, 0, 0, 0};
  std::string stored = prtest::PropOf(c.Handle(), kShared, 0);
  ASSERT_EQ(sizeof saved, stored.size());
  memcpy(&saved, stored.data(), sizeof saved);
  EXPECT_EQ(5u, saved.number);
  EXPECT_EQ(0u, saved.minimize);
  EXPECT_EQ(1u, saved.hide);
  EXPECT_EQ(0u, saved.lock);
}

