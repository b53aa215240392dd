// The target tree: its nodes, their images, which of them can be opened,
// and the fetching of a node's children from a directory server, a
// resource manager or a local channel folder.
#include "targettree.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "dirrepo.h"
#include "ncicons.h"
#include "ncint.h"
#include "nwldap.h"
#include "repository.h"
#include "rmconn.h"

namespace {

// Head of the chain of root nodes, one for the whole process and not one per control. Link appends
// to it and DeleteNode moves it on.
TTargetTreeNode* firstRoot = 0;
// The first root that got an item in the control; AddNode tests it to place the roots in order.
TTargetTreeNode* firstInsertedRoot = 0;

const char* const kPlaceholderName = "dummy";
const unsigned kChannelNameLength = 100;

const char* Attr(const TTargetTreeNode* node, const char* name) {
  return node ? TAttribute::Lookup(node->Attributes(), name, 1) : 0;
}

// A missing attribute counts as no match; the value is compared without regard to case.
bool AttrIs(const TTargetTreeNode* node, const char* name, const char* value) {
  const char* v = Attr(node, name);
  return v && !_stricmp(v, value);
}

// Manager nodes keep their id as decimal text in path, written there by RetrieveFromManager.
LONG NodeId(const TTargetTreeNode* node) { return atol(node->path); }

// The text after the first "=", or the whole text.
std::string TextAfterEqual(const char* text) {
  const char* equal = strchr(text, '=');
  return equal ? equal + 1 : text;
}

// The value of the first (own) component of an entry's name.
std::string FirstComponent(const TDirEntry* entry) {
  return entry && entry->path ? entry->path->value : "";
}

// Drops the first child (the placeholder) of a node whose fetch failed.
void DropFirstChild(TTargetTreeNode* node) {
  TTargetTreeNode* first = node->firstChild;
  if (!first) return;
  // Unlinked before it is freed, because DeleteNode mends only the root heads and would leave the
  // parent pointing at freed memory.
  node->firstChild = first->nextSibling;
  if (first->nextSibling) first->nextSibling->prevSibling = 0;
  DeleteChildren(first);
  DeleteNode(first);
  delete first;
}

// The placeholder marks a node whose children are not fetched yet. It is built with the parent's
// own kind of source, and the constructor links it below the parent, so callers need only test the
// result for null.
TTargetTreeNode* NewPlaceholder(TTargetTreeNode* parent) {
  if (parent->manager)
    return new (std::nothrow) TTargetTreeNode(parent->owner, parent->manager, parent, kPlaceholderName, "", 1);
  if (parent->directory)
    return new (std::nothrow) TTargetTreeNode(parent->owner, parent->directory, parent, kPlaceholderName, "", 1);
  return new (std::nothrow) TTargetTreeNode(parent->owner, parent->local, parent, kPlaceholderName, "", 1, 0);
}

// Returns false so that a fetch can record the error and return 0 in one statement.
bool OutOfMemory() {
  NCSetModuleError(NCERR_NOMEMORY);
  return false;
}

// A copy of an attribute list.
TAttribute* CopyList(const TAttribute* list) {
  TAttribute* copy = 0;
  for (const TAttribute* a = list; a; a = a->Next()) TAttribute::Append(copy, a->name, a->value);
  return copy;
}

}  // namespace

int g_ttSelecting = 0;

TTargetTreeNode*& TTFirstRoot() { return firstRoot; }
TTargetTreeNode*& TTFirstInsertedRoot() { return firstInsertedRoot; }

// ---------------------------------------------------------------- nodes

TTargetTreeNode::TTargetTreeNode(TTargetTree* owner, TDir* folderEntry, TTargetTreeNode* parent, const char* name,
                                 const char* path, int placeholder, int folder)
    : owner(owner), directory(0), manager(0), local(folderEntry), placeholder(placeholder), folder(folder) {
  Link(parent, name, path);
}

TTargetTreeNode::TTargetTreeNode(TTargetTree* owner, TNWLdap* repository, TTargetTreeNode* parent, const char* name,
                                 const char* path, int placeholder)
    : owner(owner), directory(repository), manager(0), local(0), placeholder(placeholder), folder(0) {
  Link(parent, name, path);
}

TTargetTreeNode::TTargetTreeNode(TTargetTree* owner, RMConnection* connection, TTargetTreeNode* parent,
                                 const char* name, const char* path, int placeholder)
    : owner(owner), directory(0), manager(connection), local(0), placeholder(placeholder), folder(0) {
  Link(parent, name, path);
}

// Shared by the three constructors: sets the fields their initializer lists leave out and appends
// the node to its parent's children, or to the roots when the parent is null. Name and path are
// cut to their buffers.
void TTargetTreeNode::Link(TTargetTreeNode* parentNode, const char* nodeName, const char* nodePath) {
  item = 0;
  expanded = 0;
  entry = 0;
  firstChild = nextSibling = prevSibling = 0;
  notOpenable = 0;
  lstrcpynA(name, nodeName ? nodeName : "", sizeof name);
  lstrcpynA(path, nodePath ? nodePath : "", sizeof path);
  parent = parentNode;
  // Walks the address of the link rather than the node, so an empty chain and a filled one end the
  // same way, with chain at the null slot to fill.
  TTargetTreeNode** chain = parentNode ? &parentNode->firstChild : &firstRoot;
  level = parentNode ? parentNode->level + 1 : 0;
  TTargetTreeNode* last = 0;
  while (*chain) {
    last = *chain;
    chain = &last->nextSibling;
  }
  *chain = this;
  prevSibling = last;
}

// Takes ownership of the list, even on failure: it is freed when no entry can be made. The list
// held before is freed, so the caller must not pass that same list again.
void TTargetTreeNode::SetAttributes(TAttribute* list) {
  if (!entry) {
    entry = new (std::nothrow) TDirEntry;
    if (!entry) {
      TAttribute::FreeList(list);
      return;
    }
  }
  TAttribute::FreeList(entry->attributes);
  entry->attributes = list;
}

// Depth-first order: first child, then next sibling, then the next sibling of the nearest ancestor
// that has one. As roots are siblings, starting at the first root visits the whole forest, such as
// R1, A, A1, B, R2.
TTargetTreeNode* NextNode(TTargetTreeNode* node) {
  if (!node) return 0;
  if (node->firstChild) return node->firstChild;
  for (; node; node = node->parent)
    if (node->nextSibling) return node->nextSibling;
  return 0;
}

TTargetTreeNode* NextSibling(TTargetTreeNode* node) { return node ? node->nextSibling : 0; }
const char* PathOf(TTargetTreeNode* node) { return node ? node->path : ""; }

void SetNodeText(TTargetTreeNode* node, const char* text) {
  if (!node) return;
  lstrcpynA(node->name, text ? text : "", sizeof node->name);
  // Without an item the new name is just stored; AddNode takes it from the node when the item is
  // made.
  if (node->item && node->owner && node->owner->Handle()) {
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = node->item;
    item.pszText = node->name;
    node->owner->SetItem(&item);
  }
}

TTargetTreeNode* FindRootForRepository(TNWLdap* repository) {
  // A null repository starts the loop at null; otherwise it would match the first root that has no
  // directory, such as a local folder. The two searches below do the same.
  for (TTargetTreeNode* n = repository ? firstRoot : 0; n; n = n->nextSibling)
    if (n->directory == repository) return n;
  return 0;
}

TTargetTreeNode* FindRootForConnection(RMConnection* connection) {
  for (TTargetTreeNode* n = connection ? firstRoot : 0; n; n = n->nextSibling)
    if (n->manager == connection) return n;
  return 0;
}

TTargetTreeNode* FindRootForFolder(TDir* folder) {
  for (TTargetTreeNode* n = folder ? firstRoot : 0; n; n = n->nextSibling)
    if (n->local == folder) return n;
  return 0;
}

int IsChannelFile(TTargetTreeNode* node) {
  if (!node || !node->local) return 0;
  const char* dot = strrchr(node->path, '.');
  return dot && !_strnicmp(dot, ".chn", 4);
}

// An entry repeats objectclass once for each class it has. Other attributes are passed over
// without counting, and the search gives up after ten class values.
int NodeHasClass(TTargetTreeNode* node, const char* className) {
  if (!node || !className) return 0;
  int seen = 0;
  for (const TAttribute* a = node->Attributes(); a && seen < 10; a = a->Next()) {
    if (_stricmp(a->name, "objectclass")) continue;
    ++seen;
    if (!_stricmp(a->value, className)) return 1;
  }
  return 0;
}

int IsChannel(TTargetTreeNode* node) {
  if (!node) return 0;
  // An emptied folder stays a folder.
  if (node->local) return !node->firstChild && !node->folder;
  // Outside local folders, a port together with a host is enough to make a channel, whatever the
  // classes; otherwise one of the four classes below must be present.
  if (Attr(node, "pontusPort") && Attr(node, "pontusHost")) return 1;
  for (const char* c : {"terminal", "pontusTerminal", "ioInfo", "telnetInfo"})
    if (NodeHasClass(node, c)) return 1;
  return 0;
}

int IsOpenable(TTargetTreeNode* node) {
  if (!node) return 0;
  // Local leaves are settled here. A local node with children goes on to IsChannel, which refuses
  // it.
  if (node->local && !node->firstChild) return !node->folder;
  if (!IsChannel(node)) return 0;
  if (node->manager) {
    LONG status = node->manager->GetStatus(NodeId(node));
    // Bit 0x8 is remembered in notOpenable and cleared again once the manager stops reporting it.
    // Bits 0x100 and 0x10 refuse this call without leaving a mark.
    if (status & 0x8) {
      node->notOpenable = 1;
      return 0;
    }
    node->notOpenable = 0;
    if (status & (0x100 | 0x10)) return 0;
  }
  // For a manager node the mark was just cleared above, so this test matters for nodes from other
  // sources.
  if (node->notOpenable) return 0;
  if (!node->Attributes()) return 1;
  if (!Attr(node, "protocol") && !Attr(node, "ioType") && !Attr(node, "pontusHost")) return 0;
  // A channel that reports no status counts as free; of the reported ones, just these two texts
  // block it.
  const char* status = Attr(node, "status");
  if (!status) return 1;
  return strcmp(status, "unavailable") && strcmp(status, "busy");
}

// Goes from parent to child, since AddNode hangs an item below its parent's item and that must
// exist first. Sorting comes last, when this level is complete; deeper levels are sorted by their
// own calls.
void ShowChildren(TTargetTreeNode* node) {
  if (!node) return;
  for (TTargetTreeNode* c = node->firstChild; c; c = c->nextSibling) {
    if (c->owner) c->owner->AddNode(c);
    if (c->firstChild) ShowChildren(c);
  }
  if (node->item && node->owner && node->owner->Handle()) node->owner->SortChildren(node->item, 0);
}

void DeleteChildren(TTargetTreeNode* node) {
  if (!node) return;
  TTargetTreeNode* child = node->firstChild;
  // Detached before anything is freed, so code that runs while items are being deleted finds no
  // children rather than half-freed ones.
  node->firstChild = 0;
  while (child) {
    TTargetTreeNode* next = child->nextSibling;
    // Works from the bottom up: deleting a parent's item first would take the child items with it
    // and leave the child nodes with dead handles.
    DeleteChildren(child);
    DeleteNode(child);
    delete child;
    child = next;
  }
}

// Releases the item and the entry but neither the node's memory nor its place among its siblings.
// The caller deletes the node and unlinks it where the chain lives on.
void DeleteNode(TTargetTreeNode* node) {
  if (!node) return;
  // Nodes can outlive the window, for example when the tree object is destroyed after it, so the
  // handle is checked before use.
  if (node->item && node->owner && node->owner->Handle() && IsWindow(node->owner->Handle()))
    node->owner->Delete(node->item);
  node->item = 0;
  if (node->entry) {
    node->entry->Free();
    delete node->entry;
    node->entry = 0;
  }
  if (firstRoot == node) firstRoot = node->nextSibling;
  if (firstInsertedRoot == node) firstInsertedRoot = node->nextSibling;
}

void DeleteAllNodes() {
  while (TTargetTreeNode* root = firstRoot) {
    DeleteChildren(root);
    DeleteNode(root);  // moves firstRoot on
    delete root;
  }
  firstInsertedRoot = 0;
}

// ------------------------------------------------------------ the control

TTargetTree::TTargetTree(TWin* parentDialog)
    : TTreeView(parentDialog, NC_TARGET_TREE_ID, 0), images(0), insertAfter(TVI_FIRST), firstItem(0) {
  // -1 means no icon was loaded; ImageOf then falls back to the kind number itself.
  for (int& i : imageIndex) i = -1;
  firstInsertedRoot = 0;
}

TTargetTree::~TTargetTree() {
  // The nodes name this object: they go with it.
  if (firstRoot && firstRoot->owner == this) DeleteAllNodes();
  // A tree view does not destroy the image list it was given, so the owner must.
  if (images) ImageList_Destroy(images);
}

int TTargetTree::Create() {
  if (!TTreeView::Create()) return 0;
  if (images) return 1;
  images = ImageList_Create(16, 14, ILC_COLOR | ILC_MASK, 5, 2);
  // ImageOf indexes imageIndex by kind, so these icons must stay in the order of the TT_IMAGE_
  // constants.
  static const int icons[7] = {IDI_NC_FOLDER,   IDI_NC_CHANNEL,   IDI_NC_BUSY,           IDI_NC_UNAVAILABLE,
                               IDI_NC_SARNEX40, IDI_NC_DIRSERVER, IDI_NC_RESOURCEMANAGER};
  for (int i = 0; i < 7; ++i) {
    HICON icon = (HICON)LoadImageA(g_ncModule, MAKEINTRESOURCEA(icons[i]), IMAGE_ICON, 16, 14, 0);
    imageIndex[i] = images && icon ? ImageList_AddIcon(images, icon) : -1;
    // The image list keeps its own copy of the picture, so the loaded icon can go at once.
    if (icon) DestroyIcon(icon);
  }
  if (images) SetImageList(images, TVSIL_NORMAL);
  return 1;
}

// Later tests override earlier ones, so their order sets the priority: a busy channel from a
// directory passes from folder to channel to busy, and an ioType of "sarnex40" beats them all.
int TTargetTree::ImageOf(TTargetTreeNode* node) {
  int kind = TT_IMAGE_FOLDER;
  if (!node->parent && node->directory) kind = TT_IMAGE_DIRSERVER;
  if (!node->parent && node->manager) kind = TT_IMAGE_RESOURCEMANAGER;
  if (node->directory && IsChannel(node)) {
    kind = TT_IMAGE_CHANNEL;
    if (AttrIs(node, "status", "busy")) kind = TT_IMAGE_BUSY;
    if (AttrIs(node, "status", "unavailable")) kind = TT_IMAGE_UNAVAILABLE;
  }
  if (node->local && !node->firstChild && !node->folder) kind = TT_IMAGE_CHANNEL;
  if (node->manager && node->parent && !node->placeholder) {
    LONG status = node->manager->GetStatus(NodeId(node));
    // With bit 0x1 set the folder image stays. Otherwise busy goes before unavailable: a status of
    // 0x108 has both 0x8 and 0x100 and shows as busy.
    if (!(status & 0x1))
      kind = status & (0x8 | 0x10) ? TT_IMAGE_BUSY : status & 0x100 ? TT_IMAGE_UNAVAILABLE : TT_IMAGE_CHANNEL;
  }
  if (AttrIs(node, "ioType", "sarnex40")) kind = TT_IMAGE_SARNEX40;
  return imageIndex[kind] >= 0 ? imageIndex[kind] : kind;
}

void TTargetTree::AddNode(TTargetTreeNode* node) {
  if (!node || !hWnd) return;
  TVINSERTSTRUCTA insert = {};
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = node->name;
  insert.item.iImage = insert.item.iSelectedImage = ImageOf(node);
  // The item carries the bare node pointer, which NodeFromItem reads back, so an item must be
  // deleted before its node is.
  insert.item.lParam = (LPARAM)node;
  if (node->parent) {
    insert.hParent = node->parent->item;
    // Children are appended in fetch order; ShowChildren sorts them afterwards.
    insert.hInsertAfter = TVI_LAST;
  } else {
    insert.hParent = TVI_ROOT;
    // The first root goes to the top and later ones to the end, so roots appear in the order they
    // are added.
    insert.hInsertAfter = firstInsertedRoot ? TVI_LAST : TVI_FIRST;
    if (!firstInsertedRoot) firstInsertedRoot = node;
  }
  node->item = Insert(&insert);
  if (!firstItem) firstItem = node->item;
  insertAfter = TVI_FIRST;
}

TTargetTreeNode* TTargetTree::NodeFromItem(HTREEITEM item) {
  if (!item) return 0;
  char text[200];
  TVITEMA query = {};
  query.mask = TVIF_PARAM | TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = sizeof text;
  return GetItem(&query) ? (TTargetTreeNode*)query.lParam : 0;
}

int TTargetTree::Mouse(unsigned message, TPoint, unsigned) {
  if (message != WM_RBUTTONDOWN) return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  // The menu acts on the current selection, not on the item under the pointer. With nothing
  // selected the node is null, IsChannel gives 0 and both commands are grayed.
  TTargetTreeNode* node = NodeFromItem(GetSelection());
  UINT state = IsChannel(node) ? MF_ENABLED : MF_GRAYED;
  AppendMenuA(menu, MF_STRING | state, NC_CMD_ADD_FAVOURITE, "&Add to favorites... \t ");
  AppendMenuA(menu, MF_SEPARATOR, 0, 0);
  AppendMenuA(menu, MF_STRING | state, NC_CMD_PROPERTIES, "&Properties... \t ");
  POINT at;
  GetCursorPos(&at);
  // The chosen command arrives as WM_COMMAND at the parent dialog, because the menu is tracked
  // with that window as owner and without asking for the command as a return value.
  HWND owner = ::GetParent(hWnd);
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, 0);
  DestroyMenu(menu);
  return 1;
}

// --------------------------------------------------------------- fetching

int TTargetTree::RetrieveChildren(TTargetTreeNode* node) {
  if (!node) return 0;
  // The constructors fill in at most one of the three sources, so the order of these tests does
  // not matter.
  if (node->manager) return RetrieveFromManager(node);
  if (node->directory) return RetrieveFromDirectory(node);
  if (node->local) return RetrieveFromFolder(node);
  return 0;
}

int TTargetTree::RetrieveFromManager(TTargetTreeNode* node) {
  RMConnection* connection = node->manager;
  // A real first child means the fetch was done before. A lone placeholder, or no child at all,
  // leads to a new request.
  if (node->firstChild && (!node->firstChild->placeholder || node->placeholder)) return 1;
  std::vector<LONG> ids;
  if (!connection->GetChildNodes(NodeId(node), ids)) {
    DropFirstChild(node);
    return 0;
  }
  DeleteChildren(node);
  for (LONG id : ids) {
    if (!id) continue;
    TDirEntry read;
    connection->GetEntry(&read, id);
    std::string name;
    connection->GetNodeName(id, name);
    // Room enough: the longest 32-bit value, "-2147483648", takes 11 characters and the
    // terminator.
    char idText[16];
    wsprintfA(idText, "%ld", id);
    TTargetTreeNode* child = new (std::nothrow) TTargetTreeNode(this, connection, node, name.c_str(), idText, 0);
    if (!child) {
      read.Free();
      return OutOfMemory();
    }
    child->SetAttributes(read.attributes);
    // The child owns the list now, or SetAttributes has freed it, so Free may release just the
    // rest of the entry.
    read.attributes = 0;
    read.Free();
    // Status bit 0x4 decides whether the child gets a placeholder and can thus be expanded.
    if ((connection->GetStatus(id) & 0x4) && !NewPlaceholder(child)) return OutOfMemory();
  }
  ShowChildren(node);
  return 1;
}

// Once the placeholder is gone the node has no children, and RetrieveFromDirectory then returns 0
// at once without searching again.
int TTargetTree::FailDirectory(TTargetTreeNode* node) {
  DropFirstChild(node);
  return 0;
}

// When the connection has lost its search base, the children fetched so far are replaced by a new
// placeholder, so the node counts as not fetched and can be tried again. Callers must then stop
// using the children and return 0.
bool TTargetTree::LostBase(TTargetTreeNode* node) {
  const char* base = node->directory->GetSearchBase();
  if (base && *base) return false;
  DeleteChildren(node);
  if (TTargetTreeNode* dummy =
          new (std::nothrow) TTargetTreeNode(this, node->directory, node, kPlaceholderName, base ? base : "", 1))
    AddNode(dummy);
  return true;
}

int TTargetTree::RetrieveFromDirectory(TTargetTreeNode* node) {
  TTargetTreeNode* first = node->firstChild;
  if (!first) return 0;
  // A real first child shows that the fetch was done, and a placeholder has nothing to fetch.
  if (!first->placeholder || node->placeholder) return 1;
  TNWLdap* ldap = node->directory;
  // Detection runs while the type is still unknown; the result picks the fetch method here and is
  // tested again by RetrieveLdapProperties.
  if (ldap->GetServerType() == ST_UNKNOWN) ldap->DetectServerType();
  if (ldap->GetServerType() == ST_MARLIX_PONTUS) return RetrieveChildrenFromLDAP(node);

  TLdapResult found;
  if (ldap->SearchIn(node->path, LDAP_SCOPE_SUBTREE, "(objectclass=pontusRoot)", found) != LDAP_SUCCESS)
    return FailDirectory(node);
  if (ldap->Api().ldap_count_entries(ldap->handle, found.message) > 0) {
    NCTrace("RetrieveChildren: ++++ Found Marlix structure ++++");
    return RetrieveChildrenForMarlix(node);
  }
  // The same result object serves the next search, so the old message is released first.
  found.Free();
  if (ldap->SearchIn(node->path, LDAP_SCOPE_SUBTREE, "(objectclass=networkElement)", found) != LDAP_SUCCESS)
    return FailDirectory(node);
  bool elementsBelow = ldap->Api().ldap_count_entries(ldap->handle, found.message) > 0;
  found.Free();

  bool hasAttributes = node->Attributes() != 0;
  bool element = NodeHasClass(node, "networkElement");
  bool ioTypeClass = NodeHasClass(node, "ioType");
  int sarnex40 = AttrIs(node, "ioType", "sarnex40");
  TDirEntry* product = 0;
  if (hasAttributes && elementsBelow) ldap->GetSettingsEntry(node->entry->path, product);

  // Picks the search by what the node is. A base without attributes looks through its whole
  // subtree for network elements, which therefore appear flat below it; an element looks one level
  // down for its ioInfo entries. If there are no elements below, everything one level down is
  // listed.
  const char* filter = 0;
  int scope = LDAP_SCOPE_ONELEVEL;
  if (!elementsBelow) {
    filter = "(objectclass=*)";
  } else if (sarnex40) {
    filter = "objectclass=telnetInfo";
  } else if (element && !ioTypeClass) {
    filter = "(objectclass=ioInfo)";
  } else if ((!hasAttributes || !element) && !ioTypeClass) {
    filter = "(objectclass=networkElement)";
    scope = LDAP_SCOPE_SUBTREE;
  }
  // A node whose classes fit none of the searches has no children to show.
  if (filter && ldap->SearchIn(node->path, scope, filter, found) != LDAP_SUCCESS) {
    NCFreeEntry(product);
    return FailDirectory(node);
  }

  // Done after the searches, because FailDirectory expects the placeholder to be still there.
  DeleteChildren(node);
  TNWLdapWexl* wexl = dynamic_cast<TNWLdapWexl*>(ldap);
  const char* managedId = Attr(node, "managedElementID");
  static const char* const parts[3] = {"Cluster", "NodeA", "NodeB"};
  static const char* const addresses[3] = {"ioIPAddressCluster", "ioIPAddressNodeA", "ioIPAddressNodeB"};
  std::vector<LDAPMessage*> entries = filter ? ldap->Entries(found.message) : std::vector<LDAPMessage*>();
  for (LDAPMessage* message : entries) {
    TDirEntry* read = 0;
    char dn[REPO_TEXT] = "";
    if (ldap->GetAttributes(read, message, dn) != 1 || !read) continue;
    if (managedId) ldap->CreateLoginAttributes(read, TextAfterEqual(managedId).c_str());
    if (hasAttributes && product && wexl) wexl->SetWexlAttributes(node->entry, read, product, sarnex40);
    // One telnetInfo entry below a "sarnex40" node becomes three children with the same
    // distinguished name. For a node named X they are called X.Cluster, X.NodeA and X.NodeB, and
    // each takes its telnet host from the address attribute at the same index.
    int count = sarnex40 ? 3 : 1;
    for (int i = 0; i < count; ++i) {
      std::string childName = sarnex40 ? parts[i] : FirstComponent(read);
      TTargetTreeNode* child = new (std::nothrow) TTargetTreeNode(this, ldap, node, childName.c_str(), dn, 0);
      if (!child) {
        NCFreeEntry(read);
        NCFreeEntry(product);
        return OutOfMemory();
      }
      // Each child needs its own copy: up to three are made from one entry, which is freed after
      // the loop, and DeleteNode later frees every child's entry separately.
      TAttribute* attributes = CopyList(read->attributes);
      if (sarnex40) {
        if (const char* nodeName = Attr(node, "name"))
          TAttribute::SetOrAppend(attributes, "name", (std::string(nodeName) + "." + childName).c_str(), 1);
        if (const char* address = TAttribute::Lookup(read->attributes, addresses[i], 1))
          TAttribute::Append(attributes, "protocol.telnet.host", address);
      }
      child->entry = new (std::nothrow) TDirEntry(CopyList(read->path), attributes, ldap, 0);
      // Without an entry nothing would own the copied list, so it is freed here.
      if (!child->entry) TAttribute::FreeList(attributes);
      if (!NewPlaceholder(child)) {
        NCFreeEntry(read);
        NCFreeEntry(product);
        return OutOfMemory();
      }
    }
    NCFreeEntry(read);
    // Tested after the entry is freed and its children are linked, since a lost base deletes all
    // children made so far.
    if (LostBase(node)) {
      NCFreeEntry(product);
      return 0;
    }
  }
  NCFreeEntry(product);
  ShowChildren(node);
  return 1;
}

// A failed search is not reported as an error: the old children are already gone, so the node ends
// up empty and the result is still 1.
int TTargetTree::RetrieveChildrenFromLDAP(TTargetTreeNode* node) {
  TNWLdap* ldap = node->directory;
  NCTrace("tree RetrieveChildrenFromLDAP: iLevel=%i, srcbase: %s", node->level + 1, node->path);
  // Only a root is moved to the base found on the server; deeper nodes carry their own
  // distinguished names.
  if (node->level == 0 && ldap->foundBase[0]) lstrcpynA(node->path, ldap->foundBase, sizeof node->path);
  DeleteChildren(node);
  TLdapResult found;
  if (ldap->SearchIn(node->path, LDAP_SCOPE_ONELEVEL, "(objectClass=*)", found) == LDAP_SUCCESS) {
    for (LDAPMessage* message : ldap->Entries(found.message)) {
      TDirEntry* read = 0;
      char dn[REPO_TEXT] = "";
      if (ldap->GetAttributes(read, message, dn) != 1 || !read) continue;
      std::string childName = read->attributes ? FirstComponent(read) : "???";
      NCTrace("tree RetrieveChildrenFromLDAP: ELMNT: '%s', srcbase: %s", childName.c_str(), node->path);
      TTargetTreeNode* child = new (std::nothrow) TTargetTreeNode(this, ldap, node, childName.c_str(), dn, 0);
      if (!child) {
        NCFreeEntry(read);
        return OutOfMemory();
      }
      // The entry passes to the child as it is, without a copy, and DeleteNode frees it; it must
      // not be freed here.
      child->entry = read;
      if (!NewPlaceholder(child)) return OutOfMemory();
    }
  }
  ShowChildren(node);
  return 1;
}

int TTargetTree::RetrieveChildrenForMarlix(TTargetTreeNode* node) {
  TNWLdap* ldap = node->directory;
  TNWLdapMarlix* marlix = dynamic_cast<TNWLdapMarlix*>(ldap);
  NCTrace("tree RetrieveChildrenForMarlix -->");
  TLdapResult found;
  // A node without attributes is a starting point, not a read entry. Its path is moved to the
  // first pontusRoot found, so that the one-level search below lists that entry's children.
  if (!node->Attributes()) {
    if (ldap->SearchIn(node->path, LDAP_SCOPE_SUBTREE, "(objectclass=pontusRoot)", found) != LDAP_SUCCESS)
      return FailDirectory(node);
    std::vector<LDAPMessage*> roots = ldap->Entries(found.message);
    if (!roots.empty()) lstrcpynA(node->path, ldap->DnOf(roots[0]).c_str(), sizeof node->path);
    found.Free();
  }
  NCTrace("tree RetrieveChildrenForMarlix: Searching with %s", "(objectclass=*)");
  if (ldap->SearchIn(node->path, LDAP_SCOPE_ONELEVEL, "(objectclass=*)", found) != LDAP_SUCCESS)
    return FailDirectory(node);
  DeleteChildren(node);
  // Entries are read out completely before any node is built, so the search result can be released
  // before the attributes are worked on.
  std::vector<std::pair<TDirEntry*, std::string>> collected;
  for (LDAPMessage* message : ldap->Entries(found.message)) {
    TDirEntry* read = 0;
    char dn[REPO_TEXT] = "";
    if (ldap->GetAttributes(read, message, dn) == 1 && read && read->attributes)
      collected.push_back({read, dn});
    else
      NCFreeEntry(read);
  }
  found.Free();
  TDirEntry* browser = 0;
  const char* nodeName = Attr(node, "name");
  bool failed = false;
  for (auto& item : collected) {
    TDirEntry* read = item.first;
    // After a failure the loop runs on just to free the entries that no node has taken over.
    if (failed) {
      NCFreeEntry(read);
      continue;
    }
    if (marlix) {
      // browser is passed on from entry to entry and freed once after the loop, so what
      // SetAttributesForMarlix receives can depend on entries handled earlier.
      if (TAttribute::Lookup(read->attributes, "pontusPort", 1) || read->HasObjectClass("pontusTerminal"))
        marlix->GetBrowserAttributesForMarlix(browser, read);
      marlix->SetAttributesForMarlix(read, browser);
    }
    std::string component = FirstComponent(read);
    // Names grow by one component a level: below a node named "A.B" the entry "C" is named
    // "A.B.C". Below a node without a name the entry starts with its own component.
    if (nodeName) {
      std::string full = std::string(nodeName) + "." + component;
      TAttribute::SetOrAppend(read->attributes, "name", full.c_str(), 1);
      NCTrace("tree RetrieveChildrenForMarlix: new %s=%s", "name", full.c_str());
    } else {
      TAttribute::Append(read->attributes, "name", component.c_str());
      NCTrace("tree RetrieveChildrenForMarlix: %s=%s", "name", component.c_str());
    }
    TTargetTreeNode* child = new (std::nothrow) TTargetTreeNode(this, ldap, node, component.c_str(),
                                                                item.second.c_str(), 0);
    if (!child || !NewPlaceholder(child)) {
      if (!child) NCFreeEntry(read);
      failed = true;
      continue;
    }
    child->entry = read;
  }
  NCFreeEntry(browser);
  if (failed) return OutOfMemory();
  if (LostBase(node)) return 0;
  ShowChildren(node);
  NCTrace("tree RetrieveChildrenForMarlix <--");
  return 1;
}

// Does not test for earlier children: each successful call reads the folder again and replaces
// them.
int TTargetTree::RetrieveFromFolder(TTargetTreeNode* node) {
  std::string folder = node->path;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    DropFirstChild(node);
    return 0;
  }
  DeleteChildren(node);
  bool ok = true;
  do {
    std::string full = folder + "\\" + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // These two lead back to this folder and its parent. The continue jumps to the loop
      // condition, so the next file is still fetched.
      if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
      TTargetTreeNode* child =
          new (std::nothrow) TTargetTreeNode(this, node->local, node, found.cFileName, full.c_str(), 0, 1);
      // Subfolders get a placeholder without a look inside, so even an empty one can be expanded;
      // the folder flag keeps it a folder afterwards.
      if (!child || !NewPlaceholder(child)) ok = false;
    } else {
      std::string name;
      // Files that yield no channel name are left out of the tree.
      if (!NCReadChannelName(full.c_str(), name)) continue;
      // Only the shown name is shortened; the file is still reached through the node's path.
      if (name.size() > kChannelNameLength) name.resize(kChannelNameLength);
      // The pointer need not be kept, as the constructor has linked the node below its parent.
      if (!new (std::nothrow) TTargetTreeNode(this, node->local, node, name.c_str(), full.c_str(), 0, 0)) ok = false;
    }
  } while (ok && FindNextFileA(find, &found));
  // Closed before the result is tested, so the handle is released on failure too.
  FindClose(find);
  if (!ok) return OutOfMemory();
  ShowChildren(node);
  return 1;
}
