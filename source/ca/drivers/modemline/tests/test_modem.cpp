// modemline.prt bound by name, on a modem line made of a pseudo-terminal
// pair whose far end is the modem emulator (testing/modememu): the number
// dialled is the port on 127.0.0.1 that the emulator connects the call to,
// or a code for a busy, unanswered or dead line.
#include <gtest/gtest.h>

// Has to stand above the include of pxtest_driver.h, because a macro only affects text that comes
// after it.
#define PX_TEST_DRIVER "modemline.prt"
#include "pxtest_driver.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlwapi.h>

#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_peer.h"

using namespace prtest;

namespace {

// {DAC01890-4E2E-11D2-8336-0008C7826433}
const GUID kModemSettings = {0xDAC01890, 0x4E2E, 0x11D2, {0x83, 0x36, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
// {DAC01890-4E2E-11D2-C1A0-1BAA8C344534}
const GUID kModemTransact = {0xDAC01890, 0x4E2E, 0x11D2, {0xC1, 0xA0, 0x1B, 0xAA, 0x8C, 0x34, 0x45, 0x34}};

#pragma pack(push, 4)
// The record passes to and from the driver as plain bytes, so order and size are fixed: 2 DWORDs,
// 32 characters and 8 DWORDs give 8 + 32 + 32 = 72. Timeouts are in milliseconds, and a 0 in them
// is replaced by the driver's default when the channel starts.
struct Settings {
  DWORD device, address;
  char number[32];
  DWORD showDialog, noDialOnOpen, dialMode, responseTimeout, callbackTimeout, waitAfterRead, cr, reserved;
};
// One row of the prompt-response table: 4 + 2048 + 2048 = 4100 bytes. The stored table is just
// rows end to end with no count, so the number of rows is its size divided by 4100.
struct Transact {
  DWORD flags;
  char prompt[2048];
  char response[2048];
};
#pragma pack(pop)
static_assert(sizeof(Settings) == 72, "72-byte record");
static_assert(sizeof(Transact) == 4100, "4100-byte record");

const char kModemKey[] = "Software\\Norvalis\\Orvel Kit\\Modems";

// Gives 0 when the variable is unset or holds no number, and the Modem fixture takes 0 as "no line
// here" and skips its tests.
int ModemPort() {
  const char* port = getenv("TELLARC_TEST_MODEM_PORT");
  return port ? atoi(port) : 0;
}

// The modems the telephony layer offers: the emulated one on the test's
// COM port and one on a port that does not exist.
void InstallModems(bool present) {
  // Deletes the key with its subkeys first, so entries of an earlier run can't mix with the two
  // made below. With present false this is the whole job, and the user then has no modem at all.
  SHDeleteKeyA(HKEY_CURRENT_USER, kModemKey);
  if (!present) return;
  struct {
    const char* sub;
    const char* name;
    std::string port;
  } modems[] = {{"0", "Emulated Modem", "COM" + std::to_string(ModemPort())}, {"1", "Missing Modem", "COM98"}};
  for (auto& m : modems) {
    std::string key = std::string(kModemKey) + "\\" + m.sub;
    HKEY handle;
    // A modem whose key can't be created is left out without a message; a test that needs it then
    // fails at its own expectation.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, 0, 0, KEY_WRITE, 0, &handle, 0) != ERROR_SUCCESS) continue;
    // The size of a REG_SZ value includes the closing NUL, hence the + 1 here and for the port.
    RegSetValueExA(handle, "Name", 0, REG_SZ, (const BYTE*)m.name, (DWORD)strlen(m.name) + 1);
    RegSetValueExA(handle, "Port", 0, REG_SZ, (const BYTE*)m.port.c_str(), (DWORD)m.port.size() + 1);
    RegCloseKey(handle);
  }
}

// Everything not named is 0: no dial dialog, dial on open, default timeouts. The number is cut to
// 31 characters and its NUL. With cr = 1 a response ends in CR, as "CALL ME\r" shows in the
// callback test; with 0 it ends in LF.
Settings MakeSettings(DWORD dialMode, const std::string& number = std::string()) {
  Settings s;
  memset(&s, 0, sizeof s);
  lstrcpynA(s.number, number.c_str(), sizeof s.number);
  s.dialMode = dialMode;
  s.cr = 1;
  return s;
}

// The 0xEE fill makes a missing record, or one of the wrong size, visible: its DWORDs read
// 0xEEEEEEEE, which no test expects, where zeros could pass for stored values.
Settings StoredSettings(const TChannelUnderTest& c) {
  Settings s;
  memset(&s, 0xEE, sizeof s);
  std::string data = PropOf(c.Handle(), kModemSettings, 0);
  if (data.size() == sizeof s) memcpy(&s, data.data(), sizeof s);
  return s;
}

// Stores the pairs in the order given, which is the order the driver walks them. Each row is
// cleared first, so flags is 0 and no stray bytes follow the texts.
void PutTable(const TChannelUnderTest& c, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<Transact> table(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    memset(&table[i], 0, sizeof table[i]);
    lstrcpynA(table[i].prompt, pairs[i].first.c_str(), sizeof table[i].prompt);
    lstrcpynA(table[i].response, pairs[i].second.c_str(), sizeof table[i].response);
  }
  PutProp(c.Handle(), kModemTransact, 0, table.data(), table.size() * sizeof(Transact));
}

// Starts a channel with the settings (no dialogs of the driver's own).
bool StartWith(TChannelUnderTest& c, const Settings& s, const std::string& config = std::string()) {
  // The properties must be in place before Start, since that is when the driver takes over the
  // settings and uses up the configuration text.
  PutProp(c.Handle(), kModemSettings, 0, &s, sizeof s);
  if (!config.empty()) PutText(c.Handle(), kProtocolData, 0, config);
  // The dial dialog test needs the driver's own dialog, so it leaves this flag alone and calls
  // Start itself.
  c.record.inServer = 1;
  return c.Start();
}

// Asks for the text and the code in one call to the driver; code may be null when only the text
// matters.
std::string ErrorText(TChannelUnderTest& c, int* code = 0) {
  std::string text;
  int got = c.Error(0, &text);
  if (code) *code = got;
  return text;
}

// Reads until the text came; what came, when it did not, for the message.
std::string ReadUntil(TChannelUnderTest& c, const std::string& text, DWORD timeout = 60000) {
  // The search runs over all that was collected, so a text split between two reads is still found.
  // Whatever came in the same read after the text is returned as well and is gone from the
  // channel.
  std::string data;
  char buffer[79];
  DWORD start = GetTickCount();
  // The unsigned difference stays right when GetTickCount wraps round to 0. A result of 0 or less
  // from Read counts as "nothing yet", so a line that went down only ends the loop through the
  // timeout.
  while (data.find(text) == std::string::npos && GetTickCount() - start < timeout) {
    int got = Driver().Read(&c.record, buffer, sizeof buffer);
    if (got > 0) {
      data.append(buffer, got);
      continue;
    }
    PumpPending();
    Sleep(5);
  }
  return data;
}

std::string Dialled(int port) { return std::to_string(port); }

// For the tests that need a real line. TearDown also runs after a failed test, so the registry
// entries don't leak into the next one. The ModemInfo and ModemSettings tests stay outside the
// fixture and run without a modem port.
class Modem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ModemPort()) PX_SKIP_WITHOUT_PEER("no modem line (TELLARC_TEST_MODEM_PORT)");
    InstallModems(true);
  }
  void TearDown() override { InstallModems(false); }
};

}  // namespace

TEST(ModemInfo, InfoAndStartUp) {
  ASSERT_TRUE(Driver().Complete()) << "modemline.prt loads with every entry point";
  ProtocolInfoRecord info;
  memset(&info, 0, sizeof info);
  // The caller states the size of its record, and the driver answers with the same 40 when it has
  // filled it.
  info.size = 40;
  ASSERT_EQ(40, Driver().Info(&info, 0));
  EXPECT_EQ(0x503u, info.version);
  EXPECT_EQ(2u, info.type);
  EXPECT_EQ(0x210u, info.driverVersion);
  EXPECT_STREQ("Modem (telephony)", info.name);
  EXPECT_EQ(0x390419u, info.flags);
  EXPECT_TRUE(info.icon != 0);
  ASSERT_TRUE(info.helpFile != 0);
  std::string help = info.helpFile;
  // Only the last 13 characters, the length of "modemline.hlp", are compared, so a path in front
  // of the name is accepted.
  EXPECT_EQ("modemline.hlp", help.substr(help.size() - 13));
  // Index 1 is past the end: the driver describes one protocol, number 0. For the same reason the
  // channel below, set to protocol 1, must not start.
  EXPECT_EQ(0, Driver().Info(&info, 1));

  TChannelUnderTest c;
  c.record.protocolNumber = 1;
  EXPECT_FALSE(c.Start());
}

// Needs no line: with no modem installed the open fails before any port.
TEST(ModemInfo, NoModemInstalled) {
  InstallModems(false);
  TChannelUnderTest c;
  // Starting works without a modem; the lack of one is only reported by the open.
  ASSERT_TRUE(StartWith(c, MakeSettings(0, "123")));
  EXPECT_EQ(0, c.Open(""));
  int code = 0;
  EXPECT_EQ("There are no modems installed.", ErrorText(c, &code));
  EXPECT_EQ(2, code);
  EXPECT_EQ(0, c.State());
}

TEST_F(Modem, DialConnectAndReadAPrintout) {
  TMmlEmulator emulator;
  emulator.AddCommand("DISPLAY", {"LINE ONE", "LINE TWO"});
  int port = emulator.Start();
  ASSERT_GT(port, 0);
  // The raw log's path is made from the caller value, so a value of its own keeps this log apart
  // from those of other channels. The delete below then makes sure that the log holds nothing but
  // this run.
  TChannelUnderTest c(UniqueCallerValue(1));
  ASSERT_TRUE(StartWith(c, MakeSettings(0, Dialled(port))));
  DeleteFileA(RawLogPath(c.record.callerValue).c_str());

  char none[8];
  EXPECT_EQ(0, Driver().Read(&c.record, none, sizeof none)) << "nothing to read before the call";

  ASSERT_EQ(1, c.Open("")) << ErrorText(c);
  // The line name, ", " and the port name, and room for the end.
  std::string expected = "Emulated Modem, COM" + std::to_string(ModemPort());
  char info[64] = "";
  // The driver wants one byte more than the text and its NUL. For "Emulated Modem, COM9", 20
  // characters, a buffer of 21 is refused and one of 22 is filled.
  EXPECT_EQ(0, Driver().ConfigInfo(&c.record, info, (int)expected.size() + 1));
  ASSERT_EQ(1, Driver().ConfigInfo(&c.record, info, (int)expected.size() + 2));
  EXPECT_EQ(expected, std::string(info));
  EXPECT_EQ(1, c.State());
  EXPECT_EQ(0, c.Open("")) << "a second open of an open channel";
  EXPECT_EQ(1, c.State());
  EXPECT_EQ(0, Driver().AbortOpen(&c.record, 0)) << "nothing to abort";
  int code = 0;
  ErrorText(c, &code);
  EXPECT_EQ(5, code);

  std::string greeting = ReadUntil(c, "<");
  EXPECT_NE(std::string::npos, greeting.find("<")) << greeting;
  EXPECT_EQ(1, Driver().Mode(&c.record, 4, 1));
  // The value 2 asks for the mode without changing it: 1 here after the switch on, 0 further down
  // after the switch off.
  EXPECT_EQ(1, Driver().Mode(&c.record, 4, 2));
  EXPECT_EQ(0, Driver().Mode(&c.record, 3, 1)) << "no such mode";
  ASSERT_EQ(1, c.Write("DISPLAY;\r"));
  // Waits for the prompt that follows END and not just for the lines, so the whole printout has
  // been read, and logged, before the checks.
  std::string printout = ReadUntil(c, "END\r\n<");
  EXPECT_NE(std::string::npos, printout.find("LINE ONE\r\nLINE TWO\r\n")) << printout;
  EXPECT_NE(std::string::npos, printout.find("EXCH01")) << printout;
  EXPECT_EQ(1, Driver().Mode(&c.record, 4, 0));
  EXPECT_EQ(0, Driver().Mode(&c.record, 4, 2));
  std::string logged;
  // Sharing for reading only makes this open fail while another handle can still write to the
  // file, so logging is switched off before it.
  HANDLE log = CreateFileA(RawLogPath(c.record.callerValue).c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
  ASSERT_NE(INVALID_HANDLE_VALUE, log);
  char block[4096];
  DWORD got = 0;
  while (ReadFile(log, block, sizeof block, &got, 0) && got) logged.append(block, got);
  CloseHandle(log);
  EXPECT_NE(std::string::npos, logged.find("LINE ONE\r\nLINE TWO\r\n")) << "the raw log holds what was read";

  EXPECT_EQ(1, Driver().Close(&c.record, 0));
  EXPECT_EQ(0, c.State());
  EXPECT_EQ(0, c.Write("X")) << "no writes after the close";
  EXPECT_EQ(0, Driver().HangupConnection(&c.record)) << "no call to hang up";

  // The line is free again: the same channel calls a second time.
  ASSERT_EQ(1, c.Open(Dialled(port))) << ErrorText(c);
  EXPECT_NE(std::string::npos, ReadUntil(c, "<").find("<"));
  EXPECT_EQ(1, Driver().Close(&c.record, 0));
}

// One channel goes through all the cases, so each failure must bring it back to state 0 or the
// next open could not begin. Three different codes end in the same error 6; only "*4" gives error
// 5. "*1" is dialled both ways to show that the asynchronous and the plain open report alike.
TEST_F(Modem, FailedCallsGiveTheirErrors) {
  struct Case {
    const char* number;
    bool async;
    int error;
    const char* text;
  } cases[] = {
      {"*1", true, 6, "Dialling failed, other party did not answer the call."},
      {"*2", true, 6, "Dialling failed, other party did not answer the call."},
      {"*3", false, 6, "Dialling failed, other party did not answer the call."},
      {"*1", false, 6, "Dialling failed, other party did not answer the call."},
      {"*4", true, 5, "Dialling failed, modem not connected or switched on."},
  };
  TChannelUnderTest c;
  ASSERT_TRUE(StartWith(c, MakeSettings(0)));
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.number) + (k.async ? " async" : " sync"));
    // Events pile up in one list, so without this the wait could be met by the failure of the case
    // before.
    Events().clear();
    if (k.async) {
      // The 1 only says that the dialling has begun; how it ended comes with the event.
      EXPECT_EQ(1, Driver().OpenAsynchronous(&c.record, k.number));
      EXPECT_EQ(PE_OPEN_FAILED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
      EXPECT_EQ(0, CountEvents(PE_OPEN_SUCCEEDED));
    } else {
      EXPECT_EQ(0, c.Open(k.number));
    }
    int code = 0;
    EXPECT_EQ(k.text, ErrorText(c, &code));
    EXPECT_EQ(k.error, code);
    EXPECT_EQ(0, c.State());
  }
  // Without a number and without a dialog: error 3, the line stays open.
  EXPECT_EQ(0, c.Open(""));
  int code = 0, severity = 0;
  std::string text;
  code = c.Error(&severity, &text);
  EXPECT_EQ(3, code);
  EXPECT_EQ(1, severity);
  EXPECT_EQ("A number to dial is not specified.", text);
  // State 2 is an open that has begun but not finished, the state also seen during a
  // prompt-response walk. Unlike after the failed calls above, the channel still holds the line,
  // so the Close below has something to do and returns 1.
  EXPECT_EQ(2, c.State());
  EXPECT_EQ(1, Driver().Close(&c.record, 0));
  EXPECT_EQ(0, c.State());
}

TEST_F(Modem, AsynchronousOpenAndRemoteHangUp) {
  TPeer peer;
  ASSERT_GT(peer.Port(), 0u);
  TChannelUnderTest c;
  ASSERT_TRUE(StartWith(c, MakeSettings(0, Dialled(peer.Port()))));
  // With 0 for the number the driver dials the one in the stored settings.
  ASSERT_EQ(1, Driver().OpenAsynchronous(&c.record, 0));
  SOCKET remote = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, remote);
  ASSERT_EQ(PE_OPEN_SUCCEEDED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  EXPECT_EQ(1, c.State());

  // The length is given because a plain literal would end at the NUL. "AB" can only be found in
  // the read below if the NUL between the letters was dropped; otherwise the read runs into its
  // timeout.
  ASSERT_TRUE(SendAll(remote, std::string("A\0B", 3)));
  std::string got = ReadUntil(c, "AB", 30000);
  EXPECT_EQ("AB", got) << "NUL bytes dropped";
  EXPECT_EQ(1, Driver().Mode(&c.record, 1, 1));
  ASSERT_TRUE(SendAll(remote, std::string("A\0B", 3)));
  std::string rawData = c.ReadUpTo(3);
  EXPECT_EQ(std::string("A\0B", 3), rawData) << "kept in raw mode";
  EXPECT_EQ(0, Driver().Mode(&c.record, 1, 0));

  // 300 bytes in chunks of 79: 79, 79, 79, 63, in order.
  std::string block;
  // The letters repeat every 26 and 79 = 3 * 26 + 1, so the four chunks begin with a, b, c and d.
  // A chunk lost or out of place therefore changes the result.
  for (int i = 0; i < 300; ++i) block += (char)('a' + i % 26);
  ASSERT_TRUE(SendAll(remote, block));
  std::string received = c.ReadUpTo(300);
  EXPECT_EQ(block, received);

  ASSERT_TRUE(c.Write("typed\r"));
  EXPECT_EQ("typed\r", RecvUpTo(remote, 6));

  // Drops the success event of the open, so that the count at the end covers only what the hang-up
  // brings.
  Events().clear();
  closesocket(remote);
  ASSERT_EQ(PE_PORT_CLOSED, WaitForEvent({PE_PORT_CLOSED, PE_OPEN_ABORTED}));
  // The driver closed the channel by itself; the test made no call to Close.
  EXPECT_EQ(0, c.State());
  int code = 0;
  EXPECT_EQ("Line disconnected.", ErrorText(c, &code));
  EXPECT_EQ(11, code);
  EXPECT_EQ(0, CountEvents(PE_OPEN_SUCCEEDED) + CountEvents(PE_OPEN_FAILED));
}

TEST_F(Modem, HangUpEndsTheCall) {
  TPeer peer;
  TChannelUnderTest c;
  ASSERT_TRUE(StartWith(c, MakeSettings(0, Dialled(peer.Port()))));
  EXPECT_EQ(0, Driver().Mode(&c.record, 2, 1)) << "no break while closed";
  ASSERT_EQ(1, c.Open(""));
  SOCKET remote = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, remote);
  Events().clear();
  EXPECT_EQ(1, Driver().HangupConnection(&c.record));
  // The state is 0 as soon as the call returns, before the test has waited for the event.
  EXPECT_EQ(0, c.State());
  EXPECT_EQ(PE_PORT_CLOSED, WaitForEvent({PE_PORT_CLOSED}));
  // The modem put the call down: the remote end sees the connection end.
  std::string rest = RecvUpTo(remote, 1, 30000);
  EXPECT_EQ("", rest);
  EXPECT_EQ(0, Driver().HangupConnection(&c.record));
  // And the modem takes the next call.
  ASSERT_EQ(1, c.Open(""));
  EXPECT_NE(INVALID_SOCKET, peer.Accept());
}

// In dial mode 1 the driver, once connected, waits for each prompt of the table in turn and sends
// its response. The plain open returns 1 only when the walk is through, so the test itself never
// types the user code or the password.
TEST_F(Modem, PromptResponseWalkLogsIn) {
  TMmlEmulatorOptions options;
  options.login = true;
  options.welcome = "WELCOME\r\n";
  TMmlEmulator emulator(options);
  emulator.AddCommand("DISPLAY", {"LINE ONE"});
  int port = emulator.Start();
  TChannelUnderTest c;
  Settings s = MakeSettings(1, Dialled(port));
  s.waitAfterRead = 20;
  PutTable(c, {{"USERCODE:", "SYSTEM"}, {"PASSWORD:", "SECRET"}});
  ASSERT_TRUE(StartWith(c, s));
  ASSERT_EQ(1, c.Open("")) << ErrorText(c);
  EXPECT_EQ(1, c.State());
  std::string welcome = ReadUntil(c, "<");
  EXPECT_NE(std::string::npos, welcome.find("<")) << welcome;
  ASSERT_EQ(1, c.Write("DISPLAY;\r"));
  std::string printout = ReadUntil(c, "END\r\n<");
  EXPECT_NE(std::string::npos, printout.find("LINE ONE")) << printout;
  TMmlClientLog log = emulator.Client(1);
  // Asks the emulator itself, so the test doesn't rest on the printout alone to show that the
  // login took place.
  EXPECT_TRUE(log.loggedIn);
}

TEST(ModemSettings, ConfigurationTextIsAppliedOnceAndStored) {
  // A number that can't be used voids the whole text: 32 digits don't fit with their NUL into 32
  // bytes, and 0123 lacks its quotes, so even the valid access entry before it has no effect and
  // showDialog stays 1. Any other text here, even an empty one, clears showDialog. Unknown names
  // are passed over, and an empty quoted number replaces the stored one.
  struct Case {
    const char* text;
    const char* number;  // stored afterwards
    DWORD showDialog;    // stored afterwards (1 before)
  } cases[] = {
      {"modem.number=\"0123456\",modem.access=\"NONE\"", "0123456", 0},
      {"modem.number=\"12345678901234567890123456789012\"", "555", 1},
      {"modem.access=\"none\",modem.number=0123", "555", 1},
      {"telnet.host=\"h\",modem.number=\"\"", "", 0},
      {"", "555", 0},
      {"modem.numberX=\"9\",modem.access=broken", "555", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TChannelUnderTest c;
    Settings s = MakeSettings(1, "555");
    s.showDialog = 1;
    PutTable(c, {{"login:", "user"}});
    // Set by hand, not through StartWith, which would leave out the empty text of the fifth case.
    PutText(c.Handle(), kProtocolData, 0, k.text);
    PutProp(c.Handle(), kModemSettings, 0, &s, sizeof s);
    ASSERT_TRUE(c.Start());
    EXPECT_FALSE(HasProp(c.Handle(), kProtocolData, 0)) << "applied once";
    Settings stored = StoredSettings(c);
    EXPECT_STREQ(k.number, stored.number);
    EXPECT_EQ(k.showDialog, stored.showDialog);
    EXPECT_EQ(1u, stored.dialMode);
    EXPECT_EQ(15000u, stored.responseTimeout) << "0 stands for the default";
    EXPECT_EQ(200000u, stored.callbackTimeout);
    // 4100 is one row, the pair put in above; the configuration text doesn't touch the table.
    EXPECT_EQ(4100u, PropOf(c.Handle(), kModemTransact, 0).size()) << "the table stays";
  }
}

namespace {

// Answers the first dialog of the caption that shows in this process: its
// edits get the texts, then the command is posted. Modal dialogs block the
// test's thread, so this runs on its own.
class TDialogFiller {
 public:
  TDialogFiller(const std::string& caption, std::vector<std::pair<int, std::string>> texts, int command)
      : caption(caption), texts(std::move(texts)), command(command) {
    // Both the event and the members must be ready before the thread starts, as it uses them at
    // once. The event is of the manual-reset kind and stays set once the destructor has signalled
    // it.
    stop = CreateEventA(0, TRUE, FALSE, 0);
    thread = CreateThread(0, 0, Main, this, 0, 0);
  }
  // Waits for the thread to end before the members go, since the thread works on them through its
  // pointer. It also ends a thread whose dialog never appeared.
  ~TDialogFiller() {
    SetEvent(stop);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(stop);
  }
  // The texts the edits held before they were filled.
  std::vector<std::string> before;
  // Set once a dialog was served, which ends the loop, so one filler answers one dialog.
  volatile bool answered = false;

 private:
  static DWORD WINAPI Main(void* parameter) {
    TDialogFiller* self = static_cast<TDialogFiller*>(parameter);
    // The wait is both the 20 ms pause between two looks and the check for the stop signal.
    while (WaitForSingleObject(self->stop, 20) == WAIT_TIMEOUT && !self->answered) {
      HWND dialog = FindWindowA("#32770", self->caption.c_str());
      // A modal dialog is shown after its WM_INITDIALOG, so a hidden one may not have its first
      // texts yet; taking it too early would spoil both before and the new texts.
      if (!dialog || !IsWindowVisible(dialog)) continue;
      for (auto& t : self->texts) {
        char text[256] = "";
        GetDlgItemTextA(dialog, t.first, text, sizeof text);
        self->before.push_back(text);
        SetDlgItemTextA(dialog, t.first, t.second.c_str());
      }
      // Posted, not sent, so this thread doesn't wait until the dialog has dealt with the button.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(self->command, BN_CLICKED), 0);
      self->answered = true;
    }
    return 0;
  }
  std::string caption;
  std::vector<std::pair<int, std::string>> texts;
  int command;
  HANDLE stop;
  HANDLE thread;
};

}  // namespace

TEST_F(Modem, DialDialogAsksForTheNumber) {
  TPeer peer;
  TChannelUnderTest c(3);
  c.record.appText = "Terminal";
  Settings s = MakeSettings(0, "4711");
  s.showDialog = 1;
  PutProp(c.Handle(), kModemSettings, 0, &s, sizeof s);
  ASSERT_TRUE(c.Start());

  {
    // The caption is made of the application's text and the 3 given to the channel. The filler has
    // to exist before the open, which blocks in the dialog; its block ends it before the second
    // one looks for the same caption.
    TDialogFiller cancel("Terminal - Dialing #3", {}, IDCANCEL);
    EXPECT_EQ(0, c.Open(""));
    EXPECT_TRUE(cancel.answered);
  }
  // Starts at -1 so that the 0 checked below must have come from the driver.
  int code = -1;
  ErrorText(c, &code);
  EXPECT_EQ(0, code) << "a cancelled dialog is no error";
  EXPECT_EQ(0, c.State());

  TDialogFiller fill("Terminal - Dialing #3", {{273, Dialled(peer.Port())}}, IDOK);
  ASSERT_EQ(1, c.Open("")) << ErrorText(c);
  ASSERT_TRUE(fill.answered);
  ASSERT_EQ(1u, fill.before.size());
  EXPECT_EQ("4711", fill.before[0]) << "the dialog starts from the stored number";
  // The call arriving at the peer proves that the typed number was dialled and not the stored
  // 4711.
  EXPECT_NE(INVALID_SOCKET, peer.Accept());
  EXPECT_EQ(1, c.State());
}

// The peer stays silent, so the first wait of 1500 ms runs out and the driver sends one line end,
// an LF as cr is 0. Now the peer gives "login:" and gets its response. The second prompt doesn't
// come, and this time there is no further wake-up: the walk fails with error 9 and the call is put
// down.
TEST_F(Modem, WalkTimesOutWithOneWakeUpAndEscapesResponses) {
  TPeer peer;
  TChannelUnderTest c;
  Settings s = MakeSettings(1, Dialled(peer.Port()));
  s.responseTimeout = 1500;
  s.cr = 0;
  // The first prompt comes only after the wake-up line end; the response
  // "AT\r" goes out as A, T, CR and the line end (LF).
  PutTable(c, {{"login:", "AT\\r"}, {"never", "x"}});
  ASSERT_TRUE(StartWith(c, s));
  ASSERT_EQ(1, Driver().OpenAsynchronous(&c.record, 0));
  SOCKET remote = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, remote);
  EXPECT_EQ("\n", RecvUpTo(remote, 1, 60000)) << "one wake-up line end";
  ASSERT_TRUE(SendAll(remote, "\r\nlogin:"));
  EXPECT_EQ("AT\r\n", RecvUpTo(remote, 4, 60000));
  ASSERT_EQ(PE_OPEN_FAILED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  int code = 0;
  EXPECT_EQ("Prompt-response timeout.", ErrorText(c, &code));
  EXPECT_EQ(9, code);
  EXPECT_EQ(0, c.State());
  EXPECT_EQ("", RecvUpTo(remote, 1, 30000)) << "the call was put down, nothing more sent";
}

TEST_F(Modem, AbortOpenDuringTheWalk) {
  TPeer peer;
  TChannelUnderTest c;
  Settings s = MakeSettings(1, Dialled(peer.Port()));
  // Ten minutes, so the walk can't time out by itself before the abort reaches it.
  s.responseTimeout = 600000;
  PutTable(c, {{"never", "x"}});
  ASSERT_TRUE(StartWith(c, s));
  ASSERT_EQ(1, Driver().OpenAsynchronous(&c.record, 0));
  ASSERT_NE(INVALID_SOCKET, peer.Accept());
  EXPECT_EQ(2, c.State());
  // The 1 means there was an open to abort; on the finished open of the first dialling test the
  // same call gives 0.
  EXPECT_EQ(1, Driver().AbortOpen(&c.record, 0));
  EXPECT_EQ(PE_OPEN_ABORTED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  EXPECT_EQ(0, c.State());
  int code = 0;
  EXPECT_EQ("Unknown system error: 00000000", ErrorText(c, &code));
  EXPECT_EQ(13, code);
}

// No table is stored at all, so mode 1 has nothing to wait for and the open succeeds as soon as
// the line is connected.
TEST_F(Modem, CallThroughWithAnEmptyTableConnects) {
  TPeer peer;
  TChannelUnderTest c;
  ASSERT_TRUE(StartWith(c, MakeSettings(1, Dialled(peer.Port()))));
  ASSERT_EQ(1, c.Open("")) << ErrorText(c);
  EXPECT_EQ(1, c.State());
}

// Mode 2 makes two calls out of one open: dial, walk the table, hang up, then wait for the modem
// to ring and answer. Success is reported for the second call only, and the data is read from that
// one.
TEST_F(Modem, CallbackWalksHangsUpAndAnswers) {
  TPeer peer;
  TChannelUnderTest c;
  Settings s = MakeSettings(2, "*5" + Dialled(peer.Port()));
  PutTable(c, {{"", "CALL ME"}});
  ASSERT_TRUE(StartWith(c, s));
  ASSERT_EQ(1, Driver().OpenAsynchronous(&c.record, 0));
  SOCKET first = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, first);
  EXPECT_EQ("CALL ME\r", RecvUpTo(first, 8, 60000)) << "the response of an empty prompt, without reading";
  // The driver hangs up; the far end calls back and the driver answers.
  SOCKET second = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, second);
  ASSERT_EQ(PE_OPEN_SUCCEEDED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  EXPECT_EQ(1, c.State());
  ASSERT_TRUE(SendAll(second, "back<"));
  EXPECT_EQ("back<", c.ReadUpTo(5));
}

namespace {

// The driver's two pages in a hidden parent, notified as a sheet would.
class TModemPages {
 public:
  // The driver hands its pages to AddPage, which collects them in Added(), so the list is cleared
  // first. The parent lacks WS_VISIBLE and stays hidden. The pages are made in the order they were
  // added, which Setup and DialMode rely on.
  explicit TModemPages(TChannelUnderTest& channel) {
    Added().clear();
    Driver().CanAddPropertyPages(&channel.record, AddPage);
    parent = CreateWindowA("STATIC", "sheet", WS_POPUP, 0, 0, 500, 400, 0, 0, 0, 0);
    for (const ProtocolPageRecord& p : Added())
      pages.push_back(CreateDialogParamA(p.instance, p.dialog, parent, p.dialogProc, p.context));
  }
  // Destroying the parent takes its child windows, the pages, with it.
  ~TModemPages() { DestroyWindow(parent); }
  HWND Setup() const { return pages.size() > 0 ? pages[0] : 0; }
  HWND DialMode() const { return pages.size() > 1 ? pages[1] : 0; }
  // The sheet's apply reaches every page.
  void Apply() {
    for (HWND page : pages) {
      NMHDR header = {parent, 0, (UINT)PSN_APPLY};
      SendMessageA(page, WM_NOTIFY, 0, (LPARAM)&header);
    }
  }
  HWND parent = 0;
  std::vector<HWND> pages;
};

bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }

// Column 0 holds the prompt and column 1 the response; the text is cut to the 256 bytes of the
// buffer.
std::string ItemText(HWND list, int row, int column) {
  char text[256] = "";
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
  return text;
}

// stateMask names the bits to change and state their new values, so other state bits of the row
// are left as they are.
void SelectListRow(HWND list, int row) {
  LVITEMA state;
  memset(&state, 0, sizeof state);
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&state);
}

}  // namespace

TEST_F(Modem, PagesShowAndStoreTheSettings) {
  TChannelUnderTest c;
  Settings s = MakeSettings(1, "0123");
  s.responseTimeout = 30000;
  s.waitAfterRead = 75;
  PutTable(c, {{"login:", "user"}, {"password:", "secret"}});
  ASSERT_TRUE(StartWith(c, s));
  TModemPages pages(c);
  ASSERT_EQ(2u, Added().size());
  EXPECT_STREQ("SETUPDLG", Added()[0].dialog);
  EXPECT_STREQ("Setup", Added()[0].title);
  EXPECT_STREQ("Define telephony parameters", Added()[0].description);
  EXPECT_STREQ("DIALMODEDLG", Added()[1].dialog);
  EXPECT_STREQ("Dial mode", Added()[1].title);
  EXPECT_STREQ("Define dial mode and parameters", Added()[1].description);
  EXPECT_EQ((LPARAM)c.record.driverObject, Added()[0].context) << "the pages work on the channel object";
  HWND setup = pages.Setup(), mode = pages.DialMode();
  ASSERT_TRUE(setup && mode);

  // Only the modem whose port opens is offered.
  EXPECT_EQ(1, SendDlgItemMessageA(setup, 257, CB_GETCOUNT, 0, 0));
  char text[64] = "";
  GetDlgItemTextA(setup, 257, text, sizeof text);
  EXPECT_STREQ("Emulated Modem", text);
  GetDlgItemTextA(setup, 260, text, sizeof text);
  EXPECT_EQ("COM" + std::to_string(ModemPort()), std::string(text));
  GetDlgItemTextA(setup, 259, text, sizeof text);
  EXPECT_STREQ("Address 0", text);
  EXPECT_FALSE(Enabled(setup, 259)) << "one address";
  GetDlgItemTextA(setup, 264, text, sizeof text);
  EXPECT_STREQ("0123", text);

  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(mode, 291));
  // The page shows the timeouts in seconds, 30 for the stored 30000, but the wait after a read
  // unchanged, 75 for 75.
  EXPECT_EQ(30u, GetDlgItemInt(mode, 297, 0, FALSE));
  EXPECT_EQ(75u, GetDlgItemInt(mode, 308, 0, FALSE));
  HWND list = GetDlgItem(mode, 299);
  ASSERT_EQ(2, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ("password:", ItemText(list, 1, 0));
  EXPECT_EQ("secret", ItemText(list, 1, 1));

  // The enabling rule by mode.
  struct Case {
    int radio;
    bool list, callbackTimeout;
  } rules[] = {{290, false, false}, {292, true, true}, {291, true, false}};
  for (const Case& k : rules) {
    SCOPED_TRACE(k.radio);
    SendDlgItemMessageA(mode, k.radio, BM_CLICK, 0, 0);
    EXPECT_EQ(k.list, Enabled(mode, 299));
    EXPECT_EQ(k.list, Enabled(mode, 302));
    EXPECT_EQ(k.list, Enabled(mode, 297));
    EXPECT_EQ(k.callbackTimeout, Enabled(mode, 298));
    EXPECT_TRUE(Enabled(mode, 308));
    EXPECT_TRUE(Enabled(mode, 303));
  }
  EXPECT_FALSE(Enabled(mode, 301)) << "no row selected";
  SelectListRow(list, 0);
  EXPECT_TRUE(Enabled(mode, 301));
  EXPECT_TRUE(Enabled(mode, 300));

  {
    // The answerer must be running before the click, because the click doesn't return until the
    // question is answered. The same holds for the filler of the pair dialog below.
    DialogAnswerer yes({{IDYES, ""}}, IDNO, "Delete item");
    SendDlgItemMessageA(mode, 301, BM_CLICK, 0, 0);
  }
  ASSERT_EQ(1, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  // Row 0 was "login:", so after the delete the second pair has moved up; the new pair is then
  // added behind it.
  EXPECT_EQ("password:", ItemText(list, 0, 0));
  {
    TDialogFiller pair("Prompt-response pair", {{305, "USERCODE:"}, {306, "SYSTEM"}}, IDOK);
    SendDlgItemMessageA(mode, 302, BM_CLICK, 0, 0);
    EXPECT_TRUE(pair.answered);
  }
  ASSERT_EQ(2, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ("USERCODE:", ItemText(list, 1, 0));

  SetDlgItemTextA(setup, 264, "5550100");
  CheckDlgButton(setup, 266, BST_CHECKED);
  // Entered in seconds and stored in milliseconds: 20 becomes 20000, while 0 is replaced by the
  // default of 15000.
  SetDlgItemInt(mode, 297, 0, FALSE);
  SetDlgItemInt(mode, 298, 20, FALSE);
  CheckDlgButton(mode, 303, BST_UNCHECKED);
  pages.Apply();

  Settings stored = StoredSettings(c);
  EXPECT_STREQ("5550100", stored.number);
  EXPECT_EQ(1u, stored.noDialOnOpen);
  EXPECT_EQ(1u, stored.dialMode);
  EXPECT_EQ(15000u, stored.responseTimeout) << "0 stores the default";
  EXPECT_EQ(20000u, stored.callbackTimeout);
  EXPECT_EQ(0u, stored.cr);
  std::string table = PropOf(c.Handle(), kModemTransact, 0);
  // Two rows of 4100 bytes: the deleted pair is gone and the added one is there, in the order of
  // the list.
  ASSERT_EQ(2 * sizeof(Transact), table.size());
  const Transact* rows = (const Transact*)table.data();
  EXPECT_STREQ("password:", rows[0].prompt);
  EXPECT_STREQ("USERCODE:", rows[1].prompt);
  EXPECT_STREQ("SYSTEM", rows[1].response);
  EXPECT_EQ(0u, rows[1].flags);
}

TEST_F(Modem, PagesWithAccessNoneStoreNothing) {
  TChannelUnderTest c;
  Settings s = MakeSettings(0, "0123");
  ASSERT_TRUE(StartWith(c, s, "modem.access=\"none\""));
  // Takes away the record that Start used, so one found after the apply could only have been
  // written by the pages.
  Props().erase(PropKey(c.Handle(), &kModemSettings, 0));
  TModemPages pages(c);
  ASSERT_TRUE(pages.Setup() && pages.DialMode());
  EXPECT_FALSE(Enabled(pages.Setup(), 264));
  EXPECT_FALSE(Enabled(pages.Setup(), 265));
  EXPECT_FALSE(Enabled(pages.DialMode(), 291));
  EXPECT_FALSE(Enabled(pages.DialMode(), 299));
  pages.Apply();
  EXPECT_FALSE(HasProp(c.Handle(), kModemSettings, 0)) << "no record stored";
}
