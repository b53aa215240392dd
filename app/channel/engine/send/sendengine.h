// The channel's sending: lines to the target, the command queue, TTY
// typing, the send modes and the terminal requests (connect, release,
// break). It owns the queue and the @-command interpreter.
#pragma once

#include <string>

#include "atcommands.h"
#include "channelstate.h"
#include "commandqueue.h"
#include "engineparts.h"

class TSendEngine : public TSender {
 public:
  explicit TSendEngine(TEngineParts& given) : parts(given), at(given, *this) {}
  TSendEngine(const TSendEngine&) = delete;
  TSendEngine& operator=(const TSendEngine&) = delete;

  // The port part's state and driver type; without one the port is closed.
  int PortNow() const { return PortOf(parts).PortState(); }
  int DriverType() const { return PortOf(parts).DriverType(); }

  // ---- TSender
  int SendLine(const char* text, int kind, unsigned flags, int append) override;
  int SendNextQueued() override;
  int QueuedCount() const override { return queue.Count(); }
  // -1 steps to the next mode.
  int SetSendMode(int mode) override;
  void ConnectTerminal(int user, unsigned flags) override;
  void ReleaseTerminal(int deferred) override;
  int IsConfirmation(const char* text) override;
  int IsCommandContinued(const char* text) override;
  int ExecuteAtCommand(char* line, int individually) override { return at.ExecuteAtCommand(line, individually); }
  int CheckWaitTexts(const char* line) override { return at.CheckWaitTexts(line); }
  void StartDelay(long seconds) override { at.StartDelay(seconds); }
  void ReportScriptError(std::string& out, const char* format, ...) override;

  // Sent now or queued for the prompt (kind: SendKind); 0 when nothing
  // was done.
  int SendCommand(const char* text, int kind, int append, int connect);
  // A password line: sent as any line, but kept out of the input log.
  int SendHiddenCommand(const char* text, int kind, int append);
  int QueueCommand(const char* text, unsigned flags);
  void ClearQueue(int refresh) override;
  void SendChar(unsigned char byte);
  int TypeChar(unsigned char byte);
  // The characters typed now are a password: the plug-ins' question at
  // the carriage return sees stars. Ends with that carriage return.
  void SetTypingHidden(int on) { typingHidden = on ? 1 : 0; }
  void TypeText(const char* text);
  int SendTranslate(const char* text, int append);
  int ExpandTabs(char* out, const char* text);
  void BreakTerminal();
  int HideReceivedData(int hide);
  // The script plug-in's turn on a line: 0 when it leaves it to the road.
  int CallScriptSend(const char* line, int kind);
  // "## Script command could not be processed", with the error beep when
  // the setup asks for it.
  void ReportNotProcessed();
  void ClearErrorPause();
  void MissingSemicolonCheck(const char* line);
  int IsCommentLine(const char* line) const;
  static void StripComments(char* text);

  const char* LastCommandWord() const { return lastCommandWord.c_str(); }
  TCommandQueue& Queue() { return queue; }
  const TCommandQueue& Queue() const { return queue; }
  TAtCommands& At() { return at; }
  // The send kind of the last command line sent.
  int LastKind() const { return lastKind; }

 private:
  TChannelState& S() { return *parts.state; }

  TEngineParts& parts;
  TCommandQueue queue;
  TAtCommands at;
  int sendingHidden = 0;
  std::string typedLine;
  int typingHidden = 0;
  int lastKind = 0;
  int lineSinceSend = 0;
  std::string lastCommandWord;
};
