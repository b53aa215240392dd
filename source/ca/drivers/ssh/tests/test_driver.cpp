// ssh.prt bound by name: its identity, the stored settings property, the
// configuration text, the connection text, the terminal request and the
// opens that need no server.
#include <gtest/gtest.h>

// Defined ahead of pxtest_driver.h, because a macro set after the include would come too late for
// anything the header does with it.
#define PX_TEST_DRIVER "ssh.prt"
#include "pxtest_driver.h"
#include "sshkit.h"

#include <commctrl.h>

using namespace prtest;

namespace {

// Key of the property that holds the driver's settings. The tests both plant bytes under it and
// read back what the driver or a page stored there.
const GUID kSshSettings = {0xF4ED6CC1, 0xF590, 0x11D6, {0x94, 0x76, 0x00, 0x01, 0x02, 0xF1, 0x95, 0x91}};

// A copy of the stored settings, read by fixed byte offsets: a 300-byte record, a 15-byte header
// with its NUL at 300, then from 315 the cipher list, the MAC list and the end mark, each closed
// by a NUL. The offsets used below, such as 8 for the host, 88 for the port and 296 for the
// authentication method, count from the start of the property.
struct TStored {
  std::string bytes;
  // Reads out of range give 0 instead of failing, so an expected 0 alone does not prove that the
  // property is long enough. memcpy spares the code any demand on alignment.
  DWORD Word(size_t offset) const {
    DWORD v = 0;
    if (offset + 4 <= bytes.size()) memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
  // The text ends at the first NUL, or at the string's own terminator if the property has none. An
  // offset at or past the end gives an empty text.
  std::string Text(size_t offset) const { return offset < bytes.size() ? std::string(bytes.c_str() + offset) : ""; }
  // The two lists behind the record and its header.
  std::string Ciphers() const { return Text(315); }
  // The second list has no fixed place, since it follows the NUL of the first. With the ciphers
  // "aes128-ctr" (10 characters) it starts at 315 + 10 + 1 = 326; with no ciphers it starts at
  // 316.
  std::string Macs() const { return Text(315 + Ciphers().size() + 1); }
};

// Runs the channel through one start and stop and returns what the property holds afterwards, so a
// test sees settings after the driver has both loaded and saved them. The start is checked with
// EXPECT because googletest's ASSERT macros cannot be used in a function that returns a value.
TStored Saved(TChannelUnderTest& channel) {
  EXPECT_TRUE(channel.Start());
  channel.Stop();
  return TStored{PropOf(channel.Handle(), kSshSettings, 0)};
}

// A stored property as the driver writes it, with the given host.
std::string Property(const char* host, DWORD port, const char* ciphers, const char* macs) {
  // The zero fill ends the host text and leaves the fields that are not set at 0. The host has the
  // bytes from 8 to 87, so at most 79 characters fit before the port overwrites its end.
  std::string bytes(300, '\0');
  // 325 is what remains with both lists empty: 300 for the record, 15 for the header, 1 + 1 for
  // the lists' NULs and 8 for the end mark. With "aes128-ctr" and "hmac-sha1" the total is 325 +
  // 10 + 9 = 344.
  DWORD total = (DWORD)(325 + strlen(ciphers) + strlen(macs)), size = 300;
  memcpy(&bytes[0], &total, 4);
  memcpy(&bytes[4], &size, 4);
  strcpy(&bytes[8], host);
  memcpy(&bytes[88], &port, 4);
  // The length 15 takes in the NUL after the 14 characters, as the 8 does for "STR_END" below; the
  // list offsets depend on both lists starting right after a NUL.
  bytes.append("STR_HEAD_VER_5", 15);
  bytes.append(ciphers, strlen(ciphers) + 1);
  bytes.append(macs, strlen(macs) + 1);
  bytes.append("STR_END", 8);
  return bytes;
}

// Index 0 yields the driver's one description, and index 1 is answered with 0.
TEST(SshDriver, Identity) {
  ASSERT_TRUE(Driver().Complete());
  ProtocolInfoRecord info;
  memset(&info, 0, sizeof info);
  // The record carries its own size into the call, so it has to be set after the memset and before
  // Info.
  info.size = sizeof info;
  EXPECT_EQ(40, Driver().Info(&info, 0));
  EXPECT_STREQ("TCP/IP (SSH)", info.name);
  EXPECT_EQ(7u, info.type);
  EXPECT_EQ(0x100u, info.driverVersion);
  EXPECT_EQ(0x1040Fu, info.flags);
  EXPECT_EQ(0, Driver().Info(&info, 1));
}

// A channel with no settings planted must still save a complete property. Both lists are empty
// here, so their NULs lie at 315 and 316, the end mark starts at 317, and 317 + 8 gives the 325
// bytes expected.
TEST(SshDriver, DefaultsAndTheStoredLayout) {
  TChannelUnderTest channel;
  TStored stored = Saved(channel);
  ASSERT_EQ(325u, stored.bytes.size());
  EXPECT_EQ(325u, stored.Word(0));
  EXPECT_EQ(300u, stored.Word(4));
  EXPECT_EQ("", stored.Text(8));
  EXPECT_EQ(22u, stored.Word(88));
  EXPECT_EQ(1u, stored.Word(208)) << "FilterCR is on by default";
  EXPECT_EQ("STR_HEAD_VER_5", stored.Text(300));
  EXPECT_EQ("STR_END", stored.Text(317));
}

// Just the host is borrowed from the telnet property. The port and both lists come from the SSH
// property even though its host is empty.
TEST(SshDriver, EmptyHostComesFromTheTelnetSettings) {
  TChannelUnderTest channel;
  // The property is built twice, once for its bytes and once for its length. Both temporaries live
  // until the call returns, so the pointer stays valid throughout it.
  PutProp(channel.Handle(), kSshSettings, 0, Property("", 2022, "aes128-ctr", "hmac-sha1").data(),
          Property("", 2022, "aes128-ctr", "hmac-sha1").size());
  // The telnet host starts at offset 4 of this 284-byte record; the rest stays zero.
  BYTE telnet[284] = {};
  strcpy((char*)telnet + 4, "telnethost");
  PutProp(channel.Handle(), kTelnetSettings, 0, telnet, sizeof telnet);
  TStored stored = Saved(channel);
  EXPECT_EQ("telnethost", stored.Text(8));
  EXPECT_EQ(2022u, stored.Word(88));
  EXPECT_EQ("aes128-ctr", stored.Ciphers());
  EXPECT_EQ("hmac-sha1", stored.Macs());
}

// Shows that a bad header discards the whole property: host "h" and port 2022 lie in the intact
// record before it, yet neither is taken over.
TEST(SshDriver, CorruptHeaderLeavesTheDefaults) {
  TChannelUnderTest channel;
  std::string bytes = Property("h", 2022, "", "");
  // Offset 305 is the sixth character of the header, so the text becomes "STR_HXAD_VER_5" while
  // the lengths stay right.
  bytes[305] = 'X';
  PutProp(channel.Handle(), kSshSettings, 0, bytes.data(), bytes.size());
  TStored stored = Saved(channel);
  EXPECT_EQ("", stored.Text(8));
  EXPECT_EQ(22u, stored.Word(88));
}

// The second start works from what the first stop stored, so loading and saving must be exact
// inverses, with nothing appended or reordered on the way.
TEST(SshDriver, SavingTwiceGivesTheSameBytes) {
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "ssh.host=\"h1\",ssh.ciphers=\"aes128-ctr\"");
  // The two initializers run from left to right, so "first" really is the earlier save.
  std::string first = Saved(channel).bytes, second = Saved(channel).bytes;
  EXPECT_EQ(first, second);
}

// The configuration text is applied at the start, and its effect is read from the property saved
// at the stop.
TEST(SshDriver, ConfigurationText) {
  char* supported = ssh_cipher_get_supported_native();
  std::string all = supported;
  // The list was allocated by the library and goes back through its own free function; the copy in
  // "all" is taken before that.
  ssh_xfree(supported);
  // The rows fix how the text is parsed. A comma inside quotes belongs to the value, and an
  // unknown key is passed over. A port out of range or without quotes ends the parsing, so the
  // host "late" after it is not stored and port 22 stays. For authentication the order counts:
  // "password,pubkey" gives 3 and "pubkey,password" gives 4, while an unknown word gives 1 and no
  // key at all leaves 0.
  struct {
    const char* text;
    const char* host;
    DWORD port;
    DWORD auth;
    bool addLF;
  } rows[] = {
      {"ssh.host=\"a,b\",ssh.port=\"2200\"", "a,b", 2200, 0, false},
      {"ssh.port=\"70000\",ssh.host=\"late\"", "", 22, 0, false},
      {"ssh.port=22,ssh.host=\"late\"", "", 22, 0, false},
      {"ssh.authentication=\"pubkey,password\"", "", 22, 4, false},
      {"ssh.authentication=\"password,pubkey\"", "", 22, 3, false},
      {"ssh.authentication=\"pubkey\"", "", 22, 2, false},
      {"ssh.authentication=\"x\"", "", 22, 1, false},
      {"unknown.key=\"1\",traffic.addlf=\"YES\"", "", 22, 0, true},
  };
  // A new channel for each row, so no setting from one text can show up in the next.
  for (auto& row : rows) {
    TChannelUnderTest channel;
    PutText(channel.Handle(), kProtocolData, 0, row.text);
    TStored stored = Saved(channel);
    EXPECT_EQ(row.host, stored.Text(8)) << row.text;
    EXPECT_EQ(row.port, stored.Word(88)) << row.text;
    EXPECT_EQ(row.auth, stored.Word(296)) << row.text;
    EXPECT_EQ(row.addLF ? 1u : 0u, stored.Word(212)) << row.text;
    // Either outcome passes: the text property is gone, or it is still there but empty. Text left
    // behind would be applied again at the next start and override settings changed since.
    EXPECT_FALSE(HasProp(channel.Handle(), kProtocolData, 0) && !PropOf(channel.Handle(), kProtocolData, 0).empty())
        << row.text << ": the text acts once";
  }
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "ssh.ciphers=\"ALL\"");
  std::string ciphers = Saved(channel).Ciphers();
  // The added commas let one search find the name at the start, in the middle or at the end of the
  // list, without matching a longer name that contains it.
  EXPECT_EQ(std::string::npos, (',' + ciphers + ',').find(",none,")) << ciphers;
  // The order is checked only if the linked library offers this cipher; when it does, position 0
  // means that it leads the list.
  if (all.find("aes128-cbc") != std::string::npos) {
    EXPECT_EQ(0u, ciphers.find("aes128-cbc,")) << ciphers;
  }
  EXPECT_NE(std::string::npos, ciphers.find("aes256-ctr")) << ciphers;
}

TEST(SshDriver, ConnectionTextAndTerminalRequest) {
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "ssh.host=\"h\",ssh.port=\"65535\",ssh.termtype=\"vt220\"");
  ASSERT_TRUE(channel.Start());
  char text[16];
  // "h,65535" has 7 characters and needs 8 bytes with its NUL. A buffer of 7 is refused and one of
  // 8 is just enough.
  EXPECT_EQ(0, Driver().ConfigInfo((CommChannelRecord*)channel.Handle(), text, 7));
  EXPECT_EQ(1, Driver().ConfigInfo((CommChannelRecord*)channel.Handle(), text, 8));
  EXPECT_STREQ("h,65535", text);
  // The first 4 bytes of the request record give its size and the terminal type follows at offset
  // 4. A size of 44 is accepted; 40 is refused although the buffer behind it is unchanged.
  BYTE record[44] = {};
  DWORD size = 44;
  memcpy(record, &size, 4);
  EXPECT_EQ(1, Driver().Request((CommChannelRecord*)channel.Handle(), 0, record));
  EXPECT_STREQ("vt220", (char*)record + 4);
  size = 40;
  memcpy(record, &size, 4);
  EXPECT_EQ(0, Driver().Request((CommChannelRecord*)channel.Handle(), 0, record));
}

// Neither the call nor the settings name a host, so the open fails before any connection is tried.
// 10039 is Winsock's WSAEDESTADDRREQ, and the channel remains in state 0.
TEST(SshDriver, OpenWithoutAnAddressAndWhileOpening) {
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  EXPECT_EQ(0, channel.Open(""));
  int severity = 0;
  std::string text;
  EXPECT_EQ(10039, channel.Error(&severity, &text));
  EXPECT_EQ("Destination address required", text);
  EXPECT_EQ(0, channel.State());
}

// Starting a channel does not open it, so reading and writing must answer 0 here.
TEST(SshDriver, ReadAndWriteNeedAnOpenChannel) {
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  char buffer[16];
  EXPECT_EQ(0, Driver().Read((CommChannelRecord*)channel.Handle(), buffer, sizeof buffer));
  EXPECT_EQ(0, channel.Write("x"));
  EXPECT_EQ(0, Driver().Mode((CommChannelRecord*)channel.Handle(), 3, 1));
  EXPECT_EQ(1, Driver().Mode((CommChannelRecord*)channel.Handle(), 3, 2));
  EXPECT_EQ(0, Driver().Mode((CommChannelRecord*)channel.Handle(), 2, 1)) << "no break while closed";
}

TEST(SshDriver, SixPagesInTheirOrder) {
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  // Emptied first, so that pages collected by an earlier call do not count toward the six.
  Added().clear();
  Driver().CanAddPropertyPages((CommChannelRecord*)channel.Handle(), AddPage);
  struct {
    int dialog;
    const char* title;
    const char* description;
  } expected[] = {{113, "Setup", "Define destination and node options"},
                  {112, "Login", "Define login options"},
                  {104, "Advanced", "Define advanced telnet options"},
                  {109, "Encryption", "Ciphers and Macs"},
                  {111, "User Keys", "User Keys"},
                  {110, "Authentication", "Authentication Methods"}};
  // Fatal on purpose: with fewer pages the loop below would index past the end of the list.
  ASSERT_EQ(6u, Added().size());
  for (size_t i = 0; i < 6; ++i) {
    // The dialog is a resource number carried in a pointer. Both sides are compared as integers,
    // since a failed comparison of character pointers would make googletest print the number as if
    // it pointed to text.
    EXPECT_EQ((UINT_PTR)expected[i].dialog, (UINT_PTR)Added()[i].dialog) << "page " << i;
    EXPECT_STREQ(expected[i].title, Added()[i].title) << "page " << i;
    EXPECT_STREQ(expected[i].description, Added()[i].description) << "page " << i;
    // Each dialog exists in the driver.
    EXPECT_NE(nullptr, FindResourceA(Added()[i].instance, Added()[i].dialog, (LPCSTR)RT_DIALOG)) << "page " << i;
  }
}

// ---- the pages, made from the records the driver hands over and applied
// as a property sheet does ----------------------------------------------------

const GUID kAlarmOpen = {0x0942AB47, 0xC828, 0x4FEA, {0x86, 0x56, 0x7A, 0xAD, 0xBB, 0x35, 0xDD, 0x66}};

// Dialog numbers come first, then the controls in them. LOGIN_GROUP and MACS share 1010 without
// conflict, because a control number has to be unique only within its own dialog.
enum {
  SETUP = 113, LOGIN = 112, ENCRYPTION = 109, AUTHENTICATION = 110,
  HOST = 1001, PORT = 1002, TERMTYPE = 1003, NODE_A = 1004, NODE_B = 1005,
  LOGIN_GROUP = 1010, SHOW_LOGIN = 1011, USER_PROMPT = 1013, PASSWORD_PROMPT = 1015, DOMAIN_PROMPT = 1017,
  CIPHERS = 1030, CIPHER_UP = 1031, CIPHER_DOWN = 1032, MACS = 1010,
  AUTH_FIRST = 1050,
};

// Reads the property while the channel is still started, so it shows what a page's Apply stored,
// without the save that Saved brings about by stopping.
TStored Current(TChannelUnderTest& channel) { return TStored{PropOf(channel.Handle(), kSshSettings, 0)}; }

// Plants the target type at offset 12 of a zeroed 28-byte usage record. It has to be there before
// a page is opened, since the page sets up its controls by it.
void PutUsage(const void* channel, DWORD targetType) {
  BYTE usage[28] = {};
  memcpy(usage + 12, &targetType, 4);
  PutProp(channel, kChannelUsage, 0, usage, sizeof usage);
}

// A stored property with the login options on and their three prompts.
std::string LoginProperty() {
  std::string bytes = Property("h", 22, "", "");
  // Just the login option and the prompt texts are set. The detect flags at 152, 156 and 224 stay
  // 0, so a 1 found there after an Apply was put there by the page.
  DWORD on = 1;
  memcpy(&bytes[108], &on, 4);
  strcpy(&bytes[160], "login:");
  strcpy(&bytes[180], "password:");
  strcpy(&bytes[228], "domain:");
  return bytes;
}

struct TListEntry {
  std::string name;
  bool checked;
  bool operator==(const TListEntry& other) const { return name == other.name && checked == other.checked; }
};

// Copies names and check marks in display order, so that two states of a list can be compared as a
// whole. Names longer than 69 characters would be cut.
std::vector<TListEntry> Entries(HWND list) {
  std::vector<TListEntry> entries;
  for (int i = 0, count = ListView_GetItemCount(list); i < count; ++i) {
    char name[70] = "";
    ListView_GetItemText(list, i, 0, name, sizeof name);
    entries.push_back({name, ListView_GetCheckState(list, i) != 0});
  }
  return entries;
}

void SelectEntry(HWND list, int at) {
  // Index -1 addresses all entries. Without this the earlier selection could remain, and the Up or
  // Down button would have more than one entry to move.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(list, at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

TEST(SshPages, SetupStoresHostPortAndTerminalType) {
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "ssh.host=\"old\",ssh.port=\"2022\"");
  ASSERT_TRUE(channel.Start());
  // Set to 1 beforehand, so that the zero expected after Apply shows a change made by the page.
  DWORD alarm = 1;
  PutProp(channel.Handle(), kAlarmOpen, 0, &alarm, sizeof alarm);
  TDriverPage page(channel, SETUP);
  ASSERT_TRUE(page.page);
  EXPECT_EQ("old", page.Text(HOST));
  EXPECT_EQ("2022", page.Text(PORT));
  page.SetText(HOST, "myhost");
  page.SetText(PORT, "2222");
  page.SetText(TERMTYPE, "vt220");
  page.Apply();
  TStored stored = Current(channel);
  EXPECT_EQ("myhost", stored.Text(8));
  EXPECT_EQ(2222u, stored.Word(88));
  EXPECT_EQ("vt220", stored.Text(92));
  EXPECT_EQ(std::string(4, '\0'), PropOf(channel.Handle(), kAlarmOpen, 0)) << "the alarm channel flag is cleared";
  // Messages still waiting are handled before the count; otherwise a re-open event that had only
  // been posted would be missed.
  PumpPending();
  EXPECT_EQ(0, CountEvents(PE_RE_OPENPORT)) << "a closed channel is not re-opened";
  // A port out of range keeps the one stored.
  page.SetText(PORT, "70000");
  page.Apply();
  EXPECT_EQ(2222u, Current(channel).Word(88));
}

TEST(SshPages, TargetTypeSetsTheLoginSetupAndEncryptionControls) {
  struct Row {
    DWORD targetType;
    bool login;   // the login options and the MAC list
    bool domain;  // the domain prompt and the nodes
  } rows[] = {{9, false, false}, {7, true, true}, {1, true, false}};
  // The same stored property meets three target types, so differences come from the type alone.
  // Applying the login page moves the show-login option from 1 to 0 for type 9, and the domain
  // flag from 0 to 1 for type 7. For type 1 the stored "domain:" is not shown and the flag stays
  // 0.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.targetType);
    TChannelUnderTest channel;
    PutUsage(channel.Handle(), row.targetType);
    std::string stored = LoginProperty();
    PutProp(channel.Handle(), kSshSettings, 0, stored.data(), stored.size());
    ASSERT_TRUE(channel.Start());
    {
      TDriverPage login(channel, LOGIN);
      ASSERT_TRUE(login.page);
      EXPECT_EQ(row.login, login.Enabled(SHOW_LOGIN));
      EXPECT_EQ(row.login, login.Checked(SHOW_LOGIN));
      EXPECT_EQ(row.login, login.Enabled(USER_PROMPT));
      EXPECT_EQ(row.login, login.Enabled(PASSWORD_PROMPT));
      EXPECT_EQ(row.domain, login.Enabled(DOMAIN_PROMPT));
      EXPECT_EQ(row.domain ? "domain:" : "", login.Text(DOMAIN_PROMPT));
      EXPECT_EQ(row.login ? "login:" : "", login.Text(USER_PROMPT));
      login.Apply();
      TStored saved = Current(channel);
      EXPECT_EQ(row.login ? 1u : 0u, saved.Word(108)) << "the show-login option";
      EXPECT_EQ(row.domain ? 1u : 0u, saved.Word(224)) << "the domain flag";
    }
    {
      TDriverPage setup(channel, SETUP);
      ASSERT_TRUE(setup.page);
      EXPECT_TRUE(setup.Enabled(HOST));
      EXPECT_EQ(row.domain, setup.Enabled(NODE_A));
      EXPECT_EQ(row.domain, setup.Enabled(NODE_B));
    }
    {
      TDriverPage encryption(channel, ENCRYPTION);
      ASSERT_TRUE(encryption.page);
      EXPECT_TRUE(encryption.Enabled(CIPHERS));
      EXPECT_EQ(row.login, encryption.Enabled(MACS));
    }
  }
}

TEST(SshPages, LoginBoxEmptiesAndRefillsThePrompts) {
  TChannelUnderTest channel;
  // Target type 1 leaves the login options usable but not the domain prompt, as the test above
  // shows.
  PutUsage(channel.Handle(), 1);
  std::string stored = LoginProperty();
  PutProp(channel.Handle(), kSshSettings, 0, stored.data(), stored.size());
  ASSERT_TRUE(channel.Start());
  TDriverPage page(channel, LOGIN);
  ASSERT_TRUE(page.page);
  page.Click(SHOW_LOGIN);
  EXPECT_FALSE(page.Checked(SHOW_LOGIN));
  EXPECT_EQ("", page.Text(USER_PROMPT));
  EXPECT_FALSE(page.Enabled(USER_PROMPT));
  page.Apply();
  EXPECT_EQ(0u, Current(channel).Word(108));
  // The box is set again after the empty state was applied. The edit fields are blank by then, so
  // the prompt that returns has to come from somewhere else.
  page.Click(SHOW_LOGIN);
  EXPECT_EQ("login:", page.Text(USER_PROMPT));
  // Emptying one prompt with the box still on separates the two detect flags: the user flag
  // follows its text to 1 and the password flag falls to 0.
  page.SetText(PASSWORD_PROMPT, "");
  page.Apply();
  TStored saved = Current(channel);
  EXPECT_EQ(1u, saved.Word(108));
  EXPECT_EQ(1u, saved.Word(152)) << "a user prompt is detected";
  EXPECT_EQ(0u, saved.Word(156)) << "no password prompt, nothing detected";
}

TEST(SshPages, EncryptionOrderAndCheckMarksReachTheLists) {
  TChannelUnderTest channel;
  std::string stored = Property("h", 22, "aes256-ctr,aes128-ctr", "hmac-sha1");
  PutProp(channel.Handle(), kSshSettings, 0, stored.data(), stored.size());
  ASSERT_TRUE(channel.Start());
  TDriverPage page(channel, ENCRYPTION);
  ASSERT_TRUE(page.page);
  HWND ciphers = GetDlgItem(page.page, CIPHERS), macs = GetDlgItem(page.page, MACS);
  std::vector<TListEntry> shown = Entries(ciphers);
  // Two configured ciphers and at least one more are needed, because entry 2 is read and checked
  // below.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ((TListEntry{"aes256-ctr", true}), shown[0]);
  EXPECT_EQ((TListEntry{"aes128-ctr", true}), shown[1]);
  // Past the configured names come the remaining supported ones, unchecked.
  for (size_t i = 2; i < shown.size(); ++i) {
    EXPECT_FALSE(shown[i].checked) << shown[i].name;
    EXPECT_NE("none", shown[i].name);
    EXPECT_NE("aes256-ctr", shown[i].name) << "a configured name is shown once";
  }
  EXPECT_EQ("aes256-ctr,aes128-ctr", Current(channel).Ciphers()) << "showing the page changes nothing";

  // Up at the top and down at the bottom stay; the second entry goes up
  // with its check mark; a third is checked.
  SelectEntry(ciphers, 0);
  page.Click(CIPHER_UP);
  SelectEntry(ciphers, (int)shown.size() - 1);
  page.Click(CIPHER_DOWN);
  // One comparison covers both clicks: entry 0 could not go up and the last could not go down, and
  // neither wrapped around.
  EXPECT_EQ(shown, Entries(ciphers));
  SelectEntry(ciphers, 1);
  page.Click(CIPHER_UP);
  ListView_SetCheckState(ciphers, 2, TRUE);
  std::vector<TListEntry> moved = Entries(ciphers);
  EXPECT_EQ((TListEntry{"aes128-ctr", true}), moved[0]);
  EXPECT_EQ((TListEntry{"aes256-ctr", true}), moved[1]);
  // Nothing checked: the MAC list is stored empty.
  for (int i = 0, count = ListView_GetItemCount(macs); i < count; ++i) ListView_SetCheckState(macs, i, FALSE);
  page.Apply();
  TStored saved = Current(channel);
  // Entries 0 and 1 changed places and entry 2 stayed, so its name from the first reading still
  // holds. The page writes a comma after each checked name, hence the one at the end, which the
  // planted list did not have.
  EXPECT_EQ("aes128-ctr,aes256-ctr," + shown[2].name + ",", saved.Ciphers());
  EXPECT_EQ("", saved.Macs());
}

TEST(SshPages, EachAuthenticationButtonStoresItsMethod) {
  for (int method = 1; method <= 4; ++method) {
    SCOPED_TRACE(method);
    TChannelUnderTest channel;
    ASSERT_TRUE(channel.Start());
    TDriverPage page(channel, AUTHENTICATION);
    ASSERT_TRUE(page.page);
    // The four buttons are numbered in the order of their methods: method 1 is control 1050 and
    // method 4 is 1053.
    page.Click(AUTH_FIRST + method - 1);
    page.Apply();
    EXPECT_EQ((DWORD)method, Current(channel).Word(296));
  }
  // A stored method is the page's choice when it opens.
  TChannelUnderTest channel;
  // This text stores method 3, so the button expected to be set is 1050 + 2 = 1052.
  PutText(channel.Handle(), kProtocolData, 0, "ssh.authentication=\"password,pubkey\"");
  ASSERT_TRUE(channel.Start());
  TDriverPage page(channel, AUTHENTICATION);
  EXPECT_TRUE(page.Checked(AUTH_FIRST + 2));
  page.Apply();
  EXPECT_EQ(3u, Current(channel).Word(296));
}

// Asking for or offering command identifiers answers 0; the query gives
// the flag. The negotiation bytes find no open channel to go to.
// A property and a node record as the driver has always stored them: every
// field of the record set, at its fixed offset, and both lists.
std::string StoredBefore() {
  // The two lists have 19 and 9 characters, so the property is 325 + 19 + 9 = 353 bytes long.
  std::string b = Property("old.example", 2323, "aes128-ctr,3des-cbc", "hmac-sha1");
  auto word = [&](size_t at, DWORD v) { memcpy(&b[at], &v, 4); };
  // Copies the characters without their NUL; the zero fill from Property already supplies it.
  auto text = [&](size_t at, const char* t) { memcpy(&b[at], t, strlen(t)); };
  text(92, "vt220");
  word(108, 1);  // ShowLoginDialog
  text(112, "operator");
  word(152, 1);  // DetectUser
  word(156, 1);  // DetectPassword
  text(160, "User:");
  text(180, "Pass:");
  word(200, 1);    // ReplaceNul
  word(204, '#');  // NulChar
  word(208, 0);    // FilterCR
  word(212, 1);    // AddLF
  word(216, 0);    // TranslateRelease
  word(220, 1);    // FilterXonXoff
  word(224, 1);    // DetectDomain
  text(228, "Dom:");
  text(248, "CORP");
  word(288, 0x1111);  // the two working slots, as a session left them
  word(292, 0x2222);
  word(296, 3);  // password and/or public key
  return b;
}

// Settings stored before reach every page as they were, and pages applied
// without a change store the same bytes again.
TEST(SshPages, SettingsStoredBeforeShowAndStoreUnchanged) {
  TChannelUnderTest channel;
  PutUsage(channel.Handle(), 7);  // the domain prompt and the nodes shown
  const std::string before = StoredBefore();
  // The node record is 4 bytes of size, 4 of choice and two names of 80 bytes each, at 8 and 88: 8
  // + 80 + 80 = 168.
  std::string nodes(168, '\0');
  DWORD size = 168, choice = 3;
  memcpy(&nodes[0], &size, 4);
  memcpy(&nodes[4], &choice, 4);
  memcpy(&nodes[8], "node-a", 6);
  memcpy(&nodes[88], "node-b", 6);
  PutProp(channel.Handle(), kSshSettings, 0, before.data(), before.size());
  PutProp(channel.Handle(), kNodeSelection, 0, nodes.data(), nodes.size());
  ASSERT_TRUE(channel.Start());
  {
    TDriverPage setup(channel, SETUP);
    ASSERT_TRUE(setup.page);
    EXPECT_EQ("old.example", setup.Text(HOST));
    EXPECT_EQ("2323", setup.Text(PORT));
    EXPECT_EQ("vt220", setup.Text(TERMTYPE));
    EXPECT_EQ("node-a", setup.Text(NODE_A));
    EXPECT_EQ("node-b", setup.Text(NODE_B));
    setup.Apply();
  }
  {
    TDriverPage login(channel, LOGIN);
    ASSERT_TRUE(login.page);
    EXPECT_TRUE(login.Checked(SHOW_LOGIN));
    EXPECT_EQ("User:", login.Text(USER_PROMPT));
    EXPECT_EQ("Pass:", login.Text(PASSWORD_PROMPT));
    EXPECT_EQ("Dom:", login.Text(DOMAIN_PROMPT));
    login.Apply();
  }
  {
    // The four boxes mirror the words at 212, 208, 216 and 220 of the record, planted as 1, 0, 0
    // and 1. The mix makes a swapped pair of offsets show up.
    TDriverPage advanced(channel, 104);
    ASSERT_TRUE(advanced.page);
    EXPECT_TRUE(advanced.Checked(1020)) << "AddLF";
    EXPECT_FALSE(advanced.Checked(1021)) << "FilterCR";
    EXPECT_FALSE(advanced.Checked(1022)) << "TranslateRelease";
    EXPECT_TRUE(advanced.Checked(1023)) << "FilterXonXoff";
    advanced.Apply();
  }
  {
    TDriverPage authentication(channel, AUTHENTICATION);
    ASSERT_TRUE(authentication.page);
    EXPECT_TRUE(authentication.Checked(AUTH_FIRST + 2));
    authentication.Apply();
  }
  // Each Apply above wrote the property again. Comparing all the bytes catches a page that drops a
  // field it does not show, such as the two working slots at 288 and 292.
  EXPECT_EQ(before, PropOf(channel.Handle(), kSshSettings, 0));
  channel.Stop();
  EXPECT_EQ(before, PropOf(channel.Handle(), kSshSettings, 0)) << "saved at shutdown";
  std::string saved = PropOf(channel.Handle(), kNodeSelection, 0);
  ASSERT_EQ(168u, saved.size());
  // The comparison skips the first 8 bytes, the size and the choice, and covers the two names in
  // full.
  EXPECT_EQ(nodes.substr(8), saved.substr(8)) << "the two nodes";
}

// For modes 8 and 9 the value 1 sets a flag and 2 queries it, so a 0 from the first is no failure
// while a 0 from the second means that the flag is off.
TEST(SshDriver, CommandIdentifierModes) {
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  CommChannelRecord* record = (CommChannelRecord*)channel.Handle();
  EXPECT_EQ(0, Driver().Mode(record, 8, 1));
  EXPECT_EQ(1, Driver().Mode(record, 8, 2));
  EXPECT_EQ(0, Driver().Mode(record, 9, 2));
  EXPECT_EQ(0, Driver().Mode(record, 9, 1));
  EXPECT_EQ(1, Driver().Mode(record, 9, 2));
  EXPECT_EQ(0, Driver().Mode(record, 9, 0)) << "a value that does nothing";
  EXPECT_EQ(1, Driver().Mode(record, 9, 2));
  // Mode 8 answered 1 earlier and only mode 9 was called in between, so setting one flag clears
  // the other.
  EXPECT_EQ(0, Driver().Mode(record, 8, 2));
  // Mode 11 clears the flag of mode 9, which the query after it shows by going from 1 to 0.
  EXPECT_EQ(0, Driver().Mode(record, 11, 0));
  EXPECT_EQ(0, Driver().Mode(record, 9, 2));
}

}  // namespace
