#include "setupdlg.h"

#include <stdio.h>
#include <string.h>

#include "plkit.h"
#include "pxfiledlg.h"

int DangerView = 0;

// ---------------------------------------------------------------- TDCList

TDCList::TDCList(TWin* parent) : TPxListView(parent, IDC_DC_LIST, 0) {}

TDCList::~TDCList() {
  if (images) ImageList_Destroy(images);
}

void TDCList::Setup() {
  images = ImageList_Create(16, 14, ILC_COLOR32 | ILC_MASK, 3, 0);
  for (int id : {DC_ICON_SYSTEM, DC_ICON_PUBLIC, DC_ICON_BOTH}) {
    HICON icon = (HICON)LoadImageA(QvModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 14, 0);
    if (icon) {
      ImageList_AddIcon(images, icon);
      DestroyIcon(icon);
    }
  }
  SetImageList(images, LVSIL_SMALL);
  ListView_SetExtendedListViewStyle(hWnd, LVS_EX_FULLROWSELECT);
  RECT client;
  GetClientRect(hWnd, &client);
  int first = GetStringWidth("Command") + 20;
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = (char*)"Command";
  column.cx = first;
  InsertColumn(0, &column);
  column.pszText = (char*)"Warning";
  column.cx = client.right - first - GetSystemMetrics(SM_CXVSCROLL);
  InsertColumn(1, &column);
  LinkIdentifiers(IDC_DC_MODIFY, IDC_DC_ADD, IDC_DC_DELETE, 0);
}

int TDCList::Compare(long lParam1, long lParam2, int column) {
  // Before the first header click no order is asked for.
  if (!sorted) return 0;
  const DangerousCommandEntry* a = (const DangerousCommandEntry*)lParam1;
  const DangerousCommandEntry* b = (const DangerousCommandEntry*)lParam2;
  const char* wa = a->warning ? a->warning->text.c_str() : "";
  const char* wb = b->warning ? b->warning->text.c_str() : "";
  if (column == 0) {
    int order = lstrcmpA(a->command.c_str(), b->command.c_str());
    return order ? order : lstrcmpA(wa, wb);
  }
  return lstrcmpA(wa, wb);
}

void TDCList::Clicked(NMLISTVIEW* info) {
  sorted = true;
  ColumnClick(info);
}

int TDCList::InsertEntry(DangerousCommandEntry* entry, int icon) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = GetItemCount();
  item.pszText = (char*)entry->command.c_str();
  item.iImage = icon;
  item.lParam = (LPARAM)entry;
  int index = Insert(&item);
  std::string warning = ExpandWarningBreaks(entry->warning ? entry->warning->text : "", " ");
  SetItemText(index, 1, warning.c_str());
  return index;
}

DangerousCommandEntry* TDCList::EntryAt(int index) const {
  if (index < 0) return nullptr;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  return GetItem(&item) ? (DangerousCommandEntry*)item.lParam : nullptr;
}

// -------------------------------------------------------------- TSetupDlg

TSetupDlg::TSetupDlg(CheckChannel* record, bool owned, TCheckHost& host, char* helpFile, const char* hostName)
    : TQvPage("SETUPDLG", DC_PAGE_HELP, helpFile),
      record(record),
      owned(owned),
      host(host),
      hostName(hostName ? hostName : "") {}

TSetupDlg::~TSetupDlg() {
  if (owned) {
    CloseCheckChannel(*record);
    delete record;
  }
}

DangerousCommandList* TSetupDlg::Shown() const { return DangerView ? record->publicList : record->systemList; }
DangerousCommandList* TSetupDlg::Other() const { return DangerView ? record->systemList : record->publicList; }
bool TSetupDlg::Editable() const { return DangerView == 1 && record->publicWritable && record->publicList; }

int TSetupDlg::IconOf(const DangerousCommandEntry* entry) const {
  DangerousCommandList* other = Other();
  return other && other->Lookup(entry->command.c_str()) ? 2 : DangerView;
}

int TSetupDlg::InitDlg(int focusId) {
  list = new TDCList(this);
  int focus = TQvPage::InitDlg(focusId);
  list->Setup();
  Fill();
  CheckRadioButton(hWnd, IDC_DC_SYSTEM, IDC_DC_PUBLIC, DangerView ? IDC_DC_PUBLIC : IDC_DC_SYSTEM);
  SetButtons();
  return focus;
}

void TSetupDlg::Fill() {
  list->Clear();
  selected = nullptr;
  selectedIndex = -1;
  DangerousCommandList* shown = Shown();
  for (int n = 0; shown && n < DC_BUCKETS; ++n)
    for (DangerousCommandEntry* e = (DangerousCommandEntry*)shown->Bucket(n); e; e = e->next)
      if (!(e->flags & DCE_DELETED)) list->InsertEntry(e, IconOf(e));
  list->SortLast();
}

void TSetupDlg::SetButtons() {
  bool editable = Editable();
  EnableDlgItem(IDC_DC_ADD, editable);
  EnableDlgItem(IDC_DC_MODIFY, selected && editable);
  EnableDlgItem(IDC_DC_DELETE, selected && editable);
  bool docs = false;
  if (selected && record->window) {
    QvChannelInfo info = {};
    info.size = sizeof info;
    docs = QvGetChannelInfo(record->window, &info) && info.canLookUp;
  }
  EnableDlgItem(IDC_DC_DOCS, docs);
}

int TSetupDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_DC_SYSTEM:
    case IDC_DC_PUBLIC:
      if (notifyCode == BN_CLICKED) {
        DangerView = DlgButtonChecked(IDC_DC_PUBLIC) == BST_CHECKED ? 1 : 0;
        Fill();
        SetButtons();
      }
      return 1;
    case IDC_DC_ADD:
      if (Editable()) AddOrModify(false);
      return 1;
    case IDC_DC_MODIFY:
      if (Editable() && selected) AddOrModify(true);
      return 1;
    case IDC_DC_DELETE:
      Delete();
      return 1;
    case IDC_DC_FILE:
      ChooseFile();
      return 1;
    case IDC_DC_CLEAR:
      ClearList();
      return 1;
    case IDC_DC_DOCS:
      if (selected) QvShowDoc2(record->channel, selected->command.c_str(), 0, 7);
      return 1;
  }
  return TQvPage::Command(id, notifyCode);
}

int TSetupDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (list && hdr && hdr->hwndFrom == list->Handle()) {
    if ((int)hdr->code == (int)LVN_COLUMNCLICK) {
      list->Clicked((NMLISTVIEW*)hdr);
      return 1;
    }
    if ((int)hdr->code == (int)LVN_ITEMCHANGED) {
      NMLISTVIEW* change = (NMLISTVIEW*)hdr;
      if (change->uChanged & LVIF_STATE) {
        if (change->uNewState & LVIS_SELECTED) {
          selected = list->EntryAt(change->iItem);
          selectedIndex = change->iItem;
        } else if ((change->uOldState & LVIS_SELECTED) && change->iItem == selectedIndex) {
          selected = nullptr;
          selectedIndex = -1;
        }
        SetButtons();
      }
      return 1;
    }
  }
  return TQvPage::Notify(id, hdr, result);
}

void TSetupDlg::AddOrModify(bool modify) {
  DangerousCommandList* shown = Shown();
  TAddDlg dialog(this, shown, Other(), DangerView == 1, modify ? selected : nullptr, hostName.c_str());
  if (dialog.Run(modify ? DC_MODIFY_HELP : DC_ADD_HELP) == 1) {
    std::string name = StoredCommandName(dialog.command.c_str());
    bool go = true;
    if (!modify) {
      if (DangerousCommandEntry* existing = shown->Lookup(name.c_str())) {
        go = MessageBoxA(hWnd, "The chosen command already exists in this list.\nDo you wish to replace the warning?\t",
                         "Error - Duplicate command chosen", MB_YESNO) == IDYES;
        if (go) existing->flags |= DCE_DELETED;
      }
    } else if (selected) {
      selected->flags |= DCE_DELETED;
    }
    if (go) {
      DangerousCommandEntry* added = shown->Add(name.c_str(), dialog.warning.c_str());
      added->flags |= DCE_ADDED;
      Fill();
      for (int n = 0; n < list->GetItemCount(); ++n)
        if (list->EntryAt(n) == added) list->FocusItem(n);
    }
  }
  ::SetFocus(list->Handle());
  SetDlgButtonStyle(modify ? IDC_DC_MODIFY : IDC_DC_ADD, BS_PUSHBUTTON, 1);
  SetButtons();
}

void TSetupDlg::Delete() {
  if (!selected || !Editable()) return;
  int at = selectedIndex;
  selected->flags |= DCE_DELETED;
  selected = nullptr;
  selectedIndex = -1;
  list->Delete(at);
  int count = list->GetItemCount();
  if (count) list->FocusItem(at < count ? at : count - 1);
  ::SetFocus(list->Handle());
  SetDlgButtonStyle(IDC_DC_DELETE, BS_PUSHBUTTON, 1);
  SetButtons();
}

void TSetupDlg::ChooseFile() {
  char path[MAX_PATH] = "";
  lstrcpynA(path, DangerView ? record->publicPath : record->systemPath, sizeof path);
  if (!path[0]) QvGetFileInfo(260, path, 259);
  TFileOpenDlg dialog(this, path, "Define dangerous command file");
  dialog.SetFilter("Dangerous command files (*.txt)\0*.txt\0Any file (*.*)\0*.*\0");
  dialog.ofn.Flags &= ~OFN_FILEMUSTEXIST;
  dialog.ofn.Flags |= OFN_SHOWHELP;
  if (dialog.Run(DC_FILE_HELP) == 1) {
    if (!ReplaceCheckList(*record, DangerView == 1, path)) {
      char text[400];
      snprintf(text, sizeof text, "Error: Cannot load file '%s'", path);
      MessageBoxA(hWnd, text, "Dangerous commands", MB_OK);
    }
    Fill();
  }
  SetButtons();
}

void TSetupDlg::ClearList() {
  ReplaceCheckList(*record, DangerView == 1, "");
  Fill();
  SetButtons();
}

void TSetupDlg::SayUnwritten(const std::vector<std::string>& files) {
  std::string text = "The dangerous command list could not be written to";
  for (const std::string& file : files) text += "\n'" + file + "'";
  MessageBoxA(hWnd, text.c_str(), "Dangerous commands", MB_OK | MB_ICONEXCLAMATION);
}

// Leaving the page, also for the sheet's OK: a list file that cannot take
// the changes keeps the page, and the sheet, open.
int TSetupDlg::LeavePage() {
  std::vector<std::string> failed = UnwritableCheckLists(*record);
  if (failed.empty()) return 0;
  SayUnwritten(failed);
  return 1;
}

void TSetupDlg::ApplyPage() {
  std::vector<std::string> failed = ApplyCheckLists(*record, host);
  if (!failed.empty()) SayUnwritten(failed);
}

void TSetupDlg::CancelPage() { CancelCheckLists(*record); }

// ---------------------------------------------------------------- TAddDlg

TAddDlg::TAddDlg(TWin* parent, DangerousCommandList* shown, DangerousCommandList* other, bool otherIsSystem,
                 const DangerousCommandEntry* editing, const char* hostName)
    : TModalDlg(QvModuleInstance(), "ADDDLG", parent, nullptr, CentreOnParent, CentreOnParent),
      shown(shown),
      other(other),
      otherIsSystem(otherIsSystem),
      editing(editing),
      title(std::string(hostName ? hostName : "") +
            (editing ? " - Modify dangerous command" : " - Add dangerous command")) {
  SetTitle(title.c_str());
  if (editing) {
    command = editing->command;
    warning = editing->warning ? editing->warning->text : "";
  }
}

int TAddDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  SendDlgItemMsg(IDC_DC_COMMAND, EM_LIMITTEXT, DC_MAX_COMMAND);
  SendDlgItemMsg(IDC_DC_WARNING, EM_LIMITTEXT, DC_MAX_WARNING);
  SetDlgItemTextA(IDC_DC_COMMAND, command.c_str());
  SetDlgItemTextA(IDC_DC_WARNING, warning.c_str());
  Validate();
  return IDC_DC_COMMAND;
}

void TAddDlg::Validate() {
  char typed[DC_MAX_COMMAND + 1] = "", text[DC_MAX_WARNING + 1] = "";
  GetDlgItemTextA(IDC_DC_COMMAND, typed, sizeof typed);
  GetDlgItemTextA(IDC_DC_WARNING, text, sizeof text);
  bool ok = typed[0] && text[0];
  const DangerousCommandEntry* found = shown ? shown->Lookup(typed) : nullptr;
  std::string status;
  if (found && found != editing) {
    status = "Command already exists.";
    ok = false;
  } else if (other && other->Lookup(typed)) {
    status = std::string("Command exists also in ") + (otherIsSystem ? "system" : "public") + " list.";
  }
  SetDlgItemTextA(IDC_DC_STATUS, status.c_str());
  EnableDlgItem(IDOK, ok);
  DefaultID(ok ? IDOK : IDCANCEL);
}

int TAddDlg::Command(int id, unsigned notifyCode) {
  if ((id == IDC_DC_COMMAND || id == IDC_DC_WARNING) && notifyCode == EN_CHANGE) {
    Validate();
    return 1;
  }
  if (id == IDOK) {
    if (!DlgItemEnabled(IDOK)) return 1;
    char typed[DC_MAX_COMMAND + 1] = "", text[DC_MAX_WARNING + 1] = "";
    GetDlgItemTextA(IDC_DC_COMMAND, typed, sizeof typed);
    GetDlgItemTextA(IDC_DC_WARNING, text, sizeof text);
    command = typed;
    warning = text;
    EndDlg(1);
    return 1;
  }
  if (id == IDCANCEL) {
    EndDlg(2);
    return 1;
  }
  if (id == 9) {
    Help(editing ? DC_MODIFY_HELP : DC_ADD_HELP, HELP_CONTEXT);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}
