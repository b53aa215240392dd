// The session options and gateway connection pages of the channel sheet.
#include "sessopts.h"

#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "sessdlg.h"
#include "sessparam.h"

// Runs two pages of the channel's property sheet, both working on channel properties read and
// written through Nc. The options page unpacks the stored parameters into a two-column list, and
// selecting a row loads it into a text field or a choice list. Its own Apply button changes just
// the list; the sheet's apply notification packs the rows again and writes them to the channel.
// The gateway page maps three check boxes to property pairs. Each page keeps its channel as a
// window property from WM_INITDIALOG to WM_DESTROY.
const GUID GUID_SESSION_OPTIONS = {0x0DCFD0D0, 0xAFA1, 0x47D7, {0xA9, 0x7E, 0x05, 0x46, 0xBF, 0x35, 0xE7, 0xC7}};
const GUID GUID_SESSION_SUPPORTED = {0x2D6FBB07, 0x1678, 0x4B1A, {0xBD, 0x1B, 0x17, 0xE6, 0x37, 0x61, 0x3B, 0x4F}};
const GUID GUID_GW_COMPARE_APPLIES = {0xE43328E6, 0x7BF6, 0x411E, {0xBA, 0x67, 0xF0, 0xE2, 0x82, 0x66, 0xE4, 0xAD}};
const GUID GUID_GW_COMPARE_ON = {0xFB9FA2C5, 0xD9FE, 0x47B7, {0xAE, 0x40, 0x8E, 0xDB, 0x93, 0xB0, 0x8A, 0xF7}};
const GUID GUID_GW_EXPERT_APPLIES = {0xE9ABE54F, 0x1783, 0x4A1E, {0xBA, 0x92, 0x38, 0x27, 0xAE, 0x18, 0x7E, 0x3E}};
const GUID GUID_GW_EXPERT_ON = {0xFB61940C, 0x724D, 0x4E7D, {0x9B, 0x1E, 0x66, 0x19, 0x2C, 0x24, 0x14, 0x6F}};
const GUID GUID_GW_HEADER_APPLIES = {0x24EA6068, 0xA90A, 0x462F, {0x9B, 0xF6, 0x91, 0x31, 0x9E, 0x61, 0x80, 0x9B}};
const GUID GUID_GW_HEADER_ON = {0xF8A1FA3F, 0x55C8, 0x426B, {0xB2, 0x48, 0x10, 0xE1, 0x4E, 0x3F, 0x36, 0x62}};

// One flag for the whole program, not one per channel: ApplyRow and Clear set it, OpenPage and
// StorePage reset it.
int SessionOptionsChanged = 0;

// The size may change between the two calls. A shorter second result shrinks out, a longer one
// counts as failure, and every failure leaves out empty. Sizes above 0x100000 bytes are refused
// before anything is allocated.
bool ReadChannelProp(HCHANNEL channel, const GUID& guid, std::vector<BYTE>& out) {
  out.clear();
  if (!Nc.GetChannelProp) return false;
  unsigned size = Nc.GetChannelProp(channel, &guid, 0, nullptr, 0);
  if (!size || size > 0x100000) return false;
  out.resize(size);
  unsigned read = Nc.GetChannelProp(channel, &guid, 0, out.data(), size);
  if (!read || read > size) {
    out.clear();
    return false;
  }
  out.resize(read);
  return true;
}

// The result is that of the second call; whether the clearing succeeded is not looked at.
bool WriteChannelProp(HCHANNEL channel, const GUID& guid, const void* data, unsigned size) {
  if (!Nc.SetChannelProp) return false;
  Nc.SetChannelProp(channel, &guid, 0, nullptr, 0);
  return Nc.SetChannelProp(channel, &guid, 0, data, size) != 0;
}

namespace {

const char* const kChannelProp = "QvChannel";
// StorePage puts these four bytes before the parameters, and OpenPage starts parsing at offset 4
// to step over them. The two must change together.
const BYTE kHeader[4] = {255, 250, 100, 0};

HCHANNEL PageChannel(HWND dialog) { return (HCHANNEL)GetPropA(dialog, kChannelProp); }

// Gives an empty string when the control delivers nothing, and cuts a longer text at 2047
// characters.
std::string RowText(HWND list, int row, int column) {
  char text[2048] = "";
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
  return text;
}

void SetRowText(HWND list, int row, int column, const char* text) {
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, LVM_SETITEMTEXTA, row, (LPARAM)&item);
}

// Ignores case and gives the first match, or -1 when no row has the name.
int FindRow(HWND list, const char* name) {
  int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int row = 0; row < count; ++row)
    if (!lstrcmpiA(RowText(list, row, 0).c_str(), name)) return row;
  return -1;
}

void AddRow(HWND list, const char* name, const char* value) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  item.pszText = const_cast<char*>(name);
  // Each row carries its own heap copy of the name, apart from the text the control shows. Clear
  // and WM_DESTROY hand the list to ListViewFreeAllItemData.
  item.lParam = (LPARAM)_strdup(name);
  int row = (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
  if (row >= 0) SetRowText(list, row, 1, value);
}

// The idle state: an empty, disabled text field and no Apply. Hiding the choices matters beyond
// looks, because ApplyRow reads their visible bit to decide which editor holds the value.
void ResetEditor(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_SO_NAME, "-");
  HWND choices = GetDlgItem(dialog, IDC_SO_CHOICES);
  ShowWindow(choices, SW_HIDE);
  SendMessageA(choices, CB_RESETCONTENT, 0, 0);
  HWND edit = GetDlgItem(dialog, IDC_SO_EDIT);
  SetWindowTextA(edit, "");
  ShowWindow(edit, SW_SHOW);
  EnableWindow(edit, FALSE);
  EnableDlgControl(dialog, IDC_SO_APPLY, FALSE);
}

// Falls back to the focused row when none is selected; -1 means neither exists. Starting the
// search at -1 includes the first row.
int SelectedRow(HWND list) {
  int row = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
  return row >= 0 ? row : (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED);
}

void AddChoice(HWND choices, const std::string& text) { SendMessageA(choices, CB_ADDSTRING, 0, (LPARAM)text.c_str()); }

// Picks the editor from what the channel reports as supported, which is read anew for each row
// shown. A name missing from that report gets the plain text field.
void ShowRow(HWND dialog, int row) {
  HWND list = GetDlgItem(dialog, IDC_SO_LIST);
  std::string name = RowText(list, row, 0), value = RowText(list, row, 1);
  SetDlgItemTextA(dialog, IDC_SO_NAME, name.c_str());
  HWND edit = GetDlgItem(dialog, IDC_SO_EDIT), choices = GetDlgItem(dialog, IDC_SO_CHOICES);
  SendMessageA(choices, CB_RESETCONTENT, 0, 0);
  SetWindowTextA(edit, value.c_str());

  std::vector<BYTE> supported;
  SessionParamList params;
  if (ReadChannelProp(PageChannel(dialog), GUID_SESSION_SUPPORTED, supported))
    ParseSupportedParams(params, supported.data(), (int)supported.size(), 0);
  int found = params.Find(0, (int)params.size(), name.c_str());
  int type = found >= 0 ? params[found].type : SPT_UNKNOWN;
  std::string items = found >= 0 ? params[found].enumList.c_str() : "";
  // Both assignments belong to the if: a boolean is edited as a choice between two fixed words.
  if (type == SPT_BOOL) type = SPT_ENUM, items = "TRUE:FALSE";
  bool useChoices = type == SPT_ENUM;
  bool enabled = true;
  if (useChoices) {
    size_t from = 0;
    while (from <= items.size() && !items.empty()) {
      // Cuts the list at either separator and drops empty pieces. "TRUE:FALSE" gives "TRUE" for 0
      // to 4, then "FALSE" for 5 to 10; from becomes 11, beyond the size of 10, and the loop ends.
      size_t to = items.find_first_of(";:", from);
      if (to == std::string::npos) to = items.size();
      if (to > from) AddChoice(choices, items.substr(from, to - from));
      from = to + 1;
    }
    const char* n = name.c_str();
    if (!lstrcmpiA(n, "CPNAME") || !lstrcmpiA(n, "CPGROUP")) AddChoice(choices, " ");
    int group = FindRow(list, "CPGROUP");
    AddChoice(choices, " ");
    // COMPAREPRTS depends on a group: when the list has a CPGROUP row with an empty value, the
    // choices are shown but disabled. Without such a row they stay enabled.
    if (!lstrcmpiA(n, "COMPAREPRTS") && group >= 0) enabled = !RowText(list, group, 1).empty();
    // A value that is not among the choices gives -1, which clears the selection. The text length
    // is then 0, so Apply stays disabled below until CBN_SELCHANGE enables it.
    int at = (int)SendMessageA(choices, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)value.c_str());
    SendMessageA(choices, CB_SETCURSEL, at, 0);
  }
  ShowWindow(edit, useChoices ? SW_HIDE : SW_SHOW);
  EnableWindow(edit, !useChoices);
  ShowWindow(choices, useChoices ? SW_SHOW : SW_HIDE);
  EnableWindow(choices, useChoices && enabled);
  EnableDlgControl(dialog, IDC_SO_APPLY, !useChoices || GetWindowTextLengthA(choices) > 0);
}

// Changes the list alone; the channel sees the new value when StorePage runs.
void ApplyRow(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_SO_LIST);
  int row = SelectedRow(list);
  if (row < 0) return;
  char text[2048] = "";
  HWND choices = GetDlgItem(dialog, IDC_SO_CHOICES);
  // The page itself may be hidden; the control's own style tells which editor is in use.
  if (GetWindowLongA(choices, GWL_STYLE) & WS_VISIBLE)
    GetWindowTextA(choices, text, sizeof text);
  else
    GetDlgItemTextA(dialog, IDC_SO_EDIT, text, sizeof text);
  SetRowText(list, row, 1, text);
  std::string name = RowText(list, row, 0);
  // A name and a group of control points exclude each other.
  if (!lstrcmpiA(name.c_str(), "CPNAME")) {
    // COMPAREPRTS goes along with the group because ShowRow ties it to CPGROUP.
    for (const char* other : {"CPGROUP", "COMPAREPRTS"}) {
      int at = FindRow(list, other);
      if (at >= 0) SetRowText(list, at, 1, "");
    }
  } else if (!lstrcmpiA(name.c_str(), "CPGROUP")) {
    int at = FindRow(list, "CPNAME");
    if (at >= 0) SetRowText(list, at, 1, "");
  }
  ResetEditor(dialog);
  SessionOptionsChanged = 1;
}

// Writes the rows whether or not anything was changed; the flag decides just about the CAMode
// call.
void StorePage(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_SO_LIST);
  HCHANNEL channel = PageChannel(dialog);
  int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  // An empty list writes nothing. After Clear the property is already gone, so there is nothing
  // left to remove.
  if (count > 0) {
    std::vector<BYTE> data(kHeader, kHeader + 4);
    for (int row = 0; row < count; ++row) {
      std::string name = RowText(list, row, 0), value = RowText(list, row, 1);
      size_t at = data.size();
      // Room for both texts and 5 bytes more: CPNAME with the value A gets 6 + 1 + 5 = 12.
      // PutSessionParam returns where the parameter ends, or a negative number on failure. In that
      // case the buffer shrinks back to at, and the row is left out while the others are still
      // sent.
      data.resize(at + name.size() + value.size() + 5);
      int end = PutSessionParam(data.data(), (int)data.size(), (int)at, name.c_str(), value.c_str());
      // The NUL behind the value goes; the next code takes its place.
      data.resize(end < 0 ? at : (size_t)end);
    }
    // These two bytes close the sub-negotiation that kHeader opens, so they must follow the last
    // parameter.
    data.push_back(255);
    data.push_back(240);
    WriteChannelProp(channel, GUID_SESSION_OPTIONS, data.data(), (unsigned)data.size());
  }
  if (SessionOptionsChanged) {
    if (Nc.CAMode) Nc.CAMode(channel, 16, 0);
    SessionOptionsChanged = 0;
  }
}

void OpenPage(HWND dialog, HCHANNEL channel) {
  SetPropA(dialog, kChannelProp, (HANDLE)channel);
  HWND list = GetDlgItem(dialog, IDC_SO_LIST);
  SessionParamList params;
  std::vector<BYTE> stored;
  // A property of four bytes or fewer is no more than the header and leaves the list empty.
  if (ReadChannelProp(channel, GUID_SESSION_OPTIONS, stored) && stored.size() > 4)
    ParseSessionParams(params, stored.data(), (int)stored.size(), 4);
  RECT client = {};
  GetClientRect(list, &client);
  const char* titles[] = {"Option", "Value"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = (client.right - client.left) / 2;
    column.pszText = const_cast<char*>(titles[i]);
    SendMessageA(list, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
  }
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (const SessionParam& param : params) AddRow(list, param.name.c_str(), param.value.c_str());
  // The previous window procedure is kept on the list itself, so that WM_DESTROY can put it back.
  SetPropA(list, "OrigProc", (HANDLE)SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)ListViewSelectOnClick));
  ResetEditor(dialog);
  SessionOptionsChanged = 0;
}

// Accepts a value of exactly 4 bytes. Anything else gives the default again, since a failed read
// may already have touched value.
DWORD ReadWord(HCHANNEL channel, const GUID& guid, DWORD otherwise) {
  DWORD value = otherwise;
  if (Nc.GetChannelProp && Nc.GetChannelProp(channel, &guid, 0, &value, sizeof value) != sizeof value) value = otherwise;
  return value;
}

}  // namespace

INT_PTR CALLBACK SessionOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OpenPage(dialog, (HCHANNEL)lParam);
      return TRUE;
    case WM_NOTIFY: {
      NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr->idFrom == IDC_SO_LIST && hdr->code == LVN_ITEMCHANGED) {
        NMLISTVIEW* change = reinterpret_cast<NMLISTVIEW*>(lParam);
        // Reacts to the step from unselected to selected, so deselecting a row or moving the focus
        // does not reload the editor.
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED))
          ShowRow(dialog, change->iItem);
        return TRUE;
      }
      if ((int)hdr->code == NCPN_APPLY) {
        StorePage(dialog);
        // A dialog procedure returns TRUE for "handled"; the actual answer to the notification
        // travels in DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SO_APPLY:
          if (HIWORD(wParam) == BN_CLICKED) ApplyRow(dialog);
          return TRUE;
        case IDC_SO_CLEAR:
          if (HIWORD(wParam) == BN_CLICKED) {
            // Clear acts on the channel at once, without waiting for the sheet's apply. The flag
            // makes the next StorePage still call CAMode.
            ListViewFreeAllItemData(GetDlgItem(dialog, IDC_SO_LIST));
            if (Nc.SetChannelProp) Nc.SetChannelProp(PageChannel(dialog), &GUID_SESSION_OPTIONS, 0, nullptr, 0);
            ResetEditor(dialog);
            SessionOptionsChanged = 1;
          }
          return TRUE;
        case IDC_SO_CHOICES:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            EnableDlgControl(dialog, IDC_SO_APPLY, TRUE);
            SetFocus(dialog);
          }
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY: {
      // The list still exists here, because a parent gets WM_DESTROY before its children are
      // destroyed.
      HWND list = GetDlgItem(dialog, IDC_SO_LIST);
      ListViewFreeAllItemData(list);
      WNDPROC original = (WNDPROC)RemovePropA(list, "OrigProc");
      if (original) SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)original);
      RemovePropA(dialog, kChannelProp);
      return FALSE;
    }
  }
  return FALSE;
}

namespace {

// A check box with two properties: applies tells whether the box can be used, on holds its state,
// and onByDefault stands in when on cannot be read.
struct TGatewaySwitch {
  int id;
  const GUID* applies;
  const GUID* on;
  DWORD onByDefault;
};
const TGatewaySwitch kSwitches[] = {
    {IDC_GW_HEADER, &GUID_GW_HEADER_APPLIES, &GUID_GW_HEADER_ON, 1},
    {IDC_GW_COMPARE, &GUID_GW_COMPARE_APPLIES, &GUID_GW_COMPARE_ON, 0},
    {IDC_GW_EXPERT, &GUID_GW_EXPERT_APPLIES, &GUID_GW_EXPERT_ON, 0},
};

}  // namespace

INT_PTR CALLBACK GatewayParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HCHANNEL channel = (HCHANNEL)lParam;
      SetPropA(dialog, kChannelProp, (HANDLE)channel);
      for (const TGatewaySwitch& s : kSwitches) {
        // A missing applies property counts as 0, so the box is disabled, yet it still shows its
        // state.
        EnableDlgControl(dialog, s.id, ReadWord(channel, *s.applies, 0) != 0);
        SetDlgCheck(dialog, s.id, ReadWord(channel, *s.on, s.onByDefault) != 0);
      }
      return TRUE;
    }
    case WM_NOTIFY:
      if ((int)reinterpret_cast<NMHDR*>(lParam)->code == NCPN_APPLY) {
        for (const TGatewaySwitch& s : kSwitches) {
          // Stored as a 4-byte 0 or 1, the size ReadWord insists on. All three switches are
          // written, disabled ones included.
          DWORD value = GetDlgCheck(dialog, s.id) ? 1 : 0;
          WriteChannelProp(PageChannel(dialog), *s.on, &value, sizeof value);
        }
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      for (const TGatewaySwitch& s : kSwitches)
        if (LOWORD(wParam) == s.id && HIWORD(wParam) == BN_CLICKED) {
          SetFocus(GetDlgItem(dialog, s.id));
          return TRUE;
        }
      return FALSE;
    case WM_DESTROY:
      RemovePropA(dialog, kChannelProp);
      return FALSE;
  }
  return FALSE;
}
