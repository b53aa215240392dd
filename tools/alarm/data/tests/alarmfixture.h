// A small exchange of the alarm tests: its classes (A1 before A10) and
// categories, and printouts as line lists.
#pragma once

#include <initializer_list>

#include "alarmparse.h"

inline TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* line : lines) list.Add(line);
  return list;
}

struct TExchangeLists {
  TAlarmClasses classes;
  TAlarmCategories categories;
  TExchangeLists() {
    TStringList c = Lines({"ACLNO ACLASS", "1 A1", "2 A10", "3 A2", "END"});
    TStringList k = Lines({"ALCATNO ALCAT TEXT", "1 APT SWITCHING", "2 EXT EXTERNAL", "END"});
    classes.Parse(c);
    categories.Parse(k);
  }
};
