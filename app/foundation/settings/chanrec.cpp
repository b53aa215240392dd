// Channel settings records and the records read per channel or program-wide.
#include "chanrec.h"

#include <string.h>

#include "cfgvault.h"

namespace {

// Reads and writes a channel's settings as separate records and texts, each found by a GUID and an
// index. What belongs to a channel alone goes through Store, while traffic setup, fonts and
// colours go through TPropPlace::Any, which serves the program when there is no channel. Where a
// record or text is missing, several of the readers supply a substitute: defaults, fields of an
// older record, a fixed text or another stored text.
TPropPlace Store(HCHANNEL channel) { return TPropPlace::Channel(channel); }

// Reads a text of at most size bytes and ends it at size - 1 as well.
int ReadCutText(HCHANNEL channel, const GUID& guid, unsigned index, char* text, unsigned size) {
  return Store(channel).GetText(guid, index, text, size) ? 1 : 0;
}

// Numbered entries of a traffic setup; indexes past the last are refused.
unsigned LoadTrafficEntry(const GUID& key, unsigned limit, HCHANNEL channel, unsigned index, void* buffer,
                          unsigned size) {
  // With the breakpoint limit of 100, index 99 is the last one read; 100 gives 0 without touching
  // the list.
  return index < limit ? TPropPlace::Any(channel).Read(key, index, buffer, size) : 0;
}

int SaveTrafficEntry(const GUID& key, unsigned limit, HCHANNEL channel, unsigned index, const void* data,
                     unsigned size) {
  return index < limit ? TPropPlace::Any(channel).Save(key, index, data, size) : 0;
}

}  // namespace

void ChannelAppearanceSettings::SetDefaults() {
  maxOutputLines = 5000;
  maxInputLines = 100;
  ownFont = 0;
  ownColours = 0;
  titleSource = TitleName;
  filterHeaders = 0;
  hideTtyChars = 1;
  hideControlChars = 1;
}

unsigned ChannelAppearanceSettings::Load(HCHANNEL channel) {
  // Defaults go in before the read, so the fields have values even when no record is found.
  SetDefaults();
  unsigned got = Read(channel);
  // Only a channel without its own record gets here, so a stored title source is never overridden.
  // The null name asks for presence alone.
  if (!got && GetElementName(channel, nullptr)) titleSource = TitleElement;
  return got;
}

void ChannelOpenModeSettings::SetDefaults() {
  openPort = 1;
  initialMode = ModeBuffered;
  switchOnText = 0;
  showDiagnostics = 1;
}

void ChannelPreferenceSettings::SetDefaults() {
  // Clears the whole object, which holds only as long as the record is plain LONGs without virtual
  // functions. The switches that default to on must be set after it.
  memset(this, 0, sizeof *this);
  commonTraffic = 1;
  saveOutput = 1;
  saveInput = 1;
}

void ChannelDdeSettings::SetDefaults() {
  reserved0 = 0;
  locking = LockOnRequest;
  maxDdeClients = 5;
  reserved12 = 0;
  // Windows reports a nonzero value for a slow machine, so the test is turned round to give 1 for
  // a fast one.
  fastMachine = GetSystemMetrics(SM_SLOWMACHINE) == 0 ? 1 : 0;
  maxComClients = 5;
}

unsigned ChannelLoggingOptions::Load(HCHANNEL channel) {
  unsigned got = Read(channel);
  if (got) return got;
  ChannelPreferenceSettings older;
  older.Load(channel);
  // Only the caller's copy is filled; nothing is stored, so this fallback runs again on each load
  // until a logging record is saved.
  dailyLog = older.oldDailyLog;
  rawData = older.oldRawLog;
  // The result is 1 whatever the older record gave, so it does not tell a caller whether a logging
  // record exists.
  return 1;
}

unsigned GetSwitchText(HCHANNEL channel, char* text) {
  return Store(channel).GetText(GUID_QV_SWITCH_TEXT, 0, text, QV_SWITCH_TEXT_SIZE);
}

int SetSwitchText(HCHANNEL channel, const char* text) { return Store(channel).SetText(GUID_QV_SWITCH_TEXT, 0, text); }

int GetTranslationFileName(HCHANNEL channel, char* name) {
  // The substitute is the same word that SetTranslationFileName takes as a delete, so reading a
  // missing name and writing it back stores nothing.
  if (!Store(channel).GetText(GUID_QV_TRANSLATION_FILE, 0, name, QV_CHANNEL_PATH_SIZE)) strcpy(name, "None");
  return 1;
}

int SetTranslationFileName(HCHANNEL channel, const char* name) {
  // The comparison is case-sensitive: "none" would be stored as a file name.
  if (!name || !*name || !strcmp(name, "None")) return Store(channel).Delete(GUID_QV_TRANSLATION_FILE, 0);
  return Store(channel).SetText(GUID_QV_TRANSLATION_FILE, 0, name);
}

int GetShortCmdFile(HCHANNEL channel, char* name) {
  // The order matters: the buffer is looked at only after a text was read into it.
  return Store(channel).GetText(GUID_QV_SHORT_CMD_FILE, 0, name, QV_CHANNEL_PATH_SIZE) && name[0];
}

int SetShortCmdFile(HCHANNEL channel, const char* name) {
  // Null and empty texts are both passed on as null, so SetText sees one case.
  return Store(channel).SetText(GUID_QV_SHORT_CMD_FILE, 0, name && *name ? name : nullptr);
}

int SetChannelName(HCHANNEL channel, const char* name) { return Store(channel).SetText(GUID_NC_NAME, 0, name); }

int SetHeaderName(HCHANNEL channel, const char* name) { return Store(channel).SetText(GUID_QV_HEADER_NAME, 0, name); }

int SetHeaderName2(HCHANNEL channel, const char* name) { return Store(channel).SetText(GUID_QV_HEADER_NAME2, 0, name); }

int GetChannelTitle(HCHANNEL channel, char* title) {
  return ReadCutText(channel, GUID_NC_NAME, 0, title, QV_CHANNEL_TEXT_SIZE);
}

int GetHeaderName(HCHANNEL channel, char* name) {
  return ReadCutText(channel, GUID_QV_HEADER_NAME, 0, name, QV_CHANNEL_TEXT_SIZE);
}

int GetHeaderName2(HCHANNEL channel, char* name) {
  if (ReadCutText(channel, GUID_QV_HEADER_NAME2, 0, name, QV_CHANNEL_TEXT_SIZE)) return 1;
  if (!ReadCutText(channel, GUID_NC_CHANNEL_ID, QV_IDENTITY_SECOND_NAME, name, QV_CHANNEL_TEXT_SIZE)) return 0;
  // Reading can therefore write to the channel's store. The result is that of the save, and name
  // is already filled by then.
  return SetHeaderName2(channel, name);
}

// The caller's buffer must hold QV_CHANNEL_PATH_SIZE bytes, for the short form too.
int GetChannelFileName(HCHANNEL channel, char* name, int fullPath) {
  char path[QV_CHANNEL_PATH_SIZE];
  if (!Store(channel).GetText(GUID_NC_CHANNEL_ID, QV_IDENTITY_FILE, path, sizeof path)) {
    strcpy(name, "File name unknown");
    return 1;
  }
  const char* part = path;
  if (!fullPath) {
    const char* slash = strrchr(path, '\\');
    // "C:\Setup\line.dat" gives "line.dat"; a path without a backslash is kept whole.
    if (slash) part = slash + 1;
  }
  strncpy(name, part, QV_CHANNEL_PATH_SIZE - 1);
  // strncpy adds no zero when the text fills the count, so the last byte is set here.
  name[QV_CHANNEL_PATH_SIZE - 1] = 0;
  return 1;
}

int GetElementName(HCHANNEL channel, char* name) {
  // This is the only form that reports absence: with a buffer the result is 1 even when the
  // substitute text was put in.
  if (!name) return Store(channel).Has(GUID_NC_CHANNEL_ID, QV_IDENTITY_ELEMENT) ? 1 : 0;
  if (!ReadCutText(channel, GUID_NC_CHANNEL_ID, QV_IDENTITY_ELEMENT, name, QV_CHANNEL_TEXT_SIZE))
    strcpy(name, "Element name unknown");
  return 1;
}

unsigned LoadChannelDialInfo(HCHANNEL channel, void* record) {
  // The caller's record must have room for QV_DIAL_INFO_SIZE bytes.
  return Store(channel).Read(GUID_QV_DIAL_INFO, 0, record, QV_DIAL_INFO_SIZE);
}

int LoadTrafficHeader(HCHANNEL channel, TrafficHeader* header) {
  return TPropPlace::Any(channel).Read(GUID_QV_TRAFFIC_HEADER, 0, header, sizeof *header) ? 1 : 0;
}

int SaveTrafficHeader(const TrafficHeader* header, HCHANNEL channel) {
  return TPropPlace::Any(channel).Save(GUID_QV_TRAFFIC_HEADER, 0, header, sizeof *header);
}

int HasTrafficHeader(HCHANNEL channel) { return TPropPlace::Any(channel).Has(GUID_QV_TRAFFIC_HEADER, 0) ? 1 : 0; }

unsigned LoadBreakpointEntry(HCHANNEL channel, unsigned index, void* buffer, unsigned size) {
  return LoadTrafficEntry(GUID_QV_TRAFFIC_BREAKPOINT, QV_MAX_BREAKPOINTS, channel, index, buffer, size);
}

int SaveBreakpointEntry(HCHANNEL channel, unsigned index, const void* data, unsigned size) {
  return SaveTrafficEntry(GUID_QV_TRAFFIC_BREAKPOINT, QV_MAX_BREAKPOINTS, channel, index, data, size);
}

unsigned LoadExceptionEntry(HCHANNEL channel, unsigned index, void* buffer, unsigned size) {
  return LoadTrafficEntry(GUID_QV_TRAFFIC_EXCEPTION, QV_MAX_EXCEPTIONS, channel, index, buffer, size);
}

int SaveExceptionEntry(HCHANNEL channel, unsigned index, const void* data, unsigned size) {
  return SaveTrafficEntry(GUID_QV_TRAFFIC_EXCEPTION, QV_MAX_EXCEPTIONS, channel, index, data, size);
}

unsigned LoadWindowFont(HCHANNEL channel, WindowFontRecord* font) {
  return TPropPlace::Any(channel).Read(GUID_QV_WINDOW_FONT, 0, font, sizeof *font);
}

int SaveWindowFont(HCHANNEL channel, const WindowFontRecord* font) {
  return TPropPlace::Any(channel).Save(GUID_QV_WINDOW_FONT, 0, font, sizeof *font);
}

unsigned LoadOutputStyle(HCHANNEL channel, WindowColourRecord* colours) {
  unsigned got = TPropPlace::Any(channel).Read(GUID_QV_OUTPUT_COLOURS, 0, colours, sizeof *colours);
  // Without a record there are no colours to compare, so the pair check is skipped.
  if (!got) return 0;
  // A pair of equal colours would make the text unreadable: the pair falls
  // back to palette entries 0 and 19.
  for (int first = 14; first <= 16; first += 2) {
    // The loop visits values 14/15 and 16/17. If 14 and 15 both hold 7 they become 0 and 19, while
    // a differing 16/17 stays as read. The change is made in the caller's copy, not in the store.
    if (colours->values[first] == colours->values[first + 1]) {
      colours->values[first] = 0;
      colours->values[first + 1] = 19;
    }
  }
  return got;
}

unsigned LoadInputStyle(HCHANNEL channel, WindowColourRecord* colours) {
  // Input colours are returned as stored, without the check for equal pairs that the output
  // colours get.
  return TPropPlace::Any(channel).Read(GUID_QV_INPUT_COLOURS, 0, colours, sizeof *colours);
}

int SaveWindowStyles(HCHANNEL channel, const WindowColourRecord* output, const WindowColourRecord* input) {
  // Starts at 1 so that a call without an input record depends on the output save alone.
  int ok = 1;
  if (input) ok = TPropPlace::Any(channel).Save(GUID_QV_INPUT_COLOURS, 0, input, sizeof *input);
  // Runs even if the input save failed, so one record may be stored although the result is 0.
  int out = TPropPlace::Any(channel).Save(GUID_QV_OUTPUT_COLOURS, 0, output, sizeof *output);
  return ok && out;
}
