// What the stand-ins of later windows saw.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apprec.h"
#include "chanrec.h"

// What the main frame, the button bars and the traffic setup were asked.
struct TStandInShell {
  std::map<int, std::string> filters;  // a user's list per kind
  int indexBuilds = 0;
  std::vector<std::pair<int, int>> bandButtons;  // band, command
  std::vector<std::pair<int, int>> bandFlags;    // command, flags
};
extern TStandInShell StandInShell;

// Calls of the document window's view-hold hook with 0 and with 1.
extern int StandInHoldViews[2];
