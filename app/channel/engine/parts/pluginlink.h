// The plug-in host's part the channels reach: what the plug-ins are to be
// told of a channel's traffic beyond the notifications and the send
// question (a failed reply and the received lines that may be script
// lines), and what the plug-ins own beyond their library (their windows,
// their script registrations and the data they keep in the desktop file).
// The base answers as a program without plug-ins, which tells nobody and
// gives a plug-in none of these.
#pragma once

class TPlugin;

class TPluginLink {
 public:
  virtual ~TPluginLink() {}

  // ---- a channel's
  // The error cause of the last command's reply, with the reply's fault
  // code (0: none).
  virtual void FailedReply(const char* cause, const char* command, int faultCode) {}
  virtual void ScriptLine(const char* line) {}

  // ---- the plug-in host's
  // A plug-in is dropped after a fault: its script registrations and
  // windows go with it.
  virtual void Forget(TPlugin* plugin) {}
  // At exit: the plug-ins' private data into the desktop list.
  virtual void SaveData() {}
};
