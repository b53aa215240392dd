// The sending side's state and its small rules.
#include "sender.h"

#include <string.h>

#include "source.h"

TSender::TSender()
    : transaction(0),
      hold(false),
      busyCounter(0),
      pauseBeforeNext(false),
      queued(0),
      source(0),
      transmission(0),
      commandCounter(0),
      commandVersion(0) {
  Defaults(&sourceSettings, false);
  Defaults(&simpleSettings, true);
  settings = &sourceSettings;
  lastCommand[0] = transmitLine[0] = 0;
  // Runs once lastCommand is terminated, since it scans that text; it also lifts the version from
  // 0 to 1 and sets the trimmed bounds, which the initializer list leaves out.
  CommandChanged();
}

void TSender::Defaults(TrafficSettings* block, bool simple) {
  memset(block, 0, sizeof *block);
  block->size = sizeof *block;
  block->autoConnect = 1;
  block->pauseOnError = 1;
  block->pauseOnScriptError = 1;
  block->semicolonCheck = 1;
  block->singleStep = 0;
  block->autoConfirm = 1;
  block->busyRetry = 1;
  block->sendComments = 0;
  // Both values have bit 0 set, so FlagsFor gives either default block TF_AUTO_CONFIRM |
  // TF_WATCH_ORDERED, 0x110.
  block->orderedHandling = simple ? 3 : 1;
  block->afterRelease = simple ? 3 : 1;
  block->holdValue = 0;
  block->kept[0] = block->kept[1] = block->kept[2] = 1;
}

DWORD TSender::FlagsFor(const TrafficSettings* block) {
  DWORD flags = 0;
  if (block->autoConfirm) flags |= TF_AUTO_CONFIRM;
  if (block->orderedHandling & 1) flags |= TF_WATCH_ORDERED;
  return flags;
}

void TSender::ConnectBegins() {
  // Tested before the next line clears the flag; a hold set for another reason stays.
  if (Has(TF_HOLD_AFTER_RELEASE)) hold = false;
  Clear(TF_AWAIT_RESULT | TF_HOLD_AFTER_RELEASE | TF_SPONTANEOUS_OPEN);
}

void TSender::Settle() {
  transaction = 0;
  hold = false;
  busyCounter = 0;
  pauseBeforeNext = false;
}

// The source, the transmission, the settings, the error text and the command counter stay as they
// are.
void TSender::Reset() {
  FreeQueued();
  lastCommand[0] = transmitLine[0] = 0;
  CommandChanged();
  Settle();
}

bool TSender::BusyRetry() {
  // Eight busy answers return true; the ninth returns false and changes neither the flag nor the
  // hold.
  if (busyCounter >= BUSY_RETRIES) return false;
  busyCounter++;
  Set(TF_BUSY_HOLD);
  hold = true;
  return true;
}

void TSender::EndBusyHold() {
  // Without the flag the hold has another cause and must survive a resume.
  if (!Take(TF_BUSY_HOLD)) return;
  busyCounter = 0;
  hold = false;
}

// Takes ownership: the command must come from new, and must not be the one already queued, which
// is deleted first.
void TSender::Queue(TQueuedCommand* command) {
  FreeQueued();
  queued = command;
}

TQueuedCommand* TSender::TakeQueued() {
  TQueuedCommand* command = queued;
  queued = 0;
  return command;
}

void TSender::FreeQueued() {
  delete queued;
  queued = 0;
}

TSource* TSender::Detach() {
  TSource* attached = source;
  source = 0;
  return attached;
}

TTransmission* TSender::TakeTransmission() {
  TTransmission* run = transmission;
  transmission = 0;
  return run;
}

bool TSender::Active() const { return transmission && transmission->state != TS_NONE; }

bool TSender::Paused() const { return transmission && transmission->state == TS_PAUSED; }

TrafficSettings* TSender::RunSettings() const { return transmission ? transmission->settings : settings; }

DWORD TSender::NextCommandNumber() {
  // After 0xFFFFFFFF the increment gives 0, which becomes 1.
  if (++commandCounter == 0) commandCounter = 1;
  return commandCounter;
}

void TSender::RememberCommand(const char* expanded) {
  // Cuts an overlong command to MML_LINE_SIZE - 1 characters and always terminates it.
  lstrcpynA(lastCommand, expanded, sizeof lastCommand);
  CharUpperBuffA(lastCommand, (DWORD)strlen(lastCommand));
  CommandChanged();
}

// Must follow every write to lastCommand, or the trimmed bounds describe the old text. For "  ABC
// " the start is 2 and the length 3.
void TSender::CommandChanged() {
  if (++commandVersion == 0) commandVersion = 1;
  trimmedStart = (size_t)(::TrimmedCommand(lastCommand, &trimmedLength) - lastCommand);
}

void TSender::SetTransmitLine(const char* line) {
  lstrcpynA(transmitLine, line, sizeof transmitLine);
}
