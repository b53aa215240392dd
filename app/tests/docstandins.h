// Stand-ins for the message window's file items, the
// memory warning and the syntax-check worker's lock, as the document code
// calls them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TDocument;

struct StandInFileItem {
  std::string file;
  long position;  // -1: none
  int line;       // -1 until a load gives it one
};
extern std::vector<StandInFileItem> StandInFileItems;
extern int StandInMemoryFullShown;

// The syntax-check worker's side of the lock: its thread, its document mutex
// and the events that pause and resume it.
struct StandInChecker {
  DWORD workerThread;
  HANDLE documentMutex;
  HANDLE pauseRequest;
  HANDLE resume;
  bool running;
  int nesting;
  int locks;  // times the UI side took the mutex
  // The document's calls of the hooks from any thread but the worker's.
  int lockCalls;
  int unlockCalls;
};
extern StandInChecker SyntaxWorker;
