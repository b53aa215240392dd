// OLE data transfer: data source, data object, drop target, drop source.
#include "wfoledata.h"

#include <shellapi.h>
#include <string.h>

#include "wfviews.h"

// Moves data through the clipboard and drag and drop as global memory blocks. A data source keeps
// one block per format in a counted data object, which gives each reader a copy; the reader class
// fetches such blocks from the clipboard or a drag and turns them into text or file names. For a
// drag, the drop source decides when it ends, while the drop target turns OLE's calls into client
// coordinates and passes them to the window's view. Block ownership is the rule to watch: cached
// blocks belong to the source, fetched ones to the caller.
CLIPFORMAT WfRegisterClipboardFormat(const char* name) {
  return (CLIPFORMAT)RegisterClipboardFormatA(name ? name : "");
}

HGLOBAL WfGlobalText(const char* text) {
  // The ending zero is counted: "abc" needs 4 bytes, and a null text becomes a block of 1. The
  // block returned is the caller's to free or to hand to a data source.
  size_t size = strlen(text ? text : "") + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    return nullptr;
  }
  memcpy(at, text ? text : "", size);
  GlobalUnlock(block);
  return block;
}

namespace {

FORMATETC GlobalFormat(CLIPFORMAT format) {
  FORMATETC etc = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return etc;
}

HGLOBAL CopyGlobal(HGLOBAL source) {
  // GlobalSize may be larger than the size once asked for, so a copy can carry extra bytes after
  // the real data.
  SIZE_T size = GlobalSize(source);
  const void* from = GlobalLock(source);
  if (!from) return nullptr;
  // A movable block of size zero could not be locked, hence at least one byte.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (to) {
    memcpy(to, from, size);
    GlobalUnlock(copy);
  } else if (copy) {
    GlobalFree(copy);
    copy = nullptr;
  }
  GlobalUnlock(source);
  return copy;
}

// The formats of a data source, for the clipboard's enumeration.
class TFormatList final : public IEnumFORMATETC {
 public:
  // Works on its own copy of the list, so formats cached later do not disturb an enumeration under
  // way.
  TFormatList(std::vector<FORMATETC> formats, ULONG at) : m_formats(std::move(formats)), m_at(at) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IEnumFORMATETC) {
      *out = static_cast<IEnumFORMATETC*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)InterlockedIncrement(&m_refs); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return (ULONG)left;
  }
  STDMETHODIMP Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
    // With three formats, Next(2) gives two and S_OK; a second Next(2) gives the last one and
    // S_FALSE.
    ULONG n = 0;
    while (n < count && m_at < m_formats.size()) out[n++] = m_formats[m_at++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // Going past the end stops at the end: with three formats and the position at 1, Skip(5)
    // leaves it at 3 and returns S_FALSE.
    m_at += count;
    if (m_at <= m_formats.size()) return S_OK;
    m_at = (ULONG)m_formats.size();
    return S_FALSE;
  }
  STDMETHODIMP Reset() override {
    m_at = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumFORMATETC** out) override {
    *out = new TFormatList(m_formats, m_at);
    return S_OK;
  }

 private:
  // Private, so that the list can only end through Release.
  virtual ~TFormatList() {}
  std::vector<FORMATETC> m_formats;
  ULONG m_at;
  // Starts at one: that reference belongs to whoever receives the new list.
  LONG m_refs = 1;
};

// The standard drop source behind a drag that names none.
class TDropSource : public IDropSource {
 public:
  // Gives a COleDropSource the COM interface that the system's drag loop calls. The source is
  // borrowed and must outlive the drag.
  explicit TDropSource(COleDropSource* source) : m_source(source) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
      *out = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the stack of the drag.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override { return m_source->QueryContinueDrag(escape, keys); }
  STDMETHODIMP GiveFeedback(DWORD effect) override { return m_source->GiveFeedback(effect); }

 private:
  COleDropSource* m_source;
};

}  // namespace

// ---- the data object reader

void COleDataObject::Attach(IDataObject* data, BOOL autoRelease) {
  // No reference is added here. With autoRelease the caller's reference passes to this object;
  // without it the caller must keep the data alive.
  Release();
  m_data = data;
  m_autoRelease = autoRelease;
}

IDataObject* COleDataObject::Detach() {
  IDataObject* data = m_data;
  m_data = nullptr;
  m_autoRelease = FALSE;
  // The reference, if this object held one, is now the caller's to release.
  return data;
}

void COleDataObject::Release() {
  if (m_data && m_autoRelease) m_data->Release();
  m_data = nullptr;
  m_autoRelease = FALSE;
}

BOOL COleDataObject::AttachClipboard() {
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return FALSE;
  // OleGetClipboard has already added a reference for us, so it is given back on Release.
  Attach(data, TRUE);
  return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
  FORMATETC etc = GlobalFormat(format);
  // Compared with S_OK because S_FALSE, too, counts as success for SUCCEEDED.
  return m_data && format && m_data->QueryGetData(&etc) == S_OK;
}

// The block returned belongs to the caller, who frees it with GlobalFree, as GetText and
// GetFileNames do.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const {
  if (!m_data || !format) return nullptr;
  FORMATETC etc = GlobalFormat(format);
  STGMEDIUM medium = {};
  if (FAILED(m_data->GetData(&etc, &medium))) return nullptr;
  HGLOBAL block = nullptr;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    // A medium without a releasing owner is ours already.
    if (!medium.pUnkForRelease) return medium.hGlobal;
    // This block still belongs to the medium's owner and goes with the release below, so it is
    // copied first.
    block = CopyGlobal(medium.hGlobal);
  }
  // Also reached for a medium of another kind, which has to be given back although it yields no
  // block.
  ReleaseStgMedium(&medium);
  return block;
}

BOOL COleDataObject::GetText(CLIPFORMAT format, CString& text) const {
  // Emptied first, so a failed call leaves no old text behind.
  text.Empty();
  HGLOBAL block = GetGlobalData(format);
  if (!block) return FALSE;
  SIZE_T size = GlobalSize(block);
  const char* at = (const char*)GlobalLock(block);
  if (at) {
    // The scan is bounded by the block, since the data need not end in a zero. An 8-byte block
    // holding "abc" and a zero gives 3; one without any zero gives all 8.
    SIZE_T length = 0;
    while (length < size && at[length]) ++length;
    text = CString(at, (int)length);
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return at != nullptr;
}

BOOL COleDataObject::GetFileNames(std::vector<CString>& paths) const {
  paths.clear();
  HGLOBAL block = GetGlobalData(CF_HDROP);
  if (!block) return FALSE;
  HDROP drop = (HDROP)GlobalLock(block);
  if (drop) {
    // This index asks for the number of files instead of a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char path[MAX_PATH * 2] = "";
      DragQueryFileA(drop, i, path, sizeof path);
      paths.push_back(path);
    }
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return drop != nullptr;
}

// ---- the drop source

SCODE COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  // Escape wins over a button released at the same moment. The drop comes only when both buttons
  // are up: letting go of the left one while the right is held continues the drag.
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (!(keyState & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// ---- the data source

class COleDataSource::TDataObject final : public IDataObject {
 public:
  struct TEntry {
    CLIPFORMAT format;
    // Owned by the entry; freed when it is replaced or when the source is emptied.
    HGLOBAL block;
  };
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)InterlockedIncrement(&m_refs); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return (ULONG)left;
  }
  STDMETHODIMP GetData(FORMATETC* etc, STGMEDIUM* medium) override {
    if (!etc || !medium) return E_INVALIDARG;
    const TEntry* entry = Find(etc);
    if (!entry) return DV_E_FORMATETC;
    // The entry keeps its block, so the same format can be asked for again.
    HGLOBAL copy = CopyGlobal(entry->block);
    if (!copy) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // No releasing owner means the receiver frees the copy. GetGlobalData relies on this to take
    // such a block without copying it again.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* etc) override { return etc && Find(etc) ? S_OK : DV_E_FORMATETC; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const TEntry& entry : m_entries) formats.push_back(GlobalFormat(entry.format));
    *out = new TFormatList(formats, 0);
    return S_OK;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  void Cache(CLIPFORMAT format, HGLOBAL block) {
    // A format occurs once at most: caching it again frees the old block and keeps its place in
    // the order offered to readers.
    for (TEntry& entry : m_entries)
      if (entry.format == format) {
        GlobalFree(entry.block);
        entry.block = block;
        return;
      }
    m_entries.push_back({format, block});
  }
  void Empty() {
    for (TEntry& entry : m_entries) GlobalFree(entry.block);
    m_entries.clear();
  }
  int Count() const { return (int)m_entries.size(); }

 private:
  ~TDataObject() { Empty(); }
  const TEntry* Find(const FORMATETC* etc) const {
    // The medium field is a set of bits, so a request that accepts global memory among other kinds
    // is served as well.
    if (!(etc->tymed & TYMED_HGLOBAL) || etc->dwAspect != DVASPECT_CONTENT) return nullptr;
    for (const TEntry& entry : m_entries)
      if (entry.format == etc->cfFormat) return &entry;
    return nullptr;
  }
  std::vector<TEntry> m_entries;
  LONG m_refs = 1;
};

COleDataSource::COleDataSource() : m_object(new TDataObject) {}

// Gives up only the source's own reference; the data object and its blocks live on while OLE or
// another reader holds one.
COleDataSource::~COleDataSource() { m_object->Release(); }

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL data) {
  // From here the block belongs to the data object and the caller must not free it. A null block
  // is ignored.
  if (data) m_object->Cache(format, data);
}

void COleDataSource::Empty() { m_object->Empty(); }

int COleDataSource::GetFormatCount() const { return m_object->Count(); }

BOOL COleDataSource::SetClipboard() {
  if (FAILED(OleSetClipboard(m_object))) return FALSE;
  // Rendered now, the blocks outlive this source and the program.
  return SUCCEEDED(OleFlushClipboard());
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, COleDropSource* dropSource) {
  COleDropSource standard;
  TDropSource source(dropSource ? dropSource : &standard);
  DWORD effect = DROPEFFECT_NONE;
  HRESULT result = ::DoDragDrop(m_object, &source, effects, &effect);
  // The effect counts only after a real drop; a cancelled or failed drag reports none.
  return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

IDataObject* COleDataSource::GetDataObject(BOOL addRef) {
  if (addRef) m_object->AddRef();
  return m_object;
}

// ---- the drop target

class COleDropTarget::TTarget final : public IDropTarget {
 public:
  explicit TTarget(COleDropTarget* owner) : m_owner(owner) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The owner's member: OLE's references never end it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    CWnd* window = m_owner->m_window;
    if (!window || !data) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    // OLE lends the pointer for this call only. The added reference keeps it for the later
    // DragOver calls and is given back by m_data.
    data->AddRef();
    m_owner->m_data.Attach(data, TRUE);
    POINT point = Client(at);
    // Scrolling is asked first. If the answer has the scroll bit, it is the effect shown and the
    // enter handler is not called.
    DROPEFFECT scroll = m_owner->OnDragScroll(window, keys, point);
    m_owner->m_last = (scroll & DROPEFFECT_SCROLL)
                          ? Allowed(*effect, scroll)
                          : Allowed(*effect, m_owner->OnDragEnter(window, &m_owner->m_data, keys, point));
    *effect = m_owner->m_last;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD keys, POINTL at, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    CWnd* window = m_owner->m_window;
    if (!window || !m_owner->m_data.GetIDataObject()) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    POINT point = Client(at);
    DROPEFFECT scroll = m_owner->OnDragScroll(window, keys, point);
    // The answer is kept because Drop takes its effect from the last one given here or on
    // entering.
    m_owner->m_last = (scroll & DROPEFFECT_SCROLL)
                          ? Allowed(*effect, scroll)
                          : Allowed(*effect, m_owner->OnDragOver(window, &m_owner->m_data, keys, point));
    *effect = m_owner->m_last;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    // The handler runs before the data is let go.
    if (CWnd* window = m_owner->m_window) m_owner->OnDragLeave(window);
    m_owner->m_data.Release();
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    CWnd* window = m_owner->m_window;
    if (!window || !data) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    // The drop's data, which may be another than the enter's.
    data->AddRef();
    m_owner->m_data.Attach(data, TRUE);
    // The scroll bit says nothing about what to do with the data. If copy and move are offered and
    // the last answer was move with scroll, move is chosen.
    DROPEFFECT chosen = Allowed(*effect, m_owner->m_last & ~DROPEFFECT_SCROLL);
    BOOL taken = m_owner->OnDrop(window, &m_owner->m_data, chosen, Client(at));
    m_owner->m_data.Release();
    *effect = taken ? chosen : DROPEFFECT_NONE;
    return S_OK;
  }

 private:
  POINT Client(POINTL at) const {
    // OLE gives screen coordinates, while the handlers work in the window's own.
    POINT point = {at.x, at.y};
    if (m_owner->m_window && m_owner->m_window->m_hWnd) ::ScreenToClient(m_owner->m_window->m_hWnd, &point);
    return point;
  }
  static DROPEFFECT Allowed(DWORD offered, DROPEFFECT wanted) {
    // An effect the source did not offer drops out: copy offered and move wanted gives none. The
    // scroll bit passes although sources need not offer it.
    return wanted & (offered | DROPEFFECT_SCROLL);
  }
  COleDropTarget* m_owner;
};

COleDropTarget::COleDropTarget() : m_target(new TTarget(this)) {}

COleDropTarget::~COleDropTarget() {
  // OLE must let go of the target before it is deleted, as its references do not keep it alive.
  Revoke();
  delete m_target;
}

BOOL COleDropTarget::Register(CWnd* window) {
  // One target serves one window at a time; Revoke has to come before another Register.
  if (!window || !window->m_hWnd || m_window) return FALSE;
  // OLE must have been started on this thread, or the registration fails.
  if (FAILED(RegisterDragDrop(window->m_hWnd, m_target))) return FALSE;
  m_window = window;
  return TRUE;
}

void COleDropTarget::Revoke() {
  // Revoking needs the window's handle, so call this before the window is destroyed.
  if (m_window && m_window->m_hWnd) RevokeDragDrop(m_window->m_hWnd);
  m_window = nullptr;
  m_data.Release();
}

IDropTarget* COleDropTarget::GetIDropTarget() { return m_target; }

namespace {

// Null for a window that is not a view. The handlers below then answer with no effect, so such a
// window takes no drops unless they are replaced.
CView* ViewOf(CWnd* window) { return dynamic_cast<CView*>(window); }

}  // namespace

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point) {
  CView* view = ViewOf(window);
  return view ? view->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, POINT point) {
  CView* view = ViewOf(window);
  return view ? view->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

BOOL COleDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point) {
  CView* view = ViewOf(window);
  return view ? view->OnDrop(data, effect, point) : FALSE;
}

void COleDropTarget::OnDragLeave(CWnd* window) {
  if (CView* view = ViewOf(window)) view->OnDragLeave();
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd* window, DWORD keyState, POINT point) {
  CView* view = ViewOf(window);
  return view ? view->OnDragScroll(keyState, point) : DROPEFFECT_NONE;
}
