// Inside cmdcore: a channel's sending side. It holds the client's source and
// the running transmission, the command that waits for a connect, the
// transaction flags that carry a command through its reply, the settings
// blocks, and the lines last sent. The channel drives it; only the state and
// its small rules live here.
#pragma once

#include <windows.h>

#include <string>

#include "cmdcore.h"
#include "lines.h"

class TSource;
struct TTransmission;

// Transaction flags.
enum {
  TF_SEQUENCING = 0x1,
  TF_RESUME_AT_PROMPT = 0x2,
  TF_PAUSED = 0x4,
  TF_SENDING = 0x8,
  TF_AUTO_CONFIRM = 0x10,
  TF_ECHO_SEEN = 0x20,
  TF_REPEAT_LINE = 0x40,
  TF_WATCH_ORDERED = 0x100,
  TF_RELEASE_AT_PROMPT = 0x200,
  TF_RELEASE_AFTER_ORDERED = 0x400,
  TF_AWAIT_RESULT = 0x800,
  TF_HOLD_AFTER_RELEASE = 0x1000,
  TF_SPONTANEOUS_OPEN = 0x2000,
  TF_BUSY_HOLD = 0x4000,
  TF_END_DIALOGUE_AT_PROMPT = 0x8000,
  TF_CONNECT_PENDING = 0x10000,
  TF_LINE_KEPT = 0x800000,
  TF_REPEAT_COMMAND_AT_PROMPT = 0x8000000,
  TF_ORDERED_SEEN = 0x10000000
};

// At most one per channel.
struct TQueuedCommand {
  std::string text;
  DWORD flags;  // transaction flags to use
  int sender;
  DWORD number;
};

class TSender {
 public:
  // A busy answer holds the transmission this often before it counts as an
  // error.
  enum { BUSY_RETRIES = 8 };

  TSender();
  ~TSender() { FreeQueued(); }

  // The blocks a channel starts with.
  static void Defaults(TrafficSettings* block, bool simple);

  // --- transaction flags
  // Any of the flags is set.
  bool Has(DWORD flags) const { return (transaction & flags) != 0; }
  void Set(DWORD flags) { transaction |= flags; }
  void Clear(DWORD flags) { transaction &= ~flags; }
  // Clears the flag; true when it was set.
  bool Take(DWORD flag) {
    bool was = Has(flag);
    Clear(flag);
    return was;
  }
  // A command or transmission begins: exactly these flags hold.
  void Begin(DWORD flags) { transaction = flags; }
  DWORD Flags() const { return transaction; }
  // The flags a command sent under the block starts with.
  static DWORD FlagsFor(const TrafficSettings* settings);
  // A connect begins: the wait for a result after a release is over, and so
  // is the hold that waited for the connect.
  void ConnectBegins();
  // Nothing runs any more: no flags, no hold, no busy count, no pause
  // before the next line.
  void Settle();
  // Settle, and the queued command and the lines sent are gone too.
  void Reset();

  // --- the hold of the transmission
  bool Held() const { return hold; }
  void SetHold(bool on) { hold = on; }
  // A busy answer: true (the transmission held, the answer counted) while
  // retries are left.
  bool BusyRetry();
  // A resume ends the hold of busy answers.
  void EndBusyHold();

  // --- single step: the transmission pauses before the line read
  bool PausesBeforeNext() const { return pauseBeforeNext; }
  void PauseBeforeNext(bool on) { pauseBeforeNext = on; }

  // --- the reported error
  void NoteError(const std::string& text) { errorText = text; }
  const std::string& ErrorText() const { return errorText; }

  // --- the command waiting for a connect
  bool HasQueued() const { return queued != 0; }
  // Replaces the waiting command.
  void Queue(TQueuedCommand* command);
  // The waiting command, now the caller's; null without one.
  TQueuedCommand* TakeQueued();
  void FreeQueued();

  // --- source and transmission (the channel holds the source's reference)
  TSource* Source() const { return source; }
  void Attach(TSource* attached) { source = attached; }
  // The source, now the caller's reference; null without one.
  TSource* Detach();
  // A source going away forgets itself, when it is still the attached one.
  void Forget(TSource* gone) {
    if (source == gone) source = 0;
  }
  TTransmission* Transmission() const { return transmission; }
  void Run(TTransmission* run) { transmission = run; }
  // The transmission, no longer the sender's; null without one.
  TTransmission* TakeTransmission();
  bool Active() const;
  bool Paused() const;

  // --- settings
  // The block of the last command or the source.
  TrafficSettings* Settings() const { return settings; }
  // The running transmission's block, else the one of the last command.
  TrafficSettings* RunSettings() const;
  // Makes the simple interface's or the source's block the one in force.
  TrafficSettings* Use(bool simple) {
    settings = simple ? &simpleSettings : &sourceSettings;
    return settings;
  }
  TrafficSettings& SourceSettings() { return sourceSettings; }
  TrafficSettings& SimpleSettings() { return simpleSettings; }

  // --- what was sent
  // The number of a new command: counts from 1 and skips 0 on the wrap.
  DWORD NextCommandNumber();
  // The command that went out (expanded), kept in capitals for the echo
  // check and the printout header.
  void RememberCommand(const char* expanded);
  const char* LastCommand() const { return lastCommand; }
  // Changes with every change of the last command; never 0.
  DWORD CommandVersion() const { return commandVersion; }
  // The last command without its leading and trailing spaces, for the echo
  // check of every received line.
  const char* TrimmedCommand() const { return lastCommand + trimmedStart; }
  size_t TrimmedCommandLength() const { return trimmedLength; }
  // The transmission's line to send (of MML_LINE_SIZE bytes).
  void SetTransmitLine(const char* line);
  const char* TransmitLine() const { return transmitLine; }

 private:
  TSender(const TSender&) = delete;
  TSender& operator=(const TSender&) = delete;

  DWORD transaction;
  bool hold;
  int busyCounter;
  bool pauseBeforeNext;
  std::string errorText;
  TQueuedCommand* queued;
  TSource* source;
  TTransmission* transmission;
  TrafficSettings* settings;  // points to one of the two blocks below
  TrafficSettings sourceSettings;
  TrafficSettings simpleSettings;
  DWORD commandCounter;
  void CommandChanged();

  char lastCommand[MML_LINE_SIZE];
  DWORD commandVersion;
  size_t trimmedStart, trimmedLength;
  char transmitLine[MML_LINE_SIZE];
};
