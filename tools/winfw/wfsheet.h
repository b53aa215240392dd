// Property sheets: the system's tabbed sheet over pages that are the
// library's dialogs. A page moves its data with DoDataExchange; leaving a
// page or OK checks its fields, and a field that fails keeps the sheet on
// the page.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "wfdialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId);

  // OK saves the page's fields (TRUE when they passed their checks).
  virtual BOOL OnApply() { return TRUE; }
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return UpdateData(TRUE); }
  CPropertySheet* GetSheet() const { return m_sheet; }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Enter and Escape belong to the sheet.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  friend class CPropertySheet;
  static INT_PTR CALLBACK PageProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
  UINT m_pageTemplate;
  CPropertySheet* m_sheet = nullptr;
};

class CPropertySheet {
 public:
  explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
  virtual ~CPropertySheet() {}

  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return (int)m_pages.size(); }
  CPropertyPage* GetPage(int index) const { return m_pages[index]; }
  void SetActivePage(int index) { m_startPage = (UINT)index; }
  // IDOK when the sheet was closed with OK and every shown page saved, else
  // IDCANCEL (-1 when the sheet cannot be made).
  virtual INT_PTR DoModal();
  HWND m_hWnd = nullptr;  // while the sheet is up

 private:
  friend class CPropertyPage;
  static int CALLBACK SheetProc(HWND wnd, UINT message, LPARAM lParam);
  CString m_caption;
  CWnd* m_parent;
  UINT m_startPage;
  std::vector<CPropertyPage*> m_pages;
  bool m_applied = false;
};
