// The syntax checker of the MML commands as a channel meets it: kept out of
// the channel's documents while the channel goes, and its grammar model
// read again when the channel's settings change. The syntax checker comes
// later: until then the base is the program's answer, with no worker to
// keep out.
#pragma once

class TSyntaxCheck {
 public:
  virtual ~TSyntaxCheck() {}

  // Nested calls count.
  virtual void Lock() {}
  virtual void Unlock() {}
  virtual void ReloadGrammarModel() {}
};
