// tgtlumora.trg through its exported entry points, against a channel in
// memory: the type record, key codes and lists, the printout and fault-code
// rules, and the connect, release and break requests.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "trghost.h"

namespace {

// Drives the target with hosts that exist only in memory and compares three things after a call:
// its answer, the bytes the host was given, and the record that host and target share. Stored keys
// and lists are put into the host's properties before Init, because the target picks them up while
// it is created. Port state, result and key codes live in the record, so a test can change them
// between calls and the next request acts on the new values. Write limits and queued input on the
// host play the part of the line.
const GUID kKey = {0xD0E16770, 0xE3D7, 0x11D1, {0xB9, 0xF4, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};


// Keeps the targets a test has created, so that TearDown can finish the ones left over, also when
// an ASSERT ends the test early.
class Lumora : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(driver.Loaded()); }
  void TearDown() override {
    for (void* target : targets) driver.done(target, 0);
  }
  // A refused record gives null, which is returned but not kept, so tests can check refusals with
  // the same call.
  void* Init(TFakeHost& on) {
    void* target = driver.init(on.Channel(), &on.record);
    if (target) targets.push_back(target);
    return target;
  }
  // Takes the target off the list as well; otherwise TearDown would finish it a second time.
  void Done(void* target, int save) {
    driver.done(target, save);
    for (size_t i = 0; i < targets.size(); ++i)
      if (targets[i] == target) targets.erase(targets.begin() + i);
  }

  // Members are destroyed in reverse order, so the driver outlives the host and the list declared
  // after it.
  TDriver driver{"tgtlumora.trg"};
  TFakeHost host;
  std::vector<void*> targets;
};

TEST_F(Lumora, TypeRecord) {
  TargetInfoRecord info;
  memset(&info, 0, sizeof info);
  // The size goes in as the room the caller offers, here 64, and comes back as the 40 bytes of the
  // record itself.
  info.size = 64;
  ASSERT_EQ(1, driver.getInfo(&info, 0));
  EXPECT_EQ(40u, info.size);
  EXPECT_EQ(0x110u, info.version);
  EXPECT_EQ(0x110u, info.version2);
  // The driver value, type, name and flags are those of the row in kTypes.
  EXPECT_EQ(0x200u, info.driverValue);
  EXPECT_EQ(4u, info.type);
  EXPECT_STREQ("LUMORA", info.name);
  EXPECT_EQ(0x60001u, info.flags);
  EXPECT_STREQ("Norvalis AB", info.vendor);
  EXPECT_EQ(driver.module, info.module);
  EXPECT_TRUE(info.icon != 0) << "icon TRGICON";
}

// A size of 39 is one byte short of the 40-byte record, and indexes 1, -1 and 8 fall outside the
// one-row table. The record starts zeroed, so a type and name that are still zero show that a
// refusal fills in neither.
TEST_F(Lumora, TypeRecordRefusals) {
  struct Row {
    DWORD size;
    int index;
  } rows[] = {{39, 0}, {0, 0}, {40, 1}, {40, -1}, {64, 8}};
  for (const Row& row : rows) {
    TargetInfoRecord info;
    memset(&info, 0, sizeof info);
    info.size = row.size;
    EXPECT_EQ(0, driver.getInfo(&info, row.index)) << "size " << row.size << " index " << row.index;
    EXPECT_EQ(0u, info.type) << "size " << row.size << " index " << row.index;
    EXPECT_TRUE(info.name == 0) << "size " << row.size << " index " << row.index;
  }
  EXPECT_EQ(0, driver.getInfo(0, 0));
}

TEST_F(Lumora, BrokenInitRecordsAreRefused) {
  std::vector<TSpoiledRecord> rows = SpoiledRecords(1);
  // TrgCreateTarget builds a target for type index 0 only.
  rows.push_back({"type index 5", [](TargetInitRecord& r) { r.typeIndex = 5; }});
  for (const TSpoiledRecord& row : rows) {
    // A new host for each row keeps one row's damage out of the next.
    TFakeHost broken;
    row.spoil(broken.record);
    EXPECT_TRUE(Init(broken) == 0) << row.what;
  }
  EXPECT_TRUE(driver.init(host.Channel(), 0) == 0);
  TFakeHost mml(0, TARGET_INIT_SIZE_MML);
  EXPECT_TRUE(Init(mml) != 0) << "the MML module's 60-byte record";
}

// With nothing stored, Init leaves Default's four codes in the host's record. The second half
// passes a separate record, which shows that Default fills the record it is given.
TEST_F(Lumora, DefaultKeyCodes) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  EXPECT_EQ(0x3000Du, host.record.keys.connect);
  EXPECT_EQ(0u, host.record.keys.release);
  EXPECT_EQ(0x3000Du, host.record.keys.send);
  EXPECT_EQ(0x30019u, host.record.keys.breakKey);

  // Any index gets the keys, also one the driver does not serve.
  TargetInitRecord other;
  memset(&other, 0, sizeof other);
  other.typeIndex = 5;
  EXPECT_EQ(1, driver.setDefault(target, &other));
  EXPECT_EQ(0x3000Du, other.keys.connect);
  EXPECT_EQ(0u, other.keys.release);
  EXPECT_EQ(0x3000Du, other.keys.send);
  EXPECT_EQ(0x30019u, other.keys.breakKey);
}

TEST_F(Lumora, StoredKeyCodesOverrideTheDefaults) {
  // The block lies under property 0 and holds the codes in the order connect, release, send,
  // break. All four differ from the defaults, apart from which a mix-up of two positions would
  // show as well.
  host.SetPropValue(kKey, 0, KeyBlock(0x30003, 0x30004, 0x3000A, 0x10019));
  ASSERT_TRUE(Init(host));
  EXPECT_EQ(0x30003u, host.record.keys.connect);
  EXPECT_EQ(0x30004u, host.record.keys.release);
  EXPECT_EQ(0x3000Au, host.record.keys.send);
  EXPECT_EQ(0x10019u, host.record.keys.breakKey);
}

// Nothing is stored here, so each answer comes from the target's own fallback: its prompt list,
// null for the dialogue-end list, or the list shared by the exchange targets. List numbers 0 and
// 17 lie just outside the range that can be set.
TEST_F(Lumora, BuiltInLists) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  struct Row {
    int list;
    bool present;
    std::vector<std::string> texts;
  } rows[] = {
      {0, false, {}},
      {1, true, {"< "}},
      {2, false, {}},
      {3, true, {"TIME OUT", "LOGGED OFF", "CONNECTION INTERRUPTED"}},
      {4, true, {"NOT ACCEPTED", "INHIBITED", "PARTLY EXECUTED", "CONNECTION INTERRUPTED"}},
      {5, true, {"EXECUTED"}},
      {6, true, {"ORDERED"}},
      {7, true, {"FUNCTION BUSY"}},
      {8, true, {";"}},
      {9, false, {}},
      {10, false, {}},
      {11, true, {"END"}},
      {12, false, {}},
      {13, false, {}},
      {14, false, {}},
      {15, false, {}},
      {16, false, {}},
      {17, false, {}},
  };
  for (const Row& row : rows) {
    // Without stored lists, asking for the default must make no difference.
    for (int useDefault = 0; useDefault <= 1; ++useDefault) {
      const char* list = driver.getStrings(target, row.list, useDefault);
      // Texts gives no entries for a null list, just as for an empty one, so the pointer is
      // checked separately.
      EXPECT_EQ(row.present, list != 0) << "list " << row.list << " default " << useDefault;
      EXPECT_EQ(row.texts, Texts(list)) << "list " << row.list << " default " << useDefault;
    }
  }
}

TEST_F(Lumora, StoredListsWinOverTheDefaults) {
  host.SetPropValue(kKey, 1, Multi({"> ", "# "}));
  // One null byte is a list without strings. Its pointer is not null, so GetStrings returns it and
  // does not go on to the built-in texts.
  host.SetPropValue(kKey, 3, std::string(1, '\0'));  // present and empty
  void* target = Init(host);
  ASSERT_TRUE(target);
  EXPECT_EQ((std::vector<std::string>{"> ", "# "}), Texts(driver.getStrings(target, 1, 0)));
  // With useDefault set, the stored "> " and "# " are passed over and the built-in prompt comes
  // back.
  EXPECT_EQ(std::vector<std::string>{"< "}, Texts(driver.getStrings(target, 1, 1))) << "default asked for";
  const char* empty = driver.getStrings(target, 3, 0);
  ASSERT_TRUE(empty != 0) << "an empty stored list is present";
  EXPECT_TRUE(Texts(empty).empty());

  // Lists are numbered 1 to 16; property 0 holds the key codes.
  EXPECT_EQ(0, driver.setStrings(target, 17, "X\0")) << "list 17";
  EXPECT_EQ(0, driver.setStrings(target, 0, "X\0")) << "list 0";
  EXPECT_EQ(1, driver.setStrings(target, 3, 0));
  EXPECT_EQ((std::vector<std::string>{"TIME OUT", "LOGGED OFF", "CONNECTION INTERRUPTED"}),
            Texts(driver.getStrings(target, 3, 0)))
      << "a list set to null falls back to the default";
  std::string mine = Multi({"NODE< "});
  // List 2 has no built-in text, so what comes back can only be the list just set.
  EXPECT_EQ(1, driver.setStrings(target, 2, mine.c_str()));
  EXPECT_EQ(std::vector<std::string>{"NODE< "}, Texts(driver.getStrings(target, 2, 0)));
}

TEST_F(Lumora, DoneSavesKeysAndEveryList) {
  host.SetPropValue(kKey, 11, Multi({"FINIS"}));
  void* target = Init(host);
  ASSERT_TRUE(target);
  std::string mine = Multi({"NODE< "});
  ASSERT_EQ(1, driver.setStrings(target, 1, mine.c_str()));
  // Changed after Init, to show that the codes saved are those in the record at the end and not
  // those loaded at the start.
  host.record.keys.breakKey = 0x30003;
  // Emptied so that whatever is found below was written by done.
  host.props.clear();
  Done(target, 1);

  EXPECT_EQ(KeyBlock(0x3000D, 0, 0x3000D, 0x30003), host.Prop(kKey, 0));
  for (int list = 1; list <= 16; ++list) {
    // List 1 was set by call and list 11 was loaded from the host. The others are written as
    // empty, also those with built-in texts such as list 3: defaults are not saved as if they were
    // the user's.
    std::string expected = list == 1 ? mine : list == 11 ? Multi({"FINIS"}) : std::string();
    EXPECT_TRUE(host.HasProp(kKey, list)) << "list " << list;
    EXPECT_EQ(expected, host.Prop(kKey, list)) << "list " << list;
  }
}

TEST_F(Lumora, DoneWithoutSaveWritesNothing) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  Done(target, 0);
  // This covers the target's whole life, so Init must not write any property either.
  EXPECT_TRUE(host.props.empty());
}

// Both "TIME " and "PAGE " must occur, in capitals and with the space after them, but in either
// order and anywhere in the line. So "PAGE 2 TIME 1" is a header, while "TIME10:00 PAGE1" is not.
// Only kinds 0 and 1 are answered; the same header line asked for as kind 2 or 6 gives 0.
TEST_F(Lumora, PrintoutHeaders) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  struct Row {
    const char* line;
    int kind;
    int expected;
  } rows[] = {
      {"TIME 10:00 PAGE 1", 0, 1},
      {"TIME 10:00 PAGE 1", 1, 1},
      {"TIME 10:00 PAGE 1", 2, 0},
      {"TIME 10:00 PAGE 1", 6, 0},
      {"   TIME 10:00 PAGE 1", 0, 1},
      {"EXCH01                  TIME 261214 0215  PAGE    1", 0, 1},
      {"PAGE 3 OF REPORT TIME 1", 1, 1},
      {"PAGE 2 TIME 1", 0, 1},
      {"TIME 10:00", 0, 0},
      {"PAGE 2", 0, 0},
      {"time 10:00 page 1", 0, 0},
      {"TIME10:00 PAGE1", 0, 0},
      {"*** ALARM 12 A2/EMU", 0, 0},
      {"*** ALARM CEASING 12", 0, 0},
      {"CPT MESSAGE", 0, 0},
      {"+++X", 0, 0},
      {"FAULT CODE 17", 0, 0},
      {"", 0, 0},
      {"   ", 0, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, driver.isPrintout(target, row.kind, row.line))
        << "\"" << row.line << "\" kind " << row.kind;
  EXPECT_EQ(0, driver.isPrintout(target, 0, 0));
}

// Leading blanks are skipped and the number may have a sign, so "FAULT CODE  -2" gives -2. Text
// after the words counts as found even when it is no number: "FAULT CODE x" gives 1 with code 0. A
// line that is not found must leave the caller's variable alone, which the start value of -99
// makes visible.
TEST_F(Lumora, FaultCodes) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  struct Row {
    const char* line;
    int found;
    int code;  // the caller's code afterwards; it starts at -99
  } rows[] = {
      {"FAULT CODE 17 ABC", 1, 17}, {"  FAULT CODE 5", 1, 5}, {"FAULT CODE  -2", 1, -2},
      {"FAULT CODE", 0, -99},      {"fault code 17", 0, -99}, {"NOT ACCEPTED", 0, -99},
      {"FAULT CODE x", 1, 0},      {"", 0, -99},
  };
  for (const Row& row : rows) {
    int code = -99;
    EXPECT_EQ(row.found, driver.faultCode(target, row.line, &code)) << "\"" << row.line << "\"";
    EXPECT_EQ(row.code, code) << "\"" << row.line << "\"";
  }
  int code = -99;
  EXPECT_EQ(0, driver.faultCode(target, 0, &code));
  EXPECT_EQ(-99, code);
  EXPECT_EQ(1, driver.faultCode(target, "FAULT CODE 3", 0)) << "no place for the code";
}

// Connect and release are possible in states 2, 3 and 4, break only in 3 and 4. In state 2, for
// example, release writes "EXIT;\r" with result 0, break writes nothing and sets result 1, and
// connect writes "\r" and moves the state to 5.
TEST_F(Lumora, RequestsByPortState) {
  struct Row {
    DWORD state;
    int connect, release, breaks;
  } rows[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1, 0}, {3, 1, 1, 1}, {4, 1, 1, 1}, {5, 0, 0, 0}, {6, 0, 0, 0}};
  for (const Row& row : rows) {
    TFakeHost on(0, TARGET_INIT_SIZE_MAIN, row.state);
    void* target = Init(on);
    ASSERT_TRUE(target);
    const char* name = kStateNames[row.state];
    EXPECT_EQ(row.connect, driver.canConnect(target)) << name;
    EXPECT_EQ(row.release, driver.canRelease(target)) << name;
    EXPECT_EQ(row.breaks, driver.canBreak(target)) << name;

    // No request sets 99 here, so a result of 0 or 1 must come from the call that follows.
    on.record.result = 99;
    EXPECT_EQ(row.release, driver.release(target, 0)) << name;
    EXPECT_EQ(row.release ? 0u : 1u, on.record.result) << "release in " << name;
    EXPECT_EQ(row.release ? "EXIT;\r" : "", on.written) << "release in " << name;
    on.written.clear();

    on.record.result = 99;
    EXPECT_EQ(row.breaks, driver.breakLine(target)) << name;
    EXPECT_EQ(row.breaks ? 0u : 1u, on.record.result) << "break in " << name;
    EXPECT_EQ(row.breaks ? "\x19" : "", on.written) << "break in " << name;
    on.written.clear();

    // Connect comes last because it moves the port to state 5, where release and break would be
    // refused.
    on.record.result = 99;
    EXPECT_EQ(row.connect, driver.connect(target, "USER", "PASS", 0)) << name;
    EXPECT_EQ(row.connect ? 0u : 1u, on.record.result) << "connect in " << name;
    EXPECT_EQ(row.connect ? "\r" : "", on.written) << "connect in " << name;
    EXPECT_EQ(row.connect ? 5u : row.state, on.record.portState) << "connect in " << name;
    EXPECT_TRUE(on.modes.empty()) << name;
    // Finished here because its host goes out of scope with this pass.
    Done(target, 0);
  }
}

TEST_F(Lumora, ConnectTimerRestoresThePortState) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  ASSERT_EQ(1, driver.connect(target, 0, 0, 0));
  ASSERT_EQ(5u, host.record.portState);
  ASSERT_TRUE(TargetWindow(target));
  // The connect has already set the result to 0; 99 shows that the expiry sets it again.
  host.record.result = 99;
  // The tick is delivered directly, so the test does not wait for the real timeout.
  TickTarget(target, TRG_TIMER_CONNECT);
  EXPECT_EQ(3u, host.record.portState);
  EXPECT_EQ(0u, host.record.result);

  // A host that saw the prompt moved the state on: the expiry leaves it.
  ASSERT_EQ(1, driver.connect(target, 0, 0, 0));
  host.record.portState = PORT_CONNECTED;
  TickTarget(target, TRG_TIMER_CONNECT);
  EXPECT_EQ(4u, host.record.portState);
  // OnTimer handles the connect timer's id only.
  TickTarget(target, 7);
  EXPECT_EQ(4u, host.record.portState) << "another timer id";
}

TEST_F(Lumora, ConnectTimeoutIsTwoSeconds) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  ASSERT_EQ(1, driver.connect(target, 0, 0, 0));
  // The clock is read after connect has started the timer, and GetTickCount moves in steps of some
  // 10 to 16 ms. A full 2000 ms wait can therefore measure a little less, which the limit of 1800
  // allows for.
  DWORD start = GetTickCount();
  while (host.record.portState == PORT_CONNECTING && GetTickCount() - start < 60000) PumpFor(20);
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(3u, host.record.portState);
  // Timers never fire early; a slow machine only makes it later.
  EXPECT_GE(elapsed, 1800u);
}

TEST_F(Lumora, FailedConnectWriteStaysAFailure) {
  void* target = Init(host);
  ASSERT_TRUE(target);
  // The host now takes no bytes, so the carriage return of the connect fails.
  host.writeLimit = 0;
  EXPECT_EQ(0, driver.connect(target, 0, 0, 0));
  EXPECT_EQ(3u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
  // The connect timer must not report the failed request as done later.
  PumpFor(3000);
  // Three seconds outlast the 2000 ms timeout, so a timer still running would have set the result
  // to 0 by now.
  EXPECT_EQ(3u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
}

TEST_F(Lumora, ReleaseWritesTheLogoutCommand) {
  host.record.portState = PORT_CONNECTED;
  void* target = Init(host);
  ASSERT_TRUE(target);
  // The release key is 0, yet release works: the logout command is fixed and does not depend on a
  // key.
  ASSERT_EQ(0u, host.record.keys.release);
  // The command is six bytes long. A limit of 5 leaves "EXIT;" on the line, but the request is
  // still reported as failed with result 3; a limit of -1 means no limit. The port state stays at
  // 4 in each row, as Release does not change it.
  struct Row {
    int limit;
    int ok;
    DWORD result;
    const char* written;
  } rows[] = {{-1, 1, 0, "EXIT;\r"}, {0, 0, 3, ""}, {5, 0, 3, "EXIT;"}, {6, 1, 0, "EXIT;\r"}};
  for (const Row& row : rows) {
    host.written.clear();
    host.writeLimit = row.limit;
    host.record.result = 99;
    EXPECT_EQ(row.ok, driver.release(target, 0)) << "write limit " << row.limit;
    EXPECT_EQ(row.result, host.record.result) << "write limit " << row.limit;
    EXPECT_EQ(row.written, host.written) << "write limit " << row.limit;
    EXPECT_EQ(4u, host.record.portState) << "write limit " << row.limit;
  }
}

// The login engine's CAWrite answers 1 when it sent everything.
int WINAPI WriteAllOrNothing(HCHANNEL channel, const void* data, int length) {
  // The channel handle of a fake host is a pointer to the host itself.
  static_cast<TFakeHost*>(channel)->written.append((const char*)data, length);
  return 1;
}

TEST_F(Lumora, ReleaseThroughTheLoginEngine) {
  host.record.portState = PORT_CONNECTED;
  // This write answers 1 for the six bytes of the logout command. Release has to take that as
  // success, although it differs from the length.
  host.record.write = WriteAllOrNothing;
  void* target = Init(host);
  ASSERT_TRUE(target);
  EXPECT_EQ(1, driver.release(target, 0));
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ("EXIT;\r", host.written);
}

// With the stored code 0x10019 the target has no character to send, and as it does not offer a
// line break instead, the request ends with result 4 and an untouched channel.
TEST_F(Lumora, BreakNeedsABreakCharacter) {
  host.record.portState = PORT_CONNECTED;
  host.SetPropValue(kKey, 0, KeyBlock(0x3000D, 0, 0x3000D, 0x10019));
  void* target = Init(host);
  ASSERT_TRUE(target);
  EXPECT_EQ(0, driver.breakLine(target));
  EXPECT_EQ(4u, host.record.result);
  EXPECT_EQ("", host.written);
  EXPECT_TRUE(host.modes.empty()) << "no line break";
  EXPECT_EQ(4u, host.record.portState);

  // The code is read from the record at each request, so the change works without a new Init.
  host.record.keys.breakKey = 0x30003;
  EXPECT_EQ(1, driver.breakLine(target));
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ("\x03", host.written);

  // Result 3 is a failed write, as opposed to 4 for a break that cannot be sent at all.
  host.writeLimit = 0;
  EXPECT_EQ(0, driver.breakLine(target));
  EXPECT_EQ(3u, host.record.result);
}

TEST_F(Lumora, TrafficPassesThrough) {
  host.record.portState = PORT_CONNECTED;
  void* target = Init(host);
  ASSERT_TRUE(target);
  host.incoming = {"\r\nEXCH01  TIME 261214 0215  PAGE 1\r\n", "< "};
  char buffer[64];
  // One read returns one queued piece: 32 characters of text and two line ends of two bytes make
  // 36. An empty queue gives 0, and the host's -1 is passed on unchanged.
  ASSERT_EQ(36, driver.read(target, buffer, sizeof buffer));
  EXPECT_EQ("\r\nEXCH01  TIME 261214 0215  PAGE 1\r\n", std::string(buffer, 36));
  ASSERT_EQ(2, driver.read(target, buffer, sizeof buffer));
  EXPECT_EQ(0, driver.read(target, buffer, sizeof buffer));
  host.readFailure = -1;
  EXPECT_EQ(-1, driver.read(target, buffer, sizeof buffer));

  EXPECT_EQ(7, driver.write(target, "ALLIP;\r", 7));
  EXPECT_EQ("ALLIP;\r", host.written);
  EXPECT_EQ(0, driver.xmodem(target, 1)) << "no X-modem mode";
  EXPECT_EQ(4u, host.record.portState);
  EXPECT_TRUE(host.modes.empty());
}

// Both targets use the same timer id, and the destructor stops that id. Finishing the first must
// therefore stop only its own timer and leave the second one's window and pending timeout in
// place.
TEST_F(Lumora, SecondTargetKeepsItsTimersWhenTheFirstGoes) {
  TFakeHost other;
  void* first = Init(host);
  void* second = Init(other);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(1, driver.connect(second, 0, 0, 0));
  Done(first, 0);
  DWORD start = GetTickCount();
  while (other.record.portState == PORT_CONNECTING && GetTickCount() - start < 60000) PumpFor(20);
  EXPECT_EQ(3u, other.record.portState) << "the second target's connect timer ran out";
  EXPECT_TRUE(TargetWindow(second) != 0);
}

}  // namespace
