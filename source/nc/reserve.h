// The reservation table that all processes of the suite share, and the
// channel identifier's fields as the table compares them.
#pragma once

#include <windows.h>

#include <stddef.h>

enum {
  NC_RESERVATION_ENTRIES = 100,
  NC_IDENTIFIER_SIZE = 2048,   // text and terminator
  NC_CHANNEL_IMAGE_SIZE = 2092
};

#define NC_RESERVATION_SECTION "sharedchanneldataV_1"
#define NC_RESERVATION_MUTEX "NCMainMutex"
// When each owner started, beside the table: every byte of a table entry
// after the identifier is the owner's channel copy, which other programs of
// the suite fill whole, so nothing of ours may live or be looked for there.
#define NC_OWNER_START_SECTION "sharedchannelstartsV_1"

#pragma pack(push, 1)

struct ChannelReservationEntry {
  DWORD ProcessId;
  char Identifier[NC_IDENTIFIER_SIZE];
  // The owner's channel object at reservation time; nobody reads it.
  BYTE ChannelImage[NC_CHANNEL_IMAGE_SIZE];
};

struct ChannelReservationTable {
  LONG Count;  // entries in use, always the first ones
  ChannelReservationEntry Entries[NC_RESERVATION_ENTRIES];
};

// When the owner of a reservation started, so that a process id that a newer
// process has taken names another owner. Found by owner and identifier, as
// programs that know only the table move its entries.
struct ChannelOwnerStart {
  DWORD ProcessId;
  FILETIME Started;
  char Identifier[NC_IDENTIFIER_SIZE];
};

struct ChannelOwnerStartTable {
  LONG Count;  // records in use, always the first ones
  ChannelOwnerStart Records[NC_RESERVATION_ENTRIES];
};

#pragma pack(pop)

static_assert(sizeof(ChannelReservationEntry) == 4144, "reservation entry is 4144 bytes");
static_assert(offsetof(ChannelReservationEntry, ProcessId) == 0, "process id offset");
static_assert(offsetof(ChannelReservationEntry, Identifier) == 4, "identifier offset");
static_assert(offsetof(ChannelReservationEntry, ChannelImage) == 2052, "channel image offset");
static_assert(sizeof(ChannelReservationTable) == 414404, "reservation table is 414404 bytes");
static_assert(offsetof(ChannelReservationTable, Entries) == 4, "first entry offset");
static_assert(sizeof(ChannelOwnerStart) == 2060, "owner start record is 2060 bytes");
static_assert(sizeof(ChannelOwnerStartTable) == 206004, "owner start table is 206004 bytes");

// Same-channel rule: both name the same existing file and, when both carry
// all three directory fields, those are equal too.
bool NCSameChannel(const char* a, const char* b);

// Takes "user=" and psw=" fields out of an identifier: user and password
// receive them (2048 bytes each, may be null), and when a user was named
// the identifier is cut in place before it.
void NCStripCredentials(char* identifier, char* user, char* password);
