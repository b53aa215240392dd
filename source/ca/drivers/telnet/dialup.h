// Dial-up networking before a telnet connect: the channel's dial-up record,
// the remote access functions loaded at run time, and the use table that
// every process running the driver shares, so that a connection one channel
// dialled is hung up only when its last user anywhere closes.
#pragma once

#include <windows.h>

#include <stddef.h>

namespace telnet {

// {78A1F740-72EB-11D2-834B-0008C7826433}
static const GUID GUID_TELNET_DIALUP = {0x78A1F740, 0x72EB, 0x11D2, {0x83, 0x4B, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};

// The use table's file mapping.
static const char kDialUpTableName[] = "{78A1F741-72EB-11D2-834B-0008C7826433}";

#pragma pack(push, 1)
struct DialUpRecord {
  DWORD size;  // 1076
  DWORD UseDialUp;
  DWORD KeepConnection;
  DWORD UseSystemDialog;
  char PhoneBook[260];  // empty: the system's default phone book
  char Entry[257];
  char UserName[257];
  BYTE padding790[2];
  DWORD PasswordLength;  // scrambled in the stored record
  char Password[257];    // likewise
  char Domain[16];
  BYTE padding1069[3];
  DWORD SubEntry;
};

struct DialUpTableEntry {
  char PhoneBook[260];
  char Entry[260];
  DWORD Uses;
};

struct DialUpTable {
  DWORD headerSize;  // 12
  DWORD entrySize;   // 524
  DWORD count;
  DialUpTableEntry entries[15];
};
#pragma pack(pop)

static_assert(sizeof(DialUpRecord) == 1076, "dial-up record is 1,076 bytes");
static_assert(offsetof(DialUpRecord, Entry) == 276, "entry at 276");
static_assert(offsetof(DialUpRecord, PasswordLength) == 792, "password length at 792");
static_assert(offsetof(DialUpRecord, Domain) == 1053, "domain at 1053");
static_assert(offsetof(DialUpRecord, SubEntry) == 1072, "sub-entry at 1072");
static_assert(sizeof(DialUpTableEntry) == 524, "use table entry is 524 bytes");
static_assert(sizeof(DialUpTable) == 7872, "use table is 7,872 bytes");

// The stored form of the password and back. Unscrambling a length above
// 256 empties the password.
void ScrambleDialUpPassword(DialUpRecord& record, BYTE key);
void UnscrambleDialUpPassword(DialUpRecord& record, BYTE key);
// The scrambling key: the "DialUpKey" value of the driver's registry key,
// or the one every installation has used.
BYTE DialUpKey();

// The remote access support of the process, loaded on first need and
// released when the driver library goes.
bool DialUpSupport();
void ReleaseDialUpSupport(bool processEnding);
// The entries of a phone book (empty path: the default one), each ended by
// a 0, the list by another; false without support.
bool DialUpEntries(const char* phoneBook, char* names, int size);
// The phone number of an entry; empty when unknown.
void DialUpPhoneNumber(const char* phoneBook, const char* entry, char* number, int size);
// The remote access text of a code; false when there is none.
bool DialUpErrorText(DWORD code, char* text, int size);

// One channel's side of dial-up networking.
class TDialUp {
 public:
  TDialUp();

  // The record as the channel stores it (unscrambled in memory), or the
  // defaults when absent.
  void Load(const DialUpRecord* stored, unsigned storedSize);
  // The record to store: scrambled, for the duration of the write.
  DialUpRecord Stored() const;

  // Dials when the record asks for it; 1 when a connection stands or none
  // is wanted is reported as 0 with no error. The flag says a failure was a
  // dial-up error (code in *error).
  int Dial(HWND owner, bool noDialog, DWORD* error);
  // Gives back the channel's use of its connection; 0 and *error when the
  // hang-up failed.
  int HangUp(DWORD* error);

  // Whether the record's entry is among the active connections.
  bool EntryConnected() const;
  bool Failed() const { return failed != 0; }
  void ClearFailed() { failed = 0; }
  void SetFailed() { failed = 1; }
  void* Connection() const { return connection; }

  DialUpRecord record;

 private:
  void* FindActive(bool* found) const;
  void AddUse();
  bool DropUse();

  void* connection;  // kept only when this channel counts as a user
  int failed;
};

}  // namespace telnet
