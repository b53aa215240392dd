// The traffic setup sheet, its pages, the breakpoint dialog and list, and
// the error exceptions dialog.
#include "trafficdlgs.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <commdlg.h>

#include <algorithm>
#include <memory>

#include "apprec.h"
#include "filedlg.h"
#include "regset.h"
#include "filetypes.h"
#include "docwin.h"
#include "iowin.h"
#include "traffic.h"
#include "msgdlg.h"

namespace {

// Runs the traffic setup sheet and its dialogs over one TTrafficSetup, which the pages reach
// through sheet->Setup() and change in place. Check box pages bind control ids to setup members,
// so the base page moves data both ways, and the sheet broadcasts TrfTakeData and TrfShowData to
// collect or repaint the created pages. The breakpoint page edits the setup's vector directly; its
// list rows hold indexes into that vector, so each change to it must be followed by a refill. The
// breakpoint and exceptions dialogs work on their own copies and write back only in Ok. Column
// widths, sort, template selection and last breakpoint type live in statics and so outlast a
// sheet.
const char kBreakpointTitle[] = "Tellarc - Breakpoint";

// A check box shows 0, 1 or 2 (undetermined).
void ShowCheck(HWND dlg, int id, int value) { CheckDlgButton(dlg, id, value == 2 ? BST_INDETERMINATE : value ? 1 : 0); }
// The inverse of ShowCheck: the undetermined state comes back as 2, so a setting that was neither
// on nor off survives a round trip through the page.
int TakeCheck(HWND dlg, int id) {
  UINT state = IsDlgButtonChecked(dlg, id);
  return state == BST_INDETERMINATE ? 2 : state == BST_CHECKED ? 1 : 0;
}

// Text beyond 1999 characters is cut, since the buffer also holds the terminating NUL. The
// exceptions dialog limits its edits to the same 1999.
std::string ItemString(HWND dlg, int id) {
  char text[2000] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// A whole decimal number within its range; the text otherwise.
bool NumberIn(const std::string& text, long lo, long hi, long* value) {
  // Spaces are skipped on both sides, so " 12 " gives 12, while "12a", "-1" and an empty text
  // fail. On failure *value is left untouched, which callers use to keep an earlier value.
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  // strtoul itself accepts a sign and would turn "-1" into a huge number, so the first character
  // must be a digit.
  if (*p < '0' || *p > '9') return false;
  char* end = nullptr;
  unsigned long v = strtoul(p, &end, 10);
  while (*end == ' ') ++end;
  // The upper bound is tested on the unsigned value first. An overflowing text yields ULONG_MAX,
  // which is above hi, so the cast to long is reached only by values that fit.
  if (*end || v > (unsigned long)hi || (long)v < lo) return false;
  *value = (long)v;
  return true;
}

// The template page's list, in the selection's order.
const char* const kTemplateNames[TTrafficSetup::TemplateOptions] = {
    "Pause at exchange errors", "Exceptions",         "Pause at script errors",   "Pause at missing ;",
    "Single step",              "Auto confirm",       "Retry on function busy",   "Send comments",
    "Auto release",             "Auto exit sub command mode", "Auto reconnect", "Reconnect delay",
    "Auto enter sub command mode", "Beep on error",   "Beep when ready",          "Beep on breakpoint",
    "Ignore script commands",   "Ignore script variables", "Disable breakpoints"};

// Indexed by breakpoint type minus 1, so the order must follow the type values 1 to 5 and the
// order of the type radio buttons.
const char* const kBpTemplates[5] = {"BPLINEDLG", "BPMARKDLG", "BPRCVDLG", "BPCMDDLG", "BPEOFDLG"};

// A type's page: its edits and its browse button report to the dialog.
INT_PTR CALLBACK ChildPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // The page is a child dialog, so its controls notify it and not the breakpoint dialog. Edit
  // changes and the browse button are passed up unchanged; other commands stop here.
  if (message == WM_COMMAND && (HIWORD(wParam) == EN_CHANGE || LOWORD(wParam) == IDC_BP_BROWSE)) {
    SendMessageA(GetParent(page), WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  // TRUE for WM_INITDIALOG lets the system set the default focus; for other messages FALSE asks
  // for the default handling.
  return message == WM_INITDIALOG;
}

// Returns a pointer into the caller's string, so it is valid only while that string lives
// unchanged. Both slash kinds count: "c:\a/b.txt" gives "b.txt", and a name without a folder comes
// back whole.
const char* NamePart(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return path.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

}  // namespace

// Zero and negative values both get the common title; the sheet marks "common" by negating the
// channel value, so 3 shows "#3" and -3 shows "(common)".
std::string TrafficSheetTitle(int value) {
  char title[64];
  if (value > 0)
    sprintf(title, "Tellarc - Traffic setup #%d", value);
  else
    strcpy(title, "Tellarc - Traffic setup (common)");
  return title;
}

// ------------------------------------------------------------ bound pages

TTrfPage::TTrfPage(const char* templ, TTrfc2Dlg* owner, std::vector<Binding> list)
    : TPageDlg(templ, owner), sheet(owner), bindings(std::move(list)) {}

// SetData is virtual, so this one call fills a derived page's extra controls too. A derived
// InitDlg must have its own controls ready before it calls this one.
int TTrfPage::InitDlg(int focusId) {
  int r = TPageDlg::InitDlg(focusId);
  SetData();
  return r;
}

// The sheet's two broadcasts arrive as commands with a zero notify code, the same code a button
// click has, so their numbers must not collide with a control id on a page.
int TTrfPage::Command(int id, unsigned notifyCode) {
  if (!notifyCode && id == TrfTakeData) return GetData(), 1;
  if (!notifyCode && id == TrfShowData) return SetData(), 1;
  return TPageDlg::Command(id, notifyCode);
}

// Each binding pairs a control id with a pointer to an int member of the setup, so a new check box
// needs only a new entry in the page's list.
int TTrfPage::GetData() {
  for (const Binding& b : bindings) sheet->Setup()->*b.field = TakeCheck(hWnd, b.id);
  return 1;
}

void TTrfPage::SetData() {
  for (const Binding& b : bindings) ShowCheck(hWnd, b.id, sheet->Setup()->*b.field);
}

// ------------------------------------------------------------ pause page

TTrfPauseDlg::TTrfPauseDlg(TTrfc2Dlg* owner)
    : TTrfPage("TRFPAUSEDLG", owner,
               {{IDC_TRF_PAUSE_ERROR, &TTrafficSetup::PauseError},
                {IDC_TRF_PAUSE_SCRIPT, &TTrafficSetup::PauseScript},
                {IDC_TRF_PAUSE_SEMICOLON, &TTrafficSetup::PauseSemiCol},
                {IDC_TRF_PAUSE_STEP, &TTrafficSetup::PauseStep}}) {}

// The exception count is not a bound check box, so it is redrawn separately, also after a template
// has been loaded.
void TTrfPauseDlg::SetData() {
  TTrfPage::SetData();
  ShowCount();
}

void TTrfPauseDlg::ShowCount() {
  size_t n = sheet->Setup()->exceptions.size();
  char text[40];
  if (n == 0)
    strcpy(text, "No exceptions.");
  else if (n == 1)
    strcpy(text, "1 exception.");
  else
    sprintf(text, "%d exceptions.", (int)n);
  SetDlgItemTextA(IDC_TRF_EXCEPT_COUNT, text);
  ShowWindow(GetDlgItem(hWnd, IDC_TRF_EXCEPT_ICON), n ? SW_SHOW : SW_HIDE);
}

// The exceptions dialog writes to the sheet's setup when it ends with OK, so only the count must
// be refreshed here. After a cancel the setup is as before.
int TTrfPauseDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_TRF_EXCEPT && notifyCode == BN_CLICKED) {
    TExceptDlg dlg(this, sheet->Setup());
    if (dlg.Run(3982) == IDOK) ShowCount();
    return 1;
  }
  return TTrfPage::Command(id, notifyCode);
}

// ------------------------------------------------------------ flow page

TTrfFlowDlg::TTrfFlowDlg(TTrfc2Dlg* owner)
    : TTrfPage("TRFFLOWDLG", owner,
               {{IDC_TRF_AUTO_CONFIRM, &TTrafficSetup::AutoConfirm},
                {IDC_TRF_AUTO_RETRY, &TTrafficSetup::AutoRetry},
                {IDC_TRF_COMMENTS, &TTrafficSetup::Comments},
                {IDC_TRF_AUTO_RELEASE, &TTrafficSetup::AutoRelease},
                {IDC_TRF_AUTO_RECONNECT, &TTrafficSetup::AutoReconnect},
                {IDC_TRF_END_SUBMODE, &TTrafficSetup::AutoEndSubMode},
                {IDC_TRF_ENTER_SUBMODE, &TTrafficSetup::AutoEnterSubMode}}) {}

// The spin's range is set before the base call, because that call fills in the delay through
// SetData.
int TTrfFlowDlg::InitDlg(int focusId) {
  SendDlgItemMsg(IDC_TRF_WAIT_SPIN, UDM_SETRANGE32, 0, TTrafficSetup::MaxWaitReconnect);
  return TTrfPage::InitDlg(focusId);
}

// Enable reads the check boxes, so it must run after the base class has set them.
void TTrfFlowDlg::SetData() {
  TTrfPage::SetData();
  SetDlgItemInt(hWnd, IDC_TRF_WAIT_RECONNECT, (UINT)sheet->Setup()->WaitReconnect, FALSE);
  Enable();
}

// A delay that is no number or out of range leaves the setup's old value in place and raises no
// message; Apply is where the user is told.
int TTrfFlowDlg::GetData() {
  TTrfPage::GetData();
  long value;
  if (NumberIn(ItemString(hWnd, IDC_TRF_WAIT_RECONNECT), 0, TTrafficSetup::MaxWaitReconnect, &value))
    sheet->Setup()->WaitReconnect = (int)value;
  return 1;
}

// A delay out of range keeps the sheet open with its message.
int TTrfFlowDlg::Apply() {
  long value;
  if (NumberIn(ItemString(hWnd, IDC_TRF_WAIT_RECONNECT), 0, TTrafficSetup::MaxWaitReconnect, &value)) return 1;
  ShowMsgDlg("COMMERRDLG", hWnd, 3971, "Tellarc - Traffic setup", IDOK,
             "The reconnect delay must be between 0 and %d seconds.", (int)TTrafficSetup::MaxWaitReconnect);
  ::SetFocus(GetDlgItem(hWnd, IDC_TRF_WAIT_RECONNECT));
  return 0;
}

// The reconnect and sub mode options depend on auto release. Entering a sub mode also needs both
// auto reconnect and the end sub mode option. An undetermined box (2) counts as on, so its
// dependents stay reachable. Disabled boxes keep their checks, and GetData still stores them.
void TTrfFlowDlg::Enable() {
  int release = TakeCheck(hWnd, IDC_TRF_AUTO_RELEASE) != 0;
  EnableDlgItem(IDC_TRF_AUTO_RECONNECT, release);
  EnableDlgItem(IDC_TRF_WAIT_RECONNECT, release);
  EnableDlgItem(IDC_TRF_WAIT_SPIN, release);
  EnableDlgItem(IDC_TRF_END_SUBMODE, release);
  EnableDlgItem(IDC_TRF_ENTER_SUBMODE, release && TakeCheck(hWnd, IDC_TRF_AUTO_RECONNECT) != 0 &&
                                           TakeCheck(hWnd, IDC_TRF_END_SUBMODE) != 0);
}

// These three boxes are the ones Enable reads; a new dependency there needs its control id here as
// well.
int TTrfFlowDlg::Command(int id, unsigned notifyCode) {
  if (notifyCode == BN_CLICKED &&
      (id == IDC_TRF_AUTO_RELEASE || id == IDC_TRF_AUTO_RECONNECT || id == IDC_TRF_END_SUBMODE)) {
    Enable();
    return 1;
  }
  return TTrfPage::Command(id, notifyCode);
}

// ------------------------------------------------------------ breakpoint list

TBPListView::TBPListView(TWin* parent, int id, std::vector<TTrafficBreakpoint>* breakpoints)
    : TPxListView(parent, id, 0), list(breakpoints) {}

// Lines are stored from zero and shown from one, so value 4 reads "5"; bookmark numbers are shown
// as stored. The remaining types show their text.
std::string TBPListView::DataText(const TTrafficBreakpoint& b) {
  switch (b.type) {
    case TTrafficBreakpoint::Line: return std::to_string(b.value + 1);
    case TTrafficBreakpoint::Bookmark: return std::to_string(b.value);
    case TTrafficBreakpoint::EndOfFile: return "";
  }
  return b.text;
}

// The row's lParam is the index in the breakpoint vector, not the row number, because sorting
// moves rows. Inserting or erasing in the vector makes these indexes stale until the next Fill.
void TBPListView::InsertRow(int index, int listIndex) {
  const TTrafficBreakpoint& b = (*list)[listIndex];
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = index;
  item.pszText = (char*)TTrafficBreakpoint::TypeName(b.type);
  item.lParam = listIndex;
  // Insert returns the row the item really got, which is the one the other columns must be written
  // to.
  int row = Insert(&item);
  SetItemText(row, 1, DataText(b).c_str());
  SetItemText(row, 2, NamePart(b.file));
}

// Rebuilds all rows in vector order and then applies the last sort again, so an edit does not lose
// the user's chosen order. The selection is lost; callers set it afterwards.
void TBPListView::Fill() {
  Clear();
  for (size_t i = 0; i < list->size(); ++i) InsertRow((int)i, (int)i);
  SortLast();
}

// Finds a breakpoint by address, so the pointer must point into the current vector and the rows
// must be freshly filled. Returns -1 when no row shows it.
int TBPListView::RowOf(const TTrafficBreakpoint* b) const {
  for (int row = 0; row < GetItemCount(); ++row) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    GetItem(&item);
    if (&(*list)[item.lParam] == b) return row;
  }
  return -1;
}

// The result points into the setup's vector and is good only until the vector grows, shrinks or is
// cleared. It is null without a selection or when the stored index is outside the vector.
TTrafficBreakpoint* TBPListView::Selected() const {
  int row = GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return nullptr;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  GetItem(&item);
  return item.lParam >= 0 && (size_t)item.lParam < list->size() ? &(*list)[item.lParam] : nullptr;
}

std::string TBPListView::Text(int row, int column) const {
  char text[600] = "";
  GetItemText(row, column, text, sizeof text);
  return text;
}

// Here a and b are the rows' lParam values, hence vector indexes. Returns a negative, zero or
// positive order for ascending; columns other than 1 and 2 sort by type, then by data.
int TBPListView::Compare(long a, long b, int column) {
  const TTrafficBreakpoint& x = (*list)[a];
  const TTrafficBreakpoint& y = (*list)[b];
  // Numeric data goes before text. Numbers are compared as shown, not as text or as stored: line
  // value 9 shows 10 and sorts after bookmark 9, which a text comparison would put the other way
  // round.
  auto byData = [](const TTrafficBreakpoint& p, const TTrafficBreakpoint& q) {
    bool pn = p.type == TTrafficBreakpoint::Line || p.type == TTrafficBreakpoint::Bookmark;
    bool qn = q.type == TTrafficBreakpoint::Line || q.type == TTrafficBreakpoint::Bookmark;
    if (pn != qn) return pn ? -1 : 1;
    if (pn) {
      int pv = p.type == TTrafficBreakpoint::Line ? p.value + 1 : p.value;
      int qv = q.type == TTrafficBreakpoint::Line ? q.value + 1 : q.value;
      return pv < qv ? -1 : pv > qv;
    }
    return strcmp(p.text.c_str(), q.text.c_str());
  };
  auto byType = [&]() {
    if (x.type != y.type) return x.type < y.type ? -1 : 1;
    return byData(x, y);
  };
  switch (column) {
    case 1: return byData(x, y);
    case 2: {
      // Compares only the name without its folder and ignores case, as the column shows only the
      // name. Equal names fall back to type and data.
      int c = lstrcmpiA(NamePart(x.file), NamePart(y.file));
      return c ? c : byType();
    }
  }
  return byType();
}

// ------------------------------------------------------------ breakpoints page

namespace {
// Kept for the program's run: the columns' widths, the sort.
int BpWidths[3] = {0, 0, 0};
// -1 means no column has been clicked yet, so a new list starts in the vector's order.
int BpSortColumn = -1, BpSortAscending = 1;
}  // namespace

TTrfBreakDlg::TTrfBreakDlg(TTrfc2Dlg* owner)
    : TTrfPage("TRFBREAKDLG", owner, {{IDC_TRF_BP_DISABLE, &TTrafficSetup::DisableAll}}) {}

TTrfBreakDlg::~TTrfBreakDlg() {}

int TTrfBreakDlg::InitDlg(int focusId) {
  list = new TBPListView(this, IDC_TRF_BP_LIST, &sheet->Setup()->breakpoints);
  ListView_SetExtendedListViewStyle(list->Handle(), LVS_EX_FULLROWSELECT);
  const char* titles[3] = {"Type", "Data", "Command file"};
  // Widths are measured only the first time; later sheets reuse what the user left. The file
  // column takes the remaining client width, but at least 40 pixels.
  if (!BpWidths[0]) {
    RECT r;
    GetClientRect(list->Handle(), &r);
    BpWidths[0] = list->GetStringWidth("Bookmark") + 10;
    BpWidths[1] = list->GetStringWidth("XXXXXXXX") + 20;
    BpWidths[2] = std::max(40, (int)(r.right - BpWidths[0] - BpWidths[1]));
  }
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = (char*)titles[c];
    column.cx = BpWidths[c];
    list->InsertColumn(c, &column);
  }
  list->LinkIdentifiers(IDC_TRF_BP_MODIFY, IDC_TRF_BP_ADD, IDC_TRF_BP_DELETE, IDC_TRF_BP_MODIFY);
  if (BpSortColumn >= 0) {
    // The view's own switch: sort once ascending, then flip when needed.
    NMLISTVIEW click = {};
    click.iSubItem = BpSortColumn;
    list->ColumnClick(&click);
    if (!BpSortAscending) list->ColumnClick(&click);
  }
  // The base call sets the page's check box; the rows are filled after it, once columns and sort
  // are in place.
  int r = TTrfPage::InitDlg(focusId);
  Refill(nullptr);
  return r;
}

// A null select, or one that has no row, leaves the list without a focused item. The buttons are
// updated last, as they depend on the row count and the selection.
void TTrfBreakDlg::Refill(const TTrafficBreakpoint* select) {
  list->Fill();
  int row = select ? list->RowOf(select) : -1;
  if (row >= 0) list->FocusItem(row);
  UpdateButtons();
}

// Notifications can arrive while the list is still being made, so a null list counts as empty.
void TTrfBreakDlg::UpdateButtons() {
  int count = list ? list->GetItemCount() : 0;
  int selected = list && list->GetNextItem(-1, LVNI_SELECTED) >= 0;
  EnableDlgItem(IDC_TRF_BP_ADD, count < TTrafficSetup::MaxBreakpoints);
  EnableDlgItem(IDC_TRF_BP_MODIFY, selected);
  EnableDlgItem(IDC_TRF_BP_DELETE, selected);
  EnableDlgItem(IDC_TRF_BP_CLEAR, count > 0);
}

// Stores a finished breakpoint, either over edited or as a new first entry when edited is null.
// Returns 0 without a change for a duplicate or a full list. The edited entry is handed to the
// duplicate test so that it can be told apart from the others.
int TTrfBreakDlg::StoreBreakpoint(const TTrafficBreakpoint& b, TTrafficBreakpoint* edited) {
  TTrafficSetup* setup = sheet->Setup();
  if (setup->IsDuplicate(edited, b.type, b.file.c_str(), b.value, b.value, b.text.c_str(), b.text.c_str())) {
    ShowMsgDlg("COMMERRDLG", hWnd, 3976, kBreakpointTitle, IDOK, "Same breakpoint already exists");
    return 0;
  }
  TTrafficBreakpoint stored = b;
  // Only what the type uses is kept.
  if (b.type == TTrafficBreakpoint::Bookmark || b.type == TTrafficBreakpoint::Text) stored.file.clear();
  if (b.type != TTrafficBreakpoint::Text && b.type != TTrafficBreakpoint::Command) stored.text.clear();
  if (b.type == TTrafficBreakpoint::Command || b.type == TTrafficBreakpoint::EndOfFile || b.type == TTrafficBreakpoint::Text)
    stored.value = 0;
  const TTrafficBreakpoint* select;
  // Overwriting in place keeps the vector's size, so edited stays a valid address for the refill.
  if (edited) {
    *edited = stored;
    select = edited;
  } else {
    if (setup->breakpoints.size() >= (size_t)TTrafficSetup::MaxBreakpoints) return 0;
    // Inserting may move the whole vector, so the address to select is taken only afterwards.
    setup->breakpoints.insert(setup->breakpoints.begin(), stored);
    select = &setup->breakpoints.front();
  }
  sheet->MarkBreakpointsEdited();
  Refill(select);
  return 1;
}

void TTrfBreakDlg::RunBreakpointDlg(int modify) {
  // edited points into the setup's vector and is used again after the modal dialog, so nothing may
  // insert or erase breakpoints while the dialog runs. The dialog itself works on the copy b.
  TTrafficBreakpoint* edited = modify ? list->Selected() : nullptr;
  if (modify && !edited) return;
  if (!modify && list->GetItemCount() >= TTrafficSetup::MaxBreakpoints) return;
  TTrafficBreakpoint b = edited ? *edited : TTrafficBreakpoint();
  std::string file;
  // Only a new breakpoint is offered the sheet's transmit file; an edited one brings its own.
  if (!edited) file = sheet->TransmitFile();
  TBreakPointDlg dlg(this, &b, edited != nullptr, file.c_str());
  if (dlg.Run(3974) != IDOK) return;
  StoreBreakpoint(b, edited);
}

// The row is read before the refill, because the selection is gone afterwards. The next row then
// takes the focus, or the new last one: deleting row 4 of rows 0 to 4 selects row 3.
void TTrfBreakDlg::DeleteSelected() {
  int row = list->GetNextItem(-1, LVNI_SELECTED);
  TTrafficBreakpoint* b = list->Selected();
  if (!b) return;
  auto& all = sheet->Setup()->breakpoints;
  // The selected pointer lies inside the vector, so its distance from data() is the index to
  // erase.
  all.erase(all.begin() + (b - all.data()));
  sheet->MarkBreakpointsEdited();
  list->Fill();
  int count = list->GetItemCount();
  if (count) list->FocusItem(row < count ? row : count - 1);
  UpdateButtons();
}

void TTrfBreakDlg::ClearAll() {
  sheet->Setup()->breakpoints.clear();
  sheet->MarkBreakpointsEdited();
  Refill(nullptr);
}

int TTrfBreakDlg::Command(int id, unsigned notifyCode) {
  if (!notifyCode || notifyCode == BN_CLICKED) {
    switch (id) {
      case IDC_TRF_BP_ADD: RunBreakpointDlg(0); return 1;
      case IDC_TRF_BP_MODIFY: RunBreakpointDlg(1); return 1;
      case IDC_TRF_BP_DELETE: DeleteSelected(); return 1;
      case IDC_TRF_BP_CLEAR: ClearAll(); return 1;
    }
  }
  return TTrfPage::Command(id, notifyCode);
}

// A header click sorts and records column and direction for the next sheet. Item changes only
// refresh the buttons. The column widths are kept when the sheet sends PageApply, so a cancelled
// sheet does not store them.
int TTrfBreakDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (list && hdr && hdr->hwndFrom == list->Handle()) {
    if ((int)hdr->code == (int)LVN_COLUMNCLICK) {
      list->ColumnClick((NMLISTVIEW*)hdr);
      BpSortColumn = list->GetSortColumn();
      BpSortAscending = list->IsAscending();
      return 1;
    }
    if ((int)hdr->code == (int)LVN_ITEMCHANGED) UpdateButtons();
  }
  if (list && id == SheetPageAreaId && hdr && (int)hdr->code == PageApply)
    for (int c = 0; c < 3; ++c) BpWidths[c] = list->GetColumnWidth(c);
  return TTrfPage::Notify(id, hdr, result);
}

// ------------------------------------------------------------ template page

int TTrfFileDlg::selection[TTrafficSetup::TemplateOptions] = {};
// The selection is shared by all template pages and kept while the program runs; it is cleared
// once, when the first page opens.
int TTrfFileDlg::selectionBuilt = 0;

TTrfFileDlg::TTrfFileDlg(TTrfc2Dlg* owner) : TTrfPage("TRFFILEDLG", owner, {}) {}

int TTrfFileDlg::InitDlg(int focusId) {
  HWND view = GetDlgItem(hWnd, IDC_TRF_TPL_LIST);
  ListView_SetExtendedListViewStyle(view, LVS_EX_CHECKBOXES);
  LVCOLUMNA column = {};
  column.mask = LVCF_WIDTH;
  RECT r;
  GetClientRect(view, &r);
  column.cx = r.right - GetSystemMetrics(SM_CXVSCROLL);
  SendMessageA(view, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
  if (!selectionBuilt) {
    memset(selection, 0, sizeof selection);
    selectionBuilt = 1;
  }
  // Inserting and checking rows sends LVN_ITEMCHANGED. Without this flag Notify would read the
  // half-filled list back and wipe the remembered selection of rows not yet added.
  filling = 1;
  for (int i = 0; i < TTrafficSetup::TemplateOptions; ++i) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = (char*)kTemplateNames[i];
    SendMessageA(view, LVM_INSERTITEMA, 0, (LPARAM)&item);
    ListView_SetCheckState(view, i, selection[i] ? TRUE : FALSE);
  }
  int all = 1;
  for (int v : selection) all &= v ? 1 : 0;
  CheckDlgButton(IDC_TRF_TPL_ALL, all);
  filling = 0;
  return TTrfPage::InitDlg(focusId);
}

// Copies the list's check marks to the static selection; row i stands for template option i, so
// the list must stay unsorted.
void TTrfFileDlg::TakeChecks() {
  HWND view = GetDlgItem(hWnd, IDC_TRF_TPL_LIST);
  for (int i = 0; i < TTrafficSetup::TemplateOptions; ++i) selection[i] = ListView_GetCheckState(view, i) ? 1 : 0;
}

int TTrfFileDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (id == IDC_TRF_TPL_LIST && hdr && (int)hdr->code == (int)LVN_ITEMCHANGED && !filling) {
    TakeChecks();
    int all = 1;
    for (int v : selection) all &= v;
    // Clearing one row also clears the "all" box. Checking the last missing row does not set it;
    // that happens only when the page is opened.
    if (!all) CheckDlgButton(IDC_TRF_TPL_ALL, 0);
    return 1;
  }
  return TTrfPage::Notify(id, hdr, result);
}

// Takes the other pages' current contents into the setup first, so the file gets what the user
// sees and not what was last collected. A name without a dot gets ".tpl"; "a.txt" is kept as it
// is. Returns 0 after showing the message when the write fails.
int TTrfFileDlg::SaveTemplateTo(const char* path) {
  std::string name = path;
  if (!strchr(NamePart(name), '.')) name += ".tpl";
  sheet->ToPages(TrfTakeData);
  TakeChecks();
  if (sheet->Setup()->SaveTemplate(name.c_str(), selection)) return 1;
  ShowMsgDlg("COMMERRDLG", hWnd, 3979, "Save template", IDOK, "Could not write template file '%s' to disk",
             name.c_str());
  return 0;
}

// A negative result is a failure, which is reported. The values are read straight into the sheet's
// setup, so the pages must be repainted when something was read; a zero result changes nothing on
// screen.
int TTrfFileDlg::LoadTemplateFrom(const char* path) {
  int read = sheet->Setup()->LoadTemplate(path);
  if (read < 0) {
    ShowMsgDlg("COMMERRDLG", hWnd, 3980, "Load template", IDOK, "Could not load template file '%s'", path);
    return 0;
  }
  if (read > 0) sheet->ToPages(TrfShowData);
  return 1;
}

int TTrfFileDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_TRF_TPL_ALL && notifyCode == BN_CLICKED) {
    int on = IsDlgButtonChecked(hWnd, IDC_TRF_TPL_ALL) == BST_CHECKED;
    // Each check set here sends a change notification; the flag holds them back and the list is
    // read once at the end.
    filling = 1;
    HWND view = GetDlgItem(hWnd, IDC_TRF_TPL_LIST);
    for (int i = 0; i < TTrafficSetup::TemplateOptions; ++i) ListView_SetCheckState(view, i, on);
    filling = 0;
    TakeChecks();
    return 1;
  }
  if ((id == IDC_TRF_TPL_SAVE || id == IDC_TRF_TPL_LOAD) && notifyCode == BN_CLICKED) {
    char path[MAX_PATH] = "";
    const bool save = id == IDC_TRF_TPL_SAVE;
    // Templates live with the channel files.
    char directory[MAX_PATH] = "";
    QueryChannelDirectory(directory, sizeof directory);
    std::unique_ptr<TFileOpenDlg> dlg(save ? new TFileSaveDlg(this, path, "Save template")
                                           : new TFileOpenDlg(this, path, "Load template"));
    dlg->SetFilter("Template files (*.tpl)\0*.tpl\0");
    dlg->ofn.lpstrDefExt = "tpl";
    if (directory[0]) dlg->ofn.lpstrInitialDir = directory;
    // A missing template is told by the load itself.
    dlg->ofn.Flags &= ~OFN_FILEMUSTEXIST;
    if (save) dlg->ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (dlg->Run(save ? TemplateSaveHelp : TemplateLoadHelp) == IDOK) save ? SaveTemplateTo(path) : LoadTemplateFrom(path);
    return 1;
  }
  return TTrfPage::Command(id, notifyCode);
}

// ------------------------------------------------------------ the sheet

namespace {
// SetPageMemory gets this variable's address, so it needs static storage; it serves all traffic
// sheets, whichever channel they belong to.
DWORD LastTrafficPage = 0;
}

TTrfc2Dlg::TTrfc2Dlg(TWin* owner, TTrafficSetup* copy, int channelValue, int lockState)
    : TSheet2Dlg(owner, "NEWTRFCDLG"), setup(copy), value(channelValue), locks(lockState) {
  SetPageMemory(&LastTrafficPage);
}

// The pages vector is what ToPages walks, so a page added to the tree must be added there too, or
// it takes no part in collecting and showing data.
void TTrfc2Dlg::AddPages() {
  pausePage = new TTrfPauseDlg(this);
  breakPage = new TTrfBreakDlg(this);
  filePage = new TTrfFileDlg(this);
  TTrfPage* flow = new TTrfFlowDlg(this);
  TTrfPage* other = new TTrfPage("TRFOTHERDLG", this,
                                 {{IDC_TRF_BEEP_ERROR, &TTrafficSetup::BeepError},
                                  {IDC_TRF_BEEP_READY, &TTrafficSetup::BeepReady},
                                  {IDC_TRF_BEEP_BREAK, &TTrafficSetup::BeepBrkPt},
                                  {IDC_TRF_NO_SCRIPT, &TTrafficSetup::NoScript},
                                  {IDC_TRF_NO_SCRIPT_VARS, &TTrafficSetup::NoScriptVars}});
  pages = {pausePage, breakPage, flow, other, filePage};
  AddPage(pausePage, TVI_ROOT, TVI_LAST, "Pause", "Define when to pause transmission");
  AddPage(breakPage, TVI_ROOT, TVI_LAST, "Breakpoints", "Add/Delete breakpoints");
  AddPage(flow, TVI_ROOT, TVI_LAST, "Flow", "Define exchange response options");
  AddPage(other, TVI_ROOT, TVI_LAST, "Other", "Change miscellaneous traffic options");
  AddPage(filePage, TVI_ROOT, TVI_LAST, "Template file", "Define template files");
}

// The common box can be changed only when there is a channel value to switch back to; with value 0
// it stays checked and disabled.
int TTrfc2Dlg::InitDlg(int focusId) {
  int r = TSheet2Dlg::InitDlg(focusId);
  ShowTitle();
  CheckDlgButton(IDC_TRF_COMMON, value <= 0);
  EnableDlgItem(IDC_TRF_COMMON, value != 0);
  EnableOk();
  return r;
}

void TTrfc2Dlg::ShowTitle() { SetWindowTextA(hWnd, TrafficSheetTitle(value).c_str()); }

// Bit 1 of locks blocks OK altogether, bit 2 only for the common setup. With locks 2 and value 3
// OK is enabled; checking the common box makes the value -3 and disables it. The message carries 0
// for unlocked, or the lock bit that applies.
void TTrfc2Dlg::EnableOk() {
  int locked = (locks & 1) || (value <= 0 && (locks & 2));
  EnableDlgItem(IDOK, !locked);
  SendMessageA(hWnd, TrfLockedMsg, locked ? ((locks & 1) ? 1 : 2) : 0, 0);
}

// Pages without a window are skipped; their settings are still as they stand in the setup.
// SendMessage returns only after a page has handled the command, so the setup is up to date when
// this ends.
void TTrfc2Dlg::ToPages(int command) {
  for (TPageDlg* page : pages)
    if (page->Handle()) SendMessageA(page->Handle(), WM_COMMAND, command, 0);
}

int TTrfc2Dlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_TRF_COMMON && notifyCode == BN_CLICKED) {
    int common = IsDlgButtonChecked(hWnd, IDC_TRF_COMMON) == BST_CHECKED;
    // The sign alone holds the common choice, so the channel number survives any number of
    // switches: 3, -3, 3.
    if (value) value = common ? -abs(value) : abs(value);
    ShowTitle();
    EnableOk();
    return 1;
  }
  return TSheet2Dlg::Command(id, notifyCode);
}

int TTrfc2Dlg::Other(TMsg& msg) {
  // Swallows the lock message that EnableOk sends to the sheet's own window.
  if (msg.message == TrfLockedMsg) return 1;
  return TSheet2Dlg::Other(msg);
}

// ------------------------------------------------------------ breakpoint dialog

namespace {

// The files of the frame's open command-file windows.
std::vector<std::string> OpenCmdFileNames(HWND owner) {
  // Climbs from the dialog to its root owner and walks the windows in its MDI client. Windows that
  // are no command-file window, or have no name, are left out; without an owner, frame or client
  // the list is empty.
  std::vector<std::string> names;
  HWND frame = owner ? GetAncestor(owner, GA_ROOTOWNER) : nullptr;
  HWND client = frame ? FindWindowExA(frame, nullptr, "MDIClient", nullptr) : nullptr;
  for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    TMdiWin* win = dynamic_cast<TMdiWin*>(TWin::GetWin(child));
    if (win && win->Kind() == TMdiWin::KindCmdFile && win->FileName() && *win->FileName())
      names.push_back(win->FileName());
  }
  return names;
}

}  // namespace

TBPBrowseDlg::TBPBrowseDlg(TWin* parent, char* path)
    : TFileOpenDlg(parent, path, "Command file"),
      names(OpenCmdFileNames(parent ? parent->Handle() : nullptr)),
      filter(nullptr) {
  int length = 0;
  // The filter list is owned here and must live as long as the dialog uses it; the destructor
  // frees it with delete[].
  filter = GetFilterList(FT_CMDFILE, &length, "*.*");
  SetFilter(filter);
  directory[0] = 0;
  GetCmdFilesDir(directory, sizeof directory);
  // The start folder is only a pointer to the member buffer, so that buffer must not be a local. A
  // folder already set by the base class is kept.
  if (!ofn.lpstrInitialDir && directory[0]) ofn.lpstrInitialDir = directory;
  ofn.Flags &= ~OFN_FILEMUSTEXIST;
  SetTemplate("BPBROWSEDLG95");
}

TBPBrowseDlg::~TBPBrowseDlg() { delete[] filter; }

int TBPBrowseDlg::InitDlg(int focusId) {
  int focus = TFileOpenDlg::InitDlg(focusId);
  for (const std::string& name : names)
    SendDlgItemMsg(TBreakPointDlg::IdOpenedFiles, CB_ADDSTRING, 0, (LPARAM)name.c_str());
  return focus;
}

int TBPBrowseDlg::Command(int id, unsigned notifyCode) {
  if (id == TBreakPointDlg::IdOpenedFiles && notifyCode == CBN_SELCHANGE) {
    LRESULT at = SendDlgItemMsg(TBreakPointDlg::IdOpenedFiles, CB_GETCURSEL);
    // The combo index is used directly as an index into names, which holds only if the combo keeps
    // the order in which InitDlg added the strings.
    if (at >= 0 && at < (LRESULT)names.size()) SetNameBox(names[(size_t)at].c_str());
    return 1;
  }
  return TFileOpenDlg::Command(id, notifyCode);
}

// The next new breakpoint starts with the type and auto reset last confirmed with OK, whether by
// adding or by editing.
int TBreakPointDlg::lastType = TTrafficBreakpoint::Line;
int TBreakPointDlg::lastAutoReset = 0;

TBreakPointDlg::TBreakPointDlg(TWin* parent, TTrafficBreakpoint* b, int edit, const char* defaultFile)
    : TModalDlg("NEWBPDLG", parent), breakpoint(b), editing(edit), file(defaultFile ? defaultFile : "") {
  type = editing ? b->type : lastType;
  // The type picks a template from a five-entry table, so a value outside 1 to 5 must be replaced
  // before SelectType uses it.
  if (type < 1 || type > 5) type = TTrafficBreakpoint::Line;
  if (editing) file = b->file;
}

TBreakPointDlg::~TBreakPointDlg() {}

int TBreakPointDlg::InitDlg(int focusId) {
  int r = TModalDlg::InitDlg(focusId);
  SetWindowTextA(hWnd, editing ? "Tellarc - Edit breakpoint" : "Tellarc - Add breakpoint");
  CheckDlgButton(IDC_BP_AUTO_RESET, editing ? breakpoint->autoReset : lastAutoReset);
  // The five radio buttons must have consecutive ids in type order; type 1 is the first of them.
  CheckRadioButton(hWnd, IDC_BP_LINE_TYPE, IDC_BP_LINE_TYPE + 4, IDC_BP_LINE_TYPE + type - 1);
  SelectType(type);
  return r;
}

// Gives an empty text when no page exists, for example while a new page is still being created and
// its edits already report changes.
std::string TBreakPointDlg::PageText(int id) const { return page ? ItemString(page, id) : std::string(); }

void TBreakPointDlg::SelectType(int newType) {
  // The command file goes from page to page.
  if (page) {
    // Only pages with a file field update the kept name. Going from a line page over a bookmark
    // page to another file page therefore brings the same name back.
    if (GetDlgItem(page, IDC_BP_FILE)) file = ItemString(page, IDC_BP_FILE);
    DestroyWindow(page);
    page = nullptr;
  }
  type = newType;
  page = CreateDialogParamA(GetModuleHandleA(nullptr), kBpTemplates[type - 1], hWnd, ChildPageProc, 0);
  if (!page) return;
  RECT area;
  HWND placeholder = GetDlgItem(hWnd, IDC_BP_PAGE_AREA);
  GetWindowRect(placeholder, &area);
  // Converts both corners of the rectangle from screen to dialog coordinates, since a child window
  // is placed relative to its parent.
  MapWindowPoints(nullptr, hWnd, (POINT*)&area, 2);
  // The placeholder under the page would paint over it.
  ShowWindow(placeholder, SW_HIDE);
  SetWindowPos(page, HWND_TOP, area.left, area.top, 0, 0, SWP_NOSIZE);
  // These messages go to the controls of all page kinds; for an id the current page lacks, the
  // call simply does nothing.
  SendDlgItemMessageA(page, IDC_BP_FILE, EM_LIMITTEXT, MAX_PATH, 0);
  SendDlgItemMessageA(page, IDC_BP_TEXT, EM_LIMITTEXT, 80, 0);
  SendDlgItemMessageA(page, IDC_BP_COMMAND, EM_LIMITTEXT, 32, 0);
  SendDlgItemMessageA(page, IDC_BP_LINE_SPIN, UDM_SETRANGE32, 1, 10000000);
  SendDlgItemMessageA(page, IDC_BP_BOOKMARK_SPIN, UDM_SETRANGE32, 1, 9);
  ::SetDlgItemTextA(page, IDC_BP_FILE, file.c_str());
  // The old data is shown only for the type being edited. Switching a line breakpoint to a
  // bookmark starts at 1, not at the line's number.
  bool same = editing && breakpoint->type == type;
  switch (type) {
    case TTrafficBreakpoint::Line:
      SetDlgItemInt(page, IDC_BP_LINE, same ? breakpoint->value + 1 : 1, FALSE);
      break;
    case TTrafficBreakpoint::Bookmark:
      SetDlgItemInt(page, IDC_BP_BOOKMARK, same ? breakpoint->value : 1, FALSE);
      break;
    case TTrafficBreakpoint::Text:
      ::SetDlgItemTextA(page, IDC_BP_TEXT, same ? breakpoint->text.c_str() : "");
      break;
    case TTrafficBreakpoint::Command:
      ::SetDlgItemTextA(page, IDC_BP_COMMAND, same ? breakpoint->text.c_str() : "");
      break;
  }
  ShowWindow(page, SW_SHOW);
  // Filling the fields may already have set the button, but a page without a text field sends no
  // change, so it is set here in any case.
  EnableDlgItem(IDOK, Complete());
}

// Decides only whether OK is enabled, by looking for empty required fields. Number ranges and name
// length are checked in Ok, where a message can be shown.
int TBreakPointDlg::Complete() const {
  switch (type) {
    case TTrafficBreakpoint::Line: return !PageText(IDC_BP_FILE).empty();
    case TTrafficBreakpoint::Text: return !PageText(IDC_BP_TEXT).empty();
    case TTrafficBreakpoint::Command: return !PageText(IDC_BP_COMMAND).empty();
  }
  return 1;
}

int TBreakPointDlg::Command(int id, unsigned notifyCode) {
  if (id >= IDC_BP_LINE_TYPE && id <= IDC_BP_LINE_TYPE + 4 && notifyCode == BN_CLICKED) {
    // Clicking the type already shown must not rebuild the page, as that would lose what was
    // typed.
    if (id - IDC_BP_LINE_TYPE + 1 != type) SelectType(id - IDC_BP_LINE_TYPE + 1);
    return 1;
  }
  if (id == IDC_BP_BROWSE && page) {
    char path[MAX_PATH] = "";
    lstrcpynA(path, PageText(IDC_BP_FILE).c_str(), sizeof path);
    TBPBrowseDlg chooser(this, path);
    if (chooser.Run(TBPBrowseDlg::HelpId) == IDOK) {
      // An unsaved window's name stays without its folder.
      std::string chosen = path;
      if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && strstr(NamePart(chosen), "noname"))
        chosen = NamePart(chosen);
      ::SetDlgItemTextA(page, IDC_BP_FILE, chosen.c_str());
    }
    return 1;
  }
  // The page's edits report to it; its parent hears them here.
  if (notifyCode == EN_CHANGE && (id == IDC_BP_FILE || id == IDC_BP_TEXT || id == IDC_BP_COMMAND)) {
    EnableDlgItem(IDOK, Complete());
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

// Values out of range keep the dialog open with their message; a name
// longer than a record holds is refused.
int TBreakPointDlg::Ok() {
  if (!Complete()) return 1;
  // Builds the result in a fresh object and copies it out only after all checks, so the caller's
  // breakpoint is unchanged when a field is refused.
  TTrafficBreakpoint b;
  b.type = type;
  b.autoReset = IsDlgButtonChecked(hWnd, IDC_BP_AUTO_RESET) == BST_CHECKED;
  long value = 0;
  int field = 0;
  const char* problem = nullptr;
  if (type == TTrafficBreakpoint::Line) {
    if (!NumberIn(PageText(IDC_BP_LINE), 1, 10000000, &value))
      field = IDC_BP_LINE, problem = "The line number must be between 1 and 10000000.";
    // The typed line counts from one and the stored one from zero: 1 becomes 0 and 10000000
    // becomes 9999999. After a failed check the result is discarded.
    b.value = (int)value - 1;
  } else if (type == TTrafficBreakpoint::Bookmark) {
    if (!NumberIn(PageText(IDC_BP_BOOKMARK), 1, 9, &value))
      field = IDC_BP_BOOKMARK, problem = "The bookmark number must be between 1 and 9.";
    b.value = (int)value;
  }
  if (type == TTrafficBreakpoint::Line || type == TTrafficBreakpoint::Command || type == TTrafficBreakpoint::EndOfFile) {
    b.file = PageText(IDC_BP_FILE);
    // A number problem found first keeps its message and field; the name length is then not
    // reported until the next try.
    if (!problem && b.file.size() > 254) field = IDC_BP_FILE, problem = "The command file name is too long.";
  }
  if (type == TTrafficBreakpoint::Text) b.text = PageText(IDC_BP_TEXT);
  if (type == TTrafficBreakpoint::Command) b.text = PageText(IDC_BP_COMMAND);
  if (problem) {
    ShowMsgDlg("COMMERRDLG", hWnd, 3974, kBreakpointTitle, IDOK, "%s", problem);
    if (page) ::SetFocus(GetDlgItem(page, field));
    return 1;
  }
  *breakpoint = b;
  lastType = type;
  lastAutoReset = b.autoReset;
  return TModalDlg::Ok();
}

// ------------------------------------------------------------ exceptions dialog

TExceptDlg::TExceptDlg(TWin* parent, TTrafficSetup* working) : TModalDlg("TRFEXCEPTDLG", parent), setup(working) {
  items = setup->exceptions;
  // An empty item always ends the list, as the place for typing a new exception. It is shown like
  // the others and dropped in Ok because its command is empty.
  items.push_back(TTrafficException());
}

// Parameters and faults are added in brackets only while the line stays short of the
// 2000-character size used for texts here; the 4 covers two spaces and two brackets. Params "A"
// for command "XYZ" shows "XYZ  (A)".
std::string TExceptDlg::ItemText(const TTrafficException& e) {
  std::string text = e.command;
  if (!e.params.empty() && text.size() + e.params.size() + 4 < 1995) text += "  (" + e.params + ")";
  if (!e.faults.empty() && text.size() + e.faults.size() + 4 < 1995) text += "  (" + e.faults + ")";
  return text;
}

int TExceptDlg::InitDlg(int focusId) {
  int r = TModalDlg::InitDlg(focusId);
  for (int id : {IDC_TRF_EX_COMMAND, IDC_TRF_EX_PARAMS, IDC_TRF_EX_FAULTS}) {
    SendDlgItemMsg(id, EM_LIMITTEXT, 1999, 0);
    HWND edit = GetDlgItem(hWnd, id);
    SetWindowLongA(edit, GWL_STYLE, GetWindowLongA(edit, GWL_STYLE) | ES_UPPERCASE);
  }
  for (const TTrafficException& e : items) SendDlgItemMsg(IDC_TRF_EX_LIST, LB_ADDSTRING, 0, (LPARAM)ItemText(e).c_str());
  SendDlgItemMsg(IDC_TRF_EX_LIST, LB_SETCURSEL, 0, 0);
  ShowItem(0);
  return r;
}

void TExceptDlg::ShowItem(int index) {
  // current is set before the fields, as later edits are stored in the item it names. While
  // showing is set, the changes made by filling the fields are not taken for typing. An index
  // outside the list, such as LB_ERR, shows empty fields.
  current = index;
  showing = 1;
  const TTrafficException none;
  const TTrafficException& e = index >= 0 && index < (int)items.size() ? items[index] : none;
  SetDlgItemTextA(IDC_TRF_EX_COMMAND, e.command.c_str());
  SetDlgItemTextA(IDC_TRF_EX_PARAMS, e.params.c_str());
  SetDlgItemTextA(IDC_TRF_EX_FAULTS, e.faults.c_str());
  showing = 0;
}

// A list box cannot change a string in place, so the row is deleted and inserted again. Setting
// the selection by message sends no LBN_SELCHANGE, so the fields and the caret in them are left
// alone.
void TExceptDlg::RefreshItem(int index) {
  if (index < 0 || index >= (int)items.size()) return;
  SendDlgItemMsg(IDC_TRF_EX_LIST, LB_DELETESTRING, index, 0);
  SendDlgItemMsg(IDC_TRF_EX_LIST, LB_INSERTSTRING, index, (LPARAM)ItemText(items[index]).c_str());
  SendDlgItemMsg(IDC_TRF_EX_LIST, LB_SETCURSEL, index, 0);
}

int TExceptDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_TRF_EX_LIST && notifyCode == LBN_SELCHANGE) {
    ShowItem((int)SendDlgItemMsg(IDC_TRF_EX_LIST, LB_GETCURSEL, 0, 0));
    return 1;
  }
  if (notifyCode == EN_CHANGE && !showing && current >= 0 &&
      (id == IDC_TRF_EX_COMMAND || id == IDC_TRF_EX_PARAMS || id == IDC_TRF_EX_FAULTS)) {
    std::string text = ItemString(hWnd, id);
    if (id == IDC_TRF_EX_FAULTS) {
      // Only digits and separators stay.
      std::string kept;
      for (char c : text)
        if (strchr("0123456789,;", c)) kept += c;
      // The edit is rewritten only when something was removed, because setting the text moves the
      // caret. The flag stops the resulting change notification from coming back here.
      if (kept != text) {
        showing = 1;
        SetDlgItemTextA(id, kept.c_str());
        showing = 0;
        text = kept;
      }
    }
    // Every keystroke goes straight to the selected item in items, so there is nothing left to
    // collect when the selection changes or OK is pressed.
    TTrafficException& e = items[current];
    (id == IDC_TRF_EX_COMMAND ? e.command : id == IDC_TRF_EX_PARAMS ? e.params : e.faults) = text;
    RefreshItem(current);
    return 1;
  }
  if (id == IDC_TRF_EX_ADD && notifyCode == BN_CLICKED) {
    // The size includes the empty item at the end, hence the comparison with "greater than" and
    // not "greater or equal".
    if (items.size() > (size_t)TTrafficSetup::MaxExceptions) {
      MessageBeep(0);
      return 1;
    }
    // The new item goes in front of the selected one, which moves down, so the last item stays
    // last. The placeholder command makes the row visible until the user types over it.
    int at = current >= 0 ? current : 0;
    TTrafficException e;
    e.command = "XXXXX";
    items.insert(items.begin() + at, e);
    SendDlgItemMsg(IDC_TRF_EX_LIST, LB_INSERTSTRING, at, (LPARAM)ItemText(e).c_str());
    SendDlgItemMsg(IDC_TRF_EX_LIST, LB_SETCURSEL, at, 0);
    ShowItem(at);
    return 1;
  }
  if (id == IDC_TRF_EX_DELETE && notifyCode == BN_CLICKED) {
    // The empty item at the end stays.
    if (current >= 0 && current < (int)items.size() - 1) {
      // The item that followed now has the same index. There is one in any case, since the last
      // item cannot be deleted: removing index 2 of 0 to 3 shows the former 3.
      items.erase(items.begin() + current);
      SendDlgItemMsg(IDC_TRF_EX_LIST, LB_DELETESTRING, current, 0);
      SendDlgItemMsg(IDC_TRF_EX_LIST, LB_SETCURSEL, current, 0);
      ShowItem(current);
    }
    return 1;
  }
  if (id == IDOK && !notifyCode) {
    // Enter moves through the fields and on to the next item.
    HWND focus = ::GetFocus();
    // Clicking the OK button gives it the focus, so a click falls through to the base class, and
    // only Enter inside one of the three edits is handled here.
    int from = focus ? GetDlgCtrlID(focus) : 0;
    if (from == IDC_TRF_EX_COMMAND || from == IDC_TRF_EX_PARAMS) {
      ::SetFocus(GetDlgItem(hWnd, from + 1));
      return 1;
    }
    if (from == IDC_TRF_EX_FAULTS) {
      // On the last item the index stays where it is, so Enter there returns to its own command
      // field.
      int next = std::min(current + 1, (int)items.size() - 1);
      SendDlgItemMsg(IDC_TRF_EX_LIST, LB_SETCURSEL, next, 0);
      ShowItem(next);
      ::SetFocus(GetDlgItem(hWnd, IDC_TRF_EX_COMMAND));
      return 1;
    }
  }
  return TModalDlg::Command(id, notifyCode);
}

int TExceptDlg::Ok() {
  // The setup's list is rebuilt from the dialog's copy, which is why Cancel needs no undoing.
  // Items without a command are dropped, and each text is cut to the size its field allows.
  setup->exceptions.clear();
  for (const TTrafficException& e : items) {
    if (e.command.empty()) continue;
    TTrafficException kept;
    kept.command = e.command.substr(0, TTrafficException::CommandSize);
    kept.params = e.params.substr(0, TTrafficException::ParamsSize);
    kept.faults = e.faults.substr(0, TTrafficException::FaultsSize);
    setup->exceptions.push_back(kept);
  }
  return TModalDlg::Ok();
}
