// Inside cfgvault: the module's state, the channel object and the entry
// points by which its parts reach each other.
#pragma once

#include <windows.h>

#include "cfgvault.h"
#include "lockguard.h"
#include "pxprop.h"

// ---------------------------------------------------------------- module

extern HMODULE g_ncModule;

void NCSetModuleError(DWORD code);
DWORD NCModuleError();
// Error report: sets the module error, and unless the module runs in a
// server shows the system message of systemError (0: the last error).
void NCErrorReport(DWORD code, DWORD systemError, const char* caption);
// Detailed trace with the module's tag.
void NCTrace(const char* format, ...);
void NCNotify(int event, void* argument);
int NCServerFlag();
// The module's help file: its own folder plus "nameconf.hlp".
const char* NCHelpFilePath();

// The channel-list lock, taken with a TLockGuard; the live list is newest
// first.
CRITICAL_SECTION& NCChannelLock();
class TChannel;
TChannel* NCFirstChannel();
unsigned NCSlotCount();
// Checked form: the handle is in the live list.
bool NCIsLiveChannel(const void* handle);

// ---------------------------------------------------------------- channel

class TChannel {
 public:
  // listed 0: a channel for the module's own reading, kept out of the live
  // list, so that no client enumerates or is told of it.
  TChannel(int readOnly = 0, int listed = 1);
  ~TChannel();

  bool Usable() const { return properties != 0; }

  void SetError(DWORD code, const char* text = 0);
  DWORD Error() const { return lastError; }
  const char* ErrorText() const { return errorText; }

  const char* GetFileName();
  const char* FileName() const { return fileName; }
  void SetFileName(const char* path);

  unsigned GetProp(const GUID* guid, unsigned index, void* buffer, unsigned size) const;
  int SetProp(const GUID* guid, unsigned index, const void* data, unsigned size);
  // A text property, "" when absent; false when absent.
  bool GetText(const GUID* guid, unsigned index, char* buffer, unsigned size) const;
  int SetText(const GUID* guid, unsigned index, const char* text);

  // Channel files.
  int ReadFile(const char* path);
  int WriteFile();
  int WriteFileAs(const char* path);
  int WriteDefaultFile();
  // The default properties of new channels ("default.chn" of the channel
  // directory), without taking over that file's identity; 0 when none.
  int ReadDefaults();
  void SetOwner();
  void ClearProperties();

  // Reservation table. RegisterID is false when the table is full and the
  // channel could not be protected.
  bool RegisterID();
  void UnregisterID();

  TChannel* next;
  DWORD* slots;
  unsigned slotCount;
  TPropList* properties;
  int sheetOpen;
  const char* sheetMessage;
  DWORD lastError;
  char errorText[2048];
  int selected;
  int reserved;
  char* fileName;
  WORD fileWord;
  int writable;

 private:
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;
};

// A new channel (flag NCSEL_READONLY honoured); none with module error 2
// when it cannot be made.
TChannel* NCNewChannel(unsigned flags);

// Grows every live channel's slot array by one (channel-list lock held).
bool NCGrowSlots(unsigned newCount);

// Fills a new channel for an identifier "VORPA:manager;channel"; false
// when the identifier has no ";" after the prefix.
bool NCFillVorpaChannel(TChannel* channel, const char* identifier);

// The resource-manager route of selection by identifier: a channel for the
// network element name from the first resource manager that knows it;
// null with module error 15 when none answered, 10 when it is in use.
TChannel* NCSelectFromResourceManager(const char* name, unsigned flags);

// The directory route of selection by identifier: a reserved channel for
// the entry at dn (host and port pick one server, both or neither), its
// file written; null with the module error set.
TChannel* NCSelectChannelBySearchBase(const char* host, const char* port, const char* dn, unsigned flags,
                                      const char* user, const char* password);

// Rename of a channel in memory: newName (cut to a display name, given a
// " (n)" suffix when its file name is taken) becomes NAME and names the file;
// oldPath and path (MAX_PATH each) receive the file's path before and after.
// False when the channel has no file name or the new one would not fit.
bool NCRenameInMemory(TChannel* channel, char* newName, char* oldPath, char* path);
// After the renamed channel's file was written: removes the old file (the
// new one again when that fails, module error 19) and tells the clients.
bool NCFinishRename(const char* oldPath, const char* path);

// Calls the registered page providers by increasing order number.
void NCCallPageProviders(NCHANNEL channel, HWND sheet);
// The channel's property sheet; 1 when it was closed with OK.
int NCShowChannelSheet(TChannel* channel, HWND parent, unsigned page, const char* caption);

// ------------------------------------------------------------ reservation

bool NCReservationAttach();
void NCReservationDetach();
// In-use test: an entry with an equal identifier whose owner still runs.
bool NCChannelInUse(const char* identifier, DWORD* owner);
// Registered test: an entry names the same channel, owner not checked.
bool NCChannelRegistered(const char* identifier);
// Opens a channel from its file (flags NCSEL_*); null on failure.
TChannel* NCSelectChannelByFileName(const char* path, unsigned flags);

// ------------------------------------------------------ directories

// Channel directory (created when missing); false when there is none.
bool NCChannelDirectory(char* buffer, unsigned size);
// "MultipleChannelInstances" of the kit key.
bool NCMultipleInstancesAllowed();
bool NCStartDirectoryWatch(const char* directory);
void NCStopDirectoryWatch(bool release = true);

// ------------------------------------------------- driver information tree

void NCBuildInfoTree();
void NCDestroyInfoTree();
class TKeyValTree;
// The tree's root, the drivers scanned on the first call.
TKeyValTree* NCInfoRoot();
