// The framework behind the TRG_ entry points, with a target type of the
// test's own: information records, init refusal, key codes and string lists
// in the channel's properties, the hidden timer windows, and the request
// shapes the exchange targets share.
#include <gtest/gtest.h>

#include "regutil.h"
#include "trgbase.h"
#include "trghost.h"
#include "pxtest_dir.h"

extern "C" {
// These are called directly, linked into the test program. Names with C linkage carry no parameter
// types, so a declaration that drifts from its definition may still link and then pass wrong
// arguments.
int WINAPI TRG_GetInfo(TargetInfoRecord* record, int index);
TTarget* WINAPI TRG_Init(HCHANNEL channel, TargetInitRecord* record);
int WINAPI TRG_Done(TTarget* target, int save);
const char* WINAPI TRG_GetStrings(TTarget* target, int list, int useDefault);
int WINAPI TRG_SetStrings(TTarget* target, int list, const char* text);
int WINAPI TRG_IsPrintout(TTarget* target, int kind, const char* line);
int WINAPI TRG_FaultCode(TTarget* target, const char* line, int* code);
int WINAPI TRG_Default(TTarget* target, TargetInitRecord* record);
int WINAPI TRG_Connect(TTarget* target, const char* userName, const char* password, int keepPassword);
int WINAPI TRG_Release(TTarget* target, int value);
int WINAPI TRG_Break(TTarget* target);
int WINAPI TRG_CanConnect(TTarget* target);
int WINAPI TRG_CanRelease(TTarget* target);
int WINAPI TRG_CanBreak(TTarget* target);
}

namespace {

// Property set under which the target's settings lie in the host: number 0 is the key block, and 1
// to 16 are the string lists.
const GUID kKey = {0x7E570001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
// Two strings, "\x03<" and "< ", each ended by a zero. The literal's own terminating zero adds the
// empty string that closes the list.
const char kPrompts[] = "\x03<\0< \0";

// Connects with the connect key, breaks in the common way, and counts its
// timer ticks; the rest (fault codes, release, the state tests) is the
// base class's.
class TTestTarget : public TTarget {
 public:
  TTestTarget(HCHANNEL channel, TargetInitRecord* record) : TTarget(channel, record, &kKey) {}
  // Ticks are counted before the id is looked at, so connect and break timers count too. Other ids
  // are stopped at their first tick; a Windows timer would otherwise repeat, and the tests that
  // expect exact counts would fail.
  int OnTimer(UINT id) override {
    ++ticks;
    if (id == TRG_TIMER_CONNECT) ConnectTimedOut();
    else if (id == TRG_TIMER_BREAK) EndLineBreak();
    else StopTimer(id);
    return 1;
  }
  const char* GetStrings(int list, int useDefault) override {
    // A null answer from the base class means no stored list or a request for the default; a
    // stored empty list is not null and is returned as it is.
    const char* stored = TTarget::GetStrings(list, useDefault);
    if (stored) return stored;
    return list == TRG_LIST_PROMPTS ? kPrompts : 0;
  }
  int IsPrintout(int kind, const char* line) override { return ExchangeIsPrintout(kind, line, false); }
  int Default(TargetInitRecord* record) override {
    // The low byte is the character: 0x3000D sends a carriage return and 0x30004 the character 4.
    // The last code, 0x10000, carries no character and makes Break signal a line break through the
    // mode function.
    record->keys = {0x3000D, 0x30004, 0x3000D, 0x10000};
    return 1;
  }
  // Both timeouts are short, 200 ms here and 100 ms for the break, so the tests can wait for them
  // to run out.
  int Connect(const char*, const char*, int) override { return StandardConnect(200); }
  int Break() override { return StandardBreak(100); }
  // Lets a test start a timer under an id of its choice.
  void Tick(UINT id, UINT ms) { StartTimer(id, ms); }

  int ticks = 0;
};

}  // namespace

// Index 0 is the one known type, which leaves index 1 free to stand for an unknown one.
const TTargetTypeInfo* TrgTypeInfo(int index) {
  static const TTargetTypeInfo types[] = {{12, "Test type", "TRGICON", 0x210, 0x60001}};
  return index == 0 ? &types[0] : 0;
}

TTarget* TrgCreateTarget(HCHANNEL channel, TargetInitRecord* record) {
  return record->typeIndex == 0 ? new TTestTarget(channel, record) : 0;
}

namespace {

// The program stands in for the driver module.
const bool attached = (TrgLibraryAttach(GetModuleHandleA(0)), true);

TEST(Target, InfoRecord) {
  // The initializer of this flag has already run TrgLibraryAttach with the program's own handle,
  // which is why the records below must report GetModuleHandleA(0) as their module.
  ASSERT_TRUE(attached);
  TargetInfoRecord record;
  memset(&record, 0, sizeof record);
  // The caller states its room in size. 39 is one byte below the 40 the record takes, so the call
  // must refuse and leave the record alone.
  record.size = 39;
  EXPECT_EQ(0, TRG_GetInfo(&record, 0));
  EXPECT_EQ(39u, record.size) << "nothing written";
  EXPECT_EQ(0, TRG_GetInfo(0, 0));

  struct {
    TargetInfoRecord record;
    // Makes the claimed 64 bytes real: 40 for the record and 24 behind it.
    BYTE more[24];
  } big;
  memset(&big, 0, sizeof big);
  big.record.size = 64;
  ASSERT_EQ(1, TRG_GetInfo(&big.record, 0));
  // A caller with more room than needed is served, and size comes back as the 40 bytes in use.
  EXPECT_EQ(40u, big.record.size);
  EXPECT_EQ(0x110u, big.record.version);
  EXPECT_EQ(0x110u, big.record.version2);
  // The type's own version from the table above, kept apart from the 0x110 that the framework
  // reports in the two version fields.
  EXPECT_EQ(0x210u, big.record.driverValue);
  EXPECT_EQ(12u, big.record.type);
  EXPECT_STREQ("Test type", big.record.name);
  EXPECT_EQ(0x60001u, big.record.flags);
  EXPECT_STREQ("Norvalis AB", big.record.vendor);
  EXPECT_EQ(GetModuleHandleA(0), big.record.module);

  memset(&record, 0, sizeof record);
  record.size = 40;
  EXPECT_EQ(0, TRG_GetInfo(&record, 1));
  EXPECT_EQ(40u, record.size);
  EXPECT_EQ(GetModuleHandleA(0), record.module) << "size and module even for an unknown index";
  EXPECT_EQ(0u, record.type);
}

TEST(Target, BrokenInitRecordsAreRefused) {
  std::vector<TSpoiledRecord> rows = SpoiledRecords(1);
  for (const TSpoiledRecord& row : rows) {
    // A fresh host for each row, so a refusal can come from that row's damage alone.
    TFakeHost host;
    row.spoil(host.record);
    EXPECT_EQ(nullptr, TRG_Init(host.Channel(), &host.record)) << row.what;
    // A target that was built and then rejected would still stand in the thread's list, so the
    // list has to be empty too.
    EXPECT_EQ(nullptr, TrgFirstTarget()) << row.what << ": nothing created";
  }
  EXPECT_EQ(nullptr, TRG_Init(0, 0));
  TFakeHost host(0, TARGET_INIT_SIZE_MML);
  TTarget* target = TRG_Init(host.Channel(), &host.record);
  EXPECT_NE(nullptr, target) << "60 bytes are enough";
  // Targets left alive would stay in the list and upset later tests that expect it to be empty or
  // to hold just their own.
  TRG_Done(target, 0);
}

TEST(Target, KeyCodesFromTheChannelOrTheDefaults) {
  TFakeHost plain;
  TTarget* target = TRG_Init(plain.Channel(), &plain.record);
  ASSERT_TRUE(target);
  // With no key block in the channel, TRG_Init takes the codes from Default and writes them into
  // the host's own record.
  EXPECT_EQ(0x3000Du, plain.record.keys.connect);
  EXPECT_EQ(0x10000u, plain.record.keys.breakKey);
  TRG_Done(target, 0);

  TFakeHost stored;
  TargetKeyCodes keys = {0x30002, 0x30004, 0x30003, 0x30004};
  // The key block is stored as the raw bytes of the structure, 16 in all, under property 0.
  stored.SetPropValue(kKey, 0, std::string((const char*)&keys, sizeof keys));
  target = TRG_Init(stored.Channel(), &stored.record);
  ASSERT_TRUE(target);
  EXPECT_EQ(0, memcmp(&keys, &stored.record.keys, sizeof keys));
  TRG_Done(target, 0);
}

TEST(Target, StringLists) {
  TFakeHost host;
  host.SetPropValue(kKey, 2, Multi({"ADDR:", ": "}));
  // A single zero byte is a list without strings. It differs from a missing property, which would
  // let the default through.
  host.SetPropValue(kKey, 4, std::string(1, '\0'));  // present and empty
  TTarget* target = TRG_Init(host.Channel(), &host.record);
  ASSERT_TRUE(target);
  EXPECT_EQ(std::vector<std::string>({"\x03<", "< "}), Texts(TRG_GetStrings(target, 1, 0))) << "the default";
  EXPECT_EQ(std::vector<std::string>({"ADDR:", ": "}), Texts(TRG_GetStrings(target, 2, 0)));
  const char* empty = TRG_GetStrings(target, 4, 0);
  ASSERT_TRUE(empty) << "an empty stored list is present";
  EXPECT_EQ(0, empty[0]);

  std::string mine = Multi({"$ ", "# "});
  // The new list is seen by later calls at once; nothing reaches the channel's properties until
  // the target is ended with saving.
  EXPECT_EQ(1, TRG_SetStrings(target, 1, mine.data()));
  EXPECT_EQ(std::vector<std::string>({"$ ", "# "}), Texts(TRG_GetStrings(target, 1, 0)));
  EXPECT_EQ(std::vector<std::string>({"\x03<", "< "}), Texts(TRG_GetStrings(target, 1, 1))) << "asked for the default";
  // List numbers run from 1 to 16. 17 is past the end, and 0 is the key block's property, so
  // neither may be set as a list.
  EXPECT_EQ(0, TRG_SetStrings(target, 17, mine.data()));
  EXPECT_EQ(0, TRG_SetStrings(target, 0, mine.data()));
  // A null text removes the stored list, so the next request falls through to the default, which
  // this target has for list 1 alone.
  EXPECT_EQ(1, TRG_SetStrings(target, 2, 0));
  EXPECT_EQ(nullptr, TRG_GetStrings(target, 2, 0)) << "no default for list 2 here";
  EXPECT_EQ(nullptr, TRG_GetStrings(target, 17, 0));

  // Saving writes the key block and the lists up to number 16, including those that are absent.
  TRG_Done(target, 1);
  EXPECT_EQ(16u, host.Prop(kKey, 0).size()) << "the key block";
  EXPECT_EQ(mine, host.Prop(kKey, 1));
  EXPECT_EQ("", host.Prop(kKey, 2)) << "an absent list is stored empty";
  EXPECT_TRUE(host.HasProp(kKey, 16));
  // The list with no strings keeps its one zero byte, while the removed list 2 is stored with no
  // bytes at all, so the two stay distinguishable after saving.
  EXPECT_EQ(std::string(1, '\0'), host.Prop(kKey, 4));
}

TEST(Target, DoneWithoutSaveWritesNothing) {
  TFakeHost host;
  TTarget* target = TRG_Init(host.Channel(), &host.record);
  ASSERT_TRUE(target);
  TRG_SetStrings(target, 3, Multi({"x"}).data());
  TRG_Done(target, 0);
  EXPECT_TRUE(host.props.empty());
  // Ending a null target counts as success, even with saving asked for.
  EXPECT_EQ(1, TRG_Done(0, 1));
}

TEST(Target, PrintoutAndFaultCodeExportsSkipBlanks) {
  TFakeHost host;
  TTarget* target = TRG_Init(host.Channel(), &host.record);
  ASSERT_TRUE(target);
  // The exports drop leading blanks before the rules look at the line. Kind 0 accepts whichever
  // kind is found; a specific kind must match, so the ceasing alarm, which is kind 3, gives 0 when
  // 2 is asked for.
  EXPECT_EQ(2, TRG_IsPrintout(target, 0, "   *** ALARM 3 A1"));
  EXPECT_EQ(3, TRG_IsPrintout(target, 0, "   *** ALARM CEASING 1"));
  EXPECT_EQ(0, TRG_IsPrintout(target, 2, "   *** ALARM CEASING 1"));
  EXPECT_EQ(0, TRG_IsPrintout(target, 0, 0));
  int code = 5;
  EXPECT_EQ(0, TRG_FaultCode(target, 0, &code));
  // A null line leaves the caller's code untouched.
  EXPECT_EQ(5, code);
  EXPECT_EQ(1, TRG_FaultCode(target, "  FAULT CODE 17 ABC", &code));
  EXPECT_EQ(17, code);
  TRG_Done(target, 0);
}

TEST(Target, ConnectTimesOutBackToTheSavedState) {
  TFakeHost host;
  TTarget* target = TRG_Init(host.Channel(), &host.record);
  ASSERT_TRUE(target);
  ASSERT_EQ(1, TRG_Connect(target, 0, 0, 0));
  // The character of connect key 0x3000D; the user name and password are not sent.
  EXPECT_EQ("\r", host.written);
  EXPECT_EQ((DWORD)PORT_CONNECTING, host.record.portState);
  // The timeout arrives as a window message, so the loop has to pump messages or the state would
  // stay at connecting. The 20 seconds merely bound the wait, and the unsigned difference stays
  // right when the tick counter wraps.
  DWORD start = GetTickCount();
  while (host.record.portState == PORT_CONNECTING && GetTickCount() - start < 20000) PumpFor(20);
  EXPECT_EQ((DWORD)PORT_RELEASED, host.record.portState);

  host.record.portState = PORT_CLOSED;
  EXPECT_EQ(0, TRG_Connect(target, 0, 0, 0));
  EXPECT_EQ((DWORD)TRG_NOT_POSSIBLE, host.record.result);
  host.record.portState = PORT_CONNECTED;
  // The host now accepts no bytes. The failed write must not leave the port in the connecting
  // state, where no further request is allowed.
  host.writeLimit = 0;
  EXPECT_EQ(0, TRG_Connect(target, 0, 0, 0));
  EXPECT_EQ((DWORD)TRG_WRITE_FAILED, host.record.result);
  EXPECT_EQ((DWORD)PORT_CONNECTED, host.record.portState) << "left as it was";
  TRG_Done(target, 0);
}

TEST(Target, LineBreakAndBreakCharacter) {
  TFakeHost host(0, TARGET_INIT_SIZE_MAIN, PORT_CONNECTED);
  TTarget* target = TRG_Init(host.Channel(), &host.record);
  ASSERT_TRUE(target);
  // Break key 0x10000: a line break through the mode function.
  ASSERT_EQ(1, TRG_Break(target));
  EXPECT_EQ((DWORD)PORT_BREAKING, host.record.portState);
  DWORD start = GetTickCount();
  while (host.record.portState == PORT_BREAKING && GetTickCount() - start < 20000) PumpFor(20);
  EXPECT_EQ((DWORD)PORT_CONNECTED, host.record.portState);
  // The break was switched on once and off once, the second call coming from the break timer
  // through EndLineBreak.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {2, 0}}), host.modes);

  // When the mode function fails, no break is under way, so the state must not remain at breaking.
  host.modeFails = true;
  EXPECT_EQ(0, TRG_Break(target));
  EXPECT_EQ((DWORD)TRG_WRITE_FAILED, host.record.result);
  EXPECT_EQ((DWORD)PORT_CONNECTED, host.record.portState);

  // With a character in the break key the target writes that character instead. The text written
  // so far is exactly this one, which also shows that the line break above wrote nothing.
  host.record.keys.breakKey = 0x30004;
  EXPECT_EQ(1, TRG_Break(target));
  EXPECT_EQ(std::string(1, '\x04'), host.written);
  // Setup allows a connect and a release but not a break.
  host.record.portState = PORT_SETUP;
  EXPECT_EQ(0, TRG_Break(target));
  EXPECT_EQ((DWORD)TRG_NOT_POSSIBLE, host.record.result);
  TRG_Done(target, 0);
}

// What a target gets when it keeps the base class's state tests and release.
TEST(Target, RequestDefaultsByPortState) {
  // The release column is the outcome of TRG_Release, not of TRG_CanRelease. They part in the last
  // row, where the state allows a release but the host accepts no bytes.
  struct Row {
    DWORD state;
    int writeLimit;  // bytes a write accepts; -1 all
    int connect, release, breaks;
    DWORD releaseResult;
  } rows[] = {
      {PORT_CLOSED, -1, 0, 0, 0, TRG_NOT_POSSIBLE},    {PORT_XMODEM, -1, 0, 0, 0, TRG_NOT_POSSIBLE},
      {PORT_SETUP, -1, 1, 1, 0, TRG_DONE},             {PORT_RELEASED, -1, 1, 1, 1, TRG_DONE},
      {PORT_CONNECTED, -1, 1, 1, 1, TRG_DONE},         {PORT_CONNECTING, -1, 0, 0, 0, TRG_NOT_POSSIBLE},
      {PORT_BREAKING, -1, 0, 0, 0, TRG_NOT_POSSIBLE},  {PORT_CONNECTED, 0, 1, 0, 1, TRG_WRITE_FAILED},
  };
  for (const Row& row : rows) {
    TFakeHost host(0, TARGET_INIT_SIZE_MAIN, row.state);
    host.writeLimit = row.writeLimit;
    TTarget* target = TRG_Init(host.Channel(), &host.record);
    ASSERT_TRUE(target);
    const char* name = kStateNames[row.state];
    EXPECT_EQ(row.connect, TRG_CanConnect(target)) << name;
    // Compared with the connect column on purpose: both questions depend on the port state alone
    // and have the same answers, whereas the release column also reflects the write limit.
    EXPECT_EQ(row.connect, TRG_CanRelease(target)) << name;
    EXPECT_EQ(row.breaks, TRG_CanBreak(target)) << name;
    // A value that none of the rows expects, so the check below proves that the release stored its
    // result.
    host.record.result = 99;
    EXPECT_EQ(row.release, TRG_Release(target, 0)) << name << " limit " << row.writeLimit;
    EXPECT_EQ(row.releaseResult, host.record.result) << name << " limit " << row.writeLimit;
    EXPECT_EQ(row.release ? "\x04" : "", host.written) << "the release key's character, " << name;
    // The base class's release sends the character and leaves the port state as it was.
    EXPECT_EQ(row.state, host.record.portState) << name;
    TRG_Done(target, 0);
  }
}

TEST(Target, TwoTargetsKeepTheirOwnTimers) {
  TFakeHost first, second;
  TTestTarget* a = static_cast<TTestTarget*>(TRG_Init(first.Channel(), &first.record));
  TTestTarget* b = static_cast<TTestTarget*>(TRG_Init(second.Channel(), &second.record));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b, TrgFirstTarget()) << "newest first";
  EXPECT_EQ(a, b->Next());
  EXPECT_EQ(a->Window(), b->Window()) << "one window serves the thread's targets";
  // Ends the older target, which stands behind b in the list; b and the shared window have to
  // survive that.
  TRG_Done(a, 0);
  EXPECT_EQ(b, TrgFirstTarget());
  EXPECT_EQ(nullptr, b->Next());
  b->Tick(7, 10);
  DWORD start = GetTickCount();
  while (!b->ticks && GetTickCount() - start < 20000) PumpFor(20);
  // Exactly one, because OnTimer stops this id at its first tick.
  EXPECT_EQ(1, b->ticks) << "the second target's timer still arrives";
  TRG_Done(b, 0);
  EXPECT_EQ(nullptr, TrgFirstTarget());
}

// Waits until the target has the ticks or the deadline passed.
bool TicksCome(TTestTarget* target, int ticks) {
  // Tick counts are never reset, so callers pass the total since the target was made. After the
  // wait another 100 ms are pumped, and the comparison is for equality, so a surplus tick or one
  // meant for another target fails the test.
  DWORD start = GetTickCount();
  while (target->ticks < ticks && GetTickCount() - start < 20000) PumpFor(20);
  PumpFor(100);
  return target->ticks == ticks;
}

TEST(Target, TimersAndNoticesReachOnlyTheirOwnTarget) {
  TFakeHost first, second;
  TTestTarget* a = static_cast<TTestTarget*>(TRG_Init(first.Channel(), &first.record));
  TTestTarget* b = static_cast<TTestTarget*>(TRG_Init(second.Channel(), &second.record));
  ASSERT_TRUE(a && b);
  a->Tick(7, 10);
  EXPECT_TRUE(TicksCome(a, 1));
  EXPECT_EQ(0, b->ticks) << "the other target's timer";
  a->Tick(7, 10);
  b->Tick(7, 30);
  EXPECT_TRUE(TicksCome(a, 2));
  EXPECT_TRUE(TicksCome(b, 1)) << "the same id on both targets";
  // A posted notice comes in through OnTimer like a timer tick, which raises b from 1 to 2.
  b->PostTimer(9);
  EXPECT_TRUE(TicksCome(b, 2));
  EXPECT_EQ(2, a->ticks) << "a notice to the other target";
  // A timer of a target that is gone reaches nobody.
  a->Tick(7, 10);
  TRG_Done(a, 0);
  // Thirty times the 10 ms of the timer that a left running, enough for a stray tick to show up in
  // b's count.
  PumpFor(300);
  EXPECT_EQ(2, b->ticks);
  TRG_Done(b, 0);
  EXPECT_EQ(nullptr, TargetWindow(nullptr)) << "the window goes with the last target";

  TFakeHost third;
  TTestTarget* c = static_cast<TTestTarget*>(TRG_Init(third.Channel(), &third.record));
  ASSERT_TRUE(c);
  // With the earlier window gone, a new target needs a working one of its own for this tick to
  // arrive.
  c->Tick(7, 10);
  EXPECT_TRUE(TicksCome(c, 1)) << "a target made after the others ended";
  TRG_Done(c, 0);
}

TEST(Target, TimeoutSettings) {
  // The key lies under HKEY_CURRENT_USER, which all processes of the user share, so tests running
  // side by side could disturb each other's values.
  TTestLock lock("pxtest-target-registry");
  const char key[] = "Software\\Norvalis\\Orvel Kit\\TargetFrameworkTest";
  struct Row {
    DWORD type;
    std::string data;
    DWORD expected;
  } rows[] = {
      {REG_SZ, "1500", 1500},
      {REG_SZ, "abc", 2000},
      {REG_SZ, "20s", 2000},
      {REG_SZ, "", 2000},
      {REG_SZ, "123456789012345678", 2000},
      {REG_SZ, "-5", 2000},
      {REG_DWORD, std::string("\xE8\x03\x00\x00", 4), 1000},
  };
  // Each pass overwrites the same value. A string counts only when it is a plain number that fits:
  // "20s" gives the default 2000, not 20. The binary row holds E8 03 00 00, lowest byte first,
  // which is 0x3E8 or 1000.
  for (const Row& row : rows) {
    HKEY handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, 0, 0, KEY_ALL_ACCESS, 0, &handle, 0));
    // A string is stored with its terminating zero, so the empty one takes one byte; a REG_DWORD
    // takes four.
    DWORD size = row.type == REG_SZ ? (DWORD)row.data.size() + 1 : 4;
    RegSetValueExA(handle, "ConnectTimeout", 0, row.type, (const BYTE*)row.data.c_str(), size);
    RegCloseKey(handle);
    EXPECT_EQ(row.expected, ReadTimeoutSetting(key, "ConnectTimeout", 2000)) << row.data;
  }
  // The key exists here but the value does not; after the deletion below the key itself is
  // missing. Both cases give the caller's default, and 300 instead of 2000 shows that it is the
  // one passed in.
  EXPECT_EQ(300u, ReadTimeoutSetting(key, "Missing", 300));
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
  EXPECT_EQ(300u, ReadTimeoutSetting(key, "ConnectTimeout", 300));
}

}  // namespace
