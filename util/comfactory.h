// The class object of a plain-COM server: one static object that lives as
// long as its server, so it counts no references. A server says how it
// makes its object and what a lock of the server does.
#pragma once

#include <windows.h>
#include <objbase.h>

class TStaticClassFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return NewObject(iid, out);
  }

 protected:
  virtual ~TStaticClassFactory() {}
  // The new object's interface iid into out (null on failure).
  virtual HRESULT NewObject(REFIID iid, void** out) = 0;
};
