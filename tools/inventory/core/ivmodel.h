// The record model: the open inventory database's meta tables cached as
// tables, attributes, views and child views, the queries built from a
// child view's query program, the rows read into records, and the texts
// made from a record by a brief or path pattern.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ivvalues.h"
#include "odbcdb.h"

// Reserved attribute and view numbers of the model.
constexpr uint16_t kAttrHeader = 0;
constexpr uint16_t kAttrUserId = 40;
constexpr uint16_t kAttrChangeTime = 50;
constexpr uint16_t kAttrRemoved = 51;
constexpr uint16_t kAttrReplaced = 52;
// Record kinds of the header entry.
constexpr uint16_t kKindRow = 1;
constexpr uint16_t kKindStatic = 2;
// What a query that cannot work on this child view answers: skip it.
constexpr long kQuerySkipped = -1;
// The source refuses the right join and the older form cannot hold the
// query's values.
constexpr long kRightJoinRefused = -575463;
constexpr long kParamCountMismatch = -393243;
constexpr long kColumnCountMismatch = -393244;
// The most characters of a text made from a pattern.
constexpr size_t kPatternTextSize = 150;

// "[Logic] Internal error (%ld)" with the number; answers its negative.
long ModelInternalError(long number);

// A statement that frees itself.
struct TModelStatement {
  TModelStatement() {}
  TModelStatement(const TModelStatement&) = delete;
  TModelStatement& operator=(const TModelStatement&) = delete;
  ~TModelStatement() {
    if (stmt) stmt->Free();
  }
  ISqlStmt* stmt = nullptr;
};

// A record buffer (a field list) that frees itself.
class TRecord {
 public:
  TRecord() {}
  explicit TRecord(uint32_t room) : m_capacity(room) {}
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
  ~TRecord() { Free(); }
  void Free();
  // A copy of the other's entries with room bytes to spare.
  bool CopyFrom(const TFieldList* other, uint32_t room);
  bool Append(uint16_t tag, const void* data, size_t length);
  // The header entry: kind and view number.
  bool AppendHeader(uint16_t kind, uint16_t view);
  const TFieldEntry* Find(uint16_t tag) const { return FindValue(m_data, tag); }
  const TFieldList* Data() const { return m_data; }

 private:
  TFieldList* m_data = nullptr;
  uint32_t m_capacity = 500;
};
// The kind and view of a record's header; false without one.
bool RecordHeader(const TFieldList* record, uint16_t* kind, uint16_t* view);

struct TTableEntry {
  std::string name;
  uint16_t parent = 0;
  std::vector<uint16_t> primary, other, update;
};

struct TAttributeEntry {
  std::string column;
  uint8_t type = 0;
  uint16_t size = 16;
  uint16_t textForm = 0;
  uint16_t width = 16;
  std::string defaultText, extra, abbreviation, name, description;
};

struct TViewEntry {
  std::string label;
  std::vector<uint16_t> children;
  std::string name;
  std::vector<int16_t> sort;
  // Pairs: attribute, width.
  std::vector<uint16_t> columns;
  std::string condition;
  bool searchable = false;
  std::vector<int16_t> workingSort;
};

struct TChildViewEntry {
  std::string label;
  uint16_t icon = 0;
  std::string pathPattern;
  std::vector<uint16_t> pathAttributes;
  std::string briefPattern;
  std::vector<uint16_t> briefAttributes;
  std::string name, description;
  std::vector<int16_t> query;
};

class RecordModel {
 public:
  static const int kTables = 300;
  static const int kAttributes = 1000;
  static const int kViews = 300;
  static const int kChildViews = 300;

  RecordModel();
  ~RecordModel();
  RecordModel(const RecordModel&) = delete;
  RecordModel& operator=(const RecordModel&) = delete;

  // Null beyond the tables' sizes and where undefined.
  const TTableEntry* GetTable(int number) const;
  const char* GetTableName(int number) const;
  const TAttributeEntry* GetAttribute(int number) const;
  // The attribute's type code, 0 when undefined.
  uint8_t GetAttributeType(int number) const;
  const TViewEntry* GetView(int number) const;
  TViewEntry* GetView(int number);
  const TChildViewEntry* GetChildView(int number) const;
  // The next child view of the view after previous (0 starts; 0 at the end).
  uint16_t NextChildView(int view, uint16_t previous) const;
  // The n-th table of the child view's query program, -1 without one.
  int QueryTable(int childView, int n) const;
  bool TableHasAttribute(int table, uint16_t attribute) const;
  bool IsPrimaryAttribute(int table, uint16_t attribute) const;
  // The next view number after after with the searchable flag, 0 when none.
  int NextSearchableView(int after) const;

  ISqlDb* db = nullptr;
  std::string dataSource;
  std::string userId = "unknown";
  std::unique_ptr<TTableEntry> tables[kTables];
  std::unique_ptr<TAttributeEntry> attributes[kAttributes];
  std::unique_ptr<TViewEntry> views[kViews];
  std::unique_ptr<TChildViewEntry> childViews[kChildViews];
};

// The data source name and user id of a completed connect string ("DSN="
// and "UID=" up to ";" or ","): empty and "unknown" when absent.
void ParseConnectIdentity(const char* connectString, std::string* dataSource, std::string* userId);

// Reads the meta tables and the operator's own columns. Rows numbered at
// or beyond the tables' sizes are left out. On failure the model is empty.
long LoadMeta(RecordModel* model, ISqlDb* db, const char* dataSource, const char* userId);
void ClearModel(RecordModel* model);

// The sections of a query program: word 0 (1 select, 2 select distinct),
// the selected attributes, the table sections (the main table alone, then
// each joined table followed by pairs of other table and attribute) and
// the conditions (pairs of attribute and operator code).
struct TProgram {
  int16_t mode = 0;
  bool hasSelect = false;
  std::vector<int16_t> select;
  std::vector<std::vector<int16_t>> tableSections;
  std::vector<int16_t> conditions;
};
TProgram ParseProgram(const int16_t* words, size_t length);

// A statement built by BuildQuery: its values and the attributes of its
// columns in order.
struct TQuery {
  TQuery() : values(0) {}
  ~TQuery() { Free(); }
  void Free();
  ISqlStmt* stmt = nullptr;
  TRecord values;
  std::vector<uint16_t> selected;
  std::vector<uint16_t> params;
  std::string sql;
};
// Builds, binds and executes the query of a child view's program for a
// parent record and a saved search's condition string (either may be
// null). kQuerySkipped when a condition names an attribute no table of the
// query has.
long BuildQuery(RecordModel* model, const int16_t* program, size_t length, const TFieldList* parent,
                const char* condition, TQuery* query);
// Fetches the next row into a new record of the kind and view;
// kIvNoMoreData at the end.
long ReadRow(ISqlStmt* stmt, uint16_t kind, uint16_t view, const std::vector<uint16_t>& selected, TRecord* record);
// Fills the "%s" places of the pattern from the record's attributes in
// turn: "?" for a missing value, nothing for one of 150 bytes or more.
// Stops at a place without an attribute and at 150 characters.
void FormatPattern(const RecordModel* model, const TFieldList* record, const char* pattern,
                   const std::vector<uint16_t>& attributes, std::string* text);

// The lowest search number from 1 up that the operator has not used yet.
long NextSearchNumber(RecordModel* model, uint16_t* number);

// Item writes. Codes without a text are the model's own failures; a key
// attribute without a value sets "Primary key '%s' without any value".
constexpr long kInsertNoRecord = -6110;
constexpr long kWriteNoTable = -6011;
constexpr long kInsertUndefinedAttribute = -6027;
constexpr long kUpdateNoRecord = -6010;
constexpr long kUpdateKeyWithoutValue = -6023;
constexpr long kUpdateUndefinedAttribute = -6028;
constexpr long kUpdateNoView = -6056;
constexpr long kDeleteNoTable = -6211;
constexpr long kDeleteKeyWithoutValue = -6223;
// A table without primary attributes: a change would reach every row.
constexpr long kWriteNoPrimaryKey = -6024;

struct IRecordTree;
struct IRecordList;
typedef void* TTreeItem;

// Inserts the record into the main table of the child view; with a tree,
// a new item below the parent shows it.
long InsertRecord(RecordModel* model, IRecordTree* tree, TTreeItem parent, int childView, const TFieldList* record);
// Writes the new record over the row of the tree item's (or else the list
// row's) record, found by its key.
long UpdateRecord(RecordModel* model, IRecordTree* tree, TTreeItem item, int view, IRecordList* list, int row,
                  const TFieldList* record);
long DeleteRecord(RecordModel* model, IRecordTree* tree, TTreeItem item, IRecordList* list, int row);
// Marks the old row removed and inserts the new record beside it.
long ReplaceRecord(RecordModel* model, IRecordTree* tree, TTreeItem item, int view, IRecordList* list, int row,
                   const TFieldList* record);

// Whether the two records hold equal values (or none) for every attribute.
bool SameRecordKey(const TFieldList* a, const TFieldList* b, const std::vector<uint16_t>& key);
// The record of the item, or for a static node that of the nearest
// ancestor that is a database row; null when none is.
const TFieldList* ParentRecord(IRecordTree* tree, TTreeItem item);
// The key that makes two rows of the child view one node: its main
// table's primary attributes without the change time; the internal error
// numbers for a missing table and an undefined attribute are the caller's.
long DuplicateKey(const RecordModel* model, int childView, long noTable, long undefined,
                  std::vector<uint16_t>* key);

// The sort keys of a sort list (at most 61; undefined attributes left out;
// a negative entry descending).
std::vector<TRecordKey> SortKeys(const RecordModel* model, const std::vector<int16_t>& sort);
// Fills the item's children from the child views of its view: rows of the
// views with a query program (one node per key, the newest change time
// shown), a static node for the others; sorted by the item's view. A
// failure is reported at the end, the nodes added so far kept.
long ExpandItem(RecordModel* model, IRecordTree* tree, TTreeItem item);
long SortTreeChildren(RecordModel* model, IRecordTree* tree, TTreeItem item);

// Saved searches and the operator's own columns.
constexpr uint16_t kAttrSearchView = 8;
constexpr uint16_t kAttrSearchColumns = 30;
constexpr uint16_t kAttrSearchSort = 32;
constexpr uint16_t kAttrSearchName = 41;
constexpr uint16_t kAttrSearchCondition = 42;
constexpr uint16_t kAttrSearchNumber = 43;
constexpr uint16_t kViewSearchRoot = 80;
constexpr uint16_t kViewSearch = 81;
// What HvxSearches stores of a search's name and condition text.
constexpr size_t kSearchNameStored = 63;
constexpr size_t kSearchConditionStored = 254;

// The list view's new columns (pairs: attribute, width): a saved search
// keeps them in its item; a view's go into the operator's HvxUsViews row.
long SaveUserColumns(RecordModel* model, IRecordTree* tree, TTreeItem item, const std::vector<uint16_t>& columns);
// The first top-level static node of view 80, null when none.
TTreeItem FindSearchRoot(RecordModel* model, IRecordTree* tree);
long AddSearch(RecordModel* model, IRecordTree* tree, int view, const char* name, const char* condition,
               TTreeItem* item);
// Writes the search's new name, view and condition; its own columns stay
// while the view does.
long UpdateSearch(RecordModel* model, IRecordTree* tree, TTreeItem item, int view, const char* name,
                  const char* condition);
long DeleteSearch(RecordModel* model, IRecordTree* tree, TTreeItem item);

// Fills the list with the rows below the tree item: the columns of its view
// (or of its saved search), the rows of the view's child views (removed
// ones only with showAll), sorted by the view's working sort list.
long FillList(RecordModel* model, IRecordTree* tree, TTreeItem item, IRecordList* list, bool showAll);
long SortList(RecordModel* model, int view, IRecordList* list);
