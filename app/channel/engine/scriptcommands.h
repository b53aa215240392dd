// The script commands of plug-ins: the numbered requests a script sends a
// channel, as a table of {code, handler} rows, and the operations only
// scripts use (file sending, node and prompt control, raw data, messages,
// channel file cloning) with the waits for a transfer or a macro. What needs
// a window goes through the script part (TScriptUi).
#pragma once

#include "engineparts.h"

class TSendEngine;
class TTransmitDriver;
class TWordLists;
class TXModemTransfer;

class TScriptCommands {
 public:
  TScriptCommands(TEngineParts& parts, TSendEngine& send, TTransmitDriver& transmit, TWordLists& words,
                  TXModemTransfer& xmodem)
      : parts(parts), send(send), transmit(transmit), words(words), xmodem(xmodem) {}
  TScriptCommands(const TScriptCommands&) = delete;
  TScriptCommands& operator=(const TScriptCommands&) = delete;

  // Retries of a line that cannot be written before the send gives up.
  enum { SendFileRetries = 50 };

  // A request: its result, 0 for a code without a row.
  int ScriptCommand(int code, int number, void* data);
  // The second form: only code 5, a record naming the file to include.
  int ScriptTransmitFile(int code, int number, void* record);

  // Mode 1 sends the file's bytes as they are, else line by line through
  // the send table; 0 when it is not found, already sending, or stopped.
  int SendFile(const char* name, int mode);
  int IsSendingFile() const { return sendingFile; }
  // "ACTIVE", "A" or "B" (blanks around and case do not count).
  int SwitchNodeByName(const char* text);
  // The first character of the clone's name, 0 on failure.
  int CloneChannelFile(char* buffer, int* count);
  int SendRawData(const char* data, int length);
  int ScriptMessage(unsigned flags, const char* text);
  void SetWaitPrompt(int on, int connect);
  int WaitPromptOn() const;

  // The transfer ended (ready: the file went or came whole): a script's
  // wait for it ends.
  void EndXModemWait(int ready);
  // The macro stopped (resume: without a message): the wait for it ends.
  void StopWaitTimer(int resume);
  int IsWaitingForTransfer() const { return waitingForTransfer; }
  int IsWaitingForMacro() const { return waitingForMacro; }

 private:
  // The rows' handlers reach the engines and the fields they set.
  friend struct TScriptRows;
  TScriptUi& Ui() const;
  TChannelState& State() const;
  // Sending as the engines reach it (the send engine, or a stand-in).
  TSender& Sender() const;
  // The transmission as the engines reach it (the driver, or a stand-in).
  TTransmitHooks& Hooks() const;
  // 0 without a link.
  int LinkWrite(const char* data, int length);

  TEngineParts& parts;
  TSendEngine& send;
  TTransmitDriver& transmit;
  TWordLists& words;
  TXModemTransfer& xmodem;
  int waitingForTransfer = 0;
  int waitingForMacro = 0;
  int sendingFile = 0;
};
