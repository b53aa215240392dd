// What a transmission tells the rest of the program besides its dialog: the
// DDE event item, the script plug-in's events and the message window's
// items. None of them is built yet: each is traced and marked.
#pragma once

#include "engineparts.h"

class TTransmitState;

class TTransmitEvents {
 public:
  explicit TTransmitEvents(const TEngineParts& parts) : parts(parts) {}

  void DdeAdviseEvent(const char* text);
  // level: the one the event is about, when it is not the current one.
  void CallPluginScriptEvent(int event, TTransmitState* level = nullptr);
  // Message-window items of the levels (code, depth, line, file).
  void RecordMessageItem(int code, int depth, int line, const char* file);

 private:
  const TEngineParts& parts;
};
