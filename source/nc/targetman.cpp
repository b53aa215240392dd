// The channel selection sheet: its pages, buttons and layout, opening the
// chosen local file or directory element into the caller's channel, the
// property sheet of the selection, new local channels, and the pages' state
// files.
#include "targetman.h"

#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "direntry.h"
#include "dirrepo.h"
#include "histstate.h"
#include "ncdirs.h"
#include "nclink.h"
#include "nwldap.h"
#include "pxapp.h"
#include "pxhelp.h"
#include "repository.h"
#include "rmconn.h"
#include "textutil.h"

namespace {

// Shows the selection sheet and brings the user's choice into the caller's channel.
// NCSelectChannel makes the channel and RunTargetManager runs the sheet on it. OK leads through
// Command to Open, which loads the chosen file or network node, writes its channel file, enters it
// in the local list and saves the state files. Properties and Open share needsLoading, loadedPath
// and loadedNode, so edits made in the property sheet are not read over when the same item is then
// opened. A page change sets needsLoading again and so discards that knowledge.
const char kSheetCaption[] = "Roredi Dizoder";
const char kPropertiesCaption[] = "Channel Properties";

TControlMap localPageMap[] = {{IDC_NC_DELETE, 0, 1, TButton::New, 0}, {0}};

// A sheet of another class gives the page a null owner and no repositories.
TModelessDlg* NetworkPageFactory(const char*, TWin* sheet, TControlMap*) {
  TTargetManDlg* owner = dynamic_cast<TTargetManDlg*>(sheet);
  return new TTarTreeDlg(sheet, owner, owner ? owner->Repositories() : 0);
}

void Now(SYSTEMTIME& now) { GetLocalTime(&now); }

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// The settings are zeroed first, so without memory for the user's address they stay empty, which
// RunTargetManager takes as no configured server. lstrcpynA cuts longer texts to fit and
// terminates them.
void TNetworkSettings::ReadUser(TNetworkSettings& settings) {
  memset(&settings, 0, sizeof settings);
  std::unique_ptr<LDAPADDR> user(new (std::nothrow) LDAPADDR(LDAPADDR::USER_DEFAULT));
  if (!user) return;
  lstrcpynA(settings.server, user->host, sizeof settings.server);
  lstrcpynA(settings.port, user->port, sizeof settings.port);
  lstrcpynA(settings.searchBase, user->searchBase, sizeof settings.searchBase);
}

// ------------------------------------------------------------------ sheet

TTargetManDlg::TTargetManDlg(TWin* parent, const char* titleText, unsigned flags, const TNetworkSettings& given,
                             int pageCount, TSheetMap* map, TChannel* channel, TRepositories* set)
    : TSheetDlg(g_ncModule, parent, pageCount, IDC_NC_SHEETAREA, map),
      settings(given),
      channel(channel),
      selectedNode(0),
      repositories(set),
      propertiesChanged(0),
      callerFlags(flags),
      needsLoading(1),
      networkPage(0),
      localPage(0),
      loadedNode(0) {
  loadedPath[0] = 0;
  CopyStringN(title, kSheetCaption, sizeof title);
  // The caption takes 15 bytes with its terminator and the separator 3, so the caller's text must
  // be shorter than NC_TMAN_TITLE - 18.
  if (titleText && strlen(titleText) < NC_TMAN_TITLE - sizeof kSheetCaption - 3)
    snprintf(title, sizeof title, "%s - %s", titleText, kSheetCaption);
  else if (titleText)
    title[0] = 0;  // too long: the template's caption stays
}

TTargetManDlg::~TTargetManDlg() {}

// Counts from the end, because the local page is last whether or not there is a network page. With
// two pages, index 0 gives 0 and index 1 gives 1; with one page, index 0 gives 1.
int TTargetManDlg::CurrentKind() const { return GetPage() - pages + 2; }

int TTargetManDlg::InitDlg(int focusId) {
  NCTrace("before TTargetManDlg::InitDlg");
  // Fitted into the work area less a caption's height on every side.
  RECT work, r;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && GetWindowRect(hWnd, &r)) {
    int inset = GetSystemMetrics(SM_CYCAPTION);
    InflateRect(&work, -inset, -inset);
    int width = r.right - r.left, height = r.bottom - r.top;
    // The window is first moved up, and if its top then lies above the area it takes the area's
    // full height. In an area from 20 to 700, a window from 100 to 900 moves to -100 to 700 and
    // ends as 20 to 700. The width is treated the same way.
    if (r.bottom > work.bottom) OffsetRect(&r, 0, work.bottom - r.bottom);
    if (r.top < work.top) {
      r.top = work.top;
      r.bottom = work.bottom;
    }
    if (r.right > work.right) OffsetRect(&r, work.right - r.right, 0);
    if (r.left < work.left) {
      r.left = work.left;
      r.right = work.right;
    }
    if (r.right - r.left != width || r.bottom - r.top != height || r.left || r.top)
      MoveWindow(hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  }
  if (callerFlags & NC_TMAN_OK_BUTTON) ::SetDlgItemTextA(hWnd, IDOK, "OK");
  int result = TSheetDlg::InitDlg(focusId);
  // The sheet's start names the window after the map's header.
  if (title[0]) SetWindowTextA(hWnd, title);
  // Placed after the base class has started the sheet and before ShowWindow, so the window first
  // appears with its controls in their final positions.
  Layout();
  SetForegroundWindow(hWnd);
  ShowWindow(hWnd, SW_SHOW);
  NCTrace("after TTargetManDlg::InitDlg");
  return result;
}

int TTargetManDlg::HelpContext(HELPINFO* info) {
  // F1 without Shift opens the sheet's own topic; help asked for in another way, such as with
  // Shift+F1, goes to the base class.
  if (GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0) {
    PxHelp(hWnd, NCHelpFilePath(), HELP_CONTEXT, IDD_NC_TARGETMAN);
    return 1;
  }
  return TSheetDlg::HelpContext(info);
}

int TTargetManDlg::Sized(TRect& rect, unsigned type) {
  int result = TSheetDlg::Sized(rect, type);
  Layout();
  return result;
}

// The Properties button sets the measure: its height serves the whole button row and a third of it
// is the margin. With a height of 24 in a client area of 400 by 300, the margin is 8, the row
// starts at 268 and the page area is 384 by 252. Without that button nothing is moved.
void TTargetManDlg::Layout() {
  RECT client, button;
  HWND properties = GetDlgItem(hWnd, IDC_NC_PROPERTIES);
  if (!GetClientRect(hWnd, &client) || !properties || !GetWindowRect(properties, &button)) return;
  int height = button.bottom - button.top, width = button.right - button.left;
  int margin = height / 3 > 0 ? height / 3 : 1;
  int top = client.bottom - margin - height;
  MoveWindow(properties, margin, top, width, height, TRUE);
  int x = client.right - margin;
  // The row is filled from the right, so OK ends up leftmost of these. A missing button is skipped
  // before x changes and leaves no gap.
  for (int id : {9, IDCANCEL, IDOK}) {
    HWND item = GetDlgItem(hWnd, id);
    RECT r;
    if (!item || !GetWindowRect(item, &r)) continue;
    int w = r.right - r.left;
    x -= w;
    MoveWindow(item, x, top, w, height, TRUE);
    x -= margin;
  }
  HWND area = GetDlgItem(hWnd, IDC_NC_SHEETAREA);
  if (area) MoveWindow(area, margin, margin, client.right - 2 * margin, top - 2 * margin, TRUE);
  PlacePages();
}

void TTargetManDlg::PlacePages() {
  TSheet* area = GetSheetCtrl();
  if (!area || !area->Handle()) return;
  RECT r;
  GetWindowRect(area->Handle(), &r);
  // Converts both corners from screen to sheet coordinates, which MoveWindow needs for child
  // windows. The pages then go below the tabs, two pixels inside the area on each side.
  MapWindowPoints(0, hWnd, (POINT*)&r, 2);
  r.top += area->TabHeight();
  for (int i = 0; i < pages; ++i)
    if (TModelessDlg* page = GetChildDlg(i))
      if (page->Handle())
        MoveWindow(page->Handle(), r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4, TRUE);
}

void TTargetManDlg::EnableOpenButtons(bool enable) {
  EnableDlgItem(IDOK, enable);
  EnableDlgItem(IDC_NC_PROPERTIES, enable);
  // While opening is disabled, Cancel becomes the default button, so Enter does not go to a
  // disabled OK.
  SendMessageA(hWnd, DM_SETDEFID, enable ? IDOK : IDCANCEL, 0);
}

// Leaves the Properties button alone, because a network node can be openable without being a
// channel whose properties can be shown.
void TTargetManDlg::EnableOpen(bool enable) {
  EnableDlgItem(IDOK, enable);
  SendMessageA(hWnd, DM_SETDEFID, enable ? IDOK : IDCANCEL, 0);
}

void TTargetManDlg::EnableProperties(bool enable) { EnableDlgItem(IDC_NC_PROPERTIES, enable); }

void TTargetManDlg::ShowPage(int index) {
  if (index < 0 || index >= pages || index == GetPage()) return;
  // While the sheet starts the pages are made hidden and the chosen one is
  // shown once they all exist.
  TModelessDlg* leaving = GetChildDlg(GetPage());
  if (leaving && leaving->Handle() && IsWindowVisible(leaving->Handle())) leaving->Hide();
  SetPage(index);
  TModelessDlg* shown = GetChildDlg(index);
  if (shown && shown->Handle() && IsWindowVisible(hWnd)) shown->Show(SW_SHOW);
}

int TTargetManDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_NC_SHEETAREA && notifyCode == TSheet::Selected) {
    // The base class handles the page change first; the button states below are then taken from
    // the page that is current afterwards.
    int result = TSheetDlg::Command(id, notifyCode);
    PlacePages();
    // Forgets what Properties loaded on the page just left, so the next Open or Properties fills
    // the channel anew.
    needsLoading = 1;
    if (CurrentKind() == NC_PAGE_KIND_LOCAL) {
      ChannelListEntry* entry = localPage ? localPage->Current() : 0;
      EnableOpenButtons(entry && entry->free);
    } else {
      selectedNode = networkPage ? networkPage->Selected() : 0;
      bool openable = IsOpenable(selectedNode) != 0;
      EnableOpen(openable);
      EnableProperties(openable && IsChannel(selectedNode));
    }
    return result;
  }
  // A button click has notification code 0, so other notifications from these controls do not
  // reach the switch.
  if (notifyCode) return TSheetDlg::Command(id, notifyCode);
  switch (id) {
    case IDOK:
      // Returning here without calling the base class keeps the sheet open after a failed Open, so
      // the user can choose again.
      if (!Open()) return 1;
      break;
    case IDCANCEL:
      // Only the view records of an existing state file; its entries stay.
      if (localPage) localPage->SaveState(CurrentKind(), false);
      break;
    case IDC_NC_PROPERTIES:
      Properties();
      return 1;
  }
  return TSheetDlg::Command(id, notifyCode);
}

// ------------------------------------------------------------------- open

bool TTargetManDlg::FillFromNode(TTargetTreeNode* node, char* path, unsigned size) {
  // On success path holds the channel file in the channel directory, or is empty when the node
  // yields no file name; Open accepts that too and then adds nothing to the local list. On failure
  // it is empty.
  path[0] = 0;
  char directory[MAX_PATH] = "";
  NCChannelDirectory(directory, sizeof directory);
  if (node->local) {
    channel->ClearProperties();
    if (!channel->ReadFile(node->path)) return false;
    const char* name = PathFindFileNameA(node->path);
    snprintf(path, size, "%s\\%s", directory, name);
    // Copying a file onto itself would fail, so a file already in the channel directory is not
    // copied. Otherwise a file of the same name there is overwritten.
    if (_stricmp(path, node->path) && !CopyFileA(node->path, path, FALSE)) {
      NCTrace("TTargetManDlg::Open: %s not copied to %s", node->path, path);
      path[0] = 0;
      return false;
    }
    channel->SetFileName(path);
    return true;
  }
  if (node->directory) RetrieveLdapProperties(node);
  char fileName[MAX_PATH] = "";
  if (!node->entry || !node->entry->GetChannelFileName(fileName, sizeof fileName) || !fileName[0]) return true;
  snprintf(path, size, "%s\\%s", directory, fileName);
  // When Properties has already loaded this node, the channel is kept with the user's edits and
  // just written to the file below.
  if (MustLoad(0, node)) {
    channel->ClearProperties();
    ReadDefaultProperties(channel, 0);
    char chosen[2048];
    CopyStringN(chosen, path, sizeof chosen);
    const char* item = node->entry->path ? node->entry->path->value : 0;
    if (!node->entry->CreateProperties(channel, item, chosen, 1)) {
      path[0] = 0;
      return false;
    }
    // The generator may have chosen another file in the directory.
    if (chosen[0] && _stricmp(PathFindFileNameA(chosen), fileName))
      snprintf(path, size, "%s\\%s", directory, PathFindFileNameA(chosen));
  }
  if (!channel->WriteFileAs(path)) {
    path[0] = 0;
    return false;
  }
  channel->SetFileName(path);
  return true;
}

bool TTargetManDlg::Open() {
  int kind = CurrentKind();
  char path[MAX_PATH] = "";
  if (kind == NC_PAGE_KIND_NETWORK) {
    // Read afresh because AddToLocalList, called below without a name, names the list entry after
    // this node.
    selectedNode = networkPage ? networkPage->Selected() : 0;
    if (MustLoad(0, selectedNode)) channel->ClearProperties();
    if (selectedNode && !FillFromNode(selectedNode, path, sizeof path)) {
      NCPageMessage(hWnd, "The channel could not be opened.", "Tellarc - Error", MB_OK | MB_ICONERROR);
      return false;
    }
  } else {
    ChannelListEntry* entry = localPage && localPage->List() ? localPage->List()->Selected() : 0;
    if (!entry || !entry->free) return false;
    CopyStringN(path, entry->path, sizeof path);
    if (MustLoad(path, 0)) {
      channel->ClearProperties();
      if (!channel->ReadFile(path)) {
        NCPageMessage(hWnd, "The channel file could not be read.", "Tellarc - Error", MB_OK | MB_ICONERROR);
        return false;
      }
    }
    // The time must be set before the write, or the file would keep the old one. It is local time,
    // as from GetLocalTime.
    SYSTEMTIME now;
    Now(now);
    channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
    if (!channel->WriteFileAs(path)) {
      NCPageMessage(hWnd, "The channel file could not be written.", "Tellarc - Error", MB_OK | MB_ICONERROR);
      return false;
    }
  }
  if (path[0]) {
    AddToLocalList(path, 0);
    channel->SetFileName(path);
  }
  // The result is not checked: the opened channel stands even if the state files cannot be saved.
  SaveStateFiles();
  return true;
}

// ------------------------------------------------------------- properties

int TTargetManDlg::ShowChannelProperties() {
  TApp* app = TApp::GetApp();
  // The help id is saved and put back, so that whatever the property sheet sets does not remain in
  // force for this sheet.
  int context = app ? app->GetHelpId() : 0;
  int result = NCShowChannelSheet(channel, hWnd, 0, kPropertiesCaption);
  if (app) app->SetHelpId(context);
  return result;
}

// Fills the channel with the selected item unless it already holds it. Loaded is called after
// success alone, so a failed read is not recorded as the current contents.
bool TTargetManDlg::LoadSelected() {
  if (CurrentKind() == NC_PAGE_KIND_LOCAL) {
    ChannelListEntry* entry = localPage && localPage->List() ? localPage->List()->Selected() : 0;
    if (!entry) return false;
    if (MustLoad(entry->path, 0)) {
      channel->ClearProperties();
      if (!channel->ReadFile(entry->path)) return false;
    }
    Loaded(entry->path, 0);
    return true;
  }
  TTargetTreeNode* node = networkPage ? networkPage->Selected() : 0;
  if (!node) return false;
  if (!IsChannelFile(node)) RetrieveLdapProperties(node);
  if (MustLoad(0, node)) {
    channel->ClearProperties();
    bool loaded;
    if (IsChannelFile(node)) loaded = channel->ReadFile(node->path) != 0;
    else loaded = IsChannel(node) && node->entry && node->entry->CreateProperties(channel, node->name, 0, 0);
    if (!loaded) return false;
  }
  Loaded(0, node);
  return true;
}

// With a path the paths are compared without regard to case; with a null path the nodes are. After
// Properties on a.chn, opening a.chn gives false and keeps the edits, while opening b.chn gives
// true and reads that file.
bool TTargetManDlg::MustLoad(const char* path, TTargetTreeNode* node) const {
  if (needsLoading) return true;
  // Properties loaded another item than the one now selected: its
  // properties must not go into this one's file.
  if (path) return _stricmp(path, loadedPath) != 0;
  return node != loadedNode;
}

// Recording a path clears the node and recording a node clears the path, so an earlier item of the
// other kind no longer counts as loaded.
void TTargetManDlg::Loaded(const char* path, TTargetTreeNode* node) {
  CopyStringN(loadedPath, path ? path : "", sizeof loadedPath);
  loadedNode = node;
}

void TTargetManDlg::Properties() {
  propertiesChanged = 0;
  if (!LoadSelected()) return;
  // From here on the channel's contents count as current for this item, and a following Open
  // writes them with the edits made in the sheet.
  needsLoading = 0;
  ShowChannelProperties();
  if (CurrentKind() != NC_PAGE_KIND_LOCAL) return;
  ChannelListEntry* entry = localPage && localPage->List() ? localPage->List()->Selected() : 0;
  if (!entry) return;
  char text[2048];
  // The sheet may have changed the name or the file, so the list entry is brought into line with
  // the channel. An empty file name leaves the entry's path as it was.
  if (channel->GetText(&GUID_NC_NAME, 0, text, sizeof text)) entry->SetName(text);
  if (channel->GetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, text, sizeof text) && text[0]) entry->SetPath(text);
  localPage->RedrawViews();
}

// ------------------------------------------------------------ local list

HTREEITEM TTargetManDlg::AddToLocalList(const char* path, const char* name) {
  if (!localPage || !path) return 0;
  if (!name && selectedNode) name = selectedNode->name;
  return localPage->AddEntry(path, name);
}

HTREEITEM TTargetManDlg::CreateLocalChannel(const char* folder) {
  EnableOpenButtons(true);
  // After an earlier call has set propertiesChanged, the defaults are not read and the new channel
  // starts from the properties already there. Properties resets the flag to 0.
  ReadDefaultProperties(channel, propertiesChanged);
  std::string name, path;
  try {
    UniqueChannelFile(folder, "New Channel", name, path);
  } catch (const std::bad_alloc&) {
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  SYSTEMTIME now;
  Now(now);
  channel->SetText(&GUID_NC_NAME, 0, name.c_str());
  channel->SetFileName(path.c_str());
  channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
  channel->SetProp(&GUID_NC_CREATED_TIME, 0, &now, sizeof now);
  // A local channel uses its file path as its identifier, so the path has to be unique before this
  // point.
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path.c_str());
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str());
  // ReadDefaultProperties keeps distinguished names the channel already had, so they are set to no
  // data here; a new local channel must not carry those of a directory element.
  channel->SetProp(&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, 0, 0);
  channel->SetProp(&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, 0, 0);
  channel->SetOwner();
  SaveStateFiles();
  HTREEITEM item = 0;
  if (ShowChannelProperties() == 1) {
    char file[MAX_PATH], shown[2048];
    // The sheet may have changed the file name, so it is read back; the generated path stands in
    // when there is none.
    if (!channel->GetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file) || !file[0])
      CopyStringN(file, path.c_str(), sizeof file);
    channel->GetText(&GUID_NC_NAME, 0, shown, sizeof shown);
    item = AddToLocalList(file, shown);
  }
  propertiesChanged = 1;
  return item;
}

bool TTargetManDlg::MarkFavourite(const char* path) {
  TTarHistoryList* list = localPage ? localPage->List() : 0;
  if (!list || list->FindPath(path) < 0) return false;
  list->MarkFavourite(path);
  localPage->RedrawViews();
  return true;
}

bool TTargetManDlg::AddFavourite(const char* path, const char* name, FILETIME, int) {
  if (!localPage) return false;
  localPage->AddEntry(path, name);
  TTarHistoryList* list = localPage->List();
  // The entry is looked up again after being added, and the result decides: if the path is not in
  // the list there is nothing to mark and the call fails.
  int index = list ? list->FindPath(path) : -1;
  if (index < 0) return false;
  list->EntryAt(index)->SetFavourite(true);
  localPage->RedrawViews();
  return true;
}

// ------------------------------------------------------------ state files

bool TTargetManDlg::SaveTreeState() {
  // Without the page there is no tree to save: the stored one stays.
  if (!networkPage || !networkPage->Tree()) return true;
  TTargetTreeNode* chosen = networkPage->Selected();
  std::vector<TreeStateNode> nodes;
  try {
    for (TTargetTreeNode* n = TTFirstRoot(); n; n = NextNode(n)) {
      // Collapsed nodes are left out unless selected. A selected collapsed node is stored with
      // expanded 0 and selected 1.
      if (!n->expanded && n != chosen) continue;
      TreeStateNode record = {};
      record.level = n->level;
      CopyStringN(record.path, PathOf(n), sizeof record.path);
      CopyStringN(record.name, n->name, sizeof record.name);
      record.expanded = n->expanded ? 1 : 0;
      record.selected = n == chosen ? 1 : 0;
      nodes.push_back(record);
    }
  } catch (const std::bad_alloc&) {
    // Memory runs out before the file is touched, so the earlier tree state remains.
    return false;
  }
  char file[MAX_PATH];
  if (!NCTreeStateFile(file, sizeof file)) return false;
  return WriteTreeState(file, nodes) == 0;
}

bool TTargetManDlg::SaveStateFiles() {
  // A failed tree save ends the call before the local page's state is written. Without a local
  // page the tree's success is enough.
  if (!SaveTreeState()) return false;
  return !localPage || localPage->SaveState(CurrentKind(), true) == 0;
}

// --------------------------------------------------------------- running

bool RunTargetManager(TChannel* channel, HWND parent, const char* titleText, unsigned flags, TRepositories* set) {
  TNetworkSettings settings;
  TNetworkSettings::ReadUser(settings);
  const bool network = settings.server[0] || (set && set->count > 0);
  // The pages' templates name the list and tree view classes.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  TSheetMap map[3] = {
      {kSheetCaption, MAKEINTRESOURCEA(IDD_NC_TARGETMAN), 0, IDD_NC_TARGETMAN, 0},
      {"Network", MAKEINTRESOURCEA(IDD_NC_NETWORK), 0, IDD_NC_NETWORK, NetworkPageFactory},
      {"My Channels", MAKEINTRESOURCEA(IDD_NC_HISTORY), localPageMap, IDD_NC_HISTORY, TTarHistoryDlg::Factory},
  };
  // Without a network page the local page moves up to directly follow the header entry, and the
  // sheet is given a page count of 1, so the third entry is not used.
  if (!network) map[1] = map[2];
  bool chosen;
  {
    // A caller not built on the class library gets its window linked for
    // the run, with the module's help file.
    TNCParent link(parent, true);
    if (!TApp::GetApp()) {
      NCSetModuleError(NCERR_NOMEMORY);
      return false;
    }
    // Declared after link, the sheet is destroyed first, while its parent window is still linked.
    TTargetManDlg sheet(link.Win(), titleText, flags, settings, network ? 2 : 1, map, channel, set);
    sheet.Create();
    chosen = sheet.ReturnCode() == IDOK;
  }
  return chosen;
}

// ------------------------------------------------------------ the export

NCAPI NCHANNEL WINAPI NCSelectChannel(HWND parent, unsigned flags, const char* text) {
  NCSetModuleError(NCERR_SUCCESS);
  TChannel* channel = NCNewChannel(flags);
  if (!channel) return 0;
  // Cancelling also returns null. The module error was set to success at the start, so unless
  // something in between has set another code, the caller can tell a cancelled selection from a
  // failed one.
  if (!RunTargetManager(channel, parent, text, flags, NCRepositories())) {
    delete channel;
    return 0;
  }
  channel->selected = 1;
  channel->SetError(NCERR_SUCCESS);
  if (!(flags & NCSEL_NORESERVE)) {
    char identifier[2048] = "";
    if (channel->GetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier, sizeof identifier) && identifier[0] &&
        NCChannelRegistered(identifier)) {
      NCTrace("IsRegistered=True, Channel already used");
      NCSetModuleError(NCERR_IN_USE);
      delete channel;
      return 0;
    }
    if (!channel->RegisterID()) {
      NCSetModuleError(NCERR_IN_USE);
      delete channel;
      return 0;
    }
  }
  // Sent after the reservation has succeeded, so the notification concerns a channel that the
  // caller really receives and then owns.
  NCNotify(NCEVENT_SELECTED, channel);
  return channel;
}
