// The hardware tree: the left pane of the main window, filled level by
// level by the record model as the operator expands nodes. Each item
// keeps a copy of its record, freed when the item goes.
#pragma once

#include <string>

#include "ivmodel.h"
#include "ivrecview.h"
#include "winfw.h"

// Document update hints of the inventory views (the object is a tree item
// or null).
constexpr LPARAM kHintReload = 6;     // reload the item's children (null: all)
constexpr LPARAM kHintEmptyList = 8;  // empty the list
constexpr LPARAM kHintFillList = 10;  // fill the list for the item
constexpr LPARAM kHintShowAll = 12;   // the show-all flag changed
constexpr LPARAM kHintSearchAdded = 14;  // a saved search was added: fill and select it
// Sent by the tree before items go: the item's children (null: all items),
// or the item with its children. A view holding one of them lets it go.
constexpr LPARAM kHintChildrenGo = 16;
constexpr LPARAM kHintItemGoes = 18;

// The longest item text the tree shows.
constexpr int kTreeTextMax = 120;

// A copy of a record the views own, and its release.
TFieldList* CopyRecordData(const TFieldList* record);
void FreeRecordData(const TFieldList* record);

// The sort keys of a control's sort by records: the callback gets the two
// items' records and this as its context.
struct TRecordSort {
  const TRecordKey* keys;
  int count;
};
int CALLBACK CompareRecordItems(LPARAM a, LPARAM b, LPARAM sort);

class CMainFrame;
// The main frame above a view, or null.
CMainFrame* FrameOf(const CWnd* wnd);

class CInvtrakDoc;

class CInvtrakTree : public CTreeView, public IRecordTree {
 public:
  ~CInvtrakTree() override;
  // IRecordTree
  TTreeItem InsertItem(TTreeItem parent, const char* text, int icon, bool old, const TFieldList* record,
                       bool leaf) override;
  void UpdateItem(TTreeItem item, const char* text, int icon, bool old, const TFieldList* record) override;
  void DeleteItem(TTreeItem item) override;
  void DeleteChildren(TTreeItem item) override;
  const TFieldList* GetRecord(TTreeItem item) override;
  TTreeItem GetParentItem(TTreeItem item) override;
  TTreeItem GetChildItem(TTreeItem item) override;
  TTreeItem GetNextItem(TTreeItem item) override;
  bool SortChildren(TTreeItem item, const TRecordKey* keys, int count) override;

  TTreeItem GetSelectedItem() const;
  const TFieldList* GetSelectedRecord();
  // The status text for the screen point: the description of the child
  // view of the item under it, else "For Help, press F1".
  std::string StatusTextAt(POINT screen);
  // The context menu at the screen point, or for the keyboard (no point)
  // at the selected item.
  void ShowContextMenu(const POINT* screen);
  CInvtrakDoc* GetInvtrakDoc() const;

  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, void* item) override;

 protected:
  DWORD TreeStyle() const override;
  DECLARE_MESSAGE_MAP()
  void OnSelChanged(NMHDR* header, LRESULT* result);
  void OnItemExpanding(NMHDR* header, LRESULT* result);
  void OnRightClick(NMHDR* header, LRESULT* result);
  void OnTreeFocus(NMHDR* header, LRESULT* result);
  LRESULT OnContextMenu(WPARAM, LPARAM);
  void OnDestroy();

 private:
  void DeleteBelow(HTREEITEM item);
  // Tells the other views before the items go (kHintChildrenGo, kHintItemGoes).
  void ItemsGo(LPARAM hint, HTREEITEM item);
  bool DatabaseOpen() const;
  CImageList m_images;
  bool m_destroying = false;
  // Set while items go: the selection moving off them loads nothing.
  bool m_deleting = false;
};
