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
  // Parameters are bound by position from 0, so the values must stand in the order of the question
  // marks and of the entries in params. The first negative code ends the loop and goes back
  // without an Execute.
  for (size_t i = 0; rc >= 0 && i < values.size(); ++i)
    rc = s->stmt->SetParam((int)i, values[i].first, (long)values[i].second);
  return rc < 0 ? rc : s->stmt->Execute();
}

template <class T>
std::pair<const void*, size_t> Value(const std::vector<T>& list) {
  // The size is in bytes, not elements: three 2-byte columns give 6. The pair only points into the
  // caller's list, which must live until Run returns.
  return {list.data(), list.size() * sizeof(T)};
}
std::pair<const void*, size_t> Value(const std::string& text) { return {text.data(), text.size()}; }

// A field's value as a list of 2-byte numbers.
template <class T>
std::vector<T> Values(const TFieldEntry* e) {
  // Only whole elements count: a field of 5 bytes gives two 2-byte numbers and its last byte is
  // left out.
  std::vector<T> list(e->length / sizeof(T));
  if (!list.empty()) std::memcpy(list.data(), e->Value(), list.size() * sizeof(T));
  return list;
}

// The record of a saved search item.
void SearchRecord(const RecordModel* model, uint16_t number, const std::string& name, uint16_t view,
                  const std::string& cond, const std::vector<uint16_t>& columns, const std::vector<int16_t>& sort,
                  TRecord* record) {
  record->AppendHeader(kKindRow, kViewSearch);
  record->Append(kAttrUserId, model->userId.data(), model->userId.size());
  // UpdateSearch and DeleteSearch find the database row through this number, so it must be the one
  // the row carries.
  record->Append(kAttrSearchNumber, &number, 2);
  record->Append(kAttrSearchName, name.data(), name.size());
  record->Append(kAttrSearchView, &view, 2);
  record->Append(kAttrSearchCondition, cond.data(), cond.size());
  record->Append(kAttrSearchColumns, columns.data(), columns.size() * 2);
  record->Append(kAttrSearchSort, sort.data(), sort.size() * 2);
}

int SearchIcon(RecordModel* model) {
  const TChildViewEntry* c = model->GetChildView(kViewSearch);
  return c ? c->icon : 0;
}

}  // namespace

// A search item takes the columns into its tree record alone. Any other item stands for its view,
// whose columns go to the operator's row in HvxUsViews and then into the model.
long SaveUserColumns(RecordModel* model, IRecordTree* tree, TTreeItem item, const std::vector<uint16_t>& columns) {
  if (!model->db) return kIvFailed;
  const TFieldList* record = tree->GetRecord(item);
  uint16_t kind = 0, view = 0;
  RecordHeader(record, &kind, &view);
  if (view == kViewSearch) {
    // Into the item only; the search's row gets them when it is saved again.
    TRecord updated;
    updated.CopyFrom(nullptr, 500);
    // The entries start after the 4 header bytes. Each has a 4-byte head and its value, padded to
    // a multiple of 4: a value of 5 bytes advances by (4 + 5 + 3) & ~3 = 12. The old columns entry
    // is left out, so that the one appended below is the only one.
    for (uint32_t at = 4; at + 4 <= FieldListLength(record);) {
      const TFieldEntry* e = (const TFieldEntry*)(record + at);
      if (e->tag != kAttrSearchColumns) updated.Append(e->tag, e->Value(), e->length);
      at += (4 + e->length + 3) & ~3u;
    }
    updated.Append(kAttrSearchColumns, columns.data(), columns.size() * 2);
    const TFieldEntry* name = updated.Find(kAttrSearchName);
    tree->UpdateItem(item, name ? std::string((const char*)name->Value(), name->length).c_str() : "",
                     SearchIcon(model), false, updated.Data());
    return 0;
  }
  TViewEntry* v = model->GetView(view);
  if (!v || v->columns == columns) return 0;
  TModelStatement find;
  // The select only finds out whether the operator already has a row for this view, which decides
  // between insert and update.
  long rc = Run(model, "select zUserId,zViewNo from HvxUsViews where zUserId=? and zViewNo=?", "A#31;N2",
                "A#31;N2", {Value(model->userId), {&view, 2}}, &find);
  if (rc < 0) return rc;
  rc = find.stmt->Fetch();
  // kIvNoMoreData is negative too but means "no row yet"; every other negative code is a real
  // failure and ends here.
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

// Looks only at the siblings that start at GetChildItem(nullptr), never below them, and answers
// null when none is the search root.
TTreeItem FindSearchRoot(RecordModel*, IRecordTree* tree) {
  for (TTreeItem at = tree->GetChildItem(nullptr); at; at = tree->GetNextItem(at)) {
    uint16_t kind = 0, view = 0;
    if (RecordHeader(tree->GetRecord(at), &kind, &view) && kind == kKindStatic && view == kViewSearchRoot) return at;
  }
  return nullptr;
}

// The row is written before the tree item is made, so a failed insert leaves the tree as it was
// and *item null.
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
  // The statement and the record take two bytes from this address, so the int is narrowed into a
  // variable of its own.
  uint16_t viewNumber = (uint16_t)view;
  TModelStatement insert;
  // Sort comes before columns here, as in the statement, while SearchRecord takes columns before
  // sort.
  rc = Run(model,
           "insert into HvxSearches (zUserId,zSearchNo,zSeName,zViewNo,zCond,zSort,zProj) values(?,?,?,?,?,?,?)",
           "A#31;N2;A#63;N2;A#254;I2#62;N2#252", nullptr,
           {Value(model->userId), {&number, 2}, Value(searchName), {&viewNumber, 2}, Value(cond), Value(v->sort),
            Value(v->columns)},
           &insert);
  if (rc < 0) return rc;
  TRecord record;
  SearchRecord(model, number, searchName, viewNumber, cond, v->columns, v->sort, &record);
  *item = tree->InsertItem(root, searchName.c_str(), SearchIcon(model), false, record.Data(), true);
  return 0;
}

long UpdateSearch(RecordModel* model, IRecordTree* tree, TTreeItem item, int view, const char* name,
                  const char* condition) {
  if (!model->db) return kIvFailed;
  const TViewEntry* v = model->GetView(view);
  if (!v) return ModelInternalError(5205);
  const TFieldList* old = tree->GetRecord(item);
  // This entry points into the item's present record, so what is needed from it is copied out
  // before UpdateItem replaces that record.
  const TFieldEntry* number = FindValue(old, kAttrSearchNumber);
  if (!number) return ModelInternalError(5210);
  if (number->length != 2) return ModelInternalError(5212);
  uint16_t searchNumber = 0, oldView = 0, viewNumber = (uint16_t)view;
  std::memcpy(&searchNumber, number->Value(), 2);
  const TFieldEntry* was = FindValue(old, kAttrSearchView);
  if (was && was->length == 2) std::memcpy(&oldView, was->Value(), 2);
  // The operator's own columns of the search hold only for the view they
  // were chosen in.
  std::vector<uint16_t> columns = v->columns;
  const TFieldEntry* own = FindValue(old, kAttrSearchColumns);
  // A search stored for view 12 and saved again for 12 keeps its own columns; saved for 15 it
  // takes the columns of view 15. A stored view that is missing or not 2 bytes long counts as 0.
  if (own && oldView == viewNumber) columns = Values<uint16_t>(own);
  std::vector<int16_t> sort = v->sort;
  if (const TFieldEntry* s = FindValue(old, kAttrSearchSort)) sort = Values<int16_t>(s);
  // Checked before the write, so a search without columns changes neither row nor tree.
  if (columns.empty()) return ModelInternalError(5220);
  std::string searchName = name ? name : "", cond = condition ? condition : "";
  TModelStatement update;
  // The two keys of the where clause come last here, unlike in the insert, and the values follow
  // that order.
  long rc = Run(model,
                "update HvxSearches set zSeName=?,zViewNo=?,zCond=?,zSort=?,zProj=? where zUserId=? and zSearchNo=?",
                "A#63;N2;A#254;I2#62;N2#252;A#31;N2", nullptr,
                {Value(searchName), {&viewNumber, 2}, Value(cond), Value(sort), Value(columns),
                 Value(model->userId), {&searchNumber, 2}},
                &update);
  if (rc < 0) return rc;
  TRecord record;
  SearchRecord(model, searchNumber, searchName, viewNumber, cond, columns, sort, &record);
  tree->UpdateItem(item, searchName.c_str(), SearchIcon(model), false, record.Data());
  return 0;
}

long DeleteSearch(RecordModel* model, IRecordTree* tree, TTreeItem item) {
  if (!model->db) return kIvFailed;
  const TFieldEntry* number = FindValue(tree->GetRecord(item), kAttrSearchNumber);
  // Two bytes are bound from this field below, so another length is refused first.
  if (!number || number->length != 2) return ModelInternalError(5310);
  TModelStatement remove;
  long rc = Run(model, "delete from HvxSearches where zUserId=? and zSearchNo=?", "A#31;N2", nullptr,
                {Value(model->userId), {number->Value(), 2}}, &remove);
  if (rc < 0) return rc;
  // The bound number lies in this item's record, so the item may go only after the statement has
  // run. A failed delete keeps the item.
  tree->DeleteItem(item);
  return 0;
}
