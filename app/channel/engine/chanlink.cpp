// The channel's link to its target driver.
#include "chanlink.h"

#include <stdio.h>
#include <string.h>

#include "chanrefs.h"
#include "linekinds.h"
#include "propaccess.h"
#include "protocol.h"
#include "pxtrace.h"
#include "targetlib.h"

// The type in the channel's usage record (iowinref.cpp).

namespace {

// A driver name from a channel file may not leave the module's directory.
bool IsPlainFileName(const char* name) {
  // An empty name, a separator, a drive colon or two dots in a row anywhere refuse the name:
  // "driver.trg" passes, "sub\driver.trg" and "a..b.trg" do not.
  if (!name[0]) return false;
  if (strchr(name, '\\') || strchr(name, '/') || strchr(name, ':')) return false;
  if (strstr(name, "..")) return false;
  return true;
}

}  // namespace

TChannelLink::TChannelLink(HCHANNEL chan, int num, TChannelLinkHost& linkHost)
    : channel(chan), number(num), host(linkHost) {}

TChannelLink::~TChannelLink() { delete lib; }

// ------------------------------------------------------------- the driver

void TChannelLink::FetchWordLists() {
  // Lists count from 1 and slots from 0, so list 14 leaves slot 13 null. The pointers are stored
  // without copying the texts, so they have to be fetched again whenever the target is created
  // anew.
  for (int n = 1; n <= TRG_LIST_COUNT; ++n)
    wordLists[n - 1] = n == 14 ? nullptr : lib->entry.getStrings(lib->target, n, 0);
}

int TChannelLink::Load(const char* path, int typeIndex, int hostFlag, HWND mainWindow) {
  TPxTrace& trace = TPxTrace::instance();
  // Checked before the old driver is deleted, so a missing file leaves the driver in use as it
  // was.
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    trace.Log(QV_TRACE_ERROR, "#%d: Target driver %s does not exist!", number, path);
    return 0;
  }
  delete lib;
  lib = new TTargetLib(path, typeIndex, hostFlag);
  // The order matters: the target is created only on a library that loaded and has a valid entry,
  // and the word lists below need that target.
  if (lib->IsLoaded() && lib->IsValid() && lib->InitTarget(channel, mainWindow)) {
    FetchWordLists();
    trace.Log(QV_TRACE_INFO, "#%d: Target driver %s loaded and valid", number, path);
    lib->StoreTargetProperties(channel);
    return 1;
  }
  // The "not valid" text also covers a valid library whose target could not be created.
  if (lib->IsLoaded())
    trace.Log(QV_TRACE_ERROR, "#%d: Target driver %s loaded but not valid", number, path);
  else
    trace.Log(QV_TRACE_ERROR, "#%d: Target driver %s could not be loaded", number, path);
  delete lib;
  lib = nullptr;
  return 0;
}

void TChannelLink::Unload() {
  if (lib) {
    // The target is released while its library is still bound; the list pointers are dropped
    // afterwards, as they came from that driver.
    lib->ReleaseTarget(0);
    delete lib;
    lib = nullptr;
  }
  for (int n = 0; n < TRG_LIST_COUNT; ++n) wordLists[n] = nullptr;
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: Target driver unloaded", number);
}

int TChannelLink::Reinit(HWND mainWindow) {
  if (!lib) return 0;
  // Saved before the target goes and written back after InitTarget, so a connected port still
  // counts as connected. If InitTarget fails, the library stays bound with all lists null.
  DWORD state = lib->init.portState;
  lib->ReleaseTarget(0);
  for (int n = 0; n < TRG_LIST_COUNT; ++n) wordLists[n] = nullptr;
  if (!lib->InitTarget(channel, mainWindow)) return 0;
  lib->init.portState = state;
  FetchWordLists();
  return 1;
}

// The path buffer must hold MAX_PATH characters. It is emptied first, so a caller can tell a
// missing property (empty path) from a refused name (path holds it); typeIndex is set in the
// refused case too.
int TChannelLink::DriverPath(char* path, int* typeIndex) const {
  path[0] = 0;
  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  if (!Nc.GetChannelProp || !Nc.GetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record))
    return 0;
  // The property's bytes may fill the field without a terminator, and the string calls below need
  // one.
  record.DriverFile[sizeof record.DriverFile - 1] = 0;
  if (typeIndex) *typeIndex = record.Number;
  // Any channel file can name the driver: only a plain name beside the
  // naming module is loaded.
  if (!IsPlainFileName(record.DriverFile)) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "#%d: Target driver name '%s' refused", number, record.DriverFile);
    lstrcpynA(path, record.DriverFile, MAX_PATH);
    return 0;
  }
  std::string full = NamingModuleDirectory() + record.DriverFile;
  lstrcpynA(path, full.c_str(), MAX_PATH);
  return 1;
}

int TChannelLink::IsLoaded() const { return lib && lib->IsValid() && lib->Handle(); }

int TChannelLink::DriverType() const { return lib ? (int)lib->info.type : 0; }

unsigned TChannelLink::DriverCaps() const { return lib ? lib->info.flags : 0; }

// Only the character part of the key word is returned; without a driver it is 13, carriage return.
int TChannelLink::SendKey() const { return lib ? (int)(lib->init.keys.send & TRG_KEY_CHAR) : 13; }

int TChannelLink::IsReleaseKey(int ch) const {
  // The cast makes a character passed as a negative char compare as its byte, so -1 matches 255.
  return lib && (unsigned char)ch == (lib->init.keys.release & TRG_KEY_CHAR);
}

const char* TChannelLink::MarkLoggedOff() {
  // A driver with a shorter start-up record is left alone, since the fields used below are touched
  // only when the record reaches this size.
  if (!lib || lib->init.size < TARGET_INIT_SIZE_MAIN) return nullptr;
  lib->init.loggedOff = 1;
  return lib->init.userName;
}

// ------------------------------------------------------------- port state

int TChannelLink::PortState() const { return lib ? (int)lib->init.portState : 0; }

int TChannelLink::PortNow() const { return lib ? PortState() : portState; }

void TChannelLink::SetPortState(int state) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "qvtrg: SetPortState( %s )", PortStateName(state));
  // The channel's own copy is kept even with a driver bound, so PortNow still has the last state
  // set here after Unload.
  portState = state;
  if (!lib) return;
  lib->init.portState = (DWORD)state;
  if (state == PORT_CLOSED && lib->Handle()) {
    char buffer[4];
    // The length of 0 asks for no data; the buffer only gives the driver a valid address.
    lib->entry.read(lib->target, buffer, 0);
  }
}

// Unlike SetPortState, this neither traces nor calls the driver.
void TChannelLink::SetPortReleased() {
  portState = PORT_RELEASED;
  if (lib) lib->init.portState = PORT_RELEASED;
}

// ----------------------------------------------------- through the driver

int TChannelLink::Read(char* buffer, int size) {
  if (!IsLoaded()) return 0;
  int got = lib->entry.read(lib->target, buffer, size);
  // A driver's negative count is no data.
  if (got < 0) return 0;
  // A count above the buffer size is cut: 120 reported for a size of 100 gives 100, so callers
  // never read past their buffer.
  return got > size ? size : got;
}

int TChannelLink::Write(const char* data, int length) {
  if (!IsLoaded()) return 0;
  return lib->entry.write(lib->target, data, length);
}

// Goes to the channel's protocol and not to the driver, so it works without one.
void TChannelLink::HideWrites(int on) {
  if (Nc.CAMode) Nc.CAMode(channel, PROTOCOL_MODE_HIDDEN_WRITE, on ? 1 : 0);
}

// Each step skips a text and its NUL: ON, NUL, OFF, NUL, NUL gives two texts and stops at the
// empty one. A null list leaves the vector empty.
void TChannelLink::Strings(int list, std::vector<std::string>& texts) {
  texts.clear();
  if (const char* p = WordList(list))
    for (; *p; p += strlen(p) + 1) texts.push_back(p);
}

// A result of 1 means only that a driver was there, not that the login worked. The host hears of
// the login before the driver's connect runs, and of a new port state only when that call returns
// nonzero.
int TChannelLink::Connect(const char* user, const char* password, int flag) {
  if (!IsLoaded()) return 0;
  if (!lib->entry.canConnect(lib->target)) return 1;
  host.LinkLoginStarts(flag);
  if (lib->entry.connect(lib->target, user, password, flag)) host.LinkPortStateChanged();
  return 1;
}

int TChannelLink::Release(int value) {
  if (!IsLoaded()) return 0;
  // When the host keeps the release, the driver is not called yet and 1 is still returned;
  // ReleaseNow later carries it out without asking again.
  if (PortState() == PORT_CONNECTED && host.LinkReleaseWaits()) return 1;
  return ReleaseNow(value);
}

int TChannelLink::ReleaseNow(int value) {
  if (!IsLoaded()) return 0;
  if (lib->entry.release(lib->target, value)) host.LinkPortStateChanged();
  return 1;
}

int TChannelLink::Break() {
  if (!IsLoaded()) return 0;
  if (lib->entry.breakLine(lib->target)) host.LinkPortStateChanged();
  return 1;
}

int TChannelLink::XModem(int value) {
  if (IsLoaded()) lib->entry.xmodem(lib->target, value);
  return PortState();
}

int TChannelLink::Classify(const char* line) {
  return IsLoaded() ? lib->entry.isPrintout(lib->target, PRINTOUT_NONE, line) : PRINTOUT_NONE;
}

// Translates the driver's printout kinds to the channel's line types; without a driver each line
// is LineOther.
int TChannelLink::ClassifyLine(const char* line) {
  switch (Classify(line)) {
    case PRINTOUT_HEADER: return LineHeader;
    case PRINTOUT_ALARM: return LineAlarm;
    case PRINTOUT_CEASING: return LineCeasing;
    case PRINTOUT_CPT: return LineCpt;
    case PRINTOUT_PLUS: return LineFaultCode;
  }
  return LineOther;
}

int TChannelLink::IsPrintoutHeader(const char* line) {
  return IsLoaded() && lib->entry.isPrintout(lib->target, PRINTOUT_HEADER, line) == PRINTOUT_HEADER;
}

// Header and plus lines share kind 5; the CPT kind has no case here and gives 1, as do unknown
// lines and a missing driver.
int TChannelLink::ClassifyPrintoutLine(const char* line) {
  if (!IsLoaded()) return 1;
  switch (Classify(line)) {
    case PRINTOUT_HEADER:
    case PRINTOUT_PLUS: return 5;
    case PRINTOUT_ALARM: return 6;
    case PRINTOUT_CEASING: return 7;
  }
  return 1;
}

int TChannelLink::FaultCode(const char* line, int* code) {
  *code = 0;
  if (!IsLoaded()) return 0;
  return lib->entry.faultCode(lib->target, line, code);
}

// With no driver the answer is -1, which no character value from 0 to 255 equals.
int TChannelLink::ReleaseCharacter() { return IsLoaded() ? (int)(lib->init.keys.release & TRG_KEY_CHAR) : -1; }

int TChannelLink::TargetType() { return IsLoaded() ? DriverType() : GetTargetTypeOf(channel); }
