// The main frame's part in the tree: the tree of a channel opened, and the
// paste of a copied object.
#include "xdframe.h"
#include "xdnodes.h"

namespace {

CLogicalCopyPreference s_logicalCopy;

}  // namespace

void CMainFrame::RebuildTree(CExchangeObject& root) {
  RebuildExchangeTree(root, m_session->GetRootName().GetString(), m_session->GetSpgCount());
}

void CMainFrame::SetCopyPreference(const CCopyPreference* preference) { m_copyPreference = preference; }

COpResult CMainFrame::Paste(CFsObject* source, CFsObject* destination, const KqString& newName) {
  if (!source || !destination) return kOpNotSupported;
  const CCopyPreference& preference = m_copyPreference ? *m_copyPreference : s_logicalCopy;
  return source->CopyTo(destination, preference.CopyMethod(), newName);
}
