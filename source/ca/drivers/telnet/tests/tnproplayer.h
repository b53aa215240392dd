// A telnet option layer whose channel properties live in a map: for the
// programs that drive the layer byte by byte without a channel.
#pragma once

#include <windows.h>
#include <string.h>

#include <map>
#include <string>

#include "mspbase.h"

class TPropertyMapLayer : public telnet::TMSP_Protocol_Base {
 public:
  static std::string Key(const GUID& guid) { return std::string(reinterpret_cast<const char*>(&guid), sizeof guid); }

  // What the layer leaves in the channel properties.
  std::map<std::string, std::string> props;

 protected:
  unsigned GetProperty(const GUID& guid, void* buffer, unsigned length) override {
    auto it = props.find(Key(guid));
    if (it == props.end()) return 0;
    if (!buffer) return (unsigned)it->second.size();
    unsigned n = length < it->second.size() ? length : (unsigned)it->second.size();
    memcpy(buffer, it->second.data(), n);
    return n;
  }
  void SetProperty(const GUID& guid, const void* data, unsigned length) override {
    if (!data || !length)
      props.erase(Key(guid));
    else
      props[Key(guid)] = std::string(static_cast<const char*>(data), length);
  }
};
