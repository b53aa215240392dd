// The error log of a channel: the commands of a command-file transmission
// that got a faulty reply, with the reply when the method asks for it, and
// header and totals blocks written as comments of the channel's command
// language.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>

#include "plrecords.h"

// {F099B790-AB83-11D0-9606-000000000000}: index 0 the settings.
extern const GUID GUID_ERRBOOK_SETTINGS;
// {5A365320-A937-11D1-B9D8-00A0C930D913}: index 0 the channel's target
// record, its second word the target type.
extern const GUID GUID_ERRBOOK_TARGET;

enum {
  EB_COMMANDS = 0,
  EB_PRINTOUTS = 1,
  EB_BOTH = 2,
  EB_COMMENTED = 3,
  EB_MAX_LINE = 1999,
  EB_BUFFER = 128 * 1024,
  // A stored line's length byte holds the text's length plus 2.
  EB_LONGEST_STORED = 253,
  EB_KESTRAX_TYPE = 3,
};

#pragma pack(push, 4)
struct ErrbookSettings {
  DWORD size;  // 280
  DWORD enabled;
  DWORD method;
  DWORD addFileName;
  DWORD addStatistics;
  char path[260];
};
#pragma pack(pop)
static_assert(sizeof(ErrbookSettings) == 280, "error log settings");

// The lines received since the last command: length byte, text, zero.
class TReplyBuffer {
 public:
  void Clear() {
    used = 0;
    dropped = 0;
  }
  // False when the line was left out: too long or no room.
  bool Add(const char* line);
  // Calls back each stored line in order.
  template <class F>
  void Each(F f) const {
    for (int at = 0; at < used;) {
      int length = (unsigned char)data[at] - 2;
      f(data + at + 1);
      at += length + 2;
    }
  }
  int Dropped() const { return dropped; }
  bool Empty() const { return used == 0 && dropped == 0; }

 private:
  char data[EB_BUFFER];
  int used = 0;
  int dropped = 0;
};

// What the log needs of the host.
class TErrbookHost {
 public:
  virtual ~TErrbookHost() {}
  virtual bool ChannelInfo(void* window, QvChannelInfo& info) = 0;
  virtual void Message(void* window, const char* text) = 0;
  virtual SYSTEMTIME Now() = 0;
};

struct ErrbookChannel {
  void* window;  // 0 while closed; 1 for a sheet's record
  int channel;
  ErrbookSettings settings;
  int tracking;
  int headerPending;
  std::string command, answer;
  // The transmitted file as the host named it while the lines went out:
  // at the end of the transmission it names none.
  std::string transmitFile;
  TReplyBuffer* reply;
  FILE* log;
  int sent, faulty;
  // Printout lines and header lines are framed by these.
  const char* printoutOpen;
  const char* printoutClose;
  const char* headerOpen;
  const char* headerClose;
};

// Settings as read from the property's bytes; off and empty when they are
// not a whole record.
ErrbookSettings SettingsFrom(const void* data, int size);
// The delimiters of the target type.
void ChooseDelimiters(ErrbookChannel& record, int targetType);
// A transmitted line that answers a confirmation request.
bool IsConfirmationAnswer(const char* line);

// The record made ready for its channel (the reply buffer made).
void OpenErrbookChannel(ErrbookChannel& record, void* window, int channel, const ErrbookSettings& settings,
                        int targetType);
void CloseErrbookChannel(ErrbookChannel& record);

void ErrbookLineSent(ErrbookChannel& record, const char* line, int kind, TErrbookHost& host);
void ErrbookLineReceived(ErrbookChannel& record, const char* line, int kind);
// The channel's prompt, which the host tells apart from its lines.
void ErrbookPrompt(ErrbookChannel& record);
void ErrbookFaultyReply(ErrbookChannel& record, TErrbookHost& host);
void ErrbookTransmissionStarted(ErrbookChannel& record, TErrbookHost& host);
void ErrbookTransmissionStopped(ErrbookChannel& record, TErrbookHost& host);

// The dialog's file name: ".log" added when it holds no point.
std::string ErrorLogName(const char* chosen);
