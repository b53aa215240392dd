// The DDE server of a hidden frame with a channel window, as a client in
// another process (ddeclient.exe) sees it: requests, pokes, execute
// commands, the conversation limit, client locks by locking mode, the
// "Schedule" command's dates and a link that holds reception back.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "cfwin.h"
#include "clientrun.h"
#include "comserver.h"
#include "ddeserver.h"
#include "ddestat.h"
#include "filetypes.h"
#include "frametest.h"
#include "install.h"
#include "iowin.h"
#include "partfakes.h"
#include "mmlemu.h"
#include "plugins.h"
#include "qvauto.h"
#include "pxtest_dir.h"
#include "qvobjects.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "shotcase.h"
#include "splash.h"
#include "traffic.h"

namespace {

// Takes the place of the real scheduler and turns a schedule that passed the server's checks into
// one line of text, so the test compares a list of strings. The file name is left out of the line.
struct TScheduleRecorder : TScheduledTransmissions {
  int AddScheduledTransmission(const char* file, int channel, const SYSTEMTIME& start, int repeat, int period,
                               int unit) override {
    // Just numbers go into the line, so its length stays bounded whatever the length of the file
    // name.
    char line[600];
    // Channel 1 on 29 February 2028 at 10:30, without repeat arguments, becomes "#1 2028-02-29
    // 10:30 1 1 0".
    wsprintfA(line, "#%d %04d-%02d-%02d %02d:%02d %d %d %d", channel, start.wYear, start.wMonth, start.wDay,
              start.wHour, start.wMinute, repeat, period, unit);
    added.push_back(line);
    // The 1 tells the caller that the transmission was accepted; the command's answer to the
    // client depends on it.
    return 1;
  }
  std::vector<std::string> added;
};

// WM_CLOSE to the frame is counted and swallowed: the frame stays.
HWND FrameWindow = nullptr;
// Raised by the hook on the test's own thread and set back to 0 in SetUp, so a count belongs to
// one test.
int ClosesSeen = 0;
// A WH_GETMESSAGE hook sees messages as they are taken from the queue, so it catches a posted
// WM_CLOSE and not one sent straight to the window. The test for PM_REMOVE keeps a message that is
// first peeked at and then taken from being counted twice.
LRESULT CALLBACK CloseCatcher(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = (MSG*)lParam;
  if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_CLOSE && msg->hwnd == FrameWindow) {
    ++ClosesSeen;
    // This kind of hook may change the message before the caller gets it; as WM_NULL it is
    // dispatched without effect.
    msg->message = WM_NULL;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs the server under test in this process and the client in another. The frame answers DDE
// through its message loop, so the loop has to turn while a client runs; Client sees to that.
class DdeServerTest : public TEmulatorChannelTest {
 protected:
  // One emulator serves the whole suite, while the frame, the channel and both servers are made
  // anew for each test.
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    ResetInstallSettings();
    // A failed ASSERT leaves SetUp at once, but TearDown still runs, so TearDown has to cope with
    // a half-built fixture.
    ASSERT_TRUE(InitComServer(GetModuleHandleA(nullptr)));
    parts = TestParts().Parts();
    // The parts keep plain pointers to members of this fixture. StopBench in TearDown therefore
    // has to end the frame before the members are destroyed.
    parts.automation = &server;
    parts.dde = &dde;
    // Set before the bench starts, so that no Schedule command can arrive without a scheduler
    // behind it.
    server.SetScheduler(&scheduler);
    StartBench("ddechn", "ddeserver", "dd", &parts);
    ASSERT_TRUE(win);
    ASSERT_TRUE(dde.Ready());
    // The hook compares window handles, so the frame's handle must be known before the hook is
    // set.
    FrameWindow = frame->Handle();
    ClosesSeen = 0;
    // Bound to the current thread, which runs the frame's message loop; other threads' messages
    // stay untouched.
    hook = SetWindowsHookExA(WH_GETMESSAGE, CloseCatcher, nullptr, GetCurrentThreadId());
  }
  void TearDown() override {
    // Taken out before the bench stops, so that a WM_CLOSE posted to the frame from here on has
    // its normal effect. The handle is null when SetUp stopped early.
    if (hook) UnhookWindowsHookEx(hook);
    StopBench();
    ShutdownComServer(1);
  }

  // Runs the client to its end, serving its calls; each turn of the wait
  // runs the watcher.
  std::vector<std::string> Client(const std::vector<std::string>& steps,
                                  const std::function<void()>& watch = nullptr) {
    return RunClient("ddeclient.exe", folder + "\\answers.txt", steps, watch);
  }
  // The topic name carries the channel's number, so channel 1 is "Channel #1"; the Channels and
  // ActiveChannel answers use the same form.
  std::string Topic() { return "Channel #" + std::to_string(win->Number()); }

  TQvServer server;
  TDdeServer dde;
  TScheduleRecorder scheduler;
  TFrameParts parts;
  HHOOK hook = nullptr;
};

// Requests rejoin lines the reader splits at CR LF.
std::string Joined(const std::vector<std::string>& lines, size_t first, size_t count) {
  std::string text;
  // The index is checked against the size as well, so a count past the end just stops there. From
  // {a, b, c}, first 1 and count 2 give "b\nc".
  for (size_t i = first; i < first + count && i < lines.size(); ++i) text += (i > first ? "\n" : "") + lines[i];
  return text;
}

// The item Information is asked for under both topics. The client's later steps go to the
// conversation opened last, so the second request is answered by the channel and starts with
// "Channel=" instead of "Version=".
TEST_F(DdeServerTest, RequestsOfTheMainAndTheChannelTopics) {
  auto lines = Client({"conn:Main", "req:Information", "req:Channels", "req:ActiveChannel", "req:Plugin",
                       "conn:" + Topic(), "req:Information", "req:Status", "req:Read"});
  // Nine steps give at least nine lines; an Information answer has line ends of its own and takes
  // several.
  ASSERT_GE(lines.size(), 9u);
  std::string all = Joined(lines, 0, lines.size());
  EXPECT_NE(std::string::npos, all.find("req Information=Version=Tellarc 7.2.0\r\nDate=")) << all;
  // The reader leaves the CR at the end of a split line and Joined adds the LF. So "\r\n" is a
  // break within an answer, and the lone "\n" after Win32 shows that the answer ends there.
  EXPECT_NE(std::string::npos, all.find("\r\nClass=QvMainWindow\r\nTarget=Win32\n")) << all;
  const std::string n = std::to_string(win->Number());
  // The bench opened one channel under the name "dd", hence a count of 1 and a single entry.
  EXPECT_NE(std::string::npos, all.find("req Channels=NumChannels=1\r\nChannel #" + n + "=dd\n")) << all;
  EXPECT_NE(std::string::npos, all.find("req ActiveChannel=Channel #" + n + "\n")) << all;
  EXPECT_NE(std::string::npos, all.find("req Plugin none")) << "no argument";
  EXPECT_NE(std::string::npos, all.find("req Information=Channel=" + n + "\r\nName=dd\r\nFile=")) << all;
  EXPECT_NE(std::string::npos, all.find("\r\nLocked=0\r\nExistEvent=QvExistChannel" + n)) << all;
  EXPECT_NE(std::string::npos, all.find("req Status=Port closed")) << all;
  // Nothing has been received on the channel yet, so the item has no data to give.
  EXPECT_NE(std::string::npos, all.find("req Read none")) << all;
}

TEST_F(DdeServerTest, ExecuteCommandsOfTheMainTopic) {
  // Together with the command's name and brackets this is 1015 characters, which the server is
  // expected to refuse as a whole.
  std::string tooLong = "[OpenChannel(" + std::string(1000, 'x') + ")]";
  auto lines = Client({"conn:Main", "exec:[Quit][Minimize]", "exec:[Minimize(1)]", "exec:[NoSuchCommand]",
                       "exec:[Restore]junk", "exec:[Restore", "exec:" + tooLong, "exec:[Restore][Activate]"});
  // One answer line per step, in the order of the steps: lines[0] answers the connection and
  // lines[n] the step n.
  ASSERT_EQ(8u, lines.size());
  // The answer 8000 stands for a command string that was taken and 0 for one refused. A string of
  // several commands gets one answer for all of them.
  EXPECT_EQ("exec [Quit][Minimize] 8000", lines[1]);
  // Quit works by a WM_CLOSE posted to the frame. The hook swallows it, which is why the frame is
  // still there to answer the six strings that follow.
  EXPECT_EQ(1, ClosesSeen);
  // Minimize takes no argument, so one in brackets makes the command fail.
  EXPECT_EQ("exec [Minimize(1)] 0", lines[2]);
  EXPECT_EQ("exec [NoSuchCommand] 0", lines[3]) << "no plug-in takes it";
  // Text behind the last bracket, like the missing bracket in the next string, makes the whole
  // string fail although Restore itself is a known command.
  EXPECT_EQ("exec [Restore]junk 0", lines[4]);
  EXPECT_EQ("exec [Restore 0", lines[5]);
  EXPECT_EQ("exec " + tooLong + " 0", lines[6]) << "refused, never cut";
  EXPECT_EQ("exec [Restore][Activate] 8000", lines[7]);
}

TEST_F(DdeServerTest, SixthConversationIsRefused) {
  auto lines = Client({"many:Main:6"});
  ASSERT_EQ(1u, lines.size());
  // The client tries six conversations and reports how many it got.
  EXPECT_EQ("many 5", lines[0]);
  win->Records().dde.maxDdeClients = 0;
  // The limit was written straight into the record, so the channel is told before the next client
  // tries. With a limit of 0 even a first conversation is refused.
  win->Host().Dde().ConnectStateChanged();
  lines = Client({"conn:" + Topic()});
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("conn " + Topic() + " no", lines[0]);
}

TEST_F(DdeServerTest, LockCommandFollowsTheLockingMode) {
  struct Row {
    int mode;
    const char* answer;
    // The highest number of client locks seen during the conversation, not the number after it.
    LONG lockedWhileConnected;
  } rows[] = {{ChannelDdeSettings::LockOnRequest, "8000", 1},
              {ChannelDdeSettings::LockNever, "0", 0},
              {ChannelDdeSettings::LockAlways, "0", 1}};
  for (const Row& row : rows) {
    // Set before the client connects, because LockAlways has to lock without any command from the
    // client.
    win->Records().dde.locking = row.mode;
    // The count is back at 0 by the time Client returns, so the watcher keeps the highest value it
    // meets on the way.
    LONG most = 0;
    // The sleep holds the conversation open long enough for the watcher to see the lock. It writes
    // no answer, so four steps give three lines.
    auto lines = Client({"conn:" + Topic(), "exec:[Lock(1)]", "exec:[Lock(2)]", "sleep:300"},
                        [&] { most = std::max(most, win->Locks().clients); });
    ASSERT_EQ(3u, lines.size()) << row.mode;
    EXPECT_EQ(std::string("exec [Lock(1)] ") + row.answer, lines[1]) << row.mode;
    // Lock(2) is refused in all three modes and must not disturb the count: under LockOnRequest it
    // stays at the 1 that Lock(1) set.
    EXPECT_EQ("exec [Lock(2)] 0", lines[2]) << row.mode;
    EXPECT_EQ(row.lockedWhileConnected, most) << row.mode;
    EXPECT_EQ(0, win->Locks().clients) << "given back with the conversation";
  }
}

TEST_F(DdeServerTest, PokesNameTheClientAndWriteToTheChannel) {
  // Copied out while the client is connected, since its conversation is gone once the client has
  // ended.
  std::string seen;
  auto lines = Client({"conn:" + Topic(), "poke:ClientName=first\\r\\nsecond", "sleep:300"}, [&] {
    TDdeChannel* channel = nullptr;
    // The server keeps a list of its channels; the wanted one is found by its window.
    for (TDdeChannel* known : dde.Channels())
      if (known->Window() == win) channel = known;
    // The list is empty until the client has connected and again after it has left, so it is
    // tested before the first entry is read.
    if (channel && !channel->Topic().conversations.empty()) seen = channel->Topic().conversations[0].client;
  });
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("poke ClientName 8000", lines[1]);
  // A client name ends at the first line end of the poked text; "second" is dropped.
  EXPECT_EQ("first", seen);
}

TEST_F(DdeServerTest, ScheduleCommandChecksTheDate) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Starting with next year keeps the date in the future on whatever day the test runs. From 2025
  // the loop passes 2026 and 2027 and stops at 2028; from 2096 it passes 2100, which is no leap
  // year, and stops at 2104.
  int leap = now.wYear + 1;
  while (!((leap % 4 == 0 && leap % 100 != 0) || leap % 400 == 0)) ++leap;
  // The year after a leap year is never one itself, so 29 February does not exist in it.
  const std::string y = std::to_string(leap), plain = std::to_string(leap + 1);
  // The arguments are file, year, month, day, hour and minute, then optionally repeat, period and
  // unit. In the fourth command 1,2,3,4 means 2 January, 03:04, and 5,6,Week is the repeat with
  // its period and unit.
  auto lines = Client({"conn:" + Topic(), "exec:[Schedule(night.cmd," + y + ",2,29,10,30)]",
                       "exec:[Schedule(night.cmd," + plain + ",2,29,10,30)]",
                       "exec:[Schedule(night.cmd,2001,1,1,10,30)]",
                       "exec:[Schedule(night.cmd," + y + ",1,2,3,4,5,6,Week)]",
                       "exec:[Schedule(night.cmd," + y + ",1,2,3,4,5,6)]", "exec:[Schedule(," + y + ",1,2,3,4)]"});
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ("8000", lines[1].substr(lines[1].size() - 4)) << lines[1];
  EXPECT_EQ(" 0", lines[2].substr(lines[2].size() - 2)) << "no 29 February that year";
  EXPECT_EQ(" 0", lines[3].substr(lines[3].size() - 2)) << "in the past";
  EXPECT_EQ("8000", lines[4].substr(lines[4].size() - 4)) << lines[4];
  EXPECT_EQ(" 0", lines[5].substr(lines[5].size() - 2)) << "repeat without its unit";
  EXPECT_EQ(" 0", lines[6].substr(lines[6].size() - 2)) << "no file";
  const std::string n = "#" + std::to_string(win->Number()) + " ";
  // Just the two accepted commands reached the scheduler. Without the optional arguments it is
  // given 1 1 0; with them 5 and 6 pass through and Week arrives as 4.
  EXPECT_EQ((std::vector<std::string>{n + y + "-02-29 10:30 1 1 0", n + y + "-01-02 03:04 5 6 4"}), scheduler.added);
}

// The channel commands with a file: a traffic template, a command file in
// a window bound to the channel, X-modem transfers the target must offer;
// and a command sent whole, with its line end.
TEST_F(DdeServerTest, FileCommandsOfAChannelTopic) {
  // The names are completed with the folders of their kinds.
  TAutomationFrame& files = server.Frame();
  const std::string tpl = files.CompletePath(QV_FT_CHANNEL, "quiet.tpl");
  const std::string cmd = files.CompletePath(QV_FT_COMMAND, "load.cmd");
  // Had the name come back unchanged it would hold no backslash, and the cuts below would take the
  // file name for a folder.
  ASSERT_NE(std::string("quiet.tpl"), tpl);
  // The value 23 is a mark: finding it in the channel's setup later proves that this file was
  // read.
  WriteBenchFile(tpl.substr(0, tpl.rfind('\\')), "quiet.tpl", "[Ordered]\r\nWaitReconnect=23\r\n");
  WriteBenchFile(cmd.substr(0, cmd.rfind('\\')), "load.cmd", "EXEX;\r\n");
  // The client's steps take a backslash before r or n for a line end.
  std::string bin = WriteBenchFile(folder, "block.bin", std::string(300, 'x'));
  for (char& c : bin)
    if (c == '\\') c = '/';
  // Keeps what the channel writes to its target, so the Send command can be checked by its text.
  // It offers no X-modem, which makes the transfer command fail.
  TScriptLink plain;
  Attach(&plain);
  auto lines = Client({"conn:" + Topic(), "exec:[Template(quiet.tpl)]", "exec:[Template(none.tpl)]",
                       "exec:[Load(load.cmd)]", "exec:[Load]", "exec:[XModemSend(" + bin + ")]",
                       "exec:[Send(ZEXAP;)]"});
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ("exec [Send(ZEXAP;)] 8000", lines[6]);
  EXPECT_NE(std::string::npos, plain.written.find("ZEXAP;\r")) << "sent with its line end: " << plain.written;
  EXPECT_EQ("8000", lines[1].substr(lines[1].size() - 4)) << lines[1];
  // Still 23 after the second Template command, so a template that cannot be found leaves the
  // setup as it was.
  EXPECT_EQ(23, win->ChannelTraffic().GetTrafficSetup()->WaitReconnect);
  EXPECT_EQ(" 0", lines[2].substr(lines[2].size() - 2)) << "no such template";
  EXPECT_EQ("8000", lines[3].substr(lines[3].size() - 4)) << lines[3];
  EXPECT_EQ("exec [Load] 0", lines[4]) << "a file is needed";
  EXPECT_EQ(" 0", lines[5].substr(lines[5].size() - 2)) << "the target offers no X-modem";
  TCFWin* loaded = nullptr;
  // The frame's child windows are of several kinds; the cast picks the command-file windows. Names
  // are compared without regard to case, as Windows treats file names.
  for (TMdiWin* child = NextMdiWin(frame->ClientHandle(), nullptr); child;
       child = NextMdiWin(frame->ClientHandle(), child))
    if (TCFWin* file = dynamic_cast<TCFWin*>(child))
      if (lstrcmpiA(file->FileName(), cmd.c_str()) == 0) loaded = file;
  ASSERT_TRUE(loaded) << "a command-file window of the file";
  EXPECT_EQ(win->Number(), loaded->ChannelNumber()) << "bound to the channel";

  TScriptedLink offering;
  Attach(&offering);
  // The first command starts a transfer that stays under way, so the second one finds the channel
  // occupied.
  lines = Client({"conn:" + Topic(), "exec:[XModemSend(" + bin + ")]", "exec:[XModemReceive(" + bin + ")]"});
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("8000", lines[1].substr(lines[1].size() - 4)) << lines[1];
  EXPECT_EQ(" 0", lines[2].substr(lines[2].size() - 2)) << "one transfer at a time";
  // The transfer belongs to the channel and not to the conversation: it is still there after the
  // client has ended, and has to be aborted by hand.
  EXPECT_EQ(3, win->Engine().xmodem.GetXModemState());
  win->Engine().xmodem.Abort();
  // The link is a local variable, so the window must let go of it before the test returns.
  win->SetTargetLink(nullptr);
}

// The main object reaches the plug-ins' execute and request entries through
// the DDE server.
TEST_F(DdeServerTest, MainObjectAsksThePlugins) {
  ASSERT_TRUE(LoadPlugin(Bin("app_testplugin_a.dll").c_str()));
  IQvMain* main = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TellarcApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IQvMain,
                                   (void**)&main));
  // The strings made here are freed here. The one PluginRequest returns through data passes to the
  // caller, who frees it as COM demands.
  BSTR take = NewBstr("TAKEA"), other = NewBstr("OTHER"), none = NewBstr(""), data = nullptr;
  EXPECT_EQ(S_OK, main->PluginExecute(take, none));
  EXPECT_EQ(CO_E_ERRORINAPP, main->PluginExecute(other, none));
  EXPECT_EQ(E_POINTER, main->PluginRequest(take, nullptr));
  // The plug-in refuses to execute OTHER but answers a request for it, so the two entries are seen
  // to be separate.
  ASSERT_EQ(S_OK, main->PluginRequest(other, &data));
  EXPECT_EQ("answer A", AnsiOf(data));
  SysFreeString(data);
  for (BSTR text : {take, other, none}) SysFreeString(text);
  main->Release();
}

// The status page lists the conversations with their names and links, and
// locks or ends a channel's conversation.
TEST_F(DdeServerTest, StatusPageListsAndLocksConversations) {
  TDdeStatDlg page("INFODDEDLG", frame, nullptr);
  ASSERT_TRUE(page.Create());
  std::vector<std::string> listed;
  std::string links;
  LONG lockedByPage = 0;
  // Becomes 1 once the page has shown everything; until then each turn of the wait looks again.
  int step = 0;
  auto lines = Client({"conn:Main", "poke:ClientName=watcher", "conn:" + Topic(), "poke:ClientName=linker",
                       "hot:Event", "hot:Read", "pump:1500"},
                      [&] {
                        HWND list = GetDlgItem(page.Handle(), TDdeStatDlg::ListId);
                        char text[256] = "";
                        if (step == 0 && SendMessageA(list, LB_GETCOUNT, 0, 0) == 2) {
                          GetDlgItemTextA(page.Handle(), TDdeStatDlg::LinksId, text, sizeof text);
                          if (SendMessageA(list, LB_SETCURSEL, 1, 0) < 0) return;
                          // A list box does not notify its parent when a program moves the
                          // selection, so the notification is sent by hand.
                          SendMessageA(page.Handle(), WM_COMMAND, MAKEWPARAM(TDdeStatDlg::ListId, LBN_SELCHANGE),
                                       (LPARAM)list);
                          GetDlgItemTextA(page.Handle(), TDdeStatDlg::LinksId, text, sizeof text);
                          // The two hot links arrive one after the other, so for a while the page
                          // may show fewer than both.
                          if (std::string(text) != "Event, Read") return;
                          links = text;
                          for (int i = 0; i < 2; ++i) {
                            SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
                            listed.push_back(text);
                          }
                          SendMessageA(page.Handle(), WM_COMMAND, TDdeStatDlg::LockId, 0);
                          // SendMessage returns after the page has handled the button, so the lock
                          // can be read at once.
                          lockedByPage = win->Locks().clients;
                          step = 1;
                        }
                      });
  EXPECT_EQ(1, step);
  EXPECT_EQ((std::vector<std::string>{"Main:  watcher", Topic() + ":  linker"}), listed);
  EXPECT_EQ("Event, Read", links);
  EXPECT_EQ(1, lockedByPage) << "whatever the locking mode";
  EXPECT_EQ(0, win->Locks().clients) << "given back when the client went";
  // The page follows the server: with the client gone its list is empty again, without a command
  // from the test.
  EXPECT_EQ(0, SendDlgItemMessageA(page.Handle(), TDdeStatDlg::ListId, LB_GETCOUNT, 0, 0));
  page.Destroy();
}

// A hot link gets every chunk read as it is read: Wine's DDEML asks for
// the data of each link as the value is posted, so nothing waits.
TEST_F(DdeServerTest, AHotReadLinkGetsEachChunk) {
  // The host hands out the general interface; the test needs the DDE channel behind it to post
  // values itself.
  TDdeChannel* channel = dynamic_cast<TDdeChannel*>(&win->Host().Dde());
  ASSERT_TRUE(channel);
  int posted = 0;
  // The watcher waits until the conversation has the link bit 0x1000, which hot:Read sets, because
  // a value posted earlier would reach nobody. The flag posted makes it act once.
  auto lines = Client({"conn:" + Topic(), "hot:Read", "pump:1500"}, [&] {
    if (posted || channel->Topic().conversations.empty() || !(channel->Topic().conversations[0].links & 0x1000))
      return;
    posted = 1;
    channel->ReadItem("abc", 3);
    channel->ReadItem("def", 3);
  });
  ASSERT_TRUE(posted);
  // The two chunks come as two data lines, neither joined nor replaced by the later one.
  EXPECT_EQ((std::vector<std::string>{"conn " + Topic() + " yes", "hot Read yes", "data Read=abc", "data Read=def"}),
            lines);
  EXPECT_FALSE(channel->HoldsReception());
}

// A value posted to a link that has not fetched it holds the channel's
// reception back until three of the channel's one-second ticks have aged
// it; the receive step reads nothing meanwhile.
TEST_F(DdeServerTest, AnUnfetchedLinkHoldsReceptionForThreeTicks) {
  TDdeChannel* channel = dynamic_cast<TDdeChannel*>(&win->Host().Dde());
  ASSERT_TRUE(channel);
  TScriptLink link;
  Attach(&link);
  // A conversation of no client: nobody fetches what is posted to it.
  TDdeTopic::TConversation unfetched;
  // The same bit that hot:Read sets for a real client in the test above.
  unfetched.links = 0x1000;
  channel->Topic().conversations.push_back(unfetched);
  struct Row {
    int item;
    // The first row traced: the Output post holds nothing (0), so the receive step reads "more"
    // and posts it to the linked Read item. That holds for two ticks (1, 1), and the third ends it
    // (0). In the second row the hold begins with the post itself.
    std::vector<int> held;  // after the post and after each tick
    int readWhileHeld;
  } rows[] = {
      // An item nobody links holds nothing; the chunk then read is posted
      // to the linked read item, which holds the next reading.
      {TDdeServer::Output, {0, 1, 1, 0}, 1},
      {TDdeServer::Read, {1, 1, 1, 0}, 0},
  };
  for (const Row& row : rows) {
    if (row.item == TDdeServer::Read)
      channel->ReadItem("abc", 3);
    else
      channel->OutputLine("line");
    std::vector<int> held = {channel->HoldsReception()};
    // There is data waiting, so when no read follows it is the hold that stopped it and not an
    // empty link.
    link.chunks.push_back("more");
    int reads = link.reads;
    win->Receive();
    EXPECT_EQ(row.readWhileHeld, link.reads > reads ? 1 : 0) << row.item;
    for (int tick = 0; tick < 3; ++tick) {
      // The tick is sent straight to the window, so three seconds pass without waiting for them.
      SendMessageA(win->Handle(), WM_TIMER, 33, 0);
      held.push_back(channel->HoldsReception());
    }
    EXPECT_EQ(row.held, held) << row.item;
    link.chunks.push_back("more");
    reads = link.reads;
    win->Receive();
    EXPECT_GT(link.reads, reads) << "reading again " << row.item;
    // A chunk that was not read during the hold may be left over and must not count for the next
    // row.
    link.chunks.clear();
  }
  // No client stands behind this conversation to end it, so the test removes it before the channel
  // is taken down.
  channel->Topic().conversations.clear();
  win->SetTargetLink(nullptr);
}

// ------------------------------------------------------------- pictures

// A sink that takes every event.
class TQuietSink : public IQvEvent {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQvEvent)) {
      *out = static_cast<IQvEvent*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The sink lives on the stack and must never delete itself, so the counts are fixed and mean
  // nothing.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Notify(int, BSTR) override { return S_OK; }
};

struct TSheetShot {
  std::string path;
  int selectLine;  // the line of the DDE page's list to select first, -1 none
};

// Called for one top-level window after another; FALSE ends the search. The result is written on a
// match alone, so the caller's null means that none was found.
BOOL CALLBACK FindSheet(HWND wnd, LPARAM out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char name[32] = "";
  GetClassNameA(wnd, name, sizeof name);
  // "#32770" is the system's window class for dialogs. The process is compared too, since dialogs
  // of other programs can be on the screen.
  if (pid == GetCurrentProcessId() && !strcmp(name, "#32770") && IsWindowVisible(wnd)) {
    *(HWND*)out = wnd;
    return FALSE;
  }
  return TRUE;
}

// EnumChildWindows goes down into the pages of the sheet; the visibility test skips a list on a
// page that is not in front.
BOOL CALLBACK FindControl(HWND wnd, LPARAM out) {
  if (GetDlgCtrlID(wnd) != TDdeStatDlg::ListId || !IsWindowVisible(wnd)) return TRUE;
  *(HWND*)out = wnd;
  return FALSE;
}

// From another thread: waits for the sheet, selects the conversation, takes
// the picture and closes the sheet.
DWORD WINAPI ShootSheet(void* arg) {
  TSheetShot* shot = (TSheetShot*)arg;
  // The difference of two tick counts stays right when the counter wraps. After 60 seconds without
  // a sheet the thread gives up.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
    HWND sheet = nullptr;
    EnumWindows(FindSheet, (LPARAM)&sheet);
    if (!sheet) continue;
    Sleep(300);
    HWND list = nullptr;
    if (shot->selectLine >= 0) EnumChildWindows(sheet, FindControl, (LPARAM)&list);
    if (list) {
      // The list belongs to the main thread, which handles this message in the sheet's own message
      // loop.
      SendMessageA(list, LB_SETCURSEL, (WPARAM)shot->selectLine, 0);
      SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(TDdeStatDlg::ListId, LBN_SELCHANGE), (LPARAM)list);
    }
    RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Sleep(300);
    SaveWindow(sheet, shot->path);
    printf("picture: %s\n", shot->path.c_str());
    // Posted, so the thread does not wait for the sheet to close. Closing it lets ShowInfoDlg
    // return on the main thread.
    PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    break;
  }
  return 0;
}

class AutomationPictures : public TShotCase, public DdeServerTest {};

// Not a test: the pictures scripts/automation-shots.sh takes under Xvfb of
// the status sheet's "COM status" and "DDE status" pages, with an
// automation client and a DDE client connected, as
// QV_SHOT_FOLDER\automation-com.bmp and automation-dde.bmp.
TEST_F(AutomationPictures, DISABLED_Pictures) {
  // Hides the fixture's member of the same name: here it is the folder for the pictures.
  char folder[MAX_PATH] = "";
  if (!Shooting() || !GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder))
    GTEST_SKIP() << "no QV_SHOT_FOLDER";
  IQvMain* main = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TellarcApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IQvMain,
                                   (void**)&main));
  BSTR name = NewBstr("qvshare");
  main->SetClientName(name);
  SysFreeString(name);
  IQvChannel* channel = nullptr;
  ASSERT_EQ(S_OK, main->GetChannelPointer(0, &channel));
  TQuietSink sink;
  TScriptLink link;
  Attach(&link);
  channel->SetReadBuffer(4096, 0x40);
  channel->Advise(&sink, 0xFFFF);
  channel->HideReceivedData(VARIANT_TRUE);
  TDdeChannel* topic = dynamic_cast<TDdeChannel*>(&win->Host().Dde());
  ASSERT_TRUE(topic);
  int shot = 0;
  Client({"conn:Main", "poke:ClientName=dde watcher", "conn:" + Topic(), "poke:ClientName=dde linker", "hot:Event",
          "hot:Read", "pump:10000"},
         [&] {
           // Waits for both hot links, Event and Read, which together give 0x1100, so the DDE page
           // has them to show.
           if (shot || topic->Topic().conversations.empty() || topic->Topic().conversations[0].links != 0x1100)
             return;
           shot = 1;
           for (int page : {2, 3}) {
             TSheetShot job = {std::string(folder) + (page == 2 ? "\\automation-com.bmp" : "\\automation-dde.bmp"),
                               page == 3 ? 1 : -1};
             // Started before the sheet opens, because ShowInfoDlg returns only when the sheet is
             // closed and the thread is what closes it.
             HANDLE thread = CreateThread(nullptr, 0, ShootSheet, &job, 0, nullptr);
             ShowInfoDlg(frame, page);
             // The thread works on job, which ends with this turn of the loop, so the thread is
             // waited for first.
             WaitForSingleObject(thread, 60000);
             CloseHandle(thread);
           }
         });
  EXPECT_EQ(1, shot);
  channel->HideReceivedData(VARIANT_FALSE);
  channel->Release();
  main->Release();
  win->SetTargetLink(nullptr);
}

}  // namespace
