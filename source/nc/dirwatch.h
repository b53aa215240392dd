// The channel directory watch: a thread that keeps an in-memory tree of
// the channel directory with each channel file's name and time, rebuilt
// whenever a file or folder below it is created, deleted or renamed.
#pragma once

#include <windows.h>

#include "lockguard.h"

class TThreadBase {
 public:
  explicit TThreadBase(int deleteWhenDone);
  virtual void Execute() = 0;
  virtual void AfterRun() {}
  virtual ~TThreadBase();
  virtual void Terminate();

  int Start(int suspended);
  DWORD Resume();
  bool WaitFor(DWORD milliseconds);

  bool Finished() const { return finished != 0; }
  bool Terminated() const { return terminated != 0; }
  HANDLE Handle() const { return thread; }

 protected:
  volatile LONG deleteWhenDone;
  volatile LONG finished;
  volatile LONG suspendCount;
  volatile LONG terminated;
  DWORD threadId;
  HANDLE thread;

 private:
  static DWORD WINAPI Routine(void* object);
  // The module the thread runs in, held until the thread has left it.
  HMODULE module = 0;
  TThreadBase(const TThreadBase&) = delete;
  TThreadBase& operator=(const TThreadBase&) = delete;
};

class TEvent {
 public:
  TEvent(bool manualReset, bool initiallySet) : handle(CreateEventA(0, manualReset, initiallySet, 0)) {}
  virtual ~TEvent() {
    if (handle) CloseHandle(handle);
  }
  void Set() { SetEvent(handle); }
  void Reset() { ResetEvent(handle); }
  HANDLE Handle() const { return handle; }

 private:
  HANDLE handle;
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;
};

// A folder or channel file of the tree. Copies handed to readers have no links.
struct TFileNode {
  WIN32_FIND_DATAA find;
  char path[MAX_PATH];
  char displayName[101];   // files only
  SYSTEMTIME modifiedTime; // files only
  TFileNode* child;
  TFileNode* sibling;
};

class TFileTree {
 public:
  TFileTree();
  virtual ~TFileTree();

  // Replaces the tree by the folders of path and everything below the last.
  void Load(const char* path);
  void Clear();
  void WaitLoaded();
  bool IsEmpty() const { return root == 0; }
  int NodeCount() const { return nodeCount; }

  // Readers hold it while they walk the tree; the same thread may take it
  // again.
  TCritSec& Lock() { return lock; }

  // First entry inside the folder, none when the folder is not in the tree.
  TFileNode* FindFolderEntries(const char* folder);

 private:
  void ScanFolder(const char* folder, TFileNode** list);
  static void DeleteNodes(TFileNode* node);

  int nodeCount;
  TFileNode* root;
  TFileNode* current;
  TCritSec lock;
  TEvent loaded;

  TFileTree(const TFileTree&) = delete;
  TFileTree& operator=(const TFileTree&) = delete;
};

class TNCDirectoryWatch : public TThreadBase {
 public:
  TNCDirectoryWatch();
  ~TNCDirectoryWatch() override;
  void Execute() override;
  void Terminate() override;

  int Start(const char* path, int subtree);
  void Stop();
  void LoadDirectoryStructure();

  TFileTree& Tree() { return tree; }
  const char* Path() const { return path; }

 private:
  TEvent stopEvent;
  int watchSubtree;
  TFileTree tree;
  char path[MAX_PATH];
};

class TFindFile {
 public:
  explicit TFindFile(TFileTree& tree) : current(0), tree(tree) {}
  virtual ~TFindFile() {}
  // file: a path whose folder part names the folder to list.
  int FindFirst(const char* file, TFileNode& copy);
  int FindNext(TFileNode& copy);

 private:
  TFileNode* current;
  TFileTree& tree;
};

// The time between two system-time readings as "hh:mm:ss.mmm".
void NCElapsedText(const SYSTEMTIME& before, const SYSTEMTIME& after, char* text, unsigned size);

// The process's watch of the channel directory.
TNCDirectoryWatch& NCDirectoryWatch();
