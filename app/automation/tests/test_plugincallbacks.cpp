// The host callbacks as a plug-in calls them, in a hidden frame with one
// channel window to the exchange emulator: their checks at the edges, what
// they fill and whom they reach, and a command a plug-in sends.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <shlwapi.h>
#include <string.h>

#include <string>

#include "msgitems.h"
#include "apptest.h"
#include "cfwin.h"
#include "frametest.h"
#include "framewindows.h"
#include "iowin.h"
#include "partfakes.h"
#include "mmlemu.h"
#include "plugincallbacks.h"
#include "pluginchannel.h"
#include "plugins.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "tracetest.h"
#include "userwin.h"

namespace {

// Gives the path of a file beside the running test program. The test plug-ins and tellarc.exe must
// therefore lie in the same directory as the test.
std::string Bin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

const GUID kTestGuid = {0x5A1DE001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// The suite shares one emulator, while each test gets its own bench with a channel window and a
// freshly loaded plug-in A. A failed assertion in SetUp skips the test body, but TearDown still
// runs.
class Callbacks : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("cbchn", "callbacks", "cb");
    ASSERT_TRUE(win);
    // The frame holds the plug-ins from its start-up; plug-in A is the one
    // that calls.
    plugin = LoadPlugin(Bin("app_testplugin_a.dll").c_str());
    ASSERT_NE(nullptr, plugin);
    // Cleared last, so that what the fake parts recorded during start-up does not count in a test.
    TestParts().Clear();
  }
  void TearDown() override { StopBench(); }
  // A void pointer loses its type, so the address must be that of the TMdiWin base, the one the
  // callbacks hand out and compare. A cast straight from the derived class could give another
  // address.
  void* Window() { return (void*)static_cast<TMdiWin*>(win); }
  // The highest channel number, 50 in the FreeValues test. Limit() + 1 is thus the first number
  // that is out of range whatever windows are open.
  int Limit() { return PLGetFreeValue(plugin, 5); }

  TPlugin* plugin = nullptr;
};

const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";

// The plug-ins write their log to the registry, where the test reads it back. One byte of the
// zeroed buffer is held back, so the text stays terminated. A missing value, or one that does not
// fit, reads as an empty log.
std::string PluginLog() {
  char text[8192] = "";
  DWORD size = sizeof text - 1;
  if (SHGetValueA(HKEY_CURRENT_USER, kLogKey, "Log", nullptr, text, &size) != ERROR_SUCCESS) return "";
  return text;
}

// The closing semicolon is part of the search, so "A:paste 11" does not match an entry such as
// "A:paste 110".
bool Logged(const std::string& entry) { return PluginLog().find(entry + ";") != std::string::npos; }

typedef int (*NewWindowEntry)(const char* title, int channel, DWORD value, DWORD print);

// A plug-in's windows: the state word it answers (0x20) enables Paste and
// nothing else, the edit and print commands reach its window procedure, the
// channel and state messages, and dropping the plug-in closes only its own
// windows without calling it again.
TEST_F(Callbacks, PluginWindowsAnswerThroughTheirPluginAndGoWithIt) {
  TPlugin* other = LoadPlugin(Bin("app_testplugin_b.dll").c_str());
  ASSERT_NE(nullptr, other);
  NewWindowEntry newA = (NewWindowEntry)GetProcAddress(plugin->module, "TestNewWindow");
  NewWindowEntry newB = (NewWindowEntry)GetProcAddress(other->module, "TestNewWindow");
  ASSERT_TRUE(newA && newB);
  // Removes what the plug-ins logged while loading; the checks below then see just what the
  // windows cause.
  SHDeleteKeyA(HKEY_CURRENT_USER, kLogKey);
  // The third argument comes back in the log entries and tells the windows apart: 11 and 12 for A,
  // 21 for B. The fourth is the print command, and 0 means that the window has none.
  HWND a1 = (HWND)(DWORD_PTR)newA("A one", 0, 11, 0);
  HWND a2 = (HWND)(DWORD_PTR)newA("A two", 0, 12, 4711);
  HWND b1 = (HWND)(DWORD_PTR)newB("B one", 0, 21, 0);
  ASSERT_TRUE(IsWindow(a1) && IsWindow(a2) && IsWindow(b1));
  EXPECT_EQ(8, frame->ActiveWindowType()) << "a plug-in window is active";
  EXPECT_NE(std::string::npos, PluginLog().find("B:13/")) << "the plug-ins hear of the active plug-in window";
  TUserWin* one = dynamic_cast<TUserWin*>(TWin::GetWin(a1));
  TUserWin* two = dynamic_cast<TUserWin*>(TWin::GetWin(a2));
  ASSERT_TRUE(one && two);
  EXPECT_EQ(TMdiWin::KindPlugin, one->Kind());
  EXPECT_EQ(0x20u, one->State());
  struct Query {
    const char* what;
    int (TUserWin::*ask)();
    int on;
  } queries[] = {
      {"Paste", &TUserWin::CanPaste, 1},   {"Save", &TUserWin::CanSave, 0},     {"Print", &TUserWin::CanPrint, 0},
      {"Cut", &TUserWin::CanCut, 0},       {"Copy", &TUserWin::CanCopy, 0},     {"Delete", &TUserWin::CanDelete, 0},
      {"Undo", &TUserWin::CanUndo, 0},     {"Redo", &TUserWin::CanRedo, 0},     {"Find", &TUserWin::CanFind, 0},
      {"Replace", &TUserWin::CanReplace, 0}, {"Send", &TUserWin::CanSend, 0},
  };
  for (const Query& q : queries) EXPECT_EQ(q.on, (one->*q.ask)()) << q.what;
  // The frame's commands follow the active one's word: nothing but Paste.
  for (int what : {CdQCanSave, CdQCanPrint, CdQCanFind, CdQCanReplace, CdQCanUndo, CdQCanRedo})
    EXPECT_EQ(0, frame->Windows().ChildQuery(what)) << what;

  // The channel and state messages of an inactive window.
  EXPECT_EQ(0, (int)SendMessageA(a1, QV_USERWIN_QUERY, 2, 0));
  // Code 2 of the query and set messages is the window's channel number, code 1 its state word.
  // The channel is stored even when no channel window has that number, as with 7 here.
  SendMessageA(a1, QV_USERWIN_SET, 2, 7);
  EXPECT_EQ(7, (int)SendMessageA(a1, QV_USERWIN_QUERY, 2, 0));
  // The new word replaces the old one whole, so Paste goes off as Save and Find come on. Send
  // needs more than its bit: it also depends on the window of the channel set above.
  SendMessageA(a1, QV_USERWIN_SET, 1, TUserWin::StateSave | TUserWin::StateFind | TUserWin::StateSend);
  EXPECT_EQ(1, one->CanSave());
  EXPECT_EQ(1, one->CanFind());
  EXPECT_EQ(0, one->CanPaste());
  EXPECT_EQ(0, one->CanSend()) << "no channel window 7";
  SendMessageA(a1, QV_USERWIN_SET, 2, 1);
  EXPECT_EQ(static_cast<TMdiWin*>(win)->CanSend(), one->CanSend()) << "as the channel window allows";

  // Paste goes to the plug-in; undo and redo do nothing; Print sends the
  // print command only where the window has one.
  EXPECT_EQ(7, one->EditPaste());
  EXPECT_TRUE(Logged("A:paste 11")) << PluginLog();
  EXPECT_EQ(1, one->EditUndo());
  EXPECT_EQ(1, one->EditRedo());
  EXPECT_EQ(0, one->Print(nullptr));
  EXPECT_EQ(std::string::npos, PluginLog().find("A:command")) << "no print command, nothing sent";
  // Print answers 0 with and without a print command, so the log entry is what shows that 4711 was
  // sent.
  EXPECT_EQ(0, two->Print(nullptr));
  EXPECT_TRUE(Logged("A:command 4711")) << PluginLog();

  // Dropped, plug-in A's windows close without another call into it; B's
  // window stays until it is closed, and B hears of it.
  DropPlugin(plugin);
  // The dropped plug-in must not be used again. Its windows may close a little later, hence the
  // wait with messages pumped.
  plugin = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(a1) && !IsWindow(a2); }));
  EXPECT_TRUE(IsWindow(b1));
  EXPECT_EQ(std::string::npos, PluginLog().find("A:destroy")) << PluginLog();
  SendMessageA(b1, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(b1); }));
  EXPECT_TRUE(Logged("B:destroy 21")) << PluginLog();
}

// A fault in the plug-in's window procedure drops the plug-in: the
// message gets the host's own answer and its windows close.
TEST_F(Callbacks, AFaultInThePluginsWindowProcedureDropsIt) {
  NewWindowEntry newA = (NewWindowEntry)GetProcAddress(plugin->module, "TestNewWindow");
  ASSERT_TRUE(newA);
  HWND window = (HWND)(DWORD_PTR)newA("faulting", 0, 31, 0);
  ASSERT_TRUE(IsWindow(window));
  // This message makes the test plug-in fault. The fault must not reach the sender, which gets 0
  // as the answer.
  EXPECT_EQ(0, (int)SendMessageA(window, WM_APP + 7, 0, 0));
  // The old pointer is only compared with the list's members and not followed, since the plug-in
  // it named has been dropped.
  for (TPlugin* p = PluginList; p; p = p->next) EXPECT_NE(plugin, p) << "dropped";
  plugin = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

// A record shorter than its 60 bytes or without a class makes no window.
TEST_F(Callbacks, NewWindowWantsAWholeRecord) {
  QvWindowCreate create;
  memset(&create, 0, sizeof create);
  // One byte short, with class and title in place, so the size alone is the reason for the
  // refusal. Further down the size is right and the class is missing, which tests the other
  // condition by itself.
  create.size = sizeof create - 1;
  create.className = "TestPluginWinShort";
  create.title = "short";
  EXPECT_EQ(0, PLNewWindow(plugin, &create));
  EXPECT_EQ(0, PLNewWindow(plugin, nullptr));
  create.size = sizeof create;
  create.className = nullptr;
  EXPECT_EQ(0, PLNewWindow(plugin, &create));
}

TEST_F(Callbacks, EnumPluginWantsExactly32) {
  // The buffer is larger than any size claimed here, so the refusal of 36 is about the number and
  // not about memory. A larger record is refused just as a smaller one would be, and the name
  // stays null.
  unsigned char record[64] = {};
  PLInfo* info = (PLInfo*)record;
  info->size = 36;
  EXPECT_EQ(0, PLEnumPlugin(0, info));
  EXPECT_EQ(nullptr, info->name);
  EXPECT_EQ(0, PLEnumPlugin(0, nullptr));
  info->size = 32;
  // The answer is the plug-in's module handle. Plug-in A is the only one loaded, so index 0 finds
  // it and 1 is already past the end.
  EXPECT_EQ((int)(DWORD_PTR)plugin->module, PLEnumPlugin(0, info));
  EXPECT_STREQ("Test plug-in A", info->name);
  EXPECT_EQ(0, PLEnumPlugin(1, info));
  EXPECT_EQ(0, PLEnumPlugin(-1, info));
}

TEST_F(Callbacks, WindowInfoWantsExactly80AndAKnownWindow) {
  QvWindowInfo info;
  // The fill pattern makes fields that the callback leaves alone visible: reserved can be 0 at the
  // end only if it was written.
  memset(&info, 0xCC, sizeof info);
  info.size = 84;
  EXPECT_EQ(0, PLGetWindowInfo(Window(), &info));
  info.size = 80;
  // The callback takes the address of a known window object. The size is right from here on, so
  // the three refusals are about the window: a handle, the frame and null.
  EXPECT_EQ(0, PLGetWindowInfo(win->Handle(), &info)) << "a window handle is no window object";
  EXPECT_EQ(0, PLGetWindowInfo(frame, &info));
  EXPECT_EQ(0, PLGetWindowInfo(nullptr, &info));
  ASSERT_EQ(1, PLGetWindowInfo(Window(), &info));
  EXPECT_EQ(1, info.channel);
  EXPECT_EQ(win->InputPane()->GetLineCount(), info.lines);
  EXPECT_EQ(win->InputPane()->CaretLine(), info.caretLine);
  EXPECT_EQ(0, info.modified);
  EXPECT_EQ(0u, info.reserved) << "written whole";
}

TEST_F(Callbacks, ChannelInfoOfTheChannelWindow) {
  QvChannelInfo info;
  memset(&info, 0xCC, sizeof info);
  // Unlike the window record, this one may be larger than needed: 47 is refused, 64 is accepted,
  // and the callback sets the size to the 48 bytes it knows. The second call below then passes
  // with exactly 48.
  info.size = 47;
  EXPECT_EQ(0, PLGetChannelInfo(Window(), &info));
  info.size = 64;
  EXPECT_EQ(0, PLGetChannelInfo(frame, &info)) << "not a channel window";
  EXPECT_EQ(0, PLGetChannelInfo(nullptr, &info));
  ASSERT_EQ(1, PLGetChannelInfo(Window(), &info));
  EXPECT_EQ(48u, info.size);
  EXPECT_EQ(Window(), info.window);
  EXPECT_EQ(1, info.number);
  ASSERT_NE(nullptr, info.file);
  std::string file = info.file;
  EXPECT_EQ("cb.chn", file.substr(file.size() - 6)) << file;
  EXPECT_EQ(0, info.transmission);
  EXPECT_EQ(0, info.locked);
  EXPECT_EQ(nullptr, info.transmitFile);
  EXPECT_EQ(0, info.transmitLevel);
  // The record is a snapshot: a change of the lock shows after another call. The lock is taken off
  // again before the bench closes.
  win->SetLocked(1);
  ASSERT_EQ(1, PLGetChannelInfo(Window(), &info));
  EXPECT_EQ(1, info.locked);
  win->SetLocked(0);
}

TEST_F(Callbacks, FreeValues) {
  EXPECT_EQ(50, Limit());
  // Code 1 counts up for as long as the program runs, so the first value depends on earlier calls.
  // Only the lower bound 0x700 and the step of one can be checked.
  int first = PLGetFreeValue(plugin, 1);
  EXPECT_LE(0x700, first);
  EXPECT_EQ(first + 1, PLGetFreeValue(plugin, 1));
  EXPECT_EQ(0, PLGetFreeValue(plugin, 4));
  // Code 3 runs from 0x300 to 0x3FF once in a run: the 257th call gets 0.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(0x300 + i, PLGetFreeValue(plugin, 3)) << i;
  EXPECT_EQ(0, PLGetFreeValue(plugin, 3));
  EXPECT_EQ(0, PLGetFreeValue(plugin, 3));
}

TEST_F(Callbacks, ExecuteChecksTheChannel) {
  EXPECT_EQ(0, PLExecute(QVEX_CONNECT, Limit() + 1, nullptr));
  // The channel is checked in two steps. Numbers such as -1 and 51 are out of range, while 2 is in
  // range but has no window. The last call has a good channel and fails on its unknown code 99.
  EXPECT_EQ(0, PLExecute(QVEX_SEND, -1, "EXEX;"));
  EXPECT_EQ(0, PLExecute(QVEX_SEND, 2, "EXEX;")) << "no window under that number";
  EXPECT_EQ(0, PLExecute(99, 1, "EXEX;"));
}

TEST_F(Callbacks, ExecuteRunsTheMacroFromTheMacroDirectory) {
  EXPECT_EQ(1, PLExecute(QVEX_MACRO, 1, "night.qvm"));
  std::vector<std::string> runs = TestParts().Starting("RunMacro");
  // The fake part records the macro call and runs nothing. The bare name must arrive as a quoted
  // path, so the test looks at the opening quote and at the end of the path.
  ASSERT_EQ(1u, runs.size());
  const std::string& run = runs[0];
  EXPECT_EQ("RunMacro \"", run.substr(0, 10)) << run;
  EXPECT_NE(std::string::npos, run.find("\\night.qvm\"")) << run;
}

TEST_F(Callbacks, PrintOptionsAndFileTypes) {
  struct Case {
    int type;
    int size;
    bool buffer;
    int answer;
    const char* text;
  } cases[] = {
      {769, 0, false, 5, nullptr},  {769, 4, true, 0, nullptr}, {769, 16, true, 3, "11"},
      {770, 16, true, 2, "0"},      {771, 16, true, 3, "50"},   {772, 16, true, 3, "50"},
      {773, 16, true, 3, "40"},     {774, 16, true, 3, "40"},   {800, 16, true, 1, nullptr},
      {1023, 4, true, 0, nullptr},  {1024, 16, true, 0, nullptr}, {256, 16, true, 0, nullptr},
  };
  // A positive answer counts the closing zero, so "11" gives 3. For 769 the size asked for first
  // is 5, and a buffer of 4 is refused with 0 although "11" would fit: the buffer must hold the
  // announced size, not just the present text.
  for (const Case& c : cases) {
    char buffer[16];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(c.answer, PLGetFileInfo(c.type, c.buffer ? buffer : nullptr, c.size)) << c.type;
    if (c.text) {
      EXPECT_STREQ(c.text, buffer) << c.type;
    } else if (c.buffer) {
      EXPECT_EQ('x', buffer[0]) << c.type << " writes nothing";
    }
  }
  // A directory: asked for its size first, then fetched.
  int size = PLGetFileInfo(258, nullptr, 0);
  ASSERT_LT(1, size);
  std::string directory(size, 'x');
  // A directory that does not fit gives the needed size again, not 0 as the print options do. The
  // answer alone therefore does not tell the caller whether the buffer was filled; it has to
  // compare it with its own size.
  EXPECT_EQ(size, PLGetFileInfo(258, &directory[0], size - 1));
  EXPECT_EQ('x', directory[0]) << "too small: not written";
  EXPECT_EQ(size, PLGetFileInfo(258, &directory[0], size));
  EXPECT_EQ((size_t)size - 1, strlen(directory.c_str()));
  // A filter list ends with two zeros, both counted.
  size = PLGetFileInfo(519, nullptr, 0);
  ASSERT_LT(4, size);
  std::string filters(size, 'x');
  ASSERT_EQ(size, PLGetFileInfo(519, &filters[0], size));
  EXPECT_EQ('\0', filters[size - 1]);
  EXPECT_EQ('\0', filters[size - 2]);
  // c_str() stops at the first zero, so this compares just the first string of the list.
  EXPECT_EQ("Any file (*.*)", std::string(filters.c_str()));
}

TEST_F(Callbacks, PropertyPagesOnlyWhileTheSheetIsBuilt) {
  QvPropertyPage page;
  memset(&page, 0, sizeof page);
  page.size = 40;
  page.title = "Page";
  EXPECT_EQ(0, PLAddPropertyPage(nullptr, &page));
  // Outside a sheet the channels at and below 0 are the application's or
  // none.
  DWORD value = 0x1234;
  EXPECT_EQ(0, PLPutProp(-1, &kTestGuid, 0, &value, sizeof value));
  EXPECT_EQ(0, PLGetProp(-1, &kTestGuid, 0, nullptr, 0));
  EXPECT_EQ(0, PLGetProp(2, &kTestGuid, 0, nullptr, 0)) << "no window";
  EXPECT_EQ(0, PLGetProp(Limit() + 1, &kTestGuid, 0, nullptr, 0));
  // Channel 0 holds the application's properties and needs no channel window, whereas -1, 2 and 51
  // are refused. A null buffer asks for the size, as the next reads show.
  EXPECT_NE(0, PLPutProp(0, &kTestGuid, 3, &value, sizeof value));
  DWORD read = 0;
  EXPECT_EQ(4, PLGetProp(0, &kTestGuid, 3, nullptr, 0)) << "the size first";
  EXPECT_EQ(4, PLGetProp(0, &kTestGuid, 3, &read, sizeof read));
  EXPECT_EQ(value, read);
  EXPECT_EQ(0, PLGetProp(1, &kTestGuid, 3, nullptr, 0)) << "the channel keeps its own";
  DWORD own = 7;
  // The same GUID and index on channel 1 is a separate property. It was absent while channel 0 had
  // its value, and it now reads 7 and not 0x1234.
  EXPECT_NE(0, PLPutProp(1, &kTestGuid, 3, &own, sizeof own));
  EXPECT_EQ(4, PLGetProp(1, &kTestGuid, 3, &read, sizeof read));
  EXPECT_EQ(7u, read);
}

TEST_F(Callbacks, DocumentsByChannelWithTheirCategories) {
  struct Case {
    DWORD type;
    const char* request;
  } cases[] = {
      {13, "RequestDocument CRE 5 0 14"},
      {14, "RequestDocument CRE 5 0 13"},
      {0, "RequestDocument CRE 5 0 0"},
      {12, "RequestDocument CRE 5 0 12"},
  };
  // Types 13 and 14 change places on their way to the documentation part, while 0 and 12 pass
  // unchanged. The callback answers 0 for these as well as for refused calls, so the recorded
  // request is the real check.
  for (const Case& c : cases) {
    TestParts().Clear();
    EXPECT_EQ(0, PLShowDoc2(1, "CRE", 5, c.type)) << c.type;
    EXPECT_EQ((std::vector<std::string>{c.request}), TestParts().Starting("RequestDocument")) << c.type;
  }
  TestParts().Clear();
  EXPECT_EQ(0, PLShowDoc2(1, "CRE", 5, 15));
  // Channel 0 does not stand for the active channel here, as it does in PLExecute: no request goes
  // out although a channel window is open.
  EXPECT_EQ(0, PLShowDoc2(0, "CRE", 5, 1));
  EXPECT_EQ(0, PLShowDoc2(2, "CRE", 5, 1));
  EXPECT_TRUE(TestParts().Starting("RequestDocument").empty());
  char buffer[16] = "";
  EXPECT_EQ(0, PLFetchDoc(1, nullptr, buffer, sizeof buffer));
  EXPECT_EQ(0, PLFetchDoc(1, "CRE", nullptr, 16));
  EXPECT_EQ(0, PLFetchDoc(Limit() + 1, "CRE", buffer, sizeof buffer));
  // The answer is the length of "doc" without its zero, unlike PLGetFileInfo, which counts it.
  EXPECT_EQ(3, PLFetchDoc(1, "CRE", buffer, sizeof buffer));
  EXPECT_STREQ("doc", buffer);
}

// Without a browser a request answers 7, as the documentation link does.
TEST(CallbacksAlone, NoBrowserAnswers) {
  TDocLink none;
  // The plain TDocLink supplies these answers itself, so the test needs neither a frame nor the
  // emulator.
  EXPECT_EQ(7, none.RequestDocument("CRE", 0, 0, 7));
  char buffer[4];
  EXPECT_EQ(0, none.FetchDocument("CRE", buffer, sizeof buffer));
}

TEST_F(Callbacks, UserMessagesGoToTheMessageWindowWithTheirSource) {
  QvUserMsg message = {24, 0x105, 7, "Title", "Text", nullptr};
  EXPECT_EQ(1, PLAddUserMsg(Window(), &message));
  EXPECT_EQ(1, PLAddUserMsg(nullptr, &message));
  // The window decides the source shown: its channel number 1, or 0 when none is given. The third
  // field follows as 7, and the missing cause just leaves its place empty. Title and text, in
  // contrast, are required, as the refusals below show.
  EXPECT_EQ((std::vector<std::string>{"Message 1 Title: Text /  (#1  7)", "Message 1 Title: Text /  (#0  7)"}),
            MessageItems());
  message.title = nullptr;
  EXPECT_EQ(0, PLAddUserMsg(Window(), &message));
  message.title = "Title";
  message.text = nullptr;
  EXPECT_EQ(0, PLAddUserMsg(Window(), &message));
  EXPECT_EQ(0, PLAddUserMsg(Window(), nullptr));
  EXPECT_EQ(2u, MessageItems().size());
}

TEST_F(Callbacks, OneScriptPluginPerChannel) {
  // An address with no plug-in behind it, used just to be different from the real one. Both calls
  // made with it are expected to be refused.
  TPlugin* other = (TPlugin*)0x5150;
  EXPECT_EQ(0, PLRegisterScript(plugin, win->Handle(), (void*)1, 1)) << "a handle is no window object";
  // The last argument is 1 to bind and 0 to release. The value 0x77 is kept in the channel's
  // context record, where the checks below find it again.
  ASSERT_EQ(1, PLRegisterScript(plugin, Window(), (void*)0x77, 1));
  EXPECT_EQ(0, PLRegisterScript(other, Window(), (void*)0x88, 1));
  EXPECT_EQ(plugin, ChannelScriptPlugin(win));
  QvScriptContext* context = ChannelScriptContext(win);
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(36u, context->size);
  EXPECT_EQ(Window(), context->window);
  EXPECT_EQ((void*)0x77, context->value);
  EXPECT_EQ(0, PLRegisterScript(other, Window(), nullptr, 0)) << "not its binding";
  EXPECT_EQ(1, PLRegisterScript(plugin, Window(), nullptr, 0));
  EXPECT_EQ(nullptr, ChannelScriptPlugin(win));
  EXPECT_EQ(0, PLRegisterScript(plugin, Window(), nullptr, 0));
  // The binding goes with the plug-in.
  ASSERT_EQ(1, PLRegisterScript(plugin, Window(), (void*)0x77, 1));
  // The channel is still bound here, so unloading has to clear the binding; otherwise the channel
  // would keep a pointer to a plug-in that is gone.
  UnloadPlugins();
  EXPECT_EQ(nullptr, ChannelScriptPlugin(win));
}

// The frame's script part: two channels share a script context only when
// the same script plug-in serves both.
TQuiskWin* ScriptFrame = nullptr;
// A plain function cannot reach the fixture's members, so the frame is passed through ScriptFrame.
// While that is null no channel is found.
TIOWin* ScriptChannel(int number) { return ScriptFrame ? ScriptFrame->GetChannel((unsigned)number) : nullptr; }

TEST_F(Callbacks, ChannelsShareAScriptContextOnlyWithTheSamePlugin) {
  TIOWin* second = Open("second.chn");
  ASSERT_TRUE(second);
  ASSERT_NE(win->Number(), second->Number());
  ScriptFrame = frame;
  TFrameScripts scripts(ScriptChannel);
  EXPECT_EQ(1, scripts.SharesContext(win->Number(), second->Number())) << "neither has a script plug-in";
  ASSERT_EQ(1, PLRegisterScript(plugin, Window(), (void*)0x77, 1));
  EXPECT_EQ(0, scripts.SharesContext(win->Number(), second->Number())) << "one has, the other not";
  void* secondWindow = (void*)static_cast<TMdiWin*>(second);
  ASSERT_EQ(1, PLRegisterScript(plugin, secondWindow, (void*)0x78, 1));
  EXPECT_EQ(1, scripts.SharesContext(win->Number(), second->Number())) << "the same plug-in";
  EXPECT_EQ(0, scripts.SharesContext(win->Number(), 99)) << "no such channel";
  EXPECT_EQ(1, PLRegisterScript(plugin, secondWindow, nullptr, 0));
  EXPECT_EQ(1, PLRegisterScript(plugin, Window(), nullptr, 0));
  // The bench destroys the frame after the test, so the global pointer must not outlive it.
  ScriptFrame = nullptr;
}

TEST_F(Callbacks, AttributesAndLines) {
  EXPECT_EQ(-1, PLGetAttr(18, Window()));
  EXPECT_EQ(-1, PLGetAttr(-1, Window()));
  // Indexes 0 to 17 are valid, and the low word of the answer repeats the index. That is why the
  // upper bits are masked off for the channel window, while without a window the answer is the
  // index alone.
  for (int index : {0, 5, 17}) EXPECT_EQ(index, PLGetAttr(index, Window()) & 0xFFFF) << index;
  EXPECT_EQ(3, PLGetAttr(3, nullptr));
  // PLGetLine is not told the buffer's size, so the caller must bring enough room. A refused call
  // leaves the old contents, which this text makes visible.
  char line[2000] = "unchanged";
  EXPECT_EQ(0, PLGetLine(frame, 0, line));
  EXPECT_EQ(0, PLGetLine(Window(), 100000, line));
  EXPECT_STREQ("unchanged", line);
}

// A command-file window is a text window but no channel window.
TEST_F(Callbacks, CommandFileWindowGivesItsLinesAndName) {
  std::string path = folder + "\\plug.cmd";
  ASSERT_TRUE(WriteBytes(path, "first;\r\nsecond;\r\n"));
  ASSERT_EQ(1, frame->OpenCmdFile(path.c_str(), 0, nullptr, 1, 0));
  TCFWin* cmd = frame->FindCmdFileWin(path.c_str());
  ASSERT_NE(nullptr, cmd);
  void* window = (void*)static_cast<TMdiWin*>(cmd);
  char line[2000] = "";
  // Lines count from 0, so 1 is the second one, and the text comes back without its line end.
  EXPECT_LT(0, PLGetLine(window, 1, line));
  EXPECT_STREQ("second;", line);
  QvWindowInfo info;
  memset(&info, 0, sizeof info);
  info.size = 80;
  ASSERT_EQ(1, PLGetWindowInfo(window, &info));
  EXPECT_STREQ(path.c_str(), info.file);
  EXPECT_EQ(0, info.channel);
  EXPECT_LE(2, info.lines);
  QvChannelInfo channel;
  memset(&channel, 0, sizeof channel);
  channel.size = 48;
  EXPECT_EQ(0, PLGetChannelInfo(window, &channel));
  QvUserMsg message = {24, 0x100, 3, "Check", "Line 3", "cause"};
  EXPECT_EQ(0, PLAddUserMsg(window, &message)) << "no message window, and none asked for";
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  EXPECT_EQ(1, PLAddUserMsg(window, &message));
  EXPECT_EQ((std::vector<std::string>{"Message 1 Check: Line 3 / cause (#0 " + path + " 3)"}), MessageItems());
}

// A plug-in sends a command through PLExecute, on its channel by number or
// on the active channel; it reaches the exchange.
TEST_F(Callbacks, ExecuteSendsACommand) {
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  typedef int (*Execute)(int, int, const char*);
  // The call starts inside the plug-in's module, so it takes the way a real plug-in's call takes
  // and not the direct one of the other tests.
  Execute execute = (Execute)GetProcAddress(plugin->module, "TestExecute");
  ASSERT_TRUE(execute);
  EXPECT_EQ(1, execute(QVEX_SEND, 1, "EXEX:N=1;"));
  // Waiting for the prompt as well as for the command makes sure that the channel is ready before
  // the next command is sent.
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }));
  EXPECT_EQ("EXEX:N=1;", Commands(client)[0]);
  // Channel 0 is the active channel.
  EXPECT_EQ(1, execute(QVEX_SEND, 0, "EXEX:N=2;"));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 2 && win->promptState == 2; }));
  EXPECT_EQ("EXEX:N=2;", Commands(client)[1]);
}

// A bare name is a file of the transmit directory; its lines go out.
TEST_F(Callbacks, ExecuteTransmitsAFileOfTheTransmitDirectory) {
  TSocketLink link;
  Connect(link);
  int client = LastClient();
  int size = PLGetFileInfo(258, nullptr, 0);
  ASSERT_LT(1, size);
  std::string directory(size, '\0');
  ASSERT_EQ(size, PLGetFileInfo(258, &directory[0], size));
  // The size counted the closing zero. Left in, it would sit in the middle of the path, and
  // c_str() would end at the directory.
  directory.resize(size - 1);
  std::string path = directory + "\\plugtx.cmd";
  ASSERT_TRUE(WriteBytes(path, "EXEX:N=4;\r\n"));
  EXPECT_EQ(0, PLExecute(QVEX_TRANSMIT, 1, "no-such-file.cmd"));
  EXPECT_NE(0, PLExecute(QVEX_TRANSMIT, 1, "plugtx.cmd"));
  EXPECT_TRUE(ReadUntil([&] { return !Commands(client).empty(); }));
  ASSERT_FALSE(Commands(client).empty());
  EXPECT_EQ("EXEX:N=4;", Commands(client)[0]);
  // The file lies in the transmit directory and not in the test's own folder, so the test removes
  // it itself.
  DeleteFileA(path.c_str());
}

// Run by BadArgumentsAreTraced in a process of its own, with the trace on.
class TracedCallbacks : public Callbacks {
 protected:
  // This hides the base class's function of the same name, so it has to call that one itself, or
  // the emulator would not start.
  static void SetUpTestSuite() {
    // The trace takes its level when it first writes: before the bench
    // cleans the program's keys.
    TPxTrace::instance().Log(PXTRACE_QV | PXTRACE_ERRORS, "callback tests start");
    Callbacks::SetUpTestSuite();
  }
};

// The prefix keeps the test out of an ordinary run, where no trace would be checked. Its five
// calls match the five lines that BadArgumentsAreTraced looks for, in the same order, so the two
// must change together.
TEST_F(TracedCallbacks, DISABLED_BadArguments) {
  unsigned char record[64] = {};
  PLInfo* info = (PLInfo*)record;
  info->size = 36;
  EXPECT_EQ(0, PLEnumPlugin(0, info));
  EXPECT_EQ(0, PLExecute(QVEX_CONNECT, Limit() + 1, nullptr));
  EXPECT_EQ(-1, PLGetAttr(18, Window()));
  EXPECT_EQ(0, PLShowDoc2(1, "X", 0, 15));
  char buffer[16];
  EXPECT_EQ(0, PLFetchDoc(0, "X", buffer, sizeof buffer));
}

// A callback given a bad argument names it in the trace, at error level.
TEST(CallbacksTrace, BadArgumentsAreTraced) {
  DWORD code = 0;
  std::string text = RunTraced("TracedCallbacks.DISABLED_BadArguments", &code);
  EXPECT_EQ(0u, code) << "the traced calls answered as they should";
  // Checked first, so that a trace that did not run is not mistaken for five missing messages.
  ASSERT_NE(std::string::npos, text.find("callback tests start")) << "the trace ran";
  for (const char* line : {"Bad value 'lpPluginInfo->cbSize' in call to PLEnumPlugin()",
                           "Bad value 'iChannel' in call to PLExecute()",
                           "Incorrect value 'iClrIndex' in call to PLGetAttr()",
                           "Bad value 'uType' in call to PLShowDoc2()",
                           "Bad value 'iChannel' in call to PLFetchDoc()"})
    EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

TEST(CallbacksExported, ProgramExportsThemDecorated) {
  // The flag maps the program without loading the libraries it imports or running its start-up
  // code, which is enough to look up its exports.
  HMODULE program = LoadLibraryExA(Bin("tellarc.exe").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, program);
  // The number after the @ is the size of the arguments in bytes, as stdcall names carry it:
  // PLExecute takes three of four bytes, so 12. A changed parameter list changes the name, and
  // plug-ins linked to the old one would no longer load.
  for (const char* name :
       {"_PLEnumPlugin@8", "_PLGetWindowInfo@8", "_PLGetChannelInfo@8", "_PLNewWindow@8", "_PLGetFreeValue@8",
        "_PLGetAttr@8", "_PLRegisterScript@16", "_PLScriptCommand@20", "_PLScriptCommand2@20", "_PLNewMenu@4",
        "_PLShowDoc2@16", "_PLFetchDoc@16", "_PLGetLine@12", "_PLAddUserMsg@8", "_PLGetFileInfo@12",
        "_PLExecute@12", "_PLGetProp@20", "_PLPutProp@20", "_PLAddPropertyPage@8"})
    EXPECT_NE(nullptr, (void*)GetProcAddress(program, name)) << name;
  FreeLibrary(program);
}

}  // namespace
