// The entry kit as the host meets it: a plug-in built on it is loaded for
// each case and its exports are called with records and init blocks as the
// host would hand them, good and bad.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "plrecords.h"

namespace {

// What the host's callbacks were called with. It lives in the test program, apart from the log
// inside the plug-in, so it survives from one test to the next until cleared.
std::string Calls;

// Adds one entry ended by a semicolon, in the same form as the plug-in's log, so that both can be
// compared with plain strings. Numbers appear in upper-case hexadecimal.
void Record(const char* format, DWORD a = 0, DWORD b = 0, DWORD c = 0, DWORD d = 0, DWORD e = 0) {
  char text[256];
  snprintf(text, sizeof text, format, (unsigned)a, (unsigned)b, (unsigned)c, (unsigned)d, (unsigned)e);
  Calls += text;
  Calls += ";";
}

// Pointers are logged and passed as plain 32-bit words, so made-up addresses can be used as long
// as nobody follows them.
#define W(x) ((DWORD)(DWORD_PTR)(x))

// The host's side: each callback records its name and arguments and
// answers a value of its own.
int WINAPI EnumPlugin(int a, PLInfo* b) { Record("enum %X %X", a, W(b)); return 0x201; }
int WINAPI GetWindowInfo(void* a, QvWindowInfo* b) { Record("windowinfo %X %X", W(a), W(b)); return 0x202; }
int WINAPI GetChannelInfo(void* a, QvChannelInfo* b) { Record("channelinfo %X %X", W(a), W(b)); return 0x203; }
int WINAPI NewWindow(void* a, QvWindowCreate* b) { Record("newwindow %X %X", W(a), W(b)); return 0x204; }
// The 0x205 answered here is also what the null callback tests look for, since they probe the kit
// through wrapper 2.
int WINAPI GetFreeValue(void* a, int b) { Record("freevalue %X %X", W(a), b); return 0x205; }
int WINAPI GetAttr(int a, void* b) { Record("attr %X %X", a, W(b)); return 0x206; }
int WINAPI RegisterScript(void* a, void* b, void* c, int d) { Record("register %X %X %X %X", W(a), W(b), W(c), d); return 0x207; }
int WINAPI ScriptCommand(void* a, QvScriptContext* b, int c, int d, const char* e) {
  Record("command %X %X %X %X %X", W(a), W(b), c, d, W(e));
  return 0x208;
}
int WINAPI ScriptCommand2(void* a, QvScriptContext* b, int c, int d, void* e) {
  Record("command2 %X %X %X %X %X", W(a), W(b), c, d, W(e));
  return 0x209;
}
int WINAPI NewMenu(void* a) { Record("menu %X", W(a)); return 0x20A; }
int WINAPI ShowDoc2(int a, const char* b, DWORD c, DWORD d) { Record("showdoc %X %X %X %X", a, W(b), c, d); return 0x20B; }
int WINAPI FetchDoc(int a, const char* b, char* c, int d) { Record("fetchdoc %X %X %X %X", a, W(b), W(c), d); return 0x20C; }
int WINAPI GetLine(void* a, int b, char* c) { Record("line %X %X %X", W(a), b, W(c)); return 0x20D; }
int WINAPI AddUserMsg(void* a, const QvUserMsg* b) { Record("usermsg %X %X", W(a), W(b)); return 0x20E; }
int WINAPI GetFileInfo(int a, char* b, int c) { Record("fileinfo %X %X %X", a, W(b), c); return 0x20F; }
int WINAPI Execute(int a, int b, const char* c) { Record("execute %X %X %X", a, b, W(c)); return 0x210; }
int WINAPI GetProp(int a, const GUID* b, int c, void* d, int e) { Record("getprop %X %X %X %X %X", a, W(b), c, W(d), e); return 0x211; }
int WINAPI PutProp(int a, const GUID* b, int c, const void* d, int e) { Record("putprop %X %X %X %X %X", a, W(b), c, W(d), e); return 0x212; }
int WINAPI AddPropertyPage(void* a, const QvPropertyPage* b) { Record("page %X %X", W(a), W(b)); return 0x213; }

// Byte offsets of the callbacks in PLInitData: sixteen in a row from 32 to 92, then three from 104
// to 112. The jump skips the two words of zero2 at 96 and 100. The order is that of the block, not
// that of the wrappers.
const int kCallbackOffsets[19] = {32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 104, 108, 112};

// A block PLInit accepts, which each test then spoils in one place. The handles are made-up values
// that are only passed along and logged. Instance and module differ on purpose, so a mix-up of the
// two would show.
PLInitData GoodBlock() {
  PLInitData block;
  // Clears the words no line below sets: zero1, zero2 and zero3.
  memset(&block, 0, sizeof block);
  block.size = 120;
  block.plugin = (void*)0x7001;
  block.instance = (HINSTANCE)0x400000;
  block.mainWindow = (HWND)0x1234;
  block.hostVersion = 0x720;
  block.module = (HMODULE)0x10000000;
  block.enumPlugin = EnumPlugin;
  block.getWindowInfo = GetWindowInfo;
  block.getChannelInfo = GetChannelInfo;
  block.newWindow = NewWindow;
  block.getFreeValue = GetFreeValue;
  block.getAttr = GetAttr;
  block.registerScript = RegisterScript;
  block.scriptCommand = ScriptCommand;
  block.scriptCommand2 = ScriptCommand2;
  block.newMenu = NewMenu;
  block.showDoc2 = ShowDoc2;
  block.fetchDoc = FetchDoc;
  block.getLine = GetLine;
  block.addUserMsg = AddUserMsg;
  block.getFileInfo = GetFileInfo;
  block.execute = Execute;
  block.getProp = GetProp;
  block.putProp = PutProp;
  block.addPropertyPage = AddPropertyPage;
  return block;
}

// Entry points taking one to five words. WINAPI functions clear their own arguments from the stack
// in a 32-bit build, so the type used must have as many words as the export.
typedef int(WINAPI* Entry1)(DWORD);
typedef int(WINAPI* Entry2)(DWORD, DWORD);
typedef int(WINAPI* Entry3)(DWORD, DWORD, DWORD);
typedef int(WINAPI* Entry4)(DWORD, DWORD, DWORD, DWORD);
typedef int(WINAPI* Entry5)(DWORD, DWORD, DWORD, DWORD, DWORD);

// The plug-in, loaded afresh: the kit's state starts as at process attach.
class Kit : public ::testing::Test {
 protected:
  // A fatal assertion here ends the set-up and keeps the test body from running, so the tests can
  // use log and wrapper without checking them.
  void SetUp() override {
    module = LoadLibraryA("plugins_kitplugin.dll");
    ASSERT_NE(nullptr, module);
    log = (const char* (*)())GetProcAddress(module, "KitLog");
    wrapper = (int (*)(int, DWORD, DWORD, DWORD, DWORD, DWORD))GetProcAddress(module, "KitWrapper");
    ASSERT_TRUE(log && wrapper);
    // The plug-in's log starts empty with each load, but this string belongs to the test program
    // and has to be emptied by hand.
    Calls.clear();
  }
  void TearDown() override {
    // Unloading discards the kit's Initialised flag and Host record; without it the next test
    // would find PLGetInfo already closed. The check is needed because TearDown also runs after a
    // failed load.
    if (module) FreeLibrary(module);
  }
  FARPROC Export(const char* name) { return GetProcAddress(module, name); }
  // The pointers travel as words through the generic two-word type, so a test can also pass null
  // or a raw byte buffer as the record.
  int GetInfo(PLInfo* info, const char* host = "Tellarc") {
    return ((Entry2)Export("PLGetInfo"))(W(info), W(host));
  }
  int Init(const void* block) { return ((Entry1)Export("PLInit"))(W(block)); }
  // Copies the plug-in's buffer, so the result stays valid when the log is cleared or the library
  // unloaded.
  std::string Log() { return log(); }

  HMODULE module = nullptr;
  const char* (*log)() = nullptr;
  int (*wrapper)(int, DWORD, DWORD, DWORD, DWORD, DWORD) = nullptr;
};

// Sizes one below, one above and 0 must all be refused, since the kit compares for equality and
// not for a minimum.
TEST_F(Kit, InformationRecordMustBe32Bytes) {
  for (DWORD size : {31u, 33u, 0u}) {
    unsigned char record[64];
    // The buffer is twice the record's size and filled with a pattern, so a write by the kit in or
    // just behind the record would show in the comparison.
    memset(record, 0xCC, sizeof record);
    // Sets only the leading size word and leaves the pattern in the rest.
    memcpy(record, &size, 4);
    unsigned char before[64];
    memcpy(before, record, sizeof record);
    EXPECT_EQ(0, GetInfo((PLInfo*)record)) << size;
    EXPECT_EQ(0, memcmp(before, record, sizeof record)) << size;
  }
  EXPECT_EQ(0, GetInfo(nullptr));
  // The empty log proves that the four refused calls ended in the kit and did not reach the
  // handler.
  EXPECT_EQ("", Log());
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = 32;
  EXPECT_EQ(1, GetInfo(&info));
  EXPECT_STREQ("Kit test plug-in", info.name);
  EXPECT_EQ((DWORD)QV_PLUGIN_API, info.apiVersion);
  // The handler refuses another host; the kit passes that on.
  EXPECT_EQ(0, GetInfo(&info, "Other"));
  // The 20 is the record size 32 in hexadecimal. Both calls are logged, so the 0 for the second
  // host came from the handler, not from the kit.
  EXPECT_EQ("QvGetPluginInfo 20 Tellarc;QvGetPluginInfo 20 Other;", Log());
}

TEST_F(Kit, InitBlockOf119IsRefusedAndEndsTheInformationCalls) {
  PLInitData block = GoodBlock();
  // One byte short of the 120 that PLInit demands.
  block.size = 119;
  EXPECT_EQ(0, Init(&block));
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = 32;
  // The record itself is good, so only the refused init can be the reason for this 0. The empty
  // log below covers both handlers.
  EXPECT_EQ(0, GetInfo(&info));
  EXPECT_EQ("", Log());
}

TEST_F(Kit, GoodBlockStartsThePlugin) {
  PLInitData block = GoodBlock();
  EXPECT_EQ(0x103, Init(&block));
  // The first word is the block's instance, 400000, and not its module, 10000000; the version
  // 0x720 follows the window.
  EXPECT_EQ("QvInitPlugin 400000 1234 720;", Log());
  // The module word of the block is the plug-in's instance from now on.
  HINSTANCE (*instance)() = (HINSTANCE(*)())Export("KitInstance");
  EXPECT_EQ((HINSTANCE)0x10000000, instance());
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = 32;
  // A successful init closes the information call as well.
  EXPECT_EQ(0, GetInfo(&info));
}

TEST_F(Kit, OwnInstanceUntilInit) {
  HINSTANCE (*instance)() = (HINSTANCE(*)())Export("KitInstance");
  // The handle LoadLibrary returns is the module's base address, which is what the kit takes from
  // __ImageBase before any init.
  EXPECT_EQ((HINSTANCE)module, instance());
}

TEST_F(Kit, JunkInTheIgnoredWordsDoesNotMatter) {
  PLInitData block = GoodBlock();
  DWORD* words = (DWORD*)&block;
  // Offsets 20 and 24 are zero1, 96 and 100 zero2, and 116 zero3. Dividing by 4 turns the byte
  // offset into a word index: 96 is word 24.
  for (int offset : {20, 24, 96, 100, 116}) words[offset / 4] = 0xDEADBEEF;
  EXPECT_EQ(0x103, Init(&block));
}

// A null callback at any of the 19 offsets: refused before the handler.
class KitNullCallback : public Kit, public ::testing::WithParamInterface<int> {};

TEST_P(KitNullCallback, RefusesTheBlock) {
  // The parameter is a byte offset from the list above; clearing that one word leaves the other 18
  // callbacks in place.
  PLInitData block = GoodBlock();
  ((DWORD*)&block)[GetParam() / 4] = 0;
  EXPECT_EQ(0, Init(&block));
  // An empty log shows that QvInitPlugin was not called for the incomplete block.
  EXPECT_EQ("", Log());
  // The values stay as copied: the wrappers of the others still reach the
  // host, the missing one answers 0.
  EXPECT_EQ(GetParam() == 48 ? 0 : 0x205, wrapper(2, 5, 0, 0, 0, 0));
  // A refused init still counts as the one init: no information after it.
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = 32;
  EXPECT_EQ(0, GetInfo(&info));
  EXPECT_EQ("", Log());
}

// Makes a separate test for each of the 19 offsets, so a failure names the callback that was let
// through.
INSTANTIATE_TEST_SUITE_P(EachOffset, KitNullCallback, ::testing::ValuesIn(kCallbackOffsets));

// Each argument has its own value from 0x11 up, so swapped, lost or repeated arguments change the
// logged text. The answer is compared too, because the kit must hand back the handler's result.
// PLInit is not called: forwarding does not depend on it.
TEST_F(Kit, EntryPointsForwardTheirArgumentsUnchanged) {
  struct Case {
    const char* name;
    int ordinal;
    int words;
    const char* logged;
    int answer;
  } cases[] = {
      {"PLDone", 4, 1, "QvDonePlugin 11", 0x104},
      {"PLNotify", 5, 4, "QvNotifyPlugin 11 12 13 14", 0x105},
      {"PLUserWindowProc", 6, 1, "QvPluginWindowProc 11", 0x106},
      {"PLHasReceived", 7, 3, "QvHasReceived 11 12 13", 0x107},
      {"PLErrorReceived", 8, 5, "QvErrorReceived 11 12 13 14 15", 0x108},
      {"PLWillSend", 9, 3, "QvWillSend 11 12 13", 0x109},
      {"PLLineAttr2", 10, 4, "QvLineAttr2 11 12 13 14", 0x10A},
      {"PLDdeRequest", 11, 3, "QvDdeRequest 11 12 13", 0x10B},
      {"PLDdeExecute", 12, 3, "QvDdeExecute 11 12 13", 0x10C},
      {"PLScriptEvent", 13, 2, "QvScriptEvent 11 12", 0x10D},
      {"PLScriptSend", 14, 3, "QvScriptSend 11 12 13", 0x10E},
      {"PLScriptCheck", 15, 1, "QvScriptCheck 11", 0x10F},
      {"PLScriptReceived", 16, 3, "QvScriptReceived 11 12 13", 0x110},
      {"PLScriptLabel", 17, 4, "QvScriptLabel 11 12 13 14", 0x111},
      {"PLScriptBreakPoint", 18, 2, "QvScriptBreakPoint 11 12", 0x112},
      {"PLScriptHelp", 19, 1, "QvScriptHelp 11", 0x113},
      {"PLCanAddPropertyPage", 20, 2, "QvCanAddPropertyPage 11 12", 0x114},
  };
  // The host may bind by ordinal as well as by name, so both must lead to the same address. These
  // two are checked apart because their handlers are not called with plain words in the loop.
  EXPECT_EQ(Export("PLGetInfo"), GetProcAddress(module, MAKEINTRESOURCEA(2)));
  EXPECT_EQ(Export("PLInit"), GetProcAddress(module, MAKEINTRESOURCEA(3)));
  for (const Case& c : cases) {
    FARPROC entry = Export(c.name);
    ASSERT_NE(nullptr, entry) << c.name;
    EXPECT_EQ(entry, GetProcAddress(module, MAKEINTRESOURCEA(c.ordinal))) << c.name;
    ((void (*)())GetProcAddress(module, "KitClearLog"))();
    // Stays 0 if no case matches the word count, which then fails the comparison, as no expected
    // answer is 0.
    int answer = 0;
    switch (c.words) {
      case 1: answer = ((Entry1)entry)(0x11); break;
      case 2: answer = ((Entry2)entry)(0x11, 0x12); break;
      case 3: answer = ((Entry3)entry)(0x11, 0x12, 0x13); break;
      case 4: answer = ((Entry4)entry)(0x11, 0x12, 0x13, 0x14); break;
      case 5: answer = ((Entry5)entry)(0x11, 0x12, 0x13, 0x14, 0x15); break;
    }
    EXPECT_EQ(c.answer, answer) << c.name;
    EXPECT_EQ(std::string(c.logged) + ";", Log()) << c.name;
  }
}

// The wrappers get 1, 2, 3, 4 and 5, so the expected text shows where each argument lands. A
// leading 7001 is the block's plug-in handle, added by the kit. In case 7 the null object and the
// closing 0 are the kit's own as well.
TEST_F(Kit, WrappersReachTheirCallbacks) {
  PLInitData block = GoodBlock();
  // Fatal, because without the callbacks from this block every wrapper would answer 0 and each
  // case below would fail.
  ASSERT_EQ(0x103, Init(&block));
  struct Case {
    int which;
    const char* called;
    int answer;
  } cases[] = {
      {0, "enum 1 2", 0x201},
      {1, "newwindow 7001 1", 0x204},
      {2, "freevalue 7001 1", 0x205},
      {3, "windowinfo 1 2", 0x202},
      {4, "channelinfo 1 2", 0x203},
      {5, "attr 1 2", 0x206},
      {6, "register 7001 1 2 1", 0x207},
      {7, "register 7001 1 0 0", 0x207},
      {8, "command 7001 1 2 3 4", 0x208},
      {9, "command2 7001 1 2 3 4", 0x209},
      {10, "menu 1", 0x20A},
      {11, "showdoc 1 2 3 4", 0x20B},
      {12, "fetchdoc 1 2 3 4", 0x20C},
      {13, "line 1 2 3", 0x20D},
      {14, "usermsg 1 2", 0x20E},
      {15, "fileinfo 1 2 3", 0x20F},
      {16, "execute 1 2 3", 0x210},
      {17, "page 1 2", 0x213},
      {18, "getprop 1 2 3 4 5", 0x211},
      {19, "putprop 1 2 3 4 5", 0x212},
  };
  for (const Case& c : cases) {
    // Emptied for each case so the comparison also catches a wrapper that calls the host twice.
    Calls.clear();
    EXPECT_EQ(c.answer, wrapper(c.which, 1, 2, 3, 4, 5)) << c.which;
    EXPECT_EQ(std::string(c.called) + ";", Calls) << c.which;
  }
  // The script plug-in's question for the channel count: the host handle
  // first.
  Calls.clear();
  wrapper(2, 5, 0, 0, 0, 0);
  EXPECT_EQ("freevalue 7001 5;", Calls);
}

// Reads the version resource from the library's file on disk, found through its loaded module.
TEST_F(Kit, VersionResourceCarriesTheTag) {
  char path[MAX_PATH];
  ASSERT_TRUE(GetModuleFileNameA(module, path, sizeof path));
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  // A size of 0 means the file has no version resource, and nothing after this could work.
  ASSERT_NE(0u, size);
  std::string data(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, &data[0]));
  char* value = nullptr;
  UINT length = 0;
  // The eight digits in the path are the language and code page of the string table, so the
  // resource must be built with exactly these. On success value points into data and is valid only
  // as long as data is.
  ASSERT_TRUE(VerQueryValueA(&data[0], "\\StringFileInfo\\040904E4\\InternalName", (void**)&value, &length));
  EXPECT_STREQ("QV500PLUGIN", value);
}

}  // namespace
