// The target's word lists, cached.
#include "wordlists.h"

#include <string.h>

#include "cmdroad.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "target.h"

// Serves word lists by number, each fetched from the link on first use. A bit in loaded marks a
// fetched list, so an empty one is not asked for again. Setting or restoring prompts clears the
// bit of list 1, which is then fetched afresh.
const std::vector<std::string>& TWordLists::LinkStrings(int list) {
  static const std::vector<std::string> none;
  if (list < 1 || list > TRG_LIST_PASSWORD) return none;
  // A script's own prompts stand in for the target's while set.
  if (list == TRG_LIST_PROMPTS && !scriptPrompts.empty()) return scriptPrompts;
  if (!(loaded & (1 << list))) {
    lists[list].clear();
    if (parts.link) parts.link->Strings(list, lists[list]);
    loaded |= 1 << list;
  }
  return lists[list];
}

void TWordLists::SetPrompts(const char* list) {
  scriptPrompts.clear();
  // Each step skips a text and its NUL, so "A\0B\0\0" gives "A" and "B"; the empty text ends the
  // walk.
  for (const char* p = list; p && *p; p += strlen(p) + 1) scriptPrompts.push_back(p);
  loaded &= ~(1 << 1);
  TPxTrace::instance().Log(QV_TRACE_INFO, "SetPrompts();");
}

void TWordLists::RestorePrompts() {
  scriptPrompts.clear();
  loaded &= ~(1 << 1);
  TPxTrace::instance().Log(QV_TRACE_INFO, "RestorePrompts();");
}
