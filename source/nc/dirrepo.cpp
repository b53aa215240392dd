// The local directory repository and the makers by which the repository
// set creates the kinds of this module's own files.
#include "dirrepo.h"

#include <string.h>

#include <new>
#include <vector>

#include "confile.h"
#include "ncint.h"
#include "rmconn.h"

// Gives a folder of channel files the shape of a repository: a search passes straight to
// SearchChannelFiles with the stored folder. The file also turns a configuration file into
// LDAPADDR records. A static object registers that reader and the two makers when it is
// constructed, so they are reached through the registered functions, not by name.
TDir::TDir(const char* folder) {
  // lstrcpynA cuts a longer path to fit and still ends it with a zero; a null folder becomes an
  // empty one, in which a search finds nothing.
  lstrcpynA(directory, folder ? folder : "", sizeof directory);
}

int TDir::Search(const char* name, int scope, int& index, TDirEntry*& entry, DWORD, const char*) {
  return SearchChannelFiles(directory, name, scope, index, entry);
}

namespace {

// Returns -1 when the file can't be read, 0 when memory runs out and 1 otherwise. Groups beyond
// maxRecords are dropped silently: three groups with room for two give count 2 and result 1.
int ReadDirectoryFile(const char* path, LDAPADDR** records, int maxRecords, int* count, DWORD* timeLimit) {
  if (count) *count = 0;
  std::vector<TConfGroup> groups;
  DWORD limit = 0;
  if (!NCReadConfFile(path, groups, limit)) return -1;
  if (timeLimit) *timeLimit = limit;
  int made = 0;
  for (const TConfGroup& group : groups) {
    if (made >= maxRecords) break;
    LDAPADDR* record = new (std::nothrow)
        LDAPADDR(group.server.c_str(), group.port.c_str(), group.searchBase.c_str(), group.directory.c_str());
    if (!record) {
      MessageBoxA(GetActiveWindow(), "Memory allocation error",
                  "N&C: TRepositories::TRepositories: LDAPADDR allocation error", MB_OK | MB_ICONERROR);
      NCSetModuleError(NCERR_NOMEMORY);
      // The records made so far stay in the array, and count tells the caller how many there are.
      if (count) *count = made;
      return 0;
    }
    records[made++] = record;
  }
  if (count) *count = made;
  return 1;
}

TRepository* NewDir(const char* directory) { return new (std::nothrow) TDir(directory); }

TRepository* NewResourceManager(const LDAPADDR& address) { return new (std::nothrow) RMConnection(address); }

// Registered while the library loads, before any NCStartup builds the set.
struct TKindRegistrar {
  TKindRegistrar() {
    NCRegisterDirectoryFileReader(ReadDirectoryFile);
    NCRegisterDirRepository(NewDir);
    NCRegisterResourceManager(NewResourceManager);
  }
} registrar;

}  // namespace
