// The "Network" page: roots per repository whose texts follow the
// connection states, children fetched through the target tree, search as
// you type, and Add to favorites.
#include "netpage.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "dirrepo.h"
#include "ncint.h"
#include "nwldap.h"
#include "pxdesk.h"
#include "pxhelp.h"
#include "repository.h"
#include "rmconn.h"

namespace {

// Runs the page that shows each repository as a tree root and lets the user browse, search and
// copy channels to the favourites. InitDlg builds the roots, starts a timer if states may still
// change, and restores the stored expansion and selection. Each tick has UpdateRoots carry state
// changes from the repository set to the root texts, under the status lock. Expanding a node
// fetches its children through the target tree, and a change of selection decides which buttons
// are enabled. The page's own commands have no effect until InitDlg has set initialised.
const char* const kLdapLibrary = "wldap32.dll";
const char* const kStateSignature = "CNF";
const char* const kStateName = "---";
const unsigned kStateVersion = 256;

TControlMap pageMap[] = {
    {IDC_NC_FAVOURITE, 0, 0, TButton::New, 0},
    {0, 0, 0, 0, 0},
};

// Gives, for host "dir1" and port "389", the text "dir1:389 - connected". Without an address both
// parts are empty and only the colon remains.
std::string HostPortText(TNWLdap* ldap, const char* state) {
  char text[3 * REPO_TEXT];
  _snprintf(text, sizeof text - 1, "%s:%s - %s", ldap->address ? ldap->address->host : "",
            ldap->address ? ldap->address->port : "", state);
  // _snprintf writes no terminator when the text is cut off, so the last byte is set by hand.
  text[sizeof text - 1] = 0;
  return text;
}

std::string ManagerText(RMConnection* connection, const char* state) {
  char text[3 * REPO_TEXT];
  _snprintf(text, sizeof text - 1, "%s - %s", connection->ProgId(), state);
  text[sizeof text - 1] = 0;
  return text;
}

// Adds a placeholder child so that the root can be expanded.
void AddPlaceholder(TTargetTreeNode* root) {
  // The constructor gets the root as parent and links the node below it; MakeRoots relies on this
  // when it checks firstChild.
  TTargetTreeNode* dummy = 0;
  // A node has one of three sources, and the one that is set picks the constructor.
  if (root->directory) dummy = new (std::nothrow) TTargetTreeNode(root->owner, root->directory, root, "dummy", "", 1);
  else if (root->manager) dummy = new (std::nothrow) TTargetTreeNode(root->owner, root->manager, root, "dummy", "", 1);
  else dummy = new (std::nothrow) TTargetTreeNode(root->owner, root->local, root, "dummy", "", 1, 0);
  // While MakeRoots runs, the root has no tree item yet. InitDlg then adds root and children
  // together; only a later call, from UpdateRoots, adds the item here.
  if (dummy && root->item) root->owner->AddNode(dummy);
}

}  // namespace

TTarTreeDlg::TTarTreeDlg(TWin* sheet, TNetPageHost* host, TRepositories* set)
    : TChildDlg(g_ncModule, MAKEINTRESOURCEA(IDD_NC_NETWORK), sheet, pageMap),
      host(host),
      repositories(set),
      firstRoot(0),
      searchEdit(0),
      searchTimer(0),
      connectionTimer(0),
      waitCursor(LoadCursorA(0, (LPCSTR)IDC_WAIT)),
      matchIndex(0),
      initialised(0),
      selected(0),
      tree(0) {
  searchText[0] = 0;
}

TTarTreeDlg::~TTarTreeDlg() {
  if (hWnd) {
    if (searchTimer) ::KillTimer(hWnd, NC_TIMER_SEARCH);
    if (connectionTimer) ::KillTimer(hWnd, NC_TIMER_CONNECTION);
  }
  // The root list is not a member of this page. The owner check keeps the page from deleting nodes
  // that belong to another tree.
  if (tree && TTFirstRoot() && TTFirstRoot()->owner == tree) DeleteAllNodes();
}

int TTarTreeDlg::Say(const char* text, const char* caption, UINT type) {
  return MessageBoxA(hWnd, text, caption, type);
}

// ----------------------------------------------------------------- roots

void TTarTreeDlg::RootText(int i, char* text, unsigned size, int& placeholder, int& settled) {
  // placeholder becomes 1 when the root can be expanded now, settled becomes 0 when its text is
  // still expected to change. The order of the tests matters, because the first state that applies
  // gives the text.
  TRepository* r = repositories->items[i];
  std::string out;
  placeholder = 0;
  settled = 1;
  if (TNWLdap* ldap = r->AsLdap()) {
    // Comes before the connection states: without the client library the root names the missing
    // file, whatever the states say.
    if (!NCDirectoryClientPresent()) {
      char missing[3 * REPO_TEXT];
      _snprintf(missing, sizeof missing - 1, "%s:%s - Can not connect. %s missing.",
                ldap->address ? ldap->address->host : "", ldap->address ? ldap->address->port : "", kLdapLibrary);
      missing[sizeof missing - 1] = 0;
      out = missing;
    } else if (r->IsConnected()) {
      out = HostPortText(ldap, "connected");
      placeholder = 1;
    } else if (r->HasError()) {
      out = HostPortText(ldap, "no connection");
    } else if (!NCAllSettled()) {
      out = HostPortText(ldap, "connecting...");
      settled = 0;
    } else {
      out = HostPortText(ldap, "unknown state");
    }
  } else if (TDir* dir = r->AsDir()) {
    // A local folder has no connection to wait for, so it can be expanded at once.
    out = dir->directory;
    placeholder = 1;
  } else if (RMConnection* rm = r->AsResourceManager()) {
    if (rm->IsConnected()) {
      out = ManagerText(rm, "connected");
      placeholder = 1;
    } else if (rm->IsBusy()) {
      out = ManagerText(rm, "connecting...");
      settled = 0;
    } else if (rm->HasError()) {
      out = ManagerText(rm, rm->GetErrorText().c_str());
    } else if (!rm->IsVerified()) {
      out = ManagerText(rm, "unknown state");
      settled = 0;
    } else {
      // Verified, but neither connected, busy nor failed. The root stays expandable, so its
      // children can still be asked for.
      out = ManagerText(rm, "was bound");
      placeholder = 1;
    }
  }
  lstrcpynA(text, out.c_str(), size);
}

// Makes the nodes only; InitDlg puts them into the tree control. The result is true when at least
// one root exists, also if memory ran out after it.
bool TTarTreeDlg::MakeRoots() {
  // Held over the whole loop, so that the state a text is made from and the displayed flag stored
  // with it belong together.
  TLockGuard hold(NCStatusLock());
  for (int i = 0; i < repositories->count; ++i) {
    TRepository* r = repositories->items[i];
    if (!r) continue;
    char text[TT_TEXT];
    int placeholder, settled;
    RootText(i, text, sizeof text, placeholder, settled);
    TTargetTreeNode* root = 0;
    if (TNWLdap* ldap = r->AsLdap())
      root = new (std::nothrow) TTargetTreeNode(tree, ldap, 0, text, ldap->GetSearchBase(), 0);
    else if (TDir* dir = r->AsDir())
      root = new (std::nothrow) TTargetTreeNode(tree, dir, 0, text, dir->directory, 0, 1);
    else if (RMConnection* rm = r->AsResourceManager())
      root = new (std::nothrow) TTargetTreeNode(tree, rm, 0, text, "0", 0);
    // AddPlaceholder returns nothing, so the root's firstChild tells whether it worked.
    if (!root || (placeholder && !(AddPlaceholder(root), root->firstChild))) {
      NCSetModuleError(NCERR_NOMEMORY);
      return firstRoot != 0;
    }
    r->displayed = settled;
    if (!firstRoot) firstRoot = root;
  }
  return firstRoot != 0;
}

void TTarTreeDlg::SetRootsOf(TRepository* repository, const char* text) {
  for (TTargetTreeNode* n = TTFirstRoot(); n; n = n->nextSibling) {
    // The casts bring the three kinds of source to the common base class, so that one comparison
    // with the repository serves them all.
    TRepository* source = n->directory   ? static_cast<TRepository*>(n->directory)
                          : n->manager ? static_cast<TRepository*>(n->manager)
                                       : static_cast<TRepository*>(n->local);
    if (source == repository) SetNodeText(n, text);
  }
}

// Works in three passes: failed, connected, connecting. Each pass takes the next repository in
// that state, updates its roots and flags, and resets the state.
void TTarTreeDlg::UpdateRoots() {
  TLockGuard hold(NCStatusLock());
  int state;
  for (int i; (i = repositories->FindFailed(state)) >= 0;) {
    TRepository* r = repositories->items[i];
    if (TNWLdap* ldap = r->AsLdap())
      SetRootsOf(r, HostPortText(ldap, state == REPO_FAILED ? "connection failed" : "TIMEOUT").c_str());
    else if (RMConnection* rm = r->AsResourceManager())
      SetRootsOf(r, ManagerText(rm, rm->GetErrorText().c_str()).c_str());
    r->SetError(1);
    // Without the reset the loop would find the same index again and not end.
    repositories->ResetState(i);
  }
  for (int i; (i = repositories->FindConnected()) >= 0;) {
    TRepository* r = repositories->items[i];
    // A first bind's message id reads as connected: only the poll's
    // verdict, which sets the flag, counts for a directory server.
    if (r->AsLdap() && !r->IsConnected()) {
      // The entry stays marked as connected for a later tick. Leaving the loop keeps this pass
      // from finding it again at once.
      repositories->states[i] = REPO_CONNECTED;
      break;
    }
    if (TNWLdap* ldap = r->AsLdap()) SetRootsOf(r, HostPortText(ldap, "connected").c_str());
    else if (RMConnection* rm = r->AsResourceManager()) SetRootsOf(r, ManagerText(rm, "connected").c_str());
    r->SetConnected(1);
    repositories->ResetState(i);
    // A root made before the connection was up has no child and could not be expanded, so it gets
    // its placeholder now. Roots that already have children keep them.
    for (TTargetTreeNode* n = TTFirstRoot(); n; n = n->nextSibling)
      if ((n->directory && n->directory == r->AsLdap()) || (n->manager && n->manager == r->AsResourceManager()))
        if (!n->firstChild) AddPlaceholder(n);
  }
  for (int i; (i = repositories->FindConnecting()) >= 0;) {
    TRepository* r = repositories->items[i];
    if (TNWLdap* ldap = r->AsLdap()) SetRootsOf(r, HostPortText(ldap, "connecting...").c_str());
    else if (RMConnection* rm = r->AsResourceManager()) SetRootsOf(r, ManagerText(rm, "connecting...").c_str());
    // Clears the connected flag, so a repository that is connecting again no longer counts as
    // connected from an earlier time.
    r->SetConnected(0);
    repositories->ResetState(i);
  }
}

// ----------------------------------------------------------------- start

int TTarTreeDlg::InitDlg(int focusId) {
  TChildDlg::InitDlg(focusId);
  // A caller may pass no set; the page then shows the module's own.
  if (!repositories) repositories = NCRepositories();
  if (host) host->RegisterNetworkPage(this);
  searchEdit = new TEdit(this, IDC_NC_SEARCHTEXT, 0);
  // Comes before MakeRoots, which hands the tree to each node as its owner.
  tree = new TTargetTree(this);
  tree->Create();
  ::SetFocus(tree->Handle());
  // With nothing to show, the page stays uninitialised: no timer is started and its commands have
  // no effect.
  if (!repositories || !MakeRoots()) return 0;
  for (TTargetTreeNode* n = TTFirstRoot(); n; n = n->nextSibling) {
    tree->AddNode(n);
    ShowChildren(n);
  }
  bool hasManager = false;
  for (int i = 0; i < repositories->count; ++i)
    if (repositories->GetResourceManager(i)) hasManager = true;
  // The timer runs only if a text can still change: a connection is open to settle, the connect
  // thread is running, or there is a resource manager.
  if (!NCAllSettled() || NCConnectThreadRunning() || hasManager) {
    connectionTimer = ::SetTimer(hWnd, NC_TIMER_CONNECTION, NC_CONNECTION_TICK, 0);
    if (!connectionTimer) {
      // Read before the calls below can overwrite it. The page goes on without the timer, but its
      // root texts then stay as they are.
      DWORD error = GetLastError();
      NCSetModuleError(NCERR_SETTIMER);
      NCTrace("Setting the connection timer failed. (%lu)", error);
    }
  }
  RestoreStoredNodes();
  initialised = 1;
  return 0;
}

// Expands and selects again the nodes recorded in the user's state file. Nodes that are no longer
// in the tree are skipped without a message.
void TTarTreeDlg::RestoreStoredNodes() {
  NCTrace("netw ExpandStoredTreeItems ===>");
  std::vector<TStoredNode> stored;
  char path[MAX_PATH];
  TDeskTop desk(kStateSignature, kStateName, kStateVersion);
  if (NCTreeStateFile(path, sizeof path) && desk.Read(path, kStateVersion) == 0) {
    TStoredNode record;
    // Records are numbered from 1 without gaps. The call without a buffer only asks whether the
    // record exists.
    for (int id = 1; desk.Get(id, 0, 0) > 0; ++id) {
      memset(&record, 0, sizeof record);
      desk.Get(id, &record, sizeof record);
      // The strings come from a file, so both are terminated here before they are compared.
      record.path[sizeof record.path - 1] = record.name[sizeof record.name - 1] = 0;
      stored.push_back(record);
    }
  }
  int highest = -1;
  for (const TStoredNode& s : stored) highest = s.level > highest ? s.level : highest;
  // Goes level by level, because children exist only after their parent has been fetched: a stored
  // node of level 2 can be found only once its parent on level 1 has been expanded.
  for (int level = 0; level <= highest; ++level)
    for (const TStoredNode& s : stored) {
      if (s.level != level) continue;
      TTargetTreeNode* found = 0;
      // The match is by level and name, ignoring case. Of two nodes with the same name on one
      // level, the first in tree order is taken.
      for (TTargetTreeNode* n = firstRoot; n && !found; n = NextNode(n))
        if (n->level == level && !_stricmp(n->name, s.name)) found = n;
      if (!found) continue;
      if (s.expanded && tree->RetrieveChildren(found)) {
        found->expanded = 1;
        // The children have just been fetched. The flag makes Expanding return early, so that the
        // expansion does not fetch them a second time.
        g_ttSelecting = 1;
        tree->Expand(found->item, TVE_EXPAND);
        g_ttSelecting = 0;
      }
      if (s.selected) {
        tree->SelectItem(found->item);
        selected = found;
        if (host) {
          host->SetSelectedNode(found);
          host->EnableOpen(true);
          host->EnableProperties(true);
        }
      }
    }
  NCTrace("netw ExpandStoredTreeItems <===");
}

// ------------------------------------------------------------- messages

// Through the library's help, which never blocks on a help file that is not
// installed as the help engine's own box does.
int TTarTreeDlg::HelpContext(HELPINFO* info) {
  // GetKeyState is negative while a key is down, so this takes F1 without Shift; other help
  // requests go to the base class.
  if (GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0) {
    PxHelp(hWnd, NCHelpFilePath(), HELP_CONTEXT, IDD_NC_NETWORK);
    return 1;
  }
  return TChildDlg::HelpContext(info);
}

int TTarTreeDlg::Sized(TRect&, unsigned) {
  Layout();
  return 0;
}

void TTarTreeDlg::Layout() {
  RECT page, next;
  HWND nextButton = GetDlgItem(hWnd, IDC_NC_NEXT);
  // A size message can arrive before the controls exist; there is nothing to arrange then.
  if (!nextButton || !GetClientRect(hWnd, &page) || !GetWindowRect(nextButton, &next)) return;
  int buttonHeight = next.bottom - next.top;
  int buttonWidth = next.right - next.left;
  // Distances follow the button height, so the layout scales with the dialog font. A height of 24
  // gives a margin of 3 and a band of 60. On a page 300 high the band starts at 237, and the tree
  // ends at 234.
  int margin = buttonHeight / 8 > 0 ? buttonHeight / 8 : 1;
  int bandHeight = buttonHeight * 2 + 4 * margin;
  int bandTop = page.bottom - margin - bandHeight;
  MoveWindow(GetDlgItem(hWnd, IDC_NC_NETTREE), margin, margin, page.right - 2 * margin, bandTop - 2 * margin, TRUE);
  RECT fav;
  HWND favourite = GetDlgItem(hWnd, IDC_NC_FAVOURITE);
  GetWindowRect(favourite, &fav);
  int favWidth = fav.right - fav.left;
  MoveWindow(favourite, margin, page.bottom - margin * 3 - buttonHeight, favWidth, buttonHeight, TRUE);
  int groupLeft = 2 * margin + favWidth + 4 * margin;
  int groupWidth = page.right - margin - groupLeft;
  MoveWindow(GetDlgItem(hWnd, IDC_NC_SEARCHGROUP), groupLeft, bandTop, groupWidth, bandHeight, TRUE);
  int inner = buttonHeight;
  int rowTop = bandTop + inner;
  // With a group of 300, a button of 60, a margin of 3 and a height of 24, the edit field is 198
  // wide. It ends at 210 in the group and the button starts at 228, six margins further on.
  int editWidth = groupWidth - buttonWidth - 6 * margin - 2 * inner / 2;
  MoveWindow(GetDlgItem(hWnd, IDC_NC_SEARCHTEXT), groupLeft + inner / 2, rowTop, editWidth > 20 ? editWidth : 20,
             buttonHeight, TRUE);
  MoveWindow(nextButton, groupLeft + groupWidth - inner / 2 - buttonWidth, rowTop, buttonWidth, buttonHeight, TRUE);
}

int TTarTreeDlg::Timer(int id) {
  if (id == NC_TIMER_SEARCH) {
    // A Windows timer repeats until it is killed, so it is stopped here to get one search per
    // pause in typing. Clearing searchTimer also lets the Next button work again.
    if (searchTimer) ::KillTimer(hWnd, NC_TIMER_SEARCH);
    searchTimer = 0;
    RunSearch(false);
    return 1;
  }
  if (id == NC_TIMER_CONNECTION) {
    UpdateRoots();
    return 1;
  }
  return 0;
}

int TTarTreeDlg::Command(int id, unsigned notifyCode) {
  // The page's own commands are reported as handled but do nothing yet; any other id is left to
  // the caller.
  if (!initialised) return id == IDC_NC_NEXT || id == IDC_NC_FAVOURITE || id == NC_CMD_PROPERTIES;
  switch (id) {
    case IDC_NC_NEXT:
      // While the delayed search for new text is pending, matchIndex does not belong to a result
      // yet, so Next is ignored.
      if (!searchTimer) RunSearch(true);
      return 1;
    case NC_CMD_PROPERTIES:
      if (host) host->ShowProperties();
      return 1;
    case IDC_NC_FAVOURITE:
      AddToFavourites();
      return 1;
    case IDC_NC_SEARCHTEXT:
      if (notifyCode != EN_CHANGE) return 0;
      ::GetDlgItemTextA(hWnd, IDC_NC_SEARCHTEXT, searchText, sizeof searchText);
      if (searchText[0]) {
        EnableWindow(GetDlgItem(hWnd, IDC_NC_NEXT), TRUE);
        // Each change restarts the delay, so the search runs only after typing has paused.
        if (searchTimer) ::KillTimer(hWnd, NC_TIMER_SEARCH);
        matchIndex = 0;
        searchTimer = ::SetTimer(hWnd, NC_TIMER_SEARCH, NC_SEARCH_DELAY, 0);
      } else {
        // A timer that is still running needs no stop here, since RunSearch returns at once for an
        // empty text.
        EnableWindow(GetDlgItem(hWnd, IDC_NC_NEXT), FALSE);
      }
      return 1;
  }
  return TChildDlg::Command(id, notifyCode);
}

int TTarTreeDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (id != IDC_NC_NETTREE || !hdr || !tree) return TChildDlg::Notify(id, hdr, result);
  switch (hdr->code) {
    // The control may send the ANSI or the wide form of a notification. The fields read here have
    // the same place in both structures.
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW:
      Expanding((NMTREEVIEWA*)hdr);
      return 0;
    case NM_DBLCLK:
      DoubleClicked();
      return 0;
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
      SelectionChanged(tree->NodeFromItem(((NMTREEVIEWA*)hdr)->itemNew.hItem));
      return 0;
  }
  return TChildDlg::Notify(id, hdr, result);
}

// ------------------------------------------------------------- fetching

void TTarTreeDlg::FetchFailed(TTargetTreeNode* node, const char* caption) {
  if (node->manager) {
    Say(node->manager->GetErrorText().c_str(), caption ? caption : "Resource Manager Error", MB_OK | MB_ICONERROR);
  } else if (node->directory) {
    Say("The search for network elements failed.\nCheck if you have defined the right \nsearch base in "
        "the Tellarc Configuration Tool",
        "Directory Server Error", MB_OK | MB_ICONERROR);
  } else {
    Say("The search for network elements failed.", "Directory Error", MB_OK | MB_ICONERROR);
  }
}

void TTarTreeDlg::Expanding(NMTREEVIEWA* info) {
  TTargetTreeNode* node = tree->NodeFromItem(info->itemNew.hItem);
  if (!node) return;
  bool wasExpanded = (info->itemNew.state & TVIS_EXPANDED) != 0;
  int before = node->expanded;
  // Kept up to date before the early return below, so that expansions made by the program are
  // recorded too.
  node->expanded = !wasExpanded;
  if (g_ttSelecting || info->action == TVE_COLLAPSE) return;
  bool fetch;
  // A resource manager's node is fetched unless it was already expanded with real children, so one
  // without a child is asked as well. Other nodes are fetched only if they have a child, at least
  // the placeholder, and were not expanded before.
  if (node->manager)
    fetch = !(before && node->firstChild && !node->firstChild->placeholder);
  else
    fetch = node->firstChild && !before;
  if (!fetch) return;
  SetCursor(waitCursor);
  if (!tree->RetrieveChildren(node)) FetchFailed(node, 0);
}

void TTarTreeDlg::DoubleClicked() {
  TTargetTreeNode* node = tree->NodeFromItem(tree->GetSelection());
  if (!node) return;
  // A channel that can be opened is opened; any other node has its children fetched, and a message
  // gives the reason if that fails.
  if (IsOpenable(node)) {
    if (host) host->OpenSelected();
    return;
  }
  if (tree->RetrieveChildren(node)) return;
  const char* why = "";
  std::string text;
  if (node->manager) {
    text = node->manager->GetErrorText();
    why = text.c_str();
  } else if (node->directory) {
    // Tested first, because a server whose connection failed is not connected either, and the
    // first text says more.
    if (node->directory->HasError()) why = "Connection to LDAP server failed";
    else if (!node->directory->IsConnected()) why = "Not connected to LDAP server";
  }
  Say(why, "Retrieval of children failed", MB_OK | MB_ICONERROR);
}

void TTarTreeDlg::SelectionChanged(TTargetTreeNode* node) {
  selected = node;
  if (host) host->SetSelectedNode(node);
  HWND favourite = GetDlgItem(hWnd, IDC_NC_FAVOURITE);
  // The tree can report an empty selection; everything that needs a node is then disabled.
  if (!node) {
    if (host) {
      host->EnableOpen(false);
      host->EnableProperties(false);
    }
    EnableWindow(favourite, FALSE);
    return;
  }
  bool openable = IsOpenable(node) != 0;
  if (host) {
    host->EnableOpen(openable);
    // Properties need a channel, while Open takes any openable node.
    host->EnableProperties(openable && IsChannel(node));
  }
  // A channel marked notOpenable can still be copied. AddToFavourites tests the same condition, so
  // a change has to be made in both places.
  EnableWindow(favourite, openable || (IsChannel(node) && node->notOpenable));
}

// --------------------------------------------------------------- search

void TTarTreeDlg::ShowFound(TDirEntry* entry) {
  if (!entry) return;
  // SearchAll leaves here the repository its hit came from. It picks the root below which the
  // entry's path is looked up.
  int current = repositories->current;
  TTargetTreeNode* root = 0;
  if (TNWLdap* ldap = repositories->GetLdap(current)) root = FindRootForRepository(ldap);
  else if (TDir* dir = repositories->GetDir(current)) root = FindRootForFolder(dir);
  else if (RMConnection* rm = repositories->GetResourceManager(current)) root = FindRootForConnection(rm);
  if (root && tree->SelectStoredPath(entry->path, root)) SelectionChanged(tree->NodeFromItem(tree->GetSelection()));
}

// Finds the first hit for new text, or with next the one after the last hit, starting over at the
// end. With hits 0 and 1 and matchIndex 1, Next asks for 2, finds nothing and shows 0 again.
void TTarTreeDlg::RunSearch(bool next) {
  if (!repositories || !searchText[0]) return;
  HCURSOR previous = SetCursor(waitCursor);
  TDirEntry* entry = 0;
  int index = next ? matchIndex + 1 : 0;
  int found = repositories->SearchAll(searchText, REPO_SCOPE_SUBTREE, index, entry, 0);
  if (next) {
    matchIndex = matchIndex + 1;
    if (!found) {
      matchIndex = 0;
      index = 0;
      found = repositories->SearchAll(searchText, REPO_SCOPE_SUBTREE, index, entry, 0);
    }
    if (!found) {
      // No hit at all, not even from the start. At -1, the following Next asks for index 0.
      matchIndex = -1;
      MessageBeep(0xFFFFFFFF);
    }
  } else {
    matchIndex = 0;
  }
  if (found) ShowFound(entry);
  // Freed only now, because ShowFound still reads the entry's path.
  NCFreeEntry(entry);
  SetCursor(previous);
}

// ------------------------------------------------------------ favourites

void TTarTreeDlg::AddToFavourites() {
  TTargetTreeNode* node = selected;
  if (!node) {
    Say("Please, select an item!", "Note", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!IsOpenable(node) && !(IsChannel(node) && node->notOpenable)) {
    Say("This item can not be added to favorites.", "Note", MB_OK | MB_ICONINFORMATION);
    return;
  }
  char question[2 * TT_TEXT + 100];
  _snprintf(question, sizeof question - 1, "Do you want to store a local copy of '%s' in '%s'", node->name,
            "My Channels");
  question[sizeof question - 1] = 0;
  if (Say(question, "Confirm Add To Favorites", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  char fileName[MAX_PATH] = "";
  // Stands in for a node without an entry, so that the calls below always have an object to work
  // on.
  TDirEntry empty;
  const TDirEntry* entry = node->entry ? node->entry : &empty;
  if (node->local) {
    // A local node already has a file, so the part after the last backslash is the name:
    // "D:\nets\line1.dat" gives "line1.dat". Other nodes take the name from their entry.
    const char* base = strrchr(node->path, '\\');
    lstrcpynA(fileName, base ? base + 1 : node->path, sizeof fileName);
  } else if (!entry->GetChannelFileName(fileName, sizeof fileName) || !fileName[0]) {
    Say("File name could not be retreived. Could not add to favorites.", "Error", MB_OK | MB_ICONERROR);
    return;
  }
  char directory[MAX_PATH] = "";
  NCChannelDirectory(directory, sizeof directory);
  std::string path = std::string(directory) + "\\" + fileName;
  TFavouriteList* list = host ? host->Favourites() : 0;
  // A path that the list already has is only marked; a new entry is added just when that finds
  // none.
  if (list && !list->MarkFavourite(path.c_str())) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int freeFlag = !NCChannelInUse(path.c_str(), 0);
    if (!list->AddFavourite(path.c_str(), node->name, now, freeFlag)) {
      NCSetModuleError(NCERR_NOMEMORY);
      Say("Memory could not be allocated. Could not add to favorites.", "Error", MB_OK | MB_ICONERROR);
      return;
    }
  }
  bool written;
  // A node that is already the favourite's own file counts as written, since copying a file onto
  // itself would fail. Otherwise FALSE lets the copy replace an older file of that name.
  if (node->local)
    written = !_stricmp(node->path, path.c_str()) || CopyFileA(node->path, path.c_str(), FALSE);
  else
    written = NCWriteFavouriteFile(entry, node->name, directory, fileName);
  if (!written)
    Say("The channel file could not be written.", "Error", MB_OK | MB_ICONERROR);
}
