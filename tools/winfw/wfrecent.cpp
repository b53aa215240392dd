// The recent-file list of a profile section and its menu entries.
#include "wfrecent.h"

#include "wfapp.h"
#include "wfwnd.h"

// Keeps recent paths newest first in memory, with the profile as their store. ReadList fills the
// list, Add, Remove and SetMaxSize change only the memory copy, and WriteList has to follow for a
// change to last. UpdateMenu shows the entries as menu items whose command id is the first command
// plus the index. A negative size counts as 0, and Add then does nothing.
CRecentFileList::CRecentFileList(UINT firstCommand, const char* section, const char* entryFormat, int size,
                                 int maxDisplayLength)
    : m_firstCommand(firstCommand),
      m_section(section),
      m_entryFormat(entryFormat),
      m_size(size > 0 ? size : 0),
      m_maxDisplayLength(maxDisplayLength) {}

void CRecentFileList::ReadList(CWinApp* app) {
  if (!app) app = AfxGetApp();
  m_files.RemoveAll();
  if (!app) return;
  for (int i = 1; i <= m_size; ++i) {
    CString entry;
    entry.Format(m_entryFormat, i);
    CString path = app->GetProfileString(m_section, entry);
    // Empty entries are skipped: with only File1 and File3 stored, the paths get indexes 0 and 1,
    // and the next WriteList stores them as File1 and File2.
    if (!path.IsEmpty()) m_files.Add(path);
  }
}

void CRecentFileList::WriteList(CWinApp* app) const {
  if (!app) app = AfxGetApp();
  if (!app) return;
  for (int i = 1; i <= m_size; ++i) {
    CString entry;
    entry.Format(m_entryFormat, i);
    app->WriteProfileString(m_section, entry, i <= m_files.GetSize() ? (const char*)m_files[i - 1] : nullptr);
  }
}

void CRecentFileList::Add(const char* path) {
  if (!path || !*path || !m_size) return;
  // Runs from the end so that RemoveAt shifts only entries already looked at.
  for (int i = m_files.GetSize() - 1; i >= 0; --i)
    if (m_files[i].CompareNoCase(path) == 0) m_files.RemoveAt(i);
  m_files.InsertAt(0, CString(path));
  if (m_files.GetSize() > m_size) m_files.SetSize(m_size);
}

void CRecentFileList::SetMaxSize(int size) {
  m_size = size > 0 ? size : 0;
  if (m_files.GetSize() > m_size) m_files.SetSize(m_size);
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < m_files.GetSize()) m_files.RemoveAt(index);
}

CString CRecentFileList::Abbreviate(const char* path, int maxLength) {
  CString full(path ? path : "");
  if (maxLength <= 0 || full.GetLength() <= maxLength) return full;
  int last = full.ReverseFind('\\');
  CString name = last >= 0 ? full.Mid(last + 1) : full;
  // The root: "C:\" or "\\server\share\"; the folders after it give way.
  int rootEnd = full.Find('\\');
  if (full.Left(2) == "\\\\") {
    int share = full.Find('\\', 2);
    rootEnd = share >= 0 ? full.Find('\\', share + 1) : -1;
  }
  // No folder lies between root and name, as in "C:\a.txt", so there is nothing to replace with
  // "...".
  if (rootEnd < 0 || rootEnd >= last) return name.GetLength() <= maxLength ? name : name.Left(maxLength);
  CString root = full.Left(rootEnd + 1);
  CString rest = full.Mid(rootEnd + 1);
  // Whole trailing folders are taken back while they fit.
  CString tail = name;
  // Index in rest of the backslash before the name. For "C:\one\two\three\f.txt" and a limit of 20
  // it is 13; "three\f.txt" fits with 3 + 4 + 11 = 18, "two\three\f.txt" would need 22, so the
  // result is "C:\...\three\f.txt".
  int at = rest.GetLength() - name.GetLength() - 1;
  while (at > 0) {
    int before = rest.Left(at).ReverseFind('\\');
    CString longer = rest.Mid(before + 1);
    if (root.GetLength() + 4 + longer.GetLength() > maxLength) break;
    tail = longer;
    at = before;
  }
  CString shortened = root + "...\\" + tail;
  if (shortened.GetLength() <= maxLength) return shortened;
  return name.GetLength() <= maxLength ? name : name.Left(maxLength);
}

CString CRecentFileList::GetDisplayName(int index) const {
  if (index < 0 || index >= m_files.GetSize()) return CString();
  return Abbreviate(m_files[index], m_maxDisplayLength);
}

void CRecentFileList::UpdateMenu(CCmdUI* ui) {
  if (!ui) return;
  ui->m_bEnableChanged = TRUE;
  HMENU menu = ui->m_hMenu;
  if (!menu) {
    ui->Enable(m_files.GetSize() > 0);
    return;
  }
  // Read once, before the item is first deleted; on later calls this position may hold a path
  // instead.
  if (m_emptyText.IsEmpty()) {
    char text[256] = "";
    GetMenuStringA(menu, ui->m_nIndex, text, sizeof text, MF_BYPOSITION);
    m_emptyText = text;
  }
  // Clears the "Empty" item as well as the entries of an earlier call, which would otherwise
  // appear twice.
  for (int i = 0; i < m_size; ++i) DeleteMenu(menu, m_firstCommand + i, MF_BYCOMMAND);
  if (m_files.GetSize() == 0) {
    InsertMenuA(menu, ui->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, m_firstCommand, m_emptyText);
    return;
  }
  for (int i = 0; i < m_files.GetSize(); ++i) {
    CString text;
    text.Format("&%d %s", i + 1, (const char*)GetDisplayName(i));
    InsertMenuA(menu, ui->m_nIndex + i, MF_BYPOSITION | MF_STRING | MF_ENABLED, m_firstCommand + i, text);
  }
}
