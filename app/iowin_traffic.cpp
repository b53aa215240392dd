// A channel window's traffic setup: its own or the common one, handed to
// the road and the transmission, and the error exceptions of a reply.
#include "iowin.h"
#include "laterwin.h"
#include "quiskwin.h"
#include "traffic.h"

// The common setup is shared between windows, so it is deleted here only if ownTraffic marks it as
// this window's own. Both members are reset, which makes a second call do nothing.
void TIOWin::FreeTrafficSetup() {
  if (ownTraffic) delete trafficSetup;
  trafficSetup = nullptr;
  ownTraffic = 0;
}

void TIOWin::ApplyTrafficSettings() {
  int type = channel ? GetTargetTypeOf(channel) : 0;
  FreeTrafficSetup();
  // A channel of type 12 gets its own setup even when the common one is switched on.
  if (logging.commonTraffic && type != 12) {
    trafficSetup = CommonTrafficSetup();
  } else {
    trafficSetup = new TTrafficSetup;
    ownTraffic = 1;
    trafficSetup->Load(channel);
    // The defaults are resolved on the loaded values, and the setup is written back only when
    // ResolveDefaults returns non-zero.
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
    // The old setup is freed after the copy is complete, because the one passed in may be the very
    // setup this window holds.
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
  if (trafficSetup) engine.transmit.ApplyTraffic(*trafficSetup);
}

// The reader's result has three cases: above 0 the new settings are applied, 0 returns 1 without
// applying them, and -1 returns 0.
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

