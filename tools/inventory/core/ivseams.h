// What the document commands ask of parts the program gets later: the
// attribute and search dialogs and the node update. The program starts
// with the null objects; tests hand in recording fakes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ivmodel.h"

// Modes of the attribute dialog.
constexpr int kAttrModeAdd = 0;
constexpr int kAttrModeEdit = 1;
constexpr int kAttrModeReplace = 2;
constexpr int kAttrModeShow = 3;
// Modes of the search dialog.
constexpr int kSearchModeEdit = 0;
constexpr int kSearchModeNew = 1;

struct IItemDialogs {
  virtual ~IItemDialogs() {}
  // The attribute dialog for the record (null in add mode) of the child
  // view; IDOK with the new record and its child view.
  virtual int EditAttributes(HWND owner, RecordModel* model, int mode, int childView, const TFieldList* record,
                             TRecord* result, int* resultChildView) = 0;
  // The search dialog for a node of the view (or a saved search's
  // record); IDOK with the chosen view, name and condition string.
  virtual int EditSearch(HWND owner, RecordModel* model, int mode, const TFieldList* record, int* view,
                         std::string* name, std::string* condition) = 0;
};

// The node that an update identified.
struct TUpdatedNode {
  unsigned long id = 0;
  std::string siteName, nodeName, nodeFunction;
};

struct INodeUpdate {
  virtual ~INodeUpdate() {}
  // Reads the exchange the operator picks and writes the node's hardware
  // into the database (everything, or only what changed); the failure's
  // text is pending when it answers a negative code.
  virtual long UpdateNode(RecordModel* model, bool onlyChanged, TUpdatedNode* node) = 0;
};

// The null objects: the dialogs answer Cancel; the update says that it
// is not part of this program yet.
IItemDialogs* NullItemDialogs();
INodeUpdate* NullNodeUpdate();
