// The real program: tellarc.exe finds liveprint.dll and errbook.dll
// through the Plugins key of the test prefix, opens a channel file that
// names the exchange emulator and an active printout, and a printout
// asked for in the channel's input pane lands in the definition's log,
// with the header the Ravix target recognises.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>

#include "frametest.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "pxtest_frameprogram.h"
#include "regset.h"
#include "regutil.h"

namespace {

const DWORD kDeadline = 600000;
const GUID kTables = {0xC8888EE0, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const char kHeader[] = "EXCH1                   TIME 261220 0700  PAGE    1";

TEST(LivePrintProgram, APrintoutAskedForInTheProgramIsLogged) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  TMmlEmulator emulator(options);
  emulator.AddRawCommand("ALLIP", std::string("\r\n") + kHeader + "\r\nALARM LIST\r\n  ROW ONE\r\nEND\r\n");
  ASSERT_NE(0, emulator.Start());
  TCleanInstall keys;
  TChannelFolder channels{"liveprogchn"};
  std::string folder = NewTestFolder("liveprog");
  ASSERT_TRUE(WriteAppPath(QV_DIR_DESKTOP, folder.c_str(), 0));
  ASSERT_TRUE(WriteAppPath(QV_DIR_SYSTEM, folder.c_str(), 0));
  for (const char* plugin : {"Active printout plug-in=liveprint.dll", "Error log plug-in=errbook.dll"}) {
    std::string entry = plugin;
    std::string key = std::string(QV_PRODUCT_KEY) + "\\Plugins\\" + entry.substr(0, entry.find('='));
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr,
                              BesideTest(entry.substr(entry.find('=') + 1).c_str()).c_str(), REG_SZ));
  }
  std::string log = folder + "\\alarm.log";
  std::string table(8, '\0');
  table[0] = 2;
  table += std::string("ALARM*") + '\0' + log + '\0' + '\0';
  while (table.size() % 4) table += '\0';
  table.append(4, '\0');
  TTestChannelFile setup;
  setup.name = "Printing";
  setup.target = "tgtravix.trg";
  setup.extra = [&](TPropList& list) { list.Set(&kTables, 0, table.data(), (unsigned)table.size()); };
  std::string channel = WriteTestChannelFile(channels.folder, "printing.chn", emulator.Port(), setup);
  const int before = emulator.ClientCount();
  TFrameProgram program("/B \"" + channel + "\"", QV_FRAME_CLASS, kDeadline);
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(PollUntil([&] { return program.TopWindow(QV_FRAME_CLASS) || !program.Running(); }, kDeadline));
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.ClientCount() > before; }, kDeadline)) << "the channel connects";
  ASSERT_NO_FATAL_FAILURE(program.Type("ALLIP;"));
  std::string expected = std::string(kHeader) + "\r\nALARM LIST\r\n  ROW ONE\r\nEND\r\n\r\n\r\n";
  EXPECT_TRUE(PollUntil([&] { return ReadFileBytes(log) == expected; }, kDeadline)) << ReadFileBytes(log);
}

}  // namespace
