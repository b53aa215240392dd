// The channel's hooks bound to the plug-in host.
#include "pluginchannel.h"

#include <stdio.h>

#include "iowin.h"
#include "plugincallbacks.h"
#include "plugins.h"

// Turns the calls of a channel's engine into calls on the plug-in host. General reports carry the
// channel number, while script calls carry the window, which is set only after construction and is
// null until then. FailedReply allows for that by reporting kind 0, and passes no fault text when
// the code is 0.
void TChannelPluginHooks::FailedReply(const char* cause, const char* command, int code) {
  char fault[32];
  if (code) snprintf(fault, sizeof fault, "FAULT CODE %d", code);
  TellPluginsErrorDetected(number, cause, command, code ? fault : nullptr, win ? win->Engine().send.LastKind() : 0);
}

void TChannelPluginHooks::ScriptLine(const char* line) { PluginReceived(number, line); }

void TChannelPluginHooks::TransmitEvent(int event, TTransmitState* level) { ScriptEvent(win, event, level); }

// The script plug-in names the label it finds on the line; the
// transmission compares it with the one sought.
int TChannelPluginHooks::LabelOf(const char* line, const char* wanted, std::string& name) {
  char found[256] = "";
  if (!ScriptFindLabel(win, line, wanted, found)) return 0;
  // The plug-in fills this buffer, so its last byte is forced to zero before the text is read as a
  // string; a label is thus cut at 255 characters.
  found[sizeof found - 1] = 0;
  name = found;
  return 1;
}

int TChannelPluginHooks::ReceiveHook(const char* line, int prompt) { return ScriptReceived(win, line, prompt); }

int TChannelPluginHooks::ReceiveCheck() { return ScriptCheck(win); }

int TChannelPluginHooks::ScriptSend(const char* line, int kind) { return ScriptProcess(win, line, kind); }

int TChannelPluginHooks::HasScript() { return HasScriptPlugin(win); }

int TFrameScripts::SharesContext(int channel, int other) {
  TIOWin* first = window ? window(channel) : nullptr;
  TIOWin* second = window ? window(other) : nullptr;
  if (!first || !second) return 0;
  return ChannelScriptPlugin(first) == ChannelScriptPlugin(second);
}
