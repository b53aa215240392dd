// Stand-ins for the services that the document code takes from the windows
// and the syntax checker built later.
#include "docstandins.h"

#include "laterwin.h"

std::vector<StandInFileItem> StandInFileItems;
int StandInMemoryFullShown = 0;
StandInChecker SyntaxWorker = {0, nullptr, nullptr, nullptr, false, 0, 0, 0, 0};

namespace {
int currentItem = -1;

long FindFrom(int start, const char* path) {
  for (int i = start; i < (int)StandInFileItems.size(); ++i) {
    if (StandInFileItems[i].position != -1 && lstrcmpiA(StandInFileItems[i].file.c_str(), path) == 0) {
      currentItem = i;
      return StandInFileItems[i].position;
    }
  }
  currentItem = -1;
  return -1;
}
}  // namespace

long TMsgWin::FindFirstFileItem(const char* path) { return FindFrom(0, path); }

long TMsgWin::FindNextFileItem(const char* path) {
  if (currentItem < 0) return -1;
  return FindFrom(currentItem + 1, path);
}

void TMsgWin::SetCurrentItemLine(int line) {
  if (currentItem >= 0) StandInFileItems[currentItem].line = line;
}

int ShowMemoryFull() { return ++StandInMemoryFullShown; }

void LockSyntaxChecker(int) {
  if (GetCurrentThreadId() == SyntaxWorker.workerThread) return;
  ++SyntaxWorker.lockCalls;
  if (SyntaxWorker.nesting == 0 && SyntaxWorker.running) {
    SetEvent(SyntaxWorker.pauseRequest);
    WaitForSingleObject(SyntaxWorker.documentMutex, INFINITE);
    ++SyntaxWorker.locks;
  }
  ++SyntaxWorker.nesting;
}

void UnlockSyntaxChecker(int) {
  if (GetCurrentThreadId() == SyntaxWorker.workerThread) return;
  ++SyntaxWorker.unlockCalls;
  int was = SyntaxWorker.nesting--;
  if ((was == 1 || SyntaxWorker.nesting < 0) && SyntaxWorker.running) {
    SyntaxWorker.nesting = 0;
    ReleaseMutex(SyntaxWorker.documentMutex);
    SetEvent(SyntaxWorker.resume);
  }
  if (SyntaxWorker.nesting < 0) SyntaxWorker.nesting = 0;
}
