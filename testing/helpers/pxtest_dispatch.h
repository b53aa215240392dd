// Test helpers: a late-bound call on an automation object by member name,
// as a script client makes it: a method or a property get with no
// argument, or a property put of one value.
#pragma once

#include <windows.h>
#include <oaidl.h>

inline HRESULT DispatchByName(IDispatch* dispatch, const wchar_t* name, WORD flags, VARIANT* argument,
                              VARIANT* result, EXCEPINFO* exception = nullptr) {
  LPOLESTR names[] = {(LPOLESTR)name};
  DISPID id = 0;
  HRESULT found = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(found)) return found;
  DISPID named = DISPID_PROPERTYPUT;
  bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS params = {argument, put ? &named : nullptr, argument ? 1u : 0u, put ? 1u : 0u};
  return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception, nullptr);
}
