// The document browser driver loaded by the browser library, talking DDE to
// the browser stand-in in a separate process: the library and search
// commands, the book it starts with, and starting the browser program with
// a request kept until the browser registers. What the driver sent is read
// from the stand-in's log.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "viewertest.h"

namespace {

const char Window[] = "ZYL_MDIFRAME";
const char Program[] = "nodeshelf.exe";
const char ToolsKey[] = "Software\\Norvalis\\Tellarc Tools";
const char BookKey[] = "Software\\Norvalis\\Tellarc Tools\\Nodeshelf\\DefaultBook";
const GUID BookProperty = {0x45E70C94, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

void SetInstalledPath(const char* path) {
  WritePrivateProfileStringA("GENERICNODESHELF3_0", "InstalledPath", path, "zylconf.ini");
}

void SetDefaultBook(const char* book) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, BookKey);
  if (!book) return;
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, BookKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                           nullptr));
  RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)book, (DWORD)strlen(book) + 1);
  RegCloseKey(key);
}

std::string DefaultBook() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BookKey, 0, KEY_READ, &key)) return "(none)";
  char value[256] = "";
  DWORD size = sizeof value - 1;
  RegQueryValueExA(key, nullptr, nullptr, nullptr, (BYTE*)value, &size);
  RegCloseKey(key);
  return value;
}

class Nodeshelf : public ViewerDriver {
 protected:
  void SetUp() override {
    ViewerDriver::SetUp();
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, ToolsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                             nullptr));
    RegCloseKey(key);
    SetDefaultBook(nullptr);
    SetInstalledPath(nullptr);
    SetViewerEnvironment(nullptr);
  }
  void TearDown() override {
    CloseViewers(Window);
    SetDefaultBook(nullptr);
    SetInstalledPath(nullptr);
    ViewerDriver::TearDown();
  }
  bool StartBrowser() { return StartViewer(Program, Window, log, true, "NODESHELFtext", "NODESHELFtopic"); }
  TViewerLog log;
};

TEST_F(Nodeshelf, LibraryAndSearchCommands) {
  ASSERT_TRUE(StartBrowser());
  TChannel c("nodeshelf.brs");
  NCSetProp(c.channel, &BookProperty, 0, "Lib A", 6);
  ASSERT_EQ(1, c.Start());
  BrowserInfoSummary summary = {sizeof summary};
  ASSERT_EQ(1, Library().GetInfo(c.channel, &summary));
  EXPECT_STREQ("Nodeshelf", summary.name);
  EXPECT_EQ(0x20F00u, summary.flags);
  // Starting on a running browser selects the channel's library.
  ASSERT_TRUE(log.WaitFor("exec [library(Lib A)]")) << log.Text();
  struct Row {
    const char* what;
    const char* book;
    const char* word;
    const char* fault;
    DWORD category;
    const char* sent;
  } rows[] = {
      {"category 7", "Lib B", "ALLIP", nullptr, 7, "[library(Lib B)][search({ALLIP&82-*;T})]"},
      {"no book: the channel's", nullptr, "ALLIP", nullptr, 7, "[library(Lib A)][search({ALLIP&82-*;T})]"},
      {"category 13 leaves the fault code out", "Lib B", "ALLIP", "F12", 13, "[library(Lib B)][search({ALLIP;A})]"},
      {"a fault code", "Lib B", "ALLIP", "F12", 8, "[library(Lib B)][search({ALLIP&F12&83-*;A})]"},
      {"category 14", "Lib B", "ALLIP", nullptr, 14, "[library(Lib B)][search({ALLIP&80-*;C})]"},
      {"category 10", "Lib B", "ALLIP", nullptr, 10, "[library(Lib B)][search({ALLIP&2/155 18-*;T})]"},
      {"a category without suffix", "Lib B", "ALLIP", nullptr, 12, "[library(Lib B)][search({ALLIP;T})]"},
      {"no search word", "Lib B", "", nullptr, 7, "[library(Lib B)]"},
  };
  for (const Row& row : rows) {
    size_t sent = log.With("exec ").size();
    BrowserRequestRecord request = {sizeof request, 0, row.book, row.word, row.fault, nullptr, row.category};
    EXPECT_EQ(1, Library().Request(c.channel, &request, 0)) << row.what;
    ASSERT_TRUE(log.WaitForCount("exec ", sent + 1)) << row.what;
    EXPECT_EQ(std::string("exec ") + row.sent, log.With("exec ").back()) << row.what;
  }
  // Values that would end a command are refused, and nothing is sent.
  struct Refused {
    const char* book;
    const char* word;
    const char* fault;
  } refused[] = {{"Lib)", "ALLIP", nullptr}, {nullptr, "AL]LIP", nullptr}, {nullptr, "ALLIP", "F\"12"}};
  size_t sent = log.With("exec ").size();
  for (const Refused& row : refused) {
    BrowserRequestRecord request = {sizeof request, 0, row.book, row.word, row.fault, nullptr, 7};
    EXPECT_EQ(0, Library().Request(c.channel, &request, 0)) << row.word;
    EXPECT_EQ(8u, c.Error()) << row.word;
  }
  Pump(300);
  EXPECT_EQ(sent, log.With("exec ").size()) << log.Text();
}

TEST_F(Nodeshelf, TheBookItStartsWithAndKeeps) {
  ASSERT_TRUE(StartBrowser());
  struct Row {
    const char* what;
    const char* property;
    const char* registry;
    const char* book;
  } rows[] = {
      {"nothing stored", nullptr, nullptr, "CD-ROM"},
      {"the machine's default", nullptr, "Reg Lib", "Reg Lib"},
      {"the channel's book first", "Own Lib", "Reg Lib", "Own Lib"},
  };
  for (const Row& row : rows) {
    SetDefaultBook(row.registry);
    size_t sent = log.With("exec ").size();
    TChannel c("nodeshelf.brs");
    if (row.property) NCSetProp(c.channel, &BookProperty, 0, row.property, lstrlenA(row.property) + 1);
    ASSERT_EQ(1, c.Start()) << row.what;
    ASSERT_TRUE(log.WaitForCount("exec ", sent + 1)) << row.what;
    EXPECT_EQ(std::string("exec [library(") + row.book + ")]", log.With("exec ").back()) << row.what;
    Library().ShutDown(c.channel);
    // Kept in the channel and as the machine's default.
    char kept[256] = "";
    NCGetProp(c.channel, &BookProperty, 0, kept, sizeof kept);
    EXPECT_STREQ(row.book, kept) << row.what;
    EXPECT_EQ(row.book, DefaultBook()) << row.what;
  }
}

// The browser ends while this thread is busy, so that its notices are read
// only once it is gone; the next browser, started by the test or by the
// request, is the one the channel reaches.
TEST_F(Nodeshelf, ABrowserThatEndedUnseenIsFollowedByTheNext) {
  SetInstalledPath(ViewerFolder().c_str());
  for (bool startedHere : {true, false}) {
    ASSERT_TRUE(StartBrowser());
    TChannel c("nodeshelf.brs");
    NCSetProp(c.channel, &BookProperty, 0, "Lib A", 6);
    ASSERT_EQ(1, c.Start());
    ASSERT_TRUE(log.WaitFor("exec [library(Lib A)]")) << log.Text();
    ASSERT_TRUE(EndViewerUnseen(Window));
    if (startedHere) ASSERT_TRUE(StartBrowser());
    size_t sent = log.With("exec ").size(), starts = log.With("start ").size();
    BrowserRequestRecord request = {sizeof request, 0, "Lib B", "ALLIP", nullptr, nullptr, 7};
    EXPECT_EQ(1, Library().Request(c.channel, &request, startedHere ? 0 : 30000)) << startedHere;
    ASSERT_TRUE(log.WaitForCount("exec ", sent + 1)) << startedHere << "\n" << log.Text();
    EXPECT_EQ("exec [library(Lib B)][search({ALLIP&82-*;T})]", log.With("exec ").back()) << startedHere;
    EXPECT_EQ(starts + (startedHere ? 0 : 1), log.With("start ").size()) << startedHere;
    CloseViewers(Window);
  }
}

TEST_F(Nodeshelf, StartingTheBrowser) {
  SetViewerEnvironment(nullptr, nullptr, "1500");
  TChannel c("nodeshelf.brs");
  NCSetProp(c.channel, &BookProperty, 0, "Lib A", 6);
  // No installation path: nothing to start.
  ASSERT_EQ(1, c.Start());
  EXPECT_EQ(4u, c.Error());
  SetInstalledPath("C:\\nowhere");
  EXPECT_EQ(0, Library().Activate(c.channel, 0));
  EXPECT_EQ(4u, c.Error());
  EXPECT_EQ(0, Library().Activate(c.channel, 2)) << "type 2 never starts it";
  EXPECT_EQ(4u, c.Error());
  // A request made before the browser registers waits for it.
  SetInstalledPath(ViewerFolder().c_str());
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP", nullptr, nullptr, 7};
  EXPECT_EQ(1, Library().Request(c.channel, &request, 30000)) << c.Error() << "\n" << log.Text();
  std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), 2u) << log.Text();
  EXPECT_EQ("start ", lines[0]) << "no command line";
  EXPECT_EQ("folder " + ViewerFolder(), lines[1]) << "the installation folder as the working one";
  // Sent without waiting for the browser's answer.
  ASSERT_TRUE(log.WaitForCount("exec ", 1)) << log.Text();
  EXPECT_EQ((std::vector<std::string>{"exec [library(Lib A)][search({ALLIP&82-*;T})]"}), log.With("exec "));
  CloseViewers(Window);
  log.Clear();
  // Activation type 3 as a channel starts: the browser started, and the
  // channel's library selected once it registers.
  TChannel other("nodeshelf.brs");
  NCSetProp(other.channel, &BookProperty, 0, "Lib C", 6);
  ASSERT_EQ(1, other.Start());
  EXPECT_EQ(0u, other.Error());
  ASSERT_TRUE(log.WaitFor("exec [library(Lib C)]")) << log.Text();
  EXPECT_EQ(1u, log.With("start ").size());
}

}  // namespace
