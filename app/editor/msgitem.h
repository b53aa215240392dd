// The items of the message window: one class per kind, their shown text,
// their text form and the message file they are saved in.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

class TSaveFile;

// Item kinds; the same bits make the filter mask.
enum {
  MsgStart = 1, MsgStop = 2, MsgError = 4, MsgSkip = 8, MsgTransmission = 16, MsgUser = 32,
  MsgFileKinds = MsgStart | MsgStop | MsgError | MsgSkip | MsgUser
};
// Display attributes.
enum {
  MsgShowChannel = 1, MsgShowType = 2, MsgShowLine = 4, MsgShowCause = 8, MsgShowTime = 16, MsgShowDate = 32
};
// Message file errors (the program's file error codes).
enum { MsgErrNewer = 48, MsgErrFormat = 49, MsgErrRead = 50, MsgErrWrite = 51, MsgErrCreate = 52 };
// A skipped-lines item that skips to the end of the file or block.
const int MsgSkipToEnd = -1;
// The version of the message files written; older ones from 0x0201 on read.
const unsigned MsgFileVersion = 0x0500;
// The longest user-item name a message file holds (its length is a byte).
const size_t MsgMaxStoredName = 254;

#pragma pack(push, 1)
// When an event happened, as stored in a message file.
struct TMsgTime {
  BYTE minute, hour, hundredths, second;
  WORD year;
  BYTE day, month;
  static TMsgTime Now();
};
#pragma pack(pop)
static_assert(sizeof(TMsgTime) == 8, "message time stamp is 8 bytes");

// The file names of the items, each stored once; compared exactly.
class TMsgNamePool {
 public:
  TMsgNamePool() { names.reserve(16); }
  // The pooled copy of the name; null for null or empty.
  const char* Pool(const char* name);
  void Clear() { names.clear(); }
  size_t Size() const { return names.size(); }

 private:
  std::vector<std::unique_ptr<std::string>> names;
};

class TMsgItemTrsm;

class TMsgItem {
 public:
  virtual ~TMsgItem() {}
  // 1 for a transmission node that is live.
  virtual int IsLiveTransmission() const { return 0; }
  // The shown text into the buffer (size bytes); its length.
  virtual int GetText(char* buffer, int size) const;
  // The item's record of a message file; 0 or MsgErrWrite.
  virtual int Write(TSaveFile& file) const;
  virtual int IconKind() const { return 0; }

  // The tree icon (0 to 9 for the resources from 0x5000 on) and the text
  // form's marker.
  virtual int Icon() const = 0;
  virtual char Marker() const { return ' '; }
  // The text form's line (save as text, print).
  std::string TextLine() const;
  std::string Text() const;

  int kind;
  int channel = 0;  // negative once the channel closed; 0 none
  int level = 0;
  int sourceLine = 0;
  int logLine = 0;
  long logPosition = -1;
  int outputLine = -1;
  const char* logFile = nullptr;     // pooled
  const char* sourceFile = nullptr;  // pooled
  std::string text;
  std::string cause;  // the cause of an error, or the command
  int solved = 0;
  // An error whose pause ended: a new error of the same line is an item
  // of its own, and fault codes go to that one.
  int closed = 0;
  TMsgTime time = {};
  TMsgItem* next = nullptr;
  TMsgItem* prev = nullptr;
  HTREEITEM treeItem = nullptr;
  // The transmission node the item hangs under; null at the root.
  TMsgItemTrsm* node = nullptr;

  // Program-wide: the display attributes and the 24-hour time setting.
  static int Attributes;
  static int Use24Hour;
  // The user's "iTime" regional setting; true when it cannot be read.
  static int ReadUse24Hour();

 protected:
  explicit TMsgItem(int itemKind) : kind(itemKind) {}
  // The kind's name ("Error"...) and body.
  virtual const char* Name() const = 0;
  virtual std::string Body() const = 0;
  // The text of the item with prefix and time suffix.
  std::string Decorated() const;
  std::string CauseSuffix() const;
  // The kind's fields after the strings of its record.
  virtual int WriteExtra(TSaveFile&) const { return 0; }
};

class TMsgItemStart : public TMsgItem {
 public:
  TMsgItemStart() : TMsgItem(MsgStart) {}
  int Icon() const override { return 3; }

 protected:
  const char* Name() const override { return "Started"; }
  std::string Body() const override;
};

class TMsgItemStop : public TMsgItem {
 public:
  TMsgItemStop() : TMsgItem(MsgStop) {}
  int Icon() const override { return 4; }

 protected:
  const char* Name() const override { return "Stopped"; }
  std::string Body() const override;
};

class TMsgItemError : public TMsgItem {
 public:
  TMsgItemError() : TMsgItem(MsgError) {}
  int Icon() const override { return solved ? 6 : 5; }
  char Marker() const override { return solved ? 'v' : 'x'; }

 protected:
  const char* Name() const override { return "Error"; }
  std::string Body() const override { return text + CauseSuffix(); }
};

class TMsgItemSkip : public TMsgItem {
 public:
  TMsgItemSkip() : TMsgItem(MsgSkip) {}
  int Icon() const override { return 7; }
  char Marker() const override { return 'o'; }
  // 16 bits are kept; MsgSkipToEnd for the end of the file or block.
  int targetLine = MsgSkipToEnd;

 protected:
  const char* Name() const override { return "Skipped"; }
  std::string Body() const override;
  int WriteExtra(TSaveFile& file) const override;
};

class TMsgItemTrsm : public TMsgItem {
 public:
  TMsgItemTrsm() : TMsgItem(MsgTransmission) {}
  int IsLiveTransmission() const override { return !closed; }
  int GetText(char* buffer, int size) const override;
  int Write(TSaveFile&) const override { return 0; }  // never stored
  // 1 when an error under it is unsolved, 2 when all its errors are solved.
  int Icon() const override { return unsolved ? 1 : errors ? 2 : 0; }
  char Marker() const override { return '>'; }
  int closed = 0;
  // The errors under the node, and how many of them are unsolved.
  int errors = 0;
  int unsolved = 0;

 protected:
  const char* Name() const override { return ""; }
  std::string Body() const override;
};

class TMsgItemUser : public TMsgItem {
 public:
  TMsgItemUser() : TMsgItem(MsgUser) {}
  int IconKind() const override { return iconKind; }
  int Icon() const override;
  char Marker() const override;
  const char* name = nullptr;  // pooled
  int iconKind = 1;

 protected:
  const char* Name() const override { return name ? name : ""; }
  std::string Body() const override { return text + CauseSuffix(); }
  int WriteExtra(TSaveFile& file) const override;
};

// A new item of the kind, or null for an unknown kind.
std::unique_ptr<TMsgItem> NewMsgItem(int kind);

// Reads a message file's items in file order; names are pooled. 0, the
// code of the first fault (the items read before it are kept), or
// ERROR_FILE_NOT_FOUND style codes as file errors 46/50.
int ReadMessageFile(const char* path, TMsgNamePool& pool, std::vector<std::unique_ptr<TMsgItem>>& items);
// The same from bytes in memory.
int ReadMessageBytes(const std::string& bytes, TMsgNamePool& pool, std::vector<std::unique_ptr<TMsgItem>>& items);
// Writes the items (transmission nodes left out) as a message file through a
// new file that replaces the old one only when whole: 0, MsgErrCreate or
// MsgErrWrite.
int WriteMessageFile(const char* path, const TMsgItem* head);
// Writes the text form of the items passing the filter the same way: 0,
// MsgErrCreate or MsgErrWrite.
int WriteMessageText(const char* path, const TMsgItem* head, int filter);
