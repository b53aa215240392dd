// The update rules: how the exchange's hardware tables map onto the
// inventory database is data, rows of HvxConfig grouped by rule class. A
// rule set holds one class's texts (SQL, signatures, table names, formats),
// positions and mappings; the two helpers move and compare values between
// statements by a mapping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odbcdb.h"

// The rule classes, in the order of the node update's steps.
extern const char* const kRuleClasses[6];

// The keys of a rule set.
enum TRuleKey : int {
  kRuleDbsTable, kRuleDbsProj, kRuleDaDate, kRuleDaTime, kRulePresToUnk, kRuleUnkToRem, kRuleUnkToRemP,
  kRuleURpChanged, kRuleURpNodeId, kRuleRemOld, kRuleRemOldP, kRuleRemAll, kRuleRemAllP, kRuleRApChanged,
  kRuleSelMag, kRuleSelMagP, kRuleSelMagA, kRuleSMpNodeId, kRuleSMaUneqMag, kRuleInsMag, kRuleInsMagP,
  kRuleIMpNodeId, kRuleIMpUneqMag, kRuleIMpState, kRuleIMpAdded, kRuleIMpChanged, kRuleIMpRemoved,
  kRuleIMpRowPos, kRuleIMpSection, kRuleSelect, kRuleSelectP, kRuleSelectA, kRuleSpNodeId, kRuleSpUneqMag,
  kRuleSaState, kRuleSaAdded, kRuleSelLoc, kRuleSelLocP, kRuleSelLocA, kRuleSLpNodeId, kRuleSLpUneqMag,
  kRuleSLpAdded, kRuleRestore, kRuleRestoreP, kRuleUpdate, kRuleUpdateP, kRuleUpState, kRuleUpChanged,
  kRuleUpRemoved, kRuleInsert, kRuleInsertP, kRuleIpNodeId, kRuleIpUneqMag, kRuleIpState, kRuleIpAdded,
  kRuleIpChanged, kRuleIpRemoved, kRuleDtoSM, kRuleDtoIM, kRuleDtoS, kRuleStoRA, kRuleStoRO, kRuleDtoSL,
  kRuleDeqSL, kRuleDeqS, kRuleSLtoR, kRuleStoR, kRuleSLtoU, kRuleStoU, kRuleDtoU, kRuleDtoI, kRuleMagTables,
  kRuleUpdRowPos, kRuleUpdSection,
  kRuleKeys
};

// The key's name as stored in zLabel.
const char* RuleKeyName(int key);

class UpdateRuleSet {
 public:
  // Null when the entry is empty.
  const char* Text(int key) const { return m_text[key].empty() ? nullptr : m_text[key].c_str(); }
  const std::vector<uint16_t>& List(int key) const { return m_list[key]; }
  // The list's bytes (2 per number) and their count, as the helpers take them.
  const uint16_t* Mapping(int key) const { return m_list[key].empty() ? nullptr : m_list[key].data(); }
  long MappingBytes(int key) const { return (long)m_list[key].size() * 2; }
  // The first number of a position; false when the rules give none.
  bool Position(int key, int* value) const;

  // The class the set was loaded for, named in the reports of the steps.
  const char* ClassName() const { return m_class.c_str(); }
  void SetClassName(const char* name) { m_class = name ? name : ""; }

  void SetText(int key, const char* text) { m_text[key] = text ? text : ""; }
  void AppendText(int key, const char* text);
  void SetList(int key, const std::vector<uint16_t>& list) { m_list[key] = list; }

 private:
  std::string m_class;
  std::string m_text[kRuleKeys];
  std::vector<uint16_t> m_list[kRuleKeys];
};

// A list value by the rules' syntax; false (the list untouched) when the
// value is invalid.
bool ParseRuleList(const char* value, std::vector<uint16_t>* list);
// Applies one rule row to the set.
void ApplyRule(const char* label, const char* data, UpdateRuleSet* rules);

// The rule query: "select zLabel,zData from HvxConfig where zClass=?".
constexpr const char* kRuleQuery = "select zLabel,zData from HvxConfig where zClass=?";
// Fills the set from the class's rows: 0, or the query's failure.
long LoadUpdateRules(const char* ruleClass, IStmt* query, UpdateRuleSet* rules);

// Copies the mapped source columns to the target's parameters, converted
// between their types: 0 or the first failure.
long CopyColumnsToParams(IStmt* source, IStmt* target, const uint16_t* mapping, long mappingBytes);
// 1 when every mapped source column equals the target column, 0 when one
// differs, or a negative failure.
long CompareColumns(IStmt* source, IStmt* target, const uint16_t* mapping, long mappingBytes);
