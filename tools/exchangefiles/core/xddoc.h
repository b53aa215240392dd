// The file tool's document and its automation: the document owns the root
// of the exchange object tree and answers "Window" and "Quit"; the window
// object answers "Visible" for the main window. Late-bound calls only, by
// member name.
#pragma once

#include "winfw.h"
#include "xdfsobject.h"

extern const IID IID_IXferdeskDocument;
extern const IID IID_IXferdeskWindow;

// Member ids of the two dispatch interfaces.
enum : DISPID {
  kDispWindow = 1,
  kDispQuit = 2,
  kDispVisible = 1,
};

// Stands for the main window.
class CAutoWindow : public CCmdTarget, public CWfAutomation {
 public:
  CAutoWindow() : CWfAutomation(IID_IXferdeskWindow) {}
  BOOL GetVisible();
  // Shown, the program is the user's: the last client's release no longer
  // ends it.
  void SetVisible(BOOL visible);

 protected:
  const TWfDispMember* GetDispatchMembers() const override;
  HRESULT OnInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) override;
};

class CXferdeskDoc : public CDocument, public CWfAutomation {
 public:
  CXferdeskDoc();
  ~CXferdeskDoc() override;

  BOOL OnNewDocument() override;
  BOOL IsModified() const { return m_modified; }
  void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified; }
  CExchangeObject* GetRoot() const { return m_root; }
  CAutoWindow& GetAutoWindow() { return m_window; }
  // "Quit": no question about changes, then the main window is closed.
  void Quit();

 protected:
  const TWfDispMember* GetDispatchMembers() const override;
  HRESULT OnInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception) override;
  // The last client went: a program the user has not taken over ends.
  void OnFinalRelease() override;

 private:
  BOOL m_modified = FALSE;
  CAutoWindow m_window;
  CExchangeObject* m_root;
};
