// The driver framework seen through its exported entry points, with a
// channel class of the test's own behind them.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "prtbase.h"

namespace {

// What the last forwarded call brought.
struct TCall {
  // Empty after a reset, which is how a test sees that no channel object was reached.
  std::string name;
  int a = 0, b = 0;
  const void* pointer = 0;
};
// Each noted call overwrites the one before, so a test must look at it before making another call
// that the channel notes, PROTOCOLError included.
TCall gLastCall;
// Counts the channel objects that exist: the constructor adds one and the destructor takes one
// away. A test that expects 0 proves that the framework deleted what it created.
int gLive = 0;
// What Init returns; 0 makes a start-up fail after the object has already been created.
int gInitResult = 1;
bool gCreateFails = false;
int gPagesAdded = 0;

// Stands in for a real driver. Its operations do no work: they note their arguments and return a
// number of their own, 7 for Shutdown and 11 to 15 for the others, so an entry point that forwards
// to the wrong operation shows in the result as well as in the noted name.
class TTestChannel : public TBaseChannel {
 public:
  TTestChannel() { ++gLive; }
  ~TTestChannel() override { --gLive; }

  int Error(int* severity, char* text, int length) override {
    Note("Error", length, 0, text);
    if (severity) *severity = 4;
    // Returns the stored error unchanged, which lets a test read through PROTOCOLError what the
    // framework's default operations left in LastError.
    return LastError;
  }
  int Init(CommChannelRecord* record) override {
    // The base class runs first, so the record is taken over even when the test then makes the
    // start-up fail.
    TBaseChannel::Init(record);
    return gInitResult;
  }
  // The comma operator runs Note, which returns nothing, and then yields the number as the result.
  // The operations below use the same form.
  int Shutdown(CommChannelRecord* record) override { return Note("Shutdown", 0, 0, record), 7; }
  int Open(const char* text) override { return Note("Open", 0, 0, text), 11; }
  int Close(int force) override { return Note("Close", force), 12; }
  int ConfigInfo(char* text, int length) override { return Note("ConfigInfo", length, 0, text), 13; }
  int Read(void* buffer, int length) override { return Note("Read", length, 0, buffer), 14; }
  int Write(const void* data, int length) override { return Note("Write", length, 0, data), 15; }

 private:
  void Note(const char* name, int a, int b = 0, const void* pointer = 0) {
    gLastCall.name = name;
    gLastCall.a = a;
    gLastCall.b = b;
    gLastCall.pointer = pointer;
  }
};

// A null result plays a factory that could not make a channel. The framework gets no object to
// initialise or delete in that case.
TBaseChannel* CreateTestChannel() { return gCreateFails ? 0 : new TTestChannel; }

int WINAPI AddPage(CommChannelRecord*, ProtocolPageRecord*) { return 1; }

// Only the counter matters to the tests. The null arguments are harmless because AddPage ignores
// both and returns 1.
void AddTestPages(CommChannelRecord*, PROTOCOLADDPAGEPROC addPage) {
  ++gPagesAdded;
  addPage(0, 0);
}

// Properties of the test: one map for every channel handle.
std::map<std::string, std::string> gProps;

// Builds the key from the channel handle, the first two fields of the GUID and the index; index 3
// of the GUID used below ends in "/11112222-3333/3". GUIDs that differ only in their later fields
// share a key, so a test that uses several must vary one of the first two.
std::string PropKey(void* channel, const GUID* guid, unsigned index) {
  char key[96];
  snprintf(key, sizeof key, "%p/%08lX-%04X/%u", channel, guid->Data1, guid->Data2, index);
  return key;
}

unsigned WINAPI TestGetProp(void* channel, const GUID* guid, unsigned index, void* buffer, unsigned size) {
  auto it = gProps.find(PropKey(channel, guid, index));
  if (it == gProps.end()) return 0;
  // A null buffer asks for the size alone, so a caller can learn how much room it needs before it
  // reads.
  if (!buffer) return (unsigned)it->second.size();
  // At most the caller's size is copied, and the return value is the number of bytes copied, not
  // the number stored: a 4-byte property read into 2 bytes gives 2.
  unsigned n = size < it->second.size() ? size : (unsigned)it->second.size();
  memcpy(buffer, it->second.data(), n);
  return n;
}

int WINAPI TestSetProp(void* channel, const GUID* guid, unsigned index, const void* data, unsigned size) {
  // Setting no data removes the property. An empty value is therefore never stored, and reading it
  // gives 0 just like a property that was never set.
  if (!data || !size)
    gProps.erase(PropKey(channel, guid, index));
  else
    gProps[PropKey(channel, guid, index)] = std::string((const char*)data, size);
  return 1;
}

class FrameworkTest : public ::testing::Test {
 protected:
  // Runs before each test and undoes the failure switches and properties an earlier one left. The
  // last call and the page counter are not reset here, so tests that depend on them clear them
  // themselves.
  void SetUp() override {
    gInitResult = 1;
    gCreateFails = false;
    gProps.clear();
    // Zeroing also clears the driver object, which TearDown takes as the sign that there is
    // nothing to shut down.
    memset(&record, 0, sizeof record);
    record.size = 84;
    // The record's own address serves as the channel handle: it is not null, and tests can
    // recognise it in property keys and in posted events.
    record.channel = &record;
    record.getProp = TestGetProp;
    record.setProp = TestSetProp;
  }
  void TearDown() override {
    // A driver object that is still set is taken to be alive. A test that shuts the channel down
    // itself, or puts a made-up pointer there, must clear the field before it ends.
    if (record.driverObject) PROTOCOLShutdown(&record);
  }
  TBaseChannel* Object() { return static_cast<TBaseChannel*>(record.driverObject); }

  CommChannelRecord record;
};

}  // namespace

// The framework's entry points take the driver's details and its factory from here. The
// information test expects these same values back, so the two must be changed together.
const TDriverDescription DriverDescription = {3, 0x220, "Test driver", 0x1040F, 1, CreateTestChannel, AddTestPages};

TEST_F(FrameworkTest, InfoRefusesShortRecordsAndOtherIndexes) {
  EXPECT_EQ(0, PROTOCOLInfo(0, 0));

  ProtocolInfoRecord info;
  memset(&info, 0xAB, sizeof info);
  // One byte less than the 40 the framework asks for, so this checks the very edge of the refusal.
  info.size = 39;
  EXPECT_EQ(0, PROTOCOLInfo(&info, 0));
  // A second record with the same fill and size word shows what the first must still look like, so
  // a write to any byte of it makes the comparison fail.
  ProtocolInfoRecord untouched;
  memset(&untouched, 0xAB, sizeof untouched);
  untouched.size = 39;
  EXPECT_EQ(0, memcmp(&info, &untouched, sizeof info)) << "a refused record is not written";

  info.size = 40;
  EXPECT_EQ(0, PROTOCOLInfo(&info, 1));
  EXPECT_EQ(0, PROTOCOLInfo(&info, -1));
}

TEST_F(FrameworkTest, InfoFillsFromTheDescription) {
  // The handle given is that of the test program itself, whose file is an .exe. The checks on the
  // help file name below can thus tell whether that extension was replaced by .hlp.
  PrtLibraryAttach(GetModuleHandleA(0));
  // The second element is never passed in; its 0xCD fill acts as a guard behind the first.
  ProtocolInfoRecord info[2];
  memset(info, 0xCD, sizeof info);
  info[0].size = 40;
  EXPECT_EQ(40, PROTOCOLInfo(&info[0], 0));
  EXPECT_EQ(40u, info[0].size);
  EXPECT_EQ(0x503u, info[0].version);
  EXPECT_EQ(0x503u, info[0].version2);
  EXPECT_EQ(3u, info[0].type);
  EXPECT_EQ(0x220u, info[0].driverVersion);
  EXPECT_STREQ("Test driver", info[0].name);
  EXPECT_EQ(0x1040Fu, info[0].flags);
  EXPECT_STREQ("Norvalis AB", info[0].vendor);
  ASSERT_TRUE(info[0].helpFile != 0);
  std::string help = info[0].helpFile;
  ASSERT_GT(help.size(), 4u);
  EXPECT_EQ(".hlp", help.substr(help.size() - 4));
  EXPECT_EQ(std::string::npos, help.find(".exe"));
  // The record is 40 bytes; a larger size word does not let it write more.
  unsigned char* after = (unsigned char*)&info[1];
  EXPECT_EQ(0xCD, after[0]);
}

TEST_F(FrameworkTest, StartUpRefusesOtherProtocolNumbers) {
  EXPECT_EQ(0, PROTOCOLStartUp(0));
  record.protocolNumber = 1;
  // A recognisable made-up pointer shows that a refused start-up leaves the field alone instead of
  // setting it to null.
  record.driverObject = (void*)0x1234;
  EXPECT_EQ(0, PROTOCOLStartUp(&record));
  EXPECT_EQ((void*)0x1234, record.driverObject);
  EXPECT_EQ(0, gLive);
  // Without this TearDown would pass the made-up pointer to PROTOCOLShutdown as if it were an
  // object.
  record.driverObject = 0;
}

TEST_F(FrameworkTest, StartUpCopiesTheRecordIntoTheObject) {
  // This and the other handles and pointers set below are invented numbers. They are only
  // compared, so they need not refer to anything real.
  HWND window = (HWND)0x5678;
  record.appWindow = (HWND)0x1111;
  record.appText = "app";
  record.callerValue = 42;
  record.info = (void*)0x2222;
  record.inServer = 1;
  record.eventWindow = window;
  ASSERT_EQ(1, PROTOCOLStartUp(&record));
  TBaseChannel* object = Object();
  ASSERT_TRUE(object != 0);
  EXPECT_EQ(TestGetProp, object->GetProp);
  EXPECT_EQ(TestSetProp, object->SetProp);
  EXPECT_EQ(42u, object->CallerValue);
  EXPECT_EQ((void*)&record, object->Channel);
  EXPECT_EQ(window, object->EventWindow);
  EXPECT_EQ((HWND)0x1111, object->AppWindow);
  EXPECT_STREQ("app", object->AppText);
  // The record's inServer value arrives in the object under the name Flags.
  EXPECT_EQ(1u, object->Flags);
  EXPECT_EQ((void*)0x2222, object->Info);
  EXPECT_EQ(0, object->LastError);
  EXPECT_EQ(0, PROTOCOLState(&record));
}

TEST_F(FrameworkTest, FailedStartUpLeavesNoObject) {
  gCreateFails = true;
  EXPECT_EQ(0, PROTOCOLStartUp(&record));
  EXPECT_TRUE(record.driverObject == 0);

  gCreateFails = false;
  // Now the object does get created and its Init fails, so the framework has to delete it again.
  // The live count of 0 at the end checks that, while the null driver object alone would not.
  gInitResult = 0;
  EXPECT_EQ(0, PROTOCOLStartUp(&record));
  EXPECT_TRUE(record.driverObject == 0);
  EXPECT_EQ(0, gLive);
}

TEST_F(FrameworkTest, ShutdownDeletesTheObjectAndReturnsItsResult) {
  ASSERT_EQ(1, PROTOCOLStartUp(&record));
  ASSERT_EQ(1, gLive);
  // Kept only to compare the pointer's value afterwards; the object behind it is gone once the
  // shutdown returns.
  void* object = record.driverObject;
  EXPECT_EQ(7, PROTOCOLShutdown(&record));
  EXPECT_EQ("Shutdown", gLastCall.name);
  EXPECT_EQ(0, gLive);
  EXPECT_EQ(object, record.driverObject) << "offset 48 is left as it was";
  // The field still points at the deleted object, and TearDown would shut it down a second time.
  record.driverObject = 0;
}

TEST_F(FrameworkTest, NullRecordsAndRecordsWithoutObjectDoNothing) {
  CommChannelRecord empty;
  memset(&empty, 0, sizeof empty);
  char buffer[16];
  int severity = 99;
  CommChannelRecord* records[] = {0, &empty};
  for (CommChannelRecord* r : records) {
    SCOPED_TRACE(r ? "record without object" : "null record");
    gLastCall = TCall();
    EXPECT_EQ(0, PROTOCOLShutdown(r));
    EXPECT_EQ(0, PROTOCOLOpen(r, "x"));
    EXPECT_EQ(0, PROTOCOLOpenAsynchronous(r, "x"));
    EXPECT_EQ(0, PROTOCOLAbortOpen(r, 0));
    EXPECT_EQ(0, PROTOCOLClose(r, 1));
    EXPECT_EQ(0, PROTOCOLConfigInfo(r, buffer, sizeof buffer));
    EXPECT_EQ(0, PROTOCOLState(r));
    EXPECT_EQ(0, PROTOCOLWrite(r, "x", 1));
    EXPECT_EQ(0, PROTOCOLRead(r, buffer, sizeof buffer));
    EXPECT_EQ(0, PROTOCOLSetupConnection(r, 1));
    EXPECT_EQ(0, PROTOCOLHangupConnection(r));
    EXPECT_EQ(0, PROTOCOLMode(r, 1, 1));
    EXPECT_EQ(0, PROTOCOLRequest(r, 0, buffer));
    // The odd one out: with no channel to ask, this entry returns 1, while the others return 0.
    EXPECT_EQ(1, PROTOCOLError(r, &severity, buffer, sizeof buffer));
    EXPECT_EQ("", gLastCall.name) << "nothing reached a channel object";
  }
}

TEST_F(FrameworkTest, EntriesForwardToTheirOperations) {
  ASSERT_EQ(1, PROTOCOLStartUp(&record));
  char buffer[8];
  struct Row {
    const char* name;
    int result;
    // A lambda that captures nothing converts to a plain function pointer, so each row can carry
    // its own call with its own arguments.
    int (*call)(CommChannelRecord*, char*);
    // The number the operation should have noted: the length, or the force value for Close. Open
    // takes no number, so 0 is expected there. The Read row passes 6, and the channel must note 6
    // and return 14.
    int a;
  } rows[] = {
      {"Open", 11, [](CommChannelRecord* r, char* b) { return PROTOCOLOpen(r, b); }, 0},
      {"Close", 12, [](CommChannelRecord* r, char*) { return PROTOCOLClose(r, 5); }, 5},
      {"ConfigInfo", 13, [](CommChannelRecord* r, char* b) { return PROTOCOLConfigInfo(r, b, 8); }, 8},
      {"Read", 14, [](CommChannelRecord* r, char* b) { return PROTOCOLRead(r, b, 6); }, 6},
      {"Write", 15, [](CommChannelRecord* r, char* b) { return PROTOCOLWrite(r, b, 3); }, 3},
  };
  for (const Row& row : rows) {
    gLastCall = TCall();
    EXPECT_EQ(row.result, row.call(&record, buffer)) << row.name;
    EXPECT_EQ(row.name, gLastCall.name) << row.name;
    EXPECT_EQ(row.a, gLastCall.a) << row.name;
  }
}

TEST_F(FrameworkTest, UnsupportedOperationsGiveError120) {
  ASSERT_EQ(1, PROTOCOLStartUp(&record));
  char buffer[8];
  int severity;
  struct Row {
    const char* name;
    int (*call)(CommChannelRecord*, char*);
  } rows[] = {
      {"OpenAsynchronous", [](CommChannelRecord* r, char* b) { return PROTOCOLOpenAsynchronous(r, b); }},
      {"AbortOpen", [](CommChannelRecord* r, char*) { return PROTOCOLAbortOpen(r, 0); }},
      {"SetupConnection", [](CommChannelRecord* r, char*) { return PROTOCOLSetupConnection(r, 1); }},
      {"HangupConnection", [](CommChannelRecord* r, char*) { return PROTOCOLHangupConnection(r); }},
      {"Mode", [](CommChannelRecord* r, char*) { return PROTOCOLMode(r, 1, 2); }},
      {"Request", [](CommChannelRecord* r, char* b) { return PROTOCOLRequest(r, 0, b); }},
  };
  for (const Row& row : rows) {
    // Cleared for each row, because the 120 left by the row before would otherwise let an
    // operation pass that set no error.
    Object()->LastError = 0;
    EXPECT_EQ(0, row.call(&record, buffer)) << row.name;
    EXPECT_EQ(120, PROTOCOLError(&record, &severity, buffer, sizeof buffer)) << row.name;
  }
}

TEST_F(FrameworkTest, PropertyAccessGoesThroughTheRecordFunctions) {
  ASSERT_EQ(1, PROTOCOLStartUp(&record));
  const GUID guid = {0x11112222, 0x3333, 0x4444, {5, 6, 7, 8, 9, 10, 11, 12}};
  // The 4 bytes are the three letters and the terminating null, so the text read back can be
  // compared as a string.
  EXPECT_EQ(1, Object()->SetData(guid, 3, "abc", 4));
  EXPECT_EQ(4u, Object()->GetData(guid, 3, 0, 0));
  char back[8] = "";
  EXPECT_EQ(4u, Object()->GetData(guid, 3, back, sizeof back));
  EXPECT_STREQ("abc", back);
  EXPECT_EQ(1u, gProps.count(PropKey(&record, &guid, 3))) << "the record's channel handle comes first";

  // A record without accessors reads nothing and writes nothing.
  Object()->GetProp = 0;
  Object()->SetProp = 0;
  EXPECT_EQ(0u, Object()->GetData(guid, 3, back, sizeof back));
  EXPECT_EQ(0, Object()->SetData(guid, 3, "x", 2));
}

TEST_F(FrameworkTest, EventsCarryTheChannelHandle) {
  // A message-only window takes posted messages without ever being shown.
  HWND window = CreateWindowA("STATIC", "events", 0, 0, 0, 10, 10, HWND_MESSAGE, 0, 0, 0);
  ASSERT_TRUE(window != 0);
  record.eventWindow = window;
  ASSERT_EQ(1, PROTOCOLStartUp(&record));
  Object()->PostEvent(PE_PORT_CLOSED);
  MSG msg;
  // The filter admits this one message number, so unrelated messages in the queue cannot be
  // mistaken for the event.
  ASSERT_TRUE(PeekMessageA(&msg, window, WM_PROTOCOL_EVENT, WM_PROTOCOL_EVENT, PM_REMOVE));
  EXPECT_EQ(1029u, msg.message);
  EXPECT_EQ(3u, msg.wParam);
  EXPECT_EQ((LPARAM)&record, msg.lParam);

  // Without a window nothing lands in the thread's own queue.
  Object()->EventWindow = 0;
  Object()->PostEvent(PE_RECEIVE);
  // A null window here makes the call look at thread messages as well as those of the thread's
  // windows, so a stray event would be found.
  EXPECT_FALSE(PeekMessageA(&msg, 0, WM_PROTOCOL_EVENT, WM_PROTOCOL_EVENT, PM_REMOVE));
  DestroyWindow(window);
}

TEST_F(FrameworkTest, PagesAreAskedForOnlyWithARecord) {
  gPagesAdded = 0;
  PROTOCOLCanAddPropertyPages(0, AddPage);
  EXPECT_EQ(0, gPagesAdded);
  // The record has not been started and holds no driver object, so asking for pages needs a record
  // but no channel.
  PROTOCOLCanAddPropertyPages(&record, AddPage);
  EXPECT_EQ(1, gPagesAdded);
}
