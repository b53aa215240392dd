// The COM layer's shared pieces: the type library of the program's own
// resource, texts, sinks and the private data records.
#include "comlayer.h"

#include <string.h>

#include <vector>

#include "propaccess.h"
#include "qvauto.h"

namespace {

// Supplies what the automation objects share: type information, text conversion, event sinks and
// private data records. A type library is loaded from the running program on first need and kept
// in Library for later interface look-ups. A client's sink passes through AdviseSink, which stores
// the pointer got by QuerySink, then CallSink, and at last UnadviseSink or ReleaseSink. Private
// records are addressed by a GUID in braces and a serial number, and travel between safe arrays
// and GetPropAny and SetPropAny.
ITypeLib* Library = nullptr;
// Set before the first attempt, so a failed load is remembered and not repeated on each look-up.
int LibraryTried = 0;

ITypeLib* TypeLibrary() {
  if (Library || LibraryTried) return Library;
  LibraryTried = 1;
  wchar_t path[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return nullptr;
  if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &Library))) Library = nullptr;
  return Library;
}

// The largest private record in bytes; a record of exactly 65536 still passes.
const int kMaxRecord = 0x10000;

// A GUID in braces, as CLSIDFromString reads it.
int ParseGuid(BSTR text, GUID* guid) {
  // CLSIDFromString also accepts a ProgID, so the opening brace is required first.
  if (!text || text[0] != L'{') return 0;
  return SUCCEEDED(CLSIDFromString(text, guid)) ? 1 : 0;
}

}  // namespace

ITypeInfo* AutomationTypeInfo(REFIID iid) {
  ITypeLib* library = TypeLibrary();
  ITypeInfo* info = nullptr;
  if (!library || FAILED(library->GetTypeInfoOfGuid(iid, &info))) return nullptr;
  return info;
}

std::string AnsiOf(BSTR text) {
  if (!text) return std::string();
  // The length comes from the BSTR itself, so NULs within the text are converted too and do not
  // end it.
  int length = (int)SysStringLen(text);
  if (!length) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out((size_t)size, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

BSTR NewBstr(const char* text) {
  if (!text) return nullptr;
  // With -1 the count includes the terminating zero: "abc" gives 4, the BSTR is allocated for 3
  // and the conversion writes 4, the last onto the terminator SysAllocStringLen adds.
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, (UINT)(length > 0 ? length - 1 : 0));
  if (out && length > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, out, length);
  return out;
}

BSTR NewBstrOf(const std::string& bytes) {
  const int size = (int)bytes.size();
  int length = size ? MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0) : 0;
  BSTR out = SysAllocStringLen(nullptr, (UINT)length);
  if (out && length) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, out, length);
  return out;
}

int IsDisconnected(HRESULT result) {
  switch ((unsigned long)result) {
    case 0x80010108UL:  // RPC_E_DISCONNECTED
    case 0x80010007UL:  // RPC_E_SERVER_DIED
    case 0x80010012UL:  // RPC_E_SERVER_DIED_DNE
    case 0x800706BAUL:  // RPC_S_SERVER_UNAVAILABLE
    case 0x800706BFUL:  // RPC_S_CALL_FAILED_DNE
    case 0x800401FDUL:  // CO_E_OBJNOTCONNECTED
      return 1;
  }
  return 0;
}

HRESULT CallSink(IUnknown* sink, int event, const char* text) {
  if (!sink) return S_OK;
  BSTR string = NewBstr(text);
  HRESULT result = S_OK;
  try {
    // The cast asks nothing of the object, so sink must be a pointer that QuerySink returned.
    result = static_cast<IQvEvent*>(sink)->Notify(event, string);
  } catch (...) {
    result = S_OK;
  }
  SysFreeString(string);
  return result;
}

HRESULT QuerySink(IUnknown* given, IUnknown** sink) {
  *sink = nullptr;
  IQvEvent* events = nullptr;
  HRESULT result;
  try {
    // The reference gained here passes to the caller, who gives it back through ReleaseSink.
    result = given->QueryInterface(IID_IQvEvent, (void**)&events);
  } catch (...) {
    return DISP_E_EXCEPTION;
  }
  if (FAILED(result)) return result;
  *sink = events;
  return S_OK;
}

void ReleaseSink(IUnknown*& sink) {
  // The caller's pointer is cleared before Release, so a call coming back in during the release
  // finds no sink.
  IUnknown* going = sink;
  sink = nullptr;
  if (!going) return;
  try {
    going->Release();
  } catch (...) {
  }
}

HRESULT AdviseSink(IUnknown*& sink, int& mask, IUnknown* given, int wanted, int gone) {
  if (!given) return E_POINTER;
  if (gone) return STG_E_INVALIDHANDLE;
  // An object holds one sink at a time; a second client gets QV_E_BUSY until Unadvise. Sink and
  // mask change only once QuerySink has succeeded.
  if (sink) return QV_E_BUSY;
  IUnknown* events = nullptr;
  HRESULT result = QuerySink(given, &events);
  if (FAILED(result)) return result;
  sink = events;
  mask = wanted;
  return S_OK;
}

HRESULT UnadviseSink(IUnknown*& sink, int& mask) {
  if (!sink) return STG_E_INVALIDFUNCTION;
  ReleaseSink(sink);
  mask = 0;
  return S_OK;
}

int DocumentCategory(const std::string& text) {
  // The position is the category number handed on to the document look-up, so the order must stay:
  // "" is 0, "AMOD" 1 and "MAN" 14.
  static const char* const kCategories[] = {"",   "AMOD", "BMOD", "DMOD", "FMOD", "HMOD", "OPI", "COD",
                                            "POD", "ADI", "AI",   "JP",   "SUR",  "FULL", "MAN"};
  for (int i = 0; i < 15; ++i)
    if (text == kCategories[i]) return i;
  return -1;
}

HRESULT GetPrivateDataArray(BSTR guidText, int serial, int maxsize, SAFEARRAY** data, int gone) {
  if (!guidText || !data) return E_POINTER;
  *data = nullptr;
  if (gone) return STG_E_INVALIDHANDLE;
  if (maxsize < 0 || maxsize > kMaxRecord) return E_INVALIDARG;
  GUID guid;
  if (!ParseGuid(guidText, &guid)) return E_INVALIDARG;
  // The first call has no buffer and only learns the size; the second fetches the bytes.
  unsigned size = GetPropAny(nullptr, &guid, (unsigned)serial, nullptr, 0);
  if (size > (unsigned)kMaxRecord) return QV_E_WIN32_13;
  std::vector<BYTE> record(size);
  if (size) GetPropAny(nullptr, &guid, (unsigned)serial, record.data(), size);
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, size);
  if (!array) return E_OUTOFMEMORY;
  if (size) {
    BYTE* bytes = nullptr;
    if (FAILED(SafeArrayAccessData(array, (void**)&bytes))) {
      SafeArrayDestroy(array);
      return E_OUTOFMEMORY;
    }
    // maxsize 0 means the whole record. For a record of 300 bytes, maxsize 100 copies 100 and
    // maxsize 500 copies 300; the array has 300 elements in each case.
    unsigned copied = maxsize == 0 || (unsigned)maxsize > size ? size : (unsigned)maxsize;
    memcpy(bytes, record.data(), copied);
    SafeArrayUnaccessData(array);
  }
  *data = array;
  return S_OK;
}

HRESULT SetPrivateDataArray(BSTR guidText, int serial, SAFEARRAY* data, int gone) {
  if (!guidText) return E_POINTER;
  if (gone) return STG_E_INVALIDHANDLE;
  GUID guid;
  if (!ParseGuid(guidText, &guid)) return E_INVALIDARG;
  if (!data) {
    SetPropAny(nullptr, &guid, (unsigned)serial, nullptr, 0);
    return S_OK;
  }
  BYTE* bytes = nullptr;
  HRESULT result = SafeArrayAccessData(data, (void**)&bytes);
  if (FAILED(result)) return result;
  unsigned n = data->cDims ? data->rgsabound[data->cDims - 1].cElements : 0;
  if (n > (unsigned)kMaxRecord) {
    // The array is locked by SafeArrayAccessData, so this early return has to unlock it as well.
    SafeArrayUnaccessData(data);
    return QV_E_WIN32_13;
  }
  SetPropAny(nullptr, &guid, (unsigned)serial, bytes, n);
  SafeArrayUnaccessData(data);
  return S_OK;
}
