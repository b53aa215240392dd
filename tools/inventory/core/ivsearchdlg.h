// The search dialog (dialog 525): a saved search's name, its type (a
// searchable view with list columns) and up to eight conditions, written
// as the condition text the record model stores and runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ivdata.h"
#include "ivhelpdlg.h"
#include "ivmodel.h"
#include "winfw.h"

// Modes of the search dialog as the main frame opens it.
constexpr int kSearchModeEdit = 0;
constexpr int kSearchModeNew = 1;

// One condition: attribute, operator index, value text.
struct TConditionItem {
  uint16_t attribute;
  uint8_t op;
  std::string value;
};
// "I[" and the items, each "(" attribute ";" operator ";" value ")", and "]".
std::string WriteConditionText(const std::vector<TConditionItem>& items);
// Reads the items of a stored condition text (its length bytes, no more),
// at most max of them. False when an item is damaged; the items before it
// are kept.
bool ReadConditionText(const char* text, size_t length, size_t max, std::vector<TConditionItem>* items);
// A value that would end its item early when read back (")(" or ")]").
bool BreaksConditionText(const char* value);

class CSearchDlg : public CInvtrakDialog {
 public:
  static const int kRows = 8;
  static const int kOperators = 8;
  static const int kLikeOperator = 6;
  static const char* const kOperatorTexts[kOperators];

  // record: the saved search when editing, else the tree's selected item.
  CSearchDlg(const TFieldList* record, RecordModel* model, bool newSearch, CWnd* parent);

  // After "Search".
  const std::string& SearchName() const { return m_name; }
  uint16_t SearchNumber() const { return m_number; }
  int ResultView() const { return m_view; }
  const std::string& ConditionText() const { return m_condition; }
  // The types offered, in combo order.
  int TypeCount() const { return (int)m_types.size(); }
  const CSearchData* Type(int index) const;
  // The row's (0 to 7) controls.
  static int AttributeId(int row);
  static int OperatorId(int row);
  static int ValueId(int row);


 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()
  void OnTypeChanged();
  void OnAttributeChanged(UINT id);

 private:
  void BuildTypes();
  // Refills the row's attribute combo for the type; selects the attribute
  // (or "<none>" when the type lacks it) and answers whether it was found.
  bool FillRow(int row, const CSearchData* type, uint16_t attribute);
  void SetRowValue(int row, bool editable, const char* text);
  // The attribute chosen in the row, kNoAttribute for "<none>".
  uint16_t RowAttribute(int row) const;
  void ReadStart();
  void FocusValue(int row);

  const TFieldList* m_record;
  RecordModel* m_model;
  bool m_new;
  std::vector<std::unique_ptr<CSearchData>> m_types;
  int m_type = -1;
  // Start values.
  std::string m_startName, m_startCondition;
  int m_startView = -1;
  bool m_hasPreset = false;
  uint32_t m_preset = 0;
  // Results.
  std::string m_name, m_condition;
  uint16_t m_number = 0;
  int m_view = 0;
};
