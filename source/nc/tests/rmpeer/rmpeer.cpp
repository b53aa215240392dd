// A small resource manager of our own, as an in-process COM server: a fixed
// tree of networks and network elements behind the module's interface. The
// tests register it in the prefix's registry and take it down again.
#include <windows.h>
#include <oleauto.h>

#include <string.h>

#include "comfactory.h"
#include "rmserver.h"

namespace {

// Its top bit is set, so a caller testing with FAILED sees the end of a search as a failure and
// has to compare the code to tell it from kUnreachable.
const HRESULT kNoMore = 0x80040205;                  // an interface-defined code
const HRESULT kUnreachable = (HRESULT)0x800706BA;   // RPC server unavailable (1722)

// One row of the tree. A parent of -1 marks the root, and pairs holds comma-separated key=value
// text, empty when the node has none.
struct Node {
  LONG id;
  LONG parent;
  LONG status;
  const wchar_t* name;
  const wchar_t* pairs;
};

// Rows must stay in ascending id order, because SearchNext returns the first row that matches and
// resumes from its id. Here Root holds North (1) and South (4), North holds 2 and 3, and South
// holds 5.
const Node kTree[] = {
    {0, -1, RM_STATUS_NETWORK | RM_STATUS_CHILDREN, L"Root", L""},
    {1, 0, RM_STATUS_NETWORK | RM_STATUS_CHILDREN, L"North", L"region=north"},
    {2, 1, 0, L"ne-alpha", L"name=ne-alpha,protocol=telnet,host=10.0.0.1,port=23,target=oss"},
    {3, 1, RM_STATUS_BUSY, L"ne-beta",
     L"name=ne-beta,protocol=ssh,host=10.0.0.2,port=22,target=kestrax,userLabel=Beta"},
    {4, 0, RM_STATUS_NETWORK | RM_STATUS_CHILDREN, L"South", L""},
    {5, 4, RM_STATUS_UNAVAILABLE, L"ne-gamma",
     L"protocol=telnet,host=10.0.0.3,port=23,login.prompt.1=login:,login.response.1=ops"},
};
const int kNodes = sizeof kTree / sizeof kTree[0];

// Changed only through the Interlocked functions, since objects may be created and released on
// different threads.
LONG liveObjects = 0;
LONG createdObjects = 0;
LONG serverLocks = 0;

// Gives null for an unknown id, which the interface methods answer with E_INVALIDARG.
const Node* Find(LONG id) {
  for (const Node& node : kTree)
    if (node.id == id) return &node;
  return 0;
}

// Ignores case. An empty prefix matches every text.
bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
  size_t length = wcslen(prefix);
  return wcslen(text) >= length && !_wcsnicmp(text, prefix, length);
}

class TPeer : public INCResourceManager {
 public:
  // The count starts at 1, a reference that belongs to the creator and must be released by it.
  TPeer() : references(1) {
    InterlockedIncrement(&liveObjects);
    InterlockedIncrement(&createdObjects);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_NCResourceManager)) {
      *out = static_cast<INCResourceManager*>(this);
      // The reference taken here is the caller's to release.
      AddRef();
      return S_OK;
    }
    *out = 0;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decision rests on the returned value, as another thread may change the field, or delete
    // the object, right after the decrement.
    LONG left = InterlockedDecrement(&references);
    if (!left) {
      InterlockedDecrement(&liveObjects);
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE NodeInfo(LONG id, BSTR* name) override {
    const Node* node = Find(id);
    if (!name) return E_POINTER;
    if (!node) return E_INVALIDARG;
    *name = SysAllocString(node->name);
    // A node with empty pairs or name still yields a non-null BSTR, so null here means only that
    // memory ran out. The caller frees the string.
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  // Counts the direct children first, as the array is created at its final size, then fills it in
  // table order. Id 1 gives {2, 3}; a leaf such as 2 gives an empty array and S_OK.
  HRESULT STDMETHODCALLTYPE ChildNodes(LONG id, SAFEARRAY** children) override {
    if (!children) return E_POINTER;
    if (!Find(id)) return E_INVALIDARG;
    LONG count = 0;
    for (const Node& node : kTree)
      if (node.parent == id) ++count;
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, count);
    if (!array) return E_OUTOFMEMORY;
    LONG at = 0;
    for (const Node& node : kTree) {
      if (node.parent != id) continue;
      LONG value = node.id;
      SafeArrayPutElement(array, &at, &value);
      ++at;
    }
    *children = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unused9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Properties(LONG id, BSTR* pairs) override {
    const Node* node = Find(id);
    if (!pairs) return E_POINTER;
    if (!node) return E_INVALIDARG;
    *pairs = SysAllocString(node->pairs);
    return *pairs ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE Status(LONG id, LONG* bits) override {
    const Node* node = Find(id);
    if (!bits) return E_POINTER;
    if (!node) return E_INVALIDARG;
    *bits = node->status;
    return S_OK;
  }
  // Compares the whole name without case and skips networks: "NE-BETA" gives 3, while "North"
  // gives E_INVALIDARG.
  HRESULT STDMETHODCALLTYPE ChannelByName(BSTR element, LONG* id) override {
    if (!id || !element) return E_POINTER;
    for (const Node& node : kTree)
      if (!(node.status & RM_STATUS_NETWORK) && !_wcsicmp(node.name, element)) {
        *id = node.id;
        return S_OK;
      }
    return E_INVALIDARG;
  }
  // Names match by their beginning, in id order after the previous match.
  HRESULT STDMETHODCALLTYPE SearchNext(BSTR name, LONG previous, LONG* next) override {
    if (!next || !name) return E_POINTER;
    // Lets a test provoke a lost server by the searched name alone, before the tree is looked at.
    if (StartsWith(name, L"unreachable")) return kUnreachable;
    // Searching "ne-" from 0 gives 2, then 3 and 5 when each result is passed back as previous,
    // and then kNoMore.
    for (const Node& node : kTree)
      if (node.id > previous && StartsWith(node.name, name)) {
        *next = node.id;
        return S_OK;
      }
    return kNoMore;
  }
  HRESULT STDMETHODCALLTYPE Parent(LONG id, LONG* parent) override {
    const Node* node = Find(id);
    if (!parent) return E_POINTER;
    // The root's -1 is never handed out as an id; asking for its parent fails like an unknown id.
    if (!node || node->parent < 0) return E_INVALIDARG;
    *parent = node->parent;
    return S_OK;
  }

 private:
  // Private, so that outside code cannot delete a peer and must go through Release.
  virtual ~TPeer() {}
  LONG references;
};

class TFactory : public TStaticClassFactory {
 public:
  HRESULT NewObject(REFIID iid, void** out) override {
    TPeer* peer = new TPeer;
    HRESULT result = peer->QueryInterface(iid, out);
    // Drops the creator's reference. After a successful query the count goes from 2 to 1, the
    // caller's; after a refused interface it goes from 1 to 0 and the peer deletes itself.
    peer->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&serverLocks);
    else
      InterlockedDecrement(&serverLocks);
    return S_OK;
  }
};

TFactory factory;

}  // namespace

// Each test program registers the server under a class id of its own, so
// that programs running at once do not remove each other's registration:
// every class asked for is served.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = 0;
  return factory.QueryInterface(iid, out);
}

// Unloading is allowed only when no peer is alive and no LockServer lock is held.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return liveObjects || serverLocks ? S_FALSE : S_OK; }

// For the tests: objects alive now and created so far.
extern "C" LONG WINAPI RmPeerLiveObjects() { return liveObjects; }
// This count never falls, so it still shows that a peer was made after its release.
extern "C" LONG WINAPI RmPeerCreatedObjects() { return createdObjects; }
