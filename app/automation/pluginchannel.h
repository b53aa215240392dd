// A channel's way to the plug-in host: what its engine tells the plug-ins
// of its traffic and asks of its script plug-in goes to the host's
// operations for this channel. What belongs to the plug-ins as a whole, and
// what a script asks of the frame, goes on to the parts given.
#pragma once

#include "pluginlink.h"
#include "scripthost.h"

class TIOWin;

class TChannelPluginHooks : public TPluginLink, public TScriptHost {
 public:
  // plugins, scripts: where the frame keeps those parts (a test may put
  // another in place later).
  TChannelPluginHooks(int number, TPluginLink* const& plugins, TScriptHost* const& scripts)
      : number(number), plugins(plugins), scripts(scripts) {}
  // The window, once it is made.
  void SetWindow(TIOWin* window) { win = window; }

  // ---- the channel's, to the plug-ins
  void FailedReply(const char* cause, const char* command, int faultCode) override;
  void ScriptLine(const char* line) override;
  // ---- the plug-ins' as a whole
  void Forget(TPlugin* plugin) override { plugins->Forget(plugin); }
  void SaveData() override { plugins->SaveData(); }

  // ---- to the channel's script plug-in
  void TransmitEvent(int event, TTransmitState* level) override;
  int LabelOf(const char* line, const char* wanted, std::string& name) override;
  int ReceiveHook(const char* line, int prompt) override;
  int ReceiveCheck() override;
  int ScriptSend(const char* line, int kind) override;
  int HasScript() override;
  // ---- the script's requests of the frame
  int SharesContext(int channel, int other) override { return scripts->SharesContext(channel, other); }
  int SwitchToChannelByName(const char* name) override { return scripts->SwitchToChannelByName(name); }
  int CloseChannelByNumber(const char* text) override { return scripts->CloseChannelByNumber(text); }

 private:
  int number;
  TPluginLink* const& plugins;
  TScriptHost* const& scripts;
  TIOWin* win = nullptr;
};

// The frame's script part: which script plug-in serves a channel comes
// from the plug-ins' registrations.
class TFrameScripts : public TScriptHost {
 public:
  // window: the open channel window of a number, null when none.
  explicit TFrameScripts(TIOWin* (*window)(int)) : window(window) {}
  // Both channels open and served by the same script plug-in (or both by
  // none).
  int SharesContext(int channel, int other) override;

 private:
  TIOWin* (*window)(int);
};
