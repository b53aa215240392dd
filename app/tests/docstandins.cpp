// Fakes of the message window's file items and the syntax-check worker's
// lock, as the document code calls them.
#include "docstandins.h"

std::vector<StandInFileItem> StandInFileItems;
StandInChecker SyntaxWorker = {0, nullptr, nullptr, nullptr, false, 0, 0, 0, 0};

long TFakeFileItems::FindFrom(int start, const char* path) {
  for (int i = start; i < (int)StandInFileItems.size(); ++i) {
    if (StandInFileItems[i].position != -1 && lstrcmpiA(StandInFileItems[i].file.c_str(), path) == 0) {
      currentItem = i;
      return StandInFileItems[i].position;
    }
  }
  currentItem = -1;
  return -1;
}

long TFakeFileItems::FindFirstFileItem(const char* path) { return FindFrom(0, path); }

long TFakeFileItems::FindNextFileItem(const char* path) {
  if (currentItem < 0) return -1;
  return FindFrom(currentItem + 1, path);
}

void TFakeFileItems::SetCurrentItemLine(int line) {
  if (currentItem >= 0) StandInFileItems[currentItem].line = line;
}

void TFakeSyntaxCheck::LockDocuments() {
  if (GetCurrentThreadId() == SyntaxWorker.workerThread) return;
  ++SyntaxWorker.lockCalls;
  if (SyntaxWorker.nesting == 0 && SyntaxWorker.running) {
    SetEvent(SyntaxWorker.pauseRequest);
    WaitForSingleObject(SyntaxWorker.documentMutex, INFINITE);
    ++SyntaxWorker.locks;
  }
  ++SyntaxWorker.nesting;
}

void TFakeSyntaxCheck::UnlockDocuments() {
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
