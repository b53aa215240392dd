// Compiled macro files (.qvm): their layout, the compiler of macro sources,
// the loader, the decoding of the code the runner replays, and the macro
// command text (a file name with parameters).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The 18-byte header of a macro file; the title and the code follow it.
#pragma pack(push, 1)
struct QvMacroFile {
  char magic[3];          // "MAC"
  unsigned char kind;     // 3
  char product[8];        // "Tellarc" and a zero byte
  WORD version;           // MacroVersionPlain or MacroVersionClock
  WORD codeSize;          // with the terminating zero word
  WORD titleLength;       // without a terminator
};
#pragma pack(pop)
static_assert(sizeof(QvMacroFile) == 18, "the macro file header is 18 bytes");

enum {
  MacroVersionPlain = 1296,  // neither Time() nor Date()
  MacroVersionClock = 1424,  // Time() or Date()
  MacroVersionOldest = 912,
  MacroTitleMax = 32,
  MacroCodeLimit = 3996,      // code written before a line: beyond it the macro is too big
  MacroParamsMax = 2047,
  MacroCommandTextMax = 260,  // a completed command text of this length or more fails
};

// The header as written, with the sizes filled in.
QvMacroFile MacroFileHeader(int version, int codeSize, int titleLength);

// ---- commands

// Argument kinds of a command: 'd' a required 16-bit integer, 'D' an
// optional one (-1 when left out), 's' a required non-empty string, 'S' an
// optional one.
struct TMacroCommand {
  const char* keyword;  // null: known to the run-time only
  int code;
  const char* args;
};
// The command of a code; null for an unknown code.
const TMacroCommand* FindMacroCommand(int code);

// One decoded command of the code.
struct TMacroStep {
  int code = 0;
  int numbers[2] = {0, 0};
  std::string texts[2];
  // Where the next command starts.
  size_t next = 0;
};
enum { MacroStepOk, MacroStepEnd, MacroStepBad };
// Decodes the command at the position; never reads past the code's end: a
// command whose arguments run past it, or an unknown code, is bad.
int DecodeMacroStep(const std::vector<unsigned char>& code, size_t at, TMacroStep& step);

// ---- the compiler

// The error texts by code (1 to 14); null for other codes.
const char* MacroCompileErrorText(int code);

// What the compiler hands on: a finished macro to write (its completed
// file name, title and header version, code with its zero word); 0 when
// it could not be written (the writer reported it).
typedef std::function<int(const std::string& path, const std::string& title, int version,
                          const std::vector<unsigned char>& code)>
    TMacroWriter;

struct TMacroCompileResult {
  int error = 0;  // 0, a compiler error code, or -1: a file could not be written
  int line = 0;   // 1-based line of the error
  int written = 0;
};
// Compiles every macro of the lines; macroDir (may be empty) takes the file
// names without a folder. The first error stops compiling.
TMacroCompileResult CompileMacros(const std::vector<std::string>& lines, const std::string& macroDir,
                                  const TMacroWriter& write);
// Writes the file: header, title, code; 0 on failure (the old file stays).
int WriteMacroFile(const std::string& path, const std::string& title, int version,
                   const std::vector<unsigned char>& code);

// ---- loading

enum { MacroLoadOk, MacroLoadOldVersion, MacroLoadNewVersion, MacroLoadFailed };
struct TLoadedMacro {
  std::string title;
  std::vector<unsigned char> code;
  int version = 0;
};
// Reads the header, the title and the code; a short file or a wrong header
// fails.
int LoadMacroFile(const char* path, TLoadedMacro& macro);
// The title of a macro file, "Macro" when it can't be read or its header
// is wrong (at most 63 characters).
std::string ReadMacroTitle(const char* path);

// ---- the command text

// The file name of a command text completed to a full path (folder: the
// default macro directory, or the program's when empty), quoted when it
// holds a blank, with the parameters after it; false when the result
// would be of 260 characters or more.
bool CompleteMacroName(const char* text, const std::string& folder, std::string& out);
// Splits a completed command text into the file (unquoted) and the
// parameter text.
void SplitMacroCommand(const std::string& text, std::string& file, std::string& params);
// Parameter n (1-based) of the parameter text; false when it is not there.
bool MacroParameter(const std::string& params, int n, std::string& out);
