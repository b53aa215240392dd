// Binding of the naming module's, the login engine's and the browser
// library's entries.
#include "ncbind.h"

#include "propaccess.h"
#include "pxtrace.h"

TNcBinding Nc;

namespace {

template <class F>
int Bind(HMODULE module, int ordinal, F& entry) {
  entry = module ? (F)GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) : nullptr;
  return entry != nullptr;
}

}  // namespace

int TNcBinding::Load() {
  if (nc) return Startup != nullptr;
  nc = LoadLibraryA("cfgvault.dll");
  if (!nc) TPxTrace::instance().Log(QV_TRACE_ERROR, "Cannot load cfgvault.dll");
  int ok = nc != nullptr;
  ok &= Bind(nc, 2, Startup);
  ok &= Bind(nc, 3, ShutDown);
  ok &= Bind(nc, 7, AllocIndex);
  ok &= Bind(nc, 8, FreeIndex);
  ok &= Bind(nc, 9, SetHandleToLocalData);
  ok &= Bind(nc, 10, GetHandleToLocalData);
  ok &= Bind(nc, 11, GetChannelProp);
  ok &= Bind(nc, 12, SetChannelProp);
  ok &= Bind(nc, 13, SelectChannel);
  ok &= Bind(nc, 14, DeselectChannel);
  ok &= Bind(nc, 15, IsChannelSelected);
  ok &= Bind(nc, 16, SelectChannelDirectly);
  ok &= Bind(nc, 17, SelectChannelParam);
  ok &= Bind(nc, 19, CreateChannelFromTemplate);
  ok &= Bind(nc, 20, RegisterCallBack);
  ok &= Bind(nc, 21, ShowProperties);
  ok &= Bind(nc, 26, WritePropertiesToFile);
  ok &= Bind(nc, 28, IsDistinguishedName);
  ok &= Bind(nc, 31, GetFolderPath);
  ok &= Bind(nc, 33, SetChannelDirectory);
  ok &= Bind(nc, 38, GetDefaultChannelDirectory);
  ok &= Bind(nc, 40, CloneChannelFile);
  ok &= Bind(nc, 44, GetFreeValue);
  ok &= Bind(nc, 48, CreateChannel);

  // The login engine and the browser library may be absent; their calls
  // then fail.
  ca = LoadLibraryA("gatekeep.dll");
  Bind(ca, 2, CAStartUp);
  Bind(ca, 3, CAShutdown);
  Bind(ca, 4, CAOpen);
  Bind(ca, 5, CAClose);
  Bind(ca, 7, CAMode);
  Bind(ca, 8, CAError);
  Bind(ca, 10, CAWrite);
  Bind(ca, 11, CARead);
  Bind(ca, 12, CASetupConnection);
  Bind(ca, 17, CAConfigInfo);
  Bind(ca, 18, CAInitialisation);
  Bind(ca, 19, CAFinale);
  Bind(ca, 20, LoginAbort);
  Bind(ca, 21, CAOpenAsynchronous);
  Bind(ca, 22, CAOpenFinished);
  Bind(ca, 23, CAAbortOpen);
  Bind(ca, 24, CARequest);

  bl = LoadLibraryA("shelfcore.dll");
  BLShutDown = bl ? (int(WINAPI*)(void*))GetProcAddress(bl, "BLShutDown") : nullptr;
  if (!ok) Startup = nullptr;
  return ok;
}

void TNcBinding::Unload() {
  HMODULE modules[3] = {bl, ca, nc};
  *this = TNcBinding();
  for (HMODULE m : modules)
    if (m) FreeLibrary(m);
}
