// The directory-server page and its entry dialogs.
#include "cfgnet.h"

#include <stdio.h>
#include <string.h>

#include "cfgres.h"
#include "cfgvault.h"
#include "configdlg.h"
#include "pxdirdlg.h"
#include "pxutil.h"

namespace {

// Shows, edits and stores a list of entries of three kinds: LDAP servers, directories and resource
// managers. Load reads them from the module, FromEntry derives the kind from the port, and each
// accepted entry goes into items, which owns it, and into a list row, which keeps a bare pointer
// to it. The dialogs write to a copy, and only on OK; AddEntry or ModifySelected then carries that
// copy into the list. Changes reach the module only in Apply, which clears the stored list and
// writes the rows back.
enum { kTextSize = 2047 };

// Text beyond kTextSize characters is cut; the buffer starts out empty, so a failed read gives an
// empty string.
std::string ItemText(HWND dlg, int id) {
  char text[kTextSize + 1] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

bool HasText(HWND dlg, int id) { return GetWindowTextLengthA(GetDlgItem(dlg, id)) > 0; }

// OK follows its state, and so does the default button.
void FollowOk(TDialog* dlg, int okId, bool enable) {
  dlg->EnableDlgItem(okId, enable);
  dlg->DefaultID(enable ? okId : IDCANCEL);
}

// The comparison ignores case, so "com" counts as well, but it takes the whole text: "COM1" does
// not match.
bool IsComPort(const std::string& port) { return !lstrcmpiA(port.c_str(), "COM"); }

}  // namespace

RepositoryItem RepositoryItem::FromEntry(const char* server, const char* port, const char* searchBase, int scope) {
  RepositoryItem item;
  item.name = server ? server : "";
  std::string p = port ? port : "";
  // The port alone decides the kind: "" makes a directory, "com" a resource manager with its port
  // normalized to "COM", and "389" an LDAP server. Only the last keeps its search base.
  item.kind = p.empty() ? Directory : IsComPort(p) ? ResourceManager : Ldap;
  item.port = item.kind == ResourceManager ? std::string("COM") : p;
  item.searchBase = item.kind == Ldap && searchBase ? searchBase : "";
  item.scope = scope;
  return item;
}

// The reverse of FromEntry: an empty port stands for a directory and "COM" for a resource manager,
// so the kind survives storing without a field of its own.
std::string RepositoryItem::StoredPort() const {
  return kind == Ldap ? port : kind == ResourceManager ? std::string("COM") : std::string();
}

std::string RepositoryItem::StoredSearchBase() const { return kind == Ldap ? searchBase : std::string(); }

// ------------------------------------------------------------------- list

TRepositoryList::TRepositoryList(TWin* parent, int id) : TPxListView(parent, id, 0), images(nullptr), sorted(0) {}

void TRepositoryList::NameClicked(NMLISTVIEW* info) {
  // The view starts out as sorted by its first column, so its own first
  // click would reverse an order never made.
  if (!sorted) {
    sorted = 1;
    ascending = 1;
    Sort(NameColumn);
    return;
  }
  ColumnClick(info);
}

TRepositoryList::~TRepositoryList() { delete images; }

// Has to run before the first Add, because Update fills the subitems of these columns and the rows
// refer to these icons by index.
void TRepositoryList::Prepare() {
  const char* titles[] = {"Name", "Port", "SearchBase"};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = (char*)titles[i];
    column.cx = 100;
    column.iSubItem = i;
    InsertColumn(i, &column);
  }
  SendMessageA(hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  images = new TImageList(16, 14, ILC_COLOR32 | ILC_MASK, 3, 0);
  if (images && images->Handle()) {
    // In the order of the kinds: LDAP, directory, resource manager.
    for (int icon : {IDI_REPO_LDAP, IDI_REPO_DIR, IDI_REPO_RM}) images->AddIcon(icon);
    SetImageList(images->Handle(), LVSIL_SMALL);
  }
  LinkIdentifiers(IDC_NET_MODIFY, IDC_NET_ADDDIR, IDC_NET_DELETE, 0);
}

// Receives the item pointers that Add put into the rows. Names are compared byte by byte, so
// "Zeta" comes before "alpha"; on the other columns all rows count as equal.
int TRepositoryList::Compare(long lParam1, long lParam2, int column) {
  if (column != NameColumn) return 0;
  const RepositoryItem* a = (const RepositoryItem*)lParam1;
  const RepositoryItem* b = (const RepositoryItem*)lParam2;
  return strcmp(a->name.c_str(), b->name.c_str());
}

int TRepositoryList::Add(RepositoryItem* item) {
  LVITEMA row = {};
  row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  row.iItem = Count();
  row.pszText = (char*)item->name.c_str();
  // The row holds the pointer, not a copy, so the item must live at least as long as its row.
  row.lParam = (LPARAM)item;
  // The kind doubles as the image index: 0, 1 and 2 pick the icons in the order Prepare adds them.
  // The enum and that order must change together.
  row.iImage = item->kind;
  int index = Insert(&row);
  if (index >= 0) Update(index);
  return index;
}

// Takes the texts and icon from the item behind the row, so a caller changes the item first and
// then calls this. An index without an item is ignored.
void TRepositoryList::Update(int index) {
  RepositoryItem* item = ItemAt(index);
  if (!item) return;
  LVITEMA row = {};
  row.mask = LVIF_TEXT | LVIF_IMAGE;
  row.iItem = index;
  row.pszText = (char*)item->name.c_str();
  row.iImage = item->kind;
  SetItem(&row);
  SetItemText(index, PortColumn, item->kind == RepositoryItem::Directory ? "" : item->port.c_str());
  SetItemText(index, BaseColumn, item->searchBase.c_str());
}

// Gives null for a negative index, so the -1 that Selected returns without a selection can be
// passed straight in.
RepositoryItem* TRepositoryList::ItemAt(int index) const {
  LVITEMA row = {};
  row.mask = LVIF_PARAM;
  row.iItem = index;
  return index >= 0 && GetItem(&row) ? (RepositoryItem*)row.lParam : nullptr;
}

int TRepositoryList::Count() const { return GetItemCount(); }

int TRepositoryList::Selected() const { return GetNextItem(-1, LVNI_SELECTED); }

// Each column begins with the width of its sample and grows to its widest text, plus 30 pixels.
// Names of 200 pixels or more are left out: with names of 120 and 260 pixels and a sample of 100,
// the first column becomes 120 + 30 = 150 wide.
void TRepositoryList::SizeColumns() {
  const char* samples[] = {"CCCCCCCCCCCCC", "IIIIII", "CCCCCCCCCCCCCC"};
  for (int column = 0; column < 3; ++column) {
    int widest = GetStringWidth(samples[column]);
    for (int i = 0; i < Count(); ++i) {
      char text[kTextSize + 1] = "";
      GetItemText(i, column, text, sizeof text);
      int width = GetStringWidth(text);
      // Very long names would push the other columns out of sight.
      if (column == NameColumn && width >= 200) continue;
      if (width > widest) widest = width;
    }
    SetColumnWidth(column, widest + 30);
  }
}

// ----------------------------------------------------------------- dialogs

TAddServerDlg::TAddServerDlg(TWin* parent, RepositoryItem& item) : TModalDlg("SERVERDIALOG", parent), item(item) {}

int TAddServerDlg::InitDlg(int focusId) {
  int focus = TModalDlg::InitDlg(focusId);
  for (int id : {IDC_SRV_NAME, IDC_SRV_PORT, IDC_SRV_BASE}) SendDlgItemMsg(id, EM_LIMITTEXT, kTextSize);
  SetDlgItemTextA(IDC_SRV_NAME, item.name.c_str());
  SetDlgItemTextA(IDC_SRV_PORT, item.port.c_str());
  SetDlgItemTextA(IDC_SRV_BASE, item.searchBase.c_str());
  // Sets OK for the initial texts: a new LDAP entry brings a port but no name or search base, so
  // OK starts out disabled.
  UpdateOk();
  return focus;
}

void TAddServerDlg::UpdateOk() {
  FollowOk(this, IDC_SRV_OK, HasText(hWnd, IDC_SRV_NAME) && HasText(hWnd, IDC_SRV_PORT) && HasText(hWnd, IDC_SRV_BASE));
}

int TAddServerDlg::Command(int id, unsigned notifyCode) {
  if ((id == IDC_SRV_NAME || id == IDC_SRV_PORT || id == IDC_SRV_BASE) && notifyCode == EN_CHANGE) {
    UpdateOk();
    return 1;
  }
  if (id == IDC_SRV_OK && !notifyCode) {
    // A command that arrives while OK is disabled is consumed here, so the dialog stays open and
    // the item is not overwritten with missing fields.
    if (!DlgItemEnabled(IDC_SRV_OK)) return 1;
    // The item belongs to the caller, and these writes are the dialog's result. They happen only
    // on OK, so cancelling leaves it as it was.
    item.name = ItemText(hWnd, IDC_SRV_NAME);
    item.port = ItemText(hWnd, IDC_SRV_PORT);
    item.searchBase = ItemText(hWnd, IDC_SRV_BASE);
    EndDlg(IDOK);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

// Common code of the directory and ProgID dialogs, which differ in template and control ids.
// Whatever the field means, its text is kept in the item's name.
TOneFieldDlg::TOneFieldDlg(const char* templ, TWin* parent, RepositoryItem& item, int fieldId, int okId)
    : TModalDlg(templ, parent), item(item), fieldId(fieldId), okId(okId) {}

int TOneFieldDlg::InitDlg(int focusId) {
  int focus = TModalDlg::InitDlg(focusId);
  SendDlgItemMsg(fieldId, EM_LIMITTEXT, kTextSize);
  SetDlgItemTextA(fieldId, item.name.c_str());
  UpdateOk();
  return focus;
}

void TOneFieldDlg::UpdateOk() { FollowOk(this, okId, HasText(hWnd, fieldId)); }

int TOneFieldDlg::Command(int id, unsigned notifyCode) {
  if (id == fieldId && notifyCode == EN_CHANGE) {
    UpdateOk();
    return 1;
  }
  if (id == okId && !notifyCode) {
    if (!DlgItemEnabled(okId)) return 1;
    item.name = ItemText(hWnd, fieldId);
    EndDlg(IDOK);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

TAddDirDlg::TAddDirDlg(TWin* parent, RepositoryItem& item)
    : TOneFieldDlg("IDD_ADD_DIR_DLG", parent, item, IDC_ADDDIR_NAME, IDC_ADDDIR_OK) {}

int TAddDirDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_ADDDIR_BROWSE && notifyCode == BN_CLICKED) {
    char path[PX_PATHSIZE] = "";
    // A text too long for path is cut to fit. The edit is changed only when OpenDirDlg reports
    // success, so a cancelled choice keeps what was typed.
    lstrcpynA(path, ItemText(hWnd, IDC_ADDDIR_NAME).c_str(), sizeof path);
    if (OpenDirDlg(this, path, nullptr, "Select directory", 0)) SetDlgItemTextA(IDC_ADDDIR_NAME, path);
    return 1;
  }
  return TOneFieldDlg::Command(id, notifyCode);
}

TAddRMProgIDDlg::TAddRMProgIDDlg(TWin* parent, RepositoryItem& item)
    : TOneFieldDlg("IDD_ADD_RM_DLG", parent, item, IDC_ADDRM_PROGID, IDOK) {}

// -------------------------------------------------------------------- page

TNetworkDlg::TNetworkDlg(TConfigDlg* owner) : TCfgPage("NETWORKDLG", owner, HELP_NETWORK), list(nullptr) {}

TNetworkDlg::~TNetworkDlg() {}

// Entries of the machine list need an administrator; those of the user list and those added on
// this page can be changed by anyone.
int TNetworkDlg::MayChange(const RepositoryItem& item) const {
  return IsAdministrator() || item.scope == RepositoryItem::MadeHere || item.scope == RepositoryItem::UserList;
}

int TNetworkDlg::InitDlg(int focusId) {
  int focus = TCfgPage::InitDlg(focusId);
  list = new TRepositoryList(this, IDC_NET_LIST);
  if (!list) {
    if (owner) owner->AllocationFailed();
    return focus;
  }
  list->Prepare();
  Load();
  return focus;
}

void TNetworkDlg::Load() {
  // Past the last entry the module answers false with a size of 0; an entry
  // without a server also answers false, but keeps the size.
  for (int index = 0; index < 4096; ++index) {
    int scope = 0;
    char server[kTextSize + 1] = "", port[kTextSize + 1] = "", base[kTextSize + 1] = "";
    // Set anew on each pass, because the call can leave 0 here to mark the end. It is one less
    // than the size of the buffers.
    unsigned size = kTextSize;
    if (!NCGetLdapConfig(&scope, server, port, base, &size, index)) {
      if (!size) break;
      continue;
    }
    if (!server[0]) continue;
    RepositoryItem item = RepositoryItem::FromEntry(server, port, base, scope);
    // The kind is tested first because FromEntry empties the search base of the other kinds, which
    // are valid without one.
    if (item.kind == RepositoryItem::Ldap && item.searchBase.empty()) {
      Report(1, "LDAP server definition is invalid because it lacks search base");
      continue;
    }
    // Each item is a heap object of its own, so the pointer in its row stays valid when the vector
    // grows and moves its elements.
    items.emplace_back(new RepositoryItem(item));
    list->Add(items.back().get());
  }
  list->SizeColumns();
  UpdateButtons();
}

// Without a selection the item is null and both buttons are disabled. Add and delete call this as
// well as the selection notification, since they change what is selected or whether it exists.
void TNetworkDlg::UpdateButtons() {
  RepositoryItem* item = list ? list->ItemAt(list->Selected()) : nullptr;
  int may = item && MayChange(*item);
  EnableDlgItem(IDC_NET_MODIFY, may);
  EnableDlgItem(IDC_NET_DELETE, may);
}

int TNetworkDlg::RunDialog(RepositoryItem& item) {
  int answer = 0;
  switch (item.kind) {
    case RepositoryItem::Ldap: {
      TAddServerDlg dlg(this, item);
      answer = dlg.Run(HELP_SERVERDLG);
      break;
    }
    case RepositoryItem::Directory: {
      TAddDirDlg dlg(this, item);
      answer = dlg.Run(HELP_ADDDIRDLG);
      break;
    }
    default: {
      TAddRMProgIDDlg dlg(this, item);
      answer = dlg.Run(HELP_ADDRMDLG);
      break;
    }
  }
  if (list) list->SetFocus();
  return answer == IDOK;
}

void TNetworkDlg::AddEntry(int kind) {
  // The fields follow the order of the struct: kind, name, port, search base, scope. Only an LDAP
  // entry starts with a port to edit, 389, the standard one for LDAP.
  RepositoryItem item = {kind, "", kind == RepositoryItem::Ldap ? "389" : "", "", RepositoryItem::MadeHere};
  if (kind == RepositoryItem::ResourceManager) item.port = "COM";
  if (!RunDialog(item)) return;
  // Typing "com" as the port of a new LDAP server turns it into a resource manager. The fields are
  // set to what FromEntry would make of such an entry, so it looks the same after the next Load.
  if (kind == RepositoryItem::Ldap && IsComPort(item.port)) {
    item.kind = RepositoryItem::ResourceManager;
    item.port = "COM";
    item.searchBase.clear();
    MessageBoxA(hWnd, "The type of the new server is Resource Manager because the port is COM.",
                "Directory server definition", MB_OK | MB_ICONINFORMATION);
  }
  RepositoryItem* made = new RepositoryItem(item);
  if (!made) {
    if (owner) owner->AllocationFailed();
    return;
  }
  // The vector takes ownership before the row gets its bare pointer.
  items.emplace_back(made);
  int index = list->Add(made);
  list->FocusItem(index);
  UpdateButtons();
}

void TNetworkDlg::ModifySelected() {
  int index = list->Selected();
  RepositoryItem* item = list->ItemAt(index);
  // The right to change is checked here again, so the rule does not depend on the state of the
  // button.
  if (!item || !MayChange(*item)) return;
  // The dialog gets a copy, so the item and its row stay unchanged unless it ends with OK.
  RepositoryItem edited = *item;
  if (!RunDialog(edited)) return;
  // The kind stays, also for a server whose port became "COM".
  item->name = edited.name;
  item->port = edited.port;
  item->searchBase = edited.searchBase;
  list->Update(index);
}

void TNetworkDlg::DeleteSelected() {
  int index = list->Selected();
  RepositoryItem* item = list->ItemAt(index);
  if (!item || !MayChange(*item)) return;
  // Large enough for three fields of kTextSize characters and the fixed words around them.
  char question[3 * kTextSize + 128];
  if (item->kind == RepositoryItem::Ldap)
    snprintf(question, sizeof question, "Are you sure you want to delete the item '%s:%s:%s'?", item->name.c_str(),
             item->port.c_str(), item->searchBase.c_str());
  else
    snprintf(question, sizeof question, "Are you sure you want to delete the item '%s'?", item->name.c_str());
  if (MessageBoxA(hWnd, question, "Confirm channel delete", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The row goes before the item it points to. Deleting a row can send notifications that lead to
  // UpdateButtons, which reads items through the rows, so erasing the item first could leave it a
  // dangling pointer.
  list->Delete(index);
  for (auto it = items.begin(); it != items.end(); ++it)
    if (it->get() == item) {
      items.erase(it);
      break;
    }
  UpdateButtons();
}

int TNetworkDlg::Command(int id, unsigned notifyCode) {
  if (notifyCode == BN_CLICKED || notifyCode == 0) {
    switch (id) {
      case IDC_NET_ADDDIR:
        AddEntry(RepositoryItem::Directory);
        return 1;
      case IDC_NET_ADDLDAP:
        AddEntry(RepositoryItem::Ldap);
        return 1;
      case IDC_NET_ADDRM:
        AddEntry(RepositoryItem::ResourceManager);
        return 1;
      case IDC_NET_MODIFY:
        ModifySelected();
        return 1;
      case IDC_NET_DELETE:
        DeleteSelected();
        return 1;
    }
  }
  return TCfgPage::Command(id, notifyCode);
}

int TNetworkDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (id == IDC_NET_LIST && hdr && list) {
    // Sent for a change of selection among others, so the buttons follow the selected entry.
    if (hdr->code == LVN_ITEMCHANGED) {
      UpdateButtons();
      return 1;
    }
    if (hdr->code == LVN_COLUMNCLICK) {
      NMLISTVIEW* info = (NMLISTVIEW*)hdr;
      // Clicks on the other headers are consumed without sorting, as Compare knows no order for
      // them.
      if (info->iSubItem == TRepositoryList::NameColumn) list->NameClicked(info);
      return 1;
    }
  }
  return TCfgPage::Notify(id, hdr, result);
}

int TNetworkDlg::Apply() {
  int allUsers = AllUsers();
  // The user list is cleared in either case, the machine list only when applying for all users, as
  // it is rewritten only then.
  NCClearLdapConfig(RepositoryItem::UserList);
  if (allUsers) NCClearLdapConfig(RepositoryItem::MachineList);
  for (int i = 0; list && i < list->Count(); ++i) {
    const RepositoryItem* item = list->ItemAt(i);
    if (!item) continue;
    // Without this test the machine's entries, which are shown along with the user's, would be
    // copied into the user list.
    if (!allUsers && item->scope == RepositoryItem::MachineList) continue;
    // The target depends on allUsers, not on the item's scope: for all users, entries of the user
    // list move to the machine list too. They are written in the order of the rows, so sorting by
    // name also changes the order in which they are stored.
    NCAddLdapConfig(allUsers ? RepositoryItem::MachineList : RepositoryItem::UserList, item->name.c_str(),
                    item->StoredPort().c_str(), item->StoredSearchBase().c_str());
  }
  return 1;
}
