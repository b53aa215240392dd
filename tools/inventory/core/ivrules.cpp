// The rule set's loading from HvxConfig, the list syntax, and the copy and
// compare of mapped values between statements.
#include "ivrules.h"

#include <cstdlib>
#include <cstring>

#include "ivvalues.h"

// Loads one class's rule rows into an UpdateRuleSet and moves or compares values by the mappings
// found there. LoadUpdateRules runs the query and passes each label and its data to ApplyRule,
// which appends continuation texts, sends list keys through ParseRuleList and stores the rest as
// text. A mapping is a flat list of pairs, source column then target position; CopyColumnsToParams
// and CompareColumns walk it and share Converted to bring the source value to the target's type.
const char* const kRuleClasses[6] = {"UpdK880Mags",     "UpdK880Boards",   "UpdK880CPMags",
                                     "UpdK880CPBoards", "UpdK880MagSlots", "UpdK880Cabs"};

namespace {

// The position in this table is the TRuleKey value, so both must change together; a name missing
// in the middle would shift all later labels to the wrong key. Too few names leave null pointers,
// which ApplyRule would pass to strcmp.
const char* const kKeyNames[kRuleKeys] = {
    "DbsTable", "DbsProj", "Da_Date", "Da_Time", "PresToUnk", "UnkToRem", "UnkToRem_p", "URp_Changed",
    "URp_NodeId", "RemOld", "RemOld_p", "RemAll", "RemAll_p", "RAp_Changed", "SelMag", "SelMag_p", "SelMag_a",
    "SMp_NodeId", "SMa_UneqMag", "InsMag", "InsMag_p", "IMp_NodeId", "IMp_UneqMag", "IMp_State", "IMp_Added",
    "IMp_Changed", "IMp_Removed", "IMp_RowPos", "IMp_Section", "Select", "Select_p", "Select_a", "Sp_NodeId",
    "Sp_UneqMag", "Sa_State", "Sa_Added", "SelLoc", "SelLoc_p", "SelLoc_a", "SLp_NodeId", "SLp_UneqMag",
    "SLp_Added", "Restore", "Restore_p", "Update", "Update_p", "Up_State", "Up_Changed", "Up_Removed", "Insert",
    "Insert_p", "Ip_NodeId", "Ip_UneqMag", "Ip_State", "Ip_Added", "Ip_Changed", "Ip_Removed", "DtoSM", "DtoIM",
    "DtoS", "StoRA", "StoRO", "DtoSL", "DeqSL", "DeqS", "SLtoR", "StoR", "SLtoU", "StoU", "DtoU", "DtoI",
    "MagTables", "UpdRowPos", "UpdSection"};

// Mappings are one block of keys; positions are the keys with an
// underscore that are not signatures ("_p", "_a").
bool IsListKey(int key) {
  // Names such as "DtoSM" have no underscore, so mappings are known by their range alone; a new
  // one belongs between these two keys. By the name test below, "Da_Date" is a list while
  // "SelMag_p" and "MagTables" are texts.
  if (key >= kRuleDtoSM && key <= kRuleDtoI) return true;
  std::string name = kKeyNames[key];
  size_t underscore = name.find('_');
  if (underscore == std::string::npos) return false;
  std::string tail = name.substr(underscore);
  return tail != "_p" && tail != "_a";
}

struct TContinuation {
  const char* name;
  int base;
};
const TContinuation kContinuations[] = {{"RemOld2", kRuleRemOld}, {"RemAll2", kRuleRemAll},
                                        {"SelMag2", kRuleSelMag}, {"InsMag2", kRuleInsMag},
                                        {"Select2", kRuleSelect}, {"SelLoc2", kRuleSelLoc},
                                        {"Update2", kRuleUpdate}, {"Insert2", kRuleInsert}};

// A value converted from the source column's type to the target's.
long Converted(IStmt* source, int column, uint8_t targetType, std::string* value) {
  void* data = nullptr;
  long length = source->GetColumn(column, &data);
  if (length < 0) return length;
  long sourceType = source->GetColumnType(column);
  if (sourceType < 0) return sourceType;
  value->assign((const char*)data, data ? (size_t)length : 0);
  // An empty value needs no conversion and stays empty, whatever the types.
  if ((uint8_t)sourceType == targetType || value->empty()) return 0;
  char text[512];
  // Text is the common form between two types, so a conversion takes two steps and either can
  // fail.
  long n = ConvertToText(value->data(), value->size(), (uint8_t)sourceType, text, sizeof text);
  if (n < 0) return n;
  char converted[512];
  n = ConvertText(text, converted, sizeof converted, targetType);
  if (n < 0) return n;
  value->assign(converted, (size_t)n);
  return 0;
}

}  // namespace

const char* RuleKeyName(int key) { return key >= 0 && key < kRuleKeys ? kKeyNames[key] : ""; }

bool UpdateRuleSet::Position(int key, int* value) const {
  // With an empty list the caller's value is left as it was.
  if (m_list[key].empty()) return false;
  *value = m_list[key][0];
  return true;
}

void UpdateRuleSet::AppendText(int key, const char* text) {
  // The space keeps the parts apart: "update T set a=?" and "where b=?" must not run together.
  m_text[key] += " ";
  m_text[key] += text ? text : "";
}

bool ParseRuleList(const char* value, std::vector<uint16_t>* list) {
  std::vector<uint16_t> numbers;
  const char* at = value ? value : "";
  // A closing bracket or a tab ends the list like the end of the text, and what follows is not
  // read: "3;7]x" gives 3 and 7.
  auto ends = [](char c) { return !c || c == ']' || c == ')' || c == '}' || c == '\t'; };
  // An empty value is valid and empties the list, unlike an invalid one, which leaves it alone.
  if (ends(*at)) {
    list->clear();
    return true;
  }
  for (;;) {
    const char* start = at;
    while (*at >= '0' && *at <= '9') ++at;
    size_t digits = (size_t)(at - start);
    // No digits means a doubled or trailing separator, so "3;;7" and "3;" are both refused.
    if (digits == 0 || digits > 40) return false;
    if (*at != ';' && !ends(*at)) return false;
    // More than five digits are not converted but replaced by 65536, which the range test below
    // refuses; even "000007" fails.
    unsigned long number = digits > 5 ? 65536 : strtoul(std::string(start, digits).c_str(), nullptr, 10);
    if (number > 65535) return false;
    numbers.push_back((uint16_t)number);
    if (ends(*at)) break;
    ++at;  // the separator
  }
  *list = numbers;
  return true;
}

void ApplyRule(const char* label, const char* data, UpdateRuleSet* rules) {
  for (const TContinuation& c : kContinuations)
    if (strcmp(label, c.name) == 0) {
      // The base row has to be applied before its continuation, because SetText replaces the whole
      // text.
      rules->AppendText(c.base, data);
      return;
    }
  // A label that matches no key is ignored.
  for (int key = 0; key < kRuleKeys; ++key) {
    if (strcmp(label, kKeyNames[key]) != 0) continue;
    if (!IsListKey(key)) {
      rules->SetText(key, data);
      return;
    }
    std::vector<uint16_t> list;
    if (ParseRuleList(data, &list)) rules->SetList(key, list);
    return;
  }
}

long LoadUpdateRules(const char* ruleClass, IStmt* query, UpdateRuleSet* rules) {
  const char* name = ruleClass ? ruleClass : "";
  // The set is not emptied here, so entries from an earlier load remain unless a row replaces
  // them.
  rules->SetClassName(name);
  long result = query->SetParam(0, name, (long)strlen(name));
  if (result >= 0) result = query->Execute();
  if (result < 0) {
    query->Close();
    return result;
  }
  for (;;) {
    result = query->Fetch();
    if (result < 0) break;
    void* label = nullptr;
    void* data = nullptr;
    long labelLength = query->GetColumn(0, &label);
    long dataLength = query->GetColumn(1, &data);
    // Copied by length into a string, which supplies the closing null that ApplyRule's comparisons
    // need.
    std::string key(label && labelLength > 0 ? (const char*)label : "", labelLength > 0 ? (size_t)labelLength : 0);
    std::string value(data && dataLength > 0 ? (const char*)data : "", dataLength > 0 ? (size_t)dataLength : 0);
    ApplyRule(key.c_str(), value.c_str(), rules);
  }
  query->Close();
  // The end of the rows is the normal end; a failing fetch is the query's.
  return result == kIvNoMoreData ? 0 : result;
}

long CopyColumnsToParams(IStmt* source, IStmt* target, const uint16_t* mapping, long mappingBytes) {
  if (mappingBytes < 4) return 0;
  // Half the byte count is the count of numbers: {3,0,4,1} is 8 bytes and copies column 3 to
  // parameter 0 and column 4 to parameter 1. On a failure the parameters already set stay set.
  for (long i = 0; i + 1 < mappingBytes / 2; i += 2) {
    long targetType = target->GetParamType(mapping[i + 1]);
    if (targetType < 0) return targetType;
    std::string value;
    long result = Converted(source, mapping[i], (uint8_t)targetType, &value);
    if (result < 0) return result;
    result = target->SetParam(mapping[i + 1], value.data(), (long)value.size());
    if (result < 0) return result;
  }
  return 0;
}

long CompareColumns(IStmt* source, IStmt* target, const uint16_t* mapping, long mappingBytes) {
  // Less than one pair means nothing to compare, which counts as equal.
  if (mappingBytes < 4) return 1;
  for (long i = 0; i + 1 < mappingBytes / 2; i += 2) {
    long targetType = target->GetColumnType(mapping[i + 1]);
    if (targetType < 0) return targetType;
    std::string value;
    long result = Converted(source, mapping[i], (uint8_t)targetType, &value);
    if (result < 0) return result;
    long maxSize = target->GetColumnMaxSize(mapping[i + 1]);
    if (maxSize < 0) return maxSize;
    // The target column cannot hold more than its maximum, so a longer source value is cut first;
    // otherwise it would differ at every comparison. With a maximum of 8, only the first 8 of 10
    // bytes count.
    if ((long)value.size() > maxSize) value.resize((size_t)maxSize);
    void* stored = nullptr;
    long length = target->GetColumn(mapping[i + 1], &stored);
    if (length < 0) return length;
    // Two empty values are equal, and their data pointers are not touched.
    if (value.empty() && length == 0) continue;
    if ((long)value.size() != length || memcmp(value.data(), stored, (size_t)length) != 0) return 0;
  }
  return 1;
}
