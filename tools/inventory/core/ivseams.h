// What the document commands ask of the part the program gets later: the
// node update. The program starts with the null object; tests hand in
// recording fakes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ivmodel.h"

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

// The null object: the update says that it is not part of this program
// yet.
INodeUpdate* NullNodeUpdate();
