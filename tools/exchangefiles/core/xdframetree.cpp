// The main frame's part in the tree: the tree of a channel opened, and the
// paste of a copied object.
#include "xddoc.h"
#include "xdframe.h"
#include "xdnodes.h"

namespace {

CSettingsCopyPreference s_settingsCopy;

}  // namespace

CXferdeskDoc* CMainFrame::Document() {
  CWinApp* app = AfxGetApp();
  CSingleDocTemplate* docs = app ? dynamic_cast<CSingleDocTemplate*>(app->GetDocTemplate(0)) : nullptr;
  return docs ? dynamic_cast<CXferdeskDoc*>(docs->GetOnlyDocument()) : nullptr;
}

void CMainFrame::RebuildTree(CExchangeObject& root) {
  RebuildExchangeTree(root, m_session->GetRootName().GetString(), m_session->GetSpgCount());
}

void CMainFrame::SetCopyPreference(const CCopyPreference* preference) { m_copyPreference = preference; }

COpResult CMainFrame::Paste(CFsObject* source, CFsObject* destination, const KqString& newName) {
  if (!source || !destination) return kOpNotSupported;
  const CCopyPreference& preference = m_copyPreference ? *m_copyPreference : s_settingsCopy;
  return source->CopyTo(destination, preference.CopyMethod(), newName);
}
