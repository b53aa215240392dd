// The alarm printouts: classes, categories, the alarm list and the
// processor load, and a whole printout text pushed as it stands.
#include <gtest/gtest.h>

#include "emuclient.h"

TEST(AlarmData, AnswersTheAlarmMonitorsCommands) {
  TMmlEmulator emulator;
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));
  struct Row {
    const char* command;
    const char* part;
  } rows[] = {{"alclp;", "ACLNO  ACLASS\r\n  1    A1\r\n"},
              {"alacp;", "ALCATNO  ALCAT  TEXT\r\n  1      APT    SWITCHING\r\n"},
              {"ALLIP;", "A1/APT \"POWER FAILURE\" 17 261224 1530\r\n    RACK 1\r\n"},
              {"PLLDP;", "PROCESSOR LOAD DATA\r\nINT PLOAD CALIM OFFDO"}};
  for (const Row& row : rows) {
    ASSERT_TRUE(client.Send(std::string(row.command) + "\r"));
    std::string answer = client.ReadUntil("END\r\n<");
    EXPECT_NE(std::string::npos, answer.find(row.part)) << row.command << ": " << answer;
    EXPECT_NE(std::string::npos, answer.find("TIME ")) << row.command;  // a printout with its header
  }
  ASSERT_TRUE(client.Send("PLLDP;\r"));
  std::string load = client.ReadUntil("END\r\n<");
  EXPECT_NE(std::string::npos, load.find("\r\n 12    22 25000"));
}

TEST(AlarmData, PushesAWholePrintoutText) {
  TMmlEmulator emulator;
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));
  EXPECT_EQ(1, emulator.SendPrintoutText("*** ALARM 19 A1/APT \"FAN\" U 261224 1530\n    RACK 2\r\nEND"));
  EXPECT_EQ("\r\n*** ALARM 19 A1/APT \"FAN\" U 261224 1530\r\n    RACK 2\r\nEND\r\n",
            client.ReadUntil("END\r\n"));
  // No prompt after it: an empty line gets the prompt alone.
  ASSERT_TRUE(client.Send("\r"));
  EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  emulator.Stop();
  EXPECT_EQ(0, emulator.SendPrintoutText("x"));
}
