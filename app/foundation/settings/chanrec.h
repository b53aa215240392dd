// The main program's records in a channel's store, and the records read
// for a channel or, without one, for the program.
#pragma once

#include <stddef.h>

#include "appguids.h"
#include "propaccess.h"

#pragma pack(push, 4)

// Index 0: the channel window's look.
struct ChannelAppearanceSettings : TChannelRecord<ChannelAppearanceSettings, GUID_QV_CHANNEL_SETTINGS, 0> {
  // Sources of the channel title.
  enum { TitleName = 0, TitleFile = 1, TitleConfiguration = 2, TitleHeader = 3, TitleElement = 4 };
  LONG maxOutputLines;
  LONG maxInputLines;
  LONG ownFont;
  LONG ownColours;
  LONG titleSource;
  LONG filterHeaders;
  LONG hideTtyChars;
  LONG hideControlChars;

  void SetDefaults();
  // A channel without the record but with an element name takes its title
  // from the element name.
  unsigned Load(HCHANNEL channel);
};

// Index 1: how the channel window opens.
struct ChannelOpenModeSettings : TChannelRecord<ChannelOpenModeSettings, GUID_QV_CHANNEL_SETTINGS, 1> {
  enum { ModeTty = 0, ModeSetup = 1, ModeBuffered = 2 };
  LONG openPort;
  LONG initialMode;
  LONG switchOnText;
  LONG showDiagnostics;
  void SetDefaults();
};

// Index 2: link page choices.
struct ChannelPreferenceSettings : TChannelRecord<ChannelPreferenceSettings, GUID_QV_CHANNEL_SETTINGS, 2> {
  LONG phoneBookEntry;
  LONG highSecurity;
  LONG oldDailyLog;  // the logging record's fields before it had its own
  LONG oldRawLog;
  LONG commonTraffic;
  LONG saveOutput;
  LONG saveInput;
  LONG reserved28;
  LONG reserved32;
  void SetDefaults();
};

// Index 3: DDE and COM clients.
struct ChannelDdeSettings : TChannelRecord<ChannelDdeSettings, GUID_QV_CHANNEL_SETTINGS, 3> {
  enum { LockNever = 0, LockOnRequest = 1, LockAlways = 2 };
  LONG reserved0;
  LONG locking;
  LONG maxDdeClients;
  LONG reserved12;
  LONG fastMachine;
  LONG maxComClients;
  void SetDefaults();
};

// Index 4: logging.
struct ChannelLoggingOptions : TChannelRecord<ChannelLoggingOptions, GUID_QV_CHANNEL_SETTINGS, 4> {
  LONG nodePrefix;
  LONG dailyLog;
  LONG rawData;
  // The count read; without the record, the two switches come from the
  // preference record and 1 is returned. nodePrefix keeps the caller's value.
  unsigned Load(HCHANNEL channel);
};

#pragma pack(pop)

static_assert(sizeof(ChannelAppearanceSettings) == 32, "appearance record is 32 bytes");
static_assert(offsetof(ChannelAppearanceSettings, titleSource) == 16, "title source at 16");
static_assert(offsetof(ChannelAppearanceSettings, hideControlChars) == 28, "control characters at 28");
static_assert(sizeof(ChannelOpenModeSettings) == 16, "open mode record is 16 bytes");
static_assert(offsetof(ChannelOpenModeSettings, showDiagnostics) == 12, "diagnostics at 12");
static_assert(sizeof(ChannelPreferenceSettings) == 36, "preference record is 36 bytes");
static_assert(offsetof(ChannelPreferenceSettings, oldDailyLog) == 8, "old daily log at 8");
static_assert(offsetof(ChannelPreferenceSettings, oldRawLog) == 12, "old raw log at 12");
static_assert(offsetof(ChannelPreferenceSettings, commonTraffic) == 16, "common traffic at 16");
static_assert(sizeof(ChannelDdeSettings) == 24, "DDE record is 24 bytes");
static_assert(offsetof(ChannelDdeSettings, fastMachine) == 16, "machine speed at 16");
static_assert(offsetof(ChannelDdeSettings, maxComClients) == 20, "COM clients at 20");
static_assert(sizeof(ChannelLoggingOptions) == 12, "logging record is 12 bytes");
static_assert(offsetof(ChannelLoggingOptions, rawData) == 8, "raw data at 8");

// Texts of the channel store. Buffers hold the sizes named.
enum {
  QV_SWITCH_TEXT_SIZE = 160,
  QV_CHANNEL_TEXT_SIZE = 100,
  QV_CHANNEL_PATH_SIZE = 260
};

// The text whose reception switches buffered mode to setup mode; empty when absent.
unsigned GetSwitchText(HCHANNEL channel, char* text);
int SetSwitchText(HCHANNEL channel, const char* text);
// "None" when absent; always 1.
int GetTranslationFileName(HCHANNEL channel, char* name);
// An empty text or "None" clears the value.
int SetTranslationFileName(HCHANNEL channel, const char* name);
// 1 only when present and not empty.
int GetShortCmdFile(HCHANNEL channel, char* name);
int SetShortCmdFile(HCHANNEL channel, const char* name);
// Not called by the main program; naming and configuration owns the name.
int SetChannelName(HCHANNEL channel, const char* name);

// The channel window's texts (the window passes its channel).
int SetHeaderName(HCHANNEL channel, const char* name);
int SetHeaderName2(HCHANNEL channel, const char* name);
int GetChannelTitle(HCHANNEL channel, char* title);
int GetHeaderName(HCHANNEL channel, char* name);
// Falls back to the identity text and keeps it as the second name.
int GetHeaderName2(HCHANNEL channel, char* name);
int GetChannelFileName(HCHANNEL channel, char* name, int fullPath);
// With a null out: whether the element name is there.
int GetElementName(HCHANNEL channel, char* name);

enum { QV_DIAL_INFO_SIZE = 64 };
unsigned LoadChannelDialInfo(HCHANNEL channel, void* record);

// Records of a channel, or of the program without one.
#pragma pack(push, 1)
struct TrafficHeader {
  BYTE PauseError, PauseScript, PauseSemicolon;
  BYTE unnamed[4];
  BYTE PauseStep, AutoConfirm, AutoRetry, DoComments, AutoRelease, AutoConnect, WaitConnect;
  BYTE BeepError, BeepReady, BeepBrkPt, NoScript, NoScriptVars, AutoEndSubMode, AutoEnterSubMode;
};
#pragma pack(pop)
static_assert(sizeof(TrafficHeader) == 21, "traffic header is 21 switches");
static_assert(offsetof(TrafficHeader, PauseStep) == 7, "PauseStep at 7");
static_assert(offsetof(TrafficHeader, AutoEnterSubMode) == 20, "AutoEnterSubMode at 20");

struct WindowFontRecord {
  LOGFONTA font;
  LONG extra;
};
static_assert(sizeof(WindowFontRecord) == 64, "font record is 64 bytes");

// 18 values; the output window's two colour pairs at 56/60 and 64/68.
struct WindowColourRecord {
  LONG values[18];
};
static_assert(sizeof(WindowColourRecord) == 72, "colour record is 72 bytes");

enum { QV_MAX_BREAKPOINTS = 100, QV_MAX_EXCEPTIONS = 256 };

int LoadTrafficHeader(HCHANNEL channel, TrafficHeader* header);
int SaveTrafficHeader(const TrafficHeader* header, HCHANNEL channel);
int HasTrafficHeader(HCHANNEL channel);
// Entries past the last allowed index are refused (0).
unsigned LoadBreakpointEntry(HCHANNEL channel, unsigned index, void* buffer, unsigned size);
int SaveBreakpointEntry(HCHANNEL channel, unsigned index, const void* data, unsigned size);
unsigned LoadExceptionEntry(HCHANNEL channel, unsigned index, void* buffer, unsigned size);
int SaveExceptionEntry(HCHANNEL channel, unsigned index, const void* data, unsigned size);
unsigned LoadWindowFont(HCHANNEL channel, WindowFontRecord* font);
int SaveWindowFont(HCHANNEL channel, const WindowFontRecord* font);
unsigned LoadOutputStyle(HCHANNEL channel, WindowColourRecord* colours);
unsigned LoadInputStyle(HCHANNEL channel, WindowColourRecord* colours);
// The input record first (when given), then always the output record.
int SaveWindowStyles(HCHANNEL channel, const WindowColourRecord* output, const WindowColourRecord* input);
