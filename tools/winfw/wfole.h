// OLE automation of the library, in plain COM: the process's OLE start,
// the application lock that ends a program started for automation when its
// last object goes, objects that answer late-bound calls by member name
// (no type library), and the template server that hands a template's
// document to COM clients and writes its registry entries.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <objbase.h>

#include "wfstring.h"

class CDocTemplate;

// OleInitialize for the process; FALSE when OLE cannot start.
BOOL AfxOleInit();
// Revokes the running template servers and ends OLE (the program's end).
void AfxOleTerm();
// The objects of the application: each live automation object holds one
// lock. When the last goes and the user has not taken the program over,
// the main window is closed (the program ends).
void AfxOleLockApp();
void AfxOleUnlockApp();
LONG AfxOleLockCount();
// Whether the user controls the program: the last unlock then leaves it
// running. Set for a program the user started; a start for automation
// clears it until the window is shown.
void AfxOleSetUserCtrl(BOOL userCtrl);
BOOL AfxOleGetUserCtrl();

// One member of an automation object: its name, case-insensitive, and id.
struct TWfDispMember {
  const char* name;
  DISPID id;
};

// An object that answers IDispatch by its member table. The object holds
// a count of its clients' references; when the last goes OnFinalRelease
// runs (the object is not deleted by it: its owner keeps it).
class CWfAutomation {
 public:
  explicit CWfAutomation(REFIID dispatchIid);
  virtual ~CWfAutomation();
  CWfAutomation(const CWfAutomation&) = delete;
  CWfAutomation& operator=(const CWfAutomation&) = delete;

  // The object's dispatch interface, with a reference added when asked.
  IDispatch* GetIDispatch(BOOL addRef);
  LONG ExternalRefCount() const { return m_refs; }

  // Helpers of the members' handlers.
  static bool IsPropertyGet(WORD flags) { return (flags & DISPATCH_PROPERTYGET) != 0; }
  static bool IsPropertyPut(WORD flags) { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }
  // The value of a property put, or of the first argument, as a boolean.
  static HRESULT BoolArgument(DISPPARAMS* params, BOOL& value);
  // The answer to setting a read-only property.
  static HRESULT SetNotSupported(EXCEPINFO* exception);

 protected:
  // The member table, ended by a null name.
  virtual const TWfDispMember* GetDispatchMembers() const = 0;
  // A call of a member of the table; result may be null.
  virtual HRESULT OnInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) = 0;
  virtual void OnFinalRelease() {}

 private:
  class TDispatch;
  friend class TDispatch;
  TDispatch* m_dispatch;
  IID m_iid;
  LONG m_refs = 0;
};

// Connects a document template to COM: the class object of the class id
// makes the template's document (hidden, as a new document) and answers
// its dispatch interface. A multiple-instance server registers for one
// object per process: a second client starts a second program.
class COleTemplateServer {
 public:
  COleTemplateServer();
  ~COleTemplateServer();
  COleTemplateServer(const COleTemplateServer&) = delete;
  COleTemplateServer& operator=(const COleTemplateServer&) = delete;

  void ConnectTemplate(REFCLSID clsid, CDocTemplate* docTemplate, BOOL multiInstance);
  // The class object registered as running; FALSE when COM refused it.
  BOOL Register();
  void Revoke();
  BOOL IsRegistered() const { return m_cookie != 0; }
  // The entries under HKEY_CLASSES_ROOT: the ProgID and the class id with
  // its type name, ProgID and local server (this program, for automation).
  // The ProgID and type name come from the template's document string.
  BOOL UpdateRegistry();
  // Every connected server, as MFC's class factories do it.
  static BOOL RegisterAll();
  static void RevokeAll();
  static BOOL UpdateRegistryAll();

  CLSID m_clsid = {};
  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bMultiInstance = FALSE;

 private:
  class TFactory;
  TFactory* m_factory;
  DWORD m_cookie = 0;
  COleTemplateServer* m_next = nullptr;
};

// The class id in its registry form, "{...}".
CString WfClsidText(REFCLSID clsid);
