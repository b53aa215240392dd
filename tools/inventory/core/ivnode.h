// The node update: the sequence of the six rule-driven steps (a full
// update, or only the board classes whose hardware changed), bracketed by
// the node's UpdState and update times in Nodes.
#pragma once

#include <cstdint>

#include "ivdbs.h"
#include "ivtypes.h"
#include "odbcdb.h"

// What identification found, owned by the calling command.
struct NodeUpdateRecord {
  uint32_t NodeId = 0;
  char SiteName[32] = "", NodeName[32] = "", NodeFunc[32] = "";
  TDateTimeValue LastUpd = {}, LastQ880 = {}, LastCP = {};
};

// Bits of the identification result.
enum : long {
  kNodeQ880Changed = 1,
  kNodeCpChanged = 2,
};

constexpr int kNodeUpdateSteps = 6;

// All six steps: 0 or a negative failure (0x8000E002 broken off).
long UpdateNode(IDbs* dbs, ISqlDb* db, NodeUpdateRecord* record);
// The board steps the result names, limited to boards; a board without a
// magazine turns it into a full update.
long UpdateNodeIfChanged(IDbs* dbs, ISqlDb* db, NodeUpdateRecord* record, long identification);

// Reads the exchange clock, runs EXHWC (when asked), finds the node in
// OMSRNODE (giving it an identity when it has none), records it in Nodes
// (and the adjunct processor's boards of a Sarnex 40 node): the result
// bits (3 for a new node), a negative failure, or 0x8000E002 broken off.
long IdentifyNode(ITerminal* terminal, IDbs* dbs, ISqlDb* db, bool runExhwc, NodeUpdateRecord* record);
// The node's identity from the tick count and the time of day.
uint32_t NewNodeIdentity(uint32_t ticks, uint32_t millisecondsOfDay);

// The document's node update on the exchange the operator picks.
struct INodeUpdate;
INodeUpdate* ExchangeNodeUpdate();
