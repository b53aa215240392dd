// The target's word lists as sending and receiving read them: fetched once
// from the link, with a script's own prompts in the place of list 1 while
// it has set them.
#pragma once

#include <string>
#include <vector>

#include "engineparts.h"

class TWordLists : public TWordSource {
 public:
  explicit TWordLists(TEngineParts& given) : parts(given) {}

  // List 1 to 16; empty for any other number. The lists stay cached when
  // the link changes.
  const std::vector<std::string>& LinkStrings(int list) override;
  // NUL-separated texts ending with an empty one; null sets none.
  void SetPrompts(const char* list);
  void RestorePrompts() override;
  const std::vector<std::string>& ScriptPrompts() const { return scriptPrompts; }

 private:
  TEngineParts& parts;
  std::vector<std::string> lists[17];
  int loaded = 0;
  std::vector<std::string> scriptPrompts;
};
