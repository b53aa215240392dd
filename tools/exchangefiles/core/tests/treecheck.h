// What the tree tests read of the objects: the whole names of a node's
// children, and a value of a properties page.
#pragma once

#include <string>
#include <vector>

#include "xdfsobject.h"
#include "xdprops.h"

inline std::vector<std::string> ChildNames(const CFsObject* object) {
  std::vector<std::string> names;
  for (int i = 0; i < object->GetChildCount(); ++i) {
    const KqString& name = object->GetChildAt(i)->GetWholeName();
    names.push_back(name.Text() ? name.Text() : "");
  }
  return names;
}

// "<none>" when no entry has the name.
inline std::string Value(const CPropertySet& properties, const char* name) {
  KqString value;
  if (!properties.FindValue(name, value)) return "<none>";
  return value.Text() ? value.Text() : "";
}
