// The local directory file "nc.cnf" beside the module: its KEY = VALUE
// pairs, cut into server and directory definitions, and the LDAP time limit.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "direntry.h"

enum {
  NC_CONF_MAX_GROUPS = 256,
  NC_CONF_LINE_LENGTH = 2047,
  NC_CONF_DEFAULT_TIMEOUT = 5000
};

#define NC_CONF_FILE "nc.cnf"

// One definition of the file: server, port and search base, or only a
// local directory. All empty when no complete definition followed.
struct TConfGroup {
  std::string server;
  std::string port;
  std::string searchBase;
  std::string directory;
};

class TConfFile {
 public:
  // openFile may be null: the file is then opened by its name. The file is
  // closed with the reader.
  TConfFile(const char* fileName, FILE* openFile);
  ~TConfFile();

  bool IsOpen() const { return file != 0; }
  const char* FileName() const { return fileName.c_str(); }
  // Appends the pairs of every line to list; the number of lines read.
  int ReadAll(TAttribute*& list);

  // The position after the next group (none when no complete group follows)
  // with its fields.
  static const TAttribute* NextGroup(const TAttribute* position, TConfGroup& group);
  // The first TIMEOUT value; 5000 when there is none.
  static DWORD GetTimeout(const TAttribute* list);

 private:
  TConfFile(const TConfFile&) = delete;
  TConfFile& operator=(const TConfFile&) = delete;

  std::string fileName;
  FILE* file;
};

// Reads a whole file: false when it cannot be opened. groups receives at
// most 256 complete definitions in file order; timeLimit is 0 (none) when
// the file holds no pairs.
bool NCReadConfFile(const char* path, std::vector<TConfGroup>& groups, DWORD& timeLimit);
