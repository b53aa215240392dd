// The Bookmarks dialog: the set bookmarks in a list, a number to set at the
// caret or to go to.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bookmarks.h"
#include "docwin.h"
#include "find.h"
#include "pxdlg.h"
#include "tabline.h"
#include "viewwin.h"

namespace {

enum { IdList = 585, IdNumber = 586, IdSet = 588, IdGoto = 589 };

// Kept across dialogs as the user left them; 0 until first computed.
int columnWidths[4] = {0, 0, 0, 0};

// The mark must be set: its view is used without a test, and Fill skips marks without one. Tabs
// come out expanded, as the view shows them.
std::string BookmarkText(const TBookmark& mark) {
  TTabLine tab;
  tab.Load(mark.view->GetDocument(), mark.line);
  return std::string(tab.Expanded(), (size_t)tab.Columns());
}

class TMarkerDlg : public TModalDlg {
 public:
  TMarkerDlg(TWin* parent, int canSet) : TModalDlg("MARKERDLG", parent), canSet(canSet) {}
  // Stays -1 unless Set or Goto ended the dialog; RunBookmarkDialog reads it after the window is
  // closed.
  int chosen = -1;

  int InitDlg(int focusId) override {
    int focus = TModalDlg::InitDlg(focusId);
    HWND list = GetDlgItem(hWnd, IdList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    SendDlgItemMsg(587, UDM_SETRANGE32, 0, 9);
    // The first opening derives the widths from the list's font. If "Line" measures 20 and the
    // list is 500 wide, the last three columns get 37, 352 and 185.
    if (!columnWidths[0]) {
      RECT area;
      GetClientRect(list, &area);
      int hash = ListView_GetStringWidth(list, "#"), line = ListView_GetStringWidth(list, "Line");
      columnWidths[0] = hash + 15;
      columnWidths[1] = line + 17;
      columnWidths[2] = area.right - 4 * line - 68;
      columnWidths[3] = 5 * line + 85;
    }
    const char* names[4] = {"#", "Line", "Window", "Text"};
    for (int i = 0; i < 4; ++i) {
      LVCOLUMNA column = {};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      column.fmt = i < 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      column.cx = columnWidths[i];
      column.pszText = const_cast<char*>(names[i]);
      SendMessageA(list, LVM_INSERTCOLUMNA, (WPARAM)i, (LPARAM)&column);
    }
    // The columns must exist before Fill puts texts into them. The number field is set after the
    // rows, and Update then matches the selection and buttons to it.
    Fill();
    char number[8];
    snprintf(number, sizeof number, "%d", FirstFreeBookmark());
    SetDlgItemTextA(IdNumber, number);
    Update();
    return focus;
  }

  int Command(int id, unsigned notifyCode) override {
    if (id == IdNumber && notifyCode == EN_CHANGE) {
      Update();
      return 1;
    }
    // The id of a disabled button is not accepted here but goes to the base. Number and column
    // widths are read before EndDlg, while the controls are still there.
    if ((id == IdSet || id == IdGoto) && DlgItemEnabled(id)) {
      chosen = Number();
      Remember();
      EndDlg(id);
      return 1;
    }
    if (id == IDCANCEL) Remember();
    return TModalDlg::Command(id, notifyCode);
  }

  int Notify(int id, NMHDR* hdr, long* result) override {
    if (id == IdList && hdr->code == LVN_ITEMCHANGED) {
      NMLISTVIEW* change = reinterpret_cast<NMLISTVIEW*>(hdr);
      if ((change->uNewState & LVIS_SELECTED) && !updating) {
        char number[8];
        // lParam is the bookmark's number, not its row, so this also holds after sorting. The
        // updating flag makes Update return at once when the new text raises EN_CHANGE.
        snprintf(number, sizeof number, "%d", (int)change->lParam);
        updating = 1;
        SetDlgItemTextA(IdNumber, number);
        updating = 0;
        EnableDlgItem(IdGoto, 1);
        DefaultID(IdGoto);
      }
      return 1;
    }
    if (id == IdList && hdr->code == LVN_COLUMNCLICK) {
      Sort(reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem);
      return 1;
    }
    return TModalDlg::Notify(id, hdr, result);
  }

 private:
  // An empty field gives -1, which no bookmark has; text that doesn't start with a number gives 0.
  int Number() {
    char text[16] = "";
    GetDlgItemTextA(IdNumber, text, sizeof text);
    return text[0] ? atoi(text) : -1;
  }

  void Fill() {
    HWND list = GetDlgItem(hWnd, IdList);
    ListView_DeleteAllItems(list);
    int row = 0;
    for (int n = 0; n < BookmarkCount; ++n) {
      const TBookmark& mark = Bookmarks[n];
      if (!mark.view) continue;
      char number[8], line[16], title[MAX_PATH] = "";
      snprintf(number, sizeof number, "%d", n);
      // Lines are stored from 0 and shown from 1.
      snprintf(line, sizeof line, "%d", mark.line + 1);
      if (TMdiWin* owner = mark.view->GetOwner()) GetWindowTextA(owner->Handle(), title, sizeof title);
      std::string text = BookmarkText(mark);
      LVITEMA item = {};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = row;
      item.pszText = number;
      item.lParam = n;
      // The cells are set in the row the list reports back, not in the one asked for.
      int at = (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
      const char* cells[3] = {line, title, text.c_str()};
      for (int c = 0; c < 3; ++c) {
        LVITEMA cell = {};
        cell.iSubItem = c + 1;
        cell.pszText = const_cast<char*>(cells[c]);
        SendMessageA(list, LVM_SETITEMTEXTA, (WPARAM)at, (LPARAM)&cell);
      }
      ++row;
    }
  }

  void Sort(int column) {
    sortColumn = column;
    // This form of sorting hands Compare the row indexes instead of the lParam values, which lets
    // it read the cell texts.
    ListView_SortItemsEx(GetDlgItem(hWnd, IdList), &TMarkerDlg::Compare, (LPARAM)this);
  }
  static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM self) {
    TMarkerDlg* dialog = reinterpret_cast<TMarkerDlg*>(self);
    HWND list = GetDlgItem(dialog->hWnd, IdList);
    char left[2048] = "", right[2048] = "";
    ListView_GetItemText(list, (int)a, dialog->sortColumn, left, sizeof left);
    ListView_GetItemText(list, (int)b, dialog->sortColumn, right, sizeof right);
    // The "#" and "Line" columns compare as numbers, so 9 comes before 10; as strings "10" would
    // come first.
    if (dialog->sortColumn < 2) return atoi(left) - atoi(right);
    return strcmp(left, right);
  }

  // Follows the number field: selects the matching row, clears the others and sets the buttons.
  // The flag keeps the selection changes made here from being written back to the field by Notify.
  void Update() {
    if (updating) return;
    const int n = Number();
    // The range is tested before the array is read, as the field can hold any number or none.
    const bool exists = n >= 0 && n < BookmarkCount && Bookmarks[n].view;
    HWND list = GetDlgItem(hWnd, IdList);
    updating = 1;
    int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row) {
      LVITEMA item = {};
      item.mask = LVIF_PARAM;
      item.iItem = row;
      SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item);
      ListView_SetItemState(list, row, (int)item.lParam == n && exists ? LVIS_SELECTED | LVIS_FOCUSED : 0,
                            LVIS_SELECTED | LVIS_FOCUSED);
    }
    updating = 0;
    const bool set = canSet && n >= 1 && n <= 9;
    EnableDlgItem(IdGoto, exists);
    EnableDlgItem(IdSet, set);
    // Set is the default when allowed, then Goto, then Cancel. For number 0, which can't be set
    // here, Goto is the default if that bookmark exists and Cancel if not.
    DefaultID(set ? IdSet : (!exists ? IDCANCEL : IdGoto));
  }

  void Remember() {
    HWND list = GetDlgItem(hWnd, IdList);
    for (int i = 0; i < 4; ++i) columnWidths[i] = ListView_GetColumnWidth(list, i);
  }

  int canSet;
  int updating = 0;
  int sortColumn = 0;
};

}  // namespace

int RunBookmarkDialog(TWin* frame, TMdiWin* active, int canSet) {
  TMarkerDlg dialog(frame, canSet);
  int answer = dialog.Run(3857);
  // The view is looked up after the dialog has closed. Set needs it, while Goto works without an
  // active window because the bookmark holds its own view.
  TViewWin* view = active ? active->GetActiveView() : nullptr;
  if (answer == IdSet && view && dialog.chosen >= 1 && dialog.chosen <= 9) {
    view->DropBookmark(dialog.chosen);
    return 1;
  }
  if (answer == IdGoto && dialog.chosen >= 0) return GoToBookmark(dialog.chosen);
  return 0;
}
