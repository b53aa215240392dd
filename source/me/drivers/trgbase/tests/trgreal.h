// The real host side for end-to-end target tests: a telnet channel through
// the login engine to a peer on 127.0.0.1, and an init record with the login
// engine's and the naming module's functions, as the hosts fill it.
// Call CAInitialisation once per process before making one.
#pragma once

#include <string>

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
