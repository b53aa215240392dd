// The "Menu" page: the tool list, the fields of the selected tool, the
// program browser and the advanced options.
#include <windows.h>
#include <commdlg.h>
#include <string.h>

#include "enterfield.h"
#include "pxedit.h"
#include "tools.h"

namespace {

// The two arrays run in parallel: kLimits[i] is the text limit InitDlg gives the control
// kFields[i]. The order is also the path of the Enter key, since EnterIn moves the focus from
// kFields[i] to kFields[i + 1], so the hint has to stay last.
const int kFields[] = {IDC_TOOL_NAME, IDC_TOOL_PATH, IDC_TOOL_DIR, IDC_TOOL_HINT};
const int kLimits[] = {40, 2048, 260, 255};

// The result points into the entry itself, so callers read and write the tool's text through it.
// Load and Command dereference it unchecked, which holds because they pass only the four ids
// handled here.
std::string* FieldOf(TToolEntry& entry, int id) {
  switch (id) {
    case IDC_TOOL_NAME: return &entry.menuText;
    case IDC_TOOL_PATH: return &entry.command;
    case IDC_TOOL_DIR: return &entry.directory;
    case IDC_TOOL_HINT: return &entry.hint;
  }
  return nullptr;
}

// path is both the starting name and the result. It changes only when the user confirms; a
// cancelled or failed dialog returns 0 and leaves it as it was.
int RunFileDialog(std::string& path) {
  char file[MAX_PATH];
  lstrcpynA(file, path.c_str(), sizeof file);
  // Pairs of label and pattern, each ended by a NUL. The closing \0 together with the literal's
  // own NUL gives the double NUL that ends the list.
  static const char filters[] =
      "Programs\0*.exe;*.pif;*.com;*.bat;*.lnk\0Macro files (*.qvm)\0*.qvm\0Any file (*.*)\0*.*\0";
  OPENFILENAMEA open = {};
  open.lStructSize = sizeof open;
  open.lpstrFilter = filters;
  open.lpstrFile = file;
  open.nMaxFile = sizeof file;
  open.lpstrTitle = "Tellarc - Browse";
  open.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&open)) return 0;
  path = file;
  return 1;
}

// The advanced options dialog over an entry.
class TToolAdvDlg : public TModalDlg {
 public:
  // The entry is held by reference and Ok writes straight into it, so the caller's object must
  // outlive the dialog. Advanced passes a copy for this reason.
  TToolAdvDlg(TWin* parent, TToolEntry& entry) : TModalDlg("TOOLADVDLG", parent), entry(entry) {}
  int InitDlg(int focusId) override {
    DlgHelpId(4029);
    int result = TModalDlg::InitDlg(focusId);
    CheckDlgButton(IDC_TOOL_SWITCH, entry.switchTo ? BST_CHECKED : BST_UNCHECKED);
    // One of the two match choices is checked. Ok reads back only the class one, so title matching
    // is whatever leaves that unchecked.
    CheckDlgButton(entry.byClass ? IDC_TOOL_BYCLASS : IDC_TOOL_BYTITLE, BST_CHECKED);
    SendDlgItemMsg(IDC_TOOL_WINDOW, EM_LIMITTEXT, 40);
    SetDlgItemTextA(IDC_TOOL_WINDOW, entry.window.c_str());
    return result;
  }
  int Ok() override {
    entry.switchTo = DlgButtonChecked(IDC_TOOL_SWITCH) == BST_CHECKED;
    entry.byClass = DlgButtonChecked(IDC_TOOL_BYCLASS) == BST_CHECKED;
    char text[64] = "";
    GetDlgItemTextA(IDC_TOOL_WINDOW, text, sizeof text);
    entry.window = text;
    return TModalDlg::Ok();
  }

 private:
  TToolEntry& entry;
};

}  // namespace

int TBrowseDlg::Run() { return RunFileDialog(path); }

// ------------------------------------------------------------------ items

TToolItem::TToolItem(const TToolEntry& e) : TListItem(e.menuText.c_str()), entry(e) {}

int TToolItem::IsComplete() const { return !entry.menuText.empty() && !entry.command.empty(); }

void TToolItem::Draw(TDC& dc, TRect& rect, int) {
  HDC hdc = dc.Handle();
  if (entry.separator) {
    const int middle = (rect.top + rect.bottom) / 2;
    const int colours[] = {COLOR_WINDOWFRAME, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW};
    // Four strips one pixel high are stacked around the middle. With top 10 and bottom 30 the
    // middle is 20, the strips fill rows 18 to 21, and the last fill below takes row 22.
    for (int i = 0; i < 4; ++i) {
      RECT line = {rect.left, middle - 2 + i, rect.right, middle - 1 + i};
      FillRect(hdc, &line, GetSysColorBrush(colours[i]));
    }
    RECT below = {rect.left, middle + 2, rect.right, middle + 3};
    FillRect(hdc, &below, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  RECT text = rect;
  text.left += 2;
  // Transparent mode keeps the row's background behind the text. DT_NOPREFIX shows the ampersand
  // of a menu text such as "&Program" instead of underlining the next letter.
  SetBkMode(hdc, TRANSPARENT);
  DrawTextA(hdc, entry.menuText.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

TTListBox::TTListBox(TDialog* dialog, int id) : TXListBox(dialog, id) {}

TControl* TTListBox::New(TWin* parent, int id) { return new TTListBox(static_cast<TDialog*>(parent), id); }

// Removes nothing here: it returns 0 for a row outside the tools and otherwise marks the page
// changed and returns 1.
int TTListBox::DelItem(int index) {
  if (index < 0 || index >= ToolCount()) return 0;
  if (changed) *changed = 1;
  return 1;
}

void TTListBox::ItemSwapped(int, int) {
  if (changed) *changed = 1;
}

// ------------------------------------------------------------------- page

class TToolDlg::TToolData final : public TXListData {
 public:
  TToolData() : TXListData(&selection, TXListBox::MoveRecords, 0, IDC_TOOL_DELETE) {
    tools = ReadToolEntries();
    // One blank entry follows the stored tools, so the list gets a row even when no tool is
    // stored.
    tools.push_back(TToolEntry());
  }
  // FirstItem and NextItem move the cursor "at", and the two getters read tools[at], so they may
  // be called only after one of these returned nonzero.
  int FirstItem() override {
    at = 0;
    return !tools.empty();
  }
  int NextItem() override { return ++at < (int)tools.size(); }
  void GetItemText(char* text, int size) override { lstrcpynA(text, tools[at].menuText.c_str(), size); }
  // Each call allocates a new item and hands its pointer on as the row's data, so asking twice for
  // one row makes two items.
  unsigned long GetItemData() override { return (unsigned long)new TToolItem(tools[at]); }
  int selection = 0;
  int at = 0;
  std::vector<TToolEntry> tools;
};

// A null changed pointer is replaced by the page's own flag, so the other methods can write
// through changedFlag without a test.
TToolDlg::TToolDlg(TWin* parent, int select, int* changed)
    : TPageDlg("TOOLDLG2", parent, map), data(new TToolData), changedFlag(changed ? changed : &localChanged) {
  data->selection = select >= 0 && select < (int)data->tools.size() ? select : 0;
  // The base class received the map's address before it had entries. Slot 0 is the list, 1 to 4
  // are the fields in kFields order, and the zero id in slot 5 closes the table.
  map[0] = {IDC_TOOL_LIST, data, QV_MAX_TOOLS, &TTListBox::New, nullptr};
  for (int i = 0; i < 4; ++i) map[1 + i] = {kFields[i], nullptr, 0, &TEnterField::New, nullptr};
  map[5] = {0, nullptr, 0, nullptr, nullptr};
}

TToolDlg::~TToolDlg() { delete data; }

// Looks the control up on each call, and gives null when it does not exist or is of another class.
// Callers have to test the result.
TTListBox* TToolDlg::List() const { return dynamic_cast<TTListBox*>(TWin::GetWin(GetDlgItem(hWnd, IDC_TOOL_LIST))); }

int TToolDlg::InitDlg(int focusId) {
  DlgHelpId(3932);
  // Setting an edit control's text sends EN_CHANGE, which Command would take for typing and mark
  // the page changed. The flag holds that off while the controls are filled.
  loading = 1;
  int result = TPageDlg::InitDlg(focusId);
  for (int i = 0; i < 4; ++i) SendDlgItemMsg(kFields[i], EM_LIMITTEXT, kLimits[i]);
  if (TTListBox* list = List()) {
    list->changed = changedFlag;
    list->SetSel(data->selection < list->Count() ? data->selection : 0);
    Load(list->GetSel());
  }
  loading = 0;
  return result;
}

void TToolDlg::EnableFields(int enable) {
  for (int id : kFields) EnableDlgItem(id, enable);
  EnableDlgItem(IDC_TOOL_ADVANCED, enable);
  EnableDlgItem(IDC_TOOL_BROWSE, enable);
}

// An index outside the tools empties the fields but leaves them enabled; only a separator greys
// them. The separator button is refreshed as well, so it goes off once the list is full.
void TToolDlg::Load(int index) {
  TTListBox* list = List();
  TToolItem* item = list && index >= 0 && index < list->ToolCount() ? list->Item(index) : nullptr;
  loading = 1;
  for (int id : kFields) SetDlgItemTextA(id, item ? FieldOf(item->entry, id)->c_str() : "");
  loading = 0;
  EnableFields(!item || !item->entry.separator);
  EnableDlgItem(IDC_TOOL_SEPARATOR, list && list->ToolCount() < QV_MAX_TOOLS);
}

void TToolDlg::AddTool(const TToolEntry& entry) {
  TTListBox* list = List();
  if (!list || list->ToolCount() >= QV_MAX_TOOLS) {
    MessageBeep(MB_OK);
    return;
  }
  const int at = list->ToolCount();
  list->Insert(entry.menuText.c_str(), at);
  list->SetItemData(at, new TToolItem(entry));
  list->SetSel(at);
  *changedFlag = 1;
  Load(at);
}

std::string TToolDlg::BrowsedCommand(const std::string& chosen, const std::string& arguments) {
  std::string command = chosen;
  size_t dot = chosen.find('.');
  if (dot != std::string::npos && chosen.compare(dot, std::string::npos, ".qvm") == 0) {
    command = chosen.find(' ') != std::string::npos && chosen.size() + 2 < 259 ? "\"" + chosen + "\"" : chosen;
    command = "%" + command;
  }
  if (!arguments.empty()) command += " " + arguments;
  return command;
}

void TToolDlg::Browse() {
  TTListBox* list = List();
  const int index = list ? list->GetSel() : -1;
  TToolItem* item = list && index >= 0 && index < list->ToolCount() ? list->Item(index) : nullptr;
  if (!item) return;
  const std::string& command = item->entry.command;
  // The command is split at its first blank: "edit.exe a b" gives the program "edit.exe" and the
  // arguments "a b", which are put back after the new program.
  size_t blank = command.find(' ');
  std::string program = command.substr(0, blank);
  std::string arguments = blank == std::string::npos ? std::string() : command.substr(blank + 1);
  TBrowseDlg browse(hWnd, program.c_str());
  if (!browse.Run()) return;
  // The item is not written here. Setting the text sends EN_CHANGE while loading is 0, and Command
  // then stores the new command and sets the changed flag.
  SetDlgItemTextA(IDC_TOOL_PATH, BrowsedCommand(browse.Path(), arguments).c_str());
}

void TToolDlg::Advanced() {
  TTListBox* list = List();
  const int index = list ? list->GetSel() : -1;
  TToolItem* item = list && index >= 0 && index < list->ToolCount() ? list->Item(index) : nullptr;
  if (!item) return;
  if ((!item->entry.command.empty() && item->entry.command[0] == '@') || IsToolMacro(item->entry.command)) {
    MessageBeep(MB_OK);
    return;
  }
  // The dialog works on a copy, so Cancel leaves the item and the changed flag alone.
  TToolEntry edited = item->entry;
  int ok = TToolAdvDlg(this, edited).Run() == IDOK;
  if (!ok) return;
  item->entry = edited;
  *changedFlag = 1;
}

void TToolDlg::EnterIn(int field) {
  for (int i = 0; i < 3; ++i)
    if (kFields[i] == field) {
      ::SetFocus(GetDlgItem(hWnd, kFields[i + 1]));
      return;
    }
  if (field != IDC_TOOL_HINT) return;
  TTListBox* list = List();
  if (!list) return;
  // Enter in the hint goes on to the next row's name. On the last row the selection stays and the
  // same row is loaded again.
  const int next = list->GetSel() + 1;
  if (next < list->Count()) list->SetSel(next);
  Load(list->GetSel());
  // A separator's fields are greyed: the list keeps the focus then.
  HWND name = GetDlgItem(hWnd, IDC_TOOL_NAME);
  ::SetFocus(IsWindowEnabled(name) ? name : list->Handle());
}

int TToolDlg::Command(int id, unsigned code) {
  TTListBox* list = List();
  if (id == IDC_TOOL_LIST && (code == TXListBox::RecordLoad || code == TXListBox::ClosingLoad)) {
    Load(list ? list->GetSel() : -1);
    return 1;
  }
  if ((id == IDC_TOOL_NAME || id == IDC_TOOL_PATH || id == IDC_TOOL_DIR || id == IDC_TOOL_HINT) && code == EN_CHANGE) {
    if (loading || !list) return 1;
    const int index = list->GetSel();
    TToolItem* item = index >= 0 && index < list->ToolCount() ? list->Item(index) : nullptr;
    if (!item) return 1;
    // Sized for the longest limit in kLimits, 2048 characters and the NUL.
    char text[2050] = "";
    GetDlgItemTextA(id, text, sizeof text);
    *FieldOf(item->entry, id) = text;
    if (id == IDC_TOOL_NAME) {
      item->SetText(text);
      list->InvalidateItem(index, 1);
    }
    *changedFlag = 1;
    return 1;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_TOOL_ADD: {
        TToolEntry entry;
        entry.menuText = "&Program";
        entry.hint = " ";
        AddTool(entry);
        return 1;
      }
      case IDC_TOOL_SEPARATOR: {
        TToolEntry entry;
        entry.separator = 1;
        AddTool(entry);
        return 1;
      }
      case IDC_TOOL_BROWSE: Browse(); return 1;
      case IDC_TOOL_ADVANCED: Advanced(); return 1;
    }
  }
  // The base class handles Delete first; only then does the selection name the row whose fields
  // are to be shown.
  int result = TPageDlg::Command(id, code);
  if (id == IDC_TOOL_DELETE && code == BN_CLICKED) Load(list ? list->GetSel() : -1);
  return result;
}

// Collects the tools from the list's items, where the edits went, and not from the entries read at
// construction. Rows past ToolCount are left out.
int TToolDlg::Apply() {
  TTListBox* list = List();
  if (!list) return 1;
  std::vector<TToolEntry> tools;
  for (int i = 0; i < list->ToolCount() && i < QV_MAX_TOOLS; ++i)
    if (TToolItem* item = list->Item(i)) tools.push_back(item->entry);
  SaveToolEntries(tools);
  return 1;
}

TToolDlg* CreateToolsPage(TWin* parent, int select, int* changed) { return new TToolDlg(parent, select, changed); }
