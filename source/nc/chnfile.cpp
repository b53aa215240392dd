// Channel files: reading with the moved-file repair, writing, clone,
// rename and the channel made for a Vorpa identifier.
#include "ncint.h"
#include "treehost.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "pathutil.h"
#include "textutil.h"

namespace {

const unsigned kChannelVersion = 256;
const char kDefaultFile[] = "default.chn";
const char kVorpaPrefix[] = "VORPA:";
const size_t kNameLength = 99;  // NAME holds at most 100 bytes

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// A text property whole, also when the file stored it without terminator.
bool ReadText(const TPropList& list, const GUID* guid, unsigned index, std::string& text) {
  text.clear();
  unsigned size = list.Get(guid, index, 0, 0);
  if (!size) return false;
  std::string buffer(size + 1, '\0');
  unsigned got = list.Get(guid, index, &buffer[0], size);
  buffer.resize(got < size ? got : size);
  text = buffer.c_str();
  return true;
}

int WriteText(TPropList& list, const GUID* guid, unsigned index, const std::string& text) {
  return list.Set(guid, index, text.c_str(), (unsigned)text.size() + 1);
}

// The identifier with its first ";" field replaced by path.
std::string WithFirstField(const std::string& identifier, const char* path) {
  size_t semicolon = identifier.find(';');
  return semicolon == std::string::npos ? std::string(path) : path + identifier.substr(semicolon);
}

void UserName(char* name, size_t size) {
  char user[257] = "";
  DWORD length = sizeof user;
  if (!GetUserNameA(user, &length)) user[0] = 0;
  user[kNameLength + 1] = 0;
  CopyStringN(name, user, (int)size);
}

// "<channel directory>\<name>"; false when there is no channel directory or
// the path would not fit.
bool InChannelDirectory(const char* name, char* path) {
  char directory[MAX_PATH];
  if (!NCChannelDirectory(directory, sizeof directory)) return false;
  size_t length = strlen(directory);
  const char* separator = length && directory[length - 1] == '\\' ? "" : "\\";
  int written = snprintf(path, MAX_PATH, "%s%s%s", directory, separator, name);
  return written > 0 && written < MAX_PATH;
}

// Cuts a trailing "(digits)" and the blanks before it.
void StripNumberSuffix(char* name) {
  size_t length = strlen(name);
  if (length < 3 || name[length - 1] != ')') return;
  size_t open = length - 1;
  while (open > 0 && name[open - 1] >= '0' && name[open - 1] <= '9') --open;
  if (open == length - 1 || open == 0 || name[open - 1] != '(') return;
  name[open - 1] = 0;
  TrimRight(name, ' ');
}

// The " (digits)" ending of a base name, or null.
const char* NumberSuffix(const char* base) {
  size_t length = strlen(base);
  if (length < 4 || base[length - 1] != ')') return 0;
  size_t open = length - 1;
  while (open > 0 && base[open - 1] >= '0' && base[open - 1] <= '9') --open;
  if (open == length - 1 || open < 2 || base[open - 1] != '(' || base[open - 2] != ' ') return 0;
  return base + open - 2;
}

}  // namespace

// ------------------------------------------------------------------ TChannel

int TChannel::ReadFile(const char* path) {
  if (!properties || !path || !*path) return 0;
  if (!properties->Read(path, kChannelVersion)) return 0;
  std::string stored;
  if (ReadText(*properties, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, stored) && !lstrcmpiA(stored.c_str(), path))
    return 1;

  // Moved or copied: the file's identity follows its new path.
  std::string identifier;
  if (ReadText(*properties, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier))
    WriteText(*properties, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, WithFirstField(identifier, path));
  SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
  SetFileName(path);
  // The channel is read either way; a file that cannot be repaired now stays
  // as it was and is repaired at its next read. A file deleted since it was
  // read (a directory scan can read it just then) stays deleted.
  if (writable && !properties->Rewrite(path, fileWord))
    NCTrace("TChannel::ReadFile: moved channel file %s not repaired (write failed)", path);
  return 1;
}

int TChannel::WriteFile() {
  if (!writable) return 1;
  if (!properties || !fileName || !*fileName) return 0;
  return properties->Write(fileName, fileWord);
}

int TChannel::WriteFileAs(const char* path) {
  if (!writable) return 1;
  if (!properties || !path || !*path) return 0;
  return properties->Write(path, 0);
}

int TChannel::WriteDefaultFile() {
  if (!writable) return 1;
  char path[MAX_PATH];
  if (!properties || !InChannelDirectory(kDefaultFile, path)) return 0;
  return properties->Write(path, 0);
}

int TChannel::ReadDefaults() {
  char path[MAX_PATH];
  if (!properties || !InChannelDirectory(kDefaultFile, path) || !Exists(path)) return 0;
  if (!properties->Read(path, kChannelVersion)) return 0;
  // The defaults name default.chn itself: a new channel must not write there.
  WriteText(*properties, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, "");
  WriteText(*properties, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, "");
  return 1;
}

// ------------------------------------------------------------- Vorpa channel

bool NCFillVorpaChannel(TChannel* channel, const char* identifier) {
  const size_t prefixLength = sizeof kVorpaPrefix - 1;
  if (!channel || !channel->Usable() || !identifier || _strnicmp(identifier, kVorpaPrefix, prefixLength))
    return false;
  const char* name = identifier + prefixLength;
  const char* semicolon = strchr(name, ';');
  if (!semicolon) return false;
  std::string manager(name, semicolon - name);
  std::string channelName(semicolon + 1);

  char path[MAX_PATH] = "";
  char defaults[MAX_PATH];
  if (InChannelDirectory(kDefaultFile, defaults)) {
    if (Exists(defaults)) channel->ReadFile(defaults);
    for (int n = 0; n < 100000; ++n) {
      char file[64];
      snprintf(file, sizeof file, "Vorpa channel %d.chn", n);
      if (!InChannelDirectory(file, path)) {
        path[0] = 0;
        break;
      }
      if (!Exists(path)) break;
      path[0] = 0;
    }
  }

  if (channel->writable && path[0]) {
    channel->SetFileName(path);
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path);
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
  } else {
    // Also a writable channel without a channel directory: it has no file.
    channel->SetFileName(0);
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier);
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, "");
  }
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, identifier);
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, name);
  channel->SetText(&GUID_NC_NAME, 0, std::string(name).substr(0, kNameLength).c_str());
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION, "");
  SYSTEMTIME now;
  GetLocalTime(&now);
  channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
  channel->SetProp(&GUID_NC_CREATED_TIME, 0, &now, sizeof now);
  channel->SetOwner();

  NCDRIVERSEL protocol;
  memset(&protocol, 0, sizeof protocol);
  strcpy(protocol.DriverFile, "vorpa.prt");
  protocol.Number = 0;
  strcpy(protocol.DisplayName, "vorpa");
  channel->SetProp(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
  std::string data = "vorpa.manager=" + manager + ",vorpa.channel=" + channelName;
  channel->SetText(&GUID_NC_PROTOCOL_DATA, 0, data.c_str());
  return true;
}

// ------------------------------------------------------------------ exports

NCAPI int WINAPI NCWritePropertiesToFile(NCHANNEL handle, unsigned reserved, unsigned flags) {
  NCSetModuleError(NCERR_SUCCESS);
  if (!NCIsLiveChannel(handle)) {
    NCSetModuleError(NCERR_INVALID_CHANNEL);
    return 0;
  }
  TChannel* channel = static_cast<TChannel*>(handle);
  if (reserved) {
    channel->SetError(NCERR_INVALID_PARAMETER);
    return 0;
  }
  if (!channel->writable) return 1;
  char target[MAX_PATH];
  if (flags & 2) {
    if (!InChannelDirectory(kDefaultFile, target)) return 0;
  } else {
    if (!channel->FileName() || !*channel->FileName()) return 0;
    CopyStringN(target, channel->FileName(), sizeof target);
  }
  if (!(flags & 1) && Exists(target)) return 0;
  if ((flags & 2) ? channel->WriteDefaultFile() : channel->WriteFile()) return 1;
  channel->SetError(NCERR_WRITE_FILE);
  NCSetModuleError(NCERR_WRITE_FILE);
  return 0;
}

NCAPI int WINAPI NCCloneChannelFile(const char* source, char* newPath, void* sizeWord) {
  NCSetModuleError(NCERR_SUCCESS);
  // A caller may give the address of its buffer's size; without it (or
  // with a size word of 0, as older callers pass) the buffer holds a full
  // path.
  unsigned capacity = sizeWord && *(const DWORD*)sizeWord ? *(const DWORD*)sizeWord : MAX_PATH;
  if (!source || !newPath) {
    NCSetModuleError(NCERR_INVALID_PARAMETER);
    return 0;
  }
  TPropList list("CHN", kChannelVersion);
  bool read = list.Read(source, kChannelVersion) != 0;
  if (!read && strchr(source, ';')) {
    std::string file(source, strchr(source, ';') - source);
    read = list.Read(file.c_str(), kChannelVersion) != 0;
  }
  if (!read) {
    NCTrace("ERROR: CloneChannelFile(); Reading prop failed, File: '%s'", source);
    return 0;
  }

  std::string text;
  ReadText(list, &GUID_NC_NAME, 0, text);
  char name[2048];
  CopyStringN(name, text.c_str(), sizeof name);
  TrimBoth(name);
  StripNumberSuffix(name);
  // The name becomes a file name: no separators may lead out of the folder.
  MakeValidFileName(name);

  char path[MAX_PATH] = "";
  char file[MAX_PATH + 32];
  bool found = false;
  for (int j = 0; j < 100000 && !found; ++j) {
    if (j)
      snprintf(file, sizeof file, "%s (%i)%s", name, j, ".chn");
    else
      snprintf(file, sizeof file, "%s%s", name, ".chn");
    if (!InChannelDirectory(file, path)) break;
    found = !Exists(path);
  }
  if (!found) {
    NCSetModuleError(NCERR_NO_CHANNEL_DIR);
    NCTrace("ERROR: CloneChannelFile(); Writing prop failed, File: '%s'", path);
    return 0;
  }

  // A name the buffer cannot hold would come back cut: no copy is made.
  if (strlen(path) + 1 > capacity) {
    NCSetModuleError(NCERR_INVALID_PARAMETER);
    return 0;
  }

  std::string identifier;
  std::string newIdentifier = ReadText(list, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier)
                                  ? WithFirstField(identifier, path)
                                  : std::string(path);
  std::string baseName(file, strlen(file) - 4);
  char owner[kNameLength + 2];
  UserName(owner, sizeof owner);
  WriteText(list, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
  WriteText(list, &GUID_NC_NAME, 0, baseName);
  WriteText(list, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, newIdentifier);
  WriteText(list, &GUID_NC_OWNER, 0, owner);

  int written = list.Write(path, 0);
  if (!written) {
    NCTrace("ERROR: CloneChannelFile(); Writing prop failed, File: '%s'", path);
    NCSetModuleError(NCERR_WRITE_FILE);
  }
  CopyStringN(newPath, path, (int)(capacity < MAX_PATH ? capacity : MAX_PATH));
  if (written) CloneChannelFileAdded(path);
  return written;
}

bool NCRenameInMemory(TChannel* channel, char* newName, char* oldPath, char* path) {
  // newName is written back in place: never longer than a display name.
  if (strlen(newName) > kNameLength) newName[kNameLength] = 0;
  channel->SetText(&GUID_NC_NAME, 0, newName);
  if (!channel->GetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, oldPath, MAX_PATH)) return false;

  CopyStringN(path, oldPath, MAX_PATH);
  char valid[2048];
  CopyStringN(valid, newName, sizeof valid);
  MakeValidFileName(valid);

  const char* slash = strrchr(oldPath, '\\');
  std::string folder = slash ? std::string(oldPath, slash + 1 - oldPath) : std::string();
  std::string base = slash ? slash + 1 : oldPath;
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);

  if (lstrcmpiA(valid, base.c_str())) {
    std::string candidate = folder + valid + ".chn";
    if (candidate.size() >= MAX_PATH) return false;
    CopyStringN(path, candidate.c_str(), MAX_PATH);
    // The old file goes only once the new one is whole, so it must not
    // count as taken while the new name is chosen.
    MakeUniqueFileName(path, oldPath);

    char display[2048];
    CopyStringN(display, newName, sizeof display);
    StripNumberSuffix(display);
    std::string newBase = strrchr(path, '\\') ? strrchr(path, '\\') + 1 : path;
    dot = newBase.rfind('.');
    if (dot != std::string::npos) newBase.erase(dot);
    if (const char* suffix = NumberSuffix(newBase.c_str())) {
      std::string number(suffix + 2, strlen(suffix) - 3);
      std::string named = std::string(display) + " (" + number + ")";
      CopyStringN(newName, named.substr(0, kNameLength).c_str(), (int)kNameLength + 1);
      channel->SetText(&GUID_NC_NAME, 0, newName);
    }
    std::string identifier;
    if (channel->properties && ReadText(*channel->properties, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier))
      channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, WithFirstField(identifier, path).c_str());
  }
  channel->SetFileName(path);
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
  return true;
}

bool NCFinishRename(const char* oldPath, const char* path) {
  if (lstrcmpiA(path, oldPath) && !DeleteFileA(oldPath) && Exists(oldPath)) {
    // Two files of one channel would be worse than a rename that failed.
    NCTrace("Rename: Err. Channel file %s not removed.", oldPath);
    DeleteFileA(path);
    NCSetModuleError(NCERR_WRITE_FILE);
    return false;
  }
  const char* pair[2] = {oldPath, path};
  NCNotify(NCEVENT_RENAMED, pair);
  return true;
}

NCAPI int WINAPI NCRenameChannel(const char* file, char* newName, char* newPath) {
  NCSetModuleError(NCERR_SUCCESS);
  if (!file || !newName || !newPath) {
    NCSetModuleError(NCERR_INVALID_PARAMETER);
    return 0;
  }
  TChannel channel;
  if (!channel.Usable() || !channel.ReadFile(file)) return 0;
  char oldPath[MAX_PATH], path[MAX_PATH];
  if (!NCRenameInMemory(&channel, newName, oldPath, path)) return 0;
  if (!channel.WriteFile()) {
    NCTrace("NCRenameChannel: Err. Channel file %s not written.", path);
    NCSetModuleError(NCERR_WRITE_FILE);
    return 0;
  }
  if (!NCFinishRename(oldPath, path)) return 0;
  CopyStringN(newPath, path, MAX_PATH);
  return 1;
}
