// The "Tool bars" and "Buttons" pages and the drag hook of customise mode.
#include "bardlgs.h"

#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "pluginbar.h"
#include "pxapp.h"
#include "pxlist.h"
#include "pxtool.h"
#include "toolbuts.h"
#include "userbut.h"

namespace {

// Runs the tool bar page, the button page and the mouse hook that lets buttons be dragged off the
// live bar. The band page edits records that run parallel to its check list, shows added, checked
// and deleted bands on the bar at once and stores them on Apply. The button page switches
// customise mode with its activation, numbers user buttons without gaps and tells the band page
// about added and deleted ones. Rows are found by tool number, bands by index and pictures by
// order of adding, so these have to change together.
const char* const kDefaultNames[] = {"Editing", "Communication", "Plug-ins", "User", "Tellarc 5.X"};

// The page's name dialog ("Tellarc - Toolbar").
class TBandNameDlg : public TModalDlg {
 public:
  TBandNameDlg(TWin* parent, std::string& text) : TModalDlg("BANDNAMEDLG", parent), name(text) {}
  int InitDlg(int focusId) override {
    // 63 characters and the terminating zero fill the 64-byte buffer in Ok.
    SendDlgItemMessageA(hWnd, IDC_BAND_NAME, EM_LIMITTEXT, 63, 0);
    SetDlgItemTextA(IDC_BAND_NAME, name.c_str());
    return TModalDlg::InitDlg(focusId);
  }
  int Ok() override {
    char text[64] = "";
    ::GetDlgItemTextA(hWnd, IDC_BAND_NAME, text, sizeof text);
    name = text;
    return TModalDlg::Ok();
  }

 private:
  // The caller's own string. Ok alone writes it, so a cancelled dialog leaves the old name in
  // place.
  std::string& name;
};

}  // namespace

// ------------------------------------------------------------- Tool bars

TBandDlg::TBandDlg(TWin* parent, TBarWin* barWin, int barOrientation)
    : TPageDlg("BUTBARDLG3", parent), bars(barWin), orientation(barOrientation) {
  // Locations are 0 for top and 2 for bottom, as the radio buttons send them.
  setLocation = [this](int location) {
    if (bars) bars->SetOrientation((unsigned)location);
  };
}

TBandDlg::~TBandDlg() {
  FreeRecords();
  // A location chosen but not applied goes back.
  if (setLocation) setLocation(orientation);
}

void TBandDlg::FreeRecords() {
  for (BandRecord* r : records) delete r;
  records.clear();
}

int TBandDlg::Count() { return list ? list->Count() : 0; }

int TBandDlg::InitDlg(int focusId) {
  list = new TCheckListBox(this, IDC_BAND_LIST, 0);
  for (unsigned i = 0; i < QV_MAX_BANDS; ++i) {
    BandRecord record;
    // Reading stops at the first index without a record, so stored bands must be numbered without
    // gaps.
    if (!ReadBandRecord(i, record)) break;
    records.push_back(new BandRecord(record));
  }
  // Remembered so that WriteRecords can delete the stored records beyond a shorter list.
  openedWith = (int)records.size();
  Fill();
  CheckRadioButton(hWnd, IDC_BAND_TOP, IDC_BAND_BOTTOM, orientation == 2 ? IDC_BAND_BOTTOM : IDC_BAND_TOP);
  return TPageDlg::InitDlg(focusId);
}

void TBandDlg::Fill() {
  list->Clear();
  for (BandRecord* r : records)
    if (r) list->AppendCheck(r->name.c_str(), r->Shown() ? 1 : 0);
  list->SetSel(0);
  UpdateButtons();
}

// The first QV_DEFAULT_BANDS bands are fixed: they can be hidden but neither renamed nor deleted.
// Command repeats the test, as a double click gets there without the buttons.
void TBandDlg::UpdateButtons() {
  int sel = list->GetSel();
  EnableDlgItem(IDC_BAND_ADD, Count() < 99);
  EnableDlgItem(IDC_BAND_RENAME, sel >= QV_DEFAULT_BANDS);
  EnableDlgItem(IDC_BAND_DELETE, sel >= QV_DEFAULT_BANDS);
}

// OK with an empty name counts as a cancel.
int TBandDlg::AskName(std::string& name, int help) {
  TBandNameDlg dlg(this, name);
  return dlg.Run(help) == IDOK && !name.empty();
}

int TBandDlg::Command(int id, unsigned code) {
  // The list doesn't exist before InitDlg; -1 then fails the range tests below.
  int sel = list ? list->GetSel() : -1;
  switch (id) {
    case IDC_BAND_LIST:
      if (code == LBN_SELCHANGE) {
        UpdateButtons();
      } else if (code == TCheckListBox::CheckChanged) {
        // The bar follows the check box at once; the stored flag waits for WriteRecords, which
        // reads the box again.
        if (sel >= 0 && sel < (int)records.size() && bars)
          bars->ApplyBandRecord(records[sel], sel, list->GetCheck(sel) ? 1 : 0);
      } else if (code == LBN_DBLCLK && sel >= QV_DEFAULT_BANDS) {
        return Command(IDC_BAND_RENAME, BN_CLICKED);
      }
      return 1;
    case IDC_BAND_ADD: {
      std::string name;
      if (code != BN_CLICKED || !AskName(name, 4030)) return 1;
      int index = list->AppendCheck(name.c_str(), 1);
      list->SetSel(index);
      BandRecord* record = new BandRecord;
      record->name = name;
      record->flags = QV_BAND_SHOWN;
      record->position = index;
      // The row index doubles as the record index: with five bands the new row is 5 and records
      // grows to six slots, new ones null.
      if ((int)records.size() <= index) records.resize(index + 1, nullptr);
      // Does nothing on a fresh null slot and frees the old record on a used one.
      delete records[index];
      records[index] = record;
      if (bars) bars->ApplyBandRecord(record, index, 1);
      UpdateButtons();
      return 1;
    }
    case IDC_BAND_RENAME: {
      if (code != BN_CLICKED || sel < QV_DEFAULT_BANDS || sel >= (int)records.size()) return 1;
      std::string name = records[sel]->name;
      if (!AskName(name, 4031)) return 1;
      // The row is replaced by a delete and an insert, so its check state has to be fetched first
      // and the selection set again afterwards.
      int checked = list->GetCheck(sel);
      list->Delete(sel);
      list->InsertCheck(name.c_str(), sel, checked);
      list->SetSel(sel);
      records[sel]->name = name;
      return 1;
    }
    case IDC_BAND_DELETE: {
      if (code != BN_CLICKED || sel < QV_DEFAULT_BANDS || sel >= (int)records.size()) return 1;
      char text[160];
      snprintf(text, sizeof text, "Do you really want to delete the selected tool bar \"%s\"?", records[sel]->name.c_str());
      if (MessageBoxA(hWnd, text, "Tellarc - Confirm Tool bar Delete", MB_ICONQUESTION | MB_YESNO) != IDYES) return 1;
      list->Delete(sel);
      DefaultID(IDOK);
      delete records[sel];
      // The bar is told with a null record while the indexes are still the old ones; only then
      // does the erase close the gap and move later bands down.
      records[sel] = nullptr;
      if (bars) bars->ApplyBandRecord(nullptr, sel, 0);
      records.erase(records.begin() + sel);
      // After deleting the last row the new last one is selected: of six rows with 5 selected,
      // five remain and min(5, 4) gives 4.
      list->SetSel(std::min(sel, Count() - 1));
      UpdateButtons();
      return 1;
    }
    case IDC_BAND_DEFAULT: {
      if (code != BN_CLICKED) return 1;
      FreeRecords();
      BarEnvironment env;
      for (BandRecord& r : DefaultBandRecords(env)) records.push_back(new BandRecord(r));
      Fill();
      DefaultID(IDOK);
      if (bars) {
        std::vector<BandRecord> copy;
        // No null test is needed, since the slots have just been filled. The bar gets a copy and
        // the page keeps its own records.
        for (BandRecord* r : records) copy.push_back(*r);
        bars->ReplaceBands(copy);
      }
      return 1;
    }
    case IDC_BAND_TOP:
    case IDC_BAND_BOTTOM:
      if (code == BN_CLICKED && setLocation) setLocation(id == IDC_BAND_BOTTOM ? 2 : 0);
      return 1;
  }
  return TPageDlg::Command(id, code);
}

int TBandDlg::Notify(int id, NMHDR* hdr, long* result) {
  // PSN_RESET is what the property sheet sends when it is cancelled.
  if (hdr && (int)hdr->code == (int)PSN_RESET) Cancelled();
  return TPageDlg::Notify(id, hdr, result);
}

// Stores the bands under their present indexes and deletes the surplus. Opened with seven and left
// with five, it writes 0 to 4 and deletes 5 and 6.
void TBandDlg::WriteRecords() {
  int count = Count();
  for (int i = 0; i < count && i < (int)records.size(); ++i) {
    if (!records[i]) continue;
    records[i]->flags = list->GetCheck(i) ? QV_BAND_SHOWN : 0;
    WriteBandRecord((unsigned)i, *records[i]);
  }
  for (int i = count; i < openedWith; ++i) DeleteBandRecord((unsigned)i);
  // A second Apply then compares with what is stored now, not with the state at opening.
  openedWith = count;
}

int TBandDlg::Apply() {
  if (bars) {
    std::vector<BandRecord> copy;
    // An empty record stands in for a null slot, so that index i in the copy remains band i.
    for (BandRecord* r : records) copy.push_back(r ? *r : BandRecord());
    bars->StoreBandContents(&copy);
    // Just the tools are taken over from the bar, where buttons may have been dragged; names and
    // check marks are the page's own.
    for (size_t i = 0; i < copy.size() && i < records.size(); ++i)
      if (records[i]) records[i]->tools = copy[i].tools;
  }
  WriteRecords();
  // From here on the destructor restores this location instead of the earlier one.
  orientation = DlgButtonChecked(IDC_BAND_BOTTOM) == BST_CHECKED ? 2 : 0;
  return 1;
}

void TBandDlg::Cancelled() {
  // Deleting a user button takes effect at once and renumbers the later ones, so bands that lost
  // it are written even on a cancel. Otherwise the stored bands would go on using the old numbers.
  if (userToolDropped) WriteRecords();
  if (bars) bars->StoreBandContents(nullptr);
}

// The :: selects the free function of the same name, which takes the tool out of one band's list;
// the member would hide it.
void TBandDlg::DropUserTool(int tool) {
  for (BandRecord* r : records)
    if (r && ::DropUserTool(r->tools, tool)) userToolDropped = 1;
}

// A new user button is put on bands 3 and 4. If 4 is shown the button can be seen already; if
// neither is, band 3 is checked and applied to the bar here.
void TBandDlg::UserToolAdded() {
  if (!list || Count() <= 4 || list->GetCheck(4)) return;
  if (!list->GetCheck(3)) {
    list->SetCheck(3, 1);
    InvalidateRect(list->Handle(), nullptr, TRUE);
    if (bars && records.size() > 3) bars->ApplyBandRecord(records[3], 3, 1);
  }
}

// --------------------------------------------------------------- Buttons

std::function<int(TWin*, int)> TListButDlg::RunUserButton = RunUserButtonDlg;
// Held in a replaceable function object, so DeleteUserButton can also run without the box.
std::function<int(HWND)> TListButDlg::AskDelete = [](HWND owner) {
  return MessageBoxA(owner, "Do you want to delete this button?", "Delete user button", MB_ICONQUESTION | MB_YESNO);
};
// The page the drag hook works for, as a hook procedure receives no object. InitDlg sets it and
// the destructor clears it.
TListButDlg* TListButDlg::Active = nullptr;
// Static, so that the sort order outlives the page and applies again at its next opening; -1 means
// unsorted.
int TButtonListView::SortColumn = -1;
int TButtonListView::SortAscending = 1;

TListButDlg::TListButDlg(TWin* parent, TBarWin* barWin, TBandDlg* bandDlg, int select)
    : TPageDlg("BUTBARDLG4", parent), bars(barWin), bandPage(bandDlg), selectUser(select) {
}

TListButDlg::~TListButDlg() {
  // Takes the hook and customise mode down even if the page goes without having been deactivated.
  if (customising) Activate(0);
  if (Active == this) Active = nullptr;
  if (images) ImageList_Destroy(images);
  for (HBITMAP b : bitmaps) DeleteObject(b);
}

namespace {

// A 20 x 18 picture on the face colour; the caller deletes it.
HBITMAP NewFacePicture(HDC& memory, HGDIOBJ& old, COLORREF fill) {
  HDC screen = GetDC(nullptr);
  // Made for the screen, not for the memory DC: a new memory DC holds a monochrome bitmap, and a
  // match for it would be monochrome too.
  HBITMAP b = CreateCompatibleBitmap(screen, QV_PICTURE_WIDTH, QV_PICTURE_HEIGHT);
  memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  old = SelectObject(memory, b);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT r = {0, 0, QV_PICTURE_WIDTH, QV_PICTURE_HEIGHT};
  FillRect(memory, &r, brush);
  DeleteObject(brush);
  // The bitmap is still selected into memory so that the caller can draw on it; EndPicture has to
  // follow before it is used elsewhere.
  return b;
}

void EndPicture(HDC memory, HGDIOBJ old) {
  SelectObject(memory, old);
  DeleteDC(memory);
}

}  // namespace

// The face holds a mask at ax and the picture at xx. The AND clears the pixels where the mask is
// black and keeps the background where it is white; the XOR then puts in the colours. Built-in
// tools use 0 and the picture width, plug-in buttons 1 and 21.
HBITMAP TListButDlg::ListPicture(HBITMAP face, int ax, int xx, bool) {
  HDC memory;
  HGDIOBJ old;
  HBITMAP b = NewFacePicture(memory, old, GetSysColor(COLOR_BTNFACE));
  if (face) {
    HDC source = CreateCompatibleDC(memory);
    HGDIOBJ oldSource = SelectObject(source, face);
    BitBlt(memory, 0, 0, QV_PICTURE_WIDTH, QV_PICTURE_HEIGHT, source, ax, 0, SRCAND);
    BitBlt(memory, 0, 0, QV_PICTURE_WIDTH, QV_PICTURE_HEIGHT, source, xx, 0, SRCINVERT);
    SelectObject(source, oldSource);
    DeleteDC(source);
  }
  EndPicture(memory, old);
  return b;
}

int TListButDlg::UserImage(int n) {
  UserButtonRecord record;
  HBITMAP picture = LoadUserButtonRecord(n, record) ? LoadUserButtonPicture(n, record) : nullptr;
  // A button without a record or picture gets a blank one, so that its row still has an image of
  // its own.
  if (!picture) {
    HDC memory;
    HGDIOBJ old;
    picture = NewFacePicture(memory, old, GetSysColor(COLOR_WINDOW));
    EndPicture(memory, old);
  }
  bitmaps.push_back(picture);
  // Adds a new image at each call, also for a modified button, whose earlier image stays in the
  // list until the page goes.
  return ImageList_Add(images, picture, nullptr);
}

void TListButDlg::FillImages() {
  images = ImageList_Create(QV_PICTURE_WIDTH, QV_PICTURE_HEIGHT, ILC_COLORDDB, 175, 16);
  // The separator: an etched line on the face.
  HDC memory;
  HGDIOBJ old;
  HBITMAP sep = NewFacePicture(memory, old, GetSysColor(COLOR_BTNFACE));
  for (int y = 1; y <= 16; ++y) {
    SetPixel(memory, 9, y, GetSysColor(COLOR_BTNSHADOW));
    SetPixel(memory, 10, y, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  EndPicture(memory, old);
  bitmaps.push_back(sep);
  // This becomes image 0. The order of adding here has to match the counting in FillRows:
  // separator, built-in tools, plug-in buttons.
  ImageList_Add(images, sep, nullptr);
  // The built-in tools by their face bitmaps; 386, 388 and 390 have none
  // and show the plain face.
  for (int tool = QV_FIRST_TOOL; tool <= QV_LAST_TOOL; tool += 2) {
    HBITMAP face = LoadBitmapA(hInstance, MAKEINTRESOURCEA(tool));
    HBITMAP b = ListPicture(face, 0, QV_PICTURE_WIDTH, false);
    if (face) DeleteObject(face);
    bitmaps.push_back(b);
    ImageList_Add(images, b, nullptr);
  }
  firstPluginImage = ImageList_GetImageCount(images);
  for (const PluginButton* p = FirstPluginButton(); p; p = NextPluginButton()) {
    HBITMAP b = ListPicture(p->bitmap, 1, 21, true);
    bitmaps.push_back(b);
    ImageList_Add(images, b, nullptr);
  }
}

int TListButDlg::AddRow(int tool, const std::string& name, int image) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = view->GetItemCount();
  item.pszText = (char*)name.c_str();
  // The tool number is the row's identity, because sorting changes row positions.
  item.lParam = tool;
  item.iImage = image;
  int row = view->Insert(&item);
  // RowText reads the tool number back from the row, so the row must be inserted before its other
  // columns are filled.
  for (int c = 1; c < 4; ++c) view->SetItemText(row, c, RowText(row, c).c_str());
  return row;
}

int TListButDlg::Rows() { return view ? view->GetItemCount() : 0; }

// Returns -1 when no row has the tool or the list isn't there yet.
int TListButDlg::RowOf(int tool) {
  LVFINDINFOA find = {};
  find.flags = LVFI_PARAM;
  find.lParam = tool;
  return view ? view->FindItem(-1, &find) : -1;
}

// Works out a cell from the tool number, testing the special number ranges first; what is left is
// a built-in tool. Column 0 is read from the row itself, as names are not derived here.
std::string TListButDlg::RowText(int row, int column) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!view->GetItem(&item)) return "";
  int tool = (int)item.lParam;
  if (column == 0) {
    char text[260] = "";
    view->GetItemText(row, 0, text, sizeof text);
    return text;
  }
  if (column == 1) return tool == QV_TOOL_SEPARATOR ? "" : CategoryName(ToolCategory(tool));
  if (IsUserTool(tool)) {
    UserButtonRecord record;
    if (!LoadUserButtonRecord(tool - QV_FIRST_USER_TOOL, record)) return "";
    if (column == 2) return FKeyText(record.HotKey ? record.HotKey : 0, nullptr);
    return record.Command;
  }
  if (IsPluginTool(tool)) {
    const PluginButton* p = FindPluginButton((DWORD)tool);
    return column == 3 && p && p->prompt ? p->prompt : "";
  }
  if (IsShareTool(tool)) {
    if (column != 3) return "";
    char text[320];
    char name[260] = "";
    view->GetItemText(row, 0, name, sizeof name);
    snprintf(text, sizeof text, "Share channel with %s", name);
    return text;
  }
  if (tool == QV_TOOL_SEPARATOR) return "";
  if (column == 2) {
    const BuiltinTool* b = FindBuiltinTool(tool);
    return b && b->key ? ListKeyText(b->key) : "";
  }
  char prompt[512] = "";
  LoadStringA(hInstance, (UINT)tool, prompt, sizeof prompt);
  return ButtonActionText(prompt);
}

void TListButDlg::FillRows() {
  AddRow(QV_TOOL_SEPARATOR, "Separator", 0);
  int image = 1;
  for (int tool = QV_FIRST_TOOL; tool <= QV_LAST_TOOL; tool += 2, ++image) {
    char name[128] = "";
    // Built-in tools step by 2 because the string under the tool's number is its prompt and the
    // next one its name: tool 388 has its name in string 389. Without such a string the short name
    // is used.
    if (!LoadStringA(hInstance, (UINT)tool + 1, name, sizeof name)) lstrcpynA(name, BuiltinToolShortName(tool), sizeof name);
    AddRow(tool, name, image);
  }
  image = firstPluginImage;
  // An entry with id 0 gets no row, yet image moves on, because FillImages added a picture for it
  // as well.
  for (const PluginButton* p = FirstPluginButton(); p; p = NextPluginButton(), ++image)
    if (p->id) AddRow((int)p->id, p->text ? p->text : "", image);
  BarEnvironment* env = bars ? bars->Environment() : nullptr;
  for (int i = 0; env && i < 10; ++i) {
    HBITMAP picture = env->ShareToolPicture(i, 0);
    // The first share tool without a picture ends the list. These pictures are added here, so the
    // row takes the index ImageList_Add returns.
    if (!picture) break;
    bitmaps.push_back(picture);
    AddRow(QV_FIRST_SHARE_TOOL + i, env->ShareToolName(i), ImageList_Add(images, picture, nullptr));
  }
  userCount = 0;
  UserButtonRecord record;
  // Ends at the first missing record, which is why user buttons must be numbered without gaps;
  // userCount is then also the next free number.
  while (userCount < QV_MAX_USER_BUTTONS && LoadUserButtonRecord(userCount, record)) {
    AddRow(QV_FIRST_USER_TOOL + userCount, record.name, UserImage(userCount));
    ++userCount;
  }
}

int TListButDlg::InitDlg(int focusId) {
  view = new TButtonListView(this, IDC_BUT_LIST);
  ListView_SetExtendedListViewStyle(view->Handle(), LVS_EX_FULLROWSELECT);
  const char* titles[] = {"Button", "Category", "Hot key", "Action"};
  for (int c = 0; c < 4; ++c) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = (char*)titles[c];
    column.cx = 80;
    view->InsertColumn(c, &column);
  }
  // Has to come before FillRows, which needs firstPluginImage and adds further pictures to the
  // same list.
  FillImages();
  view->SetImageList(images, LVSIL_SMALL);
  FillRows();
  if (TButtonListView::SortColumn >= 0) {
    view->Sort(TButtonListView::SortColumn);
  }
  view->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
  HDC dc = GetDC(view->Handle());
  SIZE extent = {};
  GetTextExtentPoint32A(dc, "Category", 8, &extent);
  ReleaseDC(view->Handle(), dc);
  view->SetColumnWidth(1, extent.cx + 20);
  view->SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
  view->SetColumnWidth(3, 400);
  // selectUser is a tool number, not a button index; a smaller value selects nothing.
  if (selectUser >= QV_FIRST_USER_TOOL) SelectTool(selectUser);
  EnableDlgItem(IDC_BUT_ADD, userCount < QV_MAX_USER_BUTTONS);
  Active = this;
  return TPageDlg::InitDlg(focusId);
}

// Returns 0 when no row is selected, the value that Draggable and Explain refuse.
int TListButDlg::SelectedTool() {
  int row = view ? view->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0) return 0;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  view->GetItem(&item);
  return (int)item.lParam;
}

void TListButDlg::SelectTool(int tool) {
  int row = RowOf(tool);
  if (row < 0) return;
  view->FocusItem(row);
  view->EnsureVisible(row, 0);
}

// A user button without a picture can't be dragged; AddUserButton likewise keeps such a button off
// the bands.
bool TListButDlg::Draggable(int tool) {
  if (tool == 0) return false;
  if (!IsUserTool(tool)) return true;
  UserButtonRecord record;
  return LoadUserButtonRecord(tool - QV_FIRST_USER_TOOL, record) && HasPicture(record);
}

void TListButDlg::Activate(int on) {
  // Makes repeated calls harmless: deactivation, reset, Apply and the destructor may each switch
  // the mode off.
  if (on == customising) return;
  customising = on;
  if (bars) bars->SetCustomize(on);
  if (on) {
    // The hook needs the whole sheet, not just this page, to tell clicks on the dialog from clicks
    // on the bar.
    HWND sheet = ::GetParent(hWnd);
    InstallBarDragHook(sheet ? sheet : hWnd);
  } else {
    RemoveBarDragHook();
  }
}

int TListButDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (hdr) {
    switch ((int)hdr->code) {
      case (int)PSN_SETACTIVE: Activate(1); break;
      case (int)PSN_KILLACTIVE:
      case (int)PSN_RESET: Activate(0); break;
      case (int)LVN_COLUMNCLICK:
        if (view && hdr->hwndFrom == view->Handle()) {
          view->ColumnClick((NMLISTVIEW*)hdr);
          // Copied to the statics, from which the next list view takes its order.
          TButtonListView::SortColumn = view->GetSortColumn();
          TButtonListView::SortAscending = view->IsAscending();
          return 1;
        }
        break;
    }
  }
  return TPageDlg::Notify(id, hdr, result);
}

int TListButDlg::Apply() {
  Activate(0);
  return 1;
}

int TListButDlg::Command(int id, unsigned code) {
  if (code != BN_CLICKED) return TPageDlg::Command(id, code);
  switch (id) {
    case IDC_BUT_ADD: AddUserButton(); return 1;
    case IDC_BUT_MODIFY: ModifyUserButton(); return 1;
    case IDC_BUT_DELETE: DeleteUserButton(); return 1;
    case IDC_BUT_EXPLAIN: Explain(); return 1;
  }
  return TPageDlg::Command(id, code);
}

int TListButDlg::AddUserButton() {
  if (userCount >= QV_MAX_USER_BUTTONS) return -1;
  // -1 asks for a new button; a negative result means that none was made.
  int n = RunUserButton(this, -1);
  if (n < 0) return -1;
  UserButtonRecord record;
  LoadUserButtonRecord(n, record);
  int tool = QV_FIRST_USER_TOOL + n;
  AddRow(tool, record.name, UserImage(n));
  SelectTool(tool);
  ++userCount;
  EnableDlgItem(IDC_BUT_ADD, userCount < QV_MAX_USER_BUTTONS);
  // Without a picture there is nothing to show on a band, so the button appears in the list alone.
  if (bars && HasPicture(record)) {
    bars->SetBandButton(3, tool);
    bars->SetBandButton(4, tool);
  }
  if (bandPage) bandPage->UserToolAdded();
  BuildUserButtonIndex();
  return n;
}

int TListButDlg::ModifyUserButton() {
  int tool = SelectedTool();
  if (!IsUserTool(tool)) return -1;
  int n = tool - QV_FIRST_USER_TOOL;
  UserButtonRecord before;
  // Has to be found out before the dialog runs, because the dialog replaces the stored record.
  bool had = LoadUserButtonRecord(n, before) && HasPicture(before);
  if (RunUserButton(this, n) < 0) return -1;
  UserButtonRecord record;
  LoadUserButtonRecord(n, record);
  int row = RowOf(tool);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = row;
  item.pszText = record.name;
  item.iImage = UserImage(n);
  view->SetItem(&item);
  for (int c = 1; c < 4; ++c) view->SetItemText(row, c, RowText(row, c).c_str());
  if (bars) {
    // A button that had a picture, or has none now, is just refreshed. One that has gained its
    // first picture was not on the bands yet, so it is placed on 3 and 4 like a new one.
    if (had || !HasPicture(record)) {
      bars->RefreshUserButton(tool, 3);
    } else {
      bars->SetBandButton(3, tool);
      bars->SetBandButton(4, tool);
    }
  }
  BuildUserButtonIndex();
  DefaultID(IDOK);
  return n;
}

int TListButDlg::DeleteUserButton() {
  int tool = SelectedTool();
  if (!IsUserTool(tool) || AskDelete(hWnd) != IDYES) return 0;
  int n = tool - QV_FIRST_USER_TOOL;
  // The bar and the band page drop the tool while its number still means this button; after the
  // record is removed the number belongs to the next one.
  if (bars) bars->UserButtonDeleted(tool);
  if (bandPage) bandPage->DropUserTool(tool);
  RemoveUserButtonRecord(n);
  int row = RowOf(tool);
  view->Delete(row);
  // Moves the later buttons down by one to match the stored records: of five with button 1
  // deleted, 2, 3 and 4 become 1, 2 and 3. The loop must go upwards, so that t - 1 is already free
  // and RowOf never meets two rows with one number. It also needs the old userCount, which is
  // reduced afterwards.
  for (int t = tool + 1; t < QV_FIRST_USER_TOOL + userCount; ++t) {
    int r = RowOf(t);
    if (r < 0) continue;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = r;
    item.lParam = t - 1;
    view->SetItem(&item);
  }
  --userCount;
  EnableDlgItem(IDC_BUT_ADD, 1);
  // When the last row was deleted, the focus goes to the new last one.
  view->FocusItem(std::min(row, view->GetItemCount() - 1));
  BuildUserButtonIndex();
  DefaultID(IDOK);
  return 1;
}

void TListButDlg::Explain() {
  int tool = SelectedTool();
  if (!tool) return;
  // For other tools the tool number itself serves as the help context.
  int context = IsUserTool(tool) ? QV_HELP_USER_BUTTON : IsShareTool(tool) ? QV_HELP_SHARE_BUTTON
                : tool == 382 ? QV_HELP_TOPICS_BUTTON : tool;
  Help(context, HELP_CONTEXT);
}

// ------------------------------------------------------------ list view

TButtonListView::TButtonListView(TListButDlg* owner, int id)
    : TPxListView(owner, id, 0), page(owner) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  moveCursor = LoadCursorA(instance, "BUTMOVECUR");
  deleteCursor = LoadCursorA(instance, "BUTDELCUR");
  copyCursor = LoadCursorA(instance, "BUTCOPYCUR");
  // Without the program's cursors the system's stand in.
  if (!moveCursor) moveCursor = ::LoadCursorA(nullptr, IDC_SIZEALL);
  if (!deleteCursor) deleteCursor = ::LoadCursorA(nullptr, IDC_NO);
  if (!copyCursor) copyCursor = ::LoadCursorA(nullptr, IDC_UPARROW);
  // Taken over before the rows exist, so that the sort in InitDlg starts with the remembered
  // column and direction.
  if (SortColumn >= 0) {
    sortColumn = SortColumn;
    ascending = SortAscending;
  }
}

TButtonListView::~TButtonListView() {}

// a and b are tool numbers from the rows' item data, not row indexes, so the rows are looked up
// first. Texts are compared without regard to case.
int TButtonListView::Compare(long a, long b, int column) {
  if (column <= 0) {
    char ta[260] = "", tb[260] = "";
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = a;
    GetItemText(FindItem(-1, &find), 0, ta, sizeof ta);
    find.lParam = b;
    GetItemText(FindItem(-1, &find), 0, tb, sizeof tb);
    return lstrcmpiA(ta, tb);
  }
  std::string sa = page->RowText(page->RowOf((int)a), column), sb = page->RowText(page->RowOf((int)b), column);
  return lstrcmpiA(sa.c_str(), sb.c_str());
}

// Mouse passes phase 3 when a drag from the list starts, 0 while it moves, 1 to drop a copy and 2
// to drop a moved button. A result of 0, also given without a bar, shows the delete cursor.
int TButtonListView::Track(TPoint screen, int phase) {
  TBarWin* bars = page->Bars();
  int r = bars ? bars->TrackDrop(tool, screen.x, screen.y, phase) : 0;
  SetCursor(r == 0 ? deleteCursor : copyMode ? copyCursor : moveCursor);
  return r;
}

// Called by the drag hook for a button pressed on the bar. The capture sends the following moves
// and the release to this list, although the pointer is elsewhere; copyMode 0 makes the release a
// move.
void TButtonListView::StartMoveDrag(int dragged) {
  tool = dragged;
  copyMode = 0;
  state = Dragging;
  SetCapture(hWnd);
}

int TButtonListView::Mouse(unsigned message, TPoint p, unsigned keys) {
  POINT screen = {p.x, p.y};
  ClientToScreen(hWnd, &screen);
  TPoint s(screen.x, screen.y);
  switch (message) {
    case WM_LBUTTONDOWN: {
      // The base class goes first because it changes the selection that is read next.
      int r = TPxListView::Mouse(message, p, keys);
      int selected = page->SelectedTool();
      if (page->Draggable(selected)) {
        tool = selected;
        copyMode = 1;
        // A press only arms the drag; it starts with the first move while the button is held, so a
        // plain click just selects.
        state = Armed;
      }
      return r;
    }
    case WM_MOUSEMOVE:
      if (state == Armed && (keys & MK_LBUTTON)) {
        SetCapture(hWnd);
        state = Dragging;
        Track(s, 3);
        return 1;
      }
      if (state == Dragging) {
        Track(s, 0);
        return 1;
      }
      break;
    case WM_LBUTTONUP:
      if (state == Dragging) {
        ReleaseCapture();
        state = Idle;
        Track(s, copyMode ? 1 : 2);
        return 1;
      }
      state = Idle;
      break;
    case WM_LBUTTONDBLCLK:
      if (state == Idle && IsUserTool(page->SelectedTool())) {
        // Posted, not called, so that the dialog opens after the double click has been dealt with.
        PostMessageA(page->Handle(), WM_COMMAND, MAKEWPARAM(IDC_BUT_MODIFY, BN_CLICKED), 0);
        return 1;
      }
      break;
  }
  return TPxListView::Mouse(message, p, keys);
}

int TButtonListView::Other(TMsg&) { return 0; }

// ------------------------------------------------------------ drag hook

namespace {

HHOOK DragHook = nullptr;
HWND DragSheet = nullptr;

}  // namespace

// Turns a press on a bar button outside the sheet into a move drag. It looks at non-client presses
// and needs an active page with a bar and a list.
LRESULT CALLBACK BarDragHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == WM_NCLBUTTONDOWN && TListButDlg::Active) {
    const MOUSEHOOKSTRUCT* info = (const MOUSEHOOKSTRUCT*)lParam;
    // Stays empty without a sheet; PtInRect then matches no point and no click is ruled out.
    RECT sheet = {};
    if (DragSheet) GetWindowRect(DragSheet, &sheet);
    TListButDlg* page = TListButDlg::Active;
    if (!PtInRect(&sheet, info->pt) && page->Bars() && page->ListView()) {
      int tool = page->Bars()->HitTestButton(info->pt.x, info->pt.y);
      if (tool) {
        page->ListView()->StartMoveDrag(tool);
        // A nonzero result keeps the press from reaching the window under the pointer.
        return 1;
      }
    }
  }
  return CallNextHookEx(DragHook, code, wParam, lParam);
}

// A second call only changes the sheet, so there is never more than one hook. The result tells
// whether a hook is in place.
bool InstallBarDragHook(HWND sheet) {
  DragSheet = sheet;
  if (!DragHook) DragHook = SetWindowsHookExA(WH_MOUSE, BarDragHookProc, nullptr, GetCurrentThreadId());
  return DragHook != nullptr;
}

void RemoveBarDragHook() {
  if (DragHook) UnhookWindowsHookEx(DragHook);
  DragHook = nullptr;
  DragSheet = nullptr;
}

bool BarDragHookInstalled() { return DragHook != nullptr; }

// The band page is made first because the button page keeps a pointer to it and calls it when user
// buttons change, so it must live as long as those calls can come. Both result pointers may be
// null.
void AddButtonBarPages(TPageSheet* sheet, TWin* parent, TBarWin* bars, int orientation, int selectUser,
                       TBandDlg** bandPage, TListButDlg** buttonPage) {
  TBandDlg* bands = new TBandDlg(parent, bars, orientation);
  sheet->AddPage(bands, "Tool bars", "Add/delete tool bars");
  TListButDlg* buttons = new TListButDlg(parent, bars, bands, selectUser);
  sheet->AddPage(buttons, "Buttons", "Customize tool bar");
  if (bandPage) *bandPage = bands;
  if (buttonPage) *buttonPage = buttons;
}
