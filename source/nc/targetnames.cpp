// Target tree helpers that work on names and attributes: the level of a
// node in its source, a stored entry found again in the tree, and the names
// and attributes rebuilt for channels of the gateway directories.
#include <string.h>

#include <string>

#include "ncint.h"
#include "nwldap.h"
#include "rmconn.h"
#include "targettree.h"

namespace {

// Case is ignored and placeholders are passed over, so a node not yet fetched has no match. A null
// name is compared as an empty string.
TTargetTreeNode* ChildNamed(TTargetTreeNode* node, const char* name) {
  for (TTargetTreeNode* c = node->firstChild; c; c = c->nextSibling)
    if (!c->placeholder && !_stricmp(c->name, name ? name : "")) return c;
  return 0;
}

// Components of a distinguished name written as text, counted as the
// "=" signs that open one.
int CountComponents(const char* dn) {
  int count = 0;
  // Set at the start and after a comma, so later "=" signs inside a value do not count:
  // "cn=a=b,o=x" gives 2.
  bool start = true;
  for (const char* p = dn ? dn : ""; *p; ++p) {
    // An escaped character is skipped whole, so a comma inside a value opens no component:
    // "cn=a\,b=c,o=x" gives 2, not 3.
    if (*p == '\\' && p[1]) {
      ++p;
      continue;
    }
    if (*p == ',') start = true;
    else if (*p == '=' && start) {
      ++count;
      start = false;
    }
  }
  return count;
}

}  // namespace

// A manager node is looked up by the id in its path. A directory node is measured by the search
// base of its connection, not by its own path, so nodes sharing a connection get the same level.
int NodeLevel(TTargetTreeNode* node) {
  if (!node) return 0;
  if (node->manager) return node->manager->Depth(atol(node->path));
  if (node->directory) return CountComponents(node->directory->GetSearchBase());
  return 0;
}

int TTargetTree::SelectStoredPath(const TAttribute* storedPath, TTargetTreeNode* start) {
  if (!start || !start->firstChild || !storedPath) return 0;
  TDirEntry stored(const_cast<TAttribute*>(storedPath));
  int components = TAttribute::Count(storedPath);
  int index = 1;
  // Components up to the start node's level are taken as matched: with a base of 2 components and
  // a stored name of 4, the walk begins at 3.
  if (start->directory || start->manager) index = NodeLevel(start) + 1;
  TTargetTreeNode* node = start;
  // Fetches level by level as it goes down. When index already exceeds components, the loop does
  // not run and start itself is selected.
  for (; index <= components; ++index) {
    if (!RetrieveChildren(node)) return 0;
    TTargetTreeNode* next = ChildNamed(node, stored.ComponentFromRoot(index));
    // Elements are listed flat below a directory root: the entry's own name
    // finds them where the levels between do not.
    if (!next && start->directory) {
      next = ChildNamed(node, stored.ComponentFromRoot(components));
      if (next) index = components;
    }
    if (!next) return 0;
    node = next;
  }
  // Selecting an item sends its notification before the call returns, so the flag must be up by
  // then and come down only after the last call.
  g_ttSelecting = 1;
  if (node->parent && node->parent->item) Expand(node->parent->item, TVE_EXPAND);
  SelectItem(node->item);
  EnsureVisible(node->item);
  g_ttSelecting = 0;
  stored.path = 0;
  return 1;
}

void TraceAttributes(const TAttribute* list, const char* title) {
  if (title)
    NCTrace("Stored attributes: %s", title);
  else
    NCTrace("Stored attributes:");
  for (const TAttribute* a = list; a; a = a->Next()) NCTrace("   %s = '%s'", a->name, NCTraceValue(a->name, a->value));
}

// The node itself is tested first, and the climb ends at a node without a directory.
TTargetTreeNode* FindAncestorWithClass(TTargetTreeNode* node, const char* className) {
  for (; node && node->directory; node = node->parent)
    if (NodeHasClass(node, className)) return node;
  return 0;
}

// Joins names from the outermost node inwards. The stop node's own name is included: for T below A
// below the stop node M the result is "M.A.T". If no ancestor has the stop class, the climb ends
// at the root. The result is cut to size, and a null class matches nothing.
int AssembleNameUntil(char* out, unsigned size, TTargetTreeNode* node, const char* stopClass, const char* skipClass) {
  std::string name;
  auto has = [](TTargetTreeNode* n, const char* c) { return c && n->directory && NodeHasClass(n, c); };
  if (node && !has(node, skipClass)) name = node->name;
  for (TTargetTreeNode* n = node; n && !has(n, stopClass) && n->parent;) {
    n = n->parent;
    if (has(n, skipClass)) continue;
    // The name is still empty when the starting node was skipped; testing for that avoids a
    // trailing dot.
    name = name.empty() ? n->name : std::string(n->name) + "." + name;
  }
  NCTrace("AssembleNameUntil: Channel name: %s", name.c_str());
  if (out && size) lstrcpynA(out, name.c_str(), size);
  return !name.empty();
}

int RetrieveLdapProperties(TTargetTreeNode* node) {
  if (!node || !node->directory || node->directory->GetServerType() != ST_MARLIX_PONTUS) return 1;
  TNWLdap* ldap = node->directory;
  NCTrace("tree RetrieveLdapProperties ===> %s", ldap->GetSearchBase() ? ldap->GetSearchBase() : "");
  TraceAttributes(node->Attributes(), "RetrieveLdapProperties");
  NCTrace("   Server type: ST_MARLIX_PONTUS");
  char name[TT_TEXT] = "";
  AssembleNameUntil(name, sizeof name, node, "pontusManagedElement", 0);
  TTargetTreeNode* managed = FindAncestorWithClass(node, "pontusManagedElement");
  if (!name[0] && managed) {
    // The value of the managed element's own component.
    const char* equal = strchr(managed->path, '=');
    if (equal) {
      std::string value(equal + 1);
      // From "cn=ME1,ou=Net" this keeps "ME1"; without a comma, find gives npos and the whole text
      // stays.
      value = value.substr(0, value.find(','));
      lstrcpynA(name, value.c_str(), sizeof name);
    }
    if (!name[0])
      if (const char* cn = TAttribute::Lookup(managed->Attributes(), "cn", 1)) {
        const char* after = strchr(cn, '=');
        lstrcpynA(name, after ? after + 1 : cn, sizeof name);
      }
  }
  // Makes an empty entry to hold the attributes set below; it stays null if memory runs out, hence
  // the next test.
  if (!node->entry) node->SetAttributes(0);
  if (node->entry) {
    TAttribute::SetOrAppend(node->entry->attributes, "name", name, 1);
    // The link is inherited from the managed element only when the node has none of its own.
    const char* linked = "pontusLinkedManagedElement";
    if (!TAttribute::Lookup(node->entry->attributes, linked, 1) && managed)
      if (const char* value = TAttribute::Lookup(managed->Attributes(), linked, 1))
        TAttribute::Append(node->entry->attributes, linked, value);
    ldap->GetAttributesForNetworkElement(ldap->GetSearchBase(), name, node->entry);
  }
  TraceAttributes(node->Attributes(), "After GetAttributesForNetworkElement");
  NCTrace("tree RetrieveLdapProperties <===");
  return 1;
}
