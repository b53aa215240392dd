// The resource manager's COM interface as this module calls it: IDispatch
// (slots 0 to 6) followed by the operations below, called by slot.
#pragma once

#include <windows.h>
#include <oaidl.h>

// {34CD76F0-1D67-11D3-839B-0008C7826433}
static const IID IID_NCResourceManager = {
    0x34CD76F0, 0x1D67, 0x11D3, {0x83, 0x9B, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};

// Status bits of a node.
enum {
  RM_STATUS_NETWORK = 0x1,
  RM_STATUS_CHILDREN = 0x4,
  RM_STATUS_BUSY = 0x10,
  RM_STATUS_UNAVAILABLE = 0x100
};

struct INCResourceManager : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE NodeInfo(LONG node, BSTR* name) = 0;                // 7
  virtual HRESULT STDMETHODCALLTYPE ChildNodes(LONG node, SAFEARRAY** children) = 0;    // 8
  virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;                                      // 9
  virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;                                     // 10
  virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;                                     // 11
  virtual HRESULT STDMETHODCALLTYPE Properties(LONG node, BSTR* pairs) = 0;             // 12
  virtual HRESULT STDMETHODCALLTYPE Status(LONG node, LONG* bits) = 0;                  // 13
  virtual HRESULT STDMETHODCALLTYPE ChannelByName(BSTR element, LONG* node) = 0;        // 14
  virtual HRESULT STDMETHODCALLTYPE SearchNext(BSTR name, LONG previous, LONG* next) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE Parent(LONG node, LONG* parent) = 0;                // 16
};
