// What the plug-ins are to be told of a channel's traffic beyond the
// notifications and the send question of the plug-in host: a failed reply
// and the received lines that may be script lines. That part of the host
// comes later: until then the base is the program's answer, which tells
// nobody.
#pragma once

class TPluginReports {
 public:
  virtual ~TPluginReports() {}

  // The error cause of the last command's reply.
  virtual void FailedReply(const char* cause, const char* command) {}
  virtual void ScriptLine(const char* line) {}
};
