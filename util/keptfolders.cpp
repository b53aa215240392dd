// The shell's answers for the current user, kept: a start asks for the same
// few folders again and again (each channel window its driver's look-ups),
// and each answer costs the shell some twenty registry and file requests.
// A kept folder that is gone is asked for again, so that a missing folder
// is made or reported as before.
#include "keptfolders.h"

#include <windows.h>

#include <vector>

#include "lockguard.h"

namespace {

class TFolderAnswers {
 public:
  bool Find(int folder, unsigned flags, char* path) {
    TLockGuard guard(lock);
    for (const TAnswer& answer : answers)
      if (answer.folder == folder && answer.flags == flags) {
        DWORD attributes = GetFileAttributesA(answer.path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
        lstrcpynA(path, answer.path, MAX_PATH);
        return true;
      }
    return false;
  }
  void Keep(int folder, unsigned flags, const char* path) {
    TLockGuard guard(lock);
    for (TAnswer& answer : answers)
      if (answer.folder == folder && answer.flags == flags) {
        lstrcpynA(answer.path, path, MAX_PATH);
        return;
      }
    if (answers.size() < kKept) {
      answers.push_back(TAnswer{folder, flags, ""});
      lstrcpynA(answers.back().path, path, MAX_PATH);
    }
  }

 private:
  struct TAnswer {
    int folder;
    unsigned flags;
    char path[MAX_PATH];
  };
  static const size_t kKept = 16;
  TCritSec lock;
  std::vector<TAnswer> answers;
};

TFolderAnswers& FolderAnswers() {
  static TFolderAnswers answers;
  return answers;
}

}  // namespace

bool FindKeptFolder(int folder, unsigned flags, char* path) { return FolderAnswers().Find(folder, flags, path); }

void KeepFolder(int folder, unsigned flags, const char* path) {
  if (path && path[0]) FolderAnswers().Keep(folder, flags, path);
}
