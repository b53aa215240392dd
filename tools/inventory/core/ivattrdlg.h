// The attribute dialog (dialog 142): an inventory record's attributes as
// a two-column list whose values are typed in place, in four modes (add a
// child record, edit, change with the old row logged, show), and the
// record buffer built from the values on OK.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ivdata.h"
#include "ivhelpdlg.h"
#include "ivlistedit.h"
#include "ivmodel.h"
#include "winfw.h"

// Modes of the attribute dialog.
constexpr int kAttrModeAdd = 0;
constexpr int kAttrModeEdit = 1;
constexpr int kAttrModeReplace = 2;
constexpr int kAttrModeShow = 3;

// The view of a record to edit or change reads rows with a plain select:
// the dialog does not open for others.
constexpr long kAttrViewNotEditable = -6130;
// The field list of the view could not be made.
constexpr long kAttrNoFields = -6131;

class CEditAttribsDlg : public CInvtrakDialog {
 public:
  // record: in add mode the parent's (values the child view's conditions
  // name are copied from it), else the record shown; extra: the child view
  // to add (mode 0).
  CEditAttribsDlg(const TFieldList* record, RecordModel* model, int mode, int extra, CWnd* parent);

  // IDCANCEL without showing when the record's view cannot be edited
  // (Failure() then says why, its text pending).
  INT_PTR DoModal() override;
  // Whether the dialog may open; sets the pending text when it may not.
  bool MayOpen();
  long Failure() const { return m_failure; }

  // The record built on OK: header (1, child view), then the rows' values.
  const TFieldList* NewRecord() const { return m_result.Data(); }
  // The child view the new record belongs to.
  int ChildView() const { return m_childView; }
  int Mode() const { return m_mode; }
  const CSearchData* Fields() const { return m_fields.get(); }
  CListCtrl& List() { return m_mode == kAttrModeShow ? m_plainList : m_editList; }
  CEditListCtrl& EditList() { return m_editList; }
  static UINT HelpContext(int mode);
  static const char* ModeWord(int mode);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);

 private:
  bool BuildFields();
  // The row's start text.
  std::string StartText(uint16_t attribute) const;
  // The attributes the parent hands down: the first words of the pairs
  // of the child view's conditions.
  bool Inherited(uint16_t attribute) const;
  // Starts editing the row after a refusal.
  void Refuse(const char* message, int row);
  // Values of the table's attributes the list could not hold, carried over.
  void CarryHidden();

  const TFieldList* m_record;
  RecordModel* m_model;
  int m_mode;
  int m_extra;
  int m_childView = 0;
  int m_table = -1;
  long m_failure = 0;
  std::unique_ptr<CSearchData> m_fields;
  // Attributes of the table beyond what the field list holds.
  std::vector<uint16_t> m_hidden;
  CEditListCtrl m_editList;
  CListCtrl m_plainList;
  TRecord m_result;
};
