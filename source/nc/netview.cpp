// The Network view of a hosted tree: the configured directory servers and
// the elements below them.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "direntry.h"
#include "ncdirdlg.h"
#include "ncint.h"
#include "nclink.h"
#include "nwldap.h"
#include "regutil.h"
#include "repository.h"
#include "targettree.h"
#include "treehost.h"

namespace {

// Server items store an index into the repository set, not a pointer, so the repository is looked
// up again at each use. An unset set, an index out of range or an empty slot gives null, which
// callers must check.
TNWLdap* LdapAt(int index) {
  TRepositories* set = NCRepositories();
  if (!set || index < 0 || index >= set->count || !set->items[index]) return 0;
  return set->items[index]->AsLdap();
}

// Only the first ten objectclass values are compared; attributes of other names do not count
// towards the ten. Both the attribute name and the class are matched in any case.
bool HasClass(const TAttribute* list, const char* name) {
  int seen = 0;
  for (const TAttribute* a = list; a && seen < 10; a = a->Next()) {
    if (_stricmp(a->name, "objectclass")) continue;
    ++seen;
    if (!_stricmp(a->value, name)) return true;
  }
  return false;
}

// Either a port together with a host, or one of the four classes, makes an entry a channel. A port
// without a host is not enough, but such an entry still qualifies through its class.
bool IsChannelEntry(const TAttribute* list) {
  if (TAttribute::Lookup(list, "pontusPort", 1) && TAttribute::Lookup(list, "pontusHost", 1)) return true;
  for (const char* c : {"terminal", "pontusTerminal", "ioInfo", "telnetInfo"})
    if (HasClass(list, c)) return true;
  return false;
}

// Gives a tree node a list of its own, so that the entry the attributes were read from can be
// freed while the node lives on. An empty list gives null.
TAttribute* CopyList(const TAttribute* list) {
  TAttribute* copy = 0;
  for (const TAttribute* a = list; a; a = a->Next()) TAttribute::Append(copy, a->name, a->value);
  return copy;
}

}  // namespace

TNetworkView::TNetworkView(HWND treeWindow, HTREEITEM parent) : TTargetView(treeWindow, parent, NC_VIEW_NETWORK) {}

TNetworkView::~TNetworkView() {
  if (root) DeleteSubTree(root, 1);
  root = 0;
}

// Gives 0 while root is still unset, which is the case when CreateRoot makes the root item itself.
// Afterwards the root has level 0, servers 1 and the elements directly below a server 2;
// RetrieveChildrenFromLDAP chooses its base and filter by these numbers.
int TNetworkView::LevelBelow(HTREEITEM parent) {
  TNetworkNodeData* p = root ? NetNode(parent) : 0;
  return p && p->level >= 0 ? p->level + 1 : 0;
}

// The role is set only after AddFolder has returned, since AddFolder makes plain folders as well
// and leaves the role alone. On failure root stays null and 0 is returned.
int TNetworkView::CreateRoot(int) {
  insertingFolder = 1;
  root = AddFolder(parentItem, "Network", "", 1);
  insertingFolder = 0;
  if (!root) return 0;
  Node(root)->role = NODE_NETWORK_ROOT;
  return 1;
}

// A null path falls back to the name, whereas an empty one, as CreateRoot passes, is kept as it
// is.
HTREEITEM TNetworkView::AddFolder(HTREEITEM parent, const char* name, const char* path, int isRoot) {
  TNetworkNodeData* node = new TNetworkNodeData;
  node->closedImage = imageClosed;
  node->openImage = imageOpen;
  node->SetKind(isRoot ? KIND_ROOT : KIND_FOLDER);
  node->SetDisplayName(name);
  node->SetPath(path ? path : name);
  node->level = LevelBelow(parent);
  NCTrace("TNetworkView::AddFolder(): hParent=0x%x, iLevel=%i, item: %s, base: %s", (unsigned)(UINT_PTR)parent,
          node->level, node->DisplayName(), node->Path());
  // Roots keep the order in which they are made.
  HTREEITEM item = InsertNode(parent, node, isRoot ? TVI_LAST : TVI_SORT);
  if (item) AddPlaceholder(item);
  return item;
}

// The index must be the server's position in the repository set, because LdapAt uses it later to
// find the connection. The item's path is the search base, from which its first listing starts.
HTREEITEM TNetworkView::AddServerItem(HTREEITEM rootItem, int index, const char* host, const char* port,
                                      const char* searchBase) {
  TNetworkNodeData* node = new TNetworkNodeData;
  node->serverIndex = index;
  node->role = NODE_SERVER;
  node->SetKind(KIND_FOLDER);
  node->openImage = node->closedImage = imageServer;
  char name[600];
  snprintf(name, sizeof name, "%s:%s", host ? host : "", port ? port : "");
  // The port may hold a dot: the whole text is the name.
  node->display = name;
  // Setting display directly means that the capacity has to be set by hand too: a name of 12
  // characters gives 40, one of 55 gives 55.
  node->capacity = (int)strlen(name) > 40 ? (int)strlen(name) : 40;
  node->SetPath(searchBase);
  // Written as a constant because servers sit directly below the root. The level tells
  // RetrieveChildrenFromLDAP that it is listing a server.
  node->level = 1;
  HTREEITEM item = InsertNode(rootItem, node);
  if (item) AddPlaceholder(item);
  return item;
}

// The node keeps the attribute list it is given and makes no copy, so each call needs a list that
// nobody else frees. Channels get a placeholder as well, since a directory element may be a
// channel and still have elements below it.
HTREEITEM TNetworkView::AddNetworkItem(HTREEITEM parent, TAttribute* attributes, const char* name, const char* dn) {
  TNetworkNodeData* node = new TNetworkNodeData;
  node->attributes = attributes;
  node->isChannel = IsChannelEntry(attributes) ? 1 : 0;
  if (node->isChannel) {
    node->SetKind(KIND_CHANNEL);
    node->openImage = node->closedImage = imageChannel;
  } else {
    node->SetKind(KIND_FOLDER);
    node->openImage = imageOpen;
    node->closedImage = imageClosed;
  }
  node->SetDisplayName(name);
  node->SetPath(dn);
  node->level = LevelBelow(parent);
  NCTrace("TNetworkView::AddItem(): hParent=0x%x, iLevel=%i, item: %s, base: %s", (unsigned)(UINT_PTR)parent,
          node->level, node->DisplayName(), node->Path());
  HTREEITEM item = InsertNode(parent, node);
  if (item) AddPlaceholder(item);
  return item;
}

// The text is "host;port;path" when the server's address has both host and port, ";path" when
// either is empty, and the bare path when no server stands above the item. For example, host
// ldap1, port 389 and path ou=x give "ldap1;389;ou=x".
std::string TNetworkView::GetPathText(HTREEITEM item) {
  TNetworkNodeData* node = NetNode(item);
  if (!node) return "";
  // Climbs from the item, which may itself be the server, to the nearest server item. From the
  // Network root the climb runs out of parents and no repository is found.
  HTREEITEM server = item;
  while (server && NetNode(server) && NetNode(server)->role != NODE_SERVER) server = TreeView_GetParent(tree, server);
  TNWLdap* ldap = server && NetNode(server) ? LdapAt(NetNode(server)->serverIndex) : 0;
  std::string text;
  if (ldap && ldap->address && ldap->address->host[0] && ldap->address->port[0])
    text = std::string(ldap->address->host) + ";" + ldap->address->port + ";" + node->Path();
  else if (ldap)
    text = std::string(";") + node->Path();
  else
    text = node->Path();
  // 2047 characters and the terminator fill a buffer of 2048 bytes exactly.
  if (text.size() > 2047) text.resize(2047);
  return text;
}

// The directory name alone, without the host and port that GetPathText puts in front.
std::string TNetworkView::GetFullPath(HTREEITEM item) {
  TNodeData* node = Node(item);
  return node ? node->Path() : "";
}

// The root is filled from the repository set, without asking a server; other items are filled by a
// directory search. The node is marked as listed only on success, so an item whose server is not
// connected yet stays unlisted. The result is 1 when the item was listed.
int TNetworkView::ListFolder(HTREEITEM item) {
  TNetworkNodeData* node = NetNode(item);
  if (!node) return 0;
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  int done = 0;
  if (item == root) {
    HTREEITEM child = TreeView_GetChild(tree, item);
    while (child) {
      // The sibling has to be fetched before the deletion, as the child's handle is no longer
      // valid after it.
      HTREEITEM following = TreeView_GetNextSibling(tree, child);
      DeleteSubTree(child, 1);
      child = following;
    }
    TRepositories* set = NCRepositories();
    if (set && set->HasLdap())
      for (int i = 0; i < set->count; ++i) {
        TNWLdap* ldap = LdapAt(i);
        // Slots without a directory or an address are skipped, but i still counts them: with such
        // a slot at 0, the first server shown carries index 1.
        if (!ldap || !ldap->address) continue;
        if (!AddServerItem(root, i, ldap->address->host, ldap->address->port, ldap->address->searchBase)) break;
      }
    node->listed = 1;
    SortChildren(root, 1);
    done = 1;
  } else if (RetrieveChildrenFromLDAP(item)) {
    node->listed = 1;
    SortChildren(root, 1);
    TreeView_SelectItem(tree, item);
    done = 1;
  }
  SetCursor(old);
  return done;
}

// Replaces the item's children with the entries one level below its base. It gives 0, with the old
// children untouched, when the item has no node, has no server above it or the server is not
// connected.
int TNetworkView::RetrieveChildrenFromLDAP(HTREEITEM item) {
  TNetworkNodeData* node = NetNode(item);
  HTREEITEM server = item;
  while (server && NetNode(server) && NetNode(server)->role != NODE_SERVER) server = TreeView_GetParent(tree, server);
  TNWLdap* ldap = server && NetNode(server) ? LdapAt(NetNode(server)->serverIndex) : 0;
  if (!node || !ldap) return 0;
  // Not yet connected: a later expansion asks again.
  if (!ldap->IsConnected()) return 0;
  std::string base = node->Path();
  NCTrace("");
  NCTrace("tree RetrieveChildrenFromLDAP: iLevel=%i, srcbase: %s", node->level, base.c_str());
  // Detection has to come before the base is chosen, because it fills foundBase; it also decides
  // the filter and the naming below.
  if (ldap->GetServerType() == ST_UNKNOWN) ldap->DetectServerType();
  // Only the server item itself moves to the detected base. Deeper items carry the full directory
  // name of their own entry and search from there.
  if (node->level == 1 && ldap->foundBase[0]) base = ldap->foundBase;

  HTREEITEM child = TreeView_GetChild(tree, item);
  while (child) {
    HTREEITEM following = TreeView_GetNextSibling(tree, child);
    DeleteSubTree(child, 1);
    child = following;
  }
  bool halvik = ldap->GetServerType() == ST_HALVIK;
  const char* filter = "(objectClass=*)";
  // Server items have level 1, so a server of this type lists its ioInfo entries, and the items
  // below it list telnetInfo entries.
  if (halvik) filter = node->level == 0 ? "objectClass=*" : node->level == 1 ? "objectClass=ioInfo" : "objectClass=telnetInfo";
  TLdapResult found;
  if (ldap->SearchIn(base.c_str(), LDAP_SCOPE_ONELEVEL, filter, found) == LDAP_SUCCESS) {
    // The messages point into found, so found must outlive this loop.
    for (LDAPMessage* message : ldap->Entries(found.message)) {
      TDirEntry* read = 0;
      char dn[REPO_TEXT] = "";
      // GetAttributes also returns 1 when no memory was left for the entry, hence the second test
      // on the pointer.
      if (ldap->GetAttributes(read, message, dn) != 1 || !read) continue;
      // The value of the first component of the directory name: "cn=Site7,ou=x" shows as "Site7".
      std::string name = read->attributes && read->path ? read->path->value : "???";
      // A cluster entry appears as three items with the same directory name. Each gets a separate
      // copy of the attributes, since each node keeps its own list.
      if (halvik && TAttribute::Lookup(read->attributes, "ioIpAddressCluster", 1)) {
        for (const char* part : {"Cluster", "NodeA", "NodeB"})
          AddNetworkItem(item, CopyList(read->attributes), part, dn);
      } else {
        if (halvik)
          if (const char* id = TAttribute::Lookup(read->attributes, "managedElementID", 1)) {
            // An identifier of "id=A7" is shown as "A7"; one without an equal sign is shown whole.
            // The text is copied into name here, before the entry that holds it is freed.
            const char* equal = strchr(id, '=');
            name = equal ? equal + 1 : id;
          }
        if (!halvik) NCTrace("tree RetrieveChildrenFromLDAP: ELMNT: '%s', srcbase: %s", name.c_str(), base.c_str());
        AddNetworkItem(item, CopyList(read->attributes), name.c_str(), dn);
      }
      NCFreeEntry(read);
    }
  }
  return 1;
}

// The menu depends on the kind of item: root, server or directory element. Elements that are not
// channels get a greyed Open. The point comes in client coordinates of the tree.
int TNetworkView::ContextMenu(POINT p) {
  HTREEITEM item = Selected();
  TNetworkNodeData* node = NetNode(item);
  if (!node) return 0;
  HMENU menu = CreatePopupMenu();
  NCTreeHostRecord record;
  std::string text;
  FillRecord(record, item, 3, text);
  record.menu = menu;
  if (item == root) {
    AppendMenuA(menu, MF_STRING, CMD_ADD_SERVER, "&Add server...");
    record.menuKind = 3;
  } else if (node->role == NODE_SERVER) {
    AppendMenuA(menu, MF_STRING, CMD_DELETE, "&Delete");
    AppendMenuA(menu, MF_SEPARATOR, 0, 0);
    AppendMenuA(menu, MF_STRING, CMD_PROPERTIES, "&Properties");
    record.menuKind = 4;
    // Positions count from 0 and include the separator: Delete is 0, the separator 1, Properties
    // 2.
    record.posProperties = 2;
  } else {
    AppendMenuA(menu, MF_STRING | (node->IsChannel() ? 0 : MF_GRAYED), CMD_OPEN, "&Open...");
    AppendMenuA(menu, MF_SEPARATOR, 0, 0);
    AppendMenuA(menu, MF_STRING, CMD_PROPERTIES, "&Properties");
    record.menuKind = 5;
  }
  // The host receives the record, with the menu handle in it, before the menu is shown, so changes
  // it makes to the menu are visible to the user.
  NCCallHost(HOST_MENU, &record);
  ClientToScreen(tree, &p);
  // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND at the tree window, so nothing is
  // taken from the return value.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, tree, 0);
  DestroyMenu(menu);
  return 1;
}

// Commands act on the selected item, and without a selection nothing is handled. Those not listed
// here go on to the base class.
int TNetworkView::Command(int id, int code) {
  HTREEITEM item = Selected();
  if (!item) return 0;
  switch (id) {
    case CMD_PROPERTIES: ShowItemProperties(item); return 1;
    case CMD_ADD_SERVER: AddServerWithDialog(item); return 1;
    case CMD_OPEN: OpenItem(POINT()); return 1;
  }
  return TTargetView::Command(id, code);
}

// The server enters the repository set first, then the stored configuration, then the tree. A
// failure in the first step ends the whole action, while one in the second is only reported and
// the server stays usable in the running process.
void TNetworkView::AddServerWithDialog(HTREEITEM) {
  TServerDefinition definition = {};
  HWND owner = GetAncestor(tree, GA_ROOT);
  if (!NCAskServerDefinition(owner, definition, 0)) return;
  TRepositories* set = NCRepositories();
  // The old count serves twice: a count that has not grown means that the server was not added,
  // and it is the index of the new server. With three servers before, the new one is at 3.
  int before = set ? set->count : 0;
  if (set) set->AddServer(definition.host, definition.port, definition.searchBase);
  if (!set || set->count <= before) {
    MessageBoxA(owner, "Failed to add LDAP server", "Directory Error", MB_OK | MB_ICONERROR);
    return;
  }
  if (!NCAddLdapConfig(1, definition.host, definition.port, definition.searchBase))
    MessageBoxA(owner, "Failed to store LDAP server", "Save Error", MB_OK | MB_ICONERROR);
  TNetworkNodeData* rootNode = NetNode(root);
  // A root that has not been listed yet needs no item now, since ListFolder will take the server
  // from the set.
  if (rootNode && rootNode->listed) {
    // The entry shows the search base as given; the repository keeps its own.
    AddServerItem(root, before, definition.host, definition.port, definition.searchBase);
    SortChildren(root, 0);
  }
}

// Reads the whole stored list, drops one entry and writes the rest back. Root 1 is the current
// user's list, other values the machine's. Server, port and search base must all match, in any
// case; the result is 0 when none does.
int TNetworkView::RemoveServerConfig(const char* displayName, const char* searchBase, int root) {
  std::string name = displayName ? displayName : "";
  // The last colon separates the port, as AddServerItem joined them: "ldap1:389" gives "ldap1" and
  // "389".
  size_t colon = name.rfind(':');
  std::string server = colon == std::string::npos ? name : name.substr(0, colon);
  std::string port = colon == std::string::npos ? "" : name.substr(colon + 1);
  const char* wanted = root == 1 ? "LOCAL" : "GLOBAL";
  (void)wanted;
  HKEY rootKey = root == 1 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  struct TEntry {
    std::string server, port, base;
  };
  std::vector<TEntry> kept;
  bool dropped = false;
  std::vector<char> s(REPO_TEXT), p(REPO_TEXT), b(REPO_TEXT);
  for (int i = 0; i < REPO_MAX; ++i) {
    // Set afresh for each entry, because the call receives its address and may change it.
    unsigned size = REPO_TEXT - 1;
    s[0] = p[0] = b[0] = 0;
    if (!NCGetLdapConfigEx(rootKey, s.data(), p.data(), b.data(), &size, i)) break;
    // Only the first match is dropped, so a second identical entry stays in the list.
    if (!dropped && !lstrcmpiA(s.data(), server.c_str()) && !lstrcmpiA(p.data(), port.c_str()) &&
        !lstrcmpiA(b.data(), searchBase ? searchBase : "")) {
      dropped = true;
      continue;
    }
    kept.push_back({s.data(), p.data(), b.data()});
  }
  // Without a match the stored list is left exactly as it was.
  if (!dropped) return 0;
  // The list is cleared and rewritten rather than having one entry cut out, because the loop above
  // stops at the first index it cannot read and a gap would hide the entries behind it.
  NCClearLdapConfig(root);
  for (const TEntry& e : kept) NCAddLdapConfig(root, e.server.c_str(), e.port.c_str(), e.base.c_str());
  return 1;
}

// Works on server items only, and only after the user has agreed. The user's own list is tried
// first; the machine's list is touched only when the entry was not there and the user is an
// administrator. The item leaves the tree last, so it stays visible when nothing could be removed.
void TNetworkView::DeleteItemAndFile(HTREEITEM item) {
  TNetworkNodeData* node = NetNode(item);
  if (!node || node->role != NODE_SERVER) return;
  HWND owner = GetParent(tree);
  std::string question = std::string("Please confirm that you will delete this server.\n") + "Delete " +
                         node->DisplayName() + " ?";
  if (MessageBoxA(owner, question.c_str(), "Confirm Server Delete", MB_ICONWARNING | MB_YESNO) != IDYES) return;
  std::string name = node->DisplayName(), base = node->Path();
  bool removed = RemoveServerConfig(name.c_str(), base.c_str(), 1) != 0;
  if (!removed) {
    if (!IsUserAdministrator()) {
      MessageBoxA(owner, "You don't have authority to delete this server.", "Access Error", MB_OK | MB_ICONERROR);
      return;
    }
    removed = RemoveServerConfig(name.c_str(), base.c_str(), 2) != 0;
    if (!removed) {
      MessageBoxA(owner, "Server entry cannot be deleted.", "Unknown Error", MB_OK | MB_ICONERROR);
      return;
    }
  }
  DeleteSubTree(item, 1);
}

// A server shows its definition read-only. For other items the host is asked first, and only when
// it declines does a folder show its search base or a channel its settings read from the
// directory.
void TNetworkView::ShowItemProperties(HTREEITEM item) {
  TNetworkNodeData* node = NetNode(item);
  if (!node) return;
  HWND owner = GetParent(tree);
  if (node->role == NODE_SERVER) {
    TServerDefinition definition = {};
    std::string name = node->DisplayName();
    size_t colon = name.rfind(':');
    // Without a colon the position is npos, and substr then takes the whole name as the host.
    lstrcpynA(definition.host, name.substr(0, colon).c_str(), sizeof definition.host);
    if (colon != std::string::npos) lstrcpynA(definition.port, name.substr(colon + 1).c_str(), sizeof definition.port);
    lstrcpynA(definition.searchBase, node->Path(), sizeof definition.searchBase);
    NCAskServerDefinition(owner, definition, 1);
    return;
  }
  NCTreeHostRecord record;
  std::string text;
  FillRecord(record, item, 3, text);
  record.command = 5;
  if (NCCallHost(HOST_COMMAND, &record)) return;
  std::string path = GetPathText(item);
  if (path.empty()) return;
  char message[2300];
  if (node->IsFolder() && !node->IsChannel()) {
    snprintf(message, sizeof message, "Current search base:\n%s", path.c_str());
    MessageBoxA(owner, message, "Properties", MB_OK | MB_ICONINFORMATION);
    return;
  }
  TAttribute* attributes = 0;
  std::string name;
  if (RetrieveLdapProperties(item, attributes, name)) {
    TChannel channel(1, 0);
    TDirEntry entry(0, attributes, 0, 0);
    if (channel.Usable() && entry.CreateProperties(&channel, name.c_str(), 0, 0))
      NCShowChannelSheet(&channel, owner, 0, "Channel Properties");
    // NCFreeEntry is not used for this entry on the stack, so the list that RetrieveLdapProperties
    // handed over is released here, through the pointer the entry now holds.
    TAttribute::FreeList(entry.attributes);
    return;
  }
  snprintf(message, sizeof message, "Failed to read properties for search base:\n%s", path.c_str());
  MessageBoxA(owner, message, "Error", MB_OK | MB_ICONERROR);
}

// Channels of a gateway directory get their settings from the managed
// element above them; other directories give no channel properties here.
int TNetworkView::RetrieveLdapProperties(HTREEITEM item, TAttribute*& out, std::string& name) {
  // Cleared first, so that a caller finds null when 0 is returned. On success the list belongs to
  // the caller.
  out = 0;
  HTREEITEM server = item;
  while (server && NetNode(server) && NetNode(server)->role != NODE_SERVER) server = TreeView_GetParent(tree, server);
  TNWLdap* ldap = server && NetNode(server) ? LdapAt(NetNode(server)->serverIndex) : 0;
  TNetworkNodeData* node = NetNode(item);
  if (!ldap || !node || ldap->GetServerType() != ST_MARLIX_PONTUS) return 0;
  NCTrace("==> TNetworkView::RetrieveLdapProperties : %s", ldap->GetSearchBase() ? ldap->GetSearchBase() : "");
  TraceAttributes(node->attributes, "RetrieveLdapProperties");
  NCTrace("   Server type: ST_MARLIX_PONTUS");
  // The name runs from the managed element down to the item, joined by "."
  // as the channel tree names the same element.
  std::string assembled;
  // Walks upwards and puts each name in front: "Port1" below the managed element "Site7" gives
  // "Site7.Port1". The managed element's own name is still included before the walk stops.
  for (HTREEITEM walk = item; walk && walk != server; walk = TreeView_GetParent(tree, walk)) {
    TNetworkNodeData* n = NetNode(walk);
    if (!n || !*n->DisplayName()) break;
    assembled = assembled.empty() ? std::string(n->DisplayName()) : n->DisplayName() + ("." + assembled);
    if (HasClass(n->attributes, "pontusManagedElement")) break;
  }
  // The nearest managed element, which may be the item itself. It supplies a name and the linked
  // element when the item lacks them.
  TNetworkNodeData* element = 0;
  for (HTREEITEM walk = item; walk && walk != server && !element; walk = TreeView_GetParent(tree, walk)) {
    TNetworkNodeData* n = NetNode(walk);
    if (n && HasClass(n->attributes, "pontusManagedElement")) element = n;
  }
  if (assembled.empty() && element) {
    // The value of the managed element's own first component.
    std::string value = element->Path();
    // From "cn=Site7,ou=x" this takes what lies between the first equal sign and the next comma,
    // "Site7".
    size_t equal = value.find('=');
    value = equal == std::string::npos ? std::string() : value.substr(equal + 1);
    assembled = value.substr(0, value.find(','));
    if (assembled.empty())
      if (const char* cn = TAttribute::Lookup(element->attributes, "cn", 1)) {
        const char* after = strchr(cn, '=');
        assembled = after ? after + 1 : cn;
      }
  }
  // The item's own attributes stay as they are: a copy is completed.
  TDirEntry* entry = new TDirEntry(0, CopyList(node->attributes));
  TAttribute::SetOrAppend(entry->attributes, "name", assembled.c_str(), 1);
  const char* linked = "pontusLinkedManagedElement";
  // The item's own link wins; the managed element's is added only when the item has none. This
  // precedes the query below, which receives the completed entry.
  if (!TAttribute::Lookup(entry->attributes, linked, 1) && element)
    if (const char* value = TAttribute::Lookup(element->attributes, linked, 1))
      TAttribute::Append(entry->attributes, linked, value);
  ldap->GetAttributesForNetworkElement(ldap->GetSearchBase(), assembled.c_str(), entry);
  if (entry) {
    TraceAttributes(entry->attributes, "After GetAttributesForNetworkElement");
    out = entry->attributes;
    // The list now belongs to the caller, so it is detached before the entry is freed.
    entry->attributes = 0;
    NCFreeEntry(entry);
  }
  name = assembled;
  NCTrace("<== TNetworkView::RetrieveLdapProperties");
  return 1;
}

// ------------------------------------------------ server definition box

int NCAskServerDefinition(HWND owner, TServerDefinition& definition, int readOnly) {
  TNCParent parent(owner, true);
  if (readOnly) {
    // The box shows host and port as one text, "ldap1:389", or the host alone when the port is
    // empty.
    std::string hostAndPort = definition.host;
    if (definition.port[0]) hostAndPort += std::string(":") + definition.port;
    TAddServerDlg dlg(parent.Win(), hostAndPort.c_str(), definition.searchBase);
    return dlg.Execute();
  }
  TAddServerDlg dlg(parent.Win());
  // Cancelling leaves the caller's definition unchanged.
  if (!dlg.Execute()) return 0;
  lstrcpynA(definition.host, dlg.server, sizeof definition.host);
  lstrcpynA(definition.port, dlg.port, sizeof definition.port);
  lstrcpynA(definition.searchBase, dlg.searchBase, sizeof definition.searchBase);
  return 1;
}
