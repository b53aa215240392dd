// Dialog and list-view helpers and the session-parameter dialogs.
#include "sessdlg.h"

#include <commctrl.h>
#include <stdlib.h>

#include <string>
#include <vector>

void EnableDlgControl(HWND dialog, int id, BOOL enable) {
  HWND control = GetDlgItem(dialog, id);
  if (control) EnableWindow(control, enable);
}

void SetDlgCheck(HWND dialog, int id, BOOL state) {
  CheckDlgButton(dialog, id, state ? BST_CHECKED : BST_UNCHECKED);
}

BOOL GetDlgCheck(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

namespace {

void FreeRowData(HWND list, int row) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item)) free(reinterpret_cast<void*>(item.lParam));
}

}  // namespace

void ListViewDeleteItemData(HWND list, int row) {
  FreeRowData(list, row);
  SendMessageA(list, LVM_DELETEITEM, row, 0);
}

void ListViewFreeAllItemData(HWND list) {
  int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int row = 0; row < count; ++row) FreeRowData(list, row);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
}

LRESULT CALLBACK ListViewSelectOnClick(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = reinterpret_cast<WNDPROC>(GetPropA(list, "OrigProc"));
  if (message == WM_LBUTTONDOWN) {
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    RECT first = {};
    first.left = LVIR_BOUNDS;
    if (count > 0 && SendMessageA(list, LVM_GETITEMRECT, 0, (LPARAM)&first) && first.bottom > first.top) {
      int y = (short)HIWORD(lParam);
      int row = (y - first.top) / (first.bottom - first.top);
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

struct TSetupState {
  TSessionParamList* list;
  int* remember;
  int* openAlarm;
};

bool IsListType(int type) { return type == SPT_ENUM || type == SPT_BOOL; }

std::vector<std::string> Items(const TSessionParam& param) {
  std::vector<std::string> items;
  if (param.type == SPT_BOOL) {
    items.push_back("TRUE");
    items.push_back("FALSE");
    return items;
  }
  std::string all = param.enumList.c_str();
  size_t from = 0;
  for (;;) {
    size_t colon = all.find(':', from);
    items.push_back(all.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return items;
}

// One row per parameter below the placeholder: its name and a text field or
// a list; the dialog grows to hold them.
void BuildRows(HWND dialog, const TSessionParamList& list) {
  RECT place = {7, 7, 200, 20};
  HWND anchor = GetDlgItem(dialog, IDC_MTSP_ROWS);
  if (anchor) {
    GetWindowRect(anchor, &place);
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&place), 2);
  }
  RECT unit = {0, 0, 4, 14};
  MapDialogRect(dialog, &unit);
  int rowHeight = unit.bottom + 4, width = place.right - place.left, y = place.top;
  HFONT font = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
  for (size_t i = 0; i < list.size(); ++i, y += rowHeight) {
    const TSessionParam& param = list[i];
    HWND label = CreateWindowExA(0, "STATIC", param.name.c_str(), WS_CHILD | WS_VISIBLE, place.left, y + 2,
                                 width / 3, unit.bottom, dialog, NULL, NULL, NULL);
    SendMessageA(label, WM_SETFONT, (WPARAM)font, 0);
    int id = IDC_MTSP_FIRST_ROW + (int)i;
    const char* current = param.value.empty() ? param.current.c_str() : param.value.c_str();
    HWND field;
    if (IsListType(param.type)) {
      field = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL,
                              place.left + width / 3, y, width - width / 3, unit.bottom * 8, dialog,
                              (HMENU)(INT_PTR)id, NULL, NULL);
      for (const std::string& item : Items(param)) SendMessageA(field, CB_ADDSTRING, 0, (LPARAM)item.c_str());
      LRESULT at = SendMessageA(field, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)current);
      SendMessageA(field, CB_SETCURSEL, at == CB_ERR ? 0 : at, 0);
    } else {
      field = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", current, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                              place.left + width / 3, y, width - width / 3, unit.bottom, dialog,
                              (HMENU)(INT_PTR)id, NULL, NULL);
    }
    SendMessageA(field, WM_SETFONT, (WPARAM)font, 0);
  }
  // Everything below the placeholder moves down by the rows' height.
  int grow = (int)list.size() * rowHeight - (place.bottom - place.top);
  if (grow <= 0) return;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&r), 2);
    if (r.top >= place.bottom)
      SetWindowPos(child, NULL, r.left, r.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame;
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, NULL, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grow,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TSetupState* state = reinterpret_cast<TSetupState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<TSetupState*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgCheck(dialog, IDC_MTSP_REMEMBER, *state->remember);
      SetDlgCheck(dialog, IDC_MTSP_ALARM, *state->openAlarm);
      BuildRows(dialog, *state->list);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        for (size_t i = 0; i < state->list->size(); ++i) {
          char text[256] = "";
          GetDlgItemTextA(dialog, IDC_MTSP_FIRST_ROW + (int)i, text, sizeof text);
          (*state->list)[i].value = text;
        }
        *state->remember = GetDlgCheck(dialog, IDC_MTSP_REMEMBER);
        *state->openAlarm = GetDlgCheck(dialog, IDC_MTSP_ALARM);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

struct TAskState {
  const char* title;
  char* buffer;
  int size;
};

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
  buffer[0] = 0;
  TAskState state = {title, buffer, size};
  INT_PTR result = DialogBoxParamA(GetModuleHandleA(NULL), templateName, NULL, AskProc, (LPARAM)&state);
  return result == 1;
}

}  // namespace

int RunMtspSetupDlg(HINSTANCE module, TSessionParamList& list, int& remember, int& openAlarmChannel) {
  TSetupState state = {&list, &remember, &openAlarmChannel};
  INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_MTSP_SETUP), NULL, SetupProc, (LPARAM)&state);
  return result == 1;
}

int AskCommandIdDlg(HWND, char* buffer, int size) { return Ask("CMDIDDLG", NULL, buffer, size); }

int AskOutputDeviceDlg(HWND parent, char* buffer, int size) {
  return AskOutputDeviceDlgTitled(parent, "Change Output Device", buffer, size);
}

int AskOutputDeviceDlgTitled(HWND, const char* title, char* buffer, int size) {
  return Ask("OUTPUTDEVDLG", title, buffer, size);
}
