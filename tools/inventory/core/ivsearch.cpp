// The record model's saved searches (HvxSearches) and the operator's own
// list columns (HvxUsViews).
#include <cstring>
#include <string>

#include "ivmodel.h"
#include "ivops.h"
#include "ivrecview.h"

namespace {

// Prepares the statement and sets its parameters in turn.
long Run(RecordModel* m, const char* sql, const char* params, const char* columns,
         const std::vector<std::pair<const void*, size_t>>& values, TModelStatement* s) {
  long rc = m->db->PrepareBound(sql, params, columns, &s->stmt);
  for (size_t i = 0; rc >= 0 && i < values.size(); ++i)
    rc = s->stmt->SetParam((int)i, values[i].first, (long)values[i].second);
  return rc < 0 ? rc : s->stmt->Execute();
}

template <class T>
std::pair<const void*, size_t> Value(const std::vector<T>& list) {
  return {list.data(), list.size() * sizeof(T)};
}
std::pair<const void*, size_t> Value(const std::string& text) { return {text.data(), text.size()}; }

}  // namespace

long SaveUserColumns(RecordModel* model, IRecordTree* tree, TTreeItem item, const std::vector<uint16_t>& columns) {
  if (!model->db) return kIvFailed;
  const TFieldList* record = tree->GetRecord(item);
  uint16_t kind = 0, view = 0;
  RecordHeader(record, &kind, &view);
  if (view == kViewSearch) {
    // Into the item only; the search's row gets them when it is saved again.
    TRecord updated;
    updated.CopyFrom(nullptr, 500);
    for (uint32_t at = 4; at + 4 <= FieldListLength(record);) {
      const TFieldEntry* e = (const TFieldEntry*)(record + at);
      if (e->tag != kAttrSearchColumns) updated.Append(e->tag, e->Value(), e->length);
      at += (4 + e->length + 3) & ~3u;
    }
    updated.Append(kAttrSearchColumns, columns.data(), columns.size() * 2);
    const TChildViewEntry* c = model->GetChildView(kViewSearch);
    const TFieldEntry* name = updated.Find(kAttrSearchName);
    tree->UpdateItem(item, name ? std::string((const char*)name->Value(), name->length).c_str() : "",
                     c ? c->icon : 0, false, updated.Data());
    return 0;
  }
  TViewEntry* v = model->GetView(view);
  if (!v || v->columns == columns) return 0;
  TModelStatement find;
  long rc = Run(model, "select zUserId,zViewNo from HvxUsViews where zUserId=? and zViewNo=?", "A#31;N2",
                "A#31;N2", {Value(model->userId), {&view, 2}}, &find);
  if (rc < 0) return rc;
  rc = find.stmt->Fetch();
  if (rc < 0 && rc != kIvNoMoreData) return rc;
  TModelStatement write;
  if (rc == kIvNoMoreData)
    rc = Run(model, "insert into HvxUsViews (zUserId,zViewNo,zProj) values (?,?,?)", "A#31;N2;N2#254", nullptr,
             {Value(model->userId), {&view, 2}, Value(columns)}, &write);
  else
    rc = Run(model, "update HvxUsViews set zProj=? where zUserId=? and zViewNo=?", "N2#254;A#31;N2", nullptr,
             {Value(columns), Value(model->userId), {&view, 2}}, &write);
  // Memory follows the database only once it is written.
  if (rc >= 0) v->columns = columns;
  return rc;
}

TTreeItem FindSearchRoot(RecordModel*, IRecordTree* tree) {
  for (TTreeItem at = tree->GetChildItem(nullptr); at; at = tree->GetNextItem(at)) {
    uint16_t kind = 0, view = 0;
    if (RecordHeader(tree->GetRecord(at), &kind, &view) && kind == kKindStatic && view == kViewSearchRoot) return at;
  }
  return nullptr;
}

long AddSearch(RecordModel* model, IRecordTree* tree, int view, const char* name, const char* condition,
               TTreeItem* item) {
  *item = nullptr;
  if (!model->db) return kIvFailed;
  TTreeItem root = FindSearchRoot(model, tree);
  const TViewEntry* v = model->GetView(view);
  if (!root || !v) return kIvFailed;
  uint16_t number = 0;
  long rc = NextSearchNumber(model, &number);
  if (rc < 0) return rc;
  std::string searchName = name ? name : "", cond = condition ? condition : "";
  uint16_t viewNumber = (uint16_t)view;
  TModelStatement insert;
  rc = Run(model,
           "insert into HvxSearches (zUserId,zSearchNo,zSeName,zViewNo,zCond,zSort,zProj) values(?,?,?,?,?,?,?)",
           "A#31;N2;A#63;N2;A#254;I2#62;N2#252", nullptr,
           {Value(model->userId), {&number, 2}, Value(searchName), {&viewNumber, 2}, Value(cond), Value(v->sort),
            Value(v->columns)},
           &insert);
  if (rc < 0) return rc;
  TRecord record;
  record.AppendHeader(kKindRow, kViewSearch);
  record.Append(kAttrUserId, model->userId.data(), model->userId.size());
  record.Append(kAttrSearchNumber, &number, 2);
  record.Append(kAttrSearchName, searchName.data(), searchName.size());
  record.Append(kAttrSearchView, &viewNumber, 2);
  record.Append(kAttrSearchCondition, cond.data(), cond.size());
  record.Append(kAttrSearchColumns, v->columns.data(), v->columns.size() * 2);
  record.Append(kAttrSearchSort, v->sort.data(), v->sort.size() * 2);
  const TChildViewEntry* c = model->GetChildView(kViewSearch);
  *item = tree->InsertItem(root, searchName.c_str(), c ? c->icon : 0, false, record.Data(), true);
  return 0;
}

long DeleteSearch(RecordModel* model, IRecordTree* tree, TTreeItem item) {
  if (!model->db) return kIvFailed;
  const TFieldEntry* number = FindValue(tree->GetRecord(item), kAttrSearchNumber);
  if (!number || number->length != 2) return ModelInternalError(5310);
  TModelStatement remove;
  long rc = Run(model, "delete from HvxSearches where zUserId=? and zSearchNo=?", "A#31;N2", nullptr,
                {Value(model->userId), {number->Value(), 2}}, &remove);
  if (rc < 0) return rc;
  tree->DeleteItem(item);
  return 0;
}
