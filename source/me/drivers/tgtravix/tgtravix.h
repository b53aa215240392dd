// tgtravix: the Ravix input/output groups, the Sarnex adjunct processors,
// exchanges behind the operations-support system, a generic network element
// and the Hexo command-line interface, all served by one target class. The
// host runs the login itself from lists 15 and 16; the target connects,
// releases and interrupts, and answers the network-element question of the
// OSS (Corvid) login.
#pragma once

#include "trgbase.h"

// Type indexes of this driver.
enum {
  RAVIX_11 = 0,
  RAVIX_3 = 1,
  RAVIX_20 = 2,
  SARNEX_30 = 3,
  OSS_CORVID = 4,
  SARNEX_40 = 5,
  GENERIC_NE = 6,
  HEXO_NCLI = 7,
  RAVIX_TYPE_COUNT = 8
};

// The built-in list of a type (null when the type has none).
const char* RavixDefaultList(int typeIndex, int list);
// The type's name in the prompts file.
const char* RavixPromptsName(int typeIndex);
// The type's default key codes; false for an index past the last type.
bool RavixDefaultKeys(int typeIndex, TargetKeyCodes* keys);

class TTargetRavix : public TTarget {
 public:
  TTargetRavix(HCHANNEL channel, TargetInitRecord* record);
  ~TTargetRavix() override;

  int OnTimer(UINT id) override;
  const char* GetStrings(int list, int useDefault) override;
  int IsPrintout(int kind, const char* line) override;
  int Default(TargetInitRecord* record) override;
  int Connect(const char* userName, const char* password, int keepPassword) override;
  int Break() override;
  int Read(void* buffer, int size) override;
  int Write(const void* data, int length) override;

 private:
  // List 15 or 16: the prompts file's list of this type, else the built-in.
  const char* PromptList(int list);
  // Writes the element's name as the answer to "NE:"; false when the
  // channel names no element or the answer could not be written.
  bool AnswerElementQuestion();

  bool passwordSeen;
  // Per type index; only the entry of the target's own type is used.
  const char* passwordLists[RAVIX_TYPE_COUNT];
  const char* failureLists[RAVIX_TYPE_COUNT];
  bool passwordLooked, failureLooked;  // the prompts file was asked once
};
