// The reservation table that all processes of the suite share, and the
// channel identifier's fields as the table compares them.
#pragma once

#include <windows.h>

#include <stddef.h>

enum {
  NC_RESERVATION_ENTRIES = 100,
  NC_IDENTIFIER_SIZE = 2048,   // text and terminator
  NC_CHANNEL_IMAGE_SIZE = 2084
};

#define NC_RESERVATION_SECTION "sharedchanneldataV_1"
#define NC_RESERVATION_MUTEX "NCMainMutex"

#pragma pack(push, 1)

struct ChannelReservationEntry {
  DWORD ProcessId;
  char Identifier[NC_IDENTIFIER_SIZE];
  // The owner's channel object at reservation time; nobody reads it.
  BYTE ChannelImage[NC_CHANNEL_IMAGE_SIZE];
  // When the owner started: a process id that a newer process has taken
  // over names another owner. Zero when unknown.
  FILETIME OwnerStarted;
};

struct ChannelReservationTable {
  LONG Count;  // entries in use, always the first ones
  ChannelReservationEntry Entries[NC_RESERVATION_ENTRIES];
};

#pragma pack(pop)

static_assert(sizeof(ChannelReservationEntry) == 4144, "reservation entry is 4144 bytes");
static_assert(offsetof(ChannelReservationEntry, ProcessId) == 0, "process id offset");
static_assert(offsetof(ChannelReservationEntry, Identifier) == 4, "identifier offset");
static_assert(offsetof(ChannelReservationEntry, ChannelImage) == 2052, "channel image offset");
static_assert(offsetof(ChannelReservationEntry, OwnerStarted) == 4136, "owner start offset");
static_assert(sizeof(ChannelReservationTable) == 414404, "reservation table is 414404 bytes");
static_assert(offsetof(ChannelReservationTable, Entries) == 4, "first entry offset");

// Same-channel rule: both name the same existing file and, when both carry
// all three directory fields, those are equal too.
bool NCSameChannel(const char* a, const char* b);

// Takes "user=" and psw=" fields out of an identifier: user and password
// receive them (2048 bytes each, may be null), and when a user was named
// the identifier is cut in place before it.
void NCStripCredentials(char* identifier, char* user, char* password);
