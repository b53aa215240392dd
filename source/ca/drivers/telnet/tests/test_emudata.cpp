// What telnet.prt writes reaches the exchange emulator as written: every
// byte value in a command, 255 among them, which telnet sends doubled.
#include <gtest/gtest.h>

#include "mmlemu.h"
#include "tntest.h"

using namespace tntest;

TEST(EmulatorData, EveryByteValueArrivesAsSent) {
  ASSERT_TRUE(Driver().Complete());
  TMmlEmulatorOptions options;
  options.echo = false;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open("127.0.0.1," + std::to_string(port)));
  ASSERT_FALSE(channel.ReadUpTo(1).empty());

  // One command of every value, and the value the issue was found with.
  std::string bytes;
  for (int b = 1; b <= 255; ++b) bytes += (char)b;
  std::string command = "SETP:T=" + bytes + ";\r";
  std::string semicolon = "SETP:T=\xff;\r";
  ASSERT_EQ(1, channel.Write(command));
  ASSERT_EQ(1, channel.Write(semicolon));
  // The driver adds the line feed after a CR that has none.
  std::string expected;
  for (char c : command + semicolon) {
    expected += c;
    if (c == '\r') expected += '\n';
  }
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).data.size() >= expected.size(); }, 60000))
      << emulator.Client(1).data.size() << " of " << expected.size();
  EXPECT_EQ(expected, emulator.Client(1).data);
  // The last command line is whole, its semicolon with it.
  std::vector<std::string> commands = emulator.Client(1).commands;
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ("SETP:T=\xff;", commands.back());
  // No byte of the data was taken as a telnet command.
  EXPECT_EQ(std::string::npos, emulator.Client(1).telnet.find("\xff;"));
}
