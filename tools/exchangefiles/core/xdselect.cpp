// The kinds' command tables and the frame's targets and command enabling.
#include "xdselect.h"

#include "xdframe.h"
#include "xdlistview.h"
#include "xdtreeview.h"

namespace {

const unsigned kFileChanges = kCapRename | kCapProtection | kCapFields;

const unsigned kCapabilities[kFsTypeCount] = {
    // Volume
    kCapRefresh | kCapProperties | kCapNewFile,
    // Composite file
    kCapDelete | kCapRefresh | kCapNewSubfile | kCapFpuRemove | kCapFpuDefine | kCapProperties | kFileChanges |
        kCapSize,
    // Simple file
    kCapDelete | kCapRefresh | kCapSendTo | kCapProperties | kFileChanges,
    // Switch
    kCapRefresh,
    // Device file
    kCapDelete | kCapProperties,
    // External file
    kCapDelete | kCapRefresh | kCapProperties | kCapRename,
    // SPG node
    kCapRefresh | kCapProperties,
    // Subfile
    kCapDelete | kCapRefresh | kCapFpuRemove | kCapFpuDefine | kCapSendTo | kCapProperties | kCapRename,
    // Hard drive
    kCapRefresh | kCapProperties,
    // Flexible drive, optical drive
    kCapRefresh | kCapProperties | kCapMount | kCapDismount | kCapFormat | kCapNewExternalFile,
    kCapRefresh | kCapProperties | kCapMount | kCapDismount | kCapFormat | kCapNewExternalFile,
    // Magnetic tape: no format
    kCapRefresh | kCapProperties | kCapMount | kCapDismount | kCapNewExternalFile,
    // Ravix node
    kCapRefresh | kCapProperties,
    // Generation file, external generation file
    kCapDelete | kCapRefresh | kCapProperties | kCapRename,
    kCapDelete | kCapRefresh | kCapProperties | kCapRename,
};

constexpr unsigned Bit(int kind) { return 1u << kind; }

const unsigned kToFile = Bit(kFsSimpleFile) | Bit(kFsExternalFile) | Bit(kFsSubfile) | Bit(kFsGenerationFile);
const unsigned kToMedia = Bit(kFsSimpleFile) | Bit(kFsExternalFile) | Bit(kFsSubfile);

// By target kind, the source kinds as bits.
const unsigned kCopySources[kFsTypeCount] = {
    Bit(kFsExternalFile),            // Volume
    Bit(kFsCompositeFile) | kToFile,  // Composite file
    kToFile,                          // Simple file
    0, 0, 0, 0,                       // Switch, device file, external file, SPG node
    kToFile,                          // Subfile
    0,                                // Hard drive
    kToMedia, kToMedia, kToMedia,     // Flexible, optical drive, magnetic tape
    0,                                // Ravix node
    kToFile,                          // Generation file
    0,                                // External generation file
};

bool ValidKind(int kind) { return kind >= 0 && kind < kFsTypeCount; }

}  // namespace

const UINT kKindIcons[kFsTypeCount] = {138, 134, 132, 132, 150, 132, 153, 180, 161, 167, 198, 157, 185, 180, 132};

unsigned KindCapabilities(int kind) { return ValidKind(kind) ? kCapabilities[kind] : 0; }

bool KindAcceptsPcFiles(int kind) { return kind == kFsVolume || kind == kFsCompositeFile; }

bool CopyMatrix(int targetKind, int sourceKind) {
  return ValidKind(targetKind) && ValidKind(sourceKind) && (kCopySources[targetKind] & Bit(sourceKind)) != 0;
}

CMainFrame* CMainFrame::FrameOf(const CWnd* window) {
  HWND top = window && window->m_hWnd ? ::GetAncestor(window->m_hWnd, GA_ROOT) : nullptr;
  return dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(top));
}

CXDTreeView* CMainFrame::GetTreeView() const {
  if (m_treeView) return m_treeView;
  return dynamic_cast<CXDTreeView*>(GetActiveView());
}

void CMainFrame::SetPanes(CXDTreeView* tree, CXDListView* list) {
  m_treeView = tree;
  m_listView = list;
}

int CMainFrame::GetSelection(std::vector<CFsObject*>& targets) const {
  targets.clear();
  CWnd* active = GetActiveView();
  CXDTreeView* tree = GetTreeView();
  if (active && active == m_listView) {
    m_listView->GetTargets(targets);
    if (targets.empty() && tree) tree->GetTargets(targets);
  } else if (active && active == tree) {
    tree->GetTargets(targets);
  }
  // The objects handed to the frame stand in while the panes give none;
  // those a re-read has removed since are gone.
  if (targets.empty())
    for (CFsObject* object : m_selection)
      if (InModel(object)) targets.push_back(object);
  return (int)targets.size();
}

CFsObject* CMainFrame::GetSingleSelection() const {
  std::vector<CFsObject*> targets;
  return GetSelection(targets) == 1 ? targets[0] : nullptr;
}

bool CMainFrame::CommandsAvailable() const { return m_session->GetChannel() && !m_session->IsBusy(); }

CFsObject* CMainFrame::EnableForOne(CCmdUI* ui, unsigned bit) const {
  std::vector<CFsObject*> targets;
  CFsObject* target = nullptr;
  if (CommandsAvailable() && GetSelection(targets) == 1 && (KindCapabilities(targets[0]->GetType()) & bit))
    target = targets[0];
  ui->Enable(target != nullptr);
  return target;
}

int CMainFrame::EnableForAll(CCmdUI* ui, unsigned bit) const {
  std::vector<CFsObject*> targets;
  int count = CommandsAvailable() ? GetSelection(targets) : 0;
  for (CFsObject* target : targets)
    if (!(KindCapabilities(target->GetType()) & bit)) count = 0;
  ui->Enable(count > 0);
  return count;
}
