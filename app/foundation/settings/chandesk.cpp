// The desktop record of a channel number.
#include "chandesk.h"

#include <string.h>

#include <new>

#include "propaccess.h"

// Packs a channel's name, capabilities, target type, file and identifier into one block, a fixed
// 376-byte head followed by the identifier bytes, and keeps it in the desktop list under the
// channel number. Storing builds the block first and turns an empty one into a delete. Reading
// returns a single heap block that the output pointers point into, so the caller must delete[] it,
// and only after the last use of those texts.
std::vector<BYTE> BuildChannelDesktopRecord(const char* name, LONG capabilities, LONG targetType, const char* file,
                                            const void* identifier, unsigned identifierSize) {
  std::vector<BYTE> record;
  if (!identifier || !identifierSize) return record;
  // The zero fill ends both texts, as each strncpy stops one byte short of its field. A 20-byte
  // identifier gives 396 bytes.
  record.assign(sizeof(ChannelDesktopRecord) + identifierSize, 0);
  ChannelDesktopRecord* head = (ChannelDesktopRecord*)record.data();
  if (name) strncpy(head->name, name, sizeof head->name - 1);
  head->capabilities = capabilities;
  head->targetType = targetType;
  if (file) strncpy(head->file, file, sizeof head->file - 1);
  memcpy(record.data() + sizeof *head, identifier, identifierSize);
  return record;
}

int StoreChannelDesktopRecord(unsigned number, const char* name, LONG capabilities, LONG targetType,
                              const char* file, const void* identifier, unsigned identifierSize) {
  std::vector<BYTE> record =
      BuildChannelDesktopRecord(name, capabilities, targetType, file, identifier, identifierSize);
  if (record.empty()) return DeleteChannelDesktopRecord(number);
  return TPropPlace::Desktop().Save(GUID_QV_DESKTOP_CHANNEL, number, record.data(), (unsigned)record.size());
}

int DeleteChannelDesktopRecord(unsigned number) { return TPropPlace::Desktop().Delete(GUID_QV_DESKTOP_CHANNEL, number); }

BYTE* GetChannelDesktopRecord(unsigned number, const char** identifier, const char** name, LONG* capabilities) {
  unsigned size = TPropPlace::Desktop().Has(GUID_QV_DESKTOP_CHANNEL, number);
  if (size < sizeof(ChannelDesktopRecord)) return nullptr;
  // The extra byte takes the zero that ends the identifier.
  BYTE* record = new (std::nothrow) BYTE[size + 1];
  if (!record) return nullptr;
  // A count other than the size just asked for means no usable record.
  if (TPropPlace::Desktop().Read(GUID_QV_DESKTOP_CHANNEL, number, record, size) != size) {
    delete[] record;
    return nullptr;
  }
  record[size] = 0;
  ChannelDesktopRecord* head = (ChannelDesktopRecord*)record;
  head->name[sizeof head->name - 1] = 0;
  head->file[sizeof head->file - 1] = 0;
  if (identifier) *identifier = (const char*)record + sizeof *head;
  if (name) *name = head->name;
  if (capabilities) *capabilities = head->capabilities;
  return record;
}
