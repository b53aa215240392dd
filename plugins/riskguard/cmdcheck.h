// The check of a line before it is sent: the command name taken from the
// line, and each channel's record with its two lists.
#pragma once

#include <windows.h>

#include <string>

#include "cmdlist.h"

// {C8888EE1-A9DD-11D1-B9D8-00A0C930D913}: index 0 the system list's path,
// index 1 the public list's.
extern const GUID GUID_RISKGUARD_LISTS;

// One record per channel slot of the host.
struct CheckChannel {
  void* window;  // 0 while the slot's channel is closed
  int channel;
  char systemPath[260];
  char publicPath[260];
  DangerousCommandList* publicList;
  DangerousCommandList* systemList;
  int publicWritable;
  int systemWritable;
};

// The command name of a line: upper case, any "!...!" comment in front
// dropped, ended by a semicolon, colon, "!" or blank.
std::string CommandNameOf(const char* line);
// Send kinds that are never checked: the lines of a command-file
// transmission, the host's own lines at a prompt and two further senders.
bool UncheckedSendKind(int kind);

// What the check needs of the host and the operator; the plug-in's own
// goes through the entry kit and the warning dialog.
class TCheckHost {
 public:
  virtual ~TCheckHost() {}
  virtual int GetProp(int channel, int index, char* buffer, int size) = 0;
  virtual void Message(void* window, const char* text) = 0;
};

// Opens the record for the channel window: paths read and expanded, lists
// loaded, a message for each list that did not load (system first).
void OpenCheckChannel(CheckChannel& record, void* window, int channel, TCheckHost& host);
void CloseCheckChannel(CheckChannel& record);
