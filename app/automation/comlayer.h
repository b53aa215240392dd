// The program's own small COM layer for its automation objects: a
// reference-counted object base that answers IUnknown and the IDispatch
// half of a dual interface from the type library the program carries, and
// the string and array helpers the methods share.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <objbase.h>

#include <string>

#include "comserver.h"

// Results the automation methods answer beyond the standard ones.
enum : HRESULT {
  QV_E_WIN32_13 = (HRESULT)0x8007000D,
  QV_E_BUSY = (HRESULT)0x800700AA,
  QV_E_NOT_IN_EVENT = (HRESULT)0x800700E8,
};

// The type information of an interface of the program's TYPELIB resource 1;
// null when the library cannot be read. The caller releases it.
ITypeInfo* AutomationTypeInfo(REFIID iid);

// ANSI text of a BSTR (an empty text for null).
std::string AnsiOf(BSTR text);
// A new BSTR of an ANSI text; null for null.
BSTR NewBstr(const char* text);
// The bytes as they are, NULs within them kept.
BSTR NewBstrOf(const std::string& bytes);
// A sink call failed because the client is gone.
int IsDisconnected(HRESULT result);

// Reference counting, server lock and IDispatch for the dual interface I.
template <class I>
class TDispatchObject : public I {
 public:
  explicit TDispatchObject(REFIID iid) : refs(1), ownIid(iid) { ComLock(); }
  virtual ~TDispatchObject() {
    if (typeInfo) typeInfo->Release();
    ComUnlock();
  }
  TDispatchObject(const TDispatchObject&) = delete;
  TDispatchObject& operator=(const TDispatchObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, ownIid)) {
      *out = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs);
    if (!left) delete this;
    return (ULONG)left;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (!Info()) return E_UNEXPECTED;
    typeInfo->AddRef();
    *out = typeInfo;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!Info()) return E_UNEXPECTED;
    return typeInfo->GetIDsOfNames(names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!Info()) return E_UNEXPECTED;
    return DispInvoke(static_cast<I*>(this), typeInfo, id, flags, params, result, exception, argError);
  }

 private:
  ITypeInfo* Info() {
    if (!typeInfo) typeInfo = AutomationTypeInfo(ownIid);
    return typeInfo;
  }
  volatile LONG refs;
  IID ownIid;
  ITypeInfo* typeInfo = nullptr;
};

// Calls a client's sink; exceptions raised by the call count as S_OK.
HRESULT CallSink(IUnknown* sink, int event, const char* text);
// Asks a client's object for its IQvEvent sink: the result of the
// question, DISP_E_EXCEPTION when it raised one.
HRESULT QuerySink(IUnknown* given, IUnknown** sink);
// Releases a sink, ignoring what it raises.
void ReleaseSink(IUnknown*& sink);
// An object's sink and event mask: Advise's and Unadvise's rules (gone:
// the object cannot take one now).
HRESULT AdviseSink(IUnknown*& sink, int& mask, IUnknown* given, int wanted, int gone);
HRESULT UnadviseSink(IUnknown*& sink, int& mask);
// The index of a documentation category ("" and "AMOD" to "MAN", with
// case), -1 for another text.
int DocumentCategory(const std::string& text);

// Private data records of clients, by GUID text and serial number.
HRESULT GetPrivateDataArray(BSTR guid, int serial, int maxsize, SAFEARRAY** data, int gone);
HRESULT SetPrivateDataArray(BSTR guid, int serial, SAFEARRAY* data, int gone);
