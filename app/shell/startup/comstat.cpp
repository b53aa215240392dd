// The automation page of the status sheet.
#include "comstat.h"

#include <commctrl.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "frameautomation.h"

namespace {

// Shows the automation objects as a sortable report list. Fill fetches the rows, sorts them and
// inserts one list item for each, so item i stands for rows[i] until the next Fill. A change of an
// object arrives through RefreshComStatusPage, which finds the page by this pointer and either
// refills it or rewrites its texts. The column widths are kept outside the dialog and so outlast
// it.
TComStatDlg* Shown = nullptr;
// The column widths the page had when it was left; 0 until it was shown.
int KeptWidths[TComStatDlg::Columns] = {};

struct TColumn {
  const char* title;
  const char* sample;  // null: the title
  int format;
};
// The position is the column number that Fill, SetRowTexts and TObjRef::Column use, so a column
// moved here has to be moved there too.
const TColumn kColumns[TComStatDlg::Columns] = {
    {"#", nullptr, LVCFMT_LEFT},          {"Interface", nullptr, LVCFMT_LEFT}, {"Client", "MMMMMMMM", LVCFMT_LEFT},
    {"Locked", nullptr, LVCFMT_CENTER},   {"Hidden", nullptr, LVCFMT_CENTER},  {"Event", "DDDD hex", LVCFMT_CENTER},
    {"Buffer ", nullptr, LVCFMT_CENTER}, {"Filter", "DD hex", LVCFMT_CENTER},
};

// The texts of a row's columns after the first.
void SetRowTexts(HWND list, int at, const TObjRef& row) {
  // Column 0 is left out because Fill sets it when it inserts the item.
  for (int column = 1; column < TComStatDlg::Columns; ++column) {
    std::string text = row.Column(column);
    LVITEMA sub = {};
    sub.iSubItem = column;
    sub.pszText = &text[0];
    SendMessageA(list, LVM_SETITEMTEXTA, (WPARAM)at, (LPARAM)&sub);
  }
}

}  // namespace

TComStatDlg::TComStatDlg(const char* templ, TWin* parent, TControlMap* map) : TModelessDlg(templ, parent, map) {
  Shown = this;
}

TComStatDlg::~TComStatDlg() {
  // The widths can be read only while the window still exists.
  if (hWnd && IsWindow(hWnd)) KeepWidths();
  // A newer page may have taken the pointer over already; then it must stay.
  if (Shown == this) Shown = nullptr;
}

TModelessDlg* TComStatDlg::Factory(const char* templ, TWin* parent, TControlMap* map) {
  return new TComStatDlg(templ, parent, map);
}

TComStatDlg* TComStatDlg::Current() { return Shown; }

HWND TComStatDlg::List() const { return hWnd ? GetDlgItem(hWnd, ListId) : nullptr; }

int TComStatDlg::InitDlg(int focusId) {
  HWND list = List();
  if (list) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < Columns; ++i) {
      LVCOLUMNA column = {};
      column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
      column.fmt = kColumns[i].format;
      column.pszText = const_cast<char*>(kColumns[i].title);
      // A kept width wins; otherwise the sample or title is measured and 13 pixels are added.
      column.cx = KeptWidths[i] ? KeptWidths[i]
                                : (int)SendMessageA(list, LVM_GETSTRINGWIDTHA, 0,
                                                    (LPARAM)(kColumns[i].sample ? kColumns[i].sample
                                                                                : kColumns[i].title)) +
                                      13;
      column.iSubItem = i;
      SendMessageA(list, LVM_INSERTCOLUMNA, (WPARAM)i, (LPARAM)&column);
    }
  }
  Fill();
  return TModelessDlg::InitDlg(focusId);
}

void TComStatDlg::KeepWidths() {
  HWND list = List();
  for (int i = 0; list && i < Columns; ++i) KeptWidths[i] = ListView_GetColumnWidth(list, i);
}

void TComStatDlg::Fill() {
  HWND list = List();
  if (!list) return;
  ListView_DeleteAllItems(list);
  rows = AutomationRows(TQvServer::Current());
  // Before the first click on a header sortColumn is -1 and the rows keep the order they came in.
  if (sortColumn >= 0) {
    const int column = sortColumn, down = sortDown;
    std::stable_sort(rows.begin(), rows.end(), [column, down](const std::unique_ptr<TObjRef>& a,
                                                              const std::unique_ptr<TObjRef>& b) {
      // Column 1 also sorts by number, but the other way round. The remaining columns compare as
      // text, so "10" comes before "9". Both directions use a strict comparison, which the sort
      // requires, and equal rows keep their order.
      int order;
      if (column == 0)
        order = a->Number() - b->Number();
      else if (column == 1)
        order = b->Number() - a->Number();
      else
        order = strcmp(a->Column(column).c_str(), b->Column(column).c_str());
      return down ? order > 0 : order < 0;
    });
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string first = rows[i]->Column(0);
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = (int)i;
    item.pszText = &first[0];
    item.lParam = (LPARAM)i;
    SetRowTexts(list, (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item), *rows[i]);
  }
  if (!rows.empty()) ListView_SetColumnWidth(list, 2, LVSCW_AUTOSIZE_USEHEADER);
}

void TComStatDlg::Refresh(int rebuild) {
  if (rebuild) {
    Fill();
  } else if (HWND list = List()) {
    // The rows' texts are read again where they are.
    for (size_t i = 0; i < rows.size(); ++i) SetRowTexts(list, (int)i, *rows[i]);
    InvalidateRect(list, nullptr, TRUE);
    if (!rows.empty()) ListView_SetColumnWidth(list, 2, LVSCW_AUTOSIZE_USEHEADER);
  }
}

int TComStatDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (id == ListId && hdr && hdr->code == LVN_COLUMNCLICK) {
    const int column = ((NMLISTVIEW*)hdr)->iSubItem;
    // A second click on the same header turns the order round; another column starts ascending.
    sortDown = column == sortColumn ? !sortDown : 0;
    sortColumn = column;
    Fill();
    return 1;
  }
  return TModelessDlg::Notify(id, hdr, result);
}

void RefreshComStatusPage(int rebuild) {
  if (Shown && Shown->Handle()) Shown->Refresh(rebuild);
}
