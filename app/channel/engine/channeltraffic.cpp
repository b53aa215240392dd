// A channel's traffic setup: its own or the common one, and what of it the
// road and the transmission read.
#include "channeltraffic.h"

#include <string>
#include <utility>
#include <vector>

#include "chanrec.h"
#include "channelengine.h"
#include "channelhost.h"
#include "chanrefs.h"
#include "channelstate.h"
#include "cmdroad.h"
#include "traffic.h"

// Gives a channel the traffic setup it works with and copies that setup's values to where sending
// and the transmission read them. The setup pointer lives in the shared channel state, while
// ownTraffic here records whether the object behind it must be deleted. Choosing a setup frees the
// previous one, stores the new pointer and then copies switches and breakpoints. The readers hold
// copies, so a changed setup field has no effect until it is applied again.
TTrafficSetup* TChannelTraffic::GetTrafficSetup() const { return parts.state ? parts.state->trafficSetup : nullptr; }

// Deletes the setup only when ownTraffic is set; the common one is merely let go. Clearing both
// pointer and flag makes a second call harmless.
void TChannelTraffic::FreeTrafficSetup() {
  if (!parts.state) return;
  if (ownTraffic) delete parts.state->trafficSetup;
  parts.state->trafficSetup = nullptr;
  ownTraffic = 0;
}

void TChannelTraffic::ApplyTrafficSettings() {
  if (!parts.state) return;
  int type = channel ? GetTargetTypeOf(channel) : 0;
  FreeTrafficSetup();
  // A reference to the state's pointer, taken after the old setup is freed, so the assignments
  // below install the new one directly.
  TTrafficSetup*& setup = parts.state->trafficSetup;
  const ChannelPreferenceSettings* logging = parts.settings ? parts.settings->logging : nullptr;
  // Without a settings record the channel gets its own setup, as does type 12 whatever
  // commonTraffic says.
  if (logging && logging->commonTraffic && type != 12) {
    setup = CommonTrafficSetup();
  } else {
    setup = new TTrafficSetup;
    ownTraffic = 1;
    setup->Load(channel);
    if (setup->ResolveDefaults(type == 3, type == 12)) setup->Save(channel);
  }
  ApplyTrafficToRoad();
}

void TChannelTraffic::SetTrafficSetup(int common, TTrafficSetup* given) {
  if (!parts.state) return;
  if (!common) {
    TTrafficSetup* own = new TTrafficSetup;
    if (given)
      own->CopyFrom(*given);
    else
      own->Load(channel);
    // The new setup is filled before the old one goes, so in this branch the given setup may be
    // the one in use.
    FreeTrafficSetup();
    parts.state->trafficSetup = own;
    ownTraffic = 1;
  } else {
    FreeTrafficSetup();
    TTrafficSetup* setup = parts.state->trafficSetup = CommonTrafficSetup();
    if (given && given != setup) setup->MoveFrom(*given);
  }
  ApplyTrafficToRoad();
}

int TChannelTraffic::GetBreakpointCount() const {
  TTrafficSetup* setup = GetTrafficSetup();
  return setup ? (int)setup->breakpoints.size() : 0;
}

// Writes one switch straight to its reader. The switches kept with the breakpoints are dropped
// when there is no transmission, and an unknown number changes nothing; the value comes back in
// every case.
int SetRoadSwitch(TEngineParts& parts, int which, int value) {
  if (!parts.state) return value;
  TRoadTraffic& traffic = parts.state->traffic;
  TTransmitBreaks* breaks = parts.transmit ? &parts.transmit->Breakpoints() : nullptr;
  switch (which) {
    case TChannelTraffic::SwPauseError: traffic.pauseError = value; break;
    case TChannelTraffic::SwBeepError: traffic.beepError = value; break;
    case TChannelTraffic::SwBeepReady: if (breaks) breaks->beepReady = value; break;
    case TChannelTraffic::SwAutoConfirm: traffic.autoConfirm = value; break;
    case TChannelTraffic::SwAutoRetry: traffic.autoRetry = value; break;
    case TChannelTraffic::SwComments: if (breaks) breaks->doComments = value; break;
    case TChannelTraffic::SwAutoRelease: traffic.autoRelease = value; break;
    case TChannelTraffic::SwAutoReconnect: traffic.autoConnect = value; break;
    case TChannelTraffic::SwPauseStep: if (breaks) breaks->singleStep = value; break;
    case TChannelTraffic::SwPauseSemicolon: traffic.pauseSemicolon = value; break;
    case TChannelTraffic::SwNoScriptVars: parts.state->ignoreVariables = value; break;
  }
  return value;
}

int SetTrafficSwitch(TEngineParts& parts, int which, int value) {
  return parts.traffic ? parts.traffic->SetSwitch(which, value) : SetRoadSwitch(parts, which, value);
}

// Fields compared with 1 reach the road as 0 or 1, the others unchanged: a 2 in AutoConfirm
// arrives as 0, a 2 in AutoRetry stays 2.
void TChannelTraffic::ApplySwitchesToRoad() {
  const TTrafficSetup* t = GetTrafficSetup();
  if (!t || !parts.state) return;
  TRoadTraffic& traffic = parts.state->traffic;
  traffic.pauseError = t->PauseError;
  traffic.pauseSemicolon = t->PauseSemiCol == 1;
  traffic.autoConfirm = t->AutoConfirm == 1;
  traffic.autoRetry = t->AutoRetry;
  traffic.autoRelease = t->AutoRelease == 1;
  traffic.autoConnect = t->AutoReconnect == 1;
  traffic.waitConnect = t->WaitReconnect;
  traffic.beepError = t->BeepError;
  traffic.autoEndSubMode = t->AutoEndSubMode;
  traffic.autoEnterSubMode = t->AutoEnterSubMode;
  parts.state->ignoreVariables = t->NoScriptVars != 0;
  if (!parts.transmit) return;
  TTransmitBreaks& breaks = parts.transmit->Breakpoints();
  breaks.singleStep = t->PauseStep;
  breaks.disabled = t->DisableAll;
  breaks.beepBreakpoint = t->BeepBrkPt;
  breaks.doComments = t->Comments;
  breaks.pauseScript = t->PauseScript;
  breaks.beepReady = t->BeepReady;
}

int TChannelTraffic::SetSwitch(int which, int value) {
  TTrafficSetup* t = GetTrafficSetup();
  if (!t) return SetRoadSwitch(parts, which, value);
  // The order must match the enum Switch, as which is the index: SwAutoConfirm is 3 and picks the
  // fourth entry. A new switch needs its place in both.
  int* fields[] = {&t->PauseError, &t->BeepError,   &t->BeepReady,     &t->AutoConfirm, &t->AutoRetry,
                   &t->Comments,   &t->AutoRelease, &t->AutoReconnect, &t->PauseStep,   &t->PauseSemiCol,
                   &t->NoScriptVars};
  if (which < 0 || which >= (int)(sizeof fields / sizeof fields[0])) return value;
  *fields[which] = value;
  ApplySwitchesToRoad();
  // The other channels on the same setup.
  if (!parts.host) return value;
  std::vector<std::pair<int, std::string>> channels;
  parts.host->ChannelNames(channels);
  for (const auto& c : channels) {
    TChannelEngine* other = parts.host->EngineOf(c.first);
    TChannelTraffic* traffic = other ? other->Parts().traffic : nullptr;
    // Sharing is recognised by the same setup pointer. Only switches are copied, so the other
    // channels' breakpoint lists stay as they are.
    if (traffic && traffic != this && traffic->GetTrafficSetup() == t) traffic->ApplySwitchesToRoad();
  }
  return value;
}

// Rebuilds the transmission's breakpoint list from the setup, replacing whatever it held.
void TChannelTraffic::ApplyTrafficToRoad() {
  const TTrafficSetup* t = GetTrafficSetup();
  if (!t) return;
  ApplySwitchesToRoad();
  if (!parts.transmit) return;
  TTransmitBreaks& breaks = parts.transmit->Breakpoints();
  // The transmission's kinds are numbered its own way.
  static const int kKinds[6] = {0, TTransmitBreaks::Line, TTransmitBreaks::Bookmark, TTransmitBreaks::ReceiveText,
                                TTransmitBreaks::Command, TTransmitBreaks::EndOfFile};
  breaks.list.clear();
  for (const TTrafficBreakpoint& b : t->breakpoints) {
    TTransmitBreaks::Break out;
    // Types 1 to 5 index the table, so 3 becomes ReceiveText; anything else, such as 0 or 9, is
    // treated as 1, a Line breakpoint.
    out.kind = kKinds[b.type >= 1 && b.type <= 5 ? b.type : 1];
    out.file = b.file;
    out.line = b.value;
    out.command = b.text;
    out.autoReset = b.autoReset;
    breaks.list.push_back(out);
  }
}

int TChannelTraffic::LoadTemplate(const char* path) {
  TTrafficSetup* setup = GetTrafficSetup();
  if (!setup) return 0;
  int read = setup->LoadTemplate(path);
  // A result of 0 still counts as success but leaves the road untouched; only -1 is reported as
  // failure.
  if (read > 0) ApplyTrafficToRoad();
  return read != -1;
}

int TChannelTraffic::LinkFaultCode(const char* line, int* code) {
  *code = 0;
  return parts.link ? parts.link->FaultCode(line, code) : 0;
}
