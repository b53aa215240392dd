// OLE automation in plain COM.
#include "wfole.h"

#include <olectl.h>

#include "comfactory.h"
#include "wfapp.h"
#include "wfdoc.h"

namespace {

// Runs the process's side of OLE automation on a few globals: the start flag, the lock count, the
// user-control flag and the list of template servers. A client's request reaches a server's class
// object, which opens a hidden document from the template and answers with its dispatch interface.
// Calls on that interface are checked against the object's member table before its handler sees
// them. AfxOleInit has to come before servers are registered, and AfxOleTerm revokes them before
// it ends OLE.
BOOL g_oleStarted = FALSE;
volatile LONG g_locks = 0;
// A program the user started is the user's; a start for automation is not.
BOOL g_userCtrl = TRUE;
// Head of a list linked through m_next. Servers enter it in their constructor and leave it in
// their destructor, so the calls for all servers need no other register.
COleTemplateServer* g_servers = nullptr;

CString ProgramPath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Field index of a document string ("title\ndoc\nnew\nfilter\next\nprogid\ntype").
CString DocStringField(UINT id, int index) {
  CString text;
  text.LoadString(id);
  // Each round drops one field and its line feed. With "Title\nDoc\nNew", index 1 leaves
  // "Doc\nNew" and returns "Doc"; index 3 runs out of line feeds and returns an empty string.
  for (int i = 0; i < index; ++i) {
    int lineFeed = text.Find('\n');
    if (lineFeed < 0) return CString();
    text = text.Mid(lineFeed + 1);
  }
  int lineFeed = text.Find('\n');
  return lineFeed < 0 ? text : text.Left(lineFeed);
}

bool WriteKey(const CString& key, const CString& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
    return false;
  // The null name writes the key's default value. The length is one more than the text's because
  // REG_SZ data includes the ending zero.
  bool ok = RegSetValueExA(handle, nullptr, 0, REG_SZ, (const BYTE*)(const char*)value, value.GetLength() + 1) ==
            ERROR_SUCCESS;
  RegCloseKey(handle);
  return ok;
}

}  // namespace

BOOL AfxOleInit() {
  // A repeated call must not reach OleInitialize again: AfxOleTerm undoes one start only.
  if (g_oleStarted) return TRUE;
  HRESULT result = OleInitialize(nullptr);
  if (FAILED(result)) return FALSE;
  g_oleStarted = TRUE;
  return TRUE;
}

void AfxOleTerm() {
  // The class objects have to go while OLE is still running.
  COleTemplateServer::RevokeAll();
  if (g_oleStarted) OleUninitialize();
  g_oleStarted = FALSE;
}

void AfxOleLockApp() { InterlockedIncrement(&g_locks); }

void AfxOleUnlockApp() {
  // Only the step from one lock to none can end the program. The close is posted, not sent, so the
  // call that gave up the last lock returns before the window goes.
  if (InterlockedDecrement(&g_locks) != 0 || g_userCtrl) return;
  if (CWnd* main = AfxGetMainWnd())
    if (main->m_hWnd) ::PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
}

LONG AfxOleLockCount() { return g_locks; }
void AfxOleSetUserCtrl(BOOL userCtrl) { g_userCtrl = userCtrl; }
BOOL AfxOleGetUserCtrl() { return g_userCtrl; }

CString WfClsidText(REFCLSID clsid) {
  // The text form has 38 characters, braces included, so 40 leaves room for the ending zero.
  wchar_t wide[40] = L"";
  StringFromGUID2(clsid, wide, 40);
  char text[40] = "";
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// The dispatch interface of an automation object; its references are the
// object's external count.
class CWfAutomation::TDispatch final : public IDispatch {
 public:
  explicit TDispatch(CWfAutomation& owner) : owner(owner) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, owner.m_iid)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count lives in the owner, which is what ExternalRefCount reports. This object is deleted
  // with its owner, not when the count reaches zero.
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&owner.m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&owner.m_refs);
    // The result is already in a local, so nothing of the owner is read after its handler has run.
    if (left == 0) owner.OnFinalRelease();
    return (ULONG)(left > 0 ? left : 0);
  }
  // No type library: late-bound callers only.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || !count) return E_INVALIDARG;
    HRESULT result = S_OK;
    // Every id starts as unknown, so argument names keep that value whatever the search finds.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Only the member's own name is known; argument names are not.
    const TWfDispMember* members = owner.GetDispatchMembers();
    char name[128] = "";
    WideCharToMultiByte(CP_ACP, 0, names[0] ? names[0] : L"", -1, name, sizeof name, nullptr, nullptr);
    for (; members && members->name; ++members)
      if (lstrcmpiA(members->name, name) == 0) ids[0] = members->id;
    // A request for two names with a known member fills ids[0] with its id, leaves ids[1] unknown
    // and still reports DISP_E_UNKNOWNNAME.
    if (ids[0] == DISPID_UNKNOWN || count > 1) result = DISP_E_UNKNOWNNAME;
    return result;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (argError) *argError = 0;
    const TWfDispMember* members = owner.GetDispatchMembers();
    bool known = false;
    for (; members && members->name; ++members)
      if (members->id == id) known = true;
    // Handlers therefore see only ids from their own table.
    if (!known) return DISP_E_MEMBERNOTFOUND;
    // Stands in for missing parameters, so a handler can read cArgs without a null test.
    DISPPARAMS none = {};
    if (result) VariantInit(result);
    return owner.OnInvoke(id, flags, params ? params : &none, result, exception);
  }

 private:
  CWfAutomation& owner;
};

// The dispatch object only stores the reference here, as its owner is not yet fully built.
CWfAutomation::CWfAutomation(REFIID dispatchIid) : m_dispatch(new TDispatch(*this)), m_iid(dispatchIid) {}

CWfAutomation::~CWfAutomation() { delete m_dispatch; }

IDispatch* CWfAutomation::GetIDispatch(BOOL addRef) {
  if (addRef) m_dispatch->AddRef();
  return m_dispatch;
}

HRESULT CWfAutomation::BoolArgument(DISPPARAMS* params, BOOL& value) {
  if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
  // Once converted to VT_BOOL it holds nothing that needs freeing. Automation's true is -1, so the
  // comparison below turns it into an ordinary 1.
  VARIANT converted;
  VariantInit(&converted);
  // The value is the last argument given: the first of the array.
  HRESULT result = VariantChangeType(&converted, &params->rgvarg[0], 0, VT_BOOL);
  if (FAILED(result)) return DISP_E_TYPEMISMATCH;
  value = converted.boolVal != VARIANT_FALSE;
  return S_OK;
}

HRESULT CWfAutomation::SetNotSupported(EXCEPINFO* exception) {
  // Without a record to fill, the refusal can only be given as a plain error code.
  if (!exception) return DISP_E_MEMBERNOTFOUND;
  ZeroMemory(exception, sizeof *exception);
  exception->scode = CTL_E_SETNOTSUPPORTED;
  exception->bstrDescription = SysAllocString(L"Set not supported.");
  return DISP_E_EXCEPTION;
}

// The class object of a template server.
class COleTemplateServer::TFactory final : public TStaticClassFactory {
 public:
  explicit TFactory(COleTemplateServer& server) : server(server) {}
  HRESULT NewObject(REFIID iid, void** out) override {
    if (!server.m_pDocTemplate) return E_UNEXPECTED;
    // A new document, hidden until the client shows it.
    CDocument* document = server.m_pDocTemplate->OpenDocumentFile(nullptr, FALSE);
    CWfAutomation* automation = dynamic_cast<CWfAutomation*>(document);
    if (!automation) return E_OUTOFMEMORY;
    // QueryInterface adds the client's reference itself. One more from GetIDispatch would keep the
    // count from ever reaching zero.
    return automation->GetIDispatch(FALSE)->QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      AfxOleLockApp();
    else
      AfxOleUnlockApp();
    return S_OK;
  }

 private:
  COleTemplateServer& server;
};

COleTemplateServer::COleTemplateServer() : m_factory(new TFactory(*this)) {
  m_next = g_servers;
  g_servers = this;
}

COleTemplateServer::~COleTemplateServer() {
  // COM may still hold the factory until it is revoked, so this comes before the delete.
  Revoke();
  // Walks the links rather than the servers, so removing the head needs no special case.
  for (COleTemplateServer** at = &g_servers; *at; at = &(*at)->m_next)
    if (*at == this) {
      *at = m_next;
      break;
    }
  delete m_factory;
}

void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* docTemplate, BOOL multiInstance) {
  m_clsid = clsid;
  m_pDocTemplate = docTemplate;
  m_bMultiInstance = multiInstance;
}

BOOL COleTemplateServer::Register() {
  // A cookie other than zero marks a registered server; a second call changes nothing.
  if (m_cookie) return TRUE;
  HRESULT result = CoRegisterClassObject(m_clsid, static_cast<IClassFactory*>(m_factory), CLSCTX_LOCAL_SERVER,
                                         m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &m_cookie);
  if (FAILED(result)) m_cookie = 0;
  return SUCCEEDED(result);
}

void COleTemplateServer::Revoke() {
  if (m_cookie) CoRevokeClassObject(m_cookie);
  m_cookie = 0;
}

BOOL COleTemplateServer::UpdateRegistry() {
  if (!m_pDocTemplate) return FALSE;
  UINT id = m_pDocTemplate->GetResourceId();
  CString progId = DocStringField(id, 5), typeName = DocStringField(id, 6);
  if (progId.IsEmpty()) return FALSE;
  // The writes below stop at the first that fails, and keys already written stay.
  CString clsid = WfClsidText(m_clsid), classKey = "CLSID\\" + clsid;
  // COM adds "-Embedding" to the server's line when it starts it.
  return WriteKey(progId, typeName) && WriteKey(progId + "\\CLSID", clsid) && WriteKey(classKey, typeName) &&
         WriteKey(classKey + "\\ProgID", progId) &&
         WriteKey(classKey + "\\LocalServer32", "\"" + ProgramPath() + "\" /Automation");
}

BOOL COleTemplateServer::RegisterAll() {
  // One refusal does not keep the remaining servers from being tried; the result only tells that
  // some server failed.
  BOOL all = TRUE;
  for (COleTemplateServer* server = g_servers; server; server = server->m_next)
    if (!server->Register()) all = FALSE;
  return all;
}

void COleTemplateServer::RevokeAll() {
  for (COleTemplateServer* server = g_servers; server; server = server->m_next) server->Revoke();
}

BOOL COleTemplateServer::UpdateRegistryAll() {
  BOOL all = TRUE;
  for (COleTemplateServer* server = g_servers; server; server = server->m_next)
    if (!server->UpdateRegistry()) all = FALSE;
  return all;
}
