// The channel directory watch thread and its tree of channel files.
#include "dirwatch.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "ncint.h"

// ---------------------------------------------------------------- thread base

TThreadBase::TThreadBase(int deleteWhenDone)
    : deleteWhenDone(deleteWhenDone), finished(1), suspendCount(0), terminated(0), threadId(0), thread(0) {}

TThreadBase::~TThreadBase() {
  if (!finished && thread) {
    Terminate();
    WaitForSingleObject(thread, INFINITE);
  }
  if (thread) CloseHandle(thread);
}

DWORD WINAPI TThreadBase::Routine(void* object) {
  TThreadBase* self = static_cast<TThreadBase*>(object);
  HMODULE module = self->module;
  self->Execute();
  self->AfterRun();
  LONG selfDelete = self->deleteWhenDone;
  InterlockedExchange(&self->finished, 1);
  if (selfDelete) delete self;
  // The module stays loaded until its code is no longer running here.
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

int TThreadBase::Start(int suspended) {
  if (thread) CloseHandle(thread);
  thread = 0;
  finished = 0;
  terminated = 0;
  suspendCount = suspended ? 1 : 0;
  // A thread made while the module loads may first run after a quick
  // unload: it holds the module until it ends.
  module = 0;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)&TThreadBase::Routine, &module);
  thread = CreateThread(0, 0, Routine, this, suspended ? CREATE_SUSPENDED : 0, &threadId);
  if (!thread) {
    if (module) FreeLibrary(module);
    module = 0;
    finished = 1;
    suspendCount = 0;
    return 0;
  }
  return 1;
}

DWORD TThreadBase::Resume() {
  if (!thread) return 0;
  DWORD previous = ResumeThread(thread);
  if (previous == (DWORD)-1) return 0;
  suspendCount = previous ? previous - 1 : 0;
  return previous;
}

void TThreadBase::Terminate() {
  InterlockedExchange(&terminated, 1);
  while (Resume() > 1) {
  }
}

bool TThreadBase::WaitFor(DWORD milliseconds) {
  return !thread || WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------- file tree

TFileTree::TFileTree() : nodeCount(0), root(0), current(0), loaded(true, false) {}

TFileTree::~TFileTree() { Clear(); }

void TFileTree::DeleteNodes(TFileNode* node) {
  while (node) {
    DeleteNodes(node->child);
    TFileNode* next = node->sibling;
    delete node;
    node = next;
  }
}

void TFileTree::Clear() {
  TLockGuard hold(lock);
  DeleteNodes(root);
  root = current = 0;
  nodeCount = 0;
}

void TFileTree::WaitLoaded() { WaitForSingleObject(loaded.Handle(), INFINITE); }

static TFileNode* NewNode(const WIN32_FIND_DATAA& find, const std::string& path) {
  TFileNode* node = new TFileNode();
  node->find = find;
  strcpy(node->path, path.c_str());
  return node;
}

void TFileTree::ScanFolder(const char* folder, TFileNode** list) {
  WIN32_FIND_DATAA find;
  HANDLE search = FindFirstFileA((std::string(folder) + "\\*").c_str(), &find);
  if (search == INVALID_HANDLE_VALUE) return;
  TFileNode** tail = list;
  while (*tail) tail = &(*tail)->sibling;
  do {
    std::string path = std::string(folder) + "\\" + find.cFileName;
    // Entries whose path the find record cannot hold are left out.
    if (path.size() >= MAX_PATH) continue;
    if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!strcmp(find.cFileName, ".") || !strcmp(find.cFileName, "..")) continue;
      TFileNode* node = NewNode(find, path);
      *tail = node;
      tail = &node->sibling;
      ScanFolder(node->path, &node->child);
      ++nodeCount;
      continue;
    }
    const char* dot = strrchr(find.cFileName, '.');
    if (!dot || _stricmp(dot, ".chn")) continue;
    // The watch's own reader: a client enumerating channels meanwhile must
    // not be handed this short-lived object.
    TChannel channel(0, 0);
    // Reading also repairs the identity of a moved or copied file on disk.
    if (!channel.Usable() || !channel.ReadFile(path.c_str())) {
      NCTrace("TFileTree::LoadFiles(); ERROR: Invalid or corrupt file: %s", path.c_str());
      continue;
    }
    TFileNode* node = NewNode(find, path);
    unsigned got = channel.GetProp(&GUID_NC_NAME, 0, node->displayName, sizeof node->displayName - 1);
    node->displayName[got < sizeof node->displayName ? got : sizeof node->displayName - 1] = 0;
    channel.GetProp(&GUID_NC_MODIFIED_TIME, 0, &node->modifiedTime, sizeof node->modifiedTime);
    *tail = node;
    tail = &node->sibling;
    ++nodeCount;
  } while (FindNextFileA(search, &find));
  FindClose(search);
}

void TFileTree::Load(const char* path) {
  TLockGuard hold(lock);
  loaded.Reset();
  DeleteNodes(root);
  root = current = 0;
  nodeCount = 0;

  // One folder node per component, each the first child of the one before;
  // a node's path is the text of the path up to its component.
  TFileNode* parent = 0;
  size_t length = strlen(path);
  size_t position = 0;
  while (position < length) {
    while (position < length && (path[position] == '\\' || path[position] == '/')) ++position;
    size_t end = position;
    while (end < length && path[end] != '\\' && path[end] != '/') ++end;
    if (end == position) break;
    WIN32_FIND_DATAA find;
    memset(&find, 0, sizeof find);
    find.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    size_t nameLength = end - position < MAX_PATH - 1 ? end - position : MAX_PATH - 1;
    memcpy(find.cFileName, path + position, nameLength);
    TFileNode* node = NewNode(find, std::string(path, end < MAX_PATH ? end : MAX_PATH - 1));
    if (parent)
      parent->child = node;
    else
      root = node;
    parent = node;
    ++nodeCount;
    position = end;
  }
  if (parent) ScanFolder(parent->path, &parent->child);
  loaded.Set();
}

TFileNode* TFileTree::FindFolderEntries(const char* folder) {
  TLockGuard hold(lock);
  TFileNode* level = root;
  TFileNode* found = 0;
  bool any = false;
  size_t length = strlen(folder);
  size_t position = 0;
  while (position < length) {
    while (position < length && (folder[position] == '\\' || folder[position] == '/')) ++position;
    size_t end = position;
    while (end < length && folder[end] != '\\' && folder[end] != '/') ++end;
    if (end == position) break;
    std::string component(folder + position, end - position);
    TFileNode* node = level;
    while (node && strcmp(node->find.cFileName, component.c_str())) node = node->sibling;
    if (!node) return 0;
    found = node;
    any = true;
    level = node->child;
    position = end;
  }
  return any ? found->child : 0;
}

// ---------------------------------------------------------------- find file

static void CopyNode(const TFileNode* node, TFileNode& copy) {
  copy = *node;
  copy.child = copy.sibling = 0;
}

int TFindFile::FindFirst(const char* file, TFileNode& copy) {
  current = 0;
  if (!file) return 0;
  std::string folder(file);
  size_t last = folder.find_last_of("\\/");
  folder = last == std::string::npos ? std::string() : folder.substr(0, last);
  TLockGuard hold(tree.Lock());
  if (tree.IsEmpty()) tree.Load(folder.c_str());
  current = tree.FindFolderEntries(folder.c_str());
  if (current) CopyNode(current, copy);
  return current ? 1 : 0;
}

int TFindFile::FindNext(TFileNode& copy) {
  TLockGuard hold(tree.Lock());
  if (current) current = current->sibling;
  if (current) CopyNode(current, copy);
  return current ? 1 : 0;
}

// ---------------------------------------------------------------- watch

TNCDirectoryWatch::TNCDirectoryWatch() : TThreadBase(0), stopEvent(true, false), watchSubtree(1) { path[0] = 0; }

TNCDirectoryWatch::~TNCDirectoryWatch() {
  // The thread must be gone before the members it uses.
  if (!finished && thread) {
    Stop();
    WaitForSingleObject(thread, INFINITE);
    finished = 1;
  }
}

int TNCDirectoryWatch::Start(const char* directory, int subtree) {
  watchSubtree = subtree;
  if (!directory || strlen(directory) >= sizeof path) return 0;
  DWORD attributes = GetFileAttributesA(directory);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  strcpy(path, directory);
  stopEvent.Reset();
  return TThreadBase::Start(0);
}

void TNCDirectoryWatch::Stop() { Terminate(); }

// The thread leaves only through the stop event, so the flag alone is not enough.
void TNCDirectoryWatch::Terminate() {
  TThreadBase::Terminate();
  stopEvent.Set();
}

void NCElapsedText(const SYSTEMTIME& before, const SYSTEMTIME& after, char* text, unsigned size) {
  FILETIME start, end;
  SystemTimeToFileTime(&before, &start);
  SystemTimeToFileTime(&after, &end);
  ULARGE_INTEGER a, b;
  a.LowPart = start.dwLowDateTime;
  a.HighPart = start.dwHighDateTime;
  b.LowPart = end.dwLowDateTime;
  b.HighPart = end.dwHighDateTime;
  unsigned long long ms = b.QuadPart > a.QuadPart ? (b.QuadPart - a.QuadPart) / 10000 : 0;
  snprintf(text, size, "%02d:%02d:%02d.%03d", (int)(ms / 3600000), (int)(ms / 60000 % 60), (int)(ms / 1000 % 60),
           (int)(ms % 1000));
}

void TNCDirectoryWatch::LoadDirectoryStructure() {
  TLockGuard hold(tree.Lock());
  NCTrace("TNCDirectoryWatch::LoadDirectoryStructure(); --> Scanning for channel files started");
  NCTrace("TNCDirectoryWatch::LoadDirectoryStructure(); --- ChanDir: %s", path);
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  tree.Load(path);
  GetSystemTime(&after);
  char elapsed[40];
  NCElapsedText(before, after, elapsed, sizeof elapsed);
  NCTrace("TNCDirectoryWatch::LoadDirectoryStructure(); <-- Scanning done in %s, Found %d files", elapsed,
          tree.NodeCount());
}

void TNCDirectoryWatch::Execute() {
  NCTrace("TNCDirectoryWatch::Execute(); --> starting monitoring thread");
  LoadDirectoryStructure();
  HANDLE change = FindFirstChangeNotificationA(path, watchSubtree,
                                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
  if (change == INVALID_HANDLE_VALUE) return;
  // A file made in a folder that was itself just made can come before the
  // system watches that folder, and a file can still be half written when
  // the scan reads it; so a change is followed by one more scan once the
  // folder has been quiet for a while.
  const DWORD settleMs = 1500;
  bool settlePending = false;
  for (;;) {
    HANDLE handles[2] = {stopEvent.Handle(), change};
    DWORD woken = WaitForMultipleObjects(2, handles, FALSE, settlePending ? settleMs : INFINITE);
    if (woken == WAIT_TIMEOUT) {
      settlePending = false;
      LoadDirectoryStructure();
    } else if (woken == WAIT_OBJECT_0 + 1) {
      Sleep(100);
      LoadDirectoryStructure();
      settlePending = true;
      if (!FindNextChangeNotification(change)) {
        NCTrace("TNCDirectoryWatch::Execute(); ERROR: FindNextChangeNotification() failed");
        break;
      }
    } else {
      NCTrace("TNCDirectoryWatch::Execute(); Termination event signalled!");
      break;
    }
  }
  FindCloseChangeNotification(change);
  NCTrace("TNCDirectoryWatch::Execute(); <-- leaving monitoring thread");
}

// ---------------------------------------------------------------- module

static TNCDirectoryWatch* processWatch;

TNCDirectoryWatch& NCDirectoryWatch() {
  if (!processWatch) processWatch = new TNCDirectoryWatch();
  return *processWatch;
}

bool NCStartDirectoryWatch(const char* directory) { return NCDirectoryWatch().Start(directory, 1) != 0; }

void NCStopDirectoryWatch(bool release) {
  if (!processWatch) return;
  TNCDirectoryWatch* watch = processWatch;
  watch->Stop();
  if (!release) return;
  // At detach the loader lock is held, so the thread cannot end while we
  // wait for it; its finished flag can. A thread that does not get there
  // in time keeps the object, which is then left alive.
  for (int waited = 0; !watch->Finished() && waited < 5000; waited += 10) {
    if (watch->WaitFor(10)) break;
  }
  if (watch->Finished() || watch->WaitFor(0)) {
    processWatch = 0;
    delete watch;
  }
}
