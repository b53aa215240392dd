// Compiled macro files: layout, compiler, loader, code decoding and the
// macro command text.
#include "macrofile.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace {

// Compiles macro source into a compact code, stores and loads it, and takes it apart again.
// CompileMacros finds each command in the table below and appends its 16-bit code and its
// arguments, then passes each finished macro to the writer it was given. DecodeMacroStep walks the
// code by the same table, so a changed number or pattern makes stored macros unreadable or read
// wrongly. In a pattern "d" is a number and "s" a text, and a capital marks an argument that may
// be left out. The last functions split a macro command text into file name and parameters.
const TMacroCommand Commands[] = {
    {"BeginLine", 4096, ""},       {"BeginDoc", 4098, ""},        {"EndLine", 4097, ""},
    {"EndDoc", 4099, ""},          {"CharLeft", 4102, ""},        {"CharRight", 4103, ""},
    {"WordLeft", 4104, ""},        {"WordRight", 4105, ""},       {"LineUp", 4106, ""},
    {"LineDown", 4107, ""},        {"ScrollUp", 4108, ""},        {"ScrollDown", 4109, ""},
    {"PageUp", 4110, ""},          {"PageDown", 4111, ""},        {"ParamLeft", 4112, ""},
    {"ParamRight", 4113, ""},      {"DelChar", 4144, ""},         {"BackSpace", 4145, ""},
    {"NewLine", 4146, ""},         {"DelLine", 4149, ""},         {"DelWord", 4151, ""},
    {"Time", 4172, ""},            {"Date", 4173, ""},            {"CopyBlock", 4160, ""},
    {"CutBlock", 4161, ""},        {"PasteBlock", 4162, ""},      {"DelBlock", 4163, ""},
    {"Text", 4157, "s"},           {"Insert", 4128, "d"},         {"SquareBlock", 4129, "d"},
    {"MarkBlock", 4359, "d"},      {"SetMode", 4132, "d"},        {"SetTTY", 4355, "d"},
    {"ClearBlock", 4156, ""},      {"SelectAll", 4164, ""},       {"SelectFrom", 4165, ""},
    {"NextError", 4378, ""},       {"PrevError", 4379, ""},       {"SaveAll", 4381, ""},
    {"ButtonBar", 4384, ""},       {"ToolOptions", 4385, ""},     {"HexConvert", 4387, ""},
    {"Font", 4388, ""},            {"Colors", 4389, ""},          {"Bookmarks", 4392, ""},
    {"Browser", 4394, ""},         {"Messages", 4451, ""},        {"Scheduler", 4452, ""},
    {"LockChannelDlg", 4135, ""},  {"ImportBlock", 4166, ""},     {"WriteBlock", 4167, ""},
    {"Print", 4396, ""},           {"LogFile", 4397, ""},         {"LogOutput", 4397, ""},
    {"Undress", 4398, ""},         {"Capitals", 4399, ""},        {"LogInput", 4403, ""},
    {"Release", 4416, ""},         {"Break", 4418, ""},           {"Queue", 4419, ""},
    {"FindAgain", 4422, ""},       {"Replace", 4423, ""},         {"CompileMacro", 4432, ""},
    {"Save", 4380, ""},            {"SaveFile", 4380, ""},        {"OpenFile", 4168, "S"},
    {"Find", 4421, "S"},           {"GotoLine", 4400, "D"},       {"Connect", 4417, "D"},
    {"Send", 4352, "s"},           {"SendLine", 4368, "sD"},      {"SendCode", 4353, "d"},
    {"SendParam", 4369, "d"},      {"SendBlock", 4367, ""},       {"Expect", 4354, "sD"},
    {"ExpectPrompt", 4360, "D"},   {"Wait", 4361, "d"},           {"Execute", 4358, "s"},
    {"PauseTrm", 4131, ""},        {"Transmit", 4420, "S"},       {"OpenPort", 4370, "S"},
    {"OpenPortParam", 4371, "d"},  {"ClosePort", 4357, ""},       {"LogCreate", 4362, "s"},
    {"LogAppend", 4363, "s"},      {"LogClose", 4364, ""},        {"XModemReceive", 4372, "s"},
    {"XModemSend", 4373, "s"},     {"XModem", 4393, ""},          {"NewChannel", 4464, ""},
    {"CloneChannel", 4465, ""},    {"OpenChannel", 4374, "ds"},   {"ReopenChannel", 4375, "d"},
    {"CloseChannel", 4376, "d"},   {"Channel", 4435, "d"},        {"ChannelPropDlg", 4401, ""},
    {"TrafficSetup", 4390, "D"},   {"MessageOptions", 4391, "D"}, {"DirDlg", 4402, "D"},
    {"SchedulerOptions", 4404, "D"}, {"PreferenceDlg", 4386, "D"}, {"PhoneBook", 4395, "D"},
    {"LockChannel", 4136, "sS"},   {"LockAllChannels", 4137, "sS"}, {"UnlockChannel", 4138, "S"},
    {"UnlockAllChannels", 4139, "S"}, {"Password", 4436, ""},     {"UserName", 4437, ""},
    {"Template", 4438, "s"},       {"Dial", 4439, "s"},           {"Hangup", 4440, ""},
    {"CACLS", 4365, ""},           {"CATII", 4366, ""},           {"RunMacro", 4433, ""},
    {"Quit", 4382, ""},
    // The run-time's own: no keyword compiles to them.
    {nullptr, 4356, ""},           {nullptr, 4148, ""},           {nullptr, 4150, ""},
};

const char* const OlderKeywords[] = {"ChannelSetup", "ControlSetup", "EditOptions", "FileOptions",
                                     "PortSetup",    "PendingPause", "ViewOptions", "MiscOptions",
                                     "SetBook"};

// The index is the error number returned by the readers below, so the order is fixed; 0 means no
// error and has no text.
const char* const ErrorTexts[] = {nullptr,
                                  "Syntax error",
                                  "Error: bracket '(' expected",
                                  "Error: bracket ')' expected",
                                  "Error: double quote \" expected",
                                  "Error: unexpected character",
                                  "Error: string is empty",
                                  "Error: comma expected",
                                  "Error: semicolon expected",
                                  "Error: macro is too big",
                                  "Error: integer expected",
                                  "Error: macro command no longer supported",
                                  "Error: cannot mix script commands with macros",
                                  "Error: macro terminator 'END;' expected",
                                  "Error: macro begin 'MACRO' expected"};

// Compared with the first bytes of a file's header, so it must agree with what MacroFileHeader
// writes there.
const char HeaderTemplate[6] = {'M', 'A', 'C', 3, 'T', 'e'};

bool Blank(char c) { return c == ' ' || c == '\t'; }
const char* SkipBlanks(const char* p) {
  while (Blank(*p)) ++p;
  return p;
}
// Only blanks and a "!" comment.
bool RestIsEmpty(const char* p) {
  p = SkipBlanks(p);
  return !*p || *p == '!';
}

// Low byte first. A negative number keeps its 16-bit pattern: -1 becomes FF FF, which
// DecodeMacroStep turns back into -1.
void PutWord(std::vector<unsigned char>& code, int value) {
  code.push_back((unsigned char)(value & 0xFF));
  code.push_back((unsigned char)((value >> 8) & 0xFF));
}

// A string argument in double quotes: carets give control codes, two
// double quotes one. Error 4 without its quotes.
int ReadString(const char*& p, std::string& out) {
  if (*p != '"') return 4;
  ++p;
  out.clear();
  for (;;) {
    if (!*p) return 4;
    if (*p == '"') {
      // The doubled quote has to be tested before the closing one: "a""b" gives a"b.
      if (p[1] == '"') {
        out += '"';
        p += 2;
        continue;
      }
      ++p;
      return 0;
    }
    // A caret at the end of the line or right before a quote stands for itself, so it cannot
    // swallow the closing quote.
    if (*p == '^' && p[1] && p[1] != '"') {
      char c = p[1];
      // "^@" gives 1 and not 0, because a zero byte ends a text in the compiled code. Other
      // letters lose 64: "^m" is first raised to "M", 77, and gives 13.
      if (c == '@')
        out += (char)1;
      else if (c == '^')
        out += '^';
      else
        out += (char)(toupper((unsigned char)c) - 64);
      p += 2;
      continue;
    }
    out += *p++;
  }
}

int ReadNumber(const char*& p, int& value) {
  const char* start = p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (!isdigit((unsigned char)*p)) {
    p = start;
    return 10;
  }
  long n = 0;
  while (isdigit((unsigned char)*p)) {
    n = n * 10 + (*p++ - '0');
    // Stops long before the sum could overflow. 32768 itself must get through here, since with a
    // minus sign it is the smallest allowed value; the test after the loop refuses it as a
    // positive one.
    if (n > 32768) return 10;
  }
  if (negative) n = -n;
  if (n > 32767 || n < -32768) return 10;
  value = (int)n;
  return 0;
}

// The arguments of a command by its pattern, from just after its "(", and
// the ");" after them.
int ReadArguments(const char* p, const char* pattern, std::vector<unsigned char>& code) {
  // Appends each argument in pattern order, whether it was written or not, so the decoder needs no
  // mark for missing ones. SendLine("A") has the pattern "sD" and the code 4368, and becomes 10 11
  // 41 00 FF FF.
  for (int i = 0; pattern[i]; ++i) {
    const char kind = pattern[i];
    const bool optional = kind == 'D' || kind == 'S';
    p = SkipBlanks(p);
    bool present = true;
    // The first argument is missing when the bracket closes at once, a later one when no comma
    // comes. After a comma the argument must follow, even an optional one.
    if (i > 0) {
      if (*p == ',') {
        p = SkipBlanks(p + 1);
      } else if (optional) {
        present = false;
      } else {
        return 7;
      }
    } else if (optional && *p == ')') {
      present = false;
    }
    if (kind == 'd' || kind == 'D') {
      int value = -1;
      if (present) {
        if (int error = ReadNumber(p, value)) return error;
      }
      PutWord(code, value);
    } else {
      std::string text;
      if (present) {
        if (int error = ReadString(p, text)) return error;
        // An optional text may be written as "" and then compiles to the same single zero byte as
        // one left out.
        if (kind == 's' && text.empty()) return 6;
      }
      code.insert(code.end(), text.begin(), text.end());
      code.push_back(0);
    }
  }
  p = SkipBlanks(p);
  // A comma here means more arguments than the pattern has, which is told apart from a missing
  // bracket.
  if (*p != ')') return *p == ',' ? 5 : 3;
  p = SkipBlanks(p + 1);
  if (*p != ';') return 8;
  return RestIsEmpty(p + 1) ? 0 : 1;
}

// The text of a keyword followed by "(" (blanks may stand between): the
// position after the "(", else null.
const char* MatchKeyword(const char* line, const char* keyword) {
  size_t n = strlen(keyword);
  if (strncmp(line, keyword, n) != 0) return nullptr;
  const char* p = SkipBlanks(line + n);
  // Asking for the bracket keeps a short keyword from matching a longer one: for "SendLine(" the
  // keyword "Send" is followed by "L" and fails. Upper and lower case must agree.
  return *p == '(' ? p + 1 : nullptr;
}

bool HasFolder(const std::string& name) { return name.find_first_of("\\:") != std::string::npos; }

bool EndsWithQvm(const std::string& name) {
  return name.size() >= 4 && _stricmp(name.c_str() + name.size() - 4, ".qvm") == 0;
}

struct THeaderLine {
  std::string title, file;
};

// "MACRO ( "title" , "file" ) ;": 0 or the error.
int ReadHeaderLine(const char* p, THeaderLine& header) {
  if (_strnicmp(p, "MACRO", 5) != 0) return 14;
  p = SkipBlanks(p + 5);
  if (*p != '(') return 2;
  // Reads one quoted field and moves p past it. Carets and doubled quotes have no special meaning
  // here, unlike in ReadString, and a field over its limit also answers 4.
  auto quoted = [&](std::string& out, size_t limit) {
    p = SkipBlanks(p);
    if (*p != '"') return 4;
    const char* end = strchr(p + 1, '"');
    if (!end) return 4;
    out.assign(p + 1, end);
    if (out.size() > limit) return 4;
    p = end + 1;
    return 0;
  };
  ++p;
  if (int error = quoted(header.title, MacroTitleMax)) return error;
  p = SkipBlanks(p);
  if (*p != ',') return 7;
  ++p;
  if (int error = quoted(header.file, MAX_PATH)) return error;
  p = SkipBlanks(p);
  if (*p != ')') return 3;
  p = SkipBlanks(p + 1);
  // The semicolon may be left out, but nothing except blanks may follow the bracket or the
  // semicolon.
  if (*p == ';') p = SkipBlanks(p + 1);
  return *p ? 5 : 0;
}

// A quoted name runs to its closing quote; an unquoted one to the end of
// the first ".qvm", or it is the whole text. True when it was quoted.
bool SplitName(const std::string& text, std::string& name, std::string& rest) {
  if (!text.empty() && text[0] == '"') {
    size_t close = text.find('"', 1);
    // Without a closing quote the name runs to the end of the text and the rest is empty.
    if (close == std::string::npos) close = text.size();
    name = text.substr(1, close - 1);
    rest = close < text.size() ? text.substr(close + 1) : std::string();
    return true;
  }
  // For C:\m\a.qvm 1 2 the name is C:\m\a.qvm and the rest is " 1 2", still with its leading
  // blank.
  size_t dot = text.find(".qvm");
  size_t end = dot == std::string::npos ? text.size() : dot + 4;
  name = text.substr(0, end);
  rest = text.substr(end);
  return false;
}

}  // namespace

QvMacroFile MacroFileHeader(int version, int codeSize, int titleLength) {
  QvMacroFile header;
  memcpy(header.magic, "MAC", 3);
  header.kind = 3;
  memcpy(header.product, "Tellarc", 8);
  // The version and both lengths are stored in 16 bits, so callers must keep them within 65535.
  header.version = (WORD)version;
  header.codeSize = (WORD)codeSize;
  header.titleLength = (WORD)titleLength;
  return header;
}

// Returns the first entry with the code. Keywords that share a code, such as LogFile and
// LogOutput, have equal patterns, so it does not matter which one the decoder gets. The entries
// without a keyword are found here too, although the compiler passes over them.
const TMacroCommand* FindMacroCommand(int code) {
  for (const TMacroCommand& command : Commands)
    if (command.code == code) return &command;
  return nullptr;
}

int DecodeMacroStep(const std::vector<unsigned char>& code, size_t at, TMacroStep& step) {
  step = TMacroStep();
  auto word = [&](size_t& p, int& out) {
    if (p + 2 > code.size()) return false;
    // The cast to short brings back the sign of negative arguments.
    out = (short)(code[p] | (code[p + 1] << 8));
    p += 2;
    return true;
  };
  size_t p = at;
  if (!word(p, step.code)) return MacroStepBad;
  // Undoes that sign for the command code, which is compared as an unsigned 16-bit value.
  step.code &= 0xFFFF;
  // The zero word is what the "END;" line appends.
  if (step.code == 0) {
    step.next = p;
    return MacroStepEnd;
  }
  const TMacroCommand* command = FindMacroCommand(step.code);
  if (!command) return MacroStepBad;
  // Numbers and texts are counted apart: the pattern "ds" fills numbers[0] and texts[0], "sS"
  // fills texts[0] and texts[1].
  int numbers = 0, texts = 0;
  for (const char* kind = command->args; *kind; ++kind) {
    if (*kind == 'd' || *kind == 'D') {
      if (!word(p, step.numbers[numbers++])) return MacroStepBad;
    } else {
      // The search stays within the code, so a text without its ending zero makes the step bad
      // instead of running past the end.
      const void* zero = p < code.size() ? memchr(&code[p], 0, code.size() - p) : nullptr;
      if (!zero) return MacroStepBad;
      size_t end = (const unsigned char*)zero - code.data();
      step.texts[texts++].assign((const char*)&code[p], end - p);
      p = end + 1;
    }
  }
  // Where the following step starts; the caller passes it as the next position. A bad step leaves
  // it at its default.
  step.next = p;
  return MacroStepOk;
}

const char* MacroCompileErrorText(int code) { return code >= 1 && code <= 14 ? ErrorTexts[code] : nullptr; }

TMacroCompileResult CompileMacros(const std::vector<std::string>& lines, const std::string& macroDir,
                                  const TMacroWriter& write) {
  TMacroCompileResult result;
  bool inside = false, lastWasCommand = false;
  THeaderLine header;
  std::vector<unsigned char> code;
  int version = MacroVersionPlain;
  // Ends the whole run at the first error. Macros finished before it have been written already,
  // and result.written still counts them.
  auto fail = [&](int error, int line) {
    result.error = error;
    result.line = line;
    return result;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = (int)i + 1;
    const char* p = SkipBlanks(lines[i].c_str());
    if (!*p || *p == '!') continue;
    if (!inside) {
      header = THeaderLine();
      if (int error = ReadHeaderLine(p, header)) return fail(error, number);
      // A file name that holds a backslash or a colon is taken as it stands; a bare name goes into
      // the macro folder.
      if (!HasFolder(header.file) && !macroDir.empty()) {
        std::string folder = macroDir;
        if (folder.back() != '\\') folder += '\\';
        header.file = folder + header.file;
      }
      code.clear();
      version = MacroVersionPlain;
      inside = true;
      lastWasCommand = false;
      continue;
    }
    // Tested before each command and before "END;" as well, so a macro that gets written holds at
    // most MacroCodeLimit bytes and the closing zero word.
    if (code.size() > MacroCodeLimit) return fail(9, number);
    if (*p == '@') return fail(12, number);
    if (strncmp(p, "END", 3) == 0 && *SkipBlanks(p + 3) == ';') {
      if (!RestIsEmpty(SkipBlanks(p + 3) + 1)) return fail(1, number);
      PutWord(code, 0);
      std::string path = header.file;
      if (!EndsWithQvm(path)) path += ".qvm";
      // A writer that fails ends the run with -1, for which MacroCompileErrorText has no text.
      if (!write(path, header.title, version, code)) return fail(-1, number);
      ++result.written;
      inside = false;
      lastWasCommand = false;
      continue;
    }
    const TMacroCommand* found = nullptr;
    const char* args = nullptr;
    for (const TMacroCommand& command : Commands) {
      if (!command.keyword || command.keyword[0] != *p) continue;
      if ((args = MatchKeyword(p, command.keyword))) {
        found = &command;
        break;
      }
    }
    if (!found) {
      // No command matched, so a line starting with "M" is taken for the header of the next macro,
      // and the "END;" of this one is reported as missing.
      if (*p == 'M') return fail(13, number);
      for (const char* old : OlderKeywords)
        if (strncmp(p, old, strlen(old)) == 0) return fail(11, number);
      return fail(1, number);
    }
    PutWord(code, found->code);
    if (int error = ReadArguments(args, found->args, code)) return fail(error, number);
    // The two clock commands, Time and Date, raise the version of this macro alone; the next
    // header sets it back.
    if (found->code == 4172 || found->code == 4173) version = MacroVersionClock;
    lastWasCommand = true;
  }
  // The lines ran out inside a macro. A header with no command after it ends without an error, and
  // nothing is written for it.
  if (inside && lastWasCommand) return fail(13, (int)lines.size());
  return result;
}

int WriteMacroFile(const std::string& path, const std::string& title, int version,
                   const std::vector<unsigned char>& code) {
  QvMacroFile header = MacroFileHeader(version, (int)code.size(), (int)title.size());
  std::string fresh = path + ".new";
  FILE* file = fopen(fresh.c_str(), "wb");
  if (!file) return 0;
  // Empty parts are skipped because fwrite answers 0 for a size of 0, which would look like a
  // failure.
  bool ok = fwrite(&header, sizeof header, 1, file) == 1 &&
            (title.empty() || fwrite(title.data(), title.size(), 1, file) == 1) &&
            (code.empty() || fwrite(code.data(), code.size(), 1, file) == 1);
  // fclose stands first so that the file is closed even after a failed write.
  ok = fclose(file) == 0 && ok;
  // The old macro is replaced once the new file is complete; after any failure the new file is
  // deleted and the old one stays.
  if (ok) ok = MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileA(fresh.c_str());
  return ok ? 1 : 0;
}

int LoadMacroFile(const char* path, TLoadedMacro& macro) {
  macro = TLoadedMacro();
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) return MacroLoadFailed;
  QvMacroFile header;
  int result = MacroLoadFailed;
  if (fread(&header, sizeof header, 1, file) == 1 && memcmp(&header, HeaderTemplate, sizeof HeaderTemplate) == 0) {
    // Set before the version is judged, so the caller can see it even when the file is refused as
    // too old or too new.
    macro.version = header.version;
    if (header.version < MacroVersionOldest) {
      result = MacroLoadOldVersion;
    } else if (header.version > MacroVersionClock) {
      result = MacroLoadNewVersion;
    } else {
      macro.title.resize(header.titleLength);
      macro.code.resize(header.codeSize);
      // A file shorter than its header promises fails in one of these reads. Empty parts are
      // skipped, as in WriteMacroFile.
      if ((!header.titleLength || fread(&macro.title[0], header.titleLength, 1, file) == 1) &&
          (!header.codeSize || fread(macro.code.data(), header.codeSize, 1, file) == 1))
        result = MacroLoadOk;
    }
  }
  fclose(file);
  // The code of a refused file is dropped, but a title that was read may remain in macro.
  if (result != MacroLoadOk) macro.code.clear();
  return result;
}

std::string ReadMacroTitle(const char* path) {
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) return "Macro";
  QvMacroFile header;
  std::string title = "Macro";
  if (fread(&header, sizeof header, 1, file) == 1 && memcmp(&header, HeaderTemplate, sizeof HeaderTemplate) == 0) {
    // Takes the title without judging the version, at most 63 characters of it. An empty title is
    // returned empty; "Macro" stands for a file that could not be read.
    std::string text(header.titleLength < 63 ? header.titleLength : 63, '\0');
    if (text.empty() || fread(&text[0], text.size(), 1, file) == 1) title = text;
  }
  fclose(file);
  return title;
}

bool CompleteMacroName(const char* text, const std::string& folder, std::string& out) {
  std::string name, rest;
  const bool quoted = SplitName(text ? text : "", name, rest);
  // A quoted name is taken as complete; an unquoted one gets a full path, from the given folder or
  // else the program's own.
  if (!quoted) {
    std::string base = folder;
    if (base.empty()) {
      char program[MAX_PATH] = "";
      GetModuleFileNameA(nullptr, program, sizeof program);
      if (char* slash = strrchr(program, '\\')) slash[1] = 0;
      base = program;
    }
    if (!base.empty() && base.back() != '\\') base += '\\';
    std::string joined = name;
    bool absolute = name.size() >= 2 && (name[1] == ':' || (name[0] == '\\' && name[1] == '\\'));
    if (!absolute) joined = !name.empty() && name[0] == '\\' ? base.substr(0, 2) + name : base + name;
    char full[MAX_PATH * 2] = "";
    DWORD n = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
    // A result of the buffer's size or more means that the path did not fit.
    if (n == 0 || n >= sizeof full) return false;
    name = full;
  }
  // A name with a blank gets quotes so that SplitMacroCommand can tell it from the parameters; a
  // quoted name without blanks loses them.
  std::string completed = name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
  completed += rest;
  if (completed.size() >= MacroCommandTextMax) return false;
  out = completed;
  return true;
}

void SplitMacroCommand(const std::string& text, std::string& file, std::string& params) {
  std::string rest;
  SplitName(text, file, rest);
  // The blank after the name separates; the parameters follow it.
  if (!rest.empty() && Blank(rest[0])) rest.erase(0, 1);
  // Parameters beyond MacroParamsMax characters are cut off without notice.
  params = rest.substr(0, MacroParamsMax);
}

bool MacroParameter(const std::string& params, int n, std::string& out) {
  if (n < 1) return false;
  size_t start = 0;
  // Each single blank separates, so two in a row enclose an empty parameter: in "a  b" number 2 is
  // empty and number 3 is "b".
  for (int blank = 1; blank < n; ++blank) {
    size_t at = params.find(' ', start);
    if (at == std::string::npos) return false;
    start = at + 1;
  }
  // Nothing stands after the last blank, so "a " has no parameter 2, and an empty text has no
  // parameter 1.
  if (start >= params.size()) return false;
  size_t end = params.find(' ', start);
  out = params.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}
