// The modem driver's property pages: Setup (modem, address, number and dial
// options) and Dial mode (mode, time-outs, line end and the table of
// prompt-response pairs, edited in a list with the pair dialog). Both pages
// work on the channel object; the records are stored when the second of the
// two pages applies.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "mlchannel.h"
#include "mlres.h"
#include "prtpage.h"

namespace modemline {

namespace {

// Runs the two property pages that edit a modem channel's settings in place. Opening a page starts
// the channel's thread and sets a shared apply count to 2; applying copies the controls into the
// channel's fields, and the apply that finds the count at 1 has the channel store them.
// Prompt-response pairs live in the process-wide EditedPairs list, while the list view holds
// pointers to them and asks the page for their text. A subclass of that list view turns double
// clicks and keys into the page's Add, Modify and Delete commands.
const int kPairTextMax = 2047;
const char kEditorProp[] = "ModemlineListEditor";

// Keeps the channel pointer in the dialog's user slot. Messages that arrive before WM_INITDIALOG
// find 0 there, so the page procedures must return on null before they touch the channel.
TChannel* PageObject(HWND page, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)lParam);
    return reinterpret_cast<TChannel*>(lParam);
  }
  TChannel* channel = reinterpret_cast<TChannel*>(GetWindowLongPtrA(page, DWLP_USER));
  // The slot is cleared but the pointer is still returned, so the page can handle WM_DESTROY
  // itself. Notifications its child controls send while they are destroyed afterwards find null
  // and are dropped.
  if (message == WM_DESTROY) SetWindowLongPtrA(page, DWLP_USER, 0);
  return channel;
}

// The sheet's apply reaches both pages: the second one stores.
void PageApplied(TChannel* c) {
  // The test uses the value before the decrement: from 2 the first call does nothing but leave 1,
  // and the next call finds 1 and stores.
  if (c->pageApplyCount-- == 1) c->StoreSettings();
}

// ---- Setup ----------------------------------------------------------------------

int SelectedData(HWND page, int id, int fallback) {
  // The row index is not the device number, because unusable devices are left out of the modem
  // box. With device 0 unusable and device 1 usable, row 0 carries item data 1, and that is what
  // is returned.
  HWND box = GetDlgItem(page, id);
  LRESULT index = SendMessageA(box, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? fallback : (int)SendMessageA(box, CB_GETITEMDATA, (WPARAM)index, 0);
}

// Rebuilds what depends on the chosen modem: addresses, icon and port. It leaves the first address
// selected, so a caller that wants another one must select it afterwards.
void ShowModemDetails(HWND page) {
  int device = SelectedData(page, IDC_SETUP_MODEM, -1);
  HWND addresses = GetDlgItem(page, IDC_SETUP_ADDRESS);
  SendMessageA(addresses, CB_RESETCONTENT, 0, 0);
  ModemDevice* table = DeviceTable();
  bool usable = UsableDeviceCount() > 0;
  // The device comes back as -1 when the modem box has no selection, and the table is null until
  // it is built; both cases end in the disabled address box and a dash for the port.
  if (device >= 0 && device < DeviceCount() && table) {
    const ModemDevice& d = table[device];
    DWORD count = d.caps.dwNumAddresses;
    for (DWORD i = 0; i < count; ++i) {
      char text[32];
      snprintf(text, sizeof text, "Address %d", (int)i);
      LRESULT at = SendMessageA(addresses, CB_ADDSTRING, 0, (LPARAM)text);
      SendMessageA(addresses, CB_SETITEMDATA, (WPARAM)at, (LPARAM)i);
    }
    SendMessageA(addresses, CB_SETCURSEL, 0, 0);
    // With a single address there is nothing to choose, so the box shows it but stays disabled.
    EnableWindow(addresses, usable && count > 1);
    // Starts at 0 so that a failed lineGetIcon shows no icon instead of passing on an
    // indeterminate handle.
    HICON icon = 0;
    lineGetIcon((DWORD)device, "comm/datamodem", &icon);
    SendDlgItemMessageA(page, IDC_SETUP_ICON, STM_SETICON, (WPARAM)icon, 0);
    SetDlgItemTextA(page, IDC_SETUP_PORT, d.szPortName[0] ? d.szPortName : "-");
  } else {
    EnableWindow(addresses, FALSE);
    SetDlgItemTextA(page, IDC_SETUP_PORT, "-");
  }
}

void OpenSetupPage(HWND page, TChannel* c) {
  // Must come before the modem box is filled: the device table is built by the first driver thread
  // of the process and is null until then.
  c->StartThread();
  c->pageApplyCount = 2;
  HWND modems = GetDlgItem(page, IDC_SETUP_MODEM);
  ModemDevice* table = DeviceTable();
  for (int i = 0; table && i < DeviceCount(); ++i) {
    if (!table[i].usable) continue;
    LRESULT at = SendMessageA(modems, CB_ADDSTRING, 0, (LPARAM)table[i].lineName);
    SendMessageA(modems, CB_SETITEMDATA, (WPARAM)at, (LPARAM)i);
  }
  int count = (int)SendMessageA(modems, CB_GETCOUNT, 0, 0);
  // Row 0 is the fallback when the channel's device is missing from the box, for instance because
  // it is not usable now.
  int selected = 0;
  for (int i = 0; i < count; ++i)
    if ((int)SendMessageA(modems, CB_GETITEMDATA, (WPARAM)i, 0) == c->dwCurrDevID) selected = i;
  if (count) SendMessageA(modems, CB_SETCURSEL, (WPARAM)selected, 0);
  // Called by hand because CB_SETCURSEL does not send the CBN_SELCHANGE that would otherwise fill
  // in the details.
  ShowModemDetails(page);
  // The stored address stays chosen rather than falling back to the first.
  if (count && (int)SendMessageA(modems, CB_GETITEMDATA, (WPARAM)selected, 0) == c->dwCurrDevID) {
    HWND addresses = GetDlgItem(page, IDC_SETUP_ADDRESS);
    int addressCount = (int)SendMessageA(addresses, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < addressCount; ++i)
      if ((DWORD)SendMessageA(addresses, CB_GETITEMDATA, (WPARAM)i, 0) == c->address)
        SendMessageA(addresses, CB_SETCURSEL, (WPARAM)i, 0);
  }
  bool usable = UsableDeviceCount() > 0;
  EnableWindow(modems, usable);
  EnableWindow(GetDlgItem(page, IDC_SETUP_PROPERTIES), usable);
  // 31 characters and the terminator fill the channel's number field of 32 bytes.
  SendDlgItemMessageA(page, IDC_SETUP_NUMBER, EM_LIMITTEXT, 31, 0);
  // With accessNone set, the number and dial options are disabled and left unfilled; the modem and
  // address can still be chosen. ApplySetupPage tests the same flag, or these blank controls would
  // overwrite the channel's values.
  if (c->accessNone) {
    for (int id : {IDC_SETUP_SHOWDIALOG, IDC_SETUP_NODIAL, IDC_SETUP_NUMBER}) EnableWindow(GetDlgItem(page, id), FALSE);
    return;
  }
  CheckDlgButton(page, IDC_SETUP_SHOWDIALOG, c->showDialDialog ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_SETUP_NODIAL, c->noDialOnOpen ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(page, IDC_SETUP_NUMBER, c->number);
}

void ApplySetupPage(HWND page, TChannel* c) {
  if (!c->accessNone) {
    c->showDialDialog = IsDlgButtonChecked(page, IDC_SETUP_SHOWDIALOG) == BST_CHECKED;
    c->noDialOnOpen = IsDlgButtonChecked(page, IDC_SETUP_NODIAL) == BST_CHECKED;
    GetDlgItemTextA(page, IDC_SETUP_NUMBER, c->number, sizeof c->number);
  }
  // The current values serve as fallbacks, so a box without a selection, such as when no modem is
  // usable, leaves the device and address as they were.
  int device = SelectedData(page, IDC_SETUP_MODEM, c->dwCurrDevID);
  DWORD address = (DWORD)SelectedData(page, IDC_SETUP_ADDRESS, (int)c->address);
  // Compared before the fields are overwritten; afterwards the difference could no longer be seen.
  bool changed = device != c->dwCurrDevID || address != c->address;
  c->dwCurrDevID = device;
  c->address = address;
  // Comes after the new device and address are in the channel, so that if this is the apply that
  // stores, the records carry them. It also runs when nothing changed here, since the count must
  // still go down.
  PageApplied(c);
  if (!changed) return;
  if (c->State != PRT_CLOSED) {
    // A channel in use is not switched from here; an event is posted asking for the port to be
    // reopened.
    c->PostEvent(PE_RE_OPENPORT);
  } else if (c->hLine) {
    // The next open takes the new choice.
    lineClose(c->hLine);
    // The handle is dead after lineClose and must not stay in the channel, where a nonzero value
    // reads as an open line.
    c->hLine = 0;
  }
}

void StartControlPanel() {
  char command[64];
  lstrcpyA(command, gWin95 ? "control.exe modem.cpl" : "control.exe telephon.cpl");
  STARTUPINFOA start;
  memset(&start, 0, sizeof start);
  start.cb = sizeof start;
  PROCESS_INFORMATION process;
  if (CreateProcessA(0, command, 0, 0, FALSE, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, 0, 0, &start,
                     &process)) {
    // Nothing waits for the control panel. Closing the two handles frees them here and does not
    // end the started process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

INT_PTR CALLBACK SetupPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* c = PageObject(page, message, lParam);
  if (!c) return FALSE;
  if (PageHelpMessage(page, c->AppWindow, message, lParam, HELP_SETUP_PAGE)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      OpenSetupPage(page, c);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SETUP_MODEM && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowModemDetails(page);
      } else if (LOWORD(wParam) == IDC_SETUP_PROPERTIES) {
        int device = SelectedData(page, IDC_SETUP_MODEM, -1);
        if (device >= 0) lineConfigDialog((DWORD)device, page, "comm/datamodem");
      } else if (LOWORD(wParam) == IDC_SETUP_DIALING) {
        StartControlPanel();
      }
      return TRUE;
    case WM_NOTIFY:
      if (PageSheetCode(message, lParam) == (UINT)PSN_APPLY) {
        ApplySetupPage(page, c);
        return PageHandled(page);
      }
      break;
  }
  return FALSE;
}

// ---- the list editor of the Dial mode page --------------------------------------

struct TListEditor {
  HWND list;
  HWND page;
  WNDPROC previous;
  TPair* selected;
};

TListEditor* EditorOf(HWND list) { return reinterpret_cast<TListEditor*>(GetPropA(list, kEditorProp)); }

// Starting at -1 makes the search cover the list from its first row; the result is -1 when no row
// is selected.
int SelectedRow(HWND list) { return (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }

// Fetches the pair pointer that InsertRow put in the row's lParam. The row does not own the pair,
// and a row of -1 gives null, so callers can pass SelectedRow's result straight in.
TPair* RowPair(HWND list, int row) {
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (row < 0 || !SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item)) return 0;
  return reinterpret_cast<TPair*>(item.lParam);
}

// Makes the given row the single selected one, or leaves none selected for -1. An item index of -1
// in LVM_SETITEMSTATE addresses all rows, which is how the old selection is cleared first.
void SelectRow(HWND list, int row) {
  LVITEMA state;
  memset(&state, 0, sizeof state);
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
  if (row < 0) return;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&state);
  SendMessageA(list, LVM_ENSUREVISIBLE, (WPARAM)row, FALSE);
}

int InsertRow(HWND list, int row, TPair* pair) {
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  // The control stores no text and asks the page through LVN_GETDISPINFO whenever it draws. An
  // edited pair therefore needs a repaint, not new item text, and the pair must live as long as
  // its row.
  item.pszText = LPSTR_TEXTCALLBACKA;
  item.lParam = (LPARAM)pair;
  return (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
}

LRESULT CALLBACK ListEditorProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  TListEditor* editor = EditorOf(list);
  // Without its state there is no previous procedure to call, so the default one takes the
  // message.
  if (!editor) return DefWindowProcA(list, message, wParam, lParam);
  // Copied out now because the WM_DESTROY case deletes the editor and still has to call the
  // previous procedure.
  WNDPROC previous = editor->previous;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
      // With no rows there is no height to measure, so the control handles the click itself.
      if (!count) break;
      SetFocus(list);
      LVHITTESTINFO hit;
      memset(&hit, 0, sizeof hit);
      hit.pt.x = (short)LOWORD(lParam);
      hit.pt.y = (short)HIWORD(lParam);
      // The row under the pointer by its height from the first visible
      // row; below the last row none stays selected.
      RECT first;
      // LVM_GETITEMRECT reads the wanted kind of rectangle from the left member before it
      // overwrites the structure.
      first.left = LVIR_BOUNDS;
      int top = (int)SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
      int row = -1;
      if (SendMessageA(list, LVM_GETITEMRECT, (WPARAM)top, (LPARAM)&first)) {
        int height = first.bottom - first.top;
        // Only the vertical position counts, so a click in either column or to the right of them
        // picks the row. With top row 3 starting at y 20 and a height of 16, a click at y 55 gives
        // 3 + 35 / 16 = 5.
        if (height > 0 && hit.pt.y >= first.top) row = top + (hit.pt.y - first.top) / height;
      }
      if (row >= count) row = -1;
      SelectRow(list, row);
      if (message == WM_LBUTTONDBLCLK && row >= 0)
        PostMessageA(editor->page, WM_COMMAND, MAKEWPARAM(IDC_MODE_MODIFY, BN_CLICKED), 0);
      return 0;
    }
    case WM_LBUTTONUP:
      // The button press was kept from the control, so the matching release is kept from it too.
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_INSERT) {
        PostMessageA(editor->page, WM_COMMAND, MAKEWPARAM(IDC_MODE_ADD, BN_CLICKED), 0);
        return 0;
      }
      if (wParam == VK_DELETE) {
        PostMessageA(editor->page, WM_COMMAND, MAKEWPARAM(IDC_MODE_DELETE, BN_CLICKED), 0);
        return 0;
      }
      if (wParam == VK_RETURN) return 0;
      break;
    case WM_DESTROY:
      // The old procedure goes back before the property and the editor are removed, so later
      // messages no longer pass through this one.
      SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)previous);
      RemovePropA(list, kEditorProp);
      delete editor;
      return CallWindowProcA(previous, list, message, wParam, lParam);
  }
  return CallWindowProcA(previous, list, message, wParam, lParam);
}

TListEditor* CreateEditor(HWND page, HWND list) {
  TListEditor* editor = new TListEditor{list, page, 0, 0};
  // The property must be there before the procedure is replaced, since ListEditorProc finds its
  // state through it. The previous procedure is filled in before the column messages below pass
  // through.
  SetPropA(list, kEditorProp, editor);
  editor->previous = (WNDPROC)SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)ListEditorProc);
  RECT client;
  GetClientRect(list, &client);
  int width = client.right - client.left;
  LVCOLUMNA column;
  memset(&column, 0, sizeof column);
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width / 2;
  column.pszText = (char*)"Modem prompt";
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
  // The second column takes the remainder so that the two fill the width exactly: 301 pixels split
  // into 150 and 151.
  column.cx = width - width / 2;
  column.pszText = (char*)"User response";
  SendMessageA(list, LVM_INSERTCOLUMNA, 1, (LPARAM)&column);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  return editor;
}

// ---- the pair dialog ----------------------------------------------------------------

struct TPairEdit {
  HWND page;
  TPair* pair;  // null: a new pair
};

// Writes the dialog's result into the edited list and the view. Pairs are held in a std::list
// because its nodes do not move: the rows keep raw pointers to them, which a growing vector would
// invalidate.
void AddOrModify(HWND dialog, TPairEdit* edit, const char* prompt, const char* response) {
  HWND list = GetDlgItem(edit->page, IDC_MODE_LIST);
  std::list<TPair>* pairs = EditedPairs();
  if (!pairs) pairs = EditedPairs() = new std::list<TPair>;
  if (!edit->pair) {
    pairs->push_back(TPair{0, prompt, response});
    int selected = SelectedRow(list);
    // The row goes in at the current item count, that is at the end, as the pair does in the list.
    // The earlier selection is then restored, so adding a pair does not select it.
    InsertRow(list, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), &pairs->back());
    SelectRow(list, selected);
  } else {
    edit->pair->flags = 0;
    edit->pair->prompt = prompt;
    edit->pair->response = response;
    LVFINDINFOA find;
    memset(&find, 0, sizeof find);
    find.flags = LVFI_PARAM;
    find.lParam = (LPARAM)edit->pair;
    // The row is looked up by the pair's address, so two pairs with identical texts are not
    // confused.
    int row = (int)SendMessageA(list, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
    if (row >= 0) {
      SendMessageA(list, LVM_UPDATE, (WPARAM)row, 0);
      SelectRow(list, row);
    }
  }
  (void)dialog;
}

INT_PTR CALLBACK PairDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TPairEdit* edit = reinterpret_cast<TPairEdit*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      edit = reinterpret_cast<TPairEdit*>(lParam);
      // The structure lives on the stack of the page procedure, which is held inside
      // DialogBoxParam until this dialog ends, so the pointer stays valid throughout.
      SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)edit);
      SendDlgItemMessageA(dialog, IDC_PAIR_PROMPT, EM_LIMITTEXT, kPairTextMax, 0);
      SendDlgItemMessageA(dialog, IDC_PAIR_RESPONSE, EM_LIMITTEXT, kPairTextMax, 0);
      if (edit->pair) {
        SetDlgItemTextA(dialog, IDC_PAIR_PROMPT, edit->pair->prompt.c_str());
        SetDlgItemTextA(dialog, IDC_PAIR_RESPONSE, edit->pair->response.c_str());
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          // 2047 characters and a terminator make 2048 bytes, the size of the prompt and response
          // fields in TransactRecord. Raising the limit here alone would let in texts that the
          // record cannot hold.
          char prompt[kPairTextMax + 1], response[kPairTextMax + 1];
          GetDlgItemTextA(dialog, IDC_PAIR_PROMPT, prompt, sizeof prompt);
          GetDlgItemTextA(dialog, IDC_PAIR_RESPONSE, response, sizeof response);
          AddOrModify(dialog, edit, prompt, response);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_PAIR_HELP:
          PrtHelpContext(dialog, HELP_PAIR_DIALOG);
          return TRUE;
      }
      break;
    case WM_HELP:
      PrtHelpRequest(dialog, (const HELPINFO*)lParam, HELP_PAIR_DIALOG);
      return TRUE;
  }
  return FALSE;
}

// ---- Dial mode -------------------------------------------------------------------------

void ApplyEnabling(HWND page, TChannel* c) {
  bool off = c->accessNone || c->editedDialMode == DIAL_DIRECT;
  HWND list = GetDlgItem(page, IDC_MODE_LIST);
  bool selected = !off && SelectedRow(list) >= 0;
  EnableWindow(list, !off);
  EnableWindow(GetDlgItem(page, IDC_MODE_ADD), !off);
  EnableWindow(GetDlgItem(page, IDC_MODE_RESPONSETIMEOUT), !off);
  EnableWindow(GetDlgItem(page, IDC_MODE_CALLBACKTIMEOUT), !off && c->editedDialMode == DIAL_CALLBACK);
  EnableWindow(GetDlgItem(page, IDC_MODE_DELETE), selected);
  EnableWindow(GetDlgItem(page, IDC_MODE_MODIFY), selected);
}

void LoadPairs(HWND list, TChannel* c) {
  // The list is process-wide, so what an earlier page left in it is freed before this one loads.
  FreeEditedPairs();
  std::list<TPair>* pairs = EditedPairs() = new std::list<TPair>;
  // The first call has no buffer and asks for the size. Dividing by the 4100-byte record drops an
  // incomplete tail: 9000 bytes give 2 records.
  unsigned size = c->GetData(kModemTransact, 0, 0, 0);
  int count = (int)(size / sizeof(TransactRecord));
  if (count <= 0) return;
  std::vector<TransactRecord> table(count);
  unsigned got = c->GetData(kModemTransact, 0, table.data(), (unsigned)(count * sizeof(TransactRecord)));
  // Counted again from what was really delivered, so rows are not made from records that the
  // second call did not fill.
  count = (int)(got / sizeof(TransactRecord));
  for (int i = 0; i < count; ++i) {
    // Stored text may lack a terminator; forcing one into the last byte keeps the string
    // construction below inside the field.
    table[i].prompt[sizeof table[i].prompt - 1] = 0;
    table[i].response[sizeof table[i].response - 1] = 0;
    pairs->push_back(TPair{table[i].flags, table[i].prompt, table[i].response});
    InsertRow(list, i, &pairs->back());
  }
}

void OpenDialModePage(HWND page, TChannel* c) {
  c->StartThread();
  c->pageApplyCount = 2;
  HWND list = GetDlgItem(page, IDC_MODE_LIST);
  c->pageList = CreateEditor(page, list);
  // The page works on this copy, and dialMode changes only on apply, so cancelling the sheet
  // leaves the channel's mode alone.
  c->editedDialMode = c->dialMode;
  if (!c->accessNone) {
    // A stored mode outside 0 to 2 is shown as direct. The radio button ids must be consecutive
    // and in the order of the DIAL_ values, because the id is computed by addition here and turned
    // back by subtraction in the page procedure.
    int mode = c->dialMode >= DIAL_DIRECT && c->dialMode <= DIAL_CALLBACK ? c->dialMode : DIAL_DIRECT;
    CheckRadioButton(page, IDC_MODE_DIRECT, IDC_MODE_CALLBACK, IDC_MODE_DIRECT + mode);
    // The two time-outs are shown in seconds and kept in milliseconds, so 15000 appears as 15; the
    // wait after a read is in milliseconds in both places.
    SetDlgItemInt(page, IDC_MODE_RESPONSETIMEOUT, c->responseTimeout / 1000, FALSE);
    SetDlgItemInt(page, IDC_MODE_CALLBACKTIMEOUT, c->callbackTimeout / 1000, FALSE);
    SetDlgItemInt(page, IDC_MODE_WAITAFTERREAD, c->waitAfterRead, FALSE);
    CheckDlgButton(page, IDC_MODE_CR, c->cr ? BST_CHECKED : BST_UNCHECKED);
    LoadPairs(list, c);
  } else {
    for (int id = IDC_MODE_DIRECT; id <= IDC_MODE_CALLBACK; ++id) EnableWindow(GetDlgItem(page, id), FALSE);
  }
  ApplyEnabling(page, c);
}

void ApplyDialModePage(HWND page, TChannel* c) {
  if (c->accessNone) return;
  c->dialMode = c->editedDialMode;
  BOOL ok = FALSE;
  UINT value = GetDlgItemInt(page, IDC_MODE_RESPONSETIMEOUT, &ok, FALSE);
  // An empty or unreadable field clears ok and keeps the old value. An entered 0 selects the
  // default of 15000 ms, and 20 becomes 20000; the callback time-out works the same way with
  // 200000 ms.
  if (ok) c->responseTimeout = value ? value * 1000 : 15000;
  value = GetDlgItemInt(page, IDC_MODE_CALLBACKTIMEOUT, &ok, FALSE);
  if (ok) c->callbackTimeout = value ? value * 1000 : 200000;
  value = GetDlgItemInt(page, IDC_MODE_WAITAFTERREAD, &ok, FALSE);
  // Here 0 is a valid entry and is kept, unlike in the two time-outs.
  if (ok) c->waitAfterRead = value;
  c->cr = IsDlgButtonChecked(page, IDC_MODE_CR) == BST_CHECKED;
  PageApplied(c);
}

void DeleteSelected(HWND page, TChannel* c) {
  HWND list = GetDlgItem(page, IDC_MODE_LIST);
  int row = SelectedRow(list);
  TPair* pair = RowPair(list, row);
  if (!pair || !EditedPairs()) return;
  std::string question = "Are you sure you want to delete this item: " + pair->prompt + ", " + pair->response + "?";
  if (MessageBoxA(page, question.c_str(), "Delete item", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The row goes before its pair: the view may ask for a row's text at any time, and the pair
  // behind it must still exist then.
  SendMessageA(list, LVM_DELETEITEM, (WPARAM)row, 0);
  for (auto it = EditedPairs()->begin(); it != EditedPairs()->end(); ++it)
    if (&*it == pair) {
      EditedPairs()->erase(it);
      break;
    }
  int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  // The selection stays at the same position, which now holds the next pair, or moves up when the
  // last row went. Of 4 rows, deleting row 1 selects row 1 again, and deleting row 3 selects row
  // 2.
  SelectRow(list, count == 0 ? -1 : row < count ? row : count - 1);
  ApplyEnabling(page, c);
}

INT_PTR CALLBACK DialModePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* c = PageObject(page, message, lParam);
  if (!c) return FALSE;
  if (PageHelpMessage(page, c->AppWindow, message, lParam, HELP_DIALMODE_PAGE)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      OpenDialModePage(page, c);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      HWND list = GetDlgItem(page, IDC_MODE_LIST);
      if (id >= IDC_MODE_DIRECT && id <= IDC_MODE_CALLBACK) {
        c->editedDialMode = id - IDC_MODE_DIRECT;
        ApplyEnabling(page, c);
      } else if (id == IDC_MODE_ADD && IsWindowEnabled(GetDlgItem(page, IDC_MODE_ADD))) {
        TPairEdit edit = {page, 0};
        c->editedEntry = -1;
        DialogBoxParamA(PrtInstance(), "ADDTRANSACT", page, PairDialogProc, (LPARAM)&edit);
      } else if (id == IDC_MODE_MODIFY && !c->accessNone && c->editedDialMode != DIAL_DIRECT) {
        int row = SelectedRow(list);
        TPairEdit edit = {page, RowPair(list, row)};
        c->editedEntry = row;
        // Modify needs a selected row; without one RowPair gives null, which the dialog would take
        // as a request for a new pair.
        if (edit.pair) DialogBoxParamA(PrtInstance(), "ADDTRANSACT", page, PairDialogProc, (LPARAM)&edit);
      } else if (id == IDC_MODE_DELETE && !c->accessNone && c->editedDialMode != DIAL_DIRECT) {
        DeleteSelected(page, c);
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
      // Notifications from the list are answered first and return at once; the property sheet's
      // own codes are looked at after that.
      if (header->idFrom == IDC_MODE_LIST) {
        if (header->code == LVN_GETDISPINFOA) {
          NMLVDISPINFOA* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
          TPair* pair = reinterpret_cast<TPair*>(info->item.lParam);
          if (pair && (info->item.mask & LVIF_TEXT)) {
            const std::string& text = info->item.iSubItem == 0 ? pair->prompt : pair->response;
            // The target buffer belongs to the list view and may be shorter than the text;
            // lstrcpynA cuts the copy to cchTextMax with the terminator included.
            lstrcpynA(info->item.pszText, text.c_str(), info->item.cchTextMax);
          }
        } else if (header->code == LVN_ITEMCHANGED) {
          TListEditor* editor = EditorOf(header->hwndFrom);
          if (editor) editor->selected = RowPair(header->hwndFrom, SelectedRow(header->hwndFrom));
          // Selecting and clearing rows both arrive here, which keeps Delete and Modify in step
          // with the selection without the callers of SelectRow having to do it.
          ApplyEnabling(page, c);
        }
        return TRUE;
      }
      UINT code = PageSheetCode(message, lParam);
      if (code == (UINT)PSN_APPLY) {
        ApplyDialModePage(page, c);
        return PageHandled(page);
      }
      if (code == (UINT)PSN_RESET) {
        // Cancelling discards the edited pairs; the stored table is not touched.
        FreeEditedPairs();
        return PageHandled(page);
      }
      break;
    }
    case WM_DESTROY:
      c->pageList = 0;
      break;
  }
  return FALSE;
}

void AddPage(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage, const char* dialog, DLGPROC proc,
             const char* title, const char* description) {
  ProtocolPageRecord page;
  memset(&page, 0, sizeof page);
  page.size = sizeof page;
  page.instance = PrtInstance();
  page.dialog = dialog;
  page.dialogProc = proc;
  // The pages work on the channel object itself.
  page.context = (LPARAM)record->driverObject;
  page.title = title;
  page.description = description;
  addPage(record, &page);
}

}  // namespace

void AddModemPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  // The page procedures work directly on the channel, so without one no pages are offered.
  if (!record->driverObject) return;
  AddPage(record, addPage, "SETUPDLG", SetupPageProc, "Setup", "Define telephony parameters");
  AddPage(record, addPage, "DIALMODEDLG", DialModePageProc, "Dial mode", "Define dial mode and parameters");
}

}  // namespace modemline
