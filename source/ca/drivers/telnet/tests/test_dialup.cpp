// Dial-up networking before the connect, against stand-ins of the remote
// access libraries that this program loads before the driver asks for them
// by name: the stored record and its password, sharing a connection between
// channels through the use table, hang-up by the last user, failures and
// their texts, the system's dialog, and the Dial-up page.
#include <gtest/gtest.h>

#include "tntest.h"

#include <commctrl.h>
#include <prsht.h>
#include <raserror.h>

#include "dialup.h"
#include "modpath.h"

using namespace tntest;
using telnet::DialUpRecord;
using telnet::DialUpTable;

namespace {

struct TStandIn {
  HMODULE api = 0, dialogs = 0;
  void (*Reset)() = 0;
  void (*AddEntry)(const char*, const char*) = 0;
  void* (*Connect)(const char*) = 0;
  void (*SetDialResult)(DWORD) = 0;
  void (*SetHangUpResult)(DWORD) = 0;
  int (*ConnectionCount)() = 0;
  const char* (*Calls)() = 0;
  void (*SetDialogError)(DWORD) = 0;

  // Checks pointers from both libraries: Reset and Calls come from rasapi32.dll and SetDialogError
  // from rasdlg.dll, so one missing library is enough to make this false.
  bool Loaded() const { return Reset && Calls && SetDialogError; }
};

// Loaded from their own folder by path: the driver's load by name then
// finds them in the process.
TStandIn& StandIn() {
  // One instance serves the whole process and its libraries are not freed here, so they stay
  // loaded for the driver to find. When the first load fails, api stays null and the next call
  // tries again.
  static TStandIn s;
  if (!s.api) {
    std::string folder = ThisModuleFolder() + "rasstandin\\";
    s.api = LoadLibraryA((folder + "rasapi32.dll").c_str());
    s.dialogs = LoadLibraryA((folder + "rasdlg.dll").c_str());
// The cast takes its type from the field itself, so a field's declared signature must match the
// exported function; a misspelt export name leaves the field null.
#define SI_BIND(m, field, name) s.field = (decltype(s.field))GetProcAddress(s.m, name)
    SI_BIND(api, Reset, "StandInReset");
    SI_BIND(api, AddEntry, "StandInAddEntry");
    SI_BIND(api, Connect, "StandInConnect");
    SI_BIND(api, SetDialResult, "StandInSetDialResult");
    SI_BIND(api, SetHangUpResult, "StandInSetHangUpResult");
    SI_BIND(api, ConnectionCount, "StandInConnectionCount");
    SI_BIND(api, Calls, "StandInCalls");
    SI_BIND(dialogs, SetDialogError, "StandInSetDialogError");
#undef SI_BIND
  }
  return s;
}

// An entry name no other test program of the run uses.
std::string Entry() { return "Office" + std::to_string(GetCurrentProcessId()); }

// The use count of the entry in the shared use table; -1 when absent.
int Uses(const std::string& entry) {
  // Opens the table without creating it, so -2 means that no table exists at all, while -1 means
  // that a table was opened but holds no record of this entry.
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, telnet::kDialUpTableName);
  if (!mapping) return -2;
  const DialUpTable* table = (const DialUpTable*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DialUpTable));
  int uses = -1;
  if (table) {
    // The table is shared between processes, so its layout is pinned here in numbers: a changed
    // header or entry size would make programs built differently misread each other's counts.
    EXPECT_EQ(12u, table->headerSize);
    EXPECT_EQ(524u, table->entrySize);
    // The walk stops after 15 records even when the count in shared memory is larger.
    for (DWORD i = 0; i < table->count && i < 15; ++i)
      if (entry == table->entries[i].Entry) uses = (int)table->entries[i].Uses;
    UnmapViewOfFile(table);
  }
  CloseHandle(mapping);
  return uses;
}

// Takes the entry out of the use table: a kept connection leaves its use
// behind, and the table outlives each test.
void ForgetUses(const std::string& entry) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, telnet::kDialUpTableName);
  if (!mapping) return;
  DialUpTable* table = (DialUpTable*)MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DialUpTable));
  if (table) {
    for (DWORD i = 0; i < table->count && i < 15; ++i)
      if (entry == table->entries[i].Entry) {
        // Closes the gap by moving the later records down one place. With three records and a
        // match at index 0, two records move; a match on the last one moves nothing, and only the
        // count drops.
        memmove(&table->entries[i], &table->entries[i + 1], (table->count - i - 1) * sizeof table->entries[0]);
        --table->count;
        break;
      }
    UnmapViewOfFile(table);
  }
  CloseHandle(mapping);
}

// Counts the places where the text occurs, resuming one character after each hit. Names are passed
// with their opening bracket, so "RasDialA(" does not match a logged "RasDialDlgA(".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DialUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StandIn().Loaded()) << "the stand-in libraries did not load";
    ASSERT_TRUE(Driver().Complete());
    StandIn().Reset();
    // The dialog error lives in the other library, so it is cleared separately from Reset().
    StandIn().SetDialogError(0);
    ForgetUses(Entry());
    StandIn().AddEntry(Entry().c_str(), "555-0100");
    StandIn().AddEntry("Branch", "555-0199");
  }
  // A channel that dials the entry with stored credentials.
  void Configure(TChannelUnderTest& channel, const std::string& extra = "") {
    // The extra text lands directly after the closing quote of the domain, so it has to bring its
    // own leading comma.
    PutText(channel.Handle(), kProtocolData, 0,
            "telnet.ras=\"1\",telnet.ras.entry=\"" + Entry() +
                "\",telnet.ras.username=\"op\",telnet.ras.password=\"Pw9\",telnet.ras.domain=\"CORP\"" + extra);
  }
  std::string Calls() { return StandIn().Calls(); }
};

// Reads the record the driver keeps as a property of the channel. On a size mismatch the test is
// marked failed and a zeroed record comes back, so callers never compare uninitialised bytes.
DialUpRecord StoredRecord(TChannelUnderTest& channel) {
  DialUpRecord r;
  memset(&r, 0, sizeof r);
  std::string bytes = PropOf(channel.Handle(), telnet::GUID_TELNET_DIALUP, 0);
  EXPECT_EQ(sizeof r, bytes.size());
  if (bytes.size() == sizeof r) memcpy(&r, bytes.data(), sizeof r);
  return r;
}

const char kTelnetKey[] = "Software\\Norvalis\\Orvel Kit\\Telnet";

}  // namespace

// Runs the same round trip with the built-in key and with a registry key of 17. For 17, "Pw9"
// gives a stored length of 3 ^ 17 = 18, and its bytes are combined with 17, 18 and 19 in turn, so
// 'P' (0x50) becomes 0x41.
TEST_F(DialUp, ConfigurationItemsStoreTheRecordWithTheScrambledPassword) {
  struct Row {
    const char* key;  // the registry setting, or null for the built-in one
  } rows[] = {{0}, {"17"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key ? row.key : "built-in key");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kTelnetKey, &key));
    if (row.key)
      RegSetValueExA(key, "DialUpKey", 0, REG_SZ, (const BYTE*)row.key, (DWORD)strlen(row.key) + 1);
    else
      RegDeleteValueA(key, "DialUpKey");

    TChannelUnderTest channel;
    Configure(channel);
    ASSERT_TRUE(channel.Start());
    DialUpRecord r = StoredRecord(channel);
    EXPECT_EQ(1076u, r.size);
    EXPECT_EQ(1u, r.UseDialUp);
    EXPECT_EQ(0u, r.UseSystemDialog) << "stored credentials take the dialog's place";
    EXPECT_EQ(Entry(), r.Entry);
    EXPECT_STREQ("op", r.UserName);
    EXPECT_STREQ("CORP", r.Domain);
    // The length and every byte combined with the key plus the position.
    BYTE k = (BYTE)(r.PasswordLength ^ 3);
    // Only the registry row has a key known beforehand. For the built-in one, k is worked out from
    // the stored length and then has to fit the three password bytes as well.
    if (row.key) {
      EXPECT_EQ(17, k);
    }
    // An unchanged 3 would mean a key of zero, which would leave the length and the first byte
    // unscrambled.
    EXPECT_NE(3u, r.PasswordLength);
    const char plain[] = "Pw9";
    for (int i = 0; i < 3; ++i) EXPECT_EQ((BYTE)(plain[i] ^ (BYTE)(k + i)), (BYTE)r.Password[i]) << i;
    EXPECT_EQ(nullptr, memchr(r.Password, 'P', 1)) << "never in the clear";

    // Read back in a new start: the plain password goes to the dial.
    EXPECT_FALSE(HasProp(channel.Handle(), kProtocolData, 0)) << "the text is applied once";
    // With the text already used up, the second start has only the stored record to work from, so
    // the dial below proves that the password can be unscrambled.
    channel.Stop();
    ASSERT_TRUE(channel.Start());
    TPeer peer;
    ASSERT_EQ(1, channel.Open(peer.OpenText()));
    EXPECT_EQ(1, Count(Calls(), "RasDialA(," + Entry() + ",op,Pw9,CORP,0,prefix)")) << Calls();
    EXPECT_EQ(1, Driver().Close(&channel.record, 0));
    StandIn().Reset();
    StandIn().AddEntry(Entry().c_str(), "555-0100");
    // The setting belongs to the user's registry, not to the test, and would otherwise change the
    // key for later starts.
    RegDeleteValueA(key, "DialUpKey");
    RegCloseKey(key);
  }
}

// Writes the record directly instead of through configuration text, the way a damaged one would be
// found at start. The dial still takes place, with an empty password; user name and domain are
// empty because the record leaves them zero.
TEST_F(DialUp, DamagedPasswordLengthEmptiesThePassword) {
  TChannelUnderTest channel;
  DialUpRecord r;
  memset(&r, 0, sizeof r);
  r.size = sizeof r;
  r.UseDialUp = 1;
  strcpy(r.Entry, Entry().c_str());
  // A one-byte key changes only the low eight bits, so the unscrambled length is still at least
  // 0x7F00.
  r.PasswordLength = 0x7FFF;  // far beyond 256 whatever the key
  memset(r.Password, 'x', sizeof r.Password);
  PutProp(channel.Handle(), telnet::GUID_TELNET_DIALUP, 0, &r, sizeof r);
  ASSERT_TRUE(channel.Start());
  TPeer peer;
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  EXPECT_EQ(1, Count(Calls(), "RasDialA(," + Entry() + ",,,,0,prefix)")) << Calls();
}

// Follows the use count through 1, 2, 1 and removal. Only the step that takes away the last use
// may hang up, whichever channel dialled.
TEST_F(DialUp, ChannelsShareTheConnectionAndTheLastOneHangsUp) {
  TPeer peer;
  TChannelUnderTest first, second;
  Configure(first);
  Configure(second);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());

  ASSERT_EQ(1, first.Open(peer.OpenText()));
  EXPECT_EQ(1, Uses(Entry()));
  ASSERT_EQ(1, second.Open(peer.OpenText()));
  EXPECT_EQ(1, Count(Calls(), "RasDialA(")) << "the second channel found the connection: " << Calls();
  EXPECT_EQ(2, Uses(Entry()));

  EXPECT_EQ(1, Driver().Close(&first.record, 0));
  EXPECT_EQ(0, Count(Calls(), "RasHangUpA(")) << Calls();
  EXPECT_EQ(1, Uses(Entry()));
  EXPECT_EQ(1, StandIn().ConnectionCount());

  EXPECT_EQ(1, Driver().Close(&second.record, 0));
  EXPECT_EQ(1, Count(Calls(), "RasHangUpA(")) << Calls();
  EXPECT_EQ(-1, Uses(Entry())) << "the last use takes the entry out of the table";
  EXPECT_EQ(0, StandIn().ConnectionCount());

  // Reopened: dialled again.
  ASSERT_EQ(1, first.Open(peer.OpenText()));
  EXPECT_EQ(2, Count(Calls(), "RasDialA(")) << Calls();
  // Stops the channel while it is still open, without a Close, so the second hang-up has to come
  // from the shutdown path.
  first.Stop();
  EXPECT_EQ(2, Count(Calls(), "RasHangUpA(")) << "shutdown gives the use back: " << Calls();
}

TEST_F(DialUp, ConnectionOfSomeoneElseIsUsedButNeverHungUp) {
  // The connection is made behind the driver's back, so it exists with no record in the use table.
  StandIn().Connect(Entry().c_str());
  TPeer peer;
  TChannelUnderTest channel;
  Configure(channel);
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  EXPECT_EQ(0, Count(Calls(), "RasDialA(")) << Calls();
  // The missing record marks the connection as not the driver's own, and the Close below must then
  // leave it up.
  EXPECT_EQ(-1, Uses(Entry()));
  EXPECT_EQ(1, Driver().Close(&channel.record, 0));
  EXPECT_EQ(0, Count(Calls(), "RasHangUpA(")) << Calls();
  EXPECT_EQ(1, StandIn().ConnectionCount());
}

TEST_F(DialUp, KeptConnectionOutlivesTheChannel) {
  TPeer peer;
  TChannelUnderTest channel;
  Configure(channel);
  ASSERT_TRUE(channel.Start());
  telnet::DialUpRecord r = StoredRecord(channel);
  // The configuration text used here has no item for this flag, so it is set in the stored record.
  // The first start has already consumed the text, so the restart reads the changed record instead
  // of overwriting it.
  r.KeepConnection = 1;
  PutProp(channel.Handle(), telnet::GUID_TELNET_DIALUP, 0, &r, sizeof r);
  channel.Stop();
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  EXPECT_EQ(1, Driver().Close(&channel.record, 0));
  EXPECT_EQ(0, Count(Calls(), "RasHangUpA(")) << Calls();
  EXPECT_EQ(1, StandIn().ConnectionCount());
}

// A failed RasDial can still hand back a connection handle, which the caller must release with
// RasHangUp. That is why one hang-up is expected although no connection was made.
TEST_F(DialUp, FailedDialReportsTheServiceTextAndFreesItsHandle) {
  StandIn().SetDialResult(ERROR_AUTHENTICATION_FAILURE);
  TPeer peer;
  TChannelUnderTest channel;
  Configure(channel);
  ASSERT_TRUE(channel.Start());
  EXPECT_EQ(0, channel.Open(peer.OpenText()));
  EXPECT_EQ(0, channel.State());
  int severity = 0;
  std::string text;
  EXPECT_EQ(ERROR_AUTHENTICATION_FAILURE, channel.Error(&severity, &text));
  EXPECT_EQ(4, severity);
  EXPECT_EQ("Access denied: user name or password not valid.", text);
  EXPECT_EQ(1, Count(Calls(), "RasHangUpA(")) << "the failed dial's handle: " << Calls();
  EXPECT_EQ(0, StandIn().ConnectionCount());
  EXPECT_EQ(-1, Uses(Entry()));
  EXPECT_EQ(INVALID_SOCKET, peer.Accept(500)) << "no connect after a failed dial";
}

TEST_F(DialUp, FailedHangUpStillGivesTheUseBack) {
  TPeer peer;
  TChannelUnderTest channel;
  Configure(channel);
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  StandIn().SetHangUpResult(ERROR_INVALID_PORT_HANDLE);
  Driver().Close(&channel.record, 0);
  EXPECT_EQ(0, channel.State());
  EXPECT_EQ(-1, Uses(Entry())) << "the use is given back all the same";
  EXPECT_EQ(1, StandIn().ConnectionCount());
  StandIn().SetHangUpResult(0);
}

// Without credentials the stored record asks for the system's dialog in both rows. The inServer
// flag overrides that only when dialling, so the stored value stays 1 even where RasDialA is
// called.
TEST_F(DialUp, SystemDialogUnlessDialogsAreOff) {
  struct Row {
    DWORD inServer;
    const char* call;
  } rows[] = {{0, "RasDialDlgA("}, {1, "RasDialA("}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    StandIn().Reset();
    TPeer peer;
    TChannelUnderTest channel;
    channel.record.inServer = row.inServer;
    PutText(channel.Handle(), kProtocolData, 0, "telnet.ras=\"1\",telnet.ras.entry=\"" + Entry() + "\"");
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(1u, StoredRecord(channel).UseSystemDialog);
    ASSERT_EQ(1, channel.Open(peer.OpenText()));
    EXPECT_EQ(1, Count(Calls(), row.call)) << Calls();
    EXPECT_EQ(1, Uses(Entry()));
    EXPECT_EQ(1, Driver().Close(&channel.record, 0));
    EXPECT_EQ(0, StandIn().ConnectionCount());
  }
}

// An error from the dialog must reach the caller just like one from a direct dial: the open
// returns 0 and the code is reported with severity 4.
TEST_F(DialUp, DialogFailureFailsTheOpen) {
  StandIn().SetDialogError(ERROR_USER_DISCONNECTION);
  TPeer peer;
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "telnet.ras=\"1\",telnet.ras.entry=\"" + Entry() + "\"");
  ASSERT_TRUE(channel.Start());
  EXPECT_EQ(0, channel.Open(peer.OpenText()));
  int severity = 0;
  EXPECT_EQ(ERROR_USER_DISCONNECTION, channel.Error(&severity));
  EXPECT_EQ(4, severity);
  // A write clears the dial-up error: the code reads as the driver's own.
  channel.Write("x");
  std::string text;
  channel.Error(&severity, &text);
  EXPECT_EQ("", text);
}

TEST_F(DialUp, DialUpOffConnectsWithoutTheService) {
  TPeer peer;
  TChannelUnderTest channel;
  // An entry name alone does not turn dial-up on, as the telnet.ras item is missing. The empty log
  // shows that the service is not even asked about existing connections.
  PutText(channel.Handle(), kProtocolData, 0, "telnet.ras.entry=\"" + Entry() + "\"");
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  EXPECT_EQ("", Calls());
}

TEST_F(DialUp, PageShowsTheEntriesAndAppliesTheRecord) {
  TChannelUnderTest channel;
  Configure(channel);
  ASSERT_TRUE(channel.Start());
  // AddPage collects the offered pages in this shared list, so pages from earlier calls are
  // dropped before the search by dialog number.
  Added().clear();
  Driver().CanAddPropertyPages(&channel.record, AddPage);
  const ProtocolPageRecord* record = 0;
  for (const ProtocolPageRecord& p : Added())
    if (p.dialog == MAKEINTRESOURCEA(106)) record = &p;
  ASSERT_TRUE(record);
  EXPECT_STREQ("Dial-up", record->title);
  HWND parent = CreateWindowA("STATIC", "sheet", WS_POPUP, 0, 0, 400, 300, 0, 0, 0, 0);
  // The page is created directly from its record instead of inside a real property sheet, so the
  // test has to send the sheet's notifications itself.
  HWND page = CreateDialogParamA(record->instance, record->dialog, parent, record->dialogProc, record->context);
  ASSERT_TRUE(page);

  // The controls must mirror the record that Configure stored: dial-up on, system dialog off
  // because credentials are present, and the password shown unscrambled.
  EXPECT_TRUE(IsDlgButtonChecked(page, 1031));
  EXPECT_FALSE(IsDlgButtonChecked(page, 1032));
  EXPECT_EQ(2, SendDlgItemMessageA(page, 1034, CB_GETCOUNT, 0, 0));
  char text[300] = "";
  GetDlgItemTextA(page, 1034, text, sizeof text);
  EXPECT_EQ(Entry(), text);
  GetDlgItemTextA(page, 1035, text, sizeof text);
  EXPECT_STREQ("555-0100", text);
  GetDlgItemTextA(page, 1037, text, sizeof text);
  EXPECT_STREQ("Pw9", text);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1036)));

  // Another entry and the system's dialog: the credentials go grey.
  SendDlgItemMessageA(page, 1034, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "Branch");
  // Selecting by message does not make a combo box notify its parent, so the change is announced
  // by hand; without it the phone number would not follow. BM_CLICK below does raise its own
  // notification.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(1034, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, 1034));
  GetDlgItemTextA(page, 1035, text, sizeof text);
  EXPECT_STREQ("555-0199", text);
  SendDlgItemMessageA(page, 1032, BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1036)));
  // The password is changed while the system's dialog is chosen, and applying must store it all
  // the same.
  SetDlgItemTextA(page, 1037, "New7");

  NMHDR header = {parent, 0, (UINT)PSN_APPLY};
  SendMessageA(page, WM_NOTIFY, 0, (LPARAM)&header);
  DialUpRecord r = StoredRecord(channel);
  EXPECT_STREQ("Branch", r.Entry);
  EXPECT_EQ(1u, r.UseSystemDialog);
  // "New7" has four characters, so the stored length combined with 4 yields the key. The first
  // byte is at position 0 and therefore uses the key unchanged.
  BYTE k = (BYTE)(r.PasswordLength ^ 4);
  EXPECT_EQ((BYTE)('N' ^ k), (BYTE)r.Password[0]);
  // Destroying the parent takes the page with it.
  DestroyWindow(parent);
}
