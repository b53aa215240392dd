// The search dialog.
#include "xdsearch.h"

#include "textutil.h"
#include "xdselect.h"

// Finds objects by name below a starting object and lists them with location and type. Search
// reads the dialog's fields, resolves the path to an object and hands it to AddDescendants, which
// walks the tree depth first and tests each name with NameFits. The objects belong to the caller's
// tree, so that tree must outlive the dialog.
const char CSearchDlg::kNoGoodPath[] = "No good path";

CSearchDlg::CSearchDlg(CFsObject* start, const KqString& initialPath, CWnd* parent)
    : CDialog(IDD, parent), m_start(start), m_initialPath(initialPath) {}

BEGIN_MESSAGE_MAP(CSearchDlg, CDialog)
  ON_BN_CLICKED(kSearch, OnSearch)
  ON_BN_CLICKED(kClose, OnClose)
  ON_COMMAND(kCloseCommand, OnClose)
  ON_WM_SIZE()
END_MESSAGE_MAP()

void CSearchDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kList, m_list); }

BOOL CSearchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SetIcons(kFsTypeCount, kKindIcons);
  m_list.SetColumns("Name\tLocation\tType\t");
  SetDlgItemText(kLookIn, m_initialPath.Text());
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  return TRUE;
}

void CSearchDlg::OnSize(UINT, int cx, int cy) {
  // Narrower windows keep their last layout, as the edges below are counted back from the right
  // side by up to 100 pixels.
  if (cx <= 200) return;
  PlaceDlgItem(m_hWnd, kSearch, cx - 90, kKeepEdge, cx - 10, kKeepEdge);
  PlaceDlgItem(m_hWnd, kClose, cx - 90, kKeepEdge, cx - 10, kKeepEdge);
  PlaceDlgItem(m_hWnd, kNamed, kKeepEdge, kKeepEdge, cx - 100, kKeepEdge);
  PlaceDlgItem(m_hWnd, kLookIn, kKeepEdge, kKeepEdge, cx - 100, kKeepEdge);
  PlaceDlgItem(m_hWnd, kList, kKeepEdge, kKeepEdge, cx - 10, cy > 200 ? cy - 10 : kKeepEdge);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CSearchDlg::NameFits(const char* name, const char* named) {
  if (!named || !*named) return true;
  CString pattern(named);
  // A plain text is found anywhere in the name: "abc" becomes "*abc*", while "abc*" is used as
  // typed.
  if (pattern.FindOneOf("*?") < 0) pattern = "*" + pattern + "*";
  return WildcardMatch(name, pattern) != 0;
}

int CSearchDlg::Search() {
  m_list.DeleteAllItems();
  CString look, named;
  GetDlgItemText(kLookIn, look);
  GetDlgItemText(kNamed, named);
  // Paths are resolved from m_start, so the leading backslash goes; "\" alone becomes empty and
  // means m_start itself.
  if (look.Left(1) == "\\") look = look.Mid(1);
  CFsObject* from = look.IsEmpty() ? m_start : m_start ? m_start->FindByPath(KqString((const char*)look)) : nullptr;
  if (!from) {
    AfxMessageBox(kNoGoodPath);
    // Sets a bad path apart from a search that found nothing, which returns 0; the old rows are
    // already gone.
    return -1;
  }
  return AddDescendants(from, named, IsDlgButtonChecked(kUpdate) == BST_CHECKED);
}

int CSearchDlg::AddDescendants(CFsObject* object, const CString& named, bool update) {
  // A failed re-read leaves the children as they were.
  if (update && (KindCapabilities(object->GetType()) & kCapRefresh)) object->Refresh();
  int added = 0;
  for (int i = 0; i < object->GetChildCount(); ++i) {
    CFsObject* child = object->GetChildAt(i);
    KqString name = child->GetName(), location = child->GetParentPath();
    if (NameFits(name.Text(), named)) {
      const char* texts[] = {name.Text(), location.Text(), child->GetTypeName().Text()};
      if (m_list.AddRow(texts, child->GetType(), 3) >= 0) ++added;
    }
    // Goes below every child, whether or not its own name fitted, and passes the re-read option
    // down.
    added += AddDescendants(child, named, update);
  }
  return added;
}
