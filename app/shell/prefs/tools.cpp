// The tools menu: the tool records, the menu's entries, running a tool and
// the first-start list.
#include "tools.h"

#include <shellapi.h>
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include "apprec.h"
#include "dirpages.h"
#include "macrorunner.h"
#include "quiskwin.h"
#include "statwin.h"

namespace {

// A text field of the record, cut at its size when it holds no NUL.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// A text that fills its field is kept whole, without a NUL.
void PutField(char* field, size_t size, const std::string& text) {
  // With an 8-byte field, a 10-character text is cut to 8 bytes and gets no NUL, while a
  // 3-character text gets its NUL at index 3; FieldText reads both forms back.
  size_t n = text.size() < size ? text.size() : size;
  memcpy(field, text.data(), n);
  if (n < size) field[n] = 0;
}

// Tries the path as given and then with ".exe" added, so a command typed without its extension
// still matches. A directory does not count, which lets SplitToolCommand go on to a shorter head.
bool NamesFile(const std::string& path) {
  for (const std::string& name : {path, path + ".exe"}) {
    DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  return false;
}

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool ReadToolEntry(unsigned index, TToolEntry& entry) {
  ToolsMenu record;
  if (!ToolsMenu::Has(index) || !record.Load(index)) return false;
  // A flag is set only by a stored 1; any other number reads as off. On a false return above, the
  // caller's entry is left untouched.
  entry.separator = record.numbers[0] == 1;
  entry.switchTo = record.numbers[1] == 1;
  entry.byClass = record.numbers[2] == 1;
  entry.menuText = FieldText(record.menuText, sizeof record.menuText);
  entry.command = FieldText(record.command, sizeof record.command);
  entry.directory = FieldText(record.extraText, sizeof record.extraText);
  entry.hint = FieldText(record.prompt, sizeof record.prompt);
  entry.window = FieldText(record.title, sizeof record.title);
  return true;
}

std::vector<TToolEntry> ReadToolEntries() {
  std::vector<TToolEntry> tools;
  TToolEntry entry;
  while (tools.size() < QV_MAX_TOOLS && ReadToolEntry((unsigned)tools.size(), entry)) tools.push_back(entry);
  return tools;
}

int SaveToolEntries(const std::vector<TToolEntry>& tools) {
  int ok = 1;
  unsigned n = 0;
  // The counter outlives the loop because it then marks the first record to delete: after saving 3
  // tools, deletion starts at record 3. Without that, a shortened list would keep its old tail.
  for (; n < tools.size() && n < QV_MAX_TOOLS; ++n) {
    const TToolEntry& entry = tools[n];
    ToolsMenu record;
    record.SetDefaults();
    record.numbers[0] = entry.separator ? 1 : 0;
    record.numbers[1] = entry.switchTo ? 1 : 0;
    record.numbers[2] = entry.byClass ? 1 : 0;
    PutField(record.menuText, sizeof record.menuText, entry.menuText);
    PutField(record.command, sizeof record.command, entry.command);
    PutField(record.extraText, sizeof record.extraText, entry.directory);
    PutField(record.prompt, sizeof record.prompt, entry.hint);
    PutField(record.title, sizeof record.title, entry.window);
    // A failed write lowers the result but does not stop the loop, so the later tools are still
    // stored.
    if (!record.Save(n)) ok = 0;
  }
  while (ToolsMenu::Has(n)) ToolsMenu::Delete(n++);
  return ok;
}

int IsHttpUrl(const char* text) {
  return text && (!strncmp(text, "http://", 7) || !strncmp(text, "https://", 8)) ? 1 : 0;
}

std::string ToolMenuText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      out += '\t';
      // Skips the character after the backslash, so "Calc\tF5" becomes "Calc", a tab and "F5". A
      // backslash at the very end still gives a tab, and the loop then ends.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ToolDisplayName(const std::string& menuText) {
  std::string name = menuText;
  for (size_t i = 0; i < name.size(); ++i) {
    // "D&OS Session" becomes "DOS Session". In "R&&D &Lab" the pair is stepped over as one, and
    // only the '&' before "Lab" goes.
    if (name[i] != '&') continue;
    if (i + 1 < name.size() && name[i + 1] == '&') {
      ++i;
      continue;
    }
    name.erase(i, 1);
    break;
  }
  return name;
}

bool IsToolMacro(const std::string& command) {
  if (!command.empty() && command[0] == '%') return true;
  size_t dot = command.find('.');
  // The whole rest from the first dot must match, in exact case: "login.qvm" is a macro, but
  // "login.v2.qvm" and "login.qvm x" are not unless they begin with '%'.
  return dot != std::string::npos && command.compare(dot, std::string::npos, ".qvm") == 0;
}

void SplitToolCommand(const std::string& command, std::string& program, std::string& parameters) {
  program.clear();
  parameters.clear();
  if (!command.empty() && command[0] == '"') {
    size_t close = command.find('"', 1);
    // The program starts at index 1, so its length is one less than the closing quote's index.
    // With no closing quote, everything after the first quote is the program and the parameters
    // stay empty.
    program = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos) parameters = TrimBlanks(command.substr(close + 1));
    return;
  }
  // An unquoted path with blanks: the longest head that names a file.
  for (size_t end = command.size(); end != std::string::npos && end > 0; end = command.rfind(' ', end - 1)) {
    // For "C:\Program Files\x.exe /a" the whole text is tried first, then "C:\Program
    // Files\x.exe"; if that file exists, "/a" is left as the parameters.
    std::string head = TrimBlanks(command.substr(0, end));
    // A head without a blank gains nothing from a disk check, as the split below cuts there
    // anyway.
    if (head.find(' ') == std::string::npos) break;
    if (NamesFile(head)) {
      program = head;
      parameters = TrimBlanks(command.substr(end));
      return;
    }
  }
  const char* text = command.c_str();
  const char* args = PathGetArgsA(text);
  // PathGetArgsA returns a pointer into the same text, at its terminating NUL when there are no
  // arguments, so the difference is the offset at which to cut.
  size_t at = args ? (size_t)(args - text) : command.size();
  program = TrimBlanks(command.substr(0, at));
  parameters = TrimBlanks(command.substr(at));
}

std::string QuoteToolProgram(const std::string& command) {
  if (command.empty() || command[0] == '"') return command;
  std::string program, parameters;
  SplitToolCommand(command, program, parameters);
  // The result depends on the disk: a blank can be in the program only if SplitToolCommand found
  // such a file. Otherwise the command comes back unchanged.
  if (program.find(' ') == std::string::npos) return command;
  return "\"" + program + "\"" + (parameters.empty() ? "" : " " + parameters);
}

// ------------------------------------------------------------------ frame

void TQuiskWin::BuildToolsMenu() {
  HMENU bar = FrameMenu();
  HMENU tools = bar ? GetSubMenu(bar, MenuOffset() + 6) : nullptr;
  if (!tools) return;
  // Only the tools of the last build go: plug-in items after them stay.
  const int first = *PluginMenuCounter(7, 1);
  // A reference, so the new end is kept in the counter for the next build. An end below the start
  // is replaced by the menu's item count, and everything from the start on is then removed.
  int& end = *PluginMenuCounter(7, 2);
  if (end < first) end = GetMenuItemCount(tools);
  while (end > first && DeleteMenu(tools, (UINT)first, MF_BYPOSITION)) --end;
  std::vector<TToolEntry> entries = ReadToolEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // The id carries the record index, and separators count too: record 0 gets 464 and record 2
    // gets 466.
    const UINT id = QV_TOOL_FIRST_ID + (UINT)i;
    if (entries[i].separator)
      InsertMenuA(tools, first + (UINT)i, MF_BYPOSITION | MF_SEPARATOR, id, nullptr);
    else
      InsertMenuA(tools, first + (UINT)i, MF_BYPOSITION | MF_STRING, id, ToolMenuText(entries[i].menuText).c_str());
  }
  // Inserting by position pushed the items that followed further down. With a start of 5 and 3
  // tools the end is 8, and the next build leaves position 8 and beyond alone.
  end = first + (int)entries.size();
}

int TQuiskWin::RunToolEntry(int index) {
  TToolEntry entry;
  if (index < 0 || !ReadToolEntry((unsigned)index, entry)) return 0;
  // A window that is already running is restored or brought forward, and nothing is started. If
  // none is found, the tool starts as usual.
  if (entry.switchTo && !entry.window.empty()) {
    HWND running = entry.byClass ? FindWindowA(entry.window.c_str(), nullptr) : FindWindowA(nullptr, entry.window.c_str());
    if (running) {
      if (::IsIconic(running))
        ::ShowWindow(running, SW_RESTORE);
      else
        SetForegroundWindow(running);
      return 1;
    }
  }
  std::string name = ToolDisplayName(entry.menuText);
  return RunTool(entry.command.c_str(), entry.directory.c_str(), name.c_str());
}

int TQuiskWin::RunTool(const char* command, const char* directory, const char* displayName) {
  if (!command || !*command) return 0;
  // The order of the tests matters: an address whose first dot begins ".qvm" would otherwise be
  // taken for a macro.
  if (IsHttpUrl(command)) return ShellOpen(command);
  std::string text = command;
  // The leading '%' only marks a macro and is dropped here; a command recognised by its ".qvm"
  // ending is passed whole.
  if (IsToolMacro(text)) return parts.macros->RunMacro(text.c_str() + (text[0] == '%' ? 1 : 0));
  if (text[0] == '@') {
    SendToActiveChannel(command, 9, 1);
    return 1;
  }
  std::string program, parameters;
  SplitToolCommand(text, program, parameters);
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  // No box of the shell's own: a failure shows only the status prompt.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_FLAG_DDEWAIT;
  info.hwnd = hWnd;
  info.lpVerb = "open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = directory && *directory ? directory : nullptr;
  info.nShow = SW_SHOWNORMAL;
  BOOL started = ShellExecuteExA(&info);
  // Read at once, before another system call can replace the error code.
  const DWORD error = started ? 0 : GetLastError();
  INT_PTR result = (INT_PTR)info.hInstApp;
  if (started && result > 32) return (int)result;
  if (displayName && *displayName && statusBar) {
    // The prompt says why, as the system puts it: the program is not
    // there, access is denied and the like.
    char why[256] = "";
    // The call's own error comes first, then a shell code from 1 to 32, then "file not found". A
    // result of 5 without an error, for example, is reported as access denied.
    DWORD code = error ? error : (result > 0 && result <= 32 ? (DWORD)result : ERROR_FILE_NOT_FOUND);
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, why,
                        sizeof why, nullptr))
      _snprintf(why, sizeof why, "error %lu", (unsigned long)code);
    // _snprintf writes no NUL when the text fills the buffer, so the last byte is set by hand.
    why[sizeof why - 1] = 0;
    // System messages end in a line break, which would spoil a one-line prompt. The test against
    // the start keeps an empty text from being read before its first byte.
    for (char* end = why + strlen(why); end > why && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ');) *--end = 0;
    char prompt[600];
    _snprintf(prompt, sizeof prompt, "Could not run tool '%s' (%s): %s", displayName, program.c_str(), why);
    prompt[sizeof prompt - 1] = 0;
    statusBar->TimePrompt(prompt, 0);
  }
  return 0;
}

int TQuiskWin::ShellOpen(const char* file) {
  if (!file || !*file) return 0;
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.hwnd = hWnd;
  info.lpVerb = "open";
  info.lpFile = file;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&info);
  // The shell reports success as a value above 32. Unlike RunTool, a failure here shows no prompt
  // and is told only by the 0.
  return (INT_PTR)info.hInstApp > 32 ? 1 : 0;
}

void TQuiskWin::WriteDefaultTools() {
  OSVERSIONINFOA version = {};
  // GetVersionExA needs the structure's size filled in before the call.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  const bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  std::vector<TToolEntry> tools(3);
  tools[0].separator = 1;
  tools[1].menuText = "D&OS Session";
  tools[1].hint = "Activate DOS box";
  tools[2].menuText = "C&alculator";
  tools[2].command = "calc.exe";
  tools[2].hint = "Activate Calculator";
  if (nt) {
    tools[1].command = "cmd.exe";
  } else {
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    tools[1].command = std::string(windows) + "\\dosprmpt.pif";
    // On this branch, running the tool again makes RunToolEntry look for a window of the class set
    // below before it starts another.
    tools[1].switchTo = tools[1].byClass = 1;
    tools[1].window = "tty";
    tools[2].window = "Calculator";
    tools[2].byClass = 1;
  }
  // Replaces the stored list: records 0 to 2 are overwritten and those that follow are deleted up
  // to the first gap.
  SaveToolEntries(tools);
}

void TQuiskWin::AddToolsPage(TPageSheet* sheet, int position, int* changed) {
  if (sheet) sheet->AddPage(CreateToolsPage(this, position, changed), "Menu", "Change items in Tools menu");
}
