// The local directory repository: the channel files of a folder tree,
// found by the beginning of their channel names.
#pragma once

#include <windows.h>

#include <string>

#include "direntry.h"
#include "repository.h"

// Finds match number index + 1 among the channel files below directory
// (subfolders too with scope 2). 1 with entry made (path "file", then one
// "subdir" per folder up to the top); else 0 and index less the matches
// seen, so that the next repository can go on counting.
int SearchChannelFiles(const char* directory, const char* name, int scope, int& index, TDirEntry*& entry);

// The channel name of a file; false when it is no channel file.
bool NCReadChannelName(const char* path, std::string& name);

class TDir : public TRepository {
 public:
  explicit TDir(const char* directory);

  TDir* AsDir() override { return this; }
  int IsConnected() override { return 1; }
  int Connect() override { return REPO_IDLE; }
  int Search(const char* name, int scope, int& index, TDirEntry*& entry, DWORD reserved, const char* base) override;

  char directory[REPO_TEXT];
};
