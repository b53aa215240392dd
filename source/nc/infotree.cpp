// The information tree of installed drivers: built once at attach from
// the protocol and target driver libraries beside the module, read-only
// afterwards, and walked by path queries through the exports.
#include "infotree.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "drvinfo.h"
#include "modpath.h"
#include "ncint.h"
#include "pxapp.h"

namespace {

// Process-wide constants, made once at start-up.
const char* const typeNone = "NONE";
const char* const typeNumber = "NUMBER";
const char* const typeText = "TEXT";
const char digitTable[] = "0123456789";
const char errorText[] = "*ERROR*";

TKeyValTree* root;
// The scan loads every driver, so it runs when the tree is first asked
// for, not while the module loads.
TCritSec buildLock;
volatile LONG built;
bool building;  // under buildLock: a driver asking while the scan loads it gets the tree so far

struct TDriverEntry {
  std::string name;
  std::string path;
  std::string fileName;
  int number;
  HMODULE module;
};

bool ByName(const TDriverEntry& a, const TDriverEntry& b) {
  // strcmp compares as unsigned bytes.
  return strcmp(a.name.c_str(), b.name.c_str()) < 0;
}

// The folder part of a path, with its trailing separator.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Calls visit(file name) for each plain file matching pattern in folder.
template <class Visit>
void ForEachFile(const std::string& folder, const char* pattern, Visit visit) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      visit(std::string(found.cFileName));
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

TKeyValTree* NewNode(const char* name, const TValue& value) { return new TKeyValTree(name, value); }

// Replaces the child called name of the root by a new, empty one.
TKeyValTree* FreshBranch(const char* name) {
  root->RemoveChild(name);
  TKeyValTree* branch = NewNode(name, TValue());
  root->AddChild(branch);
  return branch;
}

void LoadProtocols(const std::string& folder, std::vector<TDriverEntry>& entries) {
  // Without the module's own folder there is nothing beside it to scan.
  if (folder.empty())
    return;
  ForEachFile(folder, "*.prt", [&](const std::string& fileName) {
    std::string path = folder + fileName;
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library) {
      NCTrace("Protocol_LoadProtocolData() ERROR: LoadLibrary(%s)=%i failed", path.c_str(), (int)GetLastError());
      return;
    }
    PROTOCOLINFOPROC info = reinterpret_cast<PROTOCOLINFOPROC>(reinterpret_cast<void*>(GetProcAddress(library, "PROTOCOLInfo")));
    if (!info) {
      NCTrace("Protocol_LoadProtocolData() ERROR: lpfnProtocolInfo not found in %s", path.c_str());
      FreeLibrary(library);
      return;
    }
    ProtocolInfoRecord record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    // A driver that answers without a name has nothing to list.
    if (!info(&record, 0) || !record.name) {
      NCTrace("Protocol_LoadProtocolData() ERROR: Protocol Info can not be retreived from %s", path.c_str());
      FreeLibrary(library);
      return;
    }
    TDriverEntry entry = {record.name, path, fileName, 0, library};
    entries.push_back(entry);
  });
}

void BuildProtocols(const std::string& self) {
  std::string folder = FolderOf(self);
  // The scan runs in the module's folder so that drivers find what lies beside them.
  char previous[MAX_PATH];
  DWORD previousLength = GetCurrentDirectoryA(sizeof previous, previous);
  bool restore = previousLength > 0 && previousLength < sizeof previous;
  if (!folder.empty())
    SetCurrentDirectoryA(folder.c_str());

  TKeyValTree* protocols = FreshBranch("protocols");
  std::vector<TDriverEntry> entries;
  LoadProtocols(folder, entries);
  std::stable_sort(entries.begin(), entries.end(), ByName);
  // Children go in first, so the last in order is added first.
  for (size_t i = entries.size(); i-- > 0;) {
    const TDriverEntry& entry = entries[i];
    NCTrace("Protocol_CreateSubTree(); FileName: %s, Path: %s", entry.fileName.c_str(), entry.path.c_str());
    TKeyValTree* node =
        NewNode(entry.name.c_str(), TIntegerValue(static_cast<int>(reinterpret_cast<INT_PTR>(entry.module))));
    node->AddChild(NewNode("path", TStringValue(entry.path)));
    node->AddChild(NewNode("filename", TStringValue(entry.fileName)));
    protocols->AddChild(node);
  }

  if (restore)
    SetCurrentDirectoryA(previous);
}

void LoadTargets(const std::string& folder, std::vector<TDriverEntry>& entries) {
  if (folder.empty())
    return;
  ForEachFile(folder, "*.trg", [&](const std::string& fileName) {
    std::string path = folder + fileName;
    TLib library(path.c_str());
    if (!library.Handle()) {
      NCTrace("Target_LoadTargetData() ERROR: LoadLibrary(%s)=%i failed", path.c_str(), (int)GetLastError());
      return;
    }
    TRGGETINFOPROC info = reinterpret_cast<TRGGETINFOPROC>(reinterpret_cast<void*>(library.GetAddress("TRG_GetInfo")));
    if (!info) {
      NCTrace("Target_LoadTargetData() ERROR: TRG_GetInfo not found in %s", path.c_str());
      return;
    }
    for (int index = 0;; ++index) {
      TargetInfoRecord record;
      memset(&record, 0, sizeof record);
      record.size = sizeof record;
      if (!info(&record, index) || record.version != TARGET_INTERFACE_VERSION ||
          (LOBYTE(record.flags) & TARGET_FLAG_HIDDEN) || !record.name)
        break;
      // The name is copied now: the library is unloaded after the scan.
      TDriverEntry entry = {record.name, path, fileName, index, 0};
      entries.push_back(entry);
    }
  });
}

void BuildTargets(std::string self) {
  CharLowerBuffA(&self[0], static_cast<DWORD>(self.size()));
  TKeyValTree* targets = FreshBranch("targets");
  std::vector<TDriverEntry> entries;
  LoadTargets(FolderOf(self), entries);
  std::stable_sort(entries.begin(), entries.end(), ByName);
  for (size_t i = entries.size(); i-- > 0;) {
    const TDriverEntry& entry = entries[i];
    TKeyValTree* node = NewNode(entry.name.c_str(), TValue());
    node->AddChild(NewNode("number", TIntegerValue(entry.number)));
    node->AddChild(NewNode("filename", TStringValue(entry.fileName)));
    node->AddChild(NewNode("path", TStringValue(entry.path)));
    targets->AddChild(node);
  }
}

// Copies at most size - 1 characters and terminates; false when there is no room at all.
bool CopyText(const char* text, char* buffer, int size) {
  if (!buffer || size <= 0)
    return false;
  size_t length = strlen(text);
  if (length > static_cast<size_t>(size - 1))
    length = size - 1;
  memcpy(buffer, text, length);
  buffer[length] = 0;
  return true;
}

}  // namespace

// ------------------------------------------------------------------ values

const char* TValue::TypeName() const { return typeNone; }
std::string TValue::Text() const { return std::string(); }
int TValue::Number() const { return 0; }
TValue* TValue::Clone() const { return new TValue(); }

const char* TIntegerValue::TypeName() const { return typeNumber; }
std::string TIntegerValue::Text() const { return NumberText(number); }
TValue* TIntegerValue::Clone() const { return new TIntegerValue(number); }

const char* TStringValue::TypeName() const { return typeText; }
int TStringValue::Number() const { return TextNumber(text.c_str()); }
TValue* TStringValue::Clone() const { return new TStringValue(text); }

std::string NumberText(int number) {
  // The magnitude is taken unsigned so that the most negative number has one too.
  unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
  char digits[12];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = digitTable[magnitude % 10];
    magnitude /= 10;
  } while (magnitude);
  if (number < 0)
    *--p = '-';
  return std::string(p, end);
}

int TextNumber(const char* text) {
  if (!text)
    return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
    ++text;
  bool negative = false;
  if (*text == '-' || *text == '+')
    negative = *text++ == '-';
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = value * 10 + static_cast<unsigned>(*text - '0');
  return static_cast<int>(negative ? 0u - value : value);
}

// ------------------------------------------------------------------ nodes

TKeyVal::TKeyVal(const std::string& name, const TValue& value) : name(name), value(value.Clone()) {}

TKeyVal::~TKeyVal() { delete value; }

TKeyValTree::~TKeyValTree() {
  // Siblings are freed in a loop, not by recursion along the chain.
  delete firstChild;
  TKeyValTree* sibling = next;
  next = 0;
  while (sibling) {
    TKeyValTree* following = sibling->next;
    sibling->next = 0;
    delete sibling;
    sibling = following;
  }
}

bool TKeyValTree::AddChild(TKeyValTree* child) {
  if (!child || child->next)
    return false;
  child->next = firstChild;
  firstChild = child;
  return true;
}

TKeyValTree* TKeyValTree::FindChild(const char* name, size_t length) const {
  for (TKeyValTree* child = firstChild; child; child = child->next)
    if (child->Name().size() == length && memcmp(child->Name().data(), name, length) == 0)
      return child;
  return 0;
}

bool TKeyValTree::RemoveChild(const char* path) {
  if (!path)
    return false;
  const char* colon = strchr(path, ':');
  size_t length = colon ? static_cast<size_t>(colon - path) : strlen(path);
  TKeyValTree* child = FindChild(path, length);
  if (!child)
    return false;
  if (colon)
    return child->RemoveChild(colon + 1);
  TKeyValTree** link = &firstChild;
  while (*link != child)
    link = &(*link)->next;
  *link = child->next;
  child->next = 0;
  delete child;
  return true;
}

TKeyValTree* TKeyValTree::Query(const char* query) {
  if (!query)
    return 0;
  // Each step consumes part of the query, so a loop serves where the
  // definition recurses; a long query cannot exhaust the stack.
  TKeyValTree* node = this;
  const char* p = query;
  while (*p) {
    if (*p == '<') {
      const char* word = p + 1;
      const char* close = strchr(word, '>');
      size_t length = close ? static_cast<size_t>(close - word) : strlen(word);
      if (length == 8 && memcmp(word, "firstsub", 8) == 0)
        node = node->firstChild;
      else if (length == 4 && memcmp(word, "next", 4) == 0)
        node = node->next;
      else
        return 0;
      if (!node || !close)
        return node;
      p = close + 1;
    } else {
      size_t length = strcspn(p, ":<");
      node = node->FindChild(p, length);
      if (!node)
        return 0;
      p += length;
      if (*p == ':')
        ++p;
    }
  }
  return node;
}

// ------------------------------------------------------------------ module

void NCBuildInfoTree() {
  // Attach must not fail on a short allocation: a partial tree is kept.
  try {
    if (!root)
      root = NewNode("nc_root", TValue());
    std::string self = ThisModulePath();
    BuildProtocols(self);
    BuildTargets(self);
  } catch (const std::bad_alloc&) {
    NCTrace("NCBuildInfoTree() ERROR: out of memory");
  }
}

void NCDestroyInfoTree() {
  TLockGuard hold(buildLock);
  delete root;
  root = 0;
  InterlockedExchange(&built, 0);
}

TKeyValTree* NCInfoRoot() {
  if (!InterlockedCompareExchange(&built, 0, 0)) {
    TLockGuard hold(buildLock);
    if (!built && !building) {
      building = true;
      NCBuildInfoTree();
      building = false;
      InterlockedExchange(&built, 1);
    }
  }
  return root;
}

NCAPI NCINFO WINAPI NCGetInfoHandleFromQuery(const char* query, NCINFO start) {
  TKeyValTree* from = start ? static_cast<TKeyValTree*>(start) : NCInfoRoot();
  return from ? from->Query(query) : 0;
}

NCAPI int WINAPI NCGetNameFromInfoHandle(NCINFO handle, char* buffer, int size) {
  if (!handle) {
    CopyText(errorText, buffer, size);
    return 0;
  }
  return CopyText(static_cast<TKeyValTree*>(handle)->Name().c_str(), buffer, size);
}

NCAPI int WINAPI NCGetTextValueFromInfoHandle(NCINFO handle, char* buffer, int size) {
  if (!handle) {
    CopyText(errorText, buffer, size);
    return 0;
  }
  return CopyText(static_cast<TKeyValTree*>(handle)->Value().Text().c_str(), buffer, size);
}

NCAPI int WINAPI NCGetNumberValueFromInfoHandle(NCINFO handle) {
  return handle ? static_cast<TKeyValTree*>(handle)->Value().Number() : 0;
}
