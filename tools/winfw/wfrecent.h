// The list of recently used files kept in one profile section: entries
// from an entry format ("File%d") numbered from 1, newest first, shown in
// a menu from a first command id on, in place of the menu's "Empty" item.
#pragma once

#include <windows.h>

#include "wfcoll.h"
#include "wfstring.h"

class CCmdUI;
class CWinApp;

class CRecentFileList {
 public:
  CRecentFileList(UINT firstCommand, const char* section, const char* entryFormat, int size,
                  int maxDisplayLength = 30);
  // The entries of the application's profile; the list is empty without one.
  void ReadList(CWinApp* app = nullptr);
  // All entries written, those beyond the list's length removed.
  void WriteList(CWinApp* app = nullptr) const;
  // The path put first; an entry of the same path (in any case) moves.
  void Add(const char* path);
  void Remove(int index);
  int GetSize() const { return m_files.GetSize(); }
  int GetMaxSize() const { return m_size; }
  // Entries beyond the new size go.
  void SetMaxSize(int size);
  const CString& operator[](int index) const { return m_files[index]; }
  const CStringArray& Files() const { return m_files; }
  UINT FirstCommand() const { return m_firstCommand; }
  const CString& Section() const { return m_section; }
  // The entry as a menu shows it: at most the display length, the file
  // name kept and the folders before it cut to "...".
  CString GetDisplayName(int index) const;
  static CString Abbreviate(const char* path, int maxLength);
  // The enabling of the first command's menu item: the entries, "&1 " and
  // so on before each, in its place; with no entry the item stays with
  // the text it had, disabled.
  void UpdateMenu(CCmdUI* ui);

 private:
  UINT m_firstCommand;
  CString m_section;
  CString m_entryFormat;
  int m_size;
  int m_maxDisplayLength;
  CString m_emptyText;
  CStringArray m_files;
};
