// The result files of off-line measurements: IOFAT:FILE=s,NF; prints a
// listed subfile's result printouts in its reply, in either mode, ended by
// "*END"; one not listed is not found.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(ResultFiles, ASubfilesResultsComeInTheReply) {
  TMmlEmulatorOptions options;
  options.prompt = "<";
  options.echo = false;
  options.ioGroup.on = true;
  options.ioGroup.subPrompt = ":";
  TMmlIoFile file;
  file.name = "RESSP1";
  file.subfiles = {"RESSP1-1", "RESSP1-2"};
  file.subfileContents["RESSP1-1"] = MmlSpResultLines(3, "2001-05-03", "1200", 15, 4, 17, "17.5");
  for (const std::string& line : MmlDeletedRecordingLines()) file.subfileContents["RESSP1-1"].push_back(line);
  options.ioGroup.files = {file};
  TMmlEmulator emulator;
  emulator.SetOptions(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));
  client.Send("IOFAT:FILE=RESSP1-1,NF;\r");
  std::string reply = client.ReadUntil("*END\r\n<");
  EXPECT_TRUE(Holds(reply, "IOFAT:FILE=RESSP1-1,NF;\r\nZEV TRAFFIC RECORDING RESULT\r\n\r\nTRG  DATE        TIME  RPL  NRP\r\n"
                           "\r\n3    2001-05-03  1200  15   4\r\n"))
      << reply;
  EXPECT_TRUE(Holds(reply, "17  17.5  12287    887\r\nEND\r\nRECORDING INSTANCE DELETED BECAUSE OF OPERATOR'S "
                           "REQUEST\r\n\r\nEND\r\n*END\r\n"))
      << reply;
  EXPECT_FALSE(Holds(reply, "ORDERED"));
  // In the sub-mode too; a subfile without results prints none.
  client.Send("INMCT:SPG=0;\r");
  client.ReadUntil(":");
  client.Send("IOFAT:FILE=RESSP1-2,NF;\r");
  reply = client.ReadUntil("*END\r\n:");
  EXPECT_FALSE(Holds(reply, "RESULT")) << reply;
  client.Send("IOFAT:FILE=RESSP1-3,NF;\r");
  EXPECT_TRUE(Holds(client.ReadUntil(":"), "FAULT CODE 7"));
}

}  // namespace
