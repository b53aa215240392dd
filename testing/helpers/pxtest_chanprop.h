// Test helpers: a channel property read back through the naming module.
#pragma once

#include <string>

#include "cfgvault.h"

// The property's text; empty when it is not set.
inline std::string TextProp(HCHANNEL channel, const GUID& guid, unsigned index) {
  unsigned size = NCGetProp(channel, &guid, index, 0, 0);
  if (!size) return std::string();
  std::string text(size, '\0');
  NCGetProp(channel, &guid, index, &text[0], size);
  return std::string(text.c_str());
}

inline bool HasProp(HCHANNEL channel, const GUID& guid, unsigned index) {
  return NCGetProp(channel, &guid, index, 0, 0) != 0;
}
