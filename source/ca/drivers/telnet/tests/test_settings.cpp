// The telnet settings records: defaults, older forms, the target type and
// the one-time configuration text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "regutil.h"
#include "telnetset.h"
#include "tntest.h"

using namespace tntest;
using telnet::TelnetSettings;
using telnet::TelnetSettingsOld;

namespace {

// The length is checked before the copy because memcpy writes a whole TelnetSettings. A property
// of any other length returns false and leaves the caller's record as it was, so a test that has
// not cleared its record must not read it after a false.
bool StoredSettings(const TChannelUnderTest& channel, TelnetSettings* settings) {
  std::string bytes = PropOf(channel.Handle(), kTelnetSettings, 0);
  if (bytes.size() != sizeof(TelnetSettings)) return false;
  memcpy(settings, bytes.data(), sizeof *settings);
  return true;
}

bool StoredNode(const TChannelUnderTest& channel, NodeSelectionRecord* node) {
  std::string bytes = PropOf(channel.Handle(), kNodeSelection, 0);
  if (bytes.size() != sizeof(NodeSelectionRecord)) return false;
  memcpy(node, bytes.data(), sizeof *node);
  return true;
}

// The target type goes in as four bytes at offset 12 of a 28-byte record. The rest is zero, so the
// type is the only thing the driver can learn from it.
void PutUsage(const void* channel, DWORD targetType) {
  BYTE usage[28];
  memset(usage, 0, sizeof usage);
  memcpy(usage + 12, &targetType, 4);
  PutProp(channel, kChannelUsage, 0, usage, sizeof usage);
}

// The file name starts the 516-byte record and the text follows at offset 260. That leaves 256
// bytes for the text and its terminator, and strcpy checks no bounds, so a text may have at most
// 255 characters.
void PutTargetText(const void* channel, const char* text) {
  char record[516];
  memset(record, 0, sizeof record);
  strcpy(record, "target.trg");
  strcpy(record + 260, text);
  PutProp(channel, kTargetType, 0, record, sizeof record);
}

// Starts, shuts down, and hands back what the shutdown saved.
TelnetSettings SavedAfterShutdown(TChannelUnderTest& channel) {
  TelnetSettings settings;
  // Cleared first because a failed EXPECT below does not leave the function. The caller then
  // compares against zeros and not against stray stack bytes.
  memset(&settings, 0, sizeof settings);
  // The fatal ASSERT forms only work in functions that return void, so this helper has to use
  // EXPECT and carry on.
  EXPECT_TRUE(channel.Start());
  // Stop comes before the read, so the record seen is the one written from the driver's memory at
  // shutdown. The text tests below that read right after Start see an earlier save, and the two
  // can differ, as port 0 shows.
  channel.Stop();
  EXPECT_TRUE(StoredSettings(channel, &settings));
  return settings;
}

}  // namespace

TEST(Settings, DefaultsAreSavedAtShutdown) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  // No property is put on the channel beforehand, so each value checked here comes from the driver
  // itself.
  TelnetSettings s = SavedAfterShutdown(channel);
  EXPECT_EQ(284u, s.size);
  EXPECT_STREQ("", s.stream.Host);
  EXPECT_EQ(23u, s.stream.Port);
  EXPECT_STREQ("dtterm", s.stream.TermType);
  EXPECT_EQ(0u, s.stream.ShowLoginDialog);
  EXPECT_STREQ("login", s.stream.UserPrompt);
  EXPECT_STREQ("password", s.stream.PasswordPrompt);
  EXPECT_EQ(0u, s.stream.ReplaceNul);
  EXPECT_EQ(' ', s.stream.NulChar);
  EXPECT_EQ(1u, s.stream.FilterCR);
  EXPECT_EQ(1u, s.stream.AddLF);
  EXPECT_EQ(1u, s.stream.TranslateRelease);
  EXPECT_EQ(0u, s.stream.FilterXonXoff);
  EXPECT_EQ(0u, s.stream.DetectDomain);
  EXPECT_STREQ("Domain", s.stream.DomainPrompt);
  EXPECT_STREQ("", s.stream.Domain);
  NodeSelectionRecord node;
  ASSERT_TRUE(StoredNode(channel, &node));
  EXPECT_EQ(168u, node.size);
  EXPECT_EQ(1u, node.choice);
}

// Each row gives a fresh channel one text and reads the saved records straight after Start,
// without a shutdown. Rows that expect a default show that an item was refused: a 16-character
// terminal type leaves dtterm, port 70000 is above 65535 and leaves 23, and the capital in
// Telnet.host makes it an unknown key. The last row shows that unknown keys do not stop the items
// after them.
TEST(Settings, ConfigTextItems) {
  ASSERT_TRUE(Driver().Complete());
  typedef std::function<void(const TelnetSettings&, const NodeSelectionRecord&)> TCheck;
  struct Row {
    const char* text;
    TCheck check;
  } rows[] = {
      {"telnet.port=\"5000\",,telnet.host=\"h1\"",
       [](const TelnetSettings& s, const NodeSelectionRecord&) {
         // The empty item between the two commas is passed over, and the host after it still
         // counts.
         EXPECT_EQ(5000u, s.stream.Port);
         EXPECT_STREQ("h1", s.stream.Host);
       }},
      {"telnet.host=h2,telnet.port=24", [](const TelnetSettings& s, const NodeSelectionRecord&) {
         // Values without quotes are not taken, so both fields keep their defaults.
         EXPECT_STREQ("", s.stream.Host);
         EXPECT_EQ(23u, s.stream.Port);
       }},
      {"telnet.address=\"a2\"", [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_STREQ("a2", s.stream.Host); }},
      {"telnet.node.a=\"na\",telnet.node.b=\"nb\"",
       [](const TelnetSettings&, const NodeSelectionRecord& n) {
         EXPECT_STREQ("na", n.NodeA);
         EXPECT_STREQ("nb", n.NodeB);
         // Naming both nodes does not change the choice, which stays at its default of 1.
         EXPECT_EQ(1u, n.choice);
       }},
      {"telnet.termtype=\"vt220\",telnet.username=\"bob\"",
       [](const TelnetSettings& s, const NodeSelectionRecord&) {
         EXPECT_STREQ("vt220", s.stream.TermType);
         EXPECT_STREQ("bob", s.stream.UserName);
       }},
      {"telnet.termtype=\"0123456789abcdef\"",
       [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_STREQ("dtterm", s.stream.TermType); }},
      {"traffic.addlf=\"Yes\",traffic.filtercr=\"0\",traffic.filterxonxoff=\"1\",traffic.translaterelease=\"no\"",
       [](const TelnetSettings& s, const NodeSelectionRecord&) {
         // AddLF is 1 by default, so this check alone could not show that Yes was understood. The
         // row with "true" settles it: a word that is not recognised gives 0, while Yes and YES
         // both give 1. The other three items each turn their default round.
         EXPECT_EQ(1u, s.stream.AddLF);
         EXPECT_EQ(0u, s.stream.FilterCR);
         EXPECT_EQ(1u, s.stream.FilterXonXoff);
         EXPECT_EQ(0u, s.stream.TranslateRelease);
       }},
      {"traffic.addlf=\"true\"", [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_EQ(0u, s.stream.AddLF); }},
      {"traffic.addlf=\"YES\"", [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_EQ(1u, s.stream.AddLF); }},
      {"telnet.port=\"70000\"", [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_EQ(23u, s.stream.Port); }},
      {"telnet.port=\"0\"", [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_EQ(0u, s.stream.Port); }},
      {"Telnet.host=\"upper\"", [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_STREQ("", s.stream.Host); }},
      {"telnet.ras=\"1\",telnet.ras.entry=\"x\",unknown.key=\"1\",telnet.host=\"after\"",
       [](const TelnetSettings& s, const NodeSelectionRecord&) { EXPECT_STREQ("after", s.stream.Host); }},
  };
  // Counts the rows that ran to their end, so the check after the loop fails when a row is added
  // or dropped without its number being changed.
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TChannelUnderTest channel;
    // The text must be in place before Start, since starting the channel is what applies and
    // removes it.
    PutText(channel.Handle(), kProtocolData, 0, row.text);
    ASSERT_TRUE(channel.Start());
    EXPECT_FALSE(HasProp(channel.Handle(), kProtocolData, 0)) << "the text acts once";
    TelnetSettings s;
    NodeSelectionRecord node;
    ASSERT_TRUE(StoredSettings(channel, &s)) << "saved right after applying";
    ASSERT_TRUE(StoredNode(channel, &node));
    EXPECT_EQ(284u, s.size);
    row.check(s, node);
    ++n;
  }
  EXPECT_EQ(13, n);
}

TEST(Settings, HostLengthLimits) {
  ASSERT_TRUE(Driver().Complete());
  // The host field holds 80 bytes with its terminator, so 79 characters is the longest name that
  // fits.
  std::string longest(79, 'h');
  std::string tooLong(80, 'h');
  struct Row {
    std::string host;
    std::string expected;
  } rows[] = {{longest, longest}, {tooLong, "keep"}};
  for (const Row& row : rows) {
    TChannelUnderTest channel;
    // The first item sets a known host, which tells a refused name from a cut or emptied one. With
    // 80 characters the second item is dropped whole and "keep" remains; with 79 it replaces
    // "keep".
    PutText(channel.Handle(), kProtocolData, 0, "telnet.host=\"keep\",telnet.host=\"" + row.host + "\"");
    ASSERT_TRUE(channel.Start());
    TelnetSettings s;
    ASSERT_TRUE(StoredSettings(channel, &s));
    EXPECT_EQ(row.expected, std::string(s.stream.Host)) << "host of " << row.host.size();
  }
}

TEST(Settings, PortZeroBecomesTheDefaultInMemory) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "telnet.port=\"0\",telnet.host=\"abcd\"");
  // ConfigTextItems finds 0 in the record saved right after the text is applied. Here the record
  // is read after shutdown, when the value used in memory, 23, has been saved over it.
  TelnetSettings s = SavedAfterShutdown(channel);
  EXPECT_EQ(23u, s.stream.Port);
}

TEST(Settings, ConfigTextSwitchesTheLoginDialogOff) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  TelnetSettings stored;
  memset(&stored, 0, sizeof stored);
  stored.size = 284;
  stored.stream.Port = 23;
  // The dialog is on in the stored record, and the text below names only traffic.addlf. The dialog
  // still ends up off, so it is the presence of a text that does it and not a particular item. The
  // stored host survives because the text is applied on top of the stored record.
  stored.stream.ShowLoginDialog = 1;
  strcpy(stored.stream.Host, "stored");
  PutProp(channel.Handle(), kTelnetSettings, 0, &stored, sizeof stored);
  PutText(channel.Handle(), kProtocolData, 0, "traffic.addlf=\"1\"");
  TelnetSettings s = SavedAfterShutdown(channel);
  EXPECT_EQ(0u, s.stream.ShowLoginDialog);
  EXPECT_STREQ("stored", s.stream.Host);
}

TEST(Settings, OlderShortRecordGetsTheDomainFields) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  TelnetSettings stored;
  memset(&stored, 0, sizeof stored);
  // The size field and the length passed to PutProp below both say 244, which is 40 bytes less
  // than the current 284.
  stored.size = 244;
  strcpy(stored.stream.Host, "old-host");
  stored.stream.Port = 2323;
  strcpy(stored.stream.TermType, "vt100");
  // FilterCR is 1 by default, so a 0 that comes back shows that the short record was really read.
  stored.stream.FilterCR = 0;
  stored.stream.AddLF = 1;
  // The detection switch and the prompt are filled with values that must not survive. They come
  // back as 0 and "Domain", so the domain fields of a short record are replaced by defaults even
  // where the test wrote something.
  stored.stream.DetectDomain = 1;
  strcpy(stored.stream.DomainPrompt, "Zone");
  PutProp(channel.Handle(), kTelnetSettings, 0, &stored, 244);
  TelnetSettings s = SavedAfterShutdown(channel);
  EXPECT_EQ(284u, s.size);
  EXPECT_STREQ("old-host", s.stream.Host);
  EXPECT_EQ(2323u, s.stream.Port);
  EXPECT_STREQ("vt100", s.stream.TermType);
  EXPECT_EQ(0u, s.stream.FilterCR);
  EXPECT_EQ(0u, s.stream.DetectDomain) << "not a Sarnex 40 channel";
  EXPECT_STREQ("Domain", s.stream.DomainPrompt);
  EXPECT_STREQ("", s.stream.Domain);
}

TEST(Settings, UnterminatedTextsAreCut) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  TelnetSettings stored;
  // Filling the record with 'z' leaves no terminator in any text field. Size and port are then set
  // to proper values, so that the record is taken as a current one and only the texts are at
  // fault.
  memset(&stored, 'z', sizeof stored);
  stored.size = 284;
  stored.stream.Port = 23;
  PutProp(channel.Handle(), kTelnetSettings, 0, &stored, sizeof stored);
  TelnetSettings s = SavedAfterShutdown(channel);
  // Each length is one less than its field, because the last byte is given up for the terminator:
  // 80, 16 and 40 bytes. A stored text is cut this way, while a host that is too long in a
  // configuration text is refused.
  EXPECT_EQ(79u, strlen(s.stream.Host));
  EXPECT_EQ(15u, strlen(s.stream.TermType));
  EXPECT_EQ(39u, strlen(s.stream.Domain));
  char buffer[128];
  // A 79-character name, the comma and the port fit 128 bytes.
  TChannelUnderTest again;
  // The first channel has saved its cut texts by now, so a second one gets the raw record again
  // and is asked while it is running.
  PutProp(again.Handle(), kTelnetSettings, 0, &stored, sizeof stored);
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(1, Driver().ConfigInfo(&again.record, buffer, sizeof buffer));
  EXPECT_EQ(std::string(79, 'z') + ",23", buffer);
}

TEST(Settings, OldRecordIsConverted) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  TelnetSettingsOld old;
  memset(&old, 0, sizeof old);
  // 60000 does not fit a signed 16-bit field and is held as 60000 - 65536 = -5536. Widening that
  // with its sign would give 4294961760, so the conversion has to go through an unsigned 16-bit
  // value to get 60000 back.
  old.Port = (SHORT)60000;
  strcpy(old.Host, "legacy");
  // Any nonzero value counts as on in the old record. The check below asks only for nonzero, so it
  // accepts both a carried-over -1 and a plain 1.
  old.ReplaceNul = -1;
  old.NulChar = '*';
  // FilterCR, TranslateRelease, FilterXonXoff and AddLF are all set against their defaults of 1,
  // 1, 0 and 1, so a conversion that fell back to defaults could not pass.
  old.FilterCR = 0;
  old.TranslateRelease = 0;
  old.FilterXonXoff = 1;
  old.ShowLoginDialog = 1;
  old.DetectUser = 1;
  old.DetectPassword = 0;
  strcpy(old.TermType, "vt52");
  strcpy(old.UserName, "olduser");
  strcpy(old.UserPrompt, "user:");
  strcpy(old.PasswordPrompt, "pass:");
  old.AddLF = 0;
  // Only the old property is put, so the driver finds no current record that could take its place.
  PutProp(channel.Handle(), kTelnetSettingsOld, 0, &old, sizeof old);
  TelnetSettings s = SavedAfterShutdown(channel);
  EXPECT_EQ(60000u, s.stream.Port) << "a port is unsigned";
  EXPECT_STREQ("legacy", s.stream.Host);
  EXPECT_NE(0u, s.stream.ReplaceNul);
  EXPECT_EQ('*', s.stream.NulChar);
  EXPECT_EQ(0u, s.stream.FilterCR);
  EXPECT_EQ(0u, s.stream.TranslateRelease);
  EXPECT_EQ(1u, s.stream.FilterXonXoff);
  EXPECT_EQ(1u, s.stream.ShowLoginDialog);
  EXPECT_EQ(1u, s.stream.DetectUser);
  EXPECT_EQ(0u, s.stream.DetectPassword);
  EXPECT_STREQ("vt52", s.stream.TermType);
  EXPECT_STREQ("olduser", s.stream.UserName);
  EXPECT_STREQ("user:", s.stream.UserPrompt);
  EXPECT_STREQ("pass:", s.stream.PasswordPrompt);
  EXPECT_EQ(0u, s.stream.AddLF);
  // The test puts no domain prompt in the old record, so this one has to be supplied by the
  // conversion.
  EXPECT_STREQ("Domain", s.stream.DomainPrompt);
}

TEST(Settings, TargetTypes) {
  ASSERT_TRUE(Driver().Complete());
  struct Row {
    const char* name;
    // A usage of 0 is put on the channel but names no type, so the target text decides, just as it
    // does with no record at all.
    int usage;              // -1: no usage record
    const char* targetText;  // 0: no target record
    const char* configText;  // 0: none
    // The values expected after shutdown. Usage 5 gives port 5000 and no CR filter, usage 1 turns
    // both CR filter and added LF off, and usage 7 turns domain detection on. A configured port
    // beats the type's own, even when it equals the general default: 23 stays 23 with usage 5.
    DWORD port, filterCR, addLF, detectDomain;
  } rows[] = {
      {"no target", -1, 0, 0, 23, 1, 1, 0},
      {"RAVIX20 text in capitals", -1, "RAVIX20", 0, 5000, 0, 1, 0},
      {"ravix11 by usage", 1, 0, 0, 23, 0, 0, 0},
      {"sarnex40 by usage", 7, 0, 0, 23, 1, 1, 1},
      {"usage wins over the text", 5, "lumora", 0, 5000, 0, 1, 0},
      {"usage 0 falls back to the text", 0, "Sarnex40", 0, 23, 1, 1, 1},
      {"unknown text", -1, "foo", 0, 23, 1, 1, 0},
      {"sarnex40 keeps a configured 5000", 7, 0, "telnet.port=\"5000\"", 5000, 1, 1, 1},
      {"ravix20 keeps a configured 23", 5, 0, "telnet.port=\"23\"", 23, 0, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TChannelUnderTest channel;
    if (row.usage >= 0) PutUsage(channel.Handle(), row.usage);
    if (row.targetText) PutTargetText(channel.Handle(), row.targetText);
    if (row.configText) PutText(channel.Handle(), kProtocolData, 0, row.configText);
    TelnetSettings s = SavedAfterShutdown(channel);
    EXPECT_EQ(row.port, s.stream.Port);
    EXPECT_EQ(row.filterCR, s.stream.FilterCR);
    EXPECT_EQ(row.addLF, s.stream.AddLF);
    EXPECT_EQ(row.detectDomain, s.stream.DetectDomain);
  }
}

TEST(Settings, StoredPortIsNotAdjusted) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  // Usage 5 would make the port 5000 if nothing were stored, as TargetTypes shows. The 23 in the
  // stored record stays, because a stored port is taken as it is.
  PutUsage(channel.Handle(), 5);
  TelnetSettings stored;
  memset(&stored, 0, sizeof stored);
  stored.size = 284;
  stored.stream.Port = 23;
  PutProp(channel.Handle(), kTelnetSettings, 0, &stored, sizeof stored);
  TelnetSettings s = SavedAfterShutdown(channel);
  EXPECT_EQ(23u, s.stream.Port);
}

TEST(Settings, RegistryRawLogSwitchOpensTheLogAtStart) {
  ASSERT_TRUE(Driver().Complete());
  // The registry value belongs to the user and not to this process, so tests that change it take
  // the same named lock.
  TTestLock lock("pxtest-telnet-registry");
  ASSERT_TRUE(lock.Held());
  const char key[] = "Software\\Norvalis\\Orvel Kit\\Telnet";
  char old[32];
  // Remembers whether the value existed as well as its text, since putting back an absent value
  // means deleting it.
  bool had = RegReadValue(HKEY_CURRENT_USER, key, "RawLog", old, sizeof old) != 0;
  ASSERT_EQ(1, RegWriteValue(HKEY_CURRENT_USER, key, "RawLog", "1", REG_SZ));
  DWORD callerValue = UniqueCallerValue(2);
  std::string path = RawLogPath(callerValue);
  // A log left from an earlier run would satisfy the file check below, so it goes first.
  DeleteFileA(path.c_str());
  {
    TChannelUnderTest channel(callerValue);
    ASSERT_TRUE(channel.Start());
    EXPECT_NE(0, Driver().Mode(&channel.record, 4, 2));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
  }
  if (had)
    RegWriteValue(HKEY_CURRENT_USER, key, "RawLog", old, REG_SZ);
  else
    RegDeleteValueAt(HKEY_CURRENT_USER, key, "RawLog");
  DeleteFileA(path.c_str());
  {
    // The same caller value is used again, so only the registry differs between the two channels.
    // Mode gives 0 because the switch is read anew at this start.
    TChannelUnderTest channel(callerValue);
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(0, Driver().Mode(&channel.record, 4, 2));
  }
}

namespace {

// The switch key's values, put back as they were when it goes.
struct TKeptTelnetKey {
  static constexpr const char* kKey = "Software\\Norvalis\\Orvel Kit\\Telnet";
  struct TValue {
    std::string name;
    DWORD type;
    std::string data;
  };
  std::vector<TValue> values;
  bool existed = false;
  // Copies the values before a test changes them. If the key cannot be opened, existed stays false
  // and the destructor leaves no key behind. A key without values still sets existed and is made
  // again empty.
  TKeptTelnetKey() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    existed = true;
    for (DWORD i = 0;; ++i) {
      char name[256];
      BYTE data[2048];
      // RegEnumValueA overwrites both sizes with the lengths it found, so they must be set back to
      // the full buffer sizes on each pass.
      DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
      if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
      // The explicit length keeps zero bytes inside the data, and the value goes back byte for
      // byte with its own type.
      values.push_back({name, type, std::string((char*)data, dataSize)});
    }
    RegCloseKey(key);
  }
  ~TKeptTelnetKey() {
    // The whole key is deleted first, so that values added by the test disappear and are not left
    // beside the restored ones.
    RegDeleteKeyPath(HKEY_CURRENT_USER, kKey);
    if (!existed) return;
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    for (const TValue& v : values)
      RegSetValueExA(key, v.name.c_str(), 0, v.type, (const BYTE*)v.data.data(), (DWORD)v.data.size());
    RegCloseKey(key);
  }
};

}  // namespace

// Each channel sees the switches as they are when it starts, however the
// key came to be so since the channel before it.
TEST(Settings, EachChannelSeesTheSwitchesAsTheyAreNow) {
  ASSERT_TRUE(Driver().Complete());
  TTestLock lock("pxtest-telnet-registry");
  ASSERT_TRUE(lock.Held());
  // Declared after the lock, so it is destroyed before it: the key is back in its old state when
  // another process can take the lock.
  TKeptTelnetKey kept;
  const char* key = TKeptTelnetKey::kKey;
  // Each call uses a new caller value and so its own log file. The inner scope ends the channel
  // before that file is deleted, and the mode is asked while the channel still lives.
  auto rawLogAtStart = [] {
    DWORD callerValue = UniqueCallerValue(2);
    std::string path = RawLogPath(callerValue);
    DeleteFileA(path.c_str());
    bool open = false;
    {
      TChannelUnderTest channel(callerValue);
      EXPECT_TRUE(channel.Start());
      open = Driver().Mode(&channel.record, 4, 2) != 0;
    }
    DeleteFileA(path.c_str());
    return open;
  };
  // The steps build on each other: every change starts from the key the step before it left.
  // "unchanged" expects true only because the previous step wrote "1", so the order cannot be
  // altered freely.
  struct TStep {
    const char* what;
    std::function<void()> change;
    bool on;
  };
  const TStep steps[] = {
      {"no key", [&] { RegDeleteKeyPath(HKEY_CURRENT_USER, key); }, false},
      {"key made with the switch on", [&] { RegWriteValue(HKEY_CURRENT_USER, key, "RawLog", "1", REG_SZ); }, true},
      {"value turned off", [&] { RegWriteValue(HKEY_CURRENT_USER, key, "RawLog", "0", REG_SZ); }, false},
      {"value turned on again", [&] { RegWriteValue(HKEY_CURRENT_USER, key, "RawLog", "1", REG_SZ); }, true},
      {"unchanged", [] {}, true},
      {"key gone", [&] { RegDeleteKeyPath(HKEY_CURRENT_USER, key); }, false},
      {"key made again with the switch on", [&] { RegWriteValue(HKEY_CURRENT_USER, key, "RawLog", "1", REG_SZ); },
       true},
      {"key deleted and made again with the switch off",
       [&] {
         // Both changes happen between two channel starts, so no channel ever starts while the key
         // is missing.
         RegDeleteKeyPath(HKEY_CURRENT_USER, key);
         RegWriteValue(HKEY_CURRENT_USER, key, "RawLog", "0", REG_SZ);
       },
       false},
      {"value deleted", [&] { RegDeleteValueAt(HKEY_CURRENT_USER, key, "RawLog"); }, false},
  };
  for (const TStep& step : steps) {
    step.change();
    EXPECT_EQ(step.on, rawLogAtStart()) << step.what;
  }
}

// Last in this program: once on, the switch stays on for the process.
TEST(Settings, ForceReceiveEventPostsReceiveOnEveryReadNotification) {
  ASSERT_TRUE(Driver().Complete());
  TTestLock lock("pxtest-telnet-registry");
  ASSERT_TRUE(lock.Held());
  const char key[] = "Software\\Norvalis\\Orvel Kit\\Telnet";
  char old[32];
  bool had = RegReadValue(HKEY_CURRENT_USER, key, "ForceReceiveEvent", old, sizeof old) != 0;
  ASSERT_EQ(1, RegWriteValue(HKEY_CURRENT_USER, key, "ForceReceiveEvent", "1", REG_SZ));
  {
    // Starting one channel while the value is "1" is enough to turn the switch on. No connection
    // is opened on it, and it is gone before the value is put back.
    TChannelUnderTest first;
    ASSERT_TRUE(first.Start());
  }
  if (had)
    RegWriteValue(HKEY_CURRENT_USER, key, "ForceReceiveEvent", old, REG_SZ);
  else
    RegDeleteValueAt(HKEY_CURRENT_USER, key, "ForceReceiveEvent");

  // A later channel of the process posts RECEIVE although the value is gone.
  TPeer peer;
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  SOCKET s = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, s);
  ASSERT_TRUE(SendAll(s, "data"));
  ASSERT_EQ((WPARAM)PE_RECEIVE, WaitForEvent({PE_RECEIVE}));
  // The event must name the later channel, which was started after the value had been put back.
  EXPECT_EQ((LPARAM)channel.Handle(), Events().back().second);
  EXPECT_EQ("data", channel.ReadUpTo(4));
}

