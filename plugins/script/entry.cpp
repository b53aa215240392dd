// The script plug-in's side of the plug-in interface: the handlers behind
// the kit's 19 entry points, the table of channel interpreters and the two
// "Script check" menu items.
#include <windows.h>

#include <string.h>

#include "channel.h"
#include "checker.h"
#include "helpcall.h"
#include "keywords.h"
#include "plkit.h"

namespace {

// QvGetPluginInfo repeats this name inside its help string, so the two have to change together.
const char kHelpFile[] = "qvscript.hlp";

HWND MainWindow = nullptr;
// Filled by QvInitPlugin. An id of 0 means the host had no free value, and then no menu item is
// made for it.
DWORD CheckCommands[2] = {0, 0};
// Set by QVN_ACTVCMD and cleared when another kind of window, or none, becomes active, so it is
// null unless a command file window was the last one activated.
void* ActiveCommandWindow = nullptr;
int ActiveCommandChannel = 0;
bool HelpOpened = false;

// Channel numbers start at 1 and the array at 0: channel 3 lives in element 2. A null element is a
// channel without an interpreter.
TChannel** ScriptChannelTable = nullptr;
int ScriptChannelCount = 0;

// The trailing () zeroes the new array, which the null test in QVN_CHNLNEW relies on. A count of
// zero or less leaves no table, and every lookup then ends in NoSlot.
void AllocChannelTable(int count) {
  delete[] ScriptChannelTable;
  ScriptChannelCount = count > 0 ? count : 0;
  ScriptChannelTable = ScriptChannelCount ? new TChannel*[ScriptChannelCount]() : nullptr;
}

// Releases the array alone; the TChannel objects are deleted one by one in QVN_CHNLCLOSE.
void FreeChannelTable() {
  delete[] ScriptChannelTable;
  ScriptChannelTable = nullptr;
  ScriptChannelCount = 0;
}

// The host's channel numbers are checked: one outside the table has no
// interpreter.
TChannel*& NoSlot() {
  // The shared dummy is reset on each call, so a value written through an earlier reference is
  // never read back as a channel.
  static TChannel* none;
  none = nullptr;
  return none;
}

// Returns a reference so that callers can both read and replace the entry. With 10 channels,
// numbers 1 to 10 reach the table, while 0 and 11 get the dummy.
TChannel*& ScriptChannelSlot(int channel) {
  if (!ScriptChannelTable || channel < 1 || channel > ScriptChannelCount) return NoSlot();
  return ScriptChannelTable[channel - 1];
}

// The channel object a script record names, when the table knows it.
TChannel* ChannelOf(QvScriptContext* context) {
  if (!context || !context->value) return nullptr;
  // The pointer is only compared with the table's entries and not followed, so a record that still
  // names a deleted object yields null instead of a bad access.
  TChannel* channel = (TChannel*)context->value;
  for (int i = 0; i < ScriptChannelCount; ++i)
    if (ScriptChannelTable[i] == channel) return channel;
  return nullptr;
}

// The findings of a check, in the message window under one title; the
// first of a run starts a new list there.
class MessageWindowReport : public CheckReport {
 public:
  explicit MessageWindowReport(void* window) : target(window) {}
  void Finding(int kind, unsigned line, const std::string& text, const char* lineText) override {
    // The first finding is sent as kind + 5 and later ones as kind + 6; that difference of one is
    // what separates starting a list from adding to it.
    QvUserMsg message = {24, (DWORD)kind + (first ? 1 : 2) + 4, line, "Syntax check", text.c_str(), lineText};
    first = false;
    QvAddUserMsg(target, &message);
  }

 private:
  void* target;
  bool first = true;
};

// Reads the window line by line through the lambda, which answers false when the host has no line
// at that index. Findings go to the report while the run is under way.
void CheckActiveCommandFile() {
  // The first finding opens the message window, and its activation makes
  // the command file inactive: the run keeps the window it began with.
  void* window = ActiveCommandWindow;
  MessageWindowReport report(window);
  ScriptChecker checker(&report, ScriptChannelCount);
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  checker.Run([window](int index, std::string& line) {
    char buffer[2000] = "";
    if (!QvGetLine(window, index, buffer)) return false;
    // Guarantees a terminator before the buffer becomes a string, even if the host filled it
    // completely.
    buffer[sizeof buffer - 1] = 0;
    line = buffer;
    return true;
  });
  SetCursor(cursor);
}

// HelpOpened is set only after a successful call, because QvDonePlugin uses it to decide whether
// help has to be told to quit.
bool Help(DWORD context) {
  if (!CallPxHelp(MainWindow, kHelpFile, HELP_CONTEXT, context)) return false;
  HelpOpened = true;
  return true;
}

}  // namespace

TChannel* FindScriptChannel(int channel) { return ScriptChannelSlot(channel); }

HWND ScriptMainWindow() { return MainWindow; }

int QvGetPluginInfo(PLInfo* info, const char* host) {
  // Comparing eight bytes takes in the terminator after the seven letters, so a longer host name
  // with the same beginning is refused. The size is tested first because the fields below are
  // written into the caller's record.
  if (!info || info->size < 32 || !host || memcmp(host, "Tellarc", 8)) return 0;
  info->size = 32;
  info->name = "Script plug-in";
  info->apiVersion = 0x500;
  info->version = 0x200;
  info->flags = 2;
  info->zero = 0;
  info->copyright = "";
  info->help = "External Script=qvscript.hlp";
  return 1;
}

// Both menu items are built from one record: the second keeps the size, state mask and prompt of
// the first and changes only id, target, position and text.
int QvInitPlugin(HINSTANCE, HWND mainWindow, DWORD) {
  MainWindow = mainWindow;
  QvPluginMenu menu;
  memset(&menu, 0, sizeof menu);
  menu.size = 44;
  menu.id = CheckCommands[0] = (DWORD)QvGetFreeValue(2);
  menu.target = 7;
  menu.position = 2;
  menu.stateMask = 0x100B7;
  menu.text = "&Script check";
  menu.prompt = "Check the syntax of the script in the active command file window";
  if (menu.id) QvNewMenu(&menu);
  menu.id = CheckCommands[1] = (DWORD)QvGetFreeValue(2);
  menu.target = 13;
  menu.position = 8;
  menu.text = "Script check";
  if (menu.id) QvNewMenu(&menu);
  // The table gets its size here, before any channel can be entered; QVN_CHNLNEW refuses channels
  // while there is no table.
  AllocChannelTable(QvGetFreeValue(5));
  return 1;
}

int QvDonePlugin(DWORD) {
  FreeChannelTable();
  if (HelpOpened) CallPxHelp(MainWindow, kHelpFile, HELP_QUIT, 0);
  HelpOpened = false;
  return 1;
}

int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD extra) {
  switch (code) {
    case QVN_CHNLNEW: {
      // Without this test the new object would be stored in the dummy slot and lost, since no
      // later lookup could find it.
      if (!ScriptChannelTable || channel < 1 || channel > ScriptChannelCount) return 0;
      if (ScriptChannelSlot(channel)) return 0;
      TChannel* object = new TChannel(channel);
      // The slot is filled before registering, so ChannelOf already accepts the object should the
      // host call in during QvRegisterScript. A failed registration takes it out again before
      // deleting it.
      ScriptChannelSlot(channel) = object;
      OutputDebugStringA("QV Script plugin: TChannel succesfully created");
      if (!QvRegisterScript(window, object)) {
        OutputDebugStringA("QV Script plugin: QvRegisterScript definitely returned unsuccesfully.");
        ScriptChannelSlot(channel) = nullptr;
        delete object;
      } else {
        OutputDebugStringA("QV Script plugin: QvRegisterScript definitely returned succesfully.");
      }
      return 0;
    }
    case QVN_CHNLCLOSE: {
      TChannel* object = FindScriptChannel(channel);
      if (!object) return 0;
      // The order matters: the host lets go of the script first, then the table forgets the
      // object, and only then is it deleted.
      QvUnregisterScript(window);
      ScriptChannelSlot(channel) = nullptr;
      delete object;
      return 0;
    }
    case QVN_ACTVNONE: case QVN_ACTVCHNL: case QVN_ACTVMSG: case QVN_ACTVUSER:
      ActiveCommandWindow = nullptr;
      ActiveCommandChannel = 0;
      return 0;
    case QVN_ACTVCMD:
      ActiveCommandWindow = window;
      ActiveCommandChannel = channel;
      return 0;
    case QVN_COMMAND:
      // Both menu items lead to the same check. Other command ids get 0, and ours get 1 even when
      // there was only a beep.
      if (extra != CheckCommands[0] && extra != CheckCommands[1]) return 0;
      // Without a command file window there is nothing to check.
      if (!ActiveCommandWindow) MessageBeep(MB_OK);
      else CheckActiveCommandFile();
      return 1;
    case QVN_CMDHELP:
      if (extra != CheckCommands[0] && extra != CheckCommands[1]) return 0;
      Help(97);
      return 1;
    case QVN_PROMPT:
      if (TChannel* object = FindScriptChannel(channel)) {
        // A _PROMPT variable of the script's own context takes precedence over the channel's
        // built-in prompt variable. A zero extra stands for an empty prompt.
        TVar* prompt = object->context->FindVariable("_PROMPT", false);
        if (!prompt) prompt = object->promptVar;
        prompt->ForceText(extra ? (const char*)(DWORD_PTR)extra : "");
      }
      return 0;
  }
  return 0;
}

// This and the next six handlers ignore their arguments and give fixed answers. QvErrorReceived
// and QvWillSend answer 1 and the others 0, so they cannot be merged blindly.
int QvPluginWindowProc(DWORD) { return 0; }
int QvHasReceived(int, const char*, int) { return 0; }
int QvErrorReceived(int, const char*, const char*, const char*, int) { return 1; }
int QvWillSend(int, const char*, int) { return 1; }
int QvCanAddPropertyPage(HWND, int) { return 0; }
int QvDdeRequest(DWORD, DWORD, DWORD) { return 0; }
int QvDdeExecute(DWORD, DWORD, DWORD) { return 0; }

// The channel limit is the table's size, asked of the host once at start.
static bool LineIsCorrect(const char* line) { return ScriptChecker(nullptr, ScriptChannelCount).LineIsCorrect(line); }

// Changes one attribute per character and returns 1 when the line was handled, 0 when nothing
// applied. Leading blanks keep their attributes in all cases.
int QvLineAttr2(const char* line, DWORD* attributes, DWORD windowValue, DWORD flags) {
  if (!line || !attributes) return 0;
  void* window = (void*)(DWORD_PTR)windowValue;
  int start = CountBlanks(line);
  const char* p = line + start;
  int length = (int)strlen(line);
  if (*p != '@') {
    if (!strchr(p, '{')) return 0;
    DWORD a = (DWORD)QvGetAttr(8, window);
    bool inRef = false;
    for (int i = start; i < length; ++i) {
      char c = line[i];
      // Reading one past i is fine: at the last character it yields the terminator, which cannot
      // start a reference.
      char n = line[i + 1];
      // A brace opens a reference only before a letter or underscore, and not where the low
      // attribute byte is already 4. In "a{b}c" the characters {b} are coloured; in "a{1}c"
      // nothing is.
      if (c == '{' && ((n >= 'A' && n <= 'Z') || (n >= 'a' && n <= 'z') || n == '_') && (attributes[i] & 0xFF) != 4)
        inRef = true;
      if (inRef) attributes[i] = a;
      // Tested after colouring, so the closing brace still belongs to the reference.
      if (c == '}') inRef = false;
    }
    return 1;
  }
  if (p[1] == '@') {
    DWORD a = (DWORD)QvGetAttr(4, window);
    for (int i = start; i < length; ++i) attributes[i] = a;
    return 1;
  }
  DWORD e = 0;
  int result = 0;
  // The syntax check runs only when bit 0 of flags is set, and a lone @ is not checked, being a
  // command still to be typed.
  if ((flags & 1) && p[1] && !LineIsCorrect(p)) {
    for (int i = start; i < length; ++i) attributes[i] |= 0x20000;
    // Kept in e because the tail after an exclamation mark is overwritten below and would
    // otherwise lose the error bit.
    e = 0x20000;
    result = 1;
  }
  if (strchr(p, '!')) {
    DWORD c = (DWORD)QvGetAttr(4, window);
    char quote = 0;
    for (int i = start; i < length; ++i) {
      char ch = line[i];
      // Either quote character flips the flag, so an exclamation mark between quotes does not
      // start the tail.
      if (ch == '\'' || ch == '"') quote = !quote;
      if (ch == '!' && !quote) {
        for (int j = i; j < length; ++j) attributes[j] = c | e;
        break;
      }
    }
    result = 1;
  }
  return result;
}

int QvScriptEvent(QvScriptContext* context, int event) {
  TChannel* channel = ChannelOf(context);
  if (!channel) return 0;
  // The record is stored before each forwarded call because commands such as TChannel::Include
  // pass hostContext back to the host.
  channel->hostContext = context;
  return channel->ScriptEvent(event);
}

int QvScriptSend(QvScriptContext* context, const char* line, int lineNumber) {
  TChannel* channel = ChannelOf(context);
  if (!channel) return 0;
  int kind = context->kind;
  // Kinds 1 to 13 and 15 are accepted. Kinds 1 and 2 pass 0 to SendLine and the rest pass 1.
  if (kind == 14 || kind < 1 || kind > 15) return 0;
  channel->hostContext = context;
  return channel->SendLine(line, (unsigned)lineNumber, kind >= 3 ? 1 : 0);
}

int QvScriptCheck(QvScriptContext* context) {
  TChannel* channel = ChannelOf(context);
  if (!channel) return 0;
  channel->hostContext = context;
  return channel->StartPendingTransfer();
}

int QvScriptReceived(QvScriptContext* context, const char* line, int) {
  TChannel* channel = ChannelOf(context);
  if (!channel) return 0;
  channel->hostContext = context;
  return channel->LineReceived(line);
}

// The host passes pointers as DWORDs here, which only holds them whole in a 32-bit process.
int QvScriptLabel(DWORD context, DWORD line, DWORD label, DWORD buffer) {
  QvScriptContext* record = (QvScriptContext*)(DWORD_PTR)context;
  TChannel* channel = ChannelOf(record);
  if (!channel) return 0;
  channel->hostContext = record;
  return channel->ScriptLabel((const char*)(DWORD_PTR)line, (const char*)(DWORD_PTR)label,
                              (char*)(DWORD_PTR)buffer);
}

int QvScriptBreakPoint(QvScriptContext* context, DWORD record) {
  TChannel* channel = ChannelOf(context);
  if (!channel) return 0;
  channel->hostContext = context;
  return channel->AddBreakPoint((const DWORD*)(DWORD_PTR)record);
}

int QvScriptHelp(const char* text) {
  if (!text || !*text) return 0;
  // The lookup skips the first character of the text. Unknown words get 0 back unless the next
  // character is ! or @, which opens topic 99.
  int id = QvScriptKeywordLookup(text + 1, nullptr);
  if (!id) {
    if (text[1] != '!' && text[1] != '@') return 0;
    id = 99;
  }
  Help((DWORD)id);
  return 1;
}
