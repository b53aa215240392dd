// Directory entries: an entry's position in its hierarchy and its
// attributes, both as lists of name/value nodes, and the reader of the
// attribute texts name=value,name=value and of configuration lines.
#pragma once

#include <windows.h>

#include <string>

class TRepository;
class TChannel;

// One node of an attribute list. While reversed is 0, link1 is the next
// node and link2 the previous one; reversing a list only flips the flags.
struct TAttribute {
  char name[2048];
  char value[2048];
  int reversed;
  TAttribute* link1;
  TAttribute* link2;

  TAttribute* Next() const { return reversed ? link2 : link1; }
  TAttribute* Prev() const { return reversed ? link1 : link2; }
  void SetNext(TAttribute* node) { (reversed ? link2 : link1) = node; }
  void SetPrev(TAttribute* node) { (reversed ? link1 : link2) = node; }

  // Value of the n-th node named name (any case; n <= 0 counts as 1), or none.
  static const char* Lookup(const TAttribute* list, const char* name, int n);
  // 0 when a text is longer than 2047 characters or memory runs out.
  static int Append(TAttribute*& list, const char* name, const char* value);
  static int SetOrAppend(TAttribute*& list, const char* name, const char* value, int n);
  static int AppendList(TAttribute*& list, TAttribute* other);
  static TAttribute* Reverse(TAttribute* list);
  // name=value,name=value in next order, cut to fit size bytes.
  static void ListToText(const TAttribute* list, char* out, unsigned size);
  // The same form from the last node back to the first.
  static std::string PathToText(const TAttribute* list);
  static void FreeList(TAttribute*& list);
  static int Count(const TAttribute* list);
  static TAttribute* Last(TAttribute* list);
};

enum { TOKEN_COMMA_MODE = 0, TOKEN_LINE_MODE = 1 };
enum { TOKEN_EQUAL = 1, TOKEN_SEPARATOR = 3, TOKEN_END = 4, TOKEN_TEXT = 5, TOKEN_OPEN_QUOTE = 6 };

class TAttrTokenizer {
 public:
  explicit TAttrTokenizer(const char* text) : text(text ? text : ""), cursor(0) {}
  int Next(std::string& token, int mode);

 private:
  std::string text;
  size_t cursor;
};

// Appends the pairs of text to list; the length they would take written
// back plus their number, or 0 with nothing appended when the text is
// malformed in comma mode.
int ReadPairs(const char* text, TAttribute*& list, int mode);

struct TDirEntry {
  TAttribute* path;
  TAttribute* attributes;
  TRepository* source;
  DWORD reserved;

  TDirEntry(TAttribute* path = 0, TAttribute* attributes = 0, TRepository* source = 0, DWORD reserved = 0)
      : path(path), attributes(attributes), source(source), reserved(reserved) {}

  static TDirEntry FromText(const char* text);
  void Free();
  int HasObjectClass(const char* name) const;
  int IsPathNoDeeper(int n) const;
  // 1 is the root-most component.
  const char* ComponentFromRoot(int n) const;
  int CountFolders() const;
  int GetChannelFileName(char* out, unsigned size) const;

  // nc_gen: a channel's properties generated from the entry's attributes
  // (dirgen.cpp). item is the caller's name for the element or none;
  // channelFile (2048 bytes or none) names the file on entry and receives
  // the one chosen; useLocal lets an existing local copy win. 1, or 0 with
  // channel error 2 when memory runs out.
  int CreateProperties(TChannel* channel, const char* item, char* channelFile, int useLocal);
  // Appends name=value items of every attribute whose name begins with
  // prefix + sub + "." (prefix alone without sub), the name without prefix;
  // false when none matched.
  bool CollectPrefixed(std::string& text, const char* prefix, const char* sub) const;
  bool BuildLoginSequence(std::string& text) const;
  bool BuildLogoutSequence(std::string& text) const;
  bool BuildPlugins(std::string& text) const;
  bool GetDangCom(std::string& path, int n) const;
  int GetShortName(char* out, unsigned size) const;
  int SetProtocolData(TChannel* channel) const;
  int SetTargetData(TChannel* channel) const;
  int SetBrowserData(TChannel* channel, int keepStored, const char* defaultText) const;
  int SetLoginLogoutData(TChannel* channel) const;
  int SetDangerousData(TChannel* channel) const;
  int SetPluginsData(TChannel* channel) const;
};

// Generation helpers shared with the channel dialogs.
// "New Channel" for an empty name; numbered with " 1", " 2", ... while
// directory\name.chn exists.
void UniqueChannelFile(const char* directory, const char* name, std::string& chosenName, std::string& path);
// file with " (n)" before its ".chn"; false when it has no ".chn".
bool NumberedFileName(const std::string& file, std::string& out, int n);
// The choice between a local copy directory\fileName and the directory's
// data: -1 the local file wins (fileName is it), else the free number taken
// (0 for fileName itself, which then names a file that does not exist).
int ChooseLocalOrDirectory(const char* directory, std::string& fileName, int number, int reserved, int ask);
// A new channel from a template text, or none (module error 2 or 13).
TChannel* CreateChannelFromTemplate(const char* templateText, const char* name, unsigned flags);
