// The record model's queries: the statement of a child view's query
// program (with the older outer-join form where the source refuses "right
// join"), the rows it reads, the pattern texts and the search numbers.
#include <cstring>

#include "ivmodel.h"
#include "ivops.h"



// Turns a view's query program, a run of 16-bit words, into SQL, executes it and reads its rows
// back as records. BuildQuery empties the query and hands it to a TQueryBuilder, whose Build
// splits the words with ParseProgram, writes columns, joins and conditions, and lets Run prepare,
// bind and execute; when that fails with several tables, Fallback tries another join form. The
// selected and params lists of TQuery tie the steps together: they stand in the order of the
// statement's columns and markers, so ReadRow needs the same selected list. FormatPattern and
// NextSearchNumber work apart from this path.
TProgram ParseProgram(const int16_t* words, size_t length) {
  TProgram p;
  if (!length) return p;
  p.mode = words[0];
  std::vector<int16_t>* into = nullptr;
  for (size_t i = 1; i < length; ++i) {
    int16_t w = words[i];
    // A negative word opens a section and the words after it fill it:
    // 1,-1,10,11,-2,3,-2,4,3,12,-3,10,0 gives mode 1, select {10,11}, table sections {3} and
    // {4,3,12}, and conditions {10,0}. Words after an unknown marker are dropped, as no section is
    // open then.
    if (w < 0) {
      into = nullptr;
      if (w == -1) {
        p.hasSelect = true;
        into = &p.select;
      } else if (w == -2) {
        p.tableSections.emplace_back();
        // The pointer holds only until the next emplace_back may move the sections; each marker
        // resets it before that happens.
        into = &p.tableSections.back();
      } else if (w == -3) into = &p.conditions;
      continue;
    }
    if (into) into->push_back(w);
  }
  return p;
}


void TQuery::Free() {
  // The null pointer makes a second call harmless. The texts and lists stay; BuildQuery clears the
  // lists itself.
  if (stmt) stmt->Free();
  stmt = nullptr;
}

namespace {

// Answers the negated number, so a caller can return it at once: 2013 sets the text and gives
// -2013.
long QueryError(long number) {
  SetErrorText("[Logic] Internal query error (%ld)", number);
  return -number;
}

// Operators come in pairs, the odd one negating the even one before it: 2 is ">", 3 is "<=". The
// null test in WriteCondition relies on the same low bit. The like operators 6 and 7 need a text
// column and become plain equality tests for other types.
const char* OperatorText(int op, bool text) {
  switch (op) {
    case 0: return "=?";
    case 1: return "<>?";
    case 2: return ">?";
    case 3: return "<=?";
    case 4: return "<?";
    case 5: return ">=?";
    case 6: return text ? " like ?" : "=?";
    case 7: return text ? " not like ?" : "<>?";
    default: return (op & 1) ? "<>?" : "=?";
  }
}

// A condition as the statement writes it.
struct TCondition {
  uint16_t attribute;
  int op;
  // False writes a null test, which has no "?" and therefore must not add an entry to params.
  bool bound;
};

class TQueryBuilder {
 public:
  TQueryBuilder(RecordModel* model, TQuery* query) : m(model), q(query) {}

  long Build(const int16_t* words, size_t length, const TFieldList* parent, const char* condition);

 private:
  // Gives false for every attribute until Build has filled tables, so tests of the condition
  // string wait for step 6.
  bool InQuery(uint16_t attribute) const {
    for (int t : tables)
      if (m->TableHasAttribute(t, attribute)) return true;
    return false;
  }
  // The column, with the first table's name when a later table has it too.
  std::string Column(uint16_t attribute) const;
  void WriteCondition(const TCondition& c, std::string* where) const;
  std::string Where(const char* first) const;
  long Run();
  long Fallback();

  RecordModel* m;
  TQuery* q;
  TProgram p;
  std::vector<int> tables;
  std::vector<TCondition> conditions;
  std::string head;
};

// The attribute's entry is used without a test; Build refuses unknown attributes before they can
// reach this point.
std::string TQueryBuilder::Column(uint16_t attribute) const {
  const TAttributeEntry* a = m->GetAttribute(attribute);
  // The table count serves as "none found yet", since no index can equal it.
  size_t first = tables.size();
  bool later = false;
  for (size_t i = 0; i < tables.size(); ++i) {
    if (!m->TableHasAttribute(tables[i], attribute)) continue;
    if (first == tables.size()) first = i;
    else later = true;
  }
  if (later) return m->GetTableName(tables[first]) + std::string(".") + a->column;
  return a->column;
}

void TQueryBuilder::WriteCondition(const TCondition& c, std::string* where) const {
  *where += Column(c.attribute);
  // Without a value, just the low bit of the operator counts: 0 or 2 gives "is null", 1 or 3 gives
  // "is not null".
  if (c.bound) *where += OperatorText(c.op, m->GetAttributeType(c.attribute) == kTypeText);
  else *where += (c.op & 1) ? " is not null" : " is null";
}

// The caller chooses the opening word, because in the fallback form the joins may already have
// written "where". Without conditions the result is empty and the word is not written either.
std::string TQueryBuilder::Where(const char* first) const {
  std::string where;
  for (size_t i = 0; i < conditions.size(); ++i) {
    where += i ? " and " : first;
    WriteCondition(conditions[i], &where);
  }
  return where;
}

long TQueryBuilder::Build(const int16_t* words, size_t length, const TFieldList* parent, const char* condition) {
  // 1. The values: the parent's, then the condition string's.
  if (!q->values.CopyFrom(parent, 200)) return kIvFailed;
  // Kept aside because the tables are not known yet, and because these conditions must follow the
  // program's own in the statement.
  std::vector<TCondition> stringConditions;
  for (const char* at = condition; at && *at;) {
    uint16_t tag = 0;
    uint8_t op = 0;
    const char* value = nullptr;
    size_t valueLength = 0;
    const char* next = ParseConditionElement(at, &tag, &op, &value, &valueLength);
    if (!next) break;
    at = next;
    const TAttributeEntry* a = m->GetAttribute(tag);
    if (!a) return QueryError(2013);
    bool bound = valueLength > 0;
    if (bound) {
      std::string text(value, valueLength);
      uint8_t converted[4096];
      long n = ConvertText(text.c_str(), converted, sizeof converted, a->type);
      if (n < 0) return QueryError(2014);
      // An empty result is no value: the null test then.
      bound = n > 0 && q->values.Append(tag, converted, (size_t)n);
    }
    stringConditions.push_back({tag, op, bound});
  }
  // 2. The program's sections.
  p = ParseProgram(words, length);
  if (!p.hasSelect) return QueryError(2001);
  // The main table's section is the table alone. A later one starts with its table, followed by
  // pairs of an earlier table and the attribute that joins them.
  if (p.tableSections.empty() || p.tableSections[0].size() != 1) return QueryError(2010);
  if (!m->GetTable(p.tableSections[0][0])) return QueryError(2011);
  for (size_t i = 1; i < p.tableSections.size(); ++i)
    if (p.tableSections[i].empty() || !m->GetTable(p.tableSections[i][0])) return QueryError(2012);
  if (p.mode != 1 && p.mode != 2) return QueryError(2005);
  // Index k means the same table in tables and in tableSections; both join loops depend on that.
  for (const auto& section : p.tableSections) tables.push_back(section[0]);
  // 3. The columns.
  head = p.mode == 1 ? "select " : "select distinct ";
  for (size_t i = 0; i < p.select.size(); ++i) {
    uint16_t attribute = (uint16_t)p.select[i];
    if (!m->GetAttribute(attribute)) return QueryError(2015);
    if (!InQuery(attribute)) return QueryError(2020);
    if (i) head += ",";
    head += Column(attribute);
    // Run binds the output columns and ReadRow tags the fields by this order.
    q->selected.push_back(attribute);
  }
  // 4. The tables, each joined one wrapping what stands before it.
  std::string from = m->GetTableName(tables[0]);
  for (size_t k = 1; k < tables.size(); ++k) {
    // With tables A, B and C the text becomes "(A right join B on B.x=A.x) right join C on
    // C.y=A.y". The first join needs no brackets.
    if (k >= 2) from = "(" + from + ")";
    const char* joined = m->GetTableName(tables[k]);
    from += std::string(" right join ") + joined;
    const std::vector<int16_t>& s = p.tableSections[k];
    // Pairs start at index 1, after the table itself; a leftover single word is ignored.
    for (size_t j = 1; j + 1 < s.size(); j += 2) {
      const TAttributeEntry* a = m->GetAttribute(s[j + 1]);
      const char* other = m->GetTableName(s[j]);
      if (!a || !other) return QueryError(2025);
      from += std::string(j == 1 ? " on " : " and ") + joined + "." + a->column + "=" + other + "." + a->column;
    }
  }
  // 5. The program's conditions.
  for (size_t j = 0; j + 1 < p.conditions.size(); j += 2) {
    uint16_t attribute = (uint16_t)p.conditions[j];
    if (!m->GetAttribute(attribute)) return QueryError(2062);
    // A program condition outside the tables is just left out, whereas one from the condition
    // string stops the whole query in step 6.
    if (!InQuery(attribute)) continue;
    bool bound = FindValue(parent, attribute) != nullptr;
    // The user id need not come from the parent: the model's own is appended to the values, as Run
    // looks there for what it binds.
    if (!bound && attribute == kAttrUserId && !m->userId.empty())
      bound = q->values.Append(kAttrUserId, m->userId.data(), m->userId.size());
    conditions.push_back({attribute, p.conditions[j + 1], bound});
  }
  // 6. The condition string's, which must lie in the query's tables.
  for (const TCondition& c : stringConditions) {
    if (!InQuery(c.attribute)) return kQuerySkipped;
    conditions.push_back(c);
  }
  // Markers are positional, so params must follow the order in which Where writes the conditions,
  // with the null tests left out.
  for (const TCondition& c : conditions)
    if (c.bound) q->params.push_back(c.attribute);
  // 7 and 8.
  q->sql = head + " from " + from + Where(" where ");
  long rc = Run();
  // A single table has no join to rewrite, so its failure is final.
  if (rc < 0 && tables.size() > 1) rc = Fallback();
  return rc;
}

long TQueryBuilder::Run() {
  ISqlStmt* stmt = nullptr;
  long rc = m->db->Prepare(q->sql.c_str(), &stmt);
  if (rc < 0) return rc;
  // Checked before binding, since the loops below pair markers and columns with the lists purely
  // by position.
  if (stmt->GetParamCount() != (long)q->params.size()) rc = kParamCountMismatch;
  else if (stmt->GetColumnCount() != (long)q->selected.size()) rc = kColumnCountMismatch;
  // The first failure ends the loop through rc, and its code tells which step failed: attribute,
  // value, binding or setting.
  for (size_t i = 0; rc >= 0 && i < q->params.size(); ++i) {
    const TAttributeEntry* a = m->GetAttribute(q->params[i]);
    const TFieldEntry* value = q->values.Find(q->params[i]);
    if (!a) rc = -363601;
    else if (!value) rc = -363602;
    else if (stmt->BindParam((int)i, kBindInput, a->type, a->size) < 0) rc = -363603;
    else if (stmt->SetParam((int)i, value->Value(), value->length) < 0) rc = -363604;
  }
  for (size_t i = 0; rc >= 0 && i < q->selected.size(); ++i) {
    const TAttributeEntry* a = m->GetAttribute(q->selected[i]);
    if (stmt->BindColumn((int)i, kBindOutput, a->type, a->size) < 0) rc = -363605;
  }
  if (rc >= 0) rc = stmt->Execute();
  if (rc < 0) {
    // The query takes the statement over only after a successful Execute; until then it has to be
    // released here.
    stmt->Free();
    return rc;
  }
  q->stmt = stmt;
  return 0;
}

// 9. The older outer-join form: the tables listed, the joins as "*="
// conditions; it holds only values of the main table.
long TQueryBuilder::Fallback() {
  const char* main = m->GetTableName(tables[0]);
  // Each bound attribute must be a column of the main table; otherwise the message names that
  // table and no second statement is tried.
  for (uint16_t attribute : q->params) {
    if (!m->TableHasAttribute(tables[0], attribute)) {
      SetErrorText(
          "Your database system do not support the\n\"right join\" query used!\n\nTry to remove attributes that are "
          "not defined\nin table '%s'",
          main);
      return kRightJoinRefused;
    }
  }
  // The first form's failure is not this one's.
  SetErrorText(nullptr);
  std::string from = main, joins;
  for (size_t k = 1; k < tables.size(); ++k) {
    const char* joined = m->GetTableName(tables[k]);
    from += std::string(",") + joined;
    const std::vector<int16_t>& s = p.tableSections[k];
    for (size_t j = 1; j + 1 < s.size(); j += 2) {
      // Used without tests because Build has already refused joins with an unknown table or
      // attribute.
      const std::string& column = m->GetAttribute(s[j + 1])->column;
      joins += std::string(joins.empty() ? " where " : " and ") + m->GetTableName(s[j]) + "." + column + "*=" +
               joined + "." + column;
    }
  }
  // For example "select x from A,B where A.c*=B.c and x=?". Head, selected and params are reused
  // unchanged, so Run can bind as before.
  q->sql = head + " from " + from + joins + Where(joins.empty() ? " where " : " and ");
  return Run();
}

}  // namespace

long BuildQuery(RecordModel* model, const int16_t* program, size_t length, const TFieldList* parent,
                const char* condition, TQuery* query) {
  // The old statement goes and the lists are emptied first, even if the build then fails; the
  // builder only appends to the lists.
  query->Free();
  query->selected.clear();
  query->params.clear();
  if (!model->db) return kIvFailed;
  TQueryBuilder builder(model, query);
  return builder.Build(program, length, parent, condition);
}

long ReadRow(ISqlStmt* stmt, uint16_t kind, uint16_t view, const std::vector<uint16_t>& selected, TRecord* record) {
  long rc = stmt->Fetch();
  if (rc < 0) return rc;
  // Emptied only after a successful fetch, so at the end of the rows the record keeps its last
  // contents.
  record->Free();
  if (!record->AppendHeader(kind, view)) return kIvFailed;
  for (size_t i = 0; i < selected.size(); ++i) {
    void* data = nullptr;
    long n = stmt->GetColumn((int)i, &data);
    if (n > 32700) return kIvFailed;
    // A column without data adds no field, so readers of the record find the attribute missing
    // rather than empty.
    if (n > 0 && data && !record->Append(selected[i], data, (size_t)n)) return kIvFailed;
  }
  return 0;
}

void FormatPattern(const RecordModel* model, const TFieldList* record, const char* pattern,
                   const std::vector<uint16_t>& attributes, std::string* text) {
  text->clear();
  size_t next = 0;
  for (const char* at = pattern ? pattern : ""; *at && text->size() <= kPatternTextSize; ++at) {
    // A "%" not followed by "s" is copied like other characters. Reading at[1] is fine at the end,
    // where it is the closing null.
    if (at[0] != '%' || at[1] != 's') {
      text->push_back(*at);
      continue;
    }
    // More "%s" than attributes ends the text there: "%s: %s" with one attribute of value 12 gives
    // "12: ".
    if (next >= attributes.size()) break;
    uint16_t attribute = attributes[next++];
    const TFieldEntry* value = FindValue(record, attribute);
    if (!value) text->push_back('?');
    else if (value->length < kPatternTextSize) {
      char converted[kPatternTextSize * 4];
      if (ConvertToText(value->Value(), value->length, model->GetAttributeType(attribute), converted,
                        sizeof converted) >= 0)
        text->append(converted);
    }
    ++at;
  }
  // The loop tests the length before adding, so the last value can overshoot and is cut here.
  if (text->size() > kPatternTextSize) text->resize(kPatternTextSize);
}

long NextSearchNumber(RecordModel* model, uint16_t* number) {
  *number = 1;
  if (!model->db) return kIvFailed;
  ISqlStmt* stmt = nullptr;
  // The ascending order is what lets the loop find the lowest gap: saved numbers 1, 2 and 4 give
  // 3, and no rows give 1.
  long rc = model->db->PrepareBound("select zUserId,zSearchNo from HvxSearches where zUserId=? order by zSearchNo",
                                    "A#31", "A#31;N2", &stmt);
  if (rc < 0) return rc;
  rc = stmt->SetParam(0, model->userId.data(), (long)model->userId.size());
  if (rc >= 0) rc = stmt->Execute();
  while (rc >= 0 && (rc = stmt->Fetch()) >= 0) {
    uint16_t saved = 0;
    if (stmt->CopyColumn(1, &saved) != 2 || saved != *number) break;
    ++*number;
  }
  // Running out of rows means the numbers had no gap, which is a normal result; other failures are
  // returned after the statement is freed.
  if (rc == kIvNoMoreData) rc = 0;
  stmt->Free();
  return rc < 0 ? rc : 0;
}
