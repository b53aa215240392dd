// The phone book: sheet, pages, editing dialogs and the separate file.
#include "framephonebook.h"

#include <stdio.h>
#include <string.h>

#include "cmdargs.h"
#include "iowin.h"
#include "macrodlgs.h"
#include "macrofile.h"
#include "macrorunner.h"
#include "msgdlg.h"
#include "pxtrace.h"
#include "quiskwin.h"

// Shows the phone book as a sheet of four pages, lets its lists be edited, and carries out the
// user's choice. The sheet reads each list from the current property list, and its pages pass
// their control messages up to it. A chosen button leaves an action and a text in the sheet
// object, which the frame's phone book acts on after the sheet has closed. Editing happens in a
// separate dialog that keeps the entries as list box items and writes them back on OK, after which
// the sheet reads that list again. The last page shown is shared by all sheets, so the next one
// can open there.
int TPhBkDlg::lastPage = 0;

// The separately loaded phone book wins over the desktop's list. Callers ask again at each use, so
// they follow a book that is unloaded.
TPropList* PhoneBookProps() { return PhoneBookList ? PhoneBookList : DesktopList; }

// ------------------------------------------------------------ items

TPhoneItem::TPhoneItem(int which, const TPhoneEntry& entry, int showNumber)
    : TListItem(entry.name.c_str()), which(which), entry(entry), showNumber(showNumber) {}

// Only a command falls back to its text when it has no name; a nameless number or macro gives an
// empty label.
std::string TPhoneItem::Label() const {
  if (entry.separator) return "";
  if (which == PhoneCommands && entry.name.empty()) return entry.text;
  return entry.name;
}

void TPhoneItem::Draw(TDC& dc, TRect& rect, int selected) {
  HDC hdc = dc.GetHandle();
  if (entry.separator) {
    // A sunken double line across the middle.
    const int y = (rect.top + rect.bottom) / 2 - 1;
    // Four lines of one pixel, from dark to light going down. In a row from 0 to 16, y is 7 and
    // the lines lie at 6, 7, 8 and 9.
    const int colours[4] = {COLOR_BTNSHADOW, COLOR_WINDOWFRAME, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT};
    for (int i = 0; i < 4; ++i) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colours[i]));
      HGDIOBJ old = SelectObject(hdc, pen);
      MoveToEx(hdc, rect.left + 2, y - 1 + i, nullptr);
      LineTo(hdc, rect.right - 2, y - 1 + i);
      // A pen can't be deleted while it is selected into a device context, so the old one goes
      // back first.
      SelectObject(hdc, old);
      DeleteObject(pen);
    }
    return;
  }
  SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(hdc, TRANSPARENT);
  int x = rect.left + 2;
  if (which == PhoneNumbers && showNumber) {
    TextOutA(hdc, x, rect.top, entry.text.c_str(), (int)entry.text.size());
    SIZE width;
    // The column is as wide as fourteen digits, whatever the number's own length, so that the
    // names line up.
    GetTextExtentPoint32A(hdc, "12345678901234", 14, &width);
    x += width.cx + 2;
  }
  std::string label = Label();
  TextOutA(hdc, x, rect.top, label.c_str(), (int)label.size());
}

// Any list other than the numbers and the commands gets a macro item, which is told which list it
// belongs to.
TPhoneItem* NewPhoneItem(int which, const TPhoneEntry& entry, int showNumber) {
  if (which == PhoneNumbers) return new TNumberItem(entry, showNumber);
  if (which == PhoneCommands) return new TCmdItem(entry);
  return new TMacroItem(which, entry);
}

// ------------------------------------------------------------ editing dialogs

namespace {

// A zero stands for a control that this kind of list does not have; the code tests for it before
// using such an id.
const TModifyListDlg::TIds NumberIds = {"PBEDDIALDLG", "Tellarc - Modify number list", 4042, 1312, 1316, 1317, 1313,
                                        1314, 1315, 0, 0, 1318, PhoneNumberMax};
const TModifyListDlg::TIds MacroIdsA = {"PBEDMACDLG", "Tellarc - Modify macro list", 4043, 1320, 1325, 1324, 1321,
                                        1322, 1323, 1326, 0, 0, PhonePathMax};
// Both macro lists share one template and its control ids.
const TModifyListDlg::TIds MacroIdsB = {"PBEDMACDLG", "Tellarc - Modify macro list", 4044, 1320, 1325, 1324, 1321,
                                        1322, 1323, 1326, 0, 0, PhonePathMax};
const TModifyListDlg::TIds CommandIds = {"PBEDCMDDLG", "Tellarc - Modify command list", 4045, 1328, 1333, 1332, 1329,
                                         1330, 1331, 0, 1334, 0, PhoneCommandMax};

// Keeps only the characters a number may hold; true when one went.
bool FilterNumberField(HWND edit) {
  char text[64] = "";
  GetWindowTextA(edit, text, sizeof text);
  std::string kept;
  for (const char* p = text; *p; ++p)
    if (IsPhoneNumberChar(*p)) kept += *p;
  // Stopping here when nothing was dropped also ends the recursion: setting the text below raises
  // EN_CHANGE again, and that second pass finds nothing to remove.
  if (kept == text) return false;
  SetWindowTextA(edit, kept.c_str());
  // Setting the text moves the caret to the start, so it is put back at the end for further
  // typing.
  SendMessageA(edit, EM_SETSEL, kept.size(), kept.size());
  MessageBeep(MB_OK);
  return true;
}

}  // namespace

const TModifyListDlg::TIds& TModifyListDlg::IdsOf(int which) {
  switch (which) {
    case PhoneNumbers: return NumberIds;
    case PhoneMacrosA: return MacroIdsA;
    case PhoneMacrosB: return MacroIdsB;
    default: return CommandIds;
  }
}

// Feeds the list box with the stored entries. The cursor set by FirstItem and NextItem decides
// which entry the two getters read.
class TModifyListDlg::TData final : public TXListData {
 public:
  // The base gets the address of selection before that member is initialised, so the dialog sets
  // the wanted row only after construction.
  TData(int which, std::vector<TPhoneEntry> stored, int deleteId)
      : TXListData(&selection, TXListBox::KeepClosing, 0, deleteId), which(which), entries(std::move(stored)) {
    // One empty entry follows the stored ones as the closing row. It is no real entry, which is
    // why the dialog counts its rows as Count() - 1.
    entries.push_back(TPhoneEntry());
  }
  int FirstItem() override {
    at = 0;
    return !entries.empty();
  }
  int NextItem() override { return ++at < (int)entries.size(); }
  void GetItemText(char* text, int size) override { lstrcpynA(text, entries[at].name.c_str(), size); }
  // Each call makes a new item holding its own copy of the entry; later edits change that copy and
  // not this vector.
  unsigned long GetItemData() override { return (unsigned long)NewPhoneItem(which, entries[at], 1); }
  int selection = 0;
  int at = 0;
  int which;
  std::vector<TPhoneEntry> entries;
};

TModifyListDlg::TModifyListDlg(TWin* parent, int which, int select, TPropList* props)
    : TModalDlg(IdsOf(which).templ, parent, map),
      which(which),
      ids(IdsOf(which)),
      props(props),
      data(new TData(which, ReadPhoneList(props, which), IdsOf(which).remove)) {
  // The closing row may be selected too: with three stored entries, 0 to 3 are accepted, while -1
  // or 4 becomes 0.
  data->selection = select >= 0 && select < (int)data->entries.size() ? select : 0;
  // The base constructor received the address of this map while it was still empty, so it has to
  // be filled before the dialog opens. The extra place in the list is for the closing row.
  map[0] = {ids.list, data, PhoneListMax + 1, &TXListBox::New, nullptr};
  map[1] = {ids.text, nullptr, 0, &TEnterField::New, nullptr};
  map[2] = {ids.name, nullptr, 0, &TEnterField::New, nullptr};
  map[3] = {0, nullptr, 0, nullptr, nullptr};
}

TModifyListDlg::~TModifyListDlg() { delete data; }

// Null until the dialog has its window, so callers have to test the result.
TXListBox* TModifyListDlg::List() const {
  return hWnd ? dynamic_cast<TXListBox*>(TWin::GetWin(GetDlgItem(hWnd, ids.list))) : nullptr;
}

TPhoneItem* TModifyListDlg::Selected() const {
  TXListBox* list = List();
  const int index = list ? list->GetSel() : -1;
  // The closing row counts as no selection: with three entries Count() is 4, and index 3 gives
  // null.
  if (!list || index < 0 || index >= list->Count() - 1) return nullptr;
  return dynamic_cast<TPhoneItem*>(list->GetItemData(index));
}

// Collects the entries in the order of the rows, without the closing one. The result is empty when
// there is no list box.
std::vector<TPhoneEntry> TModifyListDlg::Entries() const {
  std::vector<TPhoneEntry> entries;
  TXListBox* list = List();
  for (int i = 0; list && i < list->Count() - 1; ++i)
    if (TPhoneItem* item = dynamic_cast<TPhoneItem*>(list->GetItemData(i))) entries.push_back(item->entry);
  return entries;
}

int TModifyListDlg::InitDlg(int focusId) {
  DlgHelpId(ids.help);
  // Filling the fields raises change notices; while this flag is set, Command does not write them
  // into an entry.
  loading = 1;
  int result = TModalDlg::InitDlg(focusId);
  SetWindowTextA(hWnd, ids.title);
  SendDlgItemMsg(ids.text, EM_LIMITTEXT, ids.textMax);
  SendDlgItemMsg(ids.name, EM_LIMITTEXT, PhoneNameMax);
  if (ids.areaCode) {
    // Nineteen characters fit easily into the buffer that Ok reads the area code back into.
    SendDlgItemMsg(ids.areaCode, EM_LIMITTEXT, 19);
    SetDlgItemTextA(ids.areaCode, GetPhoneAreaCode(props).c_str());
  }
  if (TXListBox* list = List()) {
    list->SetSel(data->selection < list->Count() ? data->selection : 0);
    Load(list->GetSel());
  }
  loading = 0;
  return result;
}

// Shows the list's selected row in the fields. For the closing row the fields are emptied and
// disabled.
void TModifyListDlg::Load(int) {
  TPhoneItem* item = Selected();
  // Without the flag, setting the fields would count as typing and be written back into the item
  // just being shown.
  loading = 1;
  SetDlgItemTextA(ids.text, item ? item->entry.text.c_str() : "");
  SetDlgItemTextA(ids.name, item ? item->entry.name.c_str() : "");
  if (ids.autoConnect) ::CheckDlgButton(hWnd, ids.autoConnect, item && item->entry.autoConnect ? BST_CHECKED : 0);
  loading = 0;
  // A separator has nothing to edit, so its fields are disabled as well.
  const int editable = item && !item->entry.separator;
  for (int id : {ids.text, ids.name, ids.browse, ids.autoConnect})
    if (id) EnableDlgItem(id, editable);
}

void TModifyListDlg::Add(const TPhoneEntry& entry) {
  TXListBox* list = List();
  // The closing row is left out of the count, so a full list holds PhoneListMax real entries.
  if (!list || list->Count() - 1 >= PhoneListMax) {
    MessageBeep(MB_OK);
    return;
  }
  // The new entry takes the closing row's index and pushes that row down. With Count() at 4 it
  // goes in at 3, and the closing row becomes 4.
  const int at = list->Count() - 1;
  list->Insert(entry.name.c_str(), at);
  list->SetItemData(at, NewPhoneItem(which, entry, 1));
  list->SetSel(at);
  Load(at);
}

void TModifyListDlg::Browse() {
  TPhoneItem* item = Selected();
  if (!item || item->entry.separator) return;
  char path[MAX_PATH] = "";
  lstrcpynA(path, item->entry.text.c_str(), sizeof path);
  char folder[MAX_PATH] = "";
  if (QuiskFrame) QuiskFrame->GetDefaultDirectory(8, folder);
  if (!ShowRunMacroDlg(this, path, "Tellarc - Select macro", "OK", 4041, folder)) return;
  std::string chosen = path;
  // A path with a blank is put in quotes, as long as the result has at most 258 characters.
  if (chosen.find(' ') != std::string::npos && chosen.size() + 2 < 259) chosen = "\"" + chosen + "\"";
  // Nothing is stored here directly: the change notice of the field makes Command copy the text
  // into the selected item.
  SetDlgItemTextA(ids.text, chosen.c_str());
  TLoadedMacro macro;
  // The file is loaded by the unquoted path. The title is cut by hand because the field's text
  // limit holds for typing only, not for text set by the program.
  if (LoadMacroFile(path, macro) == MacroLoadOk)
    SetDlgItemTextA(ids.name, macro.title.substr(0, PhoneNameMax).c_str());
  else
    ShowMsgDlg("COMMERRDLG", hWnd, 4023, "Tellarc - Message", IDOK, "%s",
               "Incorrect macro file. Recompile the macro source.");
}

// Enter in the text field goes on to the name; Enter in the name goes on to the next row, so a
// whole list can be typed without the mouse.
void TModifyListDlg::EnterIn(int id) {
  if (id == ids.text) {
    SendMessageA(hWnd, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(hWnd, ids.name), TRUE);
    return;
  }
  TXListBox* list = List();
  if (id != ids.name || !list) return;
  // The next row may be the closing one. Load then disables the fields, and the focus falls to the
  // list.
  const int next = list->GetSel() + 1;
  if (next < list->Count()) {
    list->SetSel(next);
    Load(next);
  }
  // On to the next entry's first field; the list when it has none to edit.
  HWND field = GetDlgItem(hWnd, ids.text);
  SendMessageA(hWnd, WM_NEXTDLGCTL, (WPARAM)(IsWindowEnabled(field) ? field : list->Handle()), TRUE);
}

int TModifyListDlg::Command(int id, unsigned code) {
  TXListBox* list = List();
  if (id == ids.list && (code == TXListBox::RecordLoad || code == TXListBox::ClosingLoad)) {
    Load(list ? list->GetSel() : -1);
    return 1;
  }
  if ((id == ids.text || id == ids.name) && code == EN_CHANGE) {
    if (loading) return 1;
    // When a character was dropped, the nested change notice has already stored the filtered text,
    // so there is nothing left to do.
    if (id == ids.text && which == PhoneNumbers && FilterNumberField(GetDlgItem(hWnd, id))) return 1;
    TPhoneItem* item = Selected();
    if (!item) return 1;
    char text[300] = "";
    GetDlgItemTextA(id, text, sizeof text);
    (id == ids.text ? item->entry.text : item->entry.name) = text;
    // The name is also the list box's own text for the row and has to be kept in step with the
    // entry.
    if (id == ids.name) item->SetText(text);
    list->InvalidateItem(list->GetSel(), 1);
    return 1;
  }
  if (id == ids.autoConnect && code == BN_CLICKED) {
    if (TPhoneItem* item = Selected()) item->entry.autoConnect = ::IsDlgButtonChecked(hWnd, id) == BST_CHECKED;
    return 1;
  }
  if (id == ids.areaCode && code == EN_CHANGE) {
    FilterNumberField(GetDlgItem(hWnd, id));
    return 1;
  }
  if (code == BN_CLICKED && id == ids.add) {
    TPhoneEntry entry;
    if (which == PhoneMacrosA || which == PhoneMacrosB) {
      char folder[MAX_PATH] = "";
      // A new macro starts with the default folder and a closing backslash, so that only the file
      // name has to be added.
      if (QuiskFrame && QuiskFrame->GetDefaultDirectory(8, folder) && folder[0]) {
        entry.text = folder;
        if (entry.text.back() != '\\') entry.text += '\\';
      }
    }
    Add(entry);
    return 1;
  }
  if (code == BN_CLICKED && id == ids.separator) {
    TPhoneEntry entry;
    // Separators pass through Add too and count towards the list's limit.
    entry.separator = 1;
    Add(entry);
    return 1;
  }
  // The id is 0 in lists without this button, and the extra test keeps a command with id 0 from
  // matching.
  if (code == BN_CLICKED && ids.browse && id == ids.browse) {
    Browse();
    return 1;
  }
  // The base class handles the removal first; only then does the selection name the row whose
  // fields are to be shown.
  int result = TModalDlg::Command(id, code);
  if (id == ids.remove && code == BN_CLICKED) Load(list ? list->GetSel() : -1);
  return result;
}

// Edits live in the list's items until this point, so leaving by Cancel changes nothing in the
// property list.
int TModifyListDlg::Ok() {
  WritePhoneList(props, which, Entries());
  if (ids.areaCode) {
    char area[32] = "";
    GetDlgItemTextA(ids.areaCode, area, sizeof area);
    SavePhoneAreaCode(props, area);
  }
  return TModalDlg::Ok();
}

// ------------------------------------------------------------ the sheet

namespace {

// Indexed by page from 0. Both macro pages may use 1306 because a control is looked up inside its
// own page's window.
const int ListIds[4] = {1303, 1306, 1306, 1308};

// Base of the four pages, which differ in their page number. It holds no logic of its own beyond
// passing its controls' messages to the sheet.
class TPhonePage : public TChildDlg {
 public:
  TPhonePage(const char* templ, TWin* parent, int page) : TChildDlg(templ, parent), page(page) {}
  int Command(int id, unsigned code) override {
    // The page's own controls are the sheet's to handle; what the sheet
    // tells its pages stays here.
    TPhBkDlg* sheet = dynamic_cast<TPhBkDlg*>(GetParent());
    if (sheet && id != IDOK && id != IDCANCEL && id != TPhBkDlg::IdSheet && GetDlgItem(hWnd, id)) {
      SendMessageA(sheet->Handle(), WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(hWnd, id));
      return 1;
    }
    return TChildDlg::Command(id, code);
  }
  int page;
};
class TDialDlg : public TPhonePage {
 public:
  TDialDlg(const char* templ, TWin* parent) : TPhonePage(templ, parent, 0) {}
};
class TRunMacDlgA : public TPhonePage {
 public:
  TRunMacDlgA(const char* templ, TWin* parent) : TPhonePage(templ, parent, 1) {}
};
class TRunMacDlgB : public TPhonePage {
 public:
  TRunMacDlgB(const char* templ, TWin* parent) : TPhonePage(templ, parent, 2) {}
};
class TPBCmdDlg : public TPhonePage {
 public:
  TPBCmdDlg(const char* templ, TWin* parent) : TPhonePage(templ, parent, 3) {}
};

// Gives the sheet's map an ordinary function for each page class; the control map it is passed is
// not needed.
template <class Page>
TModelessDlg* NewPage(const char* templ, TWin* parent, TControlMap*) {
  return new Page(templ, parent);
}

// The first row describes the sheet itself, so page 0 is found in row 1.
TSheetMap PhoneBookMap[5] = {
    {nullptr, "PHBK2DLG", nullptr, 4036, nullptr},
    {"Number", "PBDIALDLG", nullptr, 4037, NewPage<TDialDlg>},
    {"Macro A", "PBMACRODLG", nullptr, 4038, NewPage<TRunMacDlgA>},
    {"Macro B", "PBMACRODLG", nullptr, 4039, NewPage<TRunMacDlgB>},
    {"Command", "PBCMDDLG", nullptr, 4040, NewPage<TPBCmdDlg>},
};

// The list a page shows: "Name" of each entry, a line for a separator.
std::string PageLine(int which, const TPhoneEntry& entry) {
  if (entry.separator) return "------------------------------";
  // A temporary item supplies the label, so a nameless command shows its text here just as in the
  // editing dialog.
  return TPhoneItem(which, entry).Label();
}

// Pages and stored lists share one numbering, and this is the place where one is turned into the
// other.
int WhichOfPage(int page) { return page; }

}  // namespace

// The channel active at this moment is kept for as long as the sheet lives, even if another one
// becomes active meanwhile.
TPhBkDlg::TPhBkDlg(TWin* parent, TQuiskWin* frame, int page, int readOnly)
    : TSheetDlg(parent, 4, IdSheet, PhoneBookMap), frame(frame), channel(frame ? frame->GetChannel(0) : nullptr),
      readOnly(readOnly), firstPage(page) {}

// Null while the page has no window; callers test for that and skip the control.
HWND TPhBkDlg::PageItem(int page, int id) const {
  TModelessDlg* dlg = GetChildDlg(page);
  return dlg && dlg->Handle() ? GetDlgItem(dlg->Handle(), id) : nullptr;
}

// Gives -1 both when nothing is selected and when the list does not exist yet.
int TPhBkDlg::Selection(int page) const {
  HWND list = PageItem(page, ListIds[page]);
  return list ? (int)SendMessageA(list, LB_GETCURSEL, 0, 0) : -1;
}

void TPhBkDlg::Select(int page, int index) {
  if (HWND list = PageItem(page, ListIds[page])) SendMessageA(list, LB_SETCURSEL, (WPARAM)index, 0);
  // Picking a number also copies it into the dial field; a separator leaves the field as it was.
  if (page == 0 && index >= 0 && index < (int)lists[0].size() && !lists[0][index].separator)
    if (HWND field = PageItem(0, 1301)) SetWindowTextA(field, lists[0][index].text.c_str());
  UpdateButtons();
}

void TPhBkDlg::Reload(int page) {
  // The vector and the list box are refilled together, since a row's index in the box is used as
  // its index in the vector.
  lists[page] = ReadPhoneList(PhoneBookProps(), WhichOfPage(page));
  HWND list = PageItem(page, ListIds[page]);
  if (!list) return;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const TPhoneEntry& entry : lists[page])
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)PageLine(WhichOfPage(page), entry).c_str());
  if (page == 0) {
    std::string area = GetPhoneAreaCode(PhoneBookProps());
    char label[64];
    _snprintf(label, sizeof label - 1, "Area code: %s", area.empty() ? "-" : area.c_str());
    // _snprintf writes no terminator when the text fills the space, so the last byte is set by
    // hand.
    label[sizeof label - 1] = 0;
    if (HWND item = PageItem(0, 1302)) SetWindowTextA(item, label);
  }
}

int TPhBkDlg::InitDlg(int focusId) {
  // The requested page counts from 1, so 3 opens page 2. Anything outside 1 to 4 starts from the
  // page used last.
  int page = firstPage >= 1 && firstPage <= 4 ? firstPage - 1 : lastPage;
  // A request of 0 lets the channel's own preference decide, which counts from 1 as well.
  if (firstPage == 0 && channel) {
    int preferred = channel->LogRecord().phoneBookEntry;
    if (preferred >= 1 && preferred <= 4) page = preferred - 1;
  }
  SetPage(page);
  int focus = TSheetDlg::InitDlg(focusId);
  char title[64] = "Tellarc - Phone book";
  if (channel) _snprintf(title, sizeof title - 1, "Tellarc - Phone book #%d", channel->Number());
  SetWindowTextA(hWnd, title);
  // The lists are filled after the base class has run, as their controls are found only once the
  // pages have windows.
  for (int p = 0; p < 4; ++p) Reload(p);
  if (HWND field = PageItem(0, 1301)) {
    SendMessageA(field, EM_LIMITTEXT, PhoneNumberMax, 0);
    // The channel's own dial information starts the number field.
    char dial[65] = "";
    if (channel && TPropPlace::Channel(channel->NcChannel()).GetText(GUID_QV_DIAL_INFO, 0, dial, sizeof dial))
      SetWindowTextA(field, std::string(dial).substr(0, PhoneNumberMax).c_str());
  }
  EnableDlgItem(IdModify, !readOnly);
  UpdateButtons();
  return focus;
}

// Has to run after each change of page, selection or number, because it works out the state of
// every page's button afresh.
void TPhBkDlg::UpdateButtons() {
  const int page = GetPage();
  const int locked = channel && channel->IsLocked();
  const int running = frame && frame->Parts().macros->IsRunning();
  auto entry = [&](int p) {
    // Gives the selected entry, or null for no selection, a stale index or a separator. The
    // pointer leads into the list and holds only until that list is reloaded.
    int index = Selection(p);
    return index >= 0 && index < (int)lists[p].size() && !lists[p][index].separator ? &lists[p][index] : nullptr;
  };
  char number[32] = "";
  if (HWND field = PageItem(0, 1301)) GetWindowTextA(field, number, sizeof number);
  const int canDial = channel && channel->CanDial() && !locked;
  const TPhoneEntry* macroA = entry(1);
  const TPhoneEntry* macroB = entry(2);
  // One state for each page. Macro A needs an unlocked channel while Macro B needs none, and
  // neither may start while a macro runs. Sending needs a connected, unlocked channel with no
  // transmission under way.
  const int states[4] = {canDial && number[0], channel && !locked && macroA && !macroA->text.empty() && !running,
                         macroB && !macroB->text.empty() && !running,
                         channel && channel->IsConnected() && !channel->TransmissionState() && !locked && entry(3)};
  const int buttons[4] = {IdDial, IdRun, IdRun, IdSend};
  for (int p = 0; p < 4; ++p)
    if (HWND button = PageItem(p, buttons[p])) EnableWindow(button, states[p]);
  if (HWND hangUp = PageItem(0, IdHangUp)) EnableWindow(hangUp, canDial);
  // With an empty number field on a channel that can dial, Enter hangs up. Otherwise it presses
  // the page's own button, or cancels when that one is disabled.
  if (page == 0 && !states[0] && canDial)
    DefaultID(IdHangUp);
  else if (states[page])
    DefaultID(buttons[page]);
  else
    DefaultID(IDCANCEL);
}

void TPhBkDlg::EndWith(int id) {
  const int page = GetPage();
  int index = Selection(page);
  const TPhoneEntry* entry = index >= 0 && index < (int)lists[page].size() ? &lists[page][index] : nullptr;
  char number[32] = "";
  if (HWND field = PageItem(0, 1301)) GetWindowTextA(field, number, sizeof number);
  numberField = number;
  if (id == IdRun || id == IdSend) {
    // Without a usable entry the sheet stays open. Dialling and hanging up need no entry, as they
    // take the number field.
    if (!entry || entry->separator) return;
    choice = entry->text;
    autoConnect = entry->autoConnect;
  } else {
    choice = number;
  }
  action = id;
  lastPage = page;
  EndDlg(id);
}

int TPhBkDlg::Command(int id, unsigned code) {
  const int page = GetPage();
  if (id == IdSheet && code == TSheet::Selected) {
    // The base class goes first, so that the buttons are updated with its handling of the page
    // change done.
    int result = TSheetDlg::Command(id, code);
    UpdateButtons();
    return result;
  }
  if (id == ListIds[page] && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    Select(page, Selection(page));
    if (code == LBN_DBLCLK) {
      const int buttons[4] = {IdDial, IdRun, IdRun, IdSend};
      HWND button = PageItem(page, buttons[page]);
      // A double click does what the page's button would do, and so nothing while that button is
      // disabled.
      if (button && IsWindowEnabled(button)) EndWith(buttons[page]);
    }
    return 1;
  }
  if (id == 1301 && code == EN_CHANGE) {
    if (HWND field = PageItem(0, 1301)) {
      if (FilterNumberField(field)) return 1;
      char number[32] = "";
      GetWindowTextA(field, number, sizeof number);
      // A typed number that equals a stored one selects its row; otherwise -1 clears the
      // selection. LB_SETCURSEL sends no selection notice, so this does not come back through
      // Select.
      int match = -1;
      for (size_t i = 0; i < lists[0].size() && match < 0; ++i)
        if (!lists[0][i].separator && lists[0][i].text == number) match = (int)i;
      if (HWND list = PageItem(0, 1303)) SendMessageA(list, LB_SETCURSEL, (WPARAM)match, 0);
    }
    UpdateButtons();
    return 1;
  }
  if (code == BN_CLICKED && (id == IdDial || id == IdHangUp || id == IdRun || id == IdSend)) {
    EndWith(id);
    return 1;
  }
  if (code == BN_CLICKED && id == IdModify) {
    // The button is disabled in this mode as well.
    if (readOnly) return 1;
    int selection = Selection(page);
    int ok = 0;
    switch (page) {
      case 0: ok = TModifyDialDlg(this, selection, PhoneBookProps()).Run() == IDOK; break;
      case 1: ok = TModifyMacDlg(this, 0, selection, PhoneBookProps()).Run() == IDOK; break;
      case 2: ok = TModifyMacDlg(this, 1, selection, PhoneBookProps()).Run() == IDOK; break;
      default: ok = TModifyCmdDlg(this, selection, PhoneBookProps()).Run() == IDOK; break;
    }
    // The dialog writes the list only on OK, so after Cancel the page still shows what is stored.
    if (ok) Reload(page);
    UpdateButtons();
    return 1;
  }
  return TSheetDlg::Command(id, code);
}

void TPhBkDlg::NotifyClose() {
  // Closing without an action also remembers the page, as EndWith does for the other ways out.
  lastPage = GetPage();
  TSheetDlg::NotifyClose();
}

// ------------------------------------------------------------ the frame's

int TFramePhoneBook::Show(int page) {
  if (!frame) return 0;
  // Mode 1 opens the book for reading only.
  TPhBkDlg sheet(frame, frame, page, mode == 1);
  sheet.Run(4036);
  // The action is carried out after the modal sheet has ended, so dialling or a macro starts
  // without the sheet in the way.
  Act(sheet);
  return 1;
}

// Does nothing when the sheet was closed without an action. Dialling, hanging up and sending need
// the channel still to be in its slot, while running a macro needs only the frame.
void TFramePhoneBook::Act(TPhBkDlg& sheet) {
  TIOWin* win = sheet.channel && frame && frame->GetChannel((unsigned)sheet.channel->Number()) == sheet.channel
                    ? sheet.channel
                    : nullptr;
  switch (sheet.action) {
    case TPhBkDlg::IdDial:
      if (win) win->Dial(PhoneDialString(PhoneBookProps(), sheet.choice.c_str()).c_str());
      break;
    case TPhBkDlg::IdHangUp:
      if (win) win->HangUp();
      break;
    case TPhBkDlg::IdRun:
      if (frame) frame->Parts().macros->RunMacro(sheet.choice.c_str());
      break;
    case TPhBkDlg::IdSend:
      if (win) win->SendPhoneBookCommand(sheet.choice.c_str(), sheet.autoConnect);
      break;
  }
}

// A value of 2 writes the separate book and unloads it, 1 unloads it without writing, and other
// values leave it alone. A failed write is logged, and the book is unloaded all the same.
void TFramePhoneBook::Close(int closing) {
  if (closing == 2 && PhoneBookList && !PhoneBookFile.empty() && !PhoneBookList->Write(PhoneBookFile.c_str(), 912))
    TPxTrace::instance().Log(0x8001, "Could not write phonebook file %s", PhoneBookFile.c_str());
  if (closing == 1 || closing == 2) {
    delete PhoneBookList;
    // With the pointer cleared, PhoneBookProps falls back to the desktop's list.
    PhoneBookList = nullptr;
  }
}
