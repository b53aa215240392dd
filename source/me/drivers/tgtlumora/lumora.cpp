// The Lumora target's requests and built-in lists.
#include "lumora.h"

#include <string.h>

namespace {

// {D0E16770-E3D7-11D1-B9F4-00A0C930D913}
const GUID kPropertyKey = {0xD0E16770, 0xE3D7, 0x11D1, {0xB9, 0xF4, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

const UINT kConnectTimeout = 2000;
// The logout command and its carriage return.
const char kLogout[] = "EXIT;\r";
const int kLogoutLength = sizeof kLogout - 1;

const char kPrompts[] = "< \0";

}  // namespace

TTargetLumora::TTargetLumora(HCHANNEL channel, TargetInitRecord* record) : TTarget(channel, record, &kPropertyKey) {}

TTargetLumora::~TTargetLumora() { StopTimer(TRG_TIMER_CONNECT); }

int TTargetLumora::OnTimer(UINT id) {
  if (id != TRG_TIMER_CONNECT) return 0;
  ConnectTimedOut();
  return 1;
}

const char* TTargetLumora::GetStrings(int list, int useDefault) {
  const char* stored = TTarget::GetStrings(list, useDefault);
  if (stored) return stored;
  // The exchange targets' lists, but no dialogue-end command.
  if (list == TRG_LIST_PROMPTS) return kPrompts;
  return list == TRG_LIST_DIALOGUE_END ? 0 : ExchangeCommonList(list);
}

// A header carries its time and page number; the nodes send no alarms.
int TTargetLumora::IsPrintout(int kind, const char* line) {
  if (!line || !*line || (kind != PRINTOUT_NONE && kind != PRINTOUT_HEADER)) return PRINTOUT_NONE;
  return strstr(line, "TIME ") && strstr(line, "PAGE ") ? PRINTOUT_HEADER : PRINTOUT_NONE;
}

// The nodes have one set of keys, whatever index is asked for.
int TTargetLumora::Default(TargetInitRecord* record) {
  record->keys.connect = 0x3000D;
  record->keys.release = 0;
  record->keys.send = 0x3000D;
  record->keys.breakKey = 0x30019;
  return 1;
}

int TTargetLumora::Connect(const char*, const char*, int) {
  return StandardConnect(kConnectTimeout);
}

// The nodes log out by command; the release key plays no part.
int TTargetLumora::Release(int) {
  if (!CanRelease()) {
    SetResult(TRG_NOT_POSSIBLE);
    return 0;
  }
  // The login engine's write answers 1 when it sent everything (it never
  // sends a part); a host that counts bytes answers the length.
  int written = HostWrite(kLogout, kLogoutLength);
  if (written != kLogoutLength && written != 1) {
    SetResult(TRG_WRITE_FAILED);
    return 0;
  }
  SetResult(TRG_DONE);
  return 1;
}

// The nodes take no line break: only a break character interrupts them.
int TTargetLumora::Break() { return StandardBreak(0, false); }
