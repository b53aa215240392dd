// tgtkestrax.trg through its exported entry points, against a channel in
// memory: the type record, key codes and lists, the header rule, the 'S'
// handshake and the user dialogue of a logon, the dialogs, the confirmed
// logoff, break and X-modem.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "trghost.h"

namespace {

// Property set of the stored settings: property 0 holds the key block, properties 1 to 16 the text
// lists of the same number.
const GUID kKey = {0x17527DB0, 0xA770, 0x11D1, {0xB9, 0xD1, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

// Both questions end with the prompt '<' and the FS character 0x1C, which is what makes the target
// answer; a question text alone is not enough.
const char kUserQuestion[] = "\r\nENTER USER NAME\r\n<\x1c";
const char kPasswordQuestion[] = "\r\nENTER PASSWORD\r\n<\x1c";


// Trailing blanks count in the header rule, so the rows state the full length. A line already
// longer than length would be cut.
std::string Pad(std::string line, size_t length) {
  line.resize(length, ' ');
  return line;
}

// What a dialog test does when the logon dialog shows: runs inside the
// dialog's own message loop, from a thread timer.
struct TDialogAnswer {
  // The members down to the passwords are set by the test before the dialog opens; the callback
  // fills in the others, except the driver and target, which the test sets when it wants a read
  // during the dialog.
  bool accept = true;
  std::string userName, password;
  // Filled in when the dialog was seen.
  bool seen = false;
  bool userField = false, passwordField = false;
  LRESULT userLimit = 0, passwordLimit = 0;
  std::string userStart, passwordStart;
  // A read through the target while the dialog is open.
  TDriver* driver = 0;
  void* target = 0;
  // Starts at a value that is neither a length nor the fake channel's failure -1, so a read that
  // never ran shows up.
  int readDuring = -100;
  std::string readText;
};
// A thread timer's callback gets no pointer of its own, so the current script is handed over here.
// Only one script can be active at a time.
TDialogAnswer* answer;

// "#32770" is the window class Windows gives to dialogs. FALSE ends the enumeration at the first
// visible one.
BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
    *(HWND*)data = window;
    return FALSE;
  }
  return TRUE;
}

std::string FieldText(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Runs every 50 ms until a dialog is visible. It first records how the dialog looked, then fills
// it in and presses a button, so the start texts are those the driver gave.
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = 0;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, (LPARAM)&dialog);
  if (!dialog || !answer || answer->seen) return;
  // Stopped before the read below, and seen is set at once, so the script answers one dialog only.
  KillTimer(0, timer);
  answer->seen = true;
  // 515 and 514 are the user name and password fields of kxres.h, written out here as numbers; a
  // change there must be repeated here.
  answer->userField = GetDlgItem(dialog, 515) != 0;
  answer->passwordField = GetDlgItem(dialog, 514) != 0;
  answer->userLimit = SendDlgItemMessageA(dialog, 515, EM_GETLIMITTEXT, 0, 0);
  answer->passwordLimit = SendDlgItemMessageA(dialog, 514, EM_GETLIMITTEXT, 0, 0);
  answer->userStart = FieldText(dialog, 515);
  answer->passwordStart = FieldText(dialog, 514);
  // This enters the target a second time, while its outer read still waits for the dialog to
  // close.
  if (answer->driver) {
    char buffer[64];
    answer->readDuring = answer->driver->read(answer->target, buffer, sizeof buffer);
    if (answer->readDuring > 0) answer->readText.assign(buffer, answer->readDuring);
  }
  // The password dialog has no field 515; the call then merely fails and the password is still
  // set.
  SetDlgItemTextA(dialog, 515, answer->userName.c_str());
  SetDlgItemTextA(dialog, 514, answer->password.c_str());
  // Posted rather than sent, so this callback returns before the dialog's own loop handles the
  // button.
  PostMessageA(dialog, WM_COMMAND, answer->accept ? IDOK : IDCANCEL, 0);
}

// Answers the next dialog of this thread; a watchdog closes a dialog that
// nobody answers, so that a fault cannot hang the test.
class TDialogScript {
 public:
  explicit TDialogScript(TDialogAnswer& script)
      : timer(SetTimer(0, 0, 50, AnswerDialog)), watchdog([this] { Watch(); }) {
    // Setting this after SetTimer is early enough: the callback runs only when this thread
    // dispatches messages, which it does not do here.
    answer = &script;
  }
  // The thread must be joined before the members it reads go away; it notices stop after at most
  // one of its sleeps, 50 or 200 ms. Leaving the scope also makes the recorded answer final for
  // the test.
  ~TDialogScript() {
    stop = true;
    watchdog.join();
    KillTimer(0, timer);
    answer = 0;
  }

 private:
  void Watch() {
    // 1200 waits of 50 ms give the test a minute. After that, a Cancel goes to the dialog every
    // 200 ms until the script ends.
    for (int i = 0; i < 1200 && !stop; ++i) Sleep(50);
    while (!stop) {
      // Found by title over the whole desktop, because this thread does not own the dialog; the
      // title must match the dialog resources.
      HWND dialog = FindWindowA("#32770", "Kestrax Logon");
      if (dialog) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      Sleep(200);
    }
  }
  UINT_PTR timer;
  std::atomic<bool> stop{false};
  // Declared after stop, because members are initialised in this order and the thread reads stop
  // as soon as it starts.
  std::thread watchdog;
};

// Drives the library through its exported entry points only. Targets made with Init are listed and
// ended in TearDown, so a test that fails halfway still releases them; a test that ends one itself
// must use Done.
class Kestrax : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(driver.Loaded()); }
  void TearDown() override {
    for (void* each : targets) driver.done(each, 0);
  }
  void* Init(TFakeHost& on) {
    void* made = driver.init(on.Channel(), &on.record);
    // A refused record gives no target, so there is nothing to end later.
    if (made) targets.push_back(made);
    return made;
  }
  void Done(void* which, int save) {
    driver.done(which, save);
    // Taken off the list, or TearDown would end the same target twice.
    targets.erase(std::remove(targets.begin(), targets.end(), which), targets.end());
  }
  // A target on the fake host, which shows no dialogs.
  void* Quiet() {
    // With this flag both ask functions return false at once, so a logon that lacks a password
    // ends instead of waiting for an operator.
    host.record.hostFlags = TRG_HOST_NODIALOG;
    target = Init(host);
    return target;
  }
  // Queues one chunk and makes one read. What the target does not take stays in host.incoming, and
  // a negative result leaves last empty but is still returned.
  int Read(const std::string& chunk) {
    host.incoming.push_back(chunk);
    char buffer[256];
    int got = driver.read(target, buffer, sizeof buffer);
    last.assign(buffer, got > 0 ? got : 0);
    return got;
  }
  // Connects and answers the handshake with "SSS": the target is then in
  // the user dialogue and has written "S", "S" and ";" CR.
  void ToUserDialogue(const char* user, const char* password, int keep = 0) {
    // An ASSERT in this helper leaves only the helper, so the calling test goes on after a failure
    // here.
    ASSERT_EQ(1, driver.connect(target, user, password, keep));
    ASSERT_EQ(0, Read("SSS"));
    // The first 'S' comes from connect, the second answers the exchange's first 'S', and ';' CR
    // follows because three have arrived. host.written must be empty before the call for this to
    // match.
    ASSERT_EQ("SS;\r", host.written);
    host.written.clear();
  }
  size_t Count(char c) const { return (size_t)std::count(host.written.begin(), host.written.end(), c); }
  void Tick(UINT id) { TickTarget(target, id); }

  TDriver driver{"tgtkestrax.trg"};
  TFakeHost host;
  void* target = 0;
  std::vector<void*> targets;
  std::string last;
};

TEST_F(Kestrax, TypeRecord) {
  TargetInfoRecord info;
  memset(&info, 0, sizeof info);
  // Larger than the 40 bytes the driver knows: it must accept the record and put its own size
  // there.
  info.size = 64;
  ASSERT_EQ(1, driver.getInfo(&info, 0));
  EXPECT_EQ(40u, info.size);
  EXPECT_EQ(0x110u, info.version);
  EXPECT_EQ(0x110u, info.version2);
  // This value, the type, the name and the flags are those of the single row of kTypes.
  EXPECT_EQ(0x210u, info.driverValue);
  EXPECT_EQ(3u, info.type);
  EXPECT_STREQ("Kestrax", info.name);
  EXPECT_EQ(0x30001u, info.flags);
  EXPECT_STREQ("Norvalis AB", info.vendor);
  EXPECT_EQ(driver.module, info.module);
  EXPECT_TRUE(info.icon != 0) << "icon TRGICON";

  // 39 is one byte short of the record; index 1 is just past the only type and -1 just before it.
  // The null name shows that a refused record was not filled in.
  struct Row {
    DWORD size;
    int index;
  } refused[] = {{39, 0}, {0, 0}, {40, 1}, {40, -1}};
  for (const Row& row : refused) {
    memset(&info, 0, sizeof info);
    info.size = row.size;
    EXPECT_EQ(0, driver.getInfo(&info, row.index)) << "size " << row.size << " index " << row.index;
    EXPECT_TRUE(info.name == 0) << "size " << row.size << " index " << row.index;
  }
}

TEST_F(Kestrax, BrokenInitRecordsAreRefused) {
  std::vector<TSpoiledRecord> rows = SpoiledRecords(1);
  for (const TSpoiledRecord& row : rows) {
    // A fresh host for each row, because spoil changes the record and the damage must not add up.
    TFakeHost broken;
    row.spoil(broken.record);
    EXPECT_TRUE(Init(broken) == 0) << row.what;
  }
}

TEST_F(Kestrax, KeyCodes) {
  ASSERT_TRUE(Quiet());
  // The low byte is the character: 0x0D is CR and 0x18 is CAN, which the break and release tests
  // then find on the line.
  EXPECT_EQ(KeyBlock(0x3000D, 0x30018, 0x3000D, 0x30018),
            std::string((const char*)&host.record.keys, sizeof host.record.keys));
  TargetInitRecord other;
  memset(&other, 0, sizeof other);
  // The factory refuses every type index but 0, yet setDefault must fill in the keys without
  // looking at it.
  other.typeIndex = 5;
  EXPECT_EQ(1, driver.setDefault(target, &other)) << "always filled";
  EXPECT_EQ(KeyBlock(0x3000D, 0x30018, 0x3000D, 0x30018), std::string((const char*)&other.keys, sizeof other.keys));

  TFakeHost stored;
  // A stored key block takes the place of the built-in one when the target is made.
  stored.SetPropValue(kKey, 0, KeyBlock(0x3000A, 0x30004, 0x3000A, 0x10003));
  ASSERT_TRUE(Init(stored));
  EXPECT_EQ(KeyBlock(0x3000A, 0x30004, 0x3000A, 0x10003),
            std::string((const char*)&stored.record.keys, sizeof stored.record.keys));
}

TEST_F(Kestrax, BuiltInLists) {
  ASSERT_TRUE(Quiet());
  struct Row {
    int list;
    bool present;
    std::vector<std::string> texts;
  } rows[] = {
      {0, false, {}},
      {1, true, {"<\x1c"}},
      {2, true, {"*\x1c"}},
      {3, true, {"LOGGED OFF", "<LOGGED OFF", "<\x1cLOGGED OFF", "TIME OUT WARNING"}},
      {4,
       true,
       {"COMMAND UNKNOWN", "SYNTAX ERROR", "NOT ACCEPTED", "PATCH ERROR MESSAGE", "FAULT INTERRUPT", "NOT ALLOWED"}},
      {5, true, {"EXECUTED"}},
      {6, true, {"ORDERED"}},
      {7, true, {"COMMAND BUSY"}},
      {8, true, {"Y;", "YES;"}},
      {9, false, {}},
      {10, true, {"SURE? (YES/NO)"}},
      {11, true, {"END"}},
      {12, true, {"PCASI", "PCASP"}},
      {13, true, {"END"}},
      {14, true, {"READY FOR TRANSMISSION"}},
      {15, false, {}},
      {16, false, {}},
      {17, false, {}},
  };
  for (const Row& row : rows) {
    // Nothing is stored here, so the stored and the default view must agree, also for the numbers
    // that have no list.
    for (int useDefault = 0; useDefault <= 1; ++useDefault) {
      const char* list = driver.getStrings(target, row.list, useDefault);
      EXPECT_EQ(row.present, list != 0) << "list " << row.list << " default " << useDefault;
      EXPECT_EQ(row.texts, Texts(list)) << "list " << row.list << " default " << useDefault;
    }
  }
}

TEST_F(Kestrax, StoredListsAndSaving) {
  host.SetPropValue(kKey, 1, Multi({"> "}));
  // A single null is an empty list, which is not the same as no stored property: list 12 must come
  // back present but without texts.
  host.SetPropValue(kKey, 12, std::string(1, '\0'));
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(std::vector<std::string>{"> "}, Texts(driver.getStrings(target, 1, 0)));
  // With useDefault set, the built-in list is given although another one is stored.
  EXPECT_EQ(std::vector<std::string>{"<\x1c"}, Texts(driver.getStrings(target, 1, 1)));
  ASSERT_TRUE(driver.getStrings(target, 12, 0) != 0) << "an empty stored list is present";
  EXPECT_TRUE(Texts(driver.getStrings(target, 12, 0)).empty());
  // 17 is one past the last list number.
  EXPECT_EQ(0, driver.setStrings(target, 17, "X\0"));
  // A null list drops the stored one, so the built-in texts show again.
  EXPECT_EQ(1, driver.setStrings(target, 1, 0));
  EXPECT_EQ(std::vector<std::string>{"<\x1c"}, Texts(driver.getStrings(target, 1, 0)));

  // Emptied first, so whatever is found after Done was written by the saving itself.
  host.props.clear();
  Done(target, 1);
  target = 0;
  EXPECT_EQ(KeyBlock(0x3000D, 0x30018, 0x3000D, 0x30018), host.Prop(kKey, 0));
  for (int list = 1; list <= 16; ++list) {
    EXPECT_TRUE(host.HasProp(kKey, list)) << "list " << list;
    // List 12 is still the single null stored above. The others have no texts of their own and are
    // saved as empty properties, not as copies of the built-in lists.
    EXPECT_EQ(list == 12 ? std::string(1, '\0') : std::string(), host.Prop(kKey, list)) << "list " << list;
  }
}

// A header has a word, a date such as 14DEC26 or 14DEC2026 and a time with colons, parted by
// blanks; text after the time is optional. The length decides too: 58 and 62 characters pass, 57
// and 63 do not. Of the kinds tried, 0 and 1 pass while 2 and 6 fail for the same line.
TEST_F(Kestrax, PrintoutHeaders) {
  ASSERT_TRUE(Quiet());
  struct Row {
    std::string line;
    int kind;
    int expected;
  } rows[] = {
      {Pad("PBX1 14DEC26 12:34:56 TRAFFIC REPORT", 60), 0, 1},
      {Pad("PBX1 14DEC26 12:34:56 TRAFFIC REPORT", 60), 1, 1},
      {Pad("PBX1 14DEC26 12:34:56 TRAFFIC REPORT", 60), 2, 0},
      {Pad("PBX1 14DEC26 12:34:56 TRAFFIC REPORT", 60), 6, 0},
      {Pad("   PBX1 14DEC26 12:34:56", 61), 0, 1},
      {Pad("PBX1 14DEC2026 12:34:56", 58), 0, 1},
      {Pad("PBX1    14DEC26    12:34:56", 62), 0, 1},
      {Pad("PBX1 14DEC26 12:34:56 REPORT", 58), 1, 1},
      {Pad("PBX1 14DEC26 12:34:56 REPORT", 62), 0, 1},
      {Pad("PBX1   14DEC2026  12:34:56", 60), 0, 1},
      {Pad("PBX1 14DEC26 12:34:56", 57), 0, 0},
      {Pad("PBX1 14DEC26 12:34:56", 63), 0, 0},
      {Pad("PBX1 14-12-26 12:34:56", 60), 0, 0},
      {Pad("PBX1 14/12/26 12:34:56 REPORT", 60), 0, 0},
      {Pad("PBX1 14DEC2 12:34:56", 60), 0, 0},
      {Pad("PBX1 14DEC26X12:34:56", 60), 0, 0},
      {Pad("PBX1 14DEC26 12-34-56", 60), 0, 0},
      {Pad("PBX1 1XDEC26 12:34:56", 60), 0, 0},
      {Pad("PBX1_14DEC26_12:34:56", 60), 0, 0},
      {Pad("PBX1", 60), 0, 0},
      {std::string(60, 'X'), 0, 0},
      {Pad("EXCH01 TIME 261214 0215 PAGE 1", 60), 0, 0},
      {Pad("*** ALARM 12 A2/EMU", 60), 0, 0},
      {"*** ALARM 12 A2/EMU", 0, 0},
      {"CPT MESSAGE", 0, 0},
      {"+++X", 0, 0},
      {"", 0, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, driver.isPrintout(target, row.kind, row.line.c_str()))
        << "\"" << row.line << "\" (" << row.line.size() << ") kind " << row.kind;
}

TEST_F(Kestrax, ReadsNoFaultCodes) {
  ASSERT_TRUE(Quiet());
  for (const char* line : {"FAULT CODE 17 ABC", "  FAULT CODE 5", "NOT ACCEPTED", ""}) {
    // A value the driver has no reason to write, so finding it afterwards proves that code was
    // left alone.
    int code = -99;
    EXPECT_EQ(0, driver.faultCode(target, line, &code)) << line;
    EXPECT_EQ(-99, code) << line;
  }
  int code = -99;
  EXPECT_EQ(0, driver.faultCode(target, 0, &code));
  EXPECT_EQ(-99, code);
}

TEST_F(Kestrax, RequestsByPortState) {
  struct Row {
    DWORD state;
    int connect, release, breaks;
  } rows[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1, 0}, {3, 1, 1, 1}, {4, 1, 1, 1}, {5, 0, 0, 0}, {6, 0, 0, 0}};
  // The state also indexes kStateNames, and each row gets its own host, because the requests
  // change the port.
  for (const Row& row : rows) {
    TFakeHost on(0, TARGET_INIT_SIZE_MAIN, row.state);
    void* each = Init(on);
    ASSERT_TRUE(each);
    const char* name = kStateNames[row.state];
    EXPECT_EQ(row.connect, driver.canConnect(each)) << name;
    EXPECT_EQ(row.release, driver.canRelease(each)) << name;
    EXPECT_EQ(row.breaks, driver.canBreak(each)) << name;

    // Preset to 99 before each request, so both the 0 of a success and the 1 of a refusal must
    // really have been written.
    on.record.result = 99;
    EXPECT_EQ(row.breaks, driver.breakLine(each)) << name;
    EXPECT_EQ(row.breaks ? 0u : 1u, on.record.result) << "break in " << name;
    EXPECT_EQ(row.breaks ? "\x18" : "", on.written) << "break in " << name;
    on.written.clear();

    on.record.result = 99;
    EXPECT_EQ(row.release, driver.release(each, 0)) << name;
    EXPECT_EQ(row.release ? 0u : 1u, on.record.result) << "release in " << name;
    EXPECT_EQ(row.release ? "\x18" : "", on.written) << "release in " << name;
    on.written.clear();

    // Connect comes last because it moves the port to state 5, where the row for 5 expects all
    // three requests to be refused.
    on.record.result = 99;
    EXPECT_EQ(row.connect, driver.connect(each, "OPER", "PW", 0)) << name;
    EXPECT_EQ(row.connect ? 0u : 1u, on.record.result) << "connect in " << name;
    EXPECT_EQ(row.connect ? "S" : "", on.written) << "connect in " << name;
    EXPECT_EQ(row.connect ? 5u : row.state, on.record.portState) << "connect in " << name;
    EXPECT_TRUE(on.modes.empty()) << name;
    Done(each, 0);
  }
}

TEST_F(Kestrax, FailedFirstWriteLeavesThePortState) {
  ASSERT_TRUE(Quiet());
  // A limit of 0 makes writes fail and -1 lifts the limit again.
  host.writeLimit = 0;
  EXPECT_EQ(0, driver.connect(target, "OPER", "PW", 0));
  EXPECT_EQ(3u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
  host.writeLimit = -1;
  // Had the failed connect left the handshake running, this tick would now write an 'S'.
  Tick(TRG_TIMER_CONNECT);
  EXPECT_EQ("", host.written) << "no handshake runs";
}

TEST_F(Kestrax, HandshakeAnsweredWithThreeCharacters) {
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.connect(target, "OPER", "PW", 0));
  EXPECT_EQ("S", host.written);
  // The three characters come in one read, yet only one more 'S' goes out before ';' CR. The port
  // stays in state 5, since the user dialogue is still to come.
  EXPECT_EQ(0, Read("SSS")) << "the logon dialogue is not passed on";
  EXPECT_EQ("SS;\r", host.written);
  EXPECT_EQ(5u, host.record.portState);
  EXPECT_TRUE(host.incoming.empty());
}

TEST_F(Kestrax, HandshakeCountsAnswersAcrossReads) {
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.connect(target, "OPER", "PW", 0));
  // These two characters stay in the receive buffer, so it holds CR LF "SSS" after the next read
  // and still does not begin with 'S'.
  EXPECT_EQ(0, Read("\r\n")) << "no answer yet";
  EXPECT_EQ("S", host.written);
  host.written.clear();
  // A buffer that does not start with 'S' is no answer, whatever follows.
  EXPECT_EQ(0, Read("SSS"));
  EXPECT_EQ("", host.written);

  // The first target can no longer be answered, so counting starts again on a second host.
  TFakeHost echo;
  echo.record.hostFlags = TRG_HOST_NODIALOG;
  void* second = Init(echo);
  ASSERT_TRUE(second);
  ASSERT_EQ(1, driver.connect(second, "OPER", "PW", 0));
  char buffer[16];
  echo.incoming = {"S"};
  EXPECT_EQ(0, driver.read(second, buffer, sizeof buffer));
  EXPECT_EQ("SS", echo.written) << "answered: one more 'S'";
  echo.incoming = {"S"};
  // This is the second of three: no 'S' is sent for it and ';' is not yet due.
  EXPECT_EQ(0, driver.read(second, buffer, sizeof buffer));
  EXPECT_EQ("SS", echo.written);
  TickTarget(second, TRG_TIMER_CONNECT);
  EXPECT_EQ("SSS", echo.written) << "the ticks go on while fewer than 3 came";
  echo.incoming = {"S"};
  EXPECT_EQ(0, driver.read(second, buffer, sizeof buffer));
  // The three sent are from connect, from the first answer and from the tick; the third received
  // one brings ';' CR.
  EXPECT_EQ("SSS;\r", echo.written);
}

TEST_F(Kestrax, HandshakeGivesUpAfterEightyCharacters) {
  host.record.portState = PORT_CONNECTED;
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.connect(target, "OPER", "PW", 0));
  // Connect sent the first 'S', so 78 ticks make 79 and the logon is still running; the next tick
  // sends the 80th and ends it.
  for (int i = 0; i < 78; ++i) Tick(TRG_TIMER_CONNECT);
  EXPECT_EQ(79u, Count('S'));
  EXPECT_EQ(5u, host.record.portState);
  host.record.result = 99;
  Tick(TRG_TIMER_CONNECT);
  EXPECT_EQ(80u, Count('S'));
  // Starting from state 4 rather than the host's usual 3 shows that the earlier state is restored,
  // not a fixed one.
  EXPECT_EQ(4u, host.record.portState) << "the saved port state";
  EXPECT_EQ(0u, host.record.result);
  Tick(TRG_TIMER_CONNECT);
  EXPECT_EQ(80u, Count('S')) << "the logon is over";
}

TEST_F(Kestrax, HandshakeSlowsDownEveryTwentyCharacters) {
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.connect(target, "OPER", "PW", 0));
  for (int step = 1; step <= 3; ++step) {
    while (Count('S') < (size_t)(20 * step)) Tick(TRG_TIMER_CONNECT);
    // The tick that sent the 20th, 40th or 60th character restarted the
    // timer: the next tick comes no sooner than its new interval.
    size_t before = host.written.size();
    // Until here the ticks were called directly without waiting; from now on the real timer must
    // deliver the next one while messages are pumped. The one-minute limit keeps a dead timer from
    // hanging the test.
    DWORD start = GetTickCount();
    while (host.written.size() == before && GetTickCount() - start < 60000) PumpFor(5);
    DWORD elapsed = GetTickCount() - start;
    // 200, 400 and 800 ms for steps 1, 2 and 3.
    DWORD interval = 100u << step;
    EXPECT_EQ(before + 1, host.written.size()) << "after " << 20 * step;
    // A quarter is allowed for the coarse clock, so after 20 characters at least 150 ms must pass.
    // There is no upper bound, as a busy machine may be late.
    EXPECT_GE(elapsed, interval * 3 / 4) << "after " << 20 * step << " the interval is " << interval << " ms";
  }
}

TEST_F(Kestrax, UserDialogueSendsNameAndPassword) {
  ASSERT_TRUE(Quiet());
  ToUserDialogue("OPER", "PW");
  EXPECT_EQ(0, Read(kUserQuestion));
  EXPECT_EQ("OPER;\r", host.written);
  EXPECT_EQ(5u, host.record.portState);
  host.written.clear();
  // The exchange's echo of the name stands before the next question in the same chunk and must not
  // hide it.
  EXPECT_EQ(0, Read(std::string("OPER;") + kPasswordQuestion));
  EXPECT_EQ("PW;\r", host.written);
  // Sending the password ends the logon: the port leaves state 5 here, not when the exchange's
  // prompt arrives.
  EXPECT_EQ(3u, host.record.portState);
  EXPECT_EQ(0u, host.record.result);

  // The prompt after the logon reaches the host.
  EXPECT_EQ(2, Read("<\x1c"));
  EXPECT_EQ("<\x1c", last);

  // The names keep their ';' for the next logon: none is added twice.
  host.written.clear();
  // Null texts with keep set reuse what the target holds from the first logon.
  ToUserDialogue(0, 0, 1);
  EXPECT_EQ(0, Read(kUserQuestion));
  EXPECT_EQ(0, Read(kPasswordQuestion));
  EXPECT_EQ("OPER;\rPW;\r", host.written);
}

TEST_F(Kestrax, PasswordEndingInSemicolonIsSentAsItIs) {
  ASSERT_TRUE(Quiet());
  // The password already has its ';', so SendAnswer must not append a second one.
  ToUserDialogue("OPER", "PW;");
  EXPECT_EQ(0, Read(kUserQuestion));
  EXPECT_EQ(0, Read(kPasswordQuestion));
  EXPECT_EQ("OPER;\rPW;\r", host.written);
}

TEST_F(Kestrax, LongNamesAreCutToThirtyOneCharacters) {
  ASSERT_TRUE(Quiet());
  std::string user(40, 'U'), password(40, 'P');
  ToUserDialogue(user.c_str(), password.c_str());
  EXPECT_EQ(0, Read(kUserQuestion));
  EXPECT_EQ(0, Read(kPasswordQuestion));
  // 31 is KX_TEXT_MAX. With the ';' and the null a text takes 33 bytes, which fits the 34 of
  // KX_TEXT_SIZE.
  EXPECT_EQ(std::string(31, 'U') + ";\r" + std::string(31, 'P') + ";\r", host.written);
}

TEST_F(Kestrax, QuestionIsAnsweredOnlyWhenItWaitsForInput) {
  ASSERT_TRUE(Quiet());
  ToUserDialogue("OPER", "PW");
  EXPECT_EQ(0, Read("\r\nENTER USER NAME"));
  EXPECT_EQ("", host.written) << "no prompt yet";
  // Only the prompt is new; the question itself must still be in the receive buffer from the read
  // before.
  EXPECT_EQ(0, Read("\r\n<\x1c"));
  EXPECT_EQ("OPER;\r", host.written) << "the question came in two reads";

  // A '<' second to last counts as well.
  host.written.clear();
  // A blank stands where FS normally is, so the '<' is not the last character.
  EXPECT_EQ(0, Read("\r\nENTER PASSWORD\r\n< "));
  EXPECT_EQ("PW;\r", host.written);
}

TEST_F(Kestrax, LogonRejectEndsTheLogon) {
  struct Row {
    const char* what;
    std::vector<std::string> chunks;
  } rows[] = {
      {"after the user name", {kUserQuestion, "OPER;\r\nLOGON REJECT\r\n"}},
      {"before any prompt", {"\r\nLOGON REJECT"}},
      {"in the buffered text", {"\r\nLOGON REJ", "ECT\r\n"}},
  };
  // The rows put the reject after an answered question, in a text without any prompt, and split
  // over two reads, where only the buffered text holds the whole words.
  for (const Row& row : rows) {
    TFakeHost on;
    on.record.hostFlags = TRG_HOST_NODIALOG;
    void* each = Init(on);
    ASSERT_TRUE(each);
    ASSERT_EQ(1, driver.connect(each, "OPER", "PW", 0));
    char buffer[64];
    on.incoming = {"SSS"};
    driver.read(each, buffer, sizeof buffer);
    for (const std::string& chunk : row.chunks) {
      on.incoming.push_back(chunk);
      EXPECT_EQ(0, driver.read(each, buffer, sizeof buffer)) << row.what;
    }
    EXPECT_EQ(5u, on.record.result) << row.what;
    EXPECT_EQ(3u, on.record.portState) << row.what;
    // The password must not go out once the exchange has refused the logon.
    EXPECT_EQ(std::string::npos, on.written.find("PW")) << row.what;
    Done(each, 0);
  }
}

TEST_F(Kestrax, NoDialogAndNoPasswordSendsNothing) {
  ASSERT_TRUE(Quiet());
  // The password question finds no password and the dialog is barred, so the logon ends quietly:
  // result 0 and the earlier port state, not an error.
  ToUserDialogue("OPER", 0);
  EXPECT_EQ(0, Read(kPasswordQuestion));
  EXPECT_EQ("", host.written);
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);

  // Without a password the user name is not sent either.
  ToUserDialogue("OPER", 0);
  EXPECT_EQ(0, Read(kUserQuestion));
  EXPECT_EQ("", host.written);
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
}

TEST_F(Kestrax, ConnectKeepsOrEmptiesThePassword) {
  ASSERT_TRUE(Quiet());
  ToUserDialogue("OPER", "PW");
  // The password question is answered even though no user name question came first.
  EXPECT_EQ(0, Read(kPasswordQuestion));
  EXPECT_EQ("PW;\r", host.written);

  host.written.clear();
  ToUserDialogue(0, 0, 1);
  EXPECT_EQ(0, Read(kPasswordQuestion));
  EXPECT_EQ("PW;\r", host.written) << "kept";

  host.written.clear();
  // The same null password without keep empties the stored one, so there is nothing left to send.
  ToUserDialogue(0, 0, 0);
  EXPECT_EQ(0, Read(kPasswordQuestion));
  EXPECT_EQ("", host.written) << "emptied";
}

TEST_F(Kestrax, DialogueTimesOut) {
  host.record.portState = PORT_CONNECTED;
  ASSERT_TRUE(Quiet());
  ToUserDialogue("OPER", "PW");
  host.record.result = 99;
  // The same timer that sends an 'S' during the handshake ends the logon in the user dialogue, so
  // a single tick is enough.
  Tick(TRG_TIMER_CONNECT);
  EXPECT_EQ(4u, host.record.portState) << "the saved port state";
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ("", host.written);
  EXPECT_EQ(3, Read("XYZ")) << "the logon is over: text passes";
}

TEST_F(Kestrax, ReadFailureDuringLogonIsReturned) {
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.connect(target, "OPER", "PW", 0));
  host.readFailure = -1;
  char buffer[16];
  EXPECT_EQ(-1, driver.read(target, buffer, sizeof buffer));
  // A failed read does not end the logon; the port stays in state 5 and only the caller learns of
  // the failure.
  EXPECT_EQ(5u, host.record.portState);
}

TEST_F(Kestrax, FullReceiveBufferIsNotOverrun) {
  ASSERT_TRUE(Quiet());
  ToUserDialogue("OPER", "PW");
  // Text with no question fills the buffer; the rest stays in the channel.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0, Read(std::string(40, 'x')));
  EXPECT_FALSE(host.incoming.empty());
  EXPECT_EQ("", host.written);
  EXPECT_EQ(5u, host.record.portState);
}

TEST_F(Kestrax, UserNameDialogSuppliesBoth) {
  target = Init(host);
  ASSERT_TRUE(target);
  ToUserDialogue(0, 0);
  TDialogAnswer script;
  script.userName = "OPER";
  script.password = "PW";
  script.driver = &driver;
  script.target = target;
  host.incoming.push_back(kUserQuestion);
  // Queued behind the question, so it is still in the channel when the callback reads during the
  // dialog.
  host.incoming.push_back("DURING");
  {
    TDialogScript run(script);
    char buffer[64];
    // The outer read gives 0 as usual in a logon, although the inner read made while the dialog
    // was open returned text.
    EXPECT_EQ(0, driver.read(target, buffer, sizeof buffer));
  }
  ASSERT_TRUE(script.seen);
  EXPECT_TRUE(script.userField);
  EXPECT_TRUE(script.passwordField);
  EXPECT_EQ(31, script.userLimit);
  EXPECT_EQ(31, script.passwordLimit);
  EXPECT_EQ("", script.userStart);
  EXPECT_EQ("", script.passwordStart);
  EXPECT_EQ(6, script.readDuring) << "data passes while a dialog is open";
  EXPECT_EQ("DURING", script.readText);
  EXPECT_EQ("OPER;\r", host.written);
  EXPECT_EQ(5u, host.record.portState);
  host.written.clear();
  // The password typed beside the user name is kept for this question, so no second dialog opens.
  EXPECT_EQ(0, Read(kPasswordQuestion));
  EXPECT_EQ("PW;\r", host.written);
  EXPECT_EQ(3u, host.record.portState);
}

TEST_F(Kestrax, UserNameDialogCancelled) {
  target = Init(host);
  ASSERT_TRUE(target);
  // The user name is known, but without a password the target still opens the dialog that asks for
  // both.
  ToUserDialogue("OPER", 0);
  TDialogAnswer script;
  script.accept = false;
  {
    TDialogScript run(script);
    EXPECT_EQ(0, Read(kUserQuestion));
  }
  EXPECT_TRUE(script.seen);
  EXPECT_EQ("", host.written);
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
}

TEST_F(Kestrax, UserNameDialogAcceptedEmpty) {
  target = Init(host);
  ASSERT_TRUE(target);
  // Only the name is typed. Accepting without a password ends the logon as a cancel does, and the
  // name is not sent either.
  ToUserDialogue(0, 0);
  TDialogAnswer script;
  script.userName = "OPER";
  {
    TDialogScript run(script);
    EXPECT_EQ(0, Read(kUserQuestion));
  }
  EXPECT_TRUE(script.seen);
  EXPECT_EQ("", host.written) << "no password";
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
}

TEST_F(Kestrax, UserNameDialogNotShownForAHiddenHostWindow) {
  // Created without WS_VISIBLE. The window exists but cannot be seen, which is the case
  // KxAskUserName declines.
  HWND hidden = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  ASSERT_TRUE(hidden);
  host.record.hostWindow = hidden;
  target = Init(host);
  ASSERT_TRUE(target);
  ToUserDialogue(0, 0);
  TDialogAnswer script;
  {
    TDialogScript run(script);
    EXPECT_EQ(0, Read(kUserQuestion));
  }
  EXPECT_FALSE(script.seen);
  EXPECT_EQ("", host.written);
  EXPECT_EQ(3u, host.record.portState);

  // Shown once the host window is.
  ShowWindow(hidden, SW_SHOWNA);
  ToUserDialogue(0, 0);
  // Cleared for the second run; a seen left over from before would make the callback ignore the
  // dialog.
  script = TDialogAnswer();
  script.userName = "OPER";
  script.password = "PW";
  {
    TDialogScript run(script);
    EXPECT_EQ(0, Read(kUserQuestion));
  }
  EXPECT_TRUE(script.seen);
  EXPECT_EQ("OPER;\r", host.written);
  DestroyWindow(hidden);
}

TEST_F(Kestrax, PasswordDialog) {
  target = Init(host);
  ASSERT_TRUE(target);
  ToUserDialogue("OPER", 0);
  TDialogAnswer script;
  script.password = "SECRET";
  {
    TDialogScript run(script);
    EXPECT_EQ(0, Read(kPasswordQuestion));
  }
  ASSERT_TRUE(script.seen);
  // With the user name given, the password question opens the smaller dialog, which has no user
  // name field.
  EXPECT_FALSE(script.userField);
  EXPECT_TRUE(script.passwordField);
  EXPECT_EQ(31, script.passwordLimit);
  EXPECT_EQ("", script.passwordStart);
  EXPECT_EQ("SECRET;\r", host.written);
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);

  // Cancelled: nothing sent, the logon ends all the same.
  host.written.clear();
  // Null without keep empties the password entered before, so the question must open the dialog
  // again.
  ToUserDialogue(0, 0);
  script = TDialogAnswer();
  script.accept = false;
  {
    TDialogScript run(script);
    EXPECT_EQ(0, Read(kPasswordQuestion));
  }
  EXPECT_TRUE(script.seen);
  EXPECT_EQ("", host.written);
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ(3u, host.record.portState);
}

TEST_F(Kestrax, LogoffQuestionIsConfirmedOnce) {
  host.record.portState = PORT_CONNECTED;
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.release(target, 0));
  EXPECT_EQ("\x18", host.written);
  EXPECT_EQ(0u, host.record.result);
  host.written.clear();
  // Two characters without a prompt are passed on and leave the logoff pending.
  EXPECT_EQ(2, Read("\r\n"));
  EXPECT_EQ("", host.written);
  EXPECT_EQ(12, Read("LOG OFF? Y <"));
  EXPECT_EQ("LOG OFF? Y <", last) << "the question is passed on";
  EXPECT_EQ("O;\r", host.written);
  EXPECT_EQ(13, Read("\r\nLOGGED OFF<"));
  // The second text ends in '<' as well, but the first answer has ended the wait.
  EXPECT_EQ("O;\r", host.written) << "once";
}

TEST_F(Kestrax, LogoffAnswersAnFsPromptToo) {
  host.record.portState = PORT_CONNECTED;
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.release(target, 0));
  host.written.clear();
  EXPECT_EQ(4, Read("<\x1c<\x1c")) << "four characters are not enough";
  EXPECT_EQ("", host.written);
  // The count runs across reads: four characters and this one make five, and a prompt is then
  // answered even when it ends in FS.
  EXPECT_EQ(1, Read("\x1c"));
  EXPECT_EQ("O;\r", host.written);
}

TEST_F(Kestrax, LogoffQuestionAfterTheTimeIsPassedOn) {
  host.record.portState = PORT_CONNECTED;
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.release(target, 0));
  host.written.clear();
  // This tick ends the wait for the logoff question; later text is passed on without an answer.
  Tick(TRG_TIMER_BREAK);
  EXPECT_EQ(12, Read("LOG OFF? Y <"));
  EXPECT_EQ("", host.written);
}

TEST_F(Kestrax, LogoffReadNeverOverrunsTheCallersBuffer) {
  host.record.portState = PORT_CONNECTED;
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(1, driver.release(target, 0));
  host.incoming = {"\r\nDO YOU WANT TO LOG OFF? <"};
  char buffer[8];
  memset(buffer, '#', sizeof buffer);
  // The real buffer is 8 bytes but 5 are offered, so the '#' in sixth place must survive.
  EXPECT_EQ(5, driver.read(target, buffer, 5));
  EXPECT_EQ("\r\nDO #", std::string(buffer, 6));
  std::string rest;
  // The remaining 22 characters need five reads of up to 5; the limit of 20 stops the loop if the
  // driver takes nothing.
  for (int i = 0; i < 20 && !host.incoming.empty(); ++i) {
    int got = driver.read(target, buffer, 5);
    if (got > 0) rest.append(buffer, got);
  }
  EXPECT_EQ("YOU WANT TO LOG OFF? <", rest);
  // The CAN is from release. The question reached the target in pieces of 5 and is still answered,
  // once, when its '<' arrives.
  EXPECT_EQ("\x18O;\r", host.written);
}

TEST_F(Kestrax, ReleaseFailures) {
  host.record.portState = PORT_CONNECTED;
  ASSERT_TRUE(Quiet());
  host.writeLimit = 0;
  EXPECT_EQ(0, driver.release(target, 0));
  EXPECT_EQ(3u, host.record.result);
  EXPECT_EQ(4u, host.record.portState);
  host.writeLimit = -1;
  // A release that could not write must not wait for the question, so this text passes through
  // unanswered.
  EXPECT_EQ(9, Read("LOGOFF? <")) << "no logoff pending";
  EXPECT_EQ("", host.written);
}

TEST_F(Kestrax, BreakNeedsABreakCharacter) {
  host.record.portState = PORT_CONNECTED;
  // Only the last key differs from the built-in block: 0x10018 instead of 0x30018. The character
  // is the same, but the key no longer counts as a break character and gives result 4.
  host.SetPropValue(kKey, 0, KeyBlock(0x3000D, 0x30018, 0x3000D, 0x10018));
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(0, driver.breakLine(target));
  EXPECT_EQ(4u, host.record.result);
  EXPECT_EQ("", host.written);
  EXPECT_TRUE(host.modes.empty());
  // Changed in the host's record after Init; the target must use the record as it is now, not a
  // copy from its start.
  host.record.keys.breakKey = 0x30003;
  host.writeLimit = 0;
  EXPECT_EQ(0, driver.breakLine(target));
  EXPECT_EQ(3u, host.record.result);
  host.writeLimit = -1;
  EXPECT_EQ(1, driver.breakLine(target));
  EXPECT_EQ(0u, host.record.result);
  EXPECT_EQ("\x03", host.written);
}

TEST_F(Kestrax, XModemOnAndOff) {
  struct Row {
    DWORD state;
  } rows[] = {{3}, {4}, {2}};
  for (const Row& row : rows) {
    TFakeHost on(0, TARGET_INIT_SIZE_MAIN, row.state);
    void* each = Init(on);
    ASSERT_TRUE(each);
    EXPECT_EQ(1, driver.xmodem(each, 1)) << kStateNames[row.state];
    EXPECT_EQ(1u, on.record.portState) << kStateNames[row.state];
    EXPECT_EQ(1, driver.xmodem(each, 0)) << kStateNames[row.state];
    EXPECT_EQ(row.state, on.record.portState) << kStateNames[row.state];
    // Switching on and off sets the same channel mode to 1 and then 0, and the port returns to the
    // state it had before, which the three rows vary.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {1, 0}}), on.modes) << kStateNames[row.state];
    Done(each, 0);
  }
}

TEST_F(Kestrax, SecondTargetKeepsItsTimersWhenTheFirstGoes) {
  TFakeHost other;
  void* first = Init(host);
  void* second = Init(other);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(1, driver.connect(second, "OPER", "PW", 0));
  // Ended while the second target's handshake is running; its timers must not go along with the
  // first target's.
  Done(first, 0);
  DWORD start = GetTickCount();
  while (other.written.size() < 3 && GetTickCount() - start < 60000) PumpFor(20);
  // One 'S' is from connect, so at least two come from real timer ticks. Only the first three are
  // compared, since more may arrive during the last wait.
  EXPECT_EQ("SSS", other.written.substr(0, 3)) << "the handshake ticks of the second target";
}

}  // namespace
