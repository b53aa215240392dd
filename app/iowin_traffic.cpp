// A channel window's traffic setup: its own or the common one, handed to
// the road and the transmission, and the error exceptions of a reply.
#include "iowin.h"
#include "laterwin.h"
#include "quiskwin.h"
#include "traffic.h"

void TIOWin::FreeTrafficSetup() {
  if (ownTraffic) delete trafficSetup;
  trafficSetup = nullptr;
  ownTraffic = 0;
}

void TIOWin::ApplyTrafficSettings() {
  int type = channel ? GetTargetTypeOf(channel) : 0;
  FreeTrafficSetup();
  if (logging.commonTraffic && type != 12) {
    trafficSetup = CommonTrafficSetup();
  } else {
    trafficSetup = new TTrafficSetup;
    ownTraffic = 1;
    trafficSetup->Load(channel);
    if (trafficSetup->ResolveDefaults(type == 3, type == 12)) trafficSetup->Save(channel);
  }
  ApplyTrafficToRoad();
}

void TIOWin::SetTrafficSetup(int common, TTrafficSetup* setup) {
  if (!common) {
    TTrafficSetup* own = new TTrafficSetup;
    if (setup)
      own->CopyFrom(*setup);
    else
      own->Load(channel);
    FreeTrafficSetup();
    trafficSetup = own;
    ownTraffic = 1;
  } else {
    FreeTrafficSetup();
    trafficSetup = CommonTrafficSetup();
    if (setup && setup != trafficSetup) trafficSetup->MoveFrom(*setup);
  }
  ApplyTrafficToRoad();
}

int TIOWin::GetBreakpointCount() const { return trafficSetup ? (int)trafficSetup->breakpoints.size() : 0; }

void TIOWin::ApplyTrafficToRoad() {
  const TTrafficSetup* s = trafficSetup;
  if (!s) return;
  traffic.pauseError = s->PauseError;
  traffic.pauseSemicolon = s->PauseSemiCol == 1;
  traffic.autoConfirm = s->AutoConfirm == 1;
  traffic.autoRetry = s->AutoRetry;
  traffic.autoRelease = s->AutoRelease == 1;
  traffic.autoConnect = s->AutoReconnect == 1;
  traffic.waitConnect = s->WaitReconnect;
  traffic.beepError = s->BeepError;
  traffic.autoEndSubMode = s->AutoEndSubMode;
  traffic.autoEnterSubMode = s->AutoEnterSubMode;
  breaks.singleStep = s->PauseStep;
  breaks.disabled = s->DisableAll;
  breaks.beepBreakpoint = s->BeepBrkPt;
  breaks.doComments = s->Comments;
  breaks.pauseScript = s->PauseScript;
  breaks.beepReady = s->BeepReady;
  // The transmission's kinds are numbered its own way.
  static const int kKinds[6] = {0, TTransmitBreaks::Line, TTransmitBreaks::Bookmark, TTransmitBreaks::ReceiveText,
                                TTransmitBreaks::Command, TTransmitBreaks::EndOfFile};
  breaks.list.clear();
  for (const TTrafficBreakpoint& b : s->breakpoints) {
    TTransmitBreaks::Break out;
    out.kind = kKinds[b.type >= 1 && b.type <= 5 ? b.type : 1];
    out.file = b.file;
    out.line = b.value;
    out.command = b.text;
    out.autoReset = b.autoReset;
    breaks.list.push_back(out);
  }
}

int TIOWin::LoadTemplate(const char* path) {
  if (!trafficSetup) return 0;
  int read = trafficSetup->LoadTemplate(path);
  if (read > 0) ApplyTrafficToRoad();
  return read != -1;
}

int TIOWin::LinkFaultCode(const char* line, int* code) {
  *code = 0;
  return targetLink->FaultCode(line, code);
}

int TIOWin::LookUpException() {
  exceptionPending = 0;
  if (!trafficSetup || exceptLine.empty()) return 0;
  const TTrafficException* found = trafficSetup->FindException(exceptLine.c_str(), RoadTargetType() == 3);
  if (!found) return 0;
  // A copy: the setup may be edited before the reply's fault code comes.
  pendingException = *found;
  exceptionPending = 1;
  return 1;
}

void TIOWin::BreakpointReset(const TTransmitBreaks::Break& fired) {
  if (!trafficSetup) return;
  auto& list = trafficSetup->breakpoints;
  for (size_t i = 0; i < list.size(); ++i) {
    const TTrafficBreakpoint& b = list[i];
    bool same = b.autoReset && b.file == fired.file && b.text == fired.command &&
                ((fired.kind == TTransmitBreaks::Line && b.type == TTrafficBreakpoint::Line && b.value == fired.line) ||
                 (fired.kind == TTransmitBreaks::ReceiveText && b.type == TTrafficBreakpoint::Text) ||
                 (fired.kind == TTransmitBreaks::EndOfFile && b.type == TTrafficBreakpoint::EndOfFile));
    if (same) {
      list.erase(list.begin() + i);
      trafficSetup->breakpointsChanged = 1;
      return;
    }
  }
}
