// The target tree: one root per directory server, resource-manager
// connection and local channel folder, whose children are fetched from
// their source when the dialogs ask for them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "direntry.h"
#include "pxtree.h"

class TNWLdap;
class RMConnection;
class TDir;
class TTargetTree;

// Dialog item of the tree and the commands of its context menu.
enum { NC_TARGET_TREE_ID = 312, NC_CMD_PROPERTIES = 308, NC_CMD_ADD_FAVOURITE = 313 };

// Image indices, in the order the icons are loaded.
enum {
  TT_IMAGE_FOLDER = 0,
  TT_IMAGE_CHANNEL = 1,
  TT_IMAGE_BUSY = 2,
  TT_IMAGE_UNAVAILABLE = 3,
  TT_IMAGE_SARNEX40 = 4,
  TT_IMAGE_DIRSERVER = 5,
  TT_IMAGE_RESOURCEMANAGER = 6
};

enum { TT_TEXT = 2048 };

struct TTargetTreeNode {
  // Local folder or channel file.
  TTargetTreeNode(TTargetTree* owner, TDir* folderEntry, TTargetTreeNode* parent, const char* name,
                  const char* path, int placeholder, int folder);
  // Directory server.
  TTargetTreeNode(TTargetTree* owner, TNWLdap* repository, TTargetTreeNode* parent, const char* name,
                  const char* path, int placeholder);
  // Resource manager.
  TTargetTreeNode(TTargetTree* owner, RMConnection* connection, TTargetTreeNode* parent, const char* name,
                  const char* path, int placeholder);

  TTargetTree* owner;
  HTREEITEM item;
  int expanded;
  TDirEntry* entry;
  TTargetTreeNode* parent;
  TTargetTreeNode* firstChild;
  TTargetTreeNode* nextSibling;
  TTargetTreeNode* prevSibling;
  char name[TT_TEXT];
  char path[TT_TEXT];
  int level;
  TNWLdap* directory;
  RMConnection* manager;
  TDir* local;
  int placeholder;
  int folder;
  int notOpenable;

  const TAttribute* Attributes() const { return entry ? entry->attributes : 0; }
  // Takes over the attribute list (and the entry that holds it).
  void SetAttributes(TAttribute* list);

 private:
  void Link(TTargetTreeNode* parentNode, const char* nodeName, const char* nodePath);
  TTargetTreeNode(const TTargetTreeNode&) = delete;
  TTargetTreeNode& operator=(const TTargetTreeNode&) = delete;
};

// The first root (roots are chained through nextSibling) and the root that
// decides where the next root goes.
TTargetTreeNode*& TTFirstRoot();
TTargetTreeNode*& TTFirstInsertedRoot();
// Set while SelectStoredPath selects, so that the dialogs ignore the
// expansion it causes.
extern int g_ttSelecting;

class TTargetTree : public TTreeView {
 public:
  explicit TTargetTree(TWin* parentDialog);
  ~TTargetTree() override;

  // Binds to item 312 of the running parent and sets up the images.
  int Create() override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;

  void AddNode(TTargetTreeNode* node);
  TTargetTreeNode* NodeFromItem(HTREEITEM item);
  int RetrieveChildren(TTargetTreeNode* node);
  int SelectStoredPath(const TAttribute* storedPath, TTargetTreeNode* start);
  // The image a node shows (also read when the node is inserted).
  int ImageOf(TTargetTreeNode* node);

  HIMAGELIST images;
  int imageIndex[7];
  HTREEITEM insertAfter;
  HTREEITEM firstItem;

 private:
  int RetrieveFromManager(TTargetTreeNode* node);
  int RetrieveFromDirectory(TTargetTreeNode* node);
  int RetrieveFromFolder(TTargetTreeNode* node);
  int RetrieveChildrenFromLDAP(TTargetTreeNode* node);
  int RetrieveChildrenForMarlix(TTargetTreeNode* node);
  int FailDirectory(TTargetTreeNode* node);
  bool LostBase(TTargetTreeNode* node);
};

// Node helpers.
TTargetTreeNode* NextNode(TTargetTreeNode* node);
TTargetTreeNode* NextSibling(TTargetTreeNode* node);
const char* PathOf(TTargetTreeNode* node);
void SetNodeText(TTargetTreeNode* node, const char* text);
TTargetTreeNode* FindRootForRepository(TNWLdap* repository);
TTargetTreeNode* FindRootForConnection(RMConnection* connection);
TTargetTreeNode* FindRootForFolder(TDir* folder);
int IsChannelFile(TTargetTreeNode* node);
int IsChannel(TTargetTreeNode* node);
int IsOpenable(TTargetTreeNode* node);
void ShowChildren(TTargetTreeNode* node);
void DeleteChildren(TTargetTreeNode* node);
// Deletes the node's item and attributes; does not unlink it.
void DeleteNode(TTargetTreeNode* node);
// Deletes every root with its subtree.
void DeleteAllNodes();
int RetrieveLdapProperties(TTargetTreeNode* node);
int AssembleNameUntil(char* out, unsigned size, TTargetTreeNode* node, const char* stopClass,
                      const char* skipClass);
TTargetTreeNode* FindAncestorWithClass(TTargetTreeNode* node, const char* className);
int NodeLevel(TTargetTreeNode* node);
void TraceAttributes(const TAttribute* list, const char* title);
// Whether the node's first "objectclass" values include the class.
int NodeHasClass(TTargetTreeNode* node, const char* className);
