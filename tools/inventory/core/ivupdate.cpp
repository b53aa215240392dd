// The five update procedures, run by the node update with one rule set
// each, and the exchange's date and time parsers.
#include "ivupdate.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ivbuffers.h"
#include "ivops.h"
#include "ivvalues.h"

namespace {

// Exchange tables are merged into the inventory database row by row, with the SQL texts and column
// positions taken from a rule set. A procedure opens a TStep, prepares its statements, then looks
// up the stored row for an exchange row and decides whether to restore, update or insert. The
// magazine and board procedures first run PresToUnk and end with UnseenToRemoved, so that rows the
// loop did not settle become removed; an early return skips that end. Negative results are
// failures and leave through TRY, while TStep's destructor frees what was prepared. Cabinets are
// instead gathered from magazine tables in the database.
const char kMissingRule[] = "The update rules of class %s lack %s.";

bool Digits2(const char* text, int* value) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  *value = (text[0] - '0') * 10 + (text[1] - '0');
  return true;
}

// The fields are compared one by one from the year down, since the struct stores the milliseconds
// first and its bytes in order do not sort by time.
int CompareTimes(const TDateTimeValue& a, const TDateTimeValue& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  if (a.milliseconds != b.milliseconds) return a.milliseconds < b.milliseconds ? -1 : 1;
  return 0;
}

// Returns from the enclosing function on a negative result. Zero and positive results are dropped,
// so a value needed later is stored first and then handed to TRY, as with found and same. The
// do-while makes it one statement, so it can follow an if without braces.
#define TRY_STEP(call)       \
  do {                       \
    long rc_ = (call);       \
    if (rc_ < 0) return rc_; \
  } while (0)

// One procedure's statements and rules; everything prepared is freed and
// the status popped when it ends, also after an error.
class TStep {
 public:
  TStep(const TUpdateInputs& in, const char* status) : m_in(in), m_rules(*in.rules) {
    PushStatus("%s", status ? status : "");
  }
  ~TStep() {
    for (ISqlStmt* s : m_owned) s->Free();
    if (m_table) m_table->Free();
    PopStatus();
  }
  const UpdateRuleSet& Rules() const { return m_rules; }
  const TUpdateInputs& In() const { return m_in; }

  long Missing(int key) {
    SetErrorText(kMissingRule, m_rules.ClassName(), RuleKeyName(key));
    return kUpdateRuleMissing;
  }
  // params and columns are rule keys of the signature texts; a negative columns key means a
  // statement without result columns. The step owns the statement only once the prepare has
  // succeeded, so a failed one is not freed by the destructor.
  long Prepare(int text, int params, int columns, ISqlStmt** stmt) {
    *stmt = nullptr;
    if (!m_rules.Text(text)) return Missing(text);
    long rc = m_in.db->PrepareBound(m_rules.Text(text), m_rules.Text(params), columns < 0 ? nullptr : m_rules.Text(columns),
                                    stmt);
    if (rc < 0) return rc;
    m_owned.push_back(*stmt);
    return 0;
  }
  struct TPrepared {
    int text, params, columns;
    ISqlStmt** stmt;
  };
  // The statements in order; the first failure ends.
  long PrepareAll(const std::vector<TPrepared>& list) {
    for (const TPrepared& each : list) TRY_STEP(Prepare(each.text, each.params, each.columns, each.stmt));
    return 0;
  }
  // A bound value at the rule's position; an optional position the rules
  // leave out binds nothing.
  long Bind(ISqlStmt* stmt, int key, const void* data, long length, bool optional = false) {
    int position;
    if (!m_rules.Position(key, &position)) return optional ? 0 : Missing(key);
    return stmt->SetParam(position, data, length);
  }
  long BindNode(ISqlStmt* stmt, int key) { return Bind(stmt, key, &m_in.nodeId, 4); }
  long BindTime(ISqlStmt* stmt, int key, const TDateTimeValue& time) { return Bind(stmt, key, &time, 8); }
  long BindNull(ISqlStmt* stmt, int key) { return Bind(stmt, key, nullptr, 0); }
  long BindState(ISqlStmt* stmt, int key) {
    static const uint8_t zero = 0;
    return Bind(stmt, key, &zero, 1);
  }
  // With older set, the removed parameter gets 1, so a report older than the stored row is written
  // as already removed; otherwise null clears the mark.
  long BindRemoved(ISqlStmt* stmt, int key, bool older) {
    static const uint8_t one = 1;
    return older ? Bind(stmt, key, &one, 1) : BindNull(stmt, key);
  }
  long Copy(IStmt* source, ISqlStmt* target, int mapping) {
    return CopyColumnsToParams(source, target, m_rules.Mapping(mapping), m_rules.MappingBytes(mapping));
  }
  long Compare(IStmt* source, IStmt* target, int mapping) {
    return CompareColumns(source, target, m_rules.Mapping(mapping), m_rules.MappingBytes(mapping));
  }
  // Executes and fetches: 1 a row, 0 none, or the failure (when any
  // failure does not count as no row).
  static long Found(ISqlStmt* stmt, bool anyFailureIsNone) {
    long rc = stmt->Execute();
    if (rc >= 0) rc = stmt->Fetch();
    // On 1 the statement stays open on its row: the caller reads or copies the columns first and
    // closes it afterwards. With anyFailureIsNone a failed Execute looks like a missing row, so
    // the caller goes on to its insert path.
    if (rc >= 0) return 1;
    if (rc == kIvNoMoreData || anyFailureIsNone) return 0;
    return rc;
  }
  // The formatted rule executed directly.
  long Direct(int key, const char* expected, const char* text, bool ignore = false) {
    std::string sql;
    if (!FormatRule(m_rules.Text(key), expected, text, m_in.nodeId, &sql)) return ignore ? 0 : kUpdateTextTooLong;
    long rc = m_in.db->ExecuteDirect(sql.c_str());
    return ignore ? 0 : rc;
  }
  // The exchange table opened and executed: 1 with a first row, 0 none.
  long OpenExchange() {
    if (!m_rules.Text(kRuleDbsTable)) return Missing(kRuleDbsTable);
    long rc = m_in.dbs->OpenTable(m_rules.Text(kRuleDbsTable), m_rules.Text(kRuleDbsProj), 0, &m_table);
    if (rc < 0) return rc;
    if ((rc = m_table->Execute()) < 0) return rc;
    return NextRow();
  }
  // Turns the fetch into what the loops expect: 1 a row, 0 the end, negative a failure. They run
  // while the value is above 0 and then pass the last one to TRY, which tells a table read to its
  // end from one that broke off.
  long NextRow() {
    long rc = m_table->Fetch();
    if (rc == kIvNoMoreData) return 0;
    return rc < 0 ? rc : 1;
  }
  IStmt* Table() const { return m_table; }
  // The end of a history step: what was not seen is removed.
  long UnseenToRemoved(ISqlStmt* unkToRem) {
    long rc = BindTime(unkToRem, kRuleURpChanged, m_in.updateTime);
    if (rc >= 0) rc = BindNode(unkToRem, kRuleURpNodeId);
    if (rc >= 0) rc = unkToRem->Execute();
    return rc < 0 ? rc : 0;
  }
  // The stored state byte at Sa_State; -1 when the rules have none.
  int State(ISqlStmt* select) {
    int position;
    if (!m_rules.Position(kRuleSaState, &position)) return -1;
    void* data = nullptr;
    long n = select->GetColumn(position, &data);
    // A null state reads as 0. That and the -1 for a missing rule are both below 10, so neither
    // makes the callers skip the row.
    return n >= 1 && data ? *(const uint8_t*)data : 0;
  }

 private:
  const TUpdateInputs& m_in;
  const UpdateRuleSet& m_rules;
  std::vector<ISqlStmt*> m_owned;
  IStmt* m_table = nullptr;
};

#define TRY TRY_STEP

// The board date from the exchange row's Da_Date and Da_Time columns.
TDateTimeValue BoardDate(TStep& step) {
  TDateTimeValue date = {};
  // Without a Da_Date position the date stays unset, and without Da_Time the milliseconds stay 0.
  // The two parsers write different fields, so neither undoes the other.
  SetUnsetDate(&date);
  int position;
  void* data = nullptr;
  if (step.Rules().Position(kRuleDaDate, &position)) {
    long n = step.Table()->GetColumn(position, &data);
    if (n >= 0) ParseExchangeDate((const char*)data, (size_t)n, &date);
  }
  if (step.Rules().Position(kRuleDaTime, &position)) {
    long n = step.Table()->GetColumn(position, &data);
    if (n >= 0) ParseExchangeTime((const char*)data, (size_t)n, &date);
  }
  return date;
}

// The placeholder magazine of a board whose magazine is missing (the node
// id at the rules' position unless nodeKey is -1); its outcome is ignored.
long InsertPlaceholder(TStep& step, ISqlStmt* selMag, ISqlStmt* insMag, int nodeKey, bool withKey,
                       const TDateTimeValue& added) {
  static const uint16_t rowPos = 999;
  if (nodeKey >= 0) TRY(step.BindNode(insMag, nodeKey));
  // "?" is also the value magazine starts with in UpdateBoardTable, so the board's later lookups
  // and its insert use the same key as this placeholder.
  if (withKey) TRY(step.Bind(insMag, kRuleIMpUneqMag, "?", 1));
  TRY(step.BindNull(insMag, kRuleIMpState));
  TRY(step.BindTime(insMag, kRuleIMpAdded, added));
  TRY(step.BindTime(insMag, kRuleIMpChanged, step.In().updateTime));
  TRY(step.BindNull(insMag, kRuleIMpRemoved));
  TRY(step.Copy(step.Table(), insMag, kRuleDtoIM));
  TRY(step.Bind(insMag, kRuleIMpRowPos, &rowPos, 2, true));
  TRY(step.Bind(insMag, kRuleIMpSection, "c", 1, true));
  selMag->Close();
  insMag->Execute();
  return 0;
}

// The board and the central processor board updates. A central processor
// board is found without its magazine's key and dated by the update; its
// stored rows are all marked with RemAll, and one that differs at its
// location is inserted anew where a board is updated.
long UpdateBoardTable(const TUpdateInputs& in, bool central) {
  TStep step(in, in.rules->Text(kRuleDbsTable));
  // PresToUnk must run before the first exchange row is handled: restore, update and insert then
  // settle the rows they reach, and what is left over goes to UnseenToRemoved at the end.
  TRY(step.Direct(kRulePresToUnk, "u", nullptr));
  ISqlStmt *unkToRem, *remOld = nullptr, *remAll, *selMag, *insMag, *select, *selLoc, *restore, *update = nullptr,
                      *insert;
  std::vector<TStep::TPrepared> statements = {{kRuleUnkToRem, kRuleUnkToRemP, -1, &unkToRem},
                                               {kRuleRemOld, kRuleRemOldP, -1, &remOld},
                                               {kRuleRemAll, kRuleRemAllP, -1, &remAll},
                                               {kRuleSelMag, kRuleSelMagP, kRuleSelMagA, &selMag},
                                               {kRuleInsMag, kRuleInsMagP, -1, &insMag},
                                               {kRuleSelect, kRuleSelectP, kRuleSelectA, &select},
                                               {kRuleSelLoc, kRuleSelLocP, kRuleSelLocA, &selLoc},
                                               {kRuleRestore, kRuleRestoreP, -1, &restore},
                                               {kRuleUpdate, kRuleUpdateP, -1, &update},
                                               {kRuleInsert, kRuleInsertP, -1, &insert}};
  // The central processor boards have neither RemOld nor Update.
  if (central)
    for (size_t i = statements.size(); i-- > 0;)
      if (statements[i].stmt == &remOld || statements[i].stmt == &update) statements.erase(statements.begin() + i);
  // For central processor boards remOld and update stay null. The code below relies on two things
  // for that: later stays true, so the RemOld branch is not entered, and the update branch asks
  // for !central.
  TRY(step.PrepareAll(statements));
  long row = step.OpenExchange();
  IStmt* table = step.Table();
  for (; row > 0; row = step.NextRow()) {
    TDateTimeValue boardDate = central ? in.updateTime : BoardDate(step);
    TRY(step.BindNode(selMag, kRuleSMpNodeId));
    TRY(step.Copy(table, selMag, kRuleDtoSM));
    std::string magazine = "?";
    if (!TStep::Found(selMag, true)) {
      if (in.boardsOnly) {
        SetErrorText(central ? "Board with no magazine!\nAll tables must be updated."
                             : "KDX880 Board with no Magazine!\nAll tables must be updated.");
        return kUpdateBoardWithoutMagazine;
      }
      // The central processor's placeholder takes the node id at parameter 0
      // and its key from the exchange row.
      if (central) TRY(insMag->SetParam(0, &in.nodeId, 4));
      TRY(InsertPlaceholder(step, selMag, insMag, central ? -1 : kRuleIMpNodeId, !central, boardDate));
    } else if (central) {
      selMag->Close();
    } else {
      int position;
      if (!step.Rules().Position(kRuleSMaUneqMag, &position)) return step.Missing(kRuleSMaUneqMag);
      void* data = nullptr;
      long n = selMag->GetColumn(position, &data);
      TRY(n);
      magazine.assign(data ? (const char*)data : "", data ? (size_t)n : 0);
      selMag->Close();
    }
    TRY(step.BindNode(select, kRuleSpNodeId));
    if (!central) TRY(step.Bind(select, kRuleSpUneqMag, magazine.data(), (long)magazine.size()));
    TRY(step.Copy(table, select, kRuleDtoS));
    long found = TStep::Found(select, false);
    TRY(found);
    // State 10 leaves the stored row as it is: this board gets no removal, restore, update or
    // insert.
    if (found && step.State(select) == 10) {
      select->Close();
      continue;
    }
    // older and later place the report against the stored Added date. With equal dates both are
    // false: RemOld runs, and a matching row at the location is then restored. A report of 1997
    // against a row added in 1998 is older: RemOld runs, a matching row at the location is left
    // alone, and otherwise the row is written with removed set to 1. A report of 1999 is later and
    // runs RemAll instead.
    bool older = false;
    if (found) {
      bool later = true;
      if (!central) {
        int position;
        if (!step.Rules().Position(kRuleSaAdded, &position)) return step.Missing(kRuleSaAdded);
        void* data = nullptr;
        TDateTimeValue added = {};
        // An Added value that is null or not 8 bytes long leaves year 0 here, so the board counts
        // as later and RemAll runs.
        if (select->GetColumn(position, &data) == 8 && data) memcpy(&added, data, 8);
        older = CompareTimes(boardDate, added) < 0;
        later = CompareTimes(boardDate, added) > 0;
      }
      // Outcomes ignored.
      if (!later) {
        TRY(remOld->SetParam(0, &in.updateTime, 8));
        TRY(step.Copy(select, remOld, kRuleStoRO));
        select->Close();
        remOld->Execute();
      } else {
        TRY(step.BindTime(remAll, kRuleRApChanged, in.updateTime));
        TRY(step.Copy(select, remAll, kRuleStoRA));
        select->Close();
        remAll->Execute();
      }
    } else {
      select->Close();
    }
    TRY(step.BindNode(selLoc, kRuleSLpNodeId));
    if (!central) {
      TRY(step.Bind(selLoc, kRuleSLpUneqMag, magazine.data(), (long)magazine.size()));
      TRY(step.BindTime(selLoc, kRuleSLpAdded, boardDate));
    }
    TRY(step.Copy(table, selLoc, kRuleDtoSL));
    // This lookup runs after RemOld or RemAll, so the row it finds may be one they have just
    // marked; Restore then brings it back.
    long atLocation = TStep::Found(selLoc, false);
    TRY(atLocation);
    long same = atLocation ? step.Compare(table, selLoc, kRuleDeqSL) : 0;
    TRY(same);
    if (same) {
      if (older) {
        selLoc->Close();
        continue;
      }
      TRY(step.Copy(selLoc, restore, kRuleSLtoR));
      selLoc->Close();
      TRY(restore->Execute());
      continue;
    }
    // A central processor board that differs at its location falls through to the insert and gets
    // a new row, since update is null for it.
    if (atLocation && !central) {
      TRY(step.Copy(selLoc, update, kRuleSLtoU));
      TRY(step.Copy(table, update, kRuleDtoU));
      TRY(step.BindTime(update, kRuleUpChanged, in.updateTime));
      TRY(step.BindRemoved(update, kRuleUpRemoved, older));
      selLoc->Close();
      TRY(update->Execute());
      continue;
    }
    TRY(step.BindNode(insert, kRuleIpNodeId));
    if (!central) TRY(step.Bind(insert, kRuleIpUneqMag, magazine.data(), (long)magazine.size()));
    TRY(step.BindTime(insert, kRuleIpAdded, boardDate));
    TRY(step.BindTime(insert, kRuleIpChanged, in.updateTime));
    TRY(step.BindRemoved(insert, kRuleIpRemoved, older));
    TRY(step.Copy(table, insert, kRuleDtoI));
    selLoc->Close();
    TRY(insert->Execute());
  }
  TRY(row);
  return step.UnseenToRemoved(unkToRem);
}

}  // namespace

// ------------------------------------------------------------ the parsers

void SetUnsetDate(TDateTimeValue* value) {
  // The milliseconds are left as they are. This is also the lowest date ParseExchangeDate can
  // give, because its years start at 1991.
  value->day = 1;
  value->month = 1;
  value->year = 1991;
}

void ParseExchangeDate(const char* text, size_t length, TDateTimeValue* value) {
  SetUnsetDate(value);
  if (!text || length != 6) return;
  int year, month, day;
  if (!Digits2(text, &year)) return;
  // A two-digit year lands between 1991 and 2090: "91" gives 1991 and "90" gives 2090. The year is
  // stored before the month is checked, so "971301" ends as 1 January 1997.
  value->year = (uint16_t)(year <= 90 ? 2000 + year : 1900 + year);
  if (!Digits2(text + 2, &month) || month < 1 || month > 12) return;
  value->month = (uint8_t)month;
  if (!Digits2(text + 4, &day) || day < 1 || day > 31) return;
  value->day = (uint8_t)day;
}

void ParseExchangeTime(const char* text, size_t length, TDateTimeValue* value) {
  value->milliseconds = 0;
  if (!text || length != 6) return;
  int hour, minute, second;
  // The parts add up as they are accepted: "134500" gives 46800000 + 2700000 = 49500000, while
  // "137500" stops at the minute and keeps the 13 hours, 46800000.
  if (!Digits2(text, &hour) || hour > 23) return;
  value->milliseconds += (uint32_t)hour * 3600000u;
  if (!Digits2(text + 2, &minute) || minute > 59) return;
  value->milliseconds += (uint32_t)minute * 60000u;
  if (!Digits2(text + 4, &second) || second > 59) return;
  value->milliseconds += (uint32_t)second * 1000u;
}

bool ParseManufacturingDate(const char* text, TDateTimeValue* value) {
  *value = TDateTimeValue();
  if (!text || strlen(text) != 8) return false;
  for (int i = 0; i < 8; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  value->year = (uint16_t)((text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0'));
  value->month = (uint8_t)((text[4] - '0') * 10 + (text[5] - '0'));
  value->day = (uint8_t)((text[6] - '0') * 10 + (text[7] - '0'));
  // The range check comes after the fields are set, so "20011301" answers false with year 2001 and
  // month 13 in value; the caller must go by the result, not by the fields.
  return value->month >= 1 && value->month <= 12 && value->day >= 1 && value->day <= 31;
}

bool FormatRule(const char* format, const char* expected, const char* text, uint32_t number, std::string* sql) {
  sql->clear();
  const char* f = format ? format : "";
  size_t next = 0;
  for (const char* c = f; *c; ++c) {
    if (*c != '%') {
      *sql += *c;
      continue;
    }
    ++c;
    if (*c == '%') {
      *sql += '%';
      continue;
    }
    // Only the plain conversions of the expected kinds, in their order.
    std::string spec;
    while (*c == 'l') ++c;
    char kind = *c == 's' ? 's' : (*c == 'u' || *c == 'd' || *c == 'i') ? 'u' : 0;
    // A conversion is refused when it is out of order, one too many, or carries a width or flag:
    // with "su" expected, "%s" followed by "%lu" passes and "%5u" fails. A lone "%" at the end
    // makes c point at the ending zero, which is refused too, so the loop does not step past the
    // text.
    if (!kind || next >= strlen(expected) || expected[next] != kind) {
      SetErrorText("The statement rule \"%s\" has conversions other than expected.", f);
      return false;
    }
    ++next;
    *sql += kind == 's' ? std::string(text ? text : "") : std::to_string(number);
  }
  if (sql->size() >= kTextBufferSize) {
    SetErrorText("The statement formatted from \"%.64s\" is longer than %u bytes.", f, (unsigned)kTextBufferSize);
    return false;
  }
  return true;
}

// ------------------------------------------------------------ the updates

long UpdateMagazines(const TUpdateInputs& in) {
  TStep step(in, in.rules->Text(kRuleDbsTable));
  TRY(step.Direct(kRulePresToUnk, "u", nullptr));
  ISqlStmt *unkToRem, *select, *restore, *update, *insert;
  TRY(step.PrepareAll({{kRuleUnkToRem, kRuleUnkToRemP, -1, &unkToRem},
                        {kRuleSelect, kRuleSelectP, kRuleSelectA, &select},
                        {kRuleRestore, kRuleRestoreP, -1, &restore},
                        {kRuleUpdate, kRuleUpdateP, -1, &update},
                        {kRuleInsert, kRuleInsertP, -1, &insert}}));
  long row = step.OpenExchange();
  IStmt* table = step.Table();
  for (; row > 0; row = step.NextRow()) {
    TRY(step.BindNode(select, kRuleSpNodeId));
    TRY(step.Copy(table, select, kRuleDtoS));
    long found = TStep::Found(select, true);
    if (!found) {
      TRY(step.BindNode(insert, kRuleIpNodeId));
      TRY(step.BindState(insert, kRuleIpState));
      TRY(step.BindTime(insert, kRuleIpAdded, in.updateTime));
      TRY(step.BindTime(insert, kRuleIpChanged, in.updateTime));
      TRY(step.BindNull(insert, kRuleIpRemoved));
      TRY(step.Copy(table, insert, kRuleDtoI));
      select->Close();
      TRY(insert->Execute());
      continue;
    }
    if (step.State(select) >= 10) {
      select->Close();
      continue;
    }
    long same = step.Compare(table, select, kRuleDeqS);
    TRY(same);
    if (same) {
      TRY(step.Copy(select, restore, kRuleStoR));
      select->Close();
      TRY(restore->Execute());
      continue;
    }
    // The update is fed by both rows, the stored one through StoU and the exchange row through
    // DtoU, so the select must still be open here and is closed only after the copies. State 0 and
    // a null removed bring back a magazine that had been marked removed.
    TRY(step.Copy(select, update, kRuleStoU));
    TRY(step.Copy(table, update, kRuleDtoU));
    TRY(step.BindState(update, kRuleUpState));
    TRY(step.BindTime(update, kRuleUpChanged, in.updateTime));
    TRY(step.BindNull(update, kRuleUpRemoved));
    select->Close();
    TRY(update->Execute());
  }
  TRY(row);
  return step.UnseenToRemoved(unkToRem);
}

long UpdateBoards(const TUpdateInputs& in) { return UpdateBoardTable(in, false); }

long UpdateCpBoards(const TUpdateInputs& in) { return UpdateBoardTable(in, true); }

// Slots keep no history: nothing is marked beforehand and nothing is removed at the end, so a slot
// the exchange stopped reporting keeps its last row.
long UpdateMagazineSlots(const TUpdateInputs& in) {
  TStep step(in, in.rules->Text(kRuleDbsTable));
  ISqlStmt *select, *update, *insert;
  TRY(step.PrepareAll({{kRuleSelect, kRuleSelectP, kRuleSelectA, &select},
                        {kRuleUpdate, kRuleUpdateP, -1, &update},
                        {kRuleInsert, kRuleInsertP, -1, &insert}}));
  long row = step.OpenExchange();
  IStmt* table = step.Table();
  for (; row > 0; row = step.NextRow()) {
    TRY(step.Copy(table, select, kRuleDtoS));
    if (!TStep::Found(select, true)) {
      TRY(step.Copy(table, insert, kRuleDtoI));
      select->Close();
      TRY(insert->Execute());
      continue;
    }
    long same = step.Compare(table, select, kRuleDeqS);
    TRY(same);
    // The update takes columns of the open select, so its parameters are filled before the Close
    // and it is executed after it. An equal row writes nothing.
    if (!same) {
      TRY(step.Copy(select, update, kRuleStoU));
      TRY(step.Copy(table, update, kRuleDtoU));
    }
    select->Close();
    if (!same) TRY(update->Execute());
  }
  TRY(row);
  return 0;
}

long UpdateCabinets(const TUpdateInputs& in) {
  const UpdateRuleSet& rules = *in.rules;
  if (!rules.Text(kRuleMagTables)) return 0;
  TStep step(in, "");
  ISqlStmt *select, *insert;
  TRY(step.PrepareAll({{kRuleSelect, kRuleSelectP, kRuleSelectA, &select},
                        {kRuleInsert, kRuleInsertP, -1, &insert}}));
  std::vector<std::pair<std::string, std::string>> cabinets;
  std::string tables = rules.Text(kRuleMagTables);
  size_t at = 0;
  // An empty name ends the list. "a;b" yields a and b, then at becomes 4, past the size of 3, and
  // the loop ends; "a;" comes round once more with at = 2 and stops at the empty name.
  while (at <= tables.size()) {
    size_t end = tables.find(';', at);
    std::string name = tables.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (name.empty()) break;
    at = end == std::string::npos ? tables.size() + 1 : end + 1;
    if (rules.Text(kRuleUpdRowPos)) {
      // Failures of these two statements are dropped, whether in formatting or in execution. The
      // section rule runs only beside the row position rule.
      step.Direct(kRuleUpdRowPos, "su", name.c_str(), true);
      if (rules.Text(kRuleUpdSection)) step.Direct(kRuleUpdSection, "su", name.c_str(), true);
    }
    std::string sql;
    if (!FormatRule(rules.Text(kRuleSelMag), "s", name.c_str(), in.nodeId, &sql)) return kUpdateTextTooLong;
    ISqlStmt* selMag = nullptr;
    TRY(in.db->PrepareBound(sql.c_str(), rules.Text(kRuleSelMagP), rules.Text(kRuleSelMagA), &selMag));
    long rc = selMag->SetParam(0, &in.nodeId, 4);
    if (rc >= 0) rc = selMag->Execute();
    while (rc >= 0 && selMag->Fetch() >= 0) {
      void *two = nullptr, *one = nullptr;
      // A row counts only when its two columns are exactly two bytes and one byte long; a null or
      // another length is passed over.
      if (selMag->GetColumn(0, &two) == 2 && selMag->GetColumn(1, &one) == 1)
        cabinets.emplace_back(std::string((const char*)two, 2), std::string((const char*)one, 1));
    }
    // This statement is not owned by the step, so it must be freed before TRY can return.
    selMag->Free();
    TRY(rc);
  }
  for (const auto& cabinet : cabinets) {
    TRY(select->SetParam(0, &in.nodeId, 4));
    TRY(select->SetParam(1, cabinet.first.data(), 2));
    TRY(select->SetParam(2, cabinet.second.data(), 1));
    long found = TStep::Found(select, true);
    // The list can hold the same cabinet several times, once for each magazine row naming it; this
    // lookup lets the later ones find the row inserted for the first.
    select->Close();
    if (found) continue;
    TRY(insert->SetParam(0, &in.nodeId, 4));
    TRY(insert->SetParam(1, cabinet.first.data(), 2));
    TRY(insert->SetParam(2, cabinet.second.data(), 1));
    insert->Execute();
  }
  return 0;
}
