// The real host side for end-to-end target tests: a telnet channel through
// the login engine to a peer on 127.0.0.1, and an init record with the login
// engine's and the naming module's functions, as the hosts fill it.
// Call CAInitialisation once per process before making one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfgvault.h"
#include "gatekeep.h"
#include "letest.h"
#include "trghost.h"

class TRealHost {
 public:
  TRealHost(int typeIndex, int port, DWORD size = TARGET_INIT_SIZE_MML, DWORD portState = PORT_RELEASED,
            const std::vector<TProp>& props = {})
      : channel("telnet.prt", props, "trgchannel") {
    memset(&record, 0, sizeof record);
    record.size = size;
    record.typeIndex = (DWORD)typeIndex;
    record.read = CARead;
    record.write = CAWrite;
    record.mode = CAMode;
    record.getProp = reinterpret_cast<TRGGETPROPPROC>(NCGetProp);
    record.setProp = reinterpret_cast<TRGSETPROPPROC>(NCSetProp);
    record.hostFlags = TRG_HOST_NODIALOG;
    record.portState = portState;
    if (!channel.Handle() || CAStartUp(channel, 1, events) != 1) return;
    std::string text = "127.0.0.1," + std::to_string(port);
    open = CAOpen(channel, text.c_str()) == 1;
  }
  ~TRealHost() {
    if (open) CAClose(channel, 0);
  }
  HCHANNEL Channel() const { return channel.Handle(); }
  bool Open() const { return open; }

  TargetInitRecord record;
  TEventLog events;

 private:
  TLeChannel channel;
  bool open = false;
};

// Reads through the target, dispatching messages between reads, until the
// text holds `until` or the time is up; returns what the target passed on.
template <class TReadFn>
std::string ReadThroughTarget(TReadFn read, const std::string& until, DWORD timeout = 30000) {
  std::string text;
  DWORD start = GetTickCount();
  while (text.find(until) == std::string::npos && GetTickCount() - start < timeout) {
    char chunk[256];
    int got = read(chunk, (int)sizeof chunk);
    if (got > 0) text.append(chunk, got);
    else PumpFor(20);
  }
  return text;
}

// The login engine set up once per test program.
class TLoginEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(1, CAInitialisation(0, "Target test", 0)); }
  void TearDown() override { CAFinale(0); }
};

// The lines of a text split at CR LF; the last one is what follows the
// last line end.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// True when the text ends with one of the MultiString's texts, as a host
// finds a prompt.
inline bool EndsWithAnyOf(const std::string& text, const char* list) {
  for (const std::string& ending : Texts(list))
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
      return true;
  return false;
}
