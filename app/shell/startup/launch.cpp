// Launch tools: the table and the "Share with" popup built from the Launch
// key, the dirty mark the button bar reads, and starting a tool with the
// active channel's shared channel file.
#include "launch.h"

#include <stdio.h>
#include <string.h>

#include "automationevents.h"
#include "install.h"
#include "iowin.h"
#include "quiskwin.h"
#include "regset.h"
#include "regutil.h"
#include "statwin.h"
#include "tools.h"

namespace {

// Holds a table of up to ten launch tools, builds the share popup along with it, and starts a tool
// on the active channel's shared file. BuildLaunchMenu empties the table, walks the subkeys of the
// Launch key and gives each accepted one the next slot, which also sets its menu number and
// command id. RunLaunchTool takes the command from the slot, has the shared file created,
// completes the line and starts the process. The getters return pointers into the slots, which end
// when FreeLaunchTools or a new build clears the table.
struct TLaunchSlot {
  std::string command, name;
  bool used = false;
};
TLaunchSlot LaunchSlots[QV_MAX_LAUNCH_TOOLS];

std::string LaunchKey() { return std::string(QV_PRODUCT_KEY) + "\\Launch"; }

// The name in a menu text "&%d %s": what follows the first blank run.
std::string NameOfMenuText(const std::string& text) {
  // "&1 Plot tool" has its blank at 2 and its name from 3 on, "Plot tool". A text without a blank
  // comes back whole, and one with nothing after the blanks gives an empty name.
  size_t blank = text.find(' ');
  if (blank == std::string::npos) return text;
  size_t name = text.find_first_not_of(' ', blank);
  return name == std::string::npos ? std::string() : text.substr(name);
}

}  // namespace

bool PrepareLaunchCommand(const std::string& value, std::string& command) {
  command = value;
  bool hadOne = false;
  for (size_t i = 0; i + 1 < command.size(); ++i) {
    if (command[i] != '%') continue;
    if (command[i + 1] == '1' && !hadOne) {
      command[i + 1] = 's';
      hadOne = true;
      ++i;
      continue;
    }
    // A second "%1" ends here too. The command may be half changed by then, so use it only when
    // the result is true.
    return false;
  }
  if (!hadOne) command += " \"%s\"";
  if (!command.empty() && command[0] == '"') {
    size_t close = command.find('"', 1);
    // For a value of "a.exe" in quotes and then %1, the closing quote is at 6, so 5 characters
    // from 1 on remain: a.exe. The "%s" behind the quote is dropped.
    command = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return true;
}

std::string LaunchCommandLine(const std::string& prepared, const std::string& sharedFile) {
  std::string line = QuoteToolProgram(prepared);
  size_t at = line.find("%s");
  // A plain replacement, not a format call, so a "%" in the file's path stays as it is. A command
  // without "%s" gets the file through -channel alone.
  if (at != std::string::npos) line.replace(at, 2, sharedFile);
  return line + " -channel \"" + sharedFile + "\"";
}

const char* GetLaunchToolCommand(int index) {
  if (index < 0 || index >= QV_MAX_LAUNCH_TOOLS || !LaunchSlots[index].used) return nullptr;
  return LaunchSlots[index].command.c_str();
}

const char* GetLaunchToolName(int index) {
  if (index < 0 || index >= QV_MAX_LAUNCH_TOOLS || !LaunchSlots[index].used) return nullptr;
  return LaunchSlots[index].name.c_str();
}

void TQuiskWin::FreeLaunchTools() {
  for (TLaunchSlot& slot : LaunchSlots) slot = TLaunchSlot();
}

void TQuiskWin::BuildLaunchMenu() {
  FreeLaunchTools();
  HMENU bar = FrameMenu();
  HMENU channelMenu = bar ? GetSubMenu(bar, MenuOffset() + 0) : nullptr;
  sharePopup = channelMenu ? GetSubMenu(channelMenu, *PluginMenuCounter(1, 2)) : nullptr;
  // With a menu level missing there is no popup, and the table stays empty.
  if (!sharePopup) return;
  // Item 0 goes each time as the rest move up; the break ends the loop if a delete fails.
  while (GetMenuItemCount(sharePopup) > 0)
    if (!DeleteMenu(sharePopup, 0, MF_BYPOSITION)) break;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, LaunchKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  int slot = 0;
  // index counts subkeys and slot counts accepted tools. If subkey 1 is refused, subkey 2 takes
  // slot 1, shown as "&2" with id 1353.
  for (DWORD index = 0; slot < QV_MAX_LAUNCH_TOOLS; ++index) {
    char name[2048];
    // Set anew on each pass, because RegEnumKeyExA overwrites it with the length of the name.
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    char value[261] = "";
    if (!RegReadValue(HKEY_CURRENT_USER, (LaunchKey() + "\\" + name).c_str(), nullptr, value, 260)) continue;
    std::string command;
    if (!PrepareLaunchCommand(value, command)) continue;
    LaunchSlots[slot].command = command;
    LaunchSlots[slot].name = name;
    LaunchSlots[slot].used = true;
    char text[2100];
    _snprintf(text, sizeof text, "&%d %s", slot + 1, name);
    // _snprintf adds no null when the text fills the buffer.
    text[sizeof text - 1] = 0;
    AppendMenuA(sharePopup, MF_STRING, QV_LAUNCH_FIRST_ID + slot, text);
    ++slot;
  }
  RegCloseKey(key);
}

// Reading the mark also resets it, so a set mark is reported once. A missing value or one that
// isn't a DWORD counts as 0.
int TQuiskWin::TakeLaunchDirtyFlag() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, LaunchKey().c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
    return 0;
  DWORD dirty = 0, size = sizeof dirty, type = 0;
  if (RegQueryValueExA(key, "Dirty", nullptr, &type, (BYTE*)&dirty, &size) != ERROR_SUCCESS || type != REG_DWORD)
    dirty = 0;
  DWORD zero = 0;
  RegSetValueExA(key, "Dirty", 0, REG_DWORD, (const BYTE*)&zero, sizeof zero);
  RegCloseKey(key);
  return dirty ? 1 : 0;
}

int TQuiskWin::RunLaunchTool(int index) {
  const char* prepared = GetLaunchToolCommand(index);
  TIOWin* win = GetChannel(0);
  if (!prepared || !win) return 0;
  char text[2100] = "";
  if (sharePopup) GetMenuStringA(sharePopup, QV_LAUNCH_FIRST_ID + index, text, sizeof text, MF_BYCOMMAND);
  // The name serves the failure prompts alone; it is empty if the popup or its item is gone.
  const std::string name = NameOfMenuText(text);
  auto fail = [&](const char* format) {
    char prompt[2400];
    _snprintf(prompt, sizeof prompt, format, name.c_str());
    prompt[sizeof prompt - 1] = 0;
    if (statusBar) statusBar->TimePrompt(prompt, 0);
    return 0;
  };
  char shared[MAX_PATH] = "";
  if (!CreateSharedChannelFile(win, shared)) return fail("Could not create channel file to run tool '%s'");
  std::string line = LaunchCommandLine(prepared, shared);
  // CreateProcessA takes a writable command line, so the text gets a buffer of its own.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                                nullptr, &startup, &process);
  if (!started) return fail("Could not run tool '%s'");
  // Nothing waits for the tool; closing the handles doesn't end it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return started;
}

int TQuiskWin::CanShareChannel() {
  TIOWin* win = GetChannel(0);
  // An empty popup counts as no tool to share with.
  if (IsAutomationOff() || !win || !sharePopup || GetMenuItemCount(sharePopup) <= 0) return 0;
  return win->HasFreeAutomationSlot() && win->Locks().users <= 0 ? 1 : 0;
}
