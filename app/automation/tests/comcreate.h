// Makes an object of a local server, asking again while the server's
// object exporter is not yet up: on a loaded machine the first calls can
// find no endpoint (RPC_S_SERVER_UNAVAILABLE) though the class is registered.
#pragma once

#include <windows.h>
#include <objbase.h>

inline HRESULT CreateLocalObject(REFCLSID clsid, REFIID iid, void** object, DWORD deadlineMs = 60000) {
  HRESULT created = E_FAIL;
  for (DWORD start = GetTickCount();; Sleep(500)) {
    created = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, iid, object);
    if (created != HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) || GetTickCount() - start >= deadlineMs) break;
  }
  return created;
}
