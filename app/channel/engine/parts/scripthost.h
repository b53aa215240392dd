// What a channel's transmission asks of the script plug-in that runs its
// scripts. The base answers as a program without the script plug-in, which
// knows no script, no label and one context for all channels.
#pragma once

#include <string>

class TTransmitState;

class TScriptHost {
 public:
  virtual ~TScriptHost() {}

  // An event of the transmission (started, stopped, paused, resumed, an
  // include started or ended), about the level given (null: the channel's
  // current one; a level that starts is not current yet).
  virtual void TransmitEvent(int event, TTransmitState* level) {}
  // The script's own label of a command line (wanted: the label searched
  // for); 0 when it has none.
  virtual int LabelOf(const char* line, const char* wanted, std::string& name) { return 0; }
  // A prompt line (prompt 1) or a line the channel waits for, for the
  // script's receive hook: non-zero when the script wants to be asked at
  // the end of the batch whether the transmission goes on.
  virtual int ReceiveHook(const char* line, int prompt) { return 0; }
  // At the end of a received batch whose hook asked for it: non-zero when
  // the transmission goes on now.
  virtual int ReceiveCheck() { return 0; }
  // A line to be sent (kind: how it was handed to the send), offered to
  // the script first: non-zero when the script took it, and the line is
  // not sent.
  virtual int ScriptSend(const char* line, int kind) { return 0; }
  // Whether a script plug-in serves the channel: its "@" words are then
  // the script's, not the one-letter commands'.
  virtual int HasScript() { return 0; }
  // Whether one script context serves both channels.
  virtual int SharesContext(int channel, int other) { return 1; }

  // ---- the frame-wide requests of channel scripts
  virtual int SwitchToChannelByName(const char* name) { return 1; }
  virtual int CloseChannelByNumber(const char* number) { return 1; }
};
