// The record model's item writes: insert, update, delete and replace
// statements built from the tables' key attributes, and the tree item or
// list row that shows the written record.
#include <cstring>
#include <string>

#include "ivmodel.h"
#include "ivops.h"
#include "ivrecview.h"

namespace {

// A value bound to the statement: the attribute and its record.
struct TBound {
  uint16_t attribute;
  // Only the pointer is held, so the record must outlive Execute. A null record stands for "no
  // value" and sends NULL.
  const TFieldList* record;
};

// Runs one statement, with values[i] bound to the i-th "?" of the text, so callers must push
// values in the order in which they write the marks. The attribute is used without a null test, so
// each caller looks it up before it calls.
long Execute(RecordModel* m, const std::string& sql, const std::vector<TBound>& values) {
  TModelStatement s;
  long rc = m->db->Prepare(sql.c_str(), &s.stmt);
  if (rc < 0) return rc;
  for (size_t i = 0; i < values.size(); ++i) {
    const TAttributeEntry* a = m->GetAttribute(values[i].attribute);
    rc = s.stmt->BindParam((int)i, kBindInput, a->type, a->size);
    if (rc < 0) return rc;
    // A null record and a record without the attribute end the same way: a length of 0, which the
    // statement sends as NULL.
    const TFieldEntry* v = values[i].record ? FindValue(values[i].record, values[i].attribute) : nullptr;
    rc = v ? s.stmt->SetParam((int)i, v->Value(), v->length) : s.stmt->SetParam((int)i, nullptr, 0);
    if (rc < 0) return rc;
  }
  return s.stmt->Execute();
}

uint16_t ViewOf(const TFieldList* record) {
  uint16_t kind = 0, view = 0;
  RecordHeader(record, &kind, &view);
  return view;
}

bool IsOld(const TFieldList* record) {
  // FindValue passes over entries of length 0, so the first byte can be read here. A record
  // without the attribute counts as not removed.
  const TFieldEntry* removed = FindValue(record, kAttrRemoved);
  return removed && removed->Value()[0] != 0;
}

std::string BriefText(const RecordModel* m, int view, const TFieldList* record) {
  std::string text;
  const TChildViewEntry* c = m->GetChildView(view);
  if (c) FormatPattern(m, record, c->briefPattern.c_str(), c->briefAttributes, &text);
  return text;
}

// The table a record of the view is written to; checks that it has a key.
long WriteTable(RecordModel* m, int view, long noTable, const TTableEntry** table) {
  int number = m->QueryTable(view, 0);
  *table = m->GetTable(number);
  if (!*table) return noTable;
  // Without key columns KeyCondition would add no " where " at all, and the update or delete would
  // reach every row of the table.
  if ((*table)->primary.empty()) {
    SetErrorText("Table '%s' has no primary key: its rows are not changed", (*table)->name.c_str());
    return kWriteNoPrimaryKey;
  }
  return 0;
}

// " where " and the key columns of the record; 1 (no statement, no
// message) when a key attribute is undefined or, with missingCode 0,
// without a value.
long KeyCondition(RecordModel* m, const TTableEntry* t, const TFieldList* record, long missingCode,
                  std::string* sql, std::vector<TBound>* values) {
  // Keys A and B give " where A=? and B=?", with both values appended after those already bound.
  // An earlier "set" part must therefore have pushed its own values first.
  for (size_t i = 0; i < t->primary.size(); ++i) {
    const TAttributeEntry* a = m->GetAttribute(t->primary[i]);
    if (!a) return 1;
    if (!FindValue(record, t->primary[i])) {
      // Callers turn the 1 into a plain 0: nothing is executed, and the shown item stays as it
      // was.
      if (!missingCode) return 1;
      SetErrorText("Primary key '%s' without any value", a->name.c_str());
      return missingCode;
    }
    *sql += (i ? " and " : " where ") + a->column + "=?";
    values->push_back({t->primary[i], record});
  }
  return 0;
}

// Key columns come first, then the others, and one loop builds names, marks and values so that
// they stay in step. Key Id and other column Name give "insert into T (Id,Name) values (?,?)".
long InsertStatement(RecordModel* m, const TTableEntry* t, const TFieldList* record, bool keepReplacedEmpty) {
  std::string sql = "insert into " + t->name + " (", marks;
  std::vector<TBound> values;
  std::vector<uint16_t> columns(t->primary);
  columns.insert(columns.end(), t->other.begin(), t->other.end());
  for (size_t i = 0; i < columns.size(); ++i) {
    const TAttributeEntry* a = m->GetAttribute(columns[i]);
    if (!a) return kInsertUndefinedAttribute;
    sql += (i ? "," : "") + a->column;
    marks += i ? ",?" : "?";
    // The row that takes the place of an old one starts with this attribute as NULL, whatever the
    // given record holds for it.
    bool empty = keepReplacedEmpty && columns[i] == kAttrReplaced;
    values.push_back({columns[i], empty ? nullptr : record});
  }
  return Execute(m, sql + ") values (" + marks + ")", values);
}

// Shows the written record in the tree item or the list row.
long ShowWritten(RecordModel* m, IRecordTree* tree, TTreeItem item, int view, IRecordList* list, int row,
                 const TFieldList* record) {
  // The tree item goes before the list row when both are given. OldRecord chooses in the same
  // order, so the record read and the item refreshed belong together.
  if (tree && item) {
    const TChildViewEntry* c = m->GetChildView(view);
    tree->UpdateItem(item, BriefText(m, view, record).c_str(), c ? c->icon : 0, IsOld(record), record);
  } else if (list && row >= 0) {
    const TViewEntry* v = m->GetView(view);
    if (!v) return kUpdateNoView;
    list->SetItemData(row, record);
    // The columns come in pairs with the attribute first: six elements fill row cells 0, 1 and 2
    // from elements 0, 2 and 4. An unpaired last element is passed over.
    for (size_t i = 0; i + 1 < v->columns.size(); i += 2) {
      // Emptied for each cell, so an attribute without a value clears what the cell showed before.
      char text[4096] = "";
      const TFieldEntry* e = FindValue(record, v->columns[i]);
      if (e) ConvertToText(e->Value(), e->length, m->GetAttributeType(v->columns[i]), text, sizeof text);
      list->SetItemText(row, (int)(i / 2), text);
    }
  }
  return 0;
}

const TFieldList* OldRecord(IRecordTree* tree, TTreeItem item, IRecordList* list, int row) {
  if (tree && item) return tree->GetRecord(item);
  if (list && row >= 0) return list->GetItemData(row);
  return nullptr;
}

// The "set" part of an update; the new record must hold every key.
long SetPart(RecordModel* m, const TTableEntry* t, const TFieldList* record, std::string* sql,
             std::vector<TBound>* values) {
  // Counts over both loops, so the comma is right whether a column comes from the keys or from the
  // others.
  size_t n = 0;
  for (uint16_t attribute : t->primary) {
    const TAttributeEntry* a = m->GetAttribute(attribute);
    if (!a) return kUpdateUndefinedAttribute;
    // Only keys must have a value. Another attribute missing from the record is written as NULL,
    // so the record has to be complete and not just hold the changes.
    if (!FindValue(record, attribute)) {
      SetErrorText("Primary key '%s' without any value", a->name.c_str());
      return kUpdateKeyWithoutValue;
    }
    *sql += (n++ ? "," : "") + a->column + "=?";
    values->push_back({attribute, record});
  }
  for (uint16_t attribute : t->other) {
    const TAttributeEntry* a = m->GetAttribute(attribute);
    if (!a) return kUpdateUndefinedAttribute;
    *sql += (n++ ? "," : "") + a->column + "=?";
    values->push_back({attribute, record});
  }
  return 0;
}

}  // namespace

long InsertRecord(RecordModel* model, IRecordTree* tree, TTreeItem parent, int childView, const TFieldList* record) {
  if (!record) return kInsertNoRecord;
  if (!model->db) return kIvFailed;
  // The table is looked up directly and not through WriteTable: an insert needs no " where ", so a
  // table without a primary key is accepted here.
  const TTableEntry* t = model->GetTable(model->QueryTable(childView, 0));
  if (!t) return kWriteNoTable;
  long rc = InsertStatement(model, t, record, false);
  if (rc < 0 || !tree) return rc;
  const TChildViewEntry* c = model->GetChildView(childView);
  const TViewEntry* v = model->GetView(childView);
  tree->InsertItem(parent, BriefText(model, childView, record).c_str(), c ? c->icon : 0, IsOld(record), record,
                   !v || v->children.empty());
  return 0;
}

namespace {

// An update of the row, or with replace a removed mark on it and the new
// record inserted beside it; then the tree item or list row shows it.
long ChangeRow(RecordModel* model, IRecordTree* tree, TTreeItem item, int view, IRecordList* list, int row,
               const TFieldList* record, bool replace) {
  if (!record) return kUpdateNoRecord;
  if (!model->db) return kIvFailed;
  // The old record finds the row and the new one supplies the values. A changed key thus moves the
  // row: "update T set Id=?,Name=? where Id=?" takes the first two from the new record and the
  // last from the old.
  const TFieldList* old = OldRecord(tree, item, list, row);
  const TTableEntry* t;
  // The table follows from the view in the new record's header. The view parameter serves only the
  // display at the end.
  long rc = WriteTable(model, ViewOf(record), kWriteNoTable, &t);
  if (rc < 0) return rc;
  std::string sql = "update " + t->name + (replace ? " set Removed=1" : " set ");
  std::vector<TBound> values;
  if (!replace) {
    rc = SetPart(model, t, record, &sql, &values);
    if (rc < 0) return rc;
  }
  rc = KeyCondition(model, t, old, 0, &sql, &values);
  if (rc) return rc < 0 ? rc : 0;
  rc = Execute(model, sql, values);
  if (rc < 0) return rc;
  if (replace) {
    rc = InsertStatement(model, t, record, true);
    if (rc < 0) {
      // The old row must not stay marked removed without its successor.
      std::string undo = "update " + t->name + " set Removed=?";
      // Binds the mark the old record had, or NULL if it had none, so the row returns to its
      // former state and not simply to 0.
      std::vector<TBound> undoValues = {{kAttrRemoved, old}};
      // The answer can be ignored, because the same table and record already gave a full condition
      // above.
      KeyCondition(model, t, old, 0, &undo, &undoValues);
      // Execute needs a defined attribute for each value, hence the test before the call.
      if (model->GetAttribute(kAttrRemoved)) Execute(model, undo, undoValues);
      return rc;
    }
  }
  return ShowWritten(model, tree, item, view, list, row, record);
}

}  // namespace

long UpdateRecord(RecordModel* model, IRecordTree* tree, TTreeItem item, int view, IRecordList* list, int row,
                  const TFieldList* record) {
  return ChangeRow(model, tree, item, view, list, row, record, false);
}

long DeleteRecord(RecordModel* model, IRecordTree* tree, TTreeItem item, IRecordList* list, int row) {
  if (!model->db) return kIvFailed;
  const TFieldList* record = OldRecord(tree, item, list, row);
  const TTableEntry* t;
  long rc = WriteTable(model, ViewOf(record), kDeleteNoTable, &t);
  if (rc < 0) return rc;
  std::string sql = "delete from " + t->name;
  std::vector<TBound> values;
  // Unlike an update, a delete reports a key without a value as a failure, with a message.
  rc = KeyCondition(model, t, record, kDeleteKeyWithoutValue, &sql, &values);
  if (rc) return rc < 0 ? rc : 0;
  rc = Execute(model, sql, values);
  if (rc < 0) return rc;
  // The item goes only after the database has accepted the delete, and after the last use of the
  // record that came from it.
  if (tree && item) tree->DeleteItem(item);
  else if (list && row >= 0) list->DeleteItem(row);
  return 0;
}

// The old row stays in the table with its removed mark, and the new record becomes a second row.
long ReplaceRecord(RecordModel* model, IRecordTree* tree, TTreeItem item, int view, IRecordList* list, int row,
                   const TFieldList* record) {
  return ChangeRow(model, tree, item, view, list, row, record, true);
}
