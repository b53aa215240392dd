// The record model's list filling: the columns of a node's view and the
// rows of its child views, one row per key with the newest change time.
#include <cstring>
#include <string>

#include "ivmodel.h"
#include "ivops.h"
#include "ivrecview.h"

namespace {

// Fills a record list from the item selected in the tree. FillList finds the view and its columns,
// either the item's own or those saved with a search, and sets title and headings; AddListRows
// then runs the query of each child view and writes the cells through SetCells, and SortList
// orders the result. The first failure is kept, reported and returned.
void SetCells(RecordModel* m, IRecordList* list, int row, const std::vector<uint16_t>& columns,
              const TFieldList* record) {
  // Columns come in pairs of attribute and width, so cell i / 2 belongs to attribute i. An absent
  // value writes an empty text, which clears the old cell when a row is replaced.
  for (size_t i = 0; i + 1 < columns.size(); i += 2) {
    char text[4096] = "";
    const TFieldEntry* e = FindValue(record, columns[i]);
    if (e) ConvertToText(e->Value(), e->length, m->GetAttributeType(columns[i]), text, sizeof text);
    list->SetItemText(row, (int)(i / 2), text);
  }
}

long AddListRows(RecordModel* m, IRecordList* list, int h, TQuery* query, const std::vector<uint16_t>& columns,
                 bool showAll) {
  std::vector<uint16_t> key;
  long rc = DuplicateKey(m, h, 405, 410, &key);
  if (rc < 0) return rc;
  const TChildViewEntry* hv = m->GetChildView(h);
  uint8_t timeType = m->GetAttributeType(kAttrChangeTime);
  TRecord row;
  while ((rc = ReadRow(query->stmt, kKindRow, (uint16_t)h, query->selected, &row)) == 0) {
    bool old = row.Find(kAttrRemoved) != nullptr;
    if (old && !showAll) continue;
    const TFieldEntry* changed = row.Find(kAttrChangeTime);
    int target = -1;
    bool drop = false;
    // Keeps one row per key, the newest, whatever order the query delivers. With times 10, 12 and
    // 11 the first is inserted, the second replaces it and the third is dropped, as is one of
    // equal time. Rows without a change time, and all rows under showAll, are simply added.
    if (!showAll && changed) {
      for (int i = 0, n = list->GetItemCount(); i < n && target < 0 && !drop; ++i) {
        const TFieldList* r = list->GetItemData(i);
        uint16_t kind = 0, view = 0;
        if (!RecordHeader(r, &kind, &view) || view != h || !SameRecordKey(r, row.Data(), key)) continue;
        const TFieldEntry* was = FindValue(r, kAttrChangeTime);
        if (!was) continue;
        if (CompareValues(was->Value(), was->length, changed->Value(), changed->length, timeType) < 0) target = i;
        else drop = true;
      }
    }
    if (drop) continue;
    // Replacing happens only without showAll, where removed rows were skipped, so icon and removed
    // flag need no change.
    if (target >= 0) list->SetItemData(target, row.Data());
    else target = list->InsertItem(hv->icon, old, row.Data());
    if (target >= 0) SetCells(m, list, target, columns, row.Data());
  }
  return rc == kIvNoMoreData ? 0 : rc;
}

}  // namespace

// A missing view or one without sort keys leaves the order as it is and counts as success.
long SortList(RecordModel* model, int view, IRecordList* list) {
  const TViewEntry* v = model->GetView(view);
  if (!v) return 0;
  std::vector<TRecordKey> keys = SortKeys(model, v->workingSort);
  if (keys.empty()) return 0;
  return list->SortItems(keys.data(), (int)keys.size()) ? 0 : kIvFailed;
}

long FillList(RecordModel* model, IRecordTree* tree, TTreeItem item, IRecordList* list, bool showAll) {
  PushStatus("Filling list");
  PumpMessagesFor(100);
  list->Clear();
  long failure = 0;
  const TFieldList* record = tree->GetRecord(item);
  uint16_t kind = 0, view = 0;
  RecordHeader(record, &kind, &view);
  const TFieldList* parent = ParentRecord(tree, item);
  std::string condition;
  TViewEntry* v = nullptr;
  std::vector<uint16_t> columns;
  if (view == kViewSearch) {
    const TFieldEntry* searchView = FindValue(record, kAttrSearchView);
    if (!searchView || searchView->length != 2) failure = ModelInternalError(4011);
    else if (!(v = model->GetView(*(const uint16_t*)searchView->Value()))) failure = ModelInternalError(4010);
    if (v) {
      // From here on the searched view stands in for the item's own in title, child views and
      // sorting.
      view = *(const uint16_t*)searchView->Value();
      const TFieldEntry* saved = FindValue(record, kAttrSearchColumns);
      columns = saved ? std::vector<uint16_t>((const uint16_t*)saved->Value(),
                                              (const uint16_t*)saved->Value() + saved->length / 2)
                      : v->columns;
      const TFieldEntry* cond = FindValue(record, kAttrSearchCondition);
      if (cond) condition.assign((const char*)cond->Value(), cond->length);
      parent = nullptr;
    }
  } else if ((v = model->GetView(view))) {
    columns = v->columns;
  }
  // An unknown view of an ordinary item leaves the list empty without a failure; an unknown
  // searched view has already set one.
  if (v) {
    // Refilling drops whatever sort was in workingSort.
    v->workingSort = v->sort;
    // The path: each ancestor's child view pattern, the root's first.
    std::string path;
    for (TTreeItem at = item; at; at = tree->GetParentItem(at)) {
      uint16_t k = 0, c = 0;
      RecordHeader(tree->GetRecord(at), &k, &c);
      const TChildViewEntry* cv = model->GetChildView(c);
      if (!cv || cv->pathPattern.empty()) continue;
      std::string part;
      FormatPattern(model, tree->GetRecord(at), cv->pathPattern.c_str(), cv->pathAttributes, &part);
      path = part + path;
    }
    list->SetTitle(view, path.c_str());
    for (size_t i = 0; i + 1 < columns.size(); i += 2) {
      const TAttributeEntry* a = model->GetAttribute(columns[i]);
      if (!a) {
        failure = ModelInternalError(4015);
        break;
      }
      // The column's own width wins, then the attribute's, then 1.
      int width = columns[i + 1] ? columns[i + 1] : (a->width ? a->width : 1);
      int bits = a->type & 0x78;
      bool numeric = bits == 16 || bits == 32 || bits == 56;
      // The full name needs half the width to be at least 1.25 times its length: at width 10, four
      // letters fit (5 >= 5), while five get the abbreviation.
      const std::string& title = width / 2.0 >= 1.25 * a->name.size() ? a->name : a->abbreviation;
      list->InsertColumn((int)(i / 2), columns[i], numeric, width, title.c_str());
    }
    for (uint16_t h = model->NextChildView(view, 0); h && !failure; h = model->NextChildView(view, h)) {
      const TChildViewEntry* hv = model->GetChildView(h);
      long rc = 0;
      if (!hv) {
        rc = ModelInternalError(4030);
      } else if (!hv->query.empty()) {
        TQuery query;
        rc = BuildQuery(model, hv->query.data(), hv->query.size(), parent, condition.c_str(), &query);
        // A skipped query just adds no rows; the next child view still gets its turn.
        if (rc == kQuerySkipped) rc = 0;
        else if (rc >= 0) rc = AddListRows(model, list, h, &query, columns, showAll);
      }
      if (rc < 0 && !failure) failure = rc;
    }
    long rc = SortList(model, view, list);
    if (rc < 0 && !failure) failure = rc;
  }
  if (failure) ReportError(failure);
  PopStatus();
  return failure;
}
