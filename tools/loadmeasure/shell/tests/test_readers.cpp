// The shell's readers against the emulator's I/O group, through the link
// and the models made from ../../models: the rows in reply order.
#include "linktest.h"
#include "lmshell.h"

namespace {

TEST(ShellReaders, ReadTheIoGroupsPrintouts) {
  TMmlEmulatorOptions options = IoGroupOptions(20);
  TMmlRecordingGroup second;
  second.trg = 5;
  second.rpl = 60;
  second.nrp = 24;
  second.object = 7;
  second.objectText = "SPG1";
  options.ioGroup.groups.push_back(second);
  options.ioGroup.links = {{0, "A"}, {1, "B"}, {2, "B1"}};
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TFakeHost host;
  CExchangeLink link(host);
  ASSERT_TRUE(link.Create(&host.frame));
  CExchangeLink::ClearTerminalKindChecked();
  HCHANNEL channel = IoGroupChannel(port, "readers");
  ASSERT_TRUE(channel && link.OpenChannel(channel) && link.VerifyConnection());

  CRecordingGroupReader groups;
  EXPECT_EQ(0, link.SendCommandAndRead("ILRGP:TRG=ALL", &groups, 0, 1)) << (const char*)link.GetErrorText();
  ASSERT_EQ(2u, groups.m_rows.size());
  EXPECT_STREQ("3", groups.m_rows[0][0]);
  EXPECT_STREQ("SPG0", groups.m_rows[0][4]);
  EXPECT_STREQ("60", groups.m_rows[1][1]);
  EXPECT_STREQ("7", groups.m_rows[1][3]);

  CSpHardwareReader hardware;
  EXPECT_EQ(0, link.SendCommandAndRead("IMHWP", &hardware, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ(std::vector<CString>{"RAVIX 20"}, hardware.m_types);

  CSpLinkReader links;
  EXPECT_EQ(0, link.SendCommandAndRead("EXSLP", &links, 0, 1)) << (const char*)link.GetErrorText();
  EXPECT_EQ((std::vector<CString>{"0", "2"}), links.m_spgs);
  link.CloseChannel();
  emulator.Stop();
}

}  // namespace
