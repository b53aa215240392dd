// The record model: meta tables, queries, rows and pattern texts.
#include "ivmodel.h"

#include <cstring>

#include "ivbuffers.h"
#include "ivops.h"

// ------------------------------------------------------------ records

long ModelInternalError(long number) {
  // For 6110 this stores "Internal error (6110)" as the pending message and answers -6110, so
  // callers can return the result directly as a failure code. The number is passed in positive.
  SetErrorText("[Logic] Internal error (%ld)", number);
  return -number;
}

void TRecord::Free() { FreeSlot(&m_data); }

bool TRecord::CopyFrom(const TFieldList* other, uint32_t room) {
  // The old buffer goes before other is read, so other must not point into this record's own data.
  Free();
  uint32_t length = FieldListLength(other);
  // A list begins with a 4-byte length word that counts itself, so even an empty or null source
  // takes 4 bytes.
  if (length < 4) length = 4;
  if (!ReplaceBlock(&m_data, length + room)) return false;
  memset(m_data, 0, length + room);
  if (other) memcpy(m_data, other, FieldListLength(other));
  else *(uint32_t*)m_data = 4;
  // The capacity covers entries plus spare room: a 100-byte list copied with room 50 gives 150,
  // and Append is told this figure.
  m_capacity = length + room;
  return true;
}

bool TRecord::Append(uint16_t tag, const void* data, size_t length) {
  // The first Append creates the buffer as an empty list. The default capacity of 500 asks for 496
  // bytes of room, which with the 4-byte length word makes 500 again.
  if (!m_data && !CopyFrom(nullptr, m_capacity < 4 ? 0 : m_capacity - 4)) return false;
  return AppendValue(&m_data, &m_capacity, data, length, tag) != nullptr;
}

bool TRecord::AppendHeader(uint16_t kind, uint16_t view) {
  uint16_t header[2] = {kind, view};
  return Append(kAttrHeader, header, sizeof header);
}

bool RecordHeader(const TFieldList* record, uint16_t* kind, uint16_t* view) {
  const TFieldEntry* e = FindValue(record, kAttrHeader);
  // An entry shorter than two 16-bit words counts as no header. In that case kind and view are
  // left untouched, so callers must check the answer before using them.
  if (!e || e->length < 4) return false;
  memcpy(kind, e->Value(), 2);
  memcpy(view, e->Value() + 2, 2);
  return true;
}

// ------------------------------------------------------------ accessors

RecordModel::RecordModel() {}
RecordModel::~RecordModel() { ClearModel(this); }

namespace {

template <class T, size_t N>
T* At(const std::unique_ptr<T> (&table)[N], int number) {
  // The negative test comes before the cast, which would otherwise turn -1 into a huge index. N is
  // deduced from the array, so the bound follows the size constants of RecordModel.
  return number >= 0 && (size_t)number < N ? table[number].get() : nullptr;
}

bool Contains(const std::vector<uint16_t>& list, uint16_t value) {
  for (uint16_t v : list)
    if (v == value) return true;
  return false;
}

}  // namespace

const TTableEntry* RecordModel::GetTable(int number) const { return At(tables, number); }
const char* RecordModel::GetTableName(int number) const {
  const TTableEntry* t = GetTable(number);
  return t ? t->name.c_str() : nullptr;
}
const TAttributeEntry* RecordModel::GetAttribute(int number) const { return At(attributes, number); }
uint8_t RecordModel::GetAttributeType(int number) const {
  const TAttributeEntry* a = GetAttribute(number);
  return a ? a->type : 0;
}
const TViewEntry* RecordModel::GetView(int number) const { return At(views, number); }
TViewEntry* RecordModel::GetView(int number) { return At(views, number); }
const TChildViewEntry* RecordModel::GetChildView(int number) const { return At(childViews, number); }

// With children {5, 7}, a previous of 0 gives 5, 5 gives 7 and 7 gives 0. The position is found
// again by value on each call, so the walk relies on a view listing each child once.
uint16_t RecordModel::NextChildView(int view, uint16_t previous) const {
  const TViewEntry* v = GetView(view);
  if (!v) return 0;
  size_t i = 0;
  if (previous) {
    while (i < v->children.size() && v->children[i] != previous) ++i;
    // Steps past the match. When previous is not in the list, i ends beyond the size and the
    // answer is 0, the same as at the end.
    ++i;
  }
  return i < v->children.size() ? v->children[i] : 0;
}


int RecordModel::QueryTable(int childView, int n) const {
  const TChildViewEntry* c = GetChildView(childView);
  if (!c || n < 0) return -1;
  // The program is parsed anew on each call. The first word of a table section is its table
  // number, so n = 0 gives the main table and higher n the joined ones.
  TProgram p = ParseProgram(c->query.data(), c->query.size());
  if ((size_t)n >= p.tableSections.size() || p.tableSections[n].empty()) return -1;
  return p.tableSections[n][0];
}

bool RecordModel::TableHasAttribute(int table, uint16_t attribute) const {
  const TTableEntry* t = GetTable(table);
  return t && (Contains(t->primary, attribute) || Contains(t->other, attribute));
}

bool RecordModel::IsPrimaryAttribute(int table, uint16_t attribute) const {
  const TTableEntry* t = GetTable(table);
  return t && Contains(t->primary, attribute);
}

int RecordModel::NextSearchableView(int after) const {
  // A negative after starts at view 0, otherwise the search starts one past after. Feeding each
  // answer back in walks all searchable views above 0 until 0 comes back.
  for (int v = after < 0 ? 0 : after + 1; v < kViews; ++v)
    if (views[v] && views[v]->searchable) return v;
  return 0;
}

// ------------------------------------------------------------ loading

void ParseConnectIdentity(const char* connect, std::string* dataSource, std::string* userId) {
  auto value = [&](const char* key) -> std::string {
    // The key counts only at the start of the string or directly after ";" or ",", so the "UID="
    // inside "XUID=" is passed over. "DSN=inv;UID=kim" yields "inv" and "kim". The comparison is
    // case-sensitive.
    const char* at = connect ? strstr(connect, key) : nullptr;
    while (at && at != connect && at[-1] != ';' && at[-1] != ',') at = strstr(at + 1, key);
    if (!at) return std::string();
    at += strlen(key);
    return std::string(at, strcspn(at, ";,"));
  };
  *dataSource = value("DSN=");
  *userId = value("UID=");
  if (userId->empty()) *userId = "unknown";
}

void ClearModel(RecordModel* model) {
  for (auto& e : model->tables) e.reset();
  for (auto& e : model->attributes) e.reset();
  for (auto& e : model->views) e.reset();
  for (auto& e : model->childViews) e.reset();
  // Gives back the reference LoadMeta took. Setting db to null afterwards lets the destructor run
  // after a failed load without releasing twice. The data source and user id are not cleared.
  if (model->db) model->db->Release();
  model->db = nullptr;
}

namespace {

// The columns of a fetched row.
struct TRow {
  ISqlStmt* stmt;
  uint16_t Number(int i) const {
    void* data = nullptr;
    long n = stmt->GetColumn(i, &data);
    uint16_t v = 0;
    // Copies at most two bytes over a zeroed value. A one-byte column such as zDataType fills just
    // the low byte, and a column without data reads as 0.
    if (n > 0 && data) memcpy(&v, data, n < 2 ? (size_t)n : 2);
    return v;
  }
  // Tells a column without data from a stored 0, which Number cannot do.
  bool Has(int i) const { return stmt->GetColumn(i, nullptr) > 0; }
  std::string Text(int i) const {
    void* data = nullptr;
    long n = stmt->GetColumn(i, &data);
    return n > 0 && data ? std::string((const char*)data, (size_t)n) : std::string();
  }
  template <class T>
  std::vector<T> List(int i) const {
    void* data = nullptr;
    long n = stmt->GetColumn(i, &data);
    // Only whole elements are taken: 7 bytes of 16-bit words give three elements and the last byte
    // is dropped.
    std::vector<T> list(n > 0 && data ? (size_t)n / sizeof(T) : 0);
    if (!list.empty()) memcpy(list.data(), data, list.size() * sizeof(T));
    return list;
  }
};

// Runs a meta statement and hands each row to read; rows whose number is
// at or beyond the table's size are the reader's to leave out.
template <class F>
long ReadRows(ISqlDb* db, const char* sql, const char* params, const char* columns, const char* value, F read) {
  ISqlStmt* stmt = nullptr;
  long rc = db->PrepareBound(sql, params, columns, &stmt);
  if (rc < 0) return rc;
  // The value is bound as the statement's first parameter, before Execute. Statements without a
  // "?" pass null and skip this.
  if (value) rc = stmt->SetParam(0, value, (long)strlen(value));
  if (rc >= 0) rc = stmt->Execute();
  while (rc >= 0) {
    rc = stmt->Fetch();
    if (rc == kIvNoMoreData) {
      // The end of the rows is the normal outcome, so it becomes 0 and callers need to test only
      // for negative results.
      rc = 0;
      break;
    }
    if (rc >= 0) read(TRow{stmt});
  }
  // Reached on success and failure alike once the statement is prepared; a failed preparation
  // returns earlier.
  stmt->Free();
  return rc;
}

template <class T, size_t N>
T* Slot(std::unique_ptr<T> (&table)[N], uint16_t number) {
  if (number >= N) return nullptr;
  // A later row with the same number replaces the earlier entry completely. A null answer tells
  // the reader to skip the row.
  table[number].reset(new T);
  return table[number].get();
}

// Reads the four shared tables first and the operator's rows last, because those override entries
// that must already exist. The first failure ends the reading, and LoadMeta then empties the
// model.
long ReadMeta(RecordModel* m) {
  long rc = ReadRows(m->db, "select zTableNo,zParent,zLabel,zPrimAttr,zSecAttr,zUpdAttr from HvxTables", nullptr,
                     "N2;N2;A#15;N2#30;N2#252;N2#252", nullptr, [&](const TRow& r) {
                       TTableEntry* t = Slot(m->tables, r.Number(0));
                       if (!t) return;
                       t->parent = r.Number(1);
                       t->name = r.Text(2);
                       t->primary = r.List<uint16_t>(3);
                       t->other = r.List<uint16_t>(4);
                       t->update = r.List<uint16_t>(5);
                     });
  if (rc < 0) return rc;
  rc = ReadRows(m->db,
                "select zAttribNo,zLabel,zDataType,zMaxSize,zTextForm,zColWidth,zDefault,zExtra,zAbbrev,zName,zDesc "
                "from HvxAttribs",
                nullptr, "N2;A#15;N1;N2;N2;N2;A#254;A#254;A#31;A#63;A#254", nullptr, [&](const TRow& r) {
                  TAttributeEntry* a = Slot(m->attributes, r.Number(0));
                  if (!a) return;
                  a->column = r.Text(1);
                  a->type = (uint8_t)r.Number(2);
                  // A missing size becomes 16, while a stored 0 stays 0. The column width below
                  // follows the same rule.
                  a->size = r.Has(3) ? r.Number(3) : 16;
                  a->textForm = r.Number(4);
                  a->width = r.Has(5) ? r.Number(5) : 16;
                  a->defaultText = r.Text(6);
                  a->extra = r.Text(7);
                  a->abbreviation = r.Text(8);
                  a->name = r.Text(9);
                  a->description = r.Text(10);
                });
  if (rc < 0) return rc;
  rc = ReadRows(m->db, "select zViewNo,zLabel,zChildren,zName,zSort,zProj,zCond,zSearch from HvxViews", nullptr,
                "N2;A#15;N2#62;A#63;I2#62;N2#252;A#254;N1", nullptr, [&](const TRow& r) {
                  TViewEntry* v = Slot(m->views, r.Number(0));
                  if (!v) return;
                  v->label = r.Text(1);
                  v->children = r.List<uint16_t>(2);
                  v->name = r.Text(3);
                  v->sort = r.List<int16_t>(4);
                  v->columns = r.List<uint16_t>(5);
                  v->condition = r.Text(6);
                  v->searchable = r.Number(7) != 0;
                });
  if (rc < 0) return rc;
  rc = ReadRows(m->db,
                "select zChViewNo,zIconNo,zLabel,zPathT,zPathA,zBriefT,zBriefA,zName,zDesc,zQuery,zCond "
                "from HvxChViews",
                nullptr, "N2;N2;A#15;A#63;N2#28;A#63;N2#28;A#63;A#254;I2#254;A#127", nullptr, [&](const TRow& r) {
                  TChildViewEntry* c = Slot(m->childViews, r.Number(0));
                  if (!c) return;
                  c->icon = r.Number(1);
                  c->label = r.Text(2);
                  c->pathPattern = r.Text(3);
                  c->pathAttributes = r.List<uint16_t>(4);
                  c->briefPattern = r.Text(5);
                  c->briefAttributes = r.List<uint16_t>(6);
                  c->name = r.Text(7);
                  c->description = r.Text(8);
                  c->query = r.List<int16_t>(9);
                });
  if (rc < 0) return rc;
  return ReadRows(m->db, "select zViewNo,zSort,zProj from HvxUsViews where zUserId=?", "A#31", "N2;I2#62;N2#254",
                  m->userId.c_str(), [&](const TRow& r) {
                    // Looks the view up instead of creating it, so an operator's row for an
                    // undefined view is dropped.
                    TViewEntry* v = m->GetView(r.Number(0));
                    if (!v) return;
                    std::vector<int16_t> sort = r.List<int16_t>(1);
                    std::vector<uint16_t> columns = r.List<uint16_t>(2);
                    // An empty list means no choice by the operator, and the view keeps its shared
                    // sort order or columns.
                    if (!sort.empty()) v->sort = sort;
                    if (!columns.empty()) v->columns = columns;
                  });
}

}  // namespace

long LoadMeta(RecordModel* model, ISqlDb* db, const char* dataSource, const char* userId) {
  // Drops the model's old database reference before the new one is taken, so the caller must hold
  // its own reference to db throughout.
  ClearModel(model);
  PushStatus("Reading meta data");
  // Dispatches waiting messages for about 300 ms. The answer is not used, so a break requested
  // here does not stop the load.
  PumpMessagesFor(300);
  db->AddRef();
  model->db = db;
  model->dataSource = dataSource ? dataSource : "";
  // Must be set before ReadMeta, which selects the operator's view rows by this id.
  model->userId = userId && *userId ? userId : "unknown";
  long rc = ReadMeta(model);
  if (rc < 0) ClearModel(model);
  PopStatus();
  return rc;
}
