// Attaching a channel: the exports and their ordinals, loading the driver
// the protocol property names, the start-up block the driver receives,
// and detaching.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lhtest.h"

namespace {

// Checks how a channel is attached to a protocol driver and detached again, by calling the COMM
// exports on real driver files and comparing the outcome. A TTestChannel carries the protocol
// choice, COMMStartUp loads the driver it names, and the tests then read the error through
// ErrorOf, the calls the driver logged through Journal, and the block it was handed through View.
// Where a test must prove that a driver was unloaded, it mostly starts a copy under a name of its
// own, so that no other user of the driver keeps that module in the process. An error has to be
// read before the next COMM call on the channel, which may replace it.
struct TExport {
  int ordinal;
  const char* name;
};

// The numbers have gaps: 14 and 15 are absent, and so are 1 and 24 at either end. The test below
// expects those four to resolve to nothing, so an entry added here under one of them also has to
// leave that list.
const TExport kExports[] = {
    {2, "COMMStartUp"},        {3, "COMMShutdown"},         {4, "COMMOpen"},
    {5, "COMMClose"},          {6, "COMMInfo"},             {7, "COMMMode"},
    {8, "COMMError"},          {9, "COMMState"},            {10, "COMMWrite"},
    {11, "COMMRead"},          {12, "COMMSetupConnection"}, {13, "COMMHangupConnection"},
    {16, "COMMAPICanAddPropertyPage"}, {17, "COMMConfigInfo"}, {18, "COMMInitialisation"},
    {19, "COMMFinale"},        {20, "COMMOpenAsynchronous"}, {21, "COMMAbortOpen"},
    {22, "COMMOpenFinished"},  {23, "COMMRequest"},
};

}  // namespace

TEST(Exports, EveryEntryUnderItsOrdinalAndUndecoratedName) {
  HMODULE module = GetModuleHandleA("linkhub.dll");
  ASSERT_TRUE(module != 0);
  for (const TExport& entry : kExports) {
    FARPROC byName = GetProcAddress(module, entry.name);
    // Tested before the comparison below, because a missing name and a missing ordinal would both
    // give null and compare as equal.
    EXPECT_TRUE(byName != 0) << entry.name;
    EXPECT_EQ(byName, GetProcAddress(module, MAKEINTRESOURCEA(entry.ordinal))) << entry.name;
  }
  for (int unused : {1, 14, 15, 24})
    EXPECT_TRUE(GetProcAddress(module, MAKEINTRESOURCEA(unused)) == 0) << "ordinal " << unused;
  // The import library reaches the same functions.
  EXPECT_EQ((FARPROC)COMMStartUp, GetProcAddress(module, "COMMStartUp"));
  EXPECT_EQ((FARPROC)COMMError, GetProcAddress(module, "COMMError"));
}

// Each call leaves out one of the two arguments, so neither a channel alone nor a window alone is
// enough.
TEST(Exports, PageProviderNeedsAChannelAndASheet) {
  TTestChannel channel(Protocol("lhfake.prt"));
  ASSERT_TRUE(channel.Handle() != 0);
  EXPECT_EQ(0, COMMAPICanAddPropertyPage(channel, 0));
  EXPECT_EQ(0, COMMAPICanAddPropertyPage(0, GetDesktopWindow()));
}

// A file beside linkhub that is no library, and a folder with a driver's name.
class StartUpFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    char stem[64];
    snprintf(stem, sizeof stem, "lh%lu", GetCurrentProcessId());
    // Both names are set before anything can fail. TearDown runs even when an assertion here stops
    // SetUp, and with an empty name it would act on the bin folder's own path. The process id in
    // the stem keeps two runs at the same time apart.
    garbage = std::string(stem) + "garbage.prt";
    folder = std::string(stem) + "folder.prt";
    FILE* file = fopen((BinFolder() + garbage).c_str(), "wb");
    ASSERT_TRUE(file != 0);
    fputs("not a library at all", file);
    fclose(file);
    ASSERT_TRUE(CreateDirectoryA((BinFolder() + folder).c_str(), 0));
  }
  void TearDown() override {
    DeleteFileA((BinFolder() + garbage).c_str());
    RemoveDirectoryA((BinFolder() + folder).c_str());
  }
  std::string garbage, folder;
};

// The codes separate three stages: 17 when the property gives no usable choice, 12 when nothing
// could be loaded under the name, 14 when the file is there but does not serve as a driver. So the
// garbage file gives 14, while the folder and the full path give 12.
TEST_F(StartUpFailures, EachReasonGivesItsError) {
  std::string fullPath = BinFolder() + "lhfake.prt";
  TDriverCopy fake("lhfake.prt", "fake"), noSetup("lhnosetup.prt", "nosetup");
  ASSERT_TRUE(fake.Copied() && noSetup.Copied());
  struct Row {
    const char* what;
    TProtocolChoice protocol;
    int code;
    const char* text;
    int severity;
    const char* module;  // must not stay loaded: a copy made for the test
  } rows[] = {
      {"no protocol property", {0, 0, 0}, 17, "No communication protocol selected", 2, 0},
      {"empty file name", Protocol(""), 17, "No communication protocol selected", 2, 0},
      {"short property", {fake.Name(), 0, 260}, 17, "No communication protocol selected", 2, fake.Name()},
      {"missing file", Protocol("lhmissing.prt"), 12, "The communication protocol driver could not be loaded", 2, 0},
      {"folder", Protocol(folder.c_str()), 12, "The communication protocol driver could not be loaded", 2, 0},
      {"path outside", Protocol(fullPath.c_str()), 12, "The communication protocol driver could not be loaded", 2, 0},
      {"not a library", Protocol(garbage.c_str()), 14, "The communication protocol driver is invalid", 2, 0},
      {"no PROTOCOLInfo", Protocol("lhnotdriver.prt"), 14, "The communication protocol driver is invalid", 2,
       "lhnotdriver.prt"},
      {"no PROTOCOLSetupConnection", Protocol(noSetup.Name()), 14, "The communication protocol driver is invalid", 2,
       noSetup.Name()},
      {"protocol the driver refuses", Protocol(fake.Name(), 2), 14, "The communication protocol driver is invalid", 2,
       fake.Name()},
  };
  TEventWindow events;
  for (const Row& row : rows) {
    // A fresh channel for each row, so no error or attachment carries over from the row before.
    TTestChannel channel(row.protocol);
    ASSERT_TRUE(channel.Handle() != 0) << row.what;
    EXPECT_EQ(0, COMMStartUp(channel, 1, events)) << row.what;
    TCommError error = ErrorOf(channel);
    EXPECT_EQ(row.code, error.code) << row.what;
    EXPECT_EQ(row.text, error.text) << row.what;
    EXPECT_EQ(row.severity, error.severity) << row.what;
    if (row.module) {
      // Asked while the channel still exists, so it is COMMStartUp itself that must have released
      // the module, not the end of the channel.
      EXPECT_TRUE(GetModuleHandleA(row.module) == 0) << row.what;
    }
    // Nothing stays attached.
    EXPECT_EQ(0, COMMOpen(channel, "x")) << row.what;
    // The failed open has replaced the row's own code with 11, which is why that code was read
    // first.
    EXPECT_EQ(11, ErrorOf(channel).code) << row.what;
    EXPECT_EQ(0, COMMShutdown(channel)) << row.what;
    // Even the drivers that were loaded logged no start-up: these failures come before the
    // driver's own start-up has logged anything.
    EXPECT_EQ("", channel.Journal()) << row.what;
  }
}

TEST(StartUp, DriverThatRefusesLeavesOnlyItsClass) {
  TDriverCopy fake("lhfake.prt", "refusing");
  ASSERT_TRUE(fake.Copied());
  TEventWindow events;
  // The macro has to be a string literal, since it is joined to the text before it at compile
  // time.
  TTestChannel channel(Protocol(fake.Name()), "fake.port=\"1\"," LHFAKE_STARTUP_FAIL);
  ASSERT_TRUE(channel.Handle() != 0);
  EXPECT_EQ(0, COMMStartUp(channel, 1, events));
  // The driver was loaded and asked before it refused, unlike in the rows above, and is unloaded
  // all the same.
  EXPECT_EQ("startup-refused;", channel.Journal());
  EXPECT_FALSE(fake.Loaded());
  // Class 3 without a driver to ask: code 0 and the buffer as it was.
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(0, error.code);
  EXPECT_EQ("<untouched>", error.text);
  EXPECT_EQ(4, error.severity);
  EXPECT_EQ(0, COMMShutdown(channel));
}

TEST(StartUp, NullChannelLeavesTheErrorAlone) {
  TTestChannel channel(Protocol("lhmissing.prt"));
  ASSERT_TRUE(channel.Handle() != 0);
  EXPECT_EQ(0, COMMStartUp(channel, 1, 0));
  EXPECT_EQ(12, ErrorOf(channel).code);
  // Fails like the call before it but must not record anything: the 12 set by the missing driver
  // is still read afterwards.
  EXPECT_EQ(0, COMMStartUp(0, 1, 0));
  EXPECT_EQ(12, ErrorOf(channel).code);
}

TEST(StartUp, BlockAsTheDriverSeesIt) {
  // A message-only window is enough, as only its handle is compared.
  HWND appWindow = CreateWindowExA(0, "STATIC", "app", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, 0);
  ASSERT_TRUE(appWindow != 0);
  char appText[] = "LH test program";
  ASSERT_EQ(1, COMMInitialisation(appWindow, appText, 0));
  strcpy(appText, "changed");  // linkhub keeps a copy

  TEventWindow events;
  TTestChannel channel(Protocol("lhfake.prt", 1), 0, "viewed");
  ASSERT_TRUE(channel.Handle() != 0);
  ASSERT_EQ(1, COMMStartUp(channel, 7, events));
  TFakeStartUpView view;
  ASSERT_TRUE(channel.View(view));
  // The view holds the bytes of the block as the driver got them at its start, so later changes to
  // the record do not show here. Pointers in it are compared as values or tested for null; the
  // texts behind them are checked through the view's own members.
  const CommChannelRecord* block = reinterpret_cast<const CommChannelRecord*>(view.block);
  HMODULE naming = GetModuleHandleA("cfgvault.dll");
  EXPECT_EQ(84u, block->size);
  EXPECT_EQ(appWindow, block->appWindow);
  EXPECT_TRUE(block->appText != 0);
  EXPECT_STREQ("LH test program", view.appText);
  EXPECT_EQ(1u, block->protocolNumber);
  EXPECT_EQ(7u, block->callerValue);
  EXPECT_TRUE(block->info == 0);
  EXPECT_TRUE(block->driverModule == 0) << "stored once the driver has started";
  EXPECT_EQ(channel.Handle(), block->channel);
  // Compared by address: the driver is handed the naming module's own exports, not wrappers around
  // them.
  EXPECT_EQ((FARPROC)block->getProp, GetProcAddress(naming, "NCGetProp"));
  EXPECT_EQ((FARPROC)block->setProp, GetProcAddress(naming, "NCSetProp"));
  EXPECT_EQ(0u, block->reserved40);
  // The block states a size of 84, so an address 148 bytes past the start of the record lies
  // beyond that part. The comparison is made on the low 32 bits.
  EXPECT_EQ(view.record + 148, (DWORD)(UINT_PTR)block->infoRecord);
  EXPECT_EQ(40u, view.infoSize);
  EXPECT_EQ(0u, block->openFlag);
  EXPECT_EQ(0u, block->inServer);
  EXPECT_EQ(0u, block->errorClass);
  EXPECT_EQ(events.Handle(), block->eventWindow);
  EXPECT_EQ(0u, block->reserved80);
  // Both property functions worked for the driver.
  EXPECT_STREQ("viewed", view.channelName);
  EXPECT_EQ("startup(1);", channel.Journal());
  // After the start-up the record holds the driver's module and entries.
  CommChannelRecord* record = channel.Record();
  // Read from the live record, not from the view: the same member was still null while the driver
  // started.
  EXPECT_EQ(GetModuleHandleA("lhfake.prt"), record->driverModule);
  EXPECT_EQ((FARPROC)record->pRead, GetProcAddress(record->driverModule, "PROTOCOLRead"));
  EXPECT_EQ((FARPROC)record->pRequest, GetProcAddress(record->driverModule, "PROTOCOLRequest"));
  EXPECT_STREQ("Fake protocol B", record->protocolInfo.name);
  EXPECT_EQ(1, COMMShutdown(channel));
  EXPECT_EQ(1, COMMFinale(0));

  // Without a text the block carries none.
  ASSERT_EQ(1, COMMInitialisation(0, "", 0));
  // The empty text given to COMMInitialisation must reach the driver as a null pointer, not as a
  // pointer to an empty string.
  TTestChannel second(Protocol("lhfake.prt"));
  ASSERT_EQ(1, COMMStartUp(second, 8, 0));
  ASSERT_TRUE(second.View(view));
  block = reinterpret_cast<const CommChannelRecord*>(view.block);
  EXPECT_TRUE(block->appWindow == 0);
  EXPECT_TRUE(block->appText == 0);
  EXPECT_EQ(0u, block->protocolNumber);
  EXPECT_TRUE(block->eventWindow == 0);
  EXPECT_EQ(1, COMMShutdown(second));
  EXPECT_EQ(1, COMMFinale(0));
  DestroyWindow(appWindow);
}

TEST(Shutdown, DetachesAndUnloadsTheDriver) {
  TDriverCopy fake("lhfake.prt", "detached");
  ASSERT_TRUE(fake.Copied());
  TEventWindow events;
  TTestChannel channel(Protocol(fake.Name()));
  ASSERT_TRUE(channel.Handle() != 0);
  ASSERT_EQ(1, COMMStartUp(channel, 1, events));
  EXPECT_TRUE(fake.Loaded());
  ASSERT_EQ(1, COMMOpen(channel, "peer"));
  // Shutting down does not close: the caller closes first.
  EXPECT_EQ(1, COMMShutdown(channel));
  // The test never asks for the configuration; linkhub does so itself, with room for 2048 bytes.
  // No close entry appears, although the channel was still open.
  EXPECT_EQ("startup(0);open(peer);config(2048);shutdown;", channel.Journal());
  EXPECT_EQ(0, ErrorOf(channel).code);
  EXPECT_FALSE(fake.Loaded());

  // The calls run while the array is filled, in the order written, so the error read after the
  // loop is the one COMMClose left.
  struct Row {
    const char* what;
    int result;
  } rows[] = {
      {"shutdown", COMMShutdown(channel)},
      {"open", COMMOpen(channel, "again")},
      {"write", COMMWrite(channel, "x", 1)},
      {"state", COMMState(channel)},
      {"close", COMMClose(channel, 1)},
  };
  for (const Row& row : rows) EXPECT_EQ(0, row.result) << row.what;
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(11, error.code);
  EXPECT_EQ("Internal error: invalid channel identifier", error.text);
  // The journal is the same as before the five calls, so none of them reached the driver.
  EXPECT_EQ("startup(0);open(peer);config(2048);shutdown;", channel.Journal());
}

TEST(Shutdown, ChannelNeverAttached) {
  TTestChannel channel(Protocol("lhfake.prt"));
  ASSERT_TRUE(channel.Handle() != 0);
  // An existing channel with a valid protocol choice is not enough: without a start-up, shutting
  // down fails with 11.
  EXPECT_EQ(0, COMMShutdown(channel));
  EXPECT_EQ(11, ErrorOf(channel).code);
  EXPECT_EQ(0, COMMShutdown(0));
}
