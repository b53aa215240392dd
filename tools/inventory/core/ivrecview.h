// What the record model asks of the tree and the list it fills and writes
// back to. The views implement them; items and rows are handles of theirs.
// Records handed over are copied by the view.
#pragma once

#include <cstdint>

#include "ivvalues.h"

typedef void* TTreeItem;

struct IRecordTree {
  virtual ~IRecordTree() {}
  virtual TTreeItem InsertItem(TTreeItem parent, const char* text, int icon, bool old, const TFieldList* record,
                               bool leaf) = 0;
  virtual void UpdateItem(TTreeItem item, const char* text, int icon, bool old, const TFieldList* record) = 0;
  virtual void DeleteItem(TTreeItem item) = 0;
  virtual void DeleteChildren(TTreeItem item) = 0;
  virtual const TFieldList* GetRecord(TTreeItem item) = 0;
  virtual TTreeItem GetParentItem(TTreeItem item) = 0;
  virtual TTreeItem GetChildItem(TTreeItem item) = 0;
  virtual TTreeItem GetNextItem(TTreeItem item) = 0;
  // Orders the item's children by their records (CompareRecords).
  virtual bool SortChildren(TTreeItem item, const TRecordKey* keys, int count) = 0;
};

struct IRecordList {
  virtual ~IRecordList() {}
  virtual void Clear() = 0;
  // The row's index, -1 when it could not be added.
  virtual int InsertItem(int icon, bool old, const TFieldList* record) = 0;
  virtual void SetItemText(int row, int column, const char* text) = 0;
  virtual void DeleteItem(int row) = 0;
  virtual int GetItemCount() = 0;
  virtual const TFieldList* GetItemData(int row) = 0;
  virtual void SetItemData(int row, const TFieldList* record) = 0;
  // The view the rows belong to and the path of the node above them.
  virtual void SetTitle(int view, const char* path) = 0;
  virtual void InsertColumn(int index, uint16_t attribute, bool numeric, int width, const char* title) = 0;
  // Orders the rows by their records (CompareRecords).
  virtual bool SortItems(const TRecordKey* keys, int count) = 0;
};
