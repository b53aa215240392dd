// The Lumora target: a fixed connect timeout, "EXIT;" as its logout, no
// line break, and printout headers known by "TIME " and "PAGE ".
#pragma once

#include "trgbase.h"

class TTargetLumora : public TTarget {
 public:
  TTargetLumora(HCHANNEL channel, TargetInitRecord* record);
  ~TTargetLumora() override;

  int OnTimer(UINT id) override;
  const char* GetStrings(int list, int useDefault) override;
  int IsPrintout(int kind, const char* line) override;
  int Default(TargetInitRecord* record) override;
  int Connect(const char* userName, const char* password, int keepPassword) override;
  int Release(int value) override;
  int Break() override;
};
