// Recording fakes of the tree and the list the record model fills: they
// keep their items and rows (with copies of the records) and their calls.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ivrecview.h"

namespace ivfakes {

inline std::vector<uint8_t> Bytes(const TFieldList* record) {
  return std::vector<uint8_t>(record, record + FieldListLength(record));
}

// A tree that keeps its items and every call.
class TRecordingTree : public IRecordTree {
 public:
  struct TItem {
    TItem* parent;
    std::string text;
    int icon;
    bool old, leaf;
    std::vector<uint8_t> record;
  };
  TTreeItem InsertItem(TTreeItem parent, const char* text, int icon, bool old, const TFieldList* record,
                       bool leaf) override {
    items.emplace_back(new TItem{(TItem*)parent, text, icon, old, leaf, Bytes(record)});
    calls.push_back("insert " + std::string(text));
    return items.back().get();
  }
  void UpdateItem(TTreeItem item, const char* text, int icon, bool old, const TFieldList* record) override {
    TItem* i = (TItem*)item;
    i->text = text;
    i->icon = icon;
    i->old = old;
    i->record = Bytes(record);
    calls.push_back("update " + std::string(text));
  }
  void DeleteItem(TTreeItem item) override {
    for (auto it = items.begin(); it != items.end(); ++it)
      if (it->get() == item) {
        items.erase(it);
        break;
      }
    calls.push_back("delete");
  }
  void DeleteChildren(TTreeItem item) override {
    Drop(item);
    calls.push_back("delete children");
  }
  const TFieldList* GetRecord(TTreeItem item) override { return ((TItem*)item)->record.data(); }
  TTreeItem GetParentItem(TTreeItem item) override { return ((TItem*)item)->parent; }
  TTreeItem GetChildItem(TTreeItem item) override {
    for (auto& i : items)
      if (i->parent == item) return i.get();
    return nullptr;
  }
  TTreeItem GetNextItem(TTreeItem item) override {
    TItem* after = (TItem*)item;
    bool seen = false;
    for (auto& i : items) {
      if (seen && i->parent == after->parent) return i.get();
      if (i.get() == after) seen = true;
    }
    return nullptr;
  }
  bool SortChildren(TTreeItem item, const TRecordKey* keys, int count) override {
    std::vector<std::unique_ptr<TItem>> children, rest;
    for (auto& i : items) (i->parent == item ? children : rest).push_back(std::move(i));
    std::stable_sort(children.begin(), children.end(), [&](const std::unique_ptr<TItem>& a, const std::unique_ptr<TItem>& b) {
      return CompareRecords(a->record.data(), b->record.data(), keys, count) < 0;
    });
    items = std::move(rest);
    for (auto& c : children) items.push_back(std::move(c));
    calls.push_back("sort");
    return true;
  }
  // The texts of the item's children in order.
  std::vector<std::string> Children(TTreeItem item) {
    std::vector<std::string> texts;
    for (TTreeItem at = GetChildItem(item); at; at = GetNextItem(at)) texts.push_back(((TItem*)at)->text);
    return texts;
  }
  std::vector<std::unique_ptr<TItem>> items;
  std::vector<std::string> calls;

 private:
  void Drop(TTreeItem item) {
    while (TTreeItem child = GetChildItem(item)) {
      Drop(child);
      for (auto it = items.begin(); it != items.end(); ++it)
        if (it->get() == child) {
          items.erase(it);
          break;
        }
    }
  }
};

// A list that keeps its rows' records and cell texts.
class TRecordingList : public IRecordList {
 public:
  struct TRow {
    std::vector<uint8_t> record;
    std::vector<std::string> cells;
  };
  void Clear() override { rows.clear(); }
  int InsertItem(int, bool, const TFieldList* record) override {
    rows.push_back({Bytes(record), {}});
    return (int)rows.size() - 1;
  }
  void SetItemText(int row, int column, const char* text) override {
    if (rows[row].cells.size() <= (size_t)column) rows[row].cells.resize(column + 1);
    rows[row].cells[column] = text;
  }
  void DeleteItem(int row) override { rows.erase(rows.begin() + row); }
  int GetItemCount() override { return (int)rows.size(); }
  const TFieldList* GetItemData(int row) override { return rows[row].record.data(); }
  void SetItemData(int row, const TFieldList* record) override { rows[row].record = Bytes(record); }
  void SetTitle(int view, const char* path) override {
    titleView = view;
    title = path;
  }
  void InsertColumn(int index, uint16_t attribute, bool numeric, int width, const char* text) override {
    columns.push_back(std::to_string(index) + ":" + std::to_string(attribute) + (numeric ? " numeric " : " ") +
                      std::to_string(width) + " " + text);
  }
  bool SortItems(const TRecordKey* keys, int count) override {
    std::stable_sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
      return CompareRecords(a.record.data(), b.record.data(), keys, count) < 0;
    });
    return true;
  }
  // One column's cell texts in row order.
  std::vector<std::string> Cells(int column) {
    std::vector<std::string> cells;
    for (const TRow& r : rows) cells.push_back((size_t)column < r.cells.size() ? r.cells[column] : "");
    return cells;
  }
  int titleView = -1;
  std::string title;
  std::vector<std::string> columns;
  std::vector<TRow> rows;
};

}  // namespace ivfakes
