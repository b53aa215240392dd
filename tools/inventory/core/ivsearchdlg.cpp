// The search dialog: the searchable types, eight condition rows, the
// condition text written from them and read back into them, and the
// checks of "Search".
#include "ivsearchdlg.h"

#include <cstring>

#include "ivdlgres.h"
#include "ivops.h"

namespace {

// The index in these three tables is the row, so entry n of each must name controls of the same
// row.
const int kAttributeIds[CSearchDlg::kRows] = {IDC_SEARCH_ATTRIB1, IDC_SEARCH_ATTRIB2, IDC_SEARCH_ATTRIB3,
                                              IDC_SEARCH_ATTRIB4, IDC_SEARCH_ATTRIB5, IDC_SEARCH_ATTRIB6,
                                              IDC_SEARCH_ATTRIB7, IDC_SEARCH_ATTRIB8};
const int kOperatorIds[CSearchDlg::kRows] = {IDC_SEARCH_OP1, IDC_SEARCH_OP2, IDC_SEARCH_OP3, IDC_SEARCH_OP4,
                                             IDC_SEARCH_OP5, IDC_SEARCH_OP6, IDC_SEARCH_OP7, IDC_SEARCH_OP8};
const int kValueIds[CSearchDlg::kRows] = {IDC_SEARCH_VALUE1, IDC_SEARCH_VALUE2, IDC_SEARCH_VALUE3,
                                          IDC_SEARCH_VALUE4, IDC_SEARCH_VALUE5, IDC_SEARCH_VALUE6,
                                          IDC_SEARCH_VALUE7, IDC_SEARCH_VALUE8};
const char kNone[] = "<none>";
// The attribute that a new search is prefilled with: ReadStart takes its value from the selected
// item and OnInitDialog puts it in the first row.
const uint16_t kAttrPreset = 101;
// Room for a condition value converted to its type.
const size_t kValueRoom = 33000;

// Goes by the stored length and needs no terminating zero; a missing field gives an empty string.
std::string Stored(const TFieldEntry* e) {
  return e ? std::string((const char*)e->Value(), e->length) : std::string();
}

std::string ControlText(HWND control) {
  // One more byte is reserved for the terminating zero that GetWindowTextA writes. Its answer
  // leaves the zero out and can be smaller than the announced length, so the text is cut to it.
  int length = GetWindowTextLengthA(control);
  std::string text(length + 1, '\0');
  int n = GetWindowTextA(control, &text[0], length + 1);
  text.resize(n > 0 ? n : 0);
  return text;
}

}  // namespace

// The position in this list is the number stored in the condition text, and kLikeOperator is the
// position of "like". Reordering it would change what saved searches mean.
const char* const CSearchDlg::kOperatorTexts[kOperators] = {"=", "<>", ">", "<=", "<", ">=", "like", "nlike"};

// Attribute 101 with operator 0 and value "7" gives "I[(101;0;7)]"; no items give "I[]".
std::string WriteConditionText(const std::vector<TConditionItem>& items) {
  std::string text = "I[";
  for (const TConditionItem& item : items)
    text += "(" + std::to_string(item.attribute) + ";" + std::to_string(item.op) + ";" + item.value + ")";
  return text + "]";
}

// A lone parenthesis is allowed: "a)b" passes, "a)(b" does not. Null counts as unbroken.
bool BreaksConditionText(const char* value) {
  return value && (strstr(value, ")(") || strstr(value, ")]"));
}

bool ReadConditionText(const char* text, size_t length, size_t max, std::vector<TConditionItem>* items) {
  items->clear();
  // A copy of its stored length, so that no search runs past it.
  std::string copy(text ? text : "", text ? strnlen(text, length) : 0);
  const char* p = copy.c_str();
  // Both opening characters may be missing: "I[(101;0;7)]" and "(101;0;7)" read alike.
  if (*p == 'I') ++p;
  if (*p == '[') ++p;
  while (items->size() < max) {
    // The end of the text closes the list as "]" does, so an empty text is valid and has no items.
    // A new search relies on this to open without the message about damage.
    if (!*p || *p == ']') return true;
    if (*p != '(') return false;
    uint16_t attribute = 0;
    uint8_t op = 0;
    const char* value = nullptr;
    size_t valueLength = 0;
    const char* next = ParseConditionElement(p, &attribute, &op, &value, &valueLength);
    if (!next) return false;
    // The value points into the local copy, so it is copied into the item before the function
    // returns.
    items->push_back({attribute, op, std::string(value, valueLength)});
    p = next;
  }
  return true;
}

BEGIN_MESSAGE_MAP(CSearchDlg, CInvtrakDialog)
ON_CBN_SELCHANGE(IDC_SEARCH_TYPE, OnTypeChanged)
END_MESSAGE_MAP()

CSearchDlg::CSearchDlg(const TFieldList* record, RecordModel* model, bool newSearch, CWnd* parent)
    : CInvtrakDialog(IDD_SEARCH, IDH_SEARCH, parent), m_record(record), m_model(model), m_new(newSearch) {}

int CSearchDlg::AttributeId(int row) { return kAttributeIds[row]; }
int CSearchDlg::OperatorId(int row) { return kOperatorIds[row]; }
int CSearchDlg::ValueId(int row) { return kValueIds[row]; }

// An index of -1, which a combo answers without a selection, gives null, so callers test the
// result instead of the index.
const CSearchData* CSearchDlg::Type(int index) const {
  return index >= 0 && index < (int)m_types.size() ? m_types[index].get() : nullptr;
}

void CSearchDlg::BuildTypes() {
  m_types.clear();
  if (!m_model) return;
  for (int v = m_model->NextSearchableView(-1);;) {
    const TViewEntry* view = m_model->GetView(v);
    if (view && view->searchable && !view->columns.empty()) {
      std::unique_ptr<CSearchData> type(new CSearchData(view->name.c_str(), (uint16_t)v));
      // Only every second entry of the column list is an attribute to offer: of entries 0 to 5,
      // those at 0, 2 and 4 are added.
      for (size_t i = 0; i < view->columns.size(); i += 2) type->AddAttribute(view->columns[i], false);
      m_types.push_back(std::move(type));
    }
    int next = m_model->NextSearchableView(v);
    // A view number that does not rise ends the walk, whether the model answers -1 after the last
    // view or starts over. After views 3 and 7, a next of -1 or 3 stops it.
    if (next <= v) break;
    v = next;
  }
}

// Editing takes the view, name and condition from the record. A new search takes at most the
// preset, and none when the search root is selected.
void CSearchDlg::ReadStart() {
  uint16_t kind = 0, view = 0;
  RecordHeader(m_record, &kind, &view);
  if (!m_new) {
    const TFieldEntry* v = FindValue(m_record, kAttrSearchView);
    // Without a field of exactly two bytes m_startView stays -1, which matches no type, and
    // OnInitDialog falls back to the first one.
    if (v && v->length == 2) {
      uint16_t number = 0;
      memcpy(&number, v->Value(), 2);
      m_startView = number;
    }
    // Each as long as it is stored.
    m_startName = Stored(FindValue(m_record, kAttrSearchName));
    m_startCondition = Stored(FindValue(m_record, kAttrSearchCondition));
  } else if (view != kViewSearchRoot) {
    const TFieldEntry* preset = FindValue(m_record, kAttrPreset);
    if (preset && preset->length == 4) {
      memcpy(&m_preset, preset->Value(), 4);
      m_hasPreset = true;
    }
  }
}

uint16_t CSearchDlg::RowAttribute(int row) const {
  HWND combo = ::GetDlgItem(m_hWnd, kAttributeIds[row]);
  int at = (int)::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at <= 0) return CSearchData::kNoAttribute;
  return (uint16_t)::SendMessageA(combo, CB_GETITEMDATA, at, 0);
}

bool CSearchDlg::FillRow(int row, const CSearchData* type, uint16_t attribute) {
  HWND combo = ::GetDlgItem(m_hWnd, kAttributeIds[row]);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  int none = (int)::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)kNone);
  ::SendMessageA(combo, CB_SETITEMDATA, none, CSearchData::kNoAttribute);
  int chosen = 0;
  for (int i = 0; type; ++i) {
    uint16_t a = type->AttributeAt(i);
    if (a == CSearchData::kNoAttribute) break;
    const TAttributeEntry* entry = m_model->GetAttribute(a);
    // An attribute that the model does not know is shown by its number.
    std::string name = entry ? entry->name : std::to_string(a);
    // In the type's order, not sorted.
    int at = (int)::SendMessageA(combo, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)name.c_str());
    ::SendMessageA(combo, CB_SETITEMDATA, at, a);
    if (a == attribute && !chosen) chosen = at;
  }
  ::SendMessageA(combo, CB_SETCURSEL, chosen, 0);
  return chosen > 0;
}

// A null text leaves what the operator typed and changes only whether it can be edited.
void CSearchDlg::SetRowValue(int row, bool editable, const char* text) {
  HWND edit = ::GetDlgItem(m_hWnd, kValueIds[row]);
  if (text) ::SetWindowTextA(edit, text);
  ::SendMessageA(edit, EM_SETREADONLY, !editable, 0);
}

BOOL CSearchDlg::OnInitDialog() {
  CInvtrakDialog::OnInitDialog();
  BuildTypes();
  HWND typeCombo = ::GetDlgItem(m_hWnd, IDC_SEARCH_TYPE);
  for (const auto& type : m_types) ::SendMessageA(typeCombo, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)type->Name().Text());
  for (int row = 0; row < kRows; ++row) {
    HWND ops = ::GetDlgItem(m_hWnd, kOperatorIds[row]);
    // OnOK stores the combo position as the operator, so the lists must keep the order of
    // kOperatorTexts.
    for (const char* op : kOperatorTexts) ::SendMessageA(ops, CB_ADDSTRING, 0, (LPARAM)op);
  }
  ReadStart();
  SetWindowText("IVK - Search");
  SetDlgItemText(IDC_SEARCH_NAME_LABEL, "Search name:");
  SetDlgItemText(IDC_SEARCH_GROUP, "Search criteria");
  SetDlgItemText(IDC_SEARCH_TYPE_LABEL, "Type:");
  SetDlgItemText(IDC_SEARCH_ATTRIB_LABEL, "Attribute:");
  SetDlgItemText(IDC_SEARCH_OPERATOR_LABEL, "Operator:");
  SetDlgItemText(IDC_SEARCH_VALUE_LABEL, "Value:");
  SetDlgItemText(IDOK, "Search");
  SetDlgItemText(IDCANCEL, "Cancel");
  SetDlgItemText(IDC_DIALOG_HELP, "&Help");
  if (m_new) {
    if (!m_model || NextSearchNumber(m_model, &m_number) < 0) return TRUE;
    m_startName = "Search " + std::to_string((long)m_number);
  }
  ::SendDlgItemMessageA(m_hWnd, IDC_SEARCH_NAME, EM_LIMITTEXT, kSearchNameStored, 0);
  SetDlgItemText(IDC_SEARCH_NAME, m_startName.c_str());
  m_type = 0;
  for (int i = 0; i < (int)m_types.size(); ++i)
    if (m_types[i]->Number() == m_startView) m_type = i;
  if (m_types.empty()) m_type = -1;
  ::SendMessageA(typeCombo, CB_SETCURSEL, m_type, 0);
  const CSearchData* type = Type(m_type);
  // Every row starts empty and read-only; the stored items below open only the rows they fill.
  for (int row = 0; row < kRows; ++row) {
    FillRow(row, type, CSearchData::kNoAttribute);
    ::SendDlgItemMessageA(m_hWnd, kOperatorIds[row], CB_SETCURSEL, 0, 0);
    SetRowValue(row, false, "");
  }
  std::vector<TConditionItem> items;
  if (!ReadConditionText(m_startCondition.data(), m_startCondition.size(), kRows, &items)) {
    // The items before the damage were read, but shown alone they would pass for the whole search.
    items.clear();
    ::MessageBoxA(m_hWnd, "The stored search criteria are damaged and could not be read; they start empty.",
                GetAppTitle(), MB_OK | MB_ICONEXCLAMATION);
  }
  for (size_t row = 0; row < items.size(); ++row) {
    // An item of an attribute the type lacks still takes its row.
    if (!FillRow((int)row, type, items[row].attribute)) continue;
    // A stored operator outside the list falls back to position 0, "=".
    int op = items[row].op < kOperators ? items[row].op : 0;
    ::SendDlgItemMessageA(m_hWnd, kOperatorIds[row], CB_SETCURSEL, op, 0);
    SetRowValue((int)row, true, items[row].value.c_str());
  }
  // The preset yields to stored conditions, and is used only if the chosen type offers its
  // attribute.
  if (items.empty() && m_hasPreset && FillRow(0, type, kAttrPreset)) {
    ::SendDlgItemMessageA(m_hWnd, kOperatorIds[0], CB_SETCURSEL, 0, 0);
    SetRowValue(0, true, std::to_string((unsigned long)m_preset).c_str());
  }
  CenterOverOwner();
  return TRUE;
}

void CSearchDlg::OnTypeChanged() {
  int chosen = (int)::SendDlgItemMessageA(m_hWnd, IDC_SEARCH_TYPE, CB_GETCURSEL, 0, 0);
  const CSearchData* type = Type(chosen);
  if (!type) return;
  m_type = chosen;
  for (int row = 0; row < kRows; ++row) {
    // Read before FillRow, which empties the combo. A kept attribute may stand at another position
    // in the new type, so it is looked up again by its number; its operator and value stay
    // untouched.
    uint16_t a = RowAttribute(row);
    bool kept = a != CSearchData::kNoAttribute && type->IndexOf(a) >= 0;
    FillRow(row, type, kept ? a : CSearchData::kNoAttribute);
    if (!kept) {
      ::SendDlgItemMessageA(m_hWnd, kOperatorIds[row], CB_SETCURSEL, 0, 0);
      SetRowValue(row, false, "");
    }
  }
}

void CSearchDlg::FocusValue(int row) {
  HWND edit = ::GetDlgItem(m_hWnd, kValueIds[row]);
  ::SetFocus(edit);
  ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

void CSearchDlg::OnAttributeChanged(UINT id) {
  for (int row = 0; row < kRows; ++row) {
    if (kAttributeIds[row] != (int)id) continue;
    if (RowAttribute(row) == CSearchData::kNoAttribute) {
      SetRowValue(row, false, "");
    } else {
      // The old value stays but is selected as a whole, so that typing replaces it.
      SetRowValue(row, true, nullptr);
      FocusValue(row);
    }
  }
}

// A failed check shows its message, sets the focus and returns with the dialog still open. The
// name and condition results are set only after every check has passed.
void CSearchDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const CSearchData* type = Type((int)::SendDlgItemMessageA(m_hWnd, IDC_SEARCH_TYPE, CB_GETCURSEL, 0, 0));
  m_view = type ? type->Number() : 0;
  HWND nameEdit = ::GetDlgItem(m_hWnd, IDC_SEARCH_NAME);
  std::string name = ControlText(nameEdit);
  if (name.empty()) {
    ::MessageBoxA(m_hWnd, "Please add search name.", GetAppTitle(), MB_OK);
    ::SetFocus(nameEdit);
    ::SendMessageA(nameEdit, EM_SETSEL, 0, -1);
    return;
  }
  // A longer one would be stored cut.
  if (name.size() > kSearchNameStored) {
    ::MessageBoxA(m_hWnd, ("The search name is too long: at most " + std::to_string(kSearchNameStored) +
                           " characters are stored.").c_str(),
                  GetAppTitle(), MB_OK);
    ::SetFocus(nameEdit);
    ::SendMessageA(nameEdit, EM_SETSEL, 0, -1);
    return;
  }
  std::vector<TConditionItem> items;
  // Scratch room shared by all rows. The conversion only tests whether the text fits the
  // attribute's type; the text itself is stored.
  std::vector<uint8_t> value(kValueRoom);
  for (int row = 0; row < kRows; ++row) {
    uint16_t a = RowAttribute(row);
    // Empty rows leave no gap: conditions in the first and fourth rows become items 0 and 1, and
    // come back in the first two rows.
    if (a == CSearchData::kNoAttribute) continue;
    int op = (int)::SendDlgItemMessageA(m_hWnd, kOperatorIds[row], CB_GETCURSEL, 0, 0);
    if (op < 0) op = 0;
    std::string text = ControlText(::GetDlgItem(m_hWnd, kValueIds[row]));
    bool fits = true;
    // Neither an empty value nor the text of a "like" is tested against the type.
    if (op != kLikeOperator && !text.empty())
      fits = ConvertText(text.c_str(), value.data(), value.size(), m_model->GetAttributeType(a)) >= 0;
    if (!fits) {
      ::MessageBoxA(m_hWnd, "Wrong type of value given for attribute", GetAppTitle(), MB_OK);
      FocusValue(row);
      return;
    }
    // The stored text could not tell where such a value ends.
    if (BreaksConditionText(text.c_str())) {
      ::MessageBoxA(m_hWnd, "A value may not hold \")(\" or \")]\".", GetAppTitle(), MB_OK);
      FocusValue(row);
      return;
    }
    // The length is measured after each row, brackets included, so the focus goes to the first row
    // that makes the text too long.
    items.push_back({a, (uint8_t)op, text});
    // Cut when stored, the text would be damaged.
    if (WriteConditionText(items).size() > kSearchConditionStored) {
      ::MessageBoxA(m_hWnd, ("The search criteria are too long: at most " + std::to_string(kSearchConditionStored) +
                             " characters are stored.").c_str(),
                    GetAppTitle(), MB_OK);
      FocusValue(row);
      return;
    }
  }
  m_name = name;
  m_condition = WriteConditionText(items);
  EndDialog(IDOK);
}

BOOL CSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The eight attribute combos share one handler here and are told apart by control ID; all other
  // commands go on to the base class.
  if (HIWORD(wParam) == CBN_SELCHANGE)
    for (int id : kAttributeIds)
      if (LOWORD(wParam) == id) {
        OnAttributeChanged(id);
        return TRUE;
      }
  return CInvtrakDialog::OnCommand(wParam, lParam);
}
