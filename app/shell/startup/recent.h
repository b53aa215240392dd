// Most-recently-used lists kept in the registry as "MRU1", "MRU2", ...
// (newest first), and the frame's list of recently used channels.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TMRUList {
 public:
  TMRUList(HKEY root, const char* keyPath, int maximum);
  virtual ~TMRUList();
  virtual int InsertIntoMenu(HMENU menu, int position, int firstId);
  virtual int AppendToMenu(HMENU menu, int firstId);
  virtual int Add(const char* text);
  virtual int Remove(const char* text);
  // n counts from 1 at the newest; null past the end.
  virtual const char* Get(int n);
  virtual int Contains(const char* text);
  virtual int IsValid(const char* text);
  virtual int Equal(const char* a, const char* b);
  virtual const char* DisplayText(const char* text);

  void Reload(HKEY root, const char* keyPath);
  void SetMaximum(int count);
  int Count() const { return (int)entries.size(); }
  int Maximum() const { return maximum; }
  // While held (nested calls count), changes stay in memory; the last
  // release, a reload or the end of the list writes them once.
  void HoldSaves() { ++savesHeld; }
  void ReleaseSaves();

 protected:
  void Load();
  int Save();
  // Writes what a hold kept back; a derived list calls it in its own
  // destructor, where its checks still apply.
  void Flush();
  void DropBeyondMaximum();

  std::vector<std::string> entries;
  int maximum;
  HKEY root;
  std::string keyPath;
  int fullPath;

 private:
  int Write();
  int savesHeld = 0;
  bool unsaved = false;
};

// Entries "number|name|channel file".
class TMRUChannelList : public TMRUList {
 public:
  enum { DisplaySize = 30 };
  // channelLimit: the highest number an entry may name; openName: the name
  // of the open channel of a number, empty when none is open.
  TMRUChannelList(HKEY root, const char* keyPath, int maximum, unsigned channelLimit,
                  std::function<std::string(int number)> openName = nullptr);
  ~TMRUChannelList() override;
  int IsValid(const char* text) override;
  int Equal(const char* a, const char* b) override;
  const char* DisplayText(const char* text) override;
  int AddChannel(int number, const char* name, const char* file);
  int UpdateChannel(int number, const char* name, const char* file);
  int RemoveChannel(int number, const char* name, const char* file);
  // Drops entries whose channel file is gone and entries not valid.
  void Prune();

 private:
  char display[DisplaySize + 1];
  unsigned channelLimit;
  std::function<std::string(int number)> openName;
};

// The program's recent output log names, newest first, for the run.
class TRecentNames {
 public:
  enum { Maximum = 8 };
  // Puts the name first; a name already there (in any letter case) moves,
  // a ninth drops the oldest.
  void Add(const char* name);
  int Count() const { return (int)names.size(); }
  // n counts from 1 at the newest; null past the end.
  const char* Get(int n) const;

 private:
  std::vector<std::string> names;
};

// 0 only when the regional settings say 12-hour time.
int UsesTime24Hour();
