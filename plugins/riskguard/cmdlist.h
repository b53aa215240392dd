// The dangerous-command lists of a channel and their files. A list holds
// upper-case command names, each with a warning text shared among entries
// with the same text; a line break in a warning is the escape "\n".
#pragma once

#include <string>

enum {
  DCE_ADDED = 1,    // added on the setup page, not applied yet
  DCE_DELETED = 2,  // deleted there, not applied yet
  DC_BUCKETS = 27,  // 'A' to 'Z', then everything else
  DC_MAX_COMMAND = 1999,
  DC_MAX_WARNING = 254,
};

struct DangerousCommandText {
  std::string text;
  DangerousCommandText* next;
};

struct DangerousCommandEntry {
  unsigned flags;
  std::string command;
  const DangerousCommandText* warning;
  DangerousCommandEntry* next;
};

class DangerousCommandList {
 public:
  DangerousCommandList() {}
  // An empty list, then the file read into it (see Loaded).
  explicit DangerousCommandList(const char* path);
  ~DangerousCommandList();

  // Whether the list came from its file (or was made empty on purpose).
  bool Loaded() const { return loaded; }
  void SetLoaded(bool on) { loaded = on; }

  // The entry of the name (any case), not counting deleted ones; null
  // when there is none.
  DangerousCommandEntry* Lookup(const char* name) const;
  // A new entry with flags 0, in front of its bucket.
  DangerousCommandEntry* Add(const char* command, const char* warning);
  // Removes the entries whose flags share a bit with the mask and clears
  // the others' flags. True when any entry had a flag set.
  bool Purge(unsigned mask);
  // Reads the file into the list; false (and not loaded) when it cannot
  // be opened.
  bool Read(const char* path);
  // Writes the entries behind the file's header; an empty path writes
  // nothing and succeeds. The old file is replaced only by a complete new
  // one.
  bool Write(const char* path) const;

  static int BucketOf(const char* command);
  const DangerousCommandEntry* Bucket(int n) const { return buckets[n]; }
  int Count() const;

 private:
  DangerousCommandList(const DangerousCommandList&) = delete;
  DangerousCommandList& operator=(const DangerousCommandList&) = delete;
  void Clear();

  DangerousCommandEntry* buckets[DC_BUCKETS] = {};
  DangerousCommandText* pool = nullptr;
  bool loaded = false;
};

// A warning as the operator reads it: every escape "\n" replaced by the
// given text.
std::string ExpandWarningBreaks(const std::string& warning, const char* lineBreak);
