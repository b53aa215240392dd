// The attribute dialog: its field list from the child view's table (or,
// to show, from what the view's query selects), the start values, the
// checks of OK and the record buffer made from the list's texts.
#include "ivattrdlg.h"

#include <cstring>

#include "ivdlgres.h"
#include "ivops.h"

namespace {

// Shows a record's attributes as rows of name and value and turns the edited texts back into a
// record. The constructor settles the child view, BuildFields chooses the attributes, and
// StartText gives each row its first text according to the mode. On OK the open cell is finished,
// the primary values are checked, and each filled row is converted by its attribute's type into
// m_result. A list row and its index in m_fields stand for the same attribute throughout, so rows
// must not be sorted or removed.
const int kColumnWidth = 171;
// What a value converts into, and what a stored one shows as.
const size_t kValueRoom = 33000;
// Of a cell, the primary check reads this much.
const int kPrimaryCheckChars = 64;

// The time passes through the same conversion as stored values, so the row's text has the form of
// other date values.
std::string NowText() {
  TDateTimeValue now;
  GetLocalTimeMs(&now);
  char text[64] = "";
  ConvertToText(&now, sizeof now, kTypeDateTime, text, sizeof text);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditAttribsDlg, CInvtrakDialog)
ON_NOTIFY(LVN_ENDLABELEDITA, IDC_ATTRIB_LIST, OnEndLabelEdit)
END_MESSAGE_MAP()

CEditAttribsDlg::CEditAttribsDlg(const TFieldList* record, RecordModel* model, int mode, int extra, CWnd* parent)
    : CInvtrakDialog(IDD_EDIT_ATTRIBS, HelpContext(mode), parent),
      m_record(record),
      m_model(model),
      m_mode(mode),
      m_extra(extra) {
  // In add mode the record belongs to the parent, so the view comes from extra; otherwise it is
  // read from the record's own header. It stays 0 when that header cannot be read.
  uint16_t kind = 0, view = 0;
  if (mode == kAttrModeAdd) m_childView = extra;
  else if (RecordHeader(record, &kind, &view)) m_childView = view;
}

// Uses no member, because the constructor calls it while the base class is still being built.
UINT CEditAttribsDlg::HelpContext(int mode) {
  switch (mode) {
    case kAttrModeAdd: return IDH_ATTRIBS_ADD;
    case kAttrModeEdit: return IDH_ATTRIBS_EDIT;
    case kAttrModeReplace: return IDH_ATTRIBS_CHANGE;
    default: return IDH_ATTRIBS_SHOW;
  }
}

const char* CEditAttribsDlg::ModeWord(int mode) {
  switch (mode) {
    case kAttrModeAdd: return "Add";
    case kAttrModeEdit: return "Edit item";
    case kAttrModeReplace: return "Change item";
    default: return "Show item";
  }
}

bool CEditAttribsDlg::MayOpen() {
  if (m_mode != kAttrModeEdit && m_mode != kAttrModeReplace) return true;
  // Rows of a "select distinct" (a grouping) or of no query at all are no
  // single table row to write back.
  const TChildViewEntry* cv = m_model ? m_model->GetChildView(m_childView) : nullptr;
  // The query's first word tells its kind, and 1 is the plain select. The test for an empty query
  // has to come before that word is read.
  if (cv && !cv->query.empty() && cv->query[0] == 1) return true;
  SetErrorText("The item cannot be edited: its view '%s' does not read single rows", cv ? cv->name.c_str() : "");
  m_failure = kAttrViewNotEditable;
  return false;
}

INT_PTR CEditAttribsDlg::DoModal() {
  // A refusal and a cancelled dialog both answer IDCANCEL; a caller tells them apart by Failure(),
  // which MayOpen sets on refusal.
  if (!MayOpen()) return IDCANCEL;
  return CInvtrakDialog::DoModal();
}

bool CEditAttribsDlg::BuildFields() {
  const TChildViewEntry* cv = m_model ? m_model->GetChildView(m_childView) : nullptr;
  if (!cv) return false;
  m_table = m_model->QueryTable(m_childView, 0);
  const TTableEntry* t = m_model->GetTable(m_table);
  if (m_table < 0 || m_table >= RecordModel::kTables || !t) return false;
  m_fields.reset(new CSearchData(cv->name.c_str(), (uint16_t)m_childView));
  if (m_mode == kAttrModeShow) {
    TProgram p = ParseProgram(cv->query.data(), cv->query.size());
    // Negative words in the select list are skipped: cast to uint16_t, -1 would become attribute
    // 65535.
    for (int16_t a : p.select)
      if (a >= 0) m_fields->AddAttribute((uint16_t)a, m_model->IsPrimaryAttribute(m_table, (uint16_t)a));
    return true;
  }
  // A list holds 96; what does not fit is carried over unchanged.
  for (uint16_t a : t->primary)
    if (!m_fields->AddAttribute(a, true)) m_hidden.push_back(a);
  for (uint16_t a : t->other)
    if (!m_fields->AddAttribute(a, false)) m_hidden.push_back(a);
  return true;
}

bool CEditAttribsDlg::Inherited(uint16_t attribute) const {
  const TChildViewEntry* cv = m_model->GetChildView(m_childView);
  if (!cv) return false;
  TProgram p = ParseProgram(cv->query.data(), cv->query.size());
  // Conditions come in pairs and only the first word of each is an attribute. With the words 5, 9,
  // 8, 9 the attributes 5 and 8 are inherited, and 9 is not.
  for (size_t i = 0; i < p.conditions.size(); i += 2)
    if (p.conditions[i] == (int16_t)attribute) return true;
  return false;
}

std::string CEditAttribsDlg::StartText(uint16_t attribute) const {
  if (m_mode == kAttrModeAdd) {
    // An inherited attribute falls through to the parent's value below, even when it is one of the
    // two time attributes. The current time is only for those that are not handed down.
    if (!Inherited(attribute)) return attribute == kAttrChangeTime || attribute == 53 ? NowText() : std::string();
  } else {
    if (attribute == 53) return NowText();
    // A changed item becomes a new row: it gets its own change time, and the mark of having been
    // replaced is not copied from the old one.
    if (m_mode == kAttrModeReplace && attribute == kAttrChangeTime) return NowText();
    if (m_mode == kAttrModeReplace && attribute == kAttrReplaced) return std::string();
  }
  const TFieldEntry* e = FindValue(m_record, attribute);
  if (!e) return std::string();
  std::vector<char> text(kValueRoom);
  if (ConvertToText(e->Value(), e->length, m_model->GetAttributeType(attribute), text.data(), text.size()) < 0)
    return std::string();
  return text.data();
}

BOOL CEditAttribsDlg::OnInitDialog() {
  CInvtrakDialog::OnInitDialog();
  SetDlgItemText(IDOK, "OK");
  SetDlgItemText(IDCANCEL, "Cancel");
  SetDlgItemText(IDC_DIALOG_HELP, "&Help");
  SetDlgItemText(IDC_ATTRIB_INSTRUCTION, m_mode == kAttrModeAdd
                                             ? "All primary attributes, marked with an asterisk (*), must be given a value."
                                             : "Primary attributes are marked with an asterisk (*).");
  if (m_mode == kAttrModeShow) {
    ::ShowWindow(::GetDlgItem(m_hWnd, IDOK), SW_HIDE);
    // The cancel button takes over as the visible OK and as the default button, so Enter closes
    // the dialog and nothing is stored.
    SetDlgItemText(IDCANCEL, "OK");
    ::SendMessageA(m_hWnd, DM_SETDEFID, IDCANCEL, 0);
  }
  const TChildViewEntry* cv = m_model ? m_model->GetChildView(m_childView) : nullptr;
  std::string caption = std::string("IVK - ") + (cv ? cv->name : std::string()) + " - " + ModeWord(m_mode);
  SetWindowText(caption.c_str());

  CListCtrl& list = List();
  // The control must be attached before the calls below can reach it. List() gives the plain or
  // the editing list by the mode, which is fixed at construction.
  list.SubclassDlgItem(IDC_ATTRIB_LIST, this);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  list.InsertColumn(0, "Attribute", LVCFMT_LEFT, kColumnWidth);
  list.InsertColumn(1, "Value", LVCFMT_LEFT, kColumnWidth);

  int firstEmpty = -1;
  if (!BuildFields()) {
    // With no field list, OnOK ends as a cancel; the dialog still opens, with an empty list.
    m_fields.reset();
    SetErrorText("Data could not be initiated.");
    m_failure = kAttrNoFields;
  } else {
    for (int i = 0;; ++i) {
      uint16_t a = m_fields->AttributeAt(i);
      if (a == CSearchData::kNoAttribute) break;
      const TAttributeEntry* entry = m_model->GetAttribute(a);
      // An attribute without a dictionary entry shows its number as its name.
      std::string name = entry ? entry->name : std::to_string(a);
      if (i < m_fields->PrimaryCount()) name += "*";
      int row = list.InsertItem(i, name.c_str());
      std::string value = StartText(a);
      list.SetItemText(row, 1, value.c_str());
      list.SetItemData(row, m_mode == kAttrModeShow ? 0 : 1);
      if (value.empty() && firstEmpty < 0) firstEmpty = row;
    }
  }
  // Set before the focus moves, since taking the focus starts the editing. With the start texts
  // "x", "" and "", typing begins in row 1.
  if (m_mode == kAttrModeAdd && firstEmpty >= 0) m_editList.SetFirstEditRow(firstEmpty);
  CenterOverOwner();
  if (m_mode == kAttrModeShow) return TRUE;
  // The list takes the focus, and with it the first cell's editing.
  ::SetFocus(list.m_hWnd);
  // FALSE tells the dialog manager that the focus is already placed; TRUE would let it move the
  // focus to its own choice.
  return FALSE;
}

void CEditAttribsDlg::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (m_mode == kAttrModeShow) return;
  NMLVDISPINFOA* info = (NMLVDISPINFOA*)header;
  // The list control passes a null text when the editing was cancelled; the remembered text then
  // stands in for it.
  const char* text = info->item.pszText ? info->item.pszText : m_editList.RememberedText().c_str();
  // A copy of its own keeps the text independent of the control's buffer and of the remembered
  // text while EditEnded runs.
  std::string kept = text;
  m_editList.EditEnded(info->item.iItem, info->item.iSubItem, kept.c_str(), (int)info->item.lParam);
}

void CEditAttribsDlg::Refuse(const char* message, int row) {
  ::MessageBoxA(m_hWnd, message, GetAppTitle(), MB_OK);
  // The callers return without EndDialog, so the dialog stays open on the row to be corrected.
  m_editList.EditRow(row);
}

void CEditAttribsDlg::CarryHidden() {
  // In add mode m_record is the parent's, and its values do not belong to the new row.
  if (m_mode == kAttrModeAdd) return;
  for (uint16_t a : m_hidden)
    if (const TFieldEntry* e = FindValue(m_record, a)) m_result.Append(a, e->Value(), e->length);
}

void CEditAttribsDlg::OnOK() {
  if (m_mode == kAttrModeShow) {
    EndDialog(IDCANCEL);
    return;
  }
  // Text still being typed is not yet in the list, and the loops below read only the list.
  m_editList.FinishEditing();
  if (!UpdateData(TRUE)) return;
  // Without a field list there is nothing to store.
  if (!m_fields) {
    EndDialog(IDCANCEL);
    return;
  }
  int rows = m_editList.GetItemCount();
  // Primary attributes fill the first rows, so the row number alone tells which ones must have a
  // value. This check runs before anything is built.
  for (int i = 0; i < rows && i < m_fields->PrimaryCount(); ++i) {
    CString text = m_editList.GetItemText(i, 1).Left(kPrimaryCheckChars);
    if (text.IsEmpty()) {
      Refuse("Please add values for all primary attributes", i);
      return;
    }
  }
  m_result.CopyFrom(nullptr, 496);
  // The header carries the child view's number, which the constructor reads back when such a
  // record is opened later.
  m_result.AppendHeader(kKindRow, (uint16_t)m_childView);
  std::vector<uint8_t> value(kValueRoom);
  for (int i = 0; i < rows; ++i) {
    uint16_t a = m_fields->AttributeAt(i);
    CString text = m_editList.GetItemText(i, 1);
    // An empty row adds no field, so clearing a value while editing leaves that attribute out of
    // the new record.
    if (text.IsEmpty() || a == CSearchData::kNoAttribute) continue;
    long n = ConvertText(text, value.data(), value.size(), m_model->GetAttributeType(a));
    if (n < 0) {
      // A negative length means the text does not fit the attribute's type. The half-built record
      // is dropped, and the next OK builds it from the start.
      m_result.Free();
      Refuse("Wrong type of value given for attribute", i);
      return;
    }
    m_result.Append(a, value.data(), (size_t)n);
  }
  // Values without a row are added last, and only once all rows have converted.
  CarryHidden();
  EndDialog(IDOK);
}
