// Dialog and list-view helpers and the session-parameter dialogs.
#include "sessdlg.h"

#include <commctrl.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "regutil.h"

// Runs the session-parameter dialog and a one-field prompt, and looks after list-view rows that
// own heap data. RunMtspSetupDlg and Ask put a state record on their stack and pass it through
// DialogBoxParamA; the dialog procedure keeps the pointer in DWLP_USER from WM_INITDIALOG on. In
// the setup dialog FillRow loads a parameter into its controls, RowChanged applies the rules
// between rows, and TakeRows copies the texts back on OK. The modal call returns after the dialog
// has ended, so the record outlives its use.
void EnableDlgControl(HWND dialog, int id, BOOL enable) {
  HWND control = GetDlgItem(dialog, id);
  if (control) EnableWindow(control, enable);
}

void SetDlgCheck(HWND dialog, int id, BOOL state) {
  CheckDlgButton(dialog, id, state ? BST_CHECKED : BST_UNCHECKED);
}

BOOL GetDlgCheck(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

namespace {

// The row's lParam must be a block from malloc, or null. It is not cleared here, so the caller has
// to delete the row afterwards.
void FreeRowData(HWND list, int row) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item)) free(reinterpret_cast<void*>(item.lParam));
}

}  // namespace

// The data goes first, since its pointer is lost with the row.
void ListViewDeleteItemData(HWND list, int row) {
  FreeRowData(list, row);
  SendMessageA(list, LVM_DELETEITEM, row, 0);
}

void ListViewFreeAllItemData(HWND list) {
  int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  // Rows stay in place until all data is freed, so the row numbers hold during the loop.
  for (int row = 0; row < count; ++row) FreeRowData(list, row);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
}

// Window procedure that replaces a list's own, which the "OrigProc" property holds. A click
// anywhere in a row's height selects the row, also beside its text; the message then goes on to
// the original procedure.
LRESULT CALLBACK ListViewSelectOnClick(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = reinterpret_cast<WNDPROC>(GetPropA(list, "OrigProc"));
  if (message == WM_LBUTTONDOWN) {
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    RECT first = {};
    first.left = LVIR_BOUNDS;
    if (count > 0 && SendMessageA(list, LVM_GETITEMRECT, 0, (LPARAM)&first) && first.bottom > first.top) {
      int y = (short)HIWORD(lParam);
      // Counts rows from the top of row 0, taking them as equally high. In a scrolled list with
      // row 0 from -40 to -20, y = 25 gives (25 + 40) / 20 = row 3.
      int row = (y - first.top) / (first.bottom - first.top);
      // Division rounds towards zero, so a click just above row 0 would also give 0; the test on y
      // keeps it out.
      if (y >= first.top && row >= 0 && row < count) {
        LVITEMA item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
      }
    }
  }
  return original ? CallWindowProcA(original, list, message, wParam, lParam)
                  : DefWindowProcA(list, message, wParam, lParam);
}

namespace {

// One row of the dialog per parameter: label 2040+i, edit 2060+i, combo
// 2070+i at the edit's place and the type text 2050+i.
enum { RowPlain = 0, RowCpName = 1, RowCpGroup = 2, RowCompare = 3 };

struct TSetupRow {
  int kind = RowPlain;
  int combo = 0;
  HWND control = nullptr;
  int changed = 0;
  int ruleDisabled = 0;  // the compare row while a CP name is chosen
};

// remember and openAlarm point to the caller's variables and are written on OK alone, so Cancel
// leaves them as they were; openAlarmState holds the box's state until then.
struct TSetupState {
  TSessionParamList* list;
  int* remember;
  int* openAlarm;
  TSetupRow rows[MTSP_ROWS];
  int count = 0;
  int openAlarmState = 0;
  // Nonzero while the code itself fills controls. SetWindowTextA makes an edit send EN_CHANGE,
  // which must not count as the user's change.
  int initialising = 0;
};

// Indexed by parameter type, so the order has to follow the SPT_ values.
const char* const TypeNames[] = {"Unknown", "Text", "Numeral", "Boolean", "Enum"};

bool IsListType(int type) { return type == SPT_ENUM || type == SPT_BOOL; }

// "A:B" gives two items, "A:" gives "A" and an empty one, and an empty text gives one empty item.
std::vector<std::string> Items(const std::string& all) {
  std::vector<std::string> items;
  size_t from = 0;
  for (;;) {
    size_t colon = all.find(':', from);
    items.push_back(all.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return items;
}

int RowOfKind(const TSetupState& state, int kind) {
  for (int i = 0; i < state.count; ++i)
    if (state.rows[i].kind == kind) return i;
  return -1;
}

void SelectText(HWND combo, const char* text) {
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  SendMessageA(combo, CB_SETCURSEL, at == CB_ERR ? (WPARAM)-1 : (WPARAM)at, 0);
}

// "TestIac" of the product's current version switches on the alarm box.
bool TestIacOn() {
  char version[64] = "";
  if (!RegReadValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Tellarc\\CurrentVersion", nullptr, version,
                    sizeof version) ||
      !version[0])
    return false;
  char key[128], value[16] = "";
  wsprintfA(key, "Software\\Norvalis\\Tellarc\\%s", version);
  // RegReadValue gives a number as text, so a DWORD of 1 and the text "1" both switch the box on.
  return RegReadValue(HKEY_CURRENT_USER, key, "TestIac", value, sizeof value) && !lstrcmpA(value, "1");
}

// Shows both the edit and the combo; FillRow then hides the one not used, so it has to run after
// this.
void ShowRow(HWND dialog, int i, bool show) {
  int ids[] = {IDC_MTSP_LABEL + i, IDC_MTSP_TYPE + i, IDC_MTSP_EDIT + i, IDC_MTSP_COMBO + i};
  for (int id : ids) ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

void FillRow(HWND dialog, TSetupState& state, int i) {
  TSessionParam& param = (*state.list)[i];
  TSetupRow& row = state.rows[i];
  SetDlgItemTextA(dialog, IDC_MTSP_LABEL + i, param.name.c_str());
  const char* current = param.current.empty() ? param.value.c_str() : param.current.c_str();
  HWND edit = GetDlgItem(dialog, IDC_MTSP_EDIT + i), combo = GetDlgItem(dialog, IDC_MTSP_COMBO + i);
  row.combo = IsListType(param.type);
  ShowWindow(row.combo ? edit : combo, SW_HIDE);
  if (row.combo) {
    row.control = combo;
    // Written into the caller's parameter, so the filling below can treat both list types alike.
    if (param.type == SPT_BOOL) param.enumList = "TRUE:FALSE";
    if (!lstrcmpA(param.name.c_str(), "CPNAME"))
      row.kind = RowCpName;
    else if (!lstrcmpA(param.name.c_str(), "CPGROUP"))
      row.kind = RowCpGroup;
    else if (!lstrcmpA(param.name.c_str(), "COMPAREPRTS") || !lstrcmpA(param.name.c_str(), "CMPPRT"))
      row.kind = RowCompare;
    for (const std::string& item : Items(param.enumList.c_str()))
      SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)item.c_str());
    // The blank entry means no choice: RowChanged selects it in the row that is ruled out, and
    // TakeRows turns it into an empty value.
    if (row.kind == RowCpName || row.kind == RowCpGroup) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) " ");
    SelectText(combo, current);
    SetDlgItemTextA(dialog, IDC_MTSP_TYPE + i, TypeNames[param.type]);
    return;
  }
  row.control = edit;
  char type[32];
  // An integer from 1 to 10 shows "1-10" and a text of at most 8 characters "Max 8"; without such
  // limits the type's name stands there, "Unknown" for a type outside the table.
  if (param.type == SPT_INT && param.minimum < param.maximum)
    wsprintfA(type, "%i-%i", param.minimum, param.maximum);
  else if (param.type == SPT_STR && param.maximum > 0)
    wsprintfA(type, "Max %i", param.maximum);
  else
    lstrcpyA(type, TypeNames[param.type >= SPT_UNKNOWN && param.type <= SPT_ENUM ? param.type : SPT_UNKNOWN]);
  SetDlgItemTextA(dialog, IDC_MTSP_TYPE + i, type);
  SendMessageA(edit, EM_LIMITTEXT, param.maximum < 1 ? 256 : param.maximum, 0);
  SetWindowTextA(edit, current);
  SendMessageA(edit, EM_SETREADONLY, param.changeable ? FALSE : TRUE, 0);
}

// The rows take the alarm box's state: all off while it is checked.
void EnableRows(HWND dialog, const TSetupState& state) {
  for (int i = 0; i < state.count; ++i)
    EnableWindow(state.rows[i].control, !state.openAlarmState && !state.rows[i].ruleDisabled);
}

// A CP name and a CP group exclude each other, and printouts are compared
// only within a group.
void RowChanged(HWND dialog, TSetupState& state, int i) {
  TSetupRow& row = state.rows[i];
  row.changed = 1;
  int group = RowOfKind(state, RowCpGroup), name = RowOfKind(state, RowCpName), compare = RowOfKind(state, RowCompare);
  // Keeps SetupProc from taking notifications sent during these selections as changes by the user,
  // which would call this method again.
  state.initialising = 1;
  // Choosing a name blanks the group, sets the comparison to FALSE and locks it; choosing a group
  // blanks the name and unlocks the comparison. Rows the list lacks are -1 and skipped.
  if (row.kind == RowCpName) {
    if (group >= 0) SelectText(state.rows[group].control, " ");
    if (compare >= 0) {
      SelectText(state.rows[compare].control, "FALSE");
      state.rows[compare].ruleDisabled = 1;
    }
  } else if (row.kind == RowCpGroup) {
    if (name >= 0) SelectText(state.rows[name].control, " ");
    if (compare >= 0) state.rows[compare].ruleDisabled = 0;
  }
  state.initialising = 0;
  EnableRows(dialog, state);
}

void TakeRows(HWND dialog, TSetupState& state) {
  for (int i = 0; i < state.count; ++i) {
    char text[2048] = "";
    GetWindowTextA(state.rows[i].control, text, sizeof text);
    int kind = state.rows[i].kind;
    if ((kind == RowCpName || kind == RowCpGroup) && text[0] == ' ') text[0] = 0;
    (*state.list)[i].value = text;
  }
}

INT_PTR CALLBACK SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it; messages such as WM_SETFONT arrive earlier.
  TSetupState* state = reinterpret_cast<TSetupState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<TSetupState*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      state->initialising = 1;
      ShowWindow(GetDlgItem(dialog, IDC_MTSP_ALARM), TestIacOn() ? SW_SHOW : SW_HIDE);
      SetDlgCheck(dialog, IDC_MTSP_REMEMBER, *state->remember);
      state->openAlarmState = *state->openAlarm ? 1 : 0;
      SetDlgCheck(dialog, IDC_MTSP_ALARM, state->openAlarmState);
      // Parameters beyond the dialog's rows are not shown, and TakeRows leaves them alone.
      state->count = (int)(state->list->size() < MTSP_ROWS ? state->list->size() : MTSP_ROWS);
      for (int i = 0; i < MTSP_ROWS; ++i) {
        ShowRow(dialog, i, i < state->count);
        if (i < state->count) FillRow(dialog, *state, i);
      }
      EnableRows(dialog, *state);
      // Cleared after the rows are filled, or their first texts would count as changes.
      state->initialising = 0;
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!state) break;
      if (id >= IDC_MTSP_EDIT && id < IDC_MTSP_EDIT + state->count && code == EN_CHANGE) {
        if (!state->initialising) RowChanged(dialog, *state, id - IDC_MTSP_EDIT);
        return TRUE;
      }
      if (id >= IDC_MTSP_COMBO && id < IDC_MTSP_COMBO + state->count && code == CBN_SELCHANGE) {
        if (!state->initialising) RowChanged(dialog, *state, id - IDC_MTSP_COMBO);
        return TRUE;
      }
      if (id == IDC_MTSP_ALARM && code == BN_CLICKED) {
        state->openAlarmState = GetDlgCheck(dialog, IDC_MTSP_ALARM) ? 1 : 0;
        EnableRows(dialog, *state);
        return TRUE;
      }
      if (id == IDOK) {
        TakeRows(dialog, *state);
        *state->remember = GetDlgCheck(dialog, IDC_MTSP_REMEMBER);
        *state->openAlarm = state->openAlarmState;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

struct TAskState {
  const char* title;
  char* buffer;
  int size;
};

// Finds the edit by window class, so the prompt templates may give it any id. Answers null when
// there is none.
HWND FirstEdit(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit") == 0) return child;
  }
  return NULL;
}

INT_PTR CALLBACK AskProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TAskState* state = reinterpret_cast<TAskState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<TAskState*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      if (state->title) SetWindowTextA(dialog, state->title);
      HWND edit = FirstEdit(dialog);
      if (edit) {
        // One less than the buffer leaves room for the zero: size 9 takes 8 characters.
        SendMessageA(edit, EM_LIMITTEXT, state->size - 1, 0);
        SetWindowTextA(edit, state->buffer);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        HWND edit = FirstEdit(dialog);
        if (LOWORD(wParam) == IDOK && edit) GetWindowTextA(edit, state->buffer, state->size);
        EndDialog(dialog, LOWORD(wParam) == IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

int Ask(const char* templateName, const char* title, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // The prompt starts empty and Cancel leaves an empty text, whatever the buffer held.
  buffer[0] = 0;
  TAskState state = {title, buffer, size};
  INT_PTR result = DialogBoxParamA(GetModuleHandleA(NULL), templateName, NULL, AskProc, (LPARAM)&state);
  // DialogBoxParamA answers -1 when the dialog cannot be made, and that counts as Cancel.
  return result == 1;
}

}  // namespace

int RunMtspSetupDlg(HINSTANCE module, TSessionParamList& list, int& remember, int& openAlarmChannel) {
  TSetupState state = {&list, &remember, &openAlarmChannel};
  INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_MTSP_SETUP), NULL, SetupProc, (LPARAM)&state);
  return result == 1;
}

// Without a title the caption of the template stays.
int AskCommandIdDlg(HWND, char* buffer, int size) { return Ask("CMDIDDLG", NULL, buffer, size); }

int AskOutputDeviceDlg(HWND parent, char* buffer, int size) {
  return AskOutputDeviceDlgTitled(parent, "Change Output Device", buffer, size);
}

int AskOutputDeviceDlgTitled(HWND, const char* title, char* buffer, int size) {
  return Ask("OUTPUTDEVDLG", title, buffer, size);
}
