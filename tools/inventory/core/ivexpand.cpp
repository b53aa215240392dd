// The record model's tree filling: the children of a node from the child
// views of its view, one node per key with the newest change time.
#include <cstring>
#include <string>

#include "ivmodel.h"
#include "ivops.h"
#include "ivrecview.h"

namespace {

// Fills one level of a record tree from the model's child views. ExpandItem clears the node, finds
// the record that feeds the queries, and for each child view either runs its query through
// AddTreeRows or inserts one static node; SortTreeChildren then orders the result. AddTreeRows
// merges rows that agree on the key from DuplicateKey, so that the row with the newest change time
// stays on show.
long AddTreeRows(RecordModel* m, IRecordTree* tree, TTreeItem parent, int c, TQuery* query) {
  std::vector<uint16_t> key;
  if (!m->GetChildView(c)) return ModelInternalError(304);
  long rc = DuplicateKey(m, c, 305, 310, &key);
  if (rc < 0) return rc;
  const TChildViewEntry* cv = m->GetChildView(c);
  const TViewEntry* v = m->GetView(c);
  bool leaf = !v || v->children.empty();
  uint8_t timeType = m->GetAttributeType(kAttrChangeTime);
  TRecord row;
  // Any result but 0 ends the loop; only kIvNoMoreData counts as a normal end, and other codes go
  // back to the caller with the rows so far left in the tree.
  while ((rc = ReadRow(query->stmt, kKindRow, (uint16_t)c, query->selected, &row)) == 0) {
    std::string text;
    FormatPattern(m, row.Data(), cv->briefPattern.c_str(), cv->briefAttributes, &text);
    bool old = row.Find(kAttrRemoved) != nullptr;
    const TFieldEntry* changed = row.Find(kAttrChangeTime);
    TTreeItem match = nullptr;
    if (changed) {
      // Siblings from other child views are passed over by the view test, since the key belongs to
      // this view's table only.
      for (TTreeItem at = tree->GetChildItem(parent); at && !match; at = tree->GetNextItem(at)) {
        const TFieldList* r = tree->GetRecord(at);
        uint16_t kind = 0, view = 0;
        if (RecordHeader(r, &kind, &view) && view == c && SameRecordKey(r, row.Data(), key)) match = at;
      }
    }
    const TFieldEntry* matchChanged = match ? FindValue(tree->GetRecord(match), kAttrChangeTime) : nullptr;
    // A row without a change time finds no match and is inserted as a node of its own. With times
    // 3, 7 and 5 for one key, the first row is inserted, the second replaces it and the third is
    // dropped; an equal time is dropped too.
    if (!match || !matchChanged) {
      tree->InsertItem(parent, text.c_str(), cv->icon, old, row.Data(), leaf);
    } else if (CompareValues(matchChanged->Value(), matchChanged->length, changed->Value(), changed->length,
                             timeType) < 0) {
      tree->UpdateItem(match, text.c_str(), cv->icon, old, row.Data());
    }
  }
  return rc == kIvNoMoreData ? 0 : rc;
}

}  // namespace

// An absent value is compared as null with length 0. An empty key makes any two records equal.
bool SameRecordKey(const TFieldList* a, const TFieldList* b, const std::vector<uint16_t>& key) {
  for (uint16_t attribute : key) {
    const TFieldEntry* x = FindValue(a, attribute);
    const TFieldEntry* y = FindValue(b, attribute);
    if (!EqualBytes(x ? x->Value() : nullptr, x ? x->length : 0, y ? y->Value() : nullptr, y ? y->length : 0))
      return false;
  }
  return true;
}

// The parent record of a node: its own, or for a static node that of the
// nearest ancestor that is a database row.
const TFieldList* ParentRecord(IRecordTree* tree, TTreeItem item) {
  for (TTreeItem at = item; at; at = tree->GetParentItem(at)) {
    const TFieldList* record = tree->GetRecord(at);
    uint16_t kind = 0, view = 0;
    if (RecordHeader(record, &kind, &view) && kind == kKindRow) return record;
  }
  return nullptr;
}

// The duplicate key of the child view's rows: its main table's primary
// attributes without the change time.
long DuplicateKey(const RecordModel* m, int childView, long noTable, long undefined, std::vector<uint16_t>* key) {
  // The two error numbers come from the caller, so a report tells which call met the missing table
  // or attribute.
  const TTableEntry* t = m->GetTable(m->QueryTable(childView, 0));
  if (!t) return ModelInternalError(noTable);
  for (uint16_t attribute : t->primary) {
    if (!m->GetAttribute(attribute)) return ModelInternalError(undefined);
    if (attribute != kAttrChangeTime) key->push_back(attribute);
  }
  return 0;
}

// The sign of an entry becomes the key's last member: -12 gives attribute 12 with 1, and 12 gives
// it with 0. Attributes unknown to the model are skipped and do not count towards the limit of 61
// keys.
std::vector<TRecordKey> SortKeys(const RecordModel* model, const std::vector<int16_t>& sort) {
  std::vector<TRecordKey> keys;
  for (int16_t entry : sort) {
    if (keys.size() >= 61) break;
    uint16_t attribute = (uint16_t)(entry < 0 ? -entry : entry);
    const TAttributeEntry* a = model->GetAttribute(attribute);
    if (!a) continue;
    keys.push_back({attribute, a->type, (uint8_t)(entry < 0)});
  }
  return keys;
}

// A node whose view is unknown, or whose view has no usable sort keys, keeps the order of
// insertion and counts as success.
long SortTreeChildren(RecordModel* model, IRecordTree* tree, TTreeItem item) {
  uint16_t kind = 0, view = 0;
  RecordHeader(tree->GetRecord(item), &kind, &view);
  const TViewEntry* v = model->GetView(view);
  if (!v) return 0;
  std::vector<TRecordKey> keys = SortKeys(model, v->sort);
  if (keys.empty()) return 0;
  return tree->SortChildren(item, keys.data(), (int)keys.size()) ? 0 : kIvFailed;
}

long ExpandItem(RecordModel* model, IRecordTree* tree, TTreeItem item) {
  PushStatus("Expanding");
  PumpMessagesFor(100);
  // Old children go first; otherwise AddTreeRows would match new rows against nodes of an earlier
  // expansion.
  tree->DeleteChildren(item);
  const TFieldList* parent = ParentRecord(tree, item);
  uint16_t kind = 0, view = 0;
  RecordHeader(tree->GetRecord(item), &kind, &view);
  // The first failure is the one reported; the other child views still come.
  long failure = 0;
  for (uint16_t c = model->NextChildView(view, 0); c; c = model->NextChildView(view, c)) {
    const TChildViewEntry* cv = model->GetChildView(c);
    long rc = 0;
    if (!cv) {
      rc = ModelInternalError(3030);
    } else if (!cv->query.empty()) {
      TQuery query;
      rc = BuildQuery(model, cv->query.data(), cv->query.size(), parent, nullptr, &query);
      // A skipped query is no error: the child view simply adds no nodes.
      if (rc == kQuerySkipped) rc = 0;
      else if (rc >= 0) rc = AddTreeRows(model, tree, item, c, &query);
    } else {
      TRecord record(20);
      record.AppendHeader(kKindStatic, c);
      tree->InsertItem(item, cv->name.c_str(), cv->icon, false, record.Data(), false);
    }
    if (rc < 0 && !failure) failure = rc;
  }
  // Sorting comes after all child views, and also after a failure, so the nodes that did arrive
  // are in order.
  long rc = SortTreeChildren(model, tree, item);
  if (rc < 0 && !failure) failure = rc;
  if (failure) ReportError(failure);
  PopStatus();
  return failure;
}
