// The command model catalogue of a channel: the MML commands listed in the
// grammar folder's filelist.xml, each command's grammar model loaded when a
// line with it is first checked, and the per-line check built on it.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class command_expression;
class TDocLink;

// Flag words of a checked document line.
enum {
  LineNotChecked = 0,
  LineNotCommand = 1,
  LineUnknownCommand = 3,
  LineKnownCommand = 7,
};

class TCmdModels {
 public:
  // Reads the file list at path; null: an invalid catalogue. One reference.
  explicit TCmdModels(const char* path);
  void AddRef() { ++references; }
  // Destroys the catalogue with its last reference.
  void Release();

  // The number of commands listed, 0 on any failure.
  int ParseFileList(const char* path);
  int IsValid() const { return valid; }
  // An entry of the name list equal to the first length characters of code.
  int IsListed(const char* code, int length) const;
  // The model loaded for a listed name, or null.
  command_expression* FindModel(const char* code) const;
  int HasModel(const char* code) const { return FindModel(code) != nullptr; }
  // Loads the model of a listed name from path: 1 when loaded; else the
  // name leaves the list, so the command counts as unknown from now on.
  int LoadModel(const char* path, const char* code);
  // Adds every listed name to a list box; whether one was added.
  int FillListBox(HWND listBox) const;

  // ".A.B" for the commands A and B.
  const char* NameList() const { return names.c_str(); }
  int ModelCount() const { return (int)models.size(); }
  // Catalogues in existence.
  static int Count();

 private:
  ~TCmdModels();
  template <class F>
  void EachName(F f) const;
  struct TModel {
    std::string name;
    command_expression* model;
  };
  int references;
  int valid;
  // Keyed by the listed name: a file whose inner code differs from its
  // name still loads once.
  std::vector<TModel> models;
  std::string names;
  // The same, for the per-line look-ups.
  std::unordered_set<std::string> listed;
  std::unordered_map<std::string, command_expression*> byName;
};

// The temporary folder followed by name.
void MakeTempPath(char* out, const char* name);
// The grammar folder followed by name upper-cased, or with ".pcm" added when
// the name has no extension; whether that file exists.
int FindGrammarFile(char* outPath, const char* name);
void ReplaceBlanksWithUnderscore(const char* in, char* out);
void ReplaceBlanksWithUnderscore(char* text);
// The command text of a line (code and parameters up to ";", upper-cased);
// 0 when the line holds no MML command. bangComments: "!" starts a comment,
// else "/*".
int CutMmlCommandText(const char* line, int bangComments, char* out, int size);
// The command code of a command text; its length.
int GetMmlCommandCode(const char* text, char* out, int size);

// The channel's part: its catalogue and the model state.
class TChannelModels {
 public:
  enum { NoCatalogue = 0, ReloadRequested = 1, Loaded = 3 };
  ~TChannelModels() { Free(); }

  int State() const { return state; }
  TCmdModels* Catalogue() const { return catalogue; }
  int Present() const { return present; }
  int Fetched() const { return fetched; }

  void Set(TCmdModels* models, int fetchedFlag);
  void Free();
  void RequestReload();
  // The path of a grammar file (a code with ".pcm", or "filelist.xml"):
  // fetched into the temporary folder through the documentation link when
  // the list came from there, else in the grammar folder.
  int GetGrammarFile(TDocLink& link, const char* name, char* outPath, int* outFetched);
  // Reads the file list for a requested reload; whether a valid catalogue
  // came of it.
  int LoadFileList(TDocLink& link);
  // Loads the model of a code (upper case, "_" for blanks) once.
  int LoadCommandModel(TDocLink& link, const char* code);
  // The per-line check: 0 not a command, 2 unknown, 6 known and loaded.
  int CheckLine(TDocLink& link, const char* line, int bangComments);
  // The description title of the loaded model of the line's code, with the
  // code's columns.
  int FindTitle(const char* line, char* out, int size, int* startColumn, int* endColumn) const;
  int FillList(HWND listBox) const;

 private:
  int state = NoCatalogue;
  TCmdModels* catalogue = nullptr;
  int present = 0;
  int fetched = 0;
};
