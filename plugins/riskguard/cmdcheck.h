// The check of a line before it is sent: the command name taken from the
// line, and each channel's record with its two lists.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
  // A size of 0 removes the value.
  virtual int PutProp(int channel, int index, const void* data, int size) = 0;
  virtual void Message(void* window, const char* text) = 0;
};

// Opens the record for the channel window: paths read and expanded, lists
// loaded, a message for each list that did not load (system first).
void OpenCheckChannel(CheckChannel& record, void* window, int channel, TCheckHost& host);
void CloseCheckChannel(CheckChannel& record);

// ---- the setup page's work on a record

// The name a typed command stands for: cut at its first colon or
// semicolon, upper case.
std::string StoredCommandName(const char* typed);
// Replaces the public or the system list with the file's (an empty path:
// an empty list). A public file that does not exist yet gets the current
// entries. The list's loaded flag.
bool ReplaceCheckList(CheckChannel& record, bool publicList, const char* path);
// The files of lists with changes not applied yet that cannot be written
// now.
std::vector<std::string> UnwritableCheckLists(const CheckChannel& record);
// Drops the deleted entries, writes each changed list whose file is
// writable and stores both paths. The files that could not be written.
std::vector<std::string> ApplyCheckLists(CheckChannel& record, TCheckHost& host);
// Drops the added entries and takes the deletion marks off.
void CancelCheckLists(CheckChannel& record);
