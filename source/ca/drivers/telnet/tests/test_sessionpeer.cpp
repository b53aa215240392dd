// telnet.prt against the exchange emulator serving the session-parameter
// options: the parameters agreed through stored options or the dialog, an
// alarm channel with its reports, and a flood of malformed replies.
#include <gtest/gtest.h>

#include <functional>

#include "mmlemu.h"
#include "mspbase.h"
#include "pxtest_answer.h"
#include "pxtest_handles.h"
#include "tntest.h"

using namespace tntest;

namespace {

std::string Param(const std::string& name, const std::string& value) {
  return std::string(1, '\0') + name + std::string(1, '\1') + value;
}

std::string SetMessage(const std::string& list) {
  return std::string("\xff\xfa\x64", 3) + std::string(1, '\0') + list + "\xff\xf0";
}

TMmlEmulatorOptions SessionOptions() {
  TMmlEmulatorOptions options;
  options.sessionParams = true;
  options.echo = false;
  options.sessionTable = Param("OUTPUTDEV", "PRT1") + std::string(1, '\2') + "STR" + Param("SESSIONID", "S1");
  return options;
}

// Reads the channel (which runs the negotiation) until the condition holds.
bool ReadUntil(TChannelUnderTest& channel, const std::function<bool()>& condition, DWORD timeout = 60000) {
  DWORD start = GetTickCount();
  char buffer[256];
  while (!condition()) {
    if (GetTickCount() - start > timeout) return false;
    if (Driver().Read(&channel.record, buffer, sizeof buffer) > 0) continue;
    PumpPending();
    Sleep(5);
  }
  return true;
}

std::string OpenText(int port) { return "127.0.0.1," + std::to_string(port); }

// The message boxes of this process with this caption.
std::vector<HWND> Boxes(const char* caption) {
  struct TFind {
    std::string caption;
    std::vector<HWND> found;
    static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
      TFind* find = (TFind*)arg;
      DWORD process = 0;
      GetWindowThreadProcessId(wnd, &process);
      char name[16] = "";
      GetClassNameA(wnd, name, sizeof name);
      if (process == GetCurrentProcessId() && strcmp(name, "#32770") == 0 && StoredWindowText(wnd) == find->caption)
        find->found.push_back(wnd);
      return TRUE;
    }
  } find = {caption, {}};
  EnumWindows(TFind::Visit, (LPARAM)&find);
  return find.found;
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeout = 60000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeout) return false;
    PumpPending();
    Sleep(10);
  }
  return true;
}

}  // namespace

TEST(SessionPeer, StoredOptionsAreSentAndKept) {
  ASSERT_TRUE(Driver().Complete());
  TMmlEmulator emulator(SessionOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TChannelUnderTest channel;
  std::string stored = SetMessage(Param("OUTPUTDEV", "PRT7"));
  PutProp(channel.Handle(), telnet::GUID_MSP_STORED_OPTIONS, 0, stored.data(), stored.size());
  PutProp(channel.Handle(), telnet::GUID_MSP_USE_STORED, 0, "\1", 1);
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(OpenText(port)));
  ASSERT_TRUE(ReadUntil(channel, [&] { return emulator.Client(1).sessionSets.size() == 1; }));
  EXPECT_EQ(Param("OUTPUTDEV", "PRT7"), emulator.Client(1).sessionSets[0]);
  EXPECT_EQ(1, CountEvents(PE_MMLSETUP_SUPPORTED));
  EXPECT_EQ(0, CountEvents(PE_MMLSETUP_DIALOG_SHOW));
  // The table the server offered is kept, ended by 255.
  std::string table = PropOf(channel.Handle(), telnet::GUID_MSP_TABLE, 0);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ('\xff', table.back());
  EXPECT_NE(std::string::npos, table.find("SESSIONID"));
  // The emulator takes up the alarm-channel option the client offered.
  ASSERT_TRUE(ReadUntil(channel, [&] { return CountEvents(PE_ALARMCHANNEL_SUPPORTED) == 1; }));
  EXPECT_EQ(stored, PropOf(channel.Handle(), telnet::GUID_MSP_STORED_OPTIONS, 0));
}

TEST(SessionPeer, DialogAnswersTheTable) {
  ASSERT_TRUE(Driver().Complete());
  TMmlEmulator emulator(SessionOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  DialogAnswerer answerer({{IDOK, ""}}, IDCANCEL, "Setup Connection");
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(OpenText(port)));
  ASSERT_TRUE(ReadUntil(channel, [&] { return emulator.Client(1).sessionSets.size() == 1; }));
  EXPECT_EQ(1u, answerer.Used());
  EXPECT_EQ(1, CountEvents(PE_MMLSETUP_DIALOG_SHOW));
  EXPECT_EQ(1, CountEvents(PE_MMLSETUP_DIALOG_DONE));
  // The dialog's fields start from the offered values.
  EXPECT_EQ(Param("OUTPUTDEV", "PRT1") + Param("SESSIONID", "S1"), emulator.Client(1).sessionSets[0]);
  ASSERT_TRUE(ReadUntil(channel, [&] { return HasProp(channel.Handle(), telnet::GUID_MSP_STORED_OPTIONS, 0); }));
  EXPECT_EQ(SetMessage(Param("OUTPUTDEV", "PRT1") + Param("SESSIONID", "S1")),
            PropOf(channel.Handle(), telnet::GUID_MSP_STORED_OPTIONS, 0));
}

TEST(SessionPeer, AlarmChannelReportsSources) {
  ASSERT_TRUE(Driver().Complete());
  TMmlEmulatorOptions options = SessionOptions();
  options.alarmSource = "BSC1";
  options.alarmMissedSource = "BSC2";
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  EXPECT_EQ(1, Driver().Mode(&channel.record, PROTOCOL_MODE_ALARM_CHANNEL, 1));
  ASSERT_EQ(1, channel.Open(OpenText(port)));
  ASSERT_TRUE(ReadUntil(channel, [&] { return CountEvents(PE_ALARMCHANNEL_OPENSUCCEEDED) == 1; }));
  EXPECT_EQ(1, CountEvents(PE_ALARMCHANNEL_SUPPORTED));
  EXPECT_EQ(1, Driver().Mode(&channel.record, PROTOCOL_MODE_ALARM_CHANNEL, PROTOCOL_MODE_QUERY));
  EXPECT_EQ(std::string("BSC1", 5), PropOf(channel.Handle(), telnet::GUID_MSP_ALARM_SOURCE, 0));
  EXPECT_EQ(std::string("BSC2", 5), PropOf(channel.Handle(), telnet::GUID_MSP_ALARM_MISSED, 0));
  EXPECT_TRUE(emulator.Client(1).sessionSets.empty());  // an alarm channel sends no SET

  struct Row {
    int sub;
    const char* source;
    WPARAM event;
  } rows[] = {
      {2, "BSC3", PE_ALARMCHANNEL_LOSTSOURCE},
      {3, "BSC3", PE_ALARMCHANNEL_REGAINEDSOURCE},
      {4, "BSC4", PE_ALARMCHANNEL_OUTOFSYNC},
      {5, "", PE_ALARMCHANNEL_HEARTBEAT},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(1, emulator.SendAlarmChannelReport(row.sub, row.source));
    ASSERT_TRUE(ReadUntil(channel, [&] { return CountEvents(row.event) == 1; })) << row.sub;
    if (*row.source) {
      EXPECT_EQ(std::string(row.source, strlen(row.source) + 1),
                PropOf(channel.Handle(), telnet::GUID_MSP_ALARM_REPORT, 0));
    }
  }
  // A lost source without its name is not reported; the heartbeat after it
  // shows it has been read.
  ASSERT_EQ(1, emulator.SendAlarmChannelReport(2, ""));
  ASSERT_EQ(1, emulator.SendAlarmChannelReport(5, ""));
  ASSERT_TRUE(ReadUntil(channel, [&] { return CountEvents(PE_ALARMCHANNEL_HEARTBEAT) == 2; }));
  EXPECT_EQ(1, CountEvents(PE_ALARMCHANNEL_LOSTSOURCE));
}

// A peer that sends a session result without its code, again and again:
// one notice is shown, the repeats are only counted, and the printout that
// follows is read as if nothing had come before it.
TEST(SessionPeer, FloodOfMalformedRepliesShowsOneNotice) {
  ASSERT_TRUE(Driver().Complete());
  const char kCaption[] = "No RESULTCODE detected";
  const std::string malformed("\xff\xfa\x64\x01\xff\xf0", 6);  // IAC SB 100 SETRESULT IAC SE
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += malformed;
  TMmlEmulatorOptions options;
  options.echo = false;
  TMmlEmulator emulator(options);
  emulator.AddRawCommand("FLOODP", flood + "\r\nFLOOD PRINTOUT\r\nEND\r\n");
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(OpenText(port)));
  std::string data;
  auto readUntil = [&](const std::string& text) {
    return WaitFor([&] {
      char buffer[256];
      int got;
      while ((got = Driver().Read(&channel.record, buffer, sizeof buffer)) > 0) data.append(buffer, got);
      return data.find(text) != std::string::npos;
    });
  };
  ASSERT_TRUE(readUntil("<"));
  int before = ProcessThreadCount();
  ASSERT_GT(before, 0);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    data.clear();
    ASSERT_EQ(1, channel.Write("FLOODP;\r"));
    ASSERT_TRUE(readUntil("END\r\n<")) << data.size();
    EXPECT_EQ(std::string::npos, data.find('\xff'));
    EXPECT_NE(std::string::npos, data.find("\r\nFLOOD PRINTOUT\r\nEND\r\n<"));
    ASSERT_TRUE(WaitFor([&] { return Boxes(kCaption).size() >= 1; }));
    EXPECT_EQ(1u, Boxes(kCaption).size());
    // The box's thread, and one Wine may start with the first window.
    int shown = ProcessThreadCount();
    EXPECT_LE(shown, before + 2);
    // Once closed, its thread ends, and the next flood shows one again.
    for (HWND box : Boxes(kCaption)) PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return Boxes(kCaption).empty(); }));
    EXPECT_TRUE(WaitFor([&] { return ProcessThreadCount() < shown; }))
        << ProcessThreadCount() << " threads, " << shown << " with the box";
  }
}
