// ssh.prt bound by name: its identity, the stored settings property, the
// configuration text, the connection text, the terminal request and the
// opens that need no server.
#include <gtest/gtest.h>

#define PX_TEST_DRIVER "ssh.prt"
#include "pxtest_driver.h"
#include "sshkit.h"

using namespace prtest;

namespace {

const GUID kSshSettings = {0xF4ED6CC1, 0xF590, 0x11D6, {0x94, 0x76, 0x00, 0x01, 0x02, 0xF1, 0x95, 0x91}};

struct TStored {
  std::string bytes;
  DWORD Word(size_t offset) const {
    DWORD v = 0;
    if (offset + 4 <= bytes.size()) memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
  std::string Text(size_t offset) const { return offset < bytes.size() ? std::string(bytes.c_str() + offset) : ""; }
  // The two lists behind the record and its header.
  std::string Ciphers() const { return Text(315); }
  std::string Macs() const { return Text(315 + Ciphers().size() + 1); }
};

TStored Saved(TChannelUnderTest& channel) {
  EXPECT_TRUE(channel.Start());
  channel.Stop();
  return TStored{PropOf(channel.Handle(), kSshSettings, 0)};
}

// A stored property as the driver writes it, with the given host.
std::string Property(const char* host, DWORD port, const char* ciphers, const char* macs) {
  std::string bytes(300, '\0');
  DWORD total = (DWORD)(325 + strlen(ciphers) + strlen(macs)), size = 300;
  memcpy(&bytes[0], &total, 4);
  memcpy(&bytes[4], &size, 4);
  strcpy(&bytes[8], host);
  memcpy(&bytes[88], &port, 4);
  bytes.append("STR_HEAD_VER_5", 15);
  bytes.append(ciphers, strlen(ciphers) + 1);
  bytes.append(macs, strlen(macs) + 1);
  bytes.append("STR_END", 8);
  return bytes;
}

TEST(SshDriver, Identity) {
  ASSERT_TRUE(Driver().Complete());
  ProtocolInfoRecord info;
  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  EXPECT_EQ(40, Driver().Info(&info, 0));
  EXPECT_STREQ("TCP/IP (SSH)", info.name);
  EXPECT_EQ(7u, info.type);
  EXPECT_EQ(0x100u, info.driverVersion);
  EXPECT_EQ(0x1040Fu, info.flags);
  EXPECT_EQ(0, Driver().Info(&info, 1));
}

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

TEST(SshDriver, EmptyHostComesFromTheTelnetSettings) {
  TChannelUnderTest channel;
  PutProp(channel.Handle(), kSshSettings, 0, Property("", 2022, "aes128-ctr", "hmac-sha1").data(),
          Property("", 2022, "aes128-ctr", "hmac-sha1").size());
  BYTE telnet[284] = {};
  strcpy((char*)telnet + 4, "telnethost");
  PutProp(channel.Handle(), kTelnetSettings, 0, telnet, sizeof telnet);
  TStored stored = Saved(channel);
  EXPECT_EQ("telnethost", stored.Text(8));
  EXPECT_EQ(2022u, stored.Word(88));
  EXPECT_EQ("aes128-ctr", stored.Ciphers());
  EXPECT_EQ("hmac-sha1", stored.Macs());
}

TEST(SshDriver, CorruptHeaderLeavesTheDefaults) {
  TChannelUnderTest channel;
  std::string bytes = Property("h", 2022, "", "");
  bytes[305] = 'X';
  PutProp(channel.Handle(), kSshSettings, 0, bytes.data(), bytes.size());
  TStored stored = Saved(channel);
  EXPECT_EQ("", stored.Text(8));
  EXPECT_EQ(22u, stored.Word(88));
}

TEST(SshDriver, SavingTwiceGivesTheSameBytes) {
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "ssh.host=\"h1\",ssh.ciphers=\"aes128-ctr\"");
  std::string first = Saved(channel).bytes, second = Saved(channel).bytes;
  EXPECT_EQ(first, second);
}

TEST(SshDriver, ConfigurationText) {
  char* supported = ssh_cipher_get_supported_native();
  std::string all = supported;
  ssh_xfree(supported);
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
  for (auto& row : rows) {
    TChannelUnderTest channel;
    PutText(channel.Handle(), kProtocolData, 0, row.text);
    TStored stored = Saved(channel);
    EXPECT_EQ(row.host, stored.Text(8)) << row.text;
    EXPECT_EQ(row.port, stored.Word(88)) << row.text;
    EXPECT_EQ(row.auth, stored.Word(296)) << row.text;
    EXPECT_EQ(row.addLF ? 1u : 0u, stored.Word(212)) << row.text;
    EXPECT_FALSE(HasProp(channel.Handle(), kProtocolData, 0) && !PropOf(channel.Handle(), kProtocolData, 0).empty())
        << row.text << ": the text acts once";
  }
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "ssh.ciphers=\"ALL\"");
  std::string ciphers = Saved(channel).Ciphers();
  EXPECT_EQ(std::string::npos, (',' + ciphers + ',').find(",none,")) << ciphers;
  if (all.find("aes128-cbc") != std::string::npos) EXPECT_EQ(0u, ciphers.find("aes128-cbc,")) << ciphers;
  EXPECT_NE(std::string::npos, ciphers.find("aes256-ctr")) << ciphers;
}

TEST(SshDriver, ConnectionTextAndTerminalRequest) {
  TChannelUnderTest channel;
  PutText(channel.Handle(), kProtocolData, 0, "ssh.host=\"h\",ssh.port=\"65535\",ssh.termtype=\"vt220\"");
  ASSERT_TRUE(channel.Start());
  char text[16];
  EXPECT_EQ(0, Driver().ConfigInfo((CommChannelRecord*)channel.Handle(), text, 7));
  EXPECT_EQ(1, Driver().ConfigInfo((CommChannelRecord*)channel.Handle(), text, 8));
  EXPECT_STREQ("h,65535", text);
  BYTE record[44] = {};
  DWORD size = 44;
  memcpy(record, &size, 4);
  EXPECT_EQ(1, Driver().Request((CommChannelRecord*)channel.Handle(), 0, record));
  EXPECT_STREQ("vt220", (char*)record + 4);
  size = 40;
  memcpy(record, &size, 4);
  EXPECT_EQ(0, Driver().Request((CommChannelRecord*)channel.Handle(), 0, record));
}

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
  ASSERT_EQ(6u, Added().size());
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ((UINT_PTR)expected[i].dialog, (UINT_PTR)Added()[i].dialog) << "page " << i;
    EXPECT_STREQ(expected[i].title, Added()[i].title) << "page " << i;
    EXPECT_STREQ(expected[i].description, Added()[i].description) << "page " << i;
    // Each dialog exists in the driver.
    EXPECT_NE(nullptr, FindResourceA(Added()[i].instance, Added()[i].dialog, (LPCSTR)RT_DIALOG)) << "page " << i;
  }
}

}  // namespace
