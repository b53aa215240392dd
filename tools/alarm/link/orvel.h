// The alarm tool's thin layer over the MML and event module, the naming
// and configuration module and the browser library: each binding fills the
// record its module's call expects, keeps the handle or flag it returns and
// answers yes or no. MML notifications arrive as window messages on the
// window the owner (the connection maintainer) chose.
#pragma once

#include <windows.h>

#include "cfgvault.h"
#include "cmdcore.h"
#include "shelfcore.h"
#include "vclfw.h"

// The browser library's calls, bound to shelfcore by default; a test gives
// its own to reach answers the real library never gives.
struct TBrowserCalls {
  decltype(&BLStartUp) StartUp;
  decltype(&BLGetInfo) GetInfo;
  decltype(&BLActivate) Activate;
  decltype(&BLRequest) Request;
  decltype(&BLGetLastError) GetLastError;
  decltype(&BLFormatError) FormatError;
};
const TBrowserCalls& ShelfcoreCalls();

// The naming module's calls the channel texts read, bound to cfgvault by
// default.
struct TNamingCalls {
  decltype(&NCGetProp) GetProp;
};
const TNamingCalls& CfgvaultCalls();

// Records built for the modules, laid out as their words go.
#pragma pack(push, 4)
struct TOrvelBrowserStartup {
  DWORD size;  // 44
  DWORD zero1, zero2;
  DWORD channel;
  DWORD ownerValue;
  DWORD zero3;
  DWORD* minusOne;
  DWORD zero4[4];
};
struct TOrvelBrowserInfo {
  DWORD size;  // 24
  DWORD zero1;
  DWORD flags;  // 0x3C00
  DWORD zero2[3];
};
#pragma pack(pop)
static_assert(sizeof(TOrvelBrowserStartup) == 44, "browser start-up record is 44 bytes");
static_assert(offsetof(TOrvelBrowserStartup, channel) == 12, "channel at 12");
static_assert(offsetof(TOrvelBrowserStartup, minusOne) == 24, "the -1 word's address at 24");
static_assert(sizeof(TOrvelBrowserInfo) == 24, "browser information record is 24 bytes");
static_assert(sizeof(BrowserStartupRecord) == sizeof(TOrvelBrowserStartup), "one size with the library's record");
static_assert(sizeof(BrowserInfoSummary) == sizeof(TOrvelBrowserInfo), "one size with the library's record");

// Which module's last error a text is of.
enum { ORVEL_ERROR_MML = 0, ORVEL_ERROR_NAMING = 1 };

class TOrvelBase {
 public:
  TOrvelBase();
  virtual ~TOrvelBase();
  HCHANNEL Channel() const { return channel_; }
  // The module's text for its last error: at most 1,024 characters.
  AnsiString LastErrorText(int kind);
  const AnsiString& LastError() const { return lastError_; }

 protected:
  HCHANNEL channel_ = nullptr;
  AnsiString lastError_;
};

class TOrvelMaster : public TOrvelBase {
 public:
  TOrvelMaster(HWND window, UINT message, DWORD userValue = 0);
  ~TOrvelMaster() override;
  DWORD OpenFlags = 0;
  bool Open(HCHANNEL channel);
  void Close();
  const MmlOpenRecord& Record() const { return record_; }

 private:
  AnsiString appName_;
  bool open_ = false;
  DWORD userValue_;
  HWND window_;
  bool callersWindow_ = true;
  UINT message_;
  MmlOpenRecord record_ = {};
};

class TOrvelSource : public TOrvelBase {
 public:
  TOrvelSource(HWND window, UINT message);
  ~TOrvelSource() override;
  bool Init(HCHANNEL channel);
  void Done();
  bool Connect();
  bool Release();
  bool SendCommand(const AnsiString& text);
  bool Attached() const { return attached_; }
  const MMLSOURCE& Record() const { return record_; }

 private:
  bool attached_ = false;
  DWORD userValue_ = 0;
  HWND window_;
  bool callersWindow_ = true;
  UINT message_;
  MMLSOURCE record_ = {};
};

class TOrvelSink {
 public:
  TOrvelSink(HWND window, UINT message);
  ~TOrvelSink();
  bool Init(HCHANNEL channel);
  void Done();
  bool Attached() const { return attached_; }
  HMMLSINK Sink() const { return sink_; }
  const MmlSinkRecord& Record() const { return record_; }

 private:
  bool attached_ = false;
  DWORD userValue_ = 0;
  UINT message_;
  HWND window_;
  bool callersWindow_ = true;
  HCHANNEL channel_ = nullptr;
  HMMLSINK sink_ = nullptr;
  MmlSinkRecord record_ = {};
};

// The line of a sink's line notification (SWP_INCOMPLETE, SWP_RECEIVED):
// empty for a missing record or line.
AnsiString SinkLineText(LPARAM record);

// The lines of one printout notification.
class TOrvelPrintout {
 public:
  void Clear();
  // Clears, then takes the record's lines from its line block: never more
  // than its line count, nor past the bytes it says the block holds.
  void FromSinkRecord(LPARAM record);
  TStringList Lines;
  DWORD Flags = 0;
  DWORD FaultCode = 0;
};

class TOrvelBrowser {
 public:
  explicit TOrvelBrowser(const TBrowserCalls& calls = ShelfcoreCalls());
  bool Start(HCHANNEL channel);
  bool Started() const { return started_; }
  bool IsReady();
  // Kinds: 6 the operational instruction of an alarm, 8 the printout
  // description.
  bool Request(const AnsiString& text, DWORD kind);
  AnsiString LastErrorText() const { return lastError_; }

 private:
  const TBrowserCalls& calls_;
  DWORD ownerValue_ = 0;
  bool started_ = false;
  HCHANNEL channel_ = nullptr;
  DWORD minusOne_ = (DWORD)-1;
  AnsiString lastError_;
};

enum { ORVEL_REQUEST_INSTRUCTION = 6, ORVEL_REQUEST_DESCRIPTION = 8 };

// The channel's identifier (to reopen it) and display name; empty for
// channel 0 (the naming module is not asked) or a failed read.
AnsiString ChannelIdentifier(HCHANNEL channel, const TNamingCalls& calls = CfgvaultCalls());
AnsiString ChannelDisplayName(HCHANNEL channel, const TNamingCalls& calls = CfgvaultCalls());
// The source name of the channel's last alarm-channel event.
AnsiString ChannelAlarmSource(HCHANNEL channel, const TNamingCalls& calls = CfgvaultCalls());
