// The record list: the right pane of the main window, the records below
// the tree's selected item as a report list with a title line and item
// count, sorting by header click, column width commands, the list as
// text, and the status hints. Each row keeps a copy of its record.
#pragma once

#include <string>
#include <vector>

#include "ivmodel.h"
#include "ivrecview.h"
#include "winfw.h"

class CInvtrakDoc;

class CInvtrakList : public CView, public IRecordList {
 public:
  static const UINT kListId = 4096;
  static const int kIconColumnWidth = 18;

  ~CInvtrakList() override;
  BOOL CreateView(CWnd* parent, UINT id, const RECT& rect) override;

  // IRecordList
  void Clear() override;
  int InsertItem(int icon, bool old, const TFieldList* record) override;
  void SetItemText(int row, int column, const char* text) override;
  void DeleteItem(int row) override;
  int GetItemCount() override;
  const TFieldList* GetItemData(int row) override;
  void SetItemData(int row, const TFieldList* record) override;
  void SetTitle(int view, const char* path) override;
  void InsertColumn(int index, uint16_t attribute, bool numeric, int width, const char* title) override;
  bool SortItems(const TRecordKey* keys, int count) override;
  void DeleteColumn(int listIndex);

  RecordModel* GetModel() const;
  const TFieldList* GetFocusedItemData();
  int GetSelectedIndex() const;
  const TFieldList* GetSelectedItemData();
  bool HasSingleSelection() const;
  // The list as tab-separated text: the header line, then one line a row.
  void ExportText(std::string* text);
  // The status text for the screen point (empty: none).
  std::string HintAt(POINT screen);
  // Sets the main frame's status text for the screen point.
  void ShowHint(POINT screen);
  void SaveColumnLayout();
  // The header click on the list column: sorts by its attribute,
  // ascending, or descending when it was sorted ascending already.
  void SortByColumn(int listIndex);
  // The column the width commands work on (the header's last right click).
  void SetMenuColumn(int listIndex) { m_menuColumn = listIndex; }

  CListCtrl& GetListCtrl() { return m_list; }
  CString GetTitleText() const;
  int WidthUnit() const { return m_unit; }
  int CurrentView() const { return m_view; }
  uint16_t ColumnAttribute(int listIndex) const;
  int ColumnWidth(int listIndex) const;

  void OnUpdate(CView* sender, LPARAM hint, void* item) override;

 protected:
  void OnDraw(HDC dc) override;
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();
  void OnColumnClick(NMHDR* header, LRESULT* result);
  void OnListFocus(NMHDR* header, LRESULT* result);
  LRESULT OnContextMenu(WPARAM, LPARAM);
  void OnMinimize();
  void OnRestoreDefault();
  void OnFitBest();
  void OnUpdateMinimize(CCmdUI* ui);
  void OnUpdateRestoreDefault(CCmdUI* ui);

 private:
  int DefaultWidth(int listIndex) const;
  // Whether the item the list was filled for goes with the tree's items
  // of the hint (kHintChildrenGo, kHintItemGoes).
  bool SourceGoes(LPARAM hint, void* item) const;
  void FreeRows();
  CInvtrakDoc* Doc() const;
  CListCtrl m_list;
  CStatic m_title;
  HFONT m_font = nullptr;
  CImageList m_images;
  int m_unit = 100;
  int m_view = 0;
  IRecordTree* m_sourceTree = nullptr;
  void* m_sourceItem = nullptr;
  int m_menuColumn = -1;
  std::vector<uint16_t> m_attributes;  // by list index; 0 for the icon column
};
