// The execution engine: what the host's script entries do with a line to
// send, a received line and the transmission's events.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cfgvault.h"
#include "channel.h"
#include "ftpurl.h"
#include "keywords.h"
#include "plkit.h"

namespace {

// Runs the script lines of one channel and keeps track of what the exchange answers. SendLine
// hands lines that start with @ to ExecuteLine, which picks a handler by keyword, and substitutes
// variables in the others. LineReceived gathers the answer in two line pools and, like RunOnError
// after an error, may run a stored command through ExecuteLine. Variables sit in a stack of
// contexts that ScriptEvent grows and shrinks. A waiting X-modem transfer is released by a
// received line and started later by StartPendingTransfer.
const GUID kNameProp = {0x01CC85C4, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const GUID kNodeProp = {0xA06A2053, 0x8693, 0x4EC1, {0xB9, 0xCD, 0xEE, 0x28, 0x2A, 0x1A, 0x4E, 0x04}};
const GUID kDirProp = {0x113A848E, 0x9D3B, 0x11D1, {0xB9, 0xCE, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

// A property through the host: its size first, then its bytes.
std::string ReadProp(int channel, const GUID& guid, int index) {
  int size = QvGetProp(channel, &guid, index, nullptr, 0);
  if (size <= 0 || size > 65536) return "";
  // One zero byte more than the host reported ends the text even if the property has no
  // terminator. Returning c_str() then cuts the string at its first zero.
  std::string buffer(size + 1, '\0');
  if (QvGetProp(channel, &guid, index, &buffer[0], size) <= 0) return "";
  return buffer.c_str();
}

std::string Temp() {
  char buffer[261] = "";
  ExpandEnvironmentStringsA("%TEMP%", buffer, 260);
  buffer[260] = 0;
  return buffer;
}

// The second DWORD of the record decides: 2 gives A, 3 gives B. Any other value, a failed read or
// a record too short to reach that DWORD gives ACTIVE.
std::string NodeText(int channel) {
  DWORD record[42] = {};
  int size = QvGetProp(channel, &kNodeProp, 0, nullptr, 0);
  if (size < 8 || QvGetProp(channel, &kNodeProp, 0, record, sizeof record) <= 0) return "ACTIVE";
  return record[1] == 2 ? "A" : record[1] == 3 ? "B" : "ACTIVE";
}

}  // namespace

TChannel::TChannel(int number) {
  CreateSystemVariables(number);
  context = new TScriptContext(nullptr, this, systemVars);
  context->SetVariableFromText(false, "_XMODEMWAIT", "READY FOR TRANSMISSION", false, -1);
}

// Builds one linked list from its tail: _CHANNEL links to rcvLines, each later variable to the one
// made before it, and systemVars ends up at _VERSION. Contexts are created on top of systemVars,
// so this must run before the first one is made.
void TChannel::CreateSystemVariables(int number) {
  channelVar = new TInteger("_CHANNEL", &rcvLines);
  channelVar->ForceInt(number);
  promptVar = new TString("_PROMPT", channelVar);
  nodeVar = new TString("_NODE", promptVar);
  nodeVar->ForceText(NodeText(number).c_str());
  nameVar = new TString("_NAME", nodeVar);
  std::string name = ReadProp(number, kNameProp, 0);
  nameVar->ForceText(name.empty() ? "_UNKNOWN_" : name.c_str());
  cmdDirVar = new TString("_CMDDIR", nameVar);
  std::string dir = ReadProp(0, kDirProp, 1);
  cmdDirVar->ForceText(dir.empty() ? Temp().c_str() : dir.c_str());
  logDirVar = new TString("_LOGDIR", cmdDirVar);
  dir = ReadProp(0, kDirProp, 3);
  logDirVar->ForceText(dir.empty() ? Temp().c_str() : dir.c_str());
  chnDirVar = new TString("_CHNDIR", logDirVar);
  char buffer[260] = "";
  unsigned size = sizeof buffer;
  if (NCGetDefaultChannelDirectory(buffer, &size) == 0) buffer[0] = 0;
  buffer[sizeof buffer - 1] = 0;
  chnDirVar->ForceText(buffer);
  versionVar = new TString("_VERSION", chnDirVar);
  // Gives the text 720, the three numbers without separators.
  versionVar->ForceText(Format("%i%i%i", 7, 2, 0).c_str());
  systemVars = versionVar;
}

// Asks the host again on each call, so a directory changed since the channel opened is seen; the
// value kept in _CMDDIR is only the fallback for an empty answer.
std::string TChannel::CommandDirectory() {
  std::string dir = ReadProp(0, kDirProp, 1);
  return dir.empty() ? cmdDirVar->text : dir;
}

TChannel::~TChannel() {
  if (context) context->ClearContext(true, true, true, true);
  FreeReceiveActions();
  // The contexts go before the system variables, since their variable lists end in those.
  while (context) {
    TScriptContext* parent = context->parent;
    delete context;
    context = parent;
  }
  delete versionVar;
  delete chnDirVar;
  delete logDirVar;
  delete cmdDirVar;
  delete nameVar;
  delete nodeVar;
  delete promptVar;
  delete channelVar;
  free(onErrorCmd);
  free(xmodemFile);
}

void TChannel::FreeReceiveActions() {
  while (receiveActions) {
    ReceiveAction* next = receiveActions->next;
    delete receiveActions;
    receiveActions = next;
  }
}

// ---------------------------------------------------------------- reporting

int TChannel::Command(int code, int number, const char* text) { return QvScriptCommand(hostContext, code, number, text); }

// Shown even in quiet mode, unlike Info. Both cut the text to 2047 characters and keep it in
// msgBuf, which Info does even when it shows nothing.
void TChannel::Error(const std::string& text) {
  std::string copy = text.substr(0, 2047);
  msgBuf = copy;
  Command(15, 1, copy.c_str());
}

void TChannel::Info(const std::string& text) {
  std::string copy = text.substr(0, 2047);
  msgBuf = copy;
  if (!quiet) Command(15, 0, copy.c_str());
}

// ------------------------------------------------------------------- lines

int TChannel::SendLine(const char* text, unsigned lineNumber, int restricted) {
  // The result 0 leaves the line to the host, 2 means it was used up here, and 1 comes from a
  // failed substitution or from CONNECT.
  if (!text) return 0;
  if (!restricted) lineNo = lineNumber;
  const char* p = SkipBlanks(text);
  if (p[0] == '!' && p[1] == '@') return 2;
  if (p[0] == '@') return ExecuteLine(p, lineNumber, lineNumber, 1, restricted);
  if (hostContext && hostContext->variables && strchr(text, '{')) {
    std::string line = text;
    if (Substitute(line, 1)) return 1;
    // The host's line buffer holds a whole line (1999 characters), and
    // Substitute refuses a longer result.
    memcpy(const_cast<char*>(text), line.c_str(), line.size() + 1);
  }
  if (restricted) return 0;
  // Emptied only after the substitution above, because a line may quote the previous printout:
  // EX{SEEN}{_LINE0}{_LINE1}; needs the old pools. Script lines return earlier and so leave the
  // printout and the error flag for the script lines that follow.
  lines.Clear();
  rcvLines.Clear();
  errorFlag = 0;
  return 0;
}

void TChannel::Clear() {
  context->ClearContext(false, true, false, false);
  FreeReceiveActions();
  // Puts the default wait text back; with _XMODEMWAIT unset, a send starts at once instead of
  // waiting for the exchange.
  context->SetVariableFromText(false, "_XMODEMWAIT", "READY FOR TRANSMISSION", false, -1);
  Info("All variables cleared");
}

// Returns 2 when a handler was called, whether or not its work succeeded, and 0 for an unknown
// word, a refused command or a text of 2000 characters or more. The first character, the @ of a
// sent line, is skipped unread, so callers must supply it. For a stored command, commandLine is
// the line number stored with it, not the line being sent now.
int TChannel::ExecuteLine(const char* text, unsigned commandLine, unsigned currentLine, int echo, int restricted) {
  if (!text || strlen(text) >= 2000) return 0;
  std::string work = text;
  int id = QvScriptKeywordLookup(work.c_str() + 1, nullptr);
  if (id == KW_QUIET) {
    quiet = 1;
    return 2;
  }
  if (id == KW_VERBOSE) {
    // Must come before Info, which shows nothing while quiet is set.
    quiet = 0;
    Info("Verbose mode is On");
    return 2;
  }
  // Lines with @! or @@ are comments and count as handled; any other unknown word returns 0, which
  // leaves the report to the host.
  if (id == 0) return work[1] == '!' || work[1] == '@' ? 2 : 0;
  if (echo && !quiet) {
    // The echo shows no URL's password.
    bool url = id == KW_GETFILE || id == KW_PUTFILE || id == KW_INCLUDE;
    Command(14, 0, url ? MaskUrlPasswords(work).c_str() : work.c_str());
  }
  // The arguments: what follows the keyword.
  const char* keywordAt = work.c_str() + 1;
  // Ends up just past the keyword with the blank kept, so "@SET {N} = 0" gives " {N} = 0". It
  // points into work and is valid only during this call.
  const char* args = keywordAt;
  while (*args && !IsBlank(*args) && *args != '!') ++args;
  (void)currentLine;
  // Marks the commands that a restricted line may not run. The list must match the second half of
  // the switch below: a keyword added only there would run in restricted lines too.
  bool group2 = false;
  switch (id) {
    case KW_CLEAR: case KW_END: case KW_HALT: case KW_STOP: case KW_EXIT: case KW_ENDLOOP: case KW_PAUSE:
    case KW_GOTO: case KW_GOSUB: case KW_RETURN: case KW_IFERROR: case KW_IFDEF: case KW_IFNDEF: case KW_LABEL:
    case KW_PRESERVE: case KW_PARAM: case KW_PARAMASK: case KW_SETERROR: case KW_WAITFOR: case KW_FOREACH:
    case KW_IF: case KW_LOOP: case KW_WHILE: case KW_ENDWHILE:
    case KW_FORM:
    case KW_CLOSE: case KW_CHANNEL: case KW_CONFIRM: case KW_CLOSECHAN: case KW_CLONE: case KW_LOG:
    case KW_OPENCHAN: case KW_PORTNO: case KW_SCRIPTLOG: case KW_XMODEMRCV: case KW_XMODEMSEND:
      group2 = true;
      break;
  }
  if (group2 && restricted) return 0;
  switch (id) {
    // ---- always
    case KW_ASK: Ask(args); break;
    case KW_ABS: Abs(args); break;
    case KW_BREAK: Command(12, 0, nullptr); break;
    case KW_CONNECT: Command(10, 0, nullptr); return 1;
    case KW_DEC: IncDec(args, -1); break;
    case KW_DECIMAL: Decimal(args); break;
    case KW_GETDATE: GetDateTime(args, true); break;
    case KW_GETTIME: GetDateTime(args, false); break;
    case KW_GETDAY: GetDay(args); break;
    case KW_HEX: Hex(args); break;
    case KW_INC: IncDec(args, 1); break;
    case KW_ONERROR: OnError(args, commandLine); break;
    case KW_ONRECEIVE: OnReceive(args, commandLine); break;
    case KW_OPTION: Option(args); break;
    case KW_RELEASE: Command(11, 0, nullptr); break;
    case KW_RESTOREPROMPT: RestorePrompt(args); break;
    case KW_ROUND: Round(args); break;
    case KW_SET: Set(args); break;
    case KW_SIZE: Size(args); break;
    case KW_TRACE: Command(38, 1, nullptr); break;
    case KW_UNTRACE: Command(38, 0, nullptr); break;
    case KW_UNSET: Unset(args); break;
    case KW_WAITPROMPT: WaitPrompt(args); break;
    case KW_CALC: Calc(args); break;
    case KW_ITEM: Item(args, false); break;
    case KW_RITEM: Item(args, true); break;
    case KW_AFTER: AfterBefore(args, true); break;
    case KW_BEFORE: AfterBefore(args, false); break;
    case KW_SCAN: Scan(args); break;
    case KW_COPY: Copy(args); break;
    case KW_LENGTH: Length(args); break;
    case KW_TRIM: case KW_TRIMCHAR: case KW_UPCASE: case KW_LOWCASE: ChangeText(args, id); break;
    case KW_REPLACE: Replace(args); break;
    case KW_INSERT: Insert(args); break;
    case KW_FORMAT: FormatText(args); break;
    case KW_PASTE: Paste(args); break;
    case KW_FIND: case KW_GREP: case KW_COUNT: Pattern(args, id); break;
    case KW_MERGE: Merge(args); break;
    case KW_UNIQUE: case KW_COMPACT: case KW_SORT: Rebuild(args, id); break;
    case KW_CONCAT: Concat(args); break;
    case KW_CUT: Cut(args); break;
    case KW_READ: Read(args); break;
    case KW_WRITE: Write(args); break;
    case KW_APPEND: Append(args); break;
    case KW_SENDHEX: SendHex(args); break;
    case KW_SETPROMPT: SetPrompt(args); break;
    case KW_PARSE: Parse(args); break;
    case KW_EXTRACT: Extract(args); break;
    case KW_BEEP: Beep(args); break;
    case KW_COMMENT: Comment(args); break;
    case KW_EXECUTE: case KW_EXECWAIT: case KW_MACRO: RunProgram(args, id); break;
    case KW_NODE: Node(args); break;
    case KW_PRINTER: Printer(args); break;
    case KW_SELECTCHAN: SelectChannel(args); break;
    case KW_ERASE: Erase(args); break;
    case KW_GETFILE: GetFile(args); break;
    case KW_PUTFILE: PutFile(args); break;
    case KW_INCLUDE: Include(args, restricted); break;
    case KW_SELECTFILE: SelectFile(args); break;
    case KW_SENDFILE: SendFile(args); break;
    case KW_TEMPLATE: Template(args); break;
    // ---- refused in restricted lines
    case KW_CLEAR: Clear(); break;
    case KW_END: case KW_HALT: case KW_STOP:
      Command(20, 0, nullptr);
      Info("Transmission halted");
      break;
    case KW_EXIT: Command(16, 0, nullptr); break;
    case KW_ENDLOOP: EndLoop(); break;
    case KW_LOOP: Loop(args); break;
    case KW_WHILE: While(args); break;
    case KW_ENDWHILE: EndWhile(); break;
    case KW_IF: If(args, commandLine); break;
    case KW_FOREACH: ForEach(args, commandLine); break;
    case KW_GOTO: Goto(args, false); break;
    case KW_GOSUB: Goto(args, true); break;
    case KW_IFERROR: IfError(args, commandLine); break;
    case KW_IFDEF: IfDef(args, commandLine, true); break;
    case KW_IFNDEF: IfDef(args, commandLine, false); break;
    case KW_LABEL: Label(args); break;
    case KW_PAUSE: Command(21, 0, "Paused (by script command)"); break;
    case KW_PRESERVE:
      preserve = 1;
      Info("All variables will be preserved");
      break;
    case KW_PARAM: Param(args, false); break;
    case KW_PARAMASK: Param(args, true); break;
    case KW_RETURN: Return(); break;
    case KW_SETERROR: SetError(args); break;
    case KW_WAITFOR: WaitFor(args); break;
    case KW_FORM: Form(args); break;
    case KW_CLOSE: CloseLog(); break;
    case KW_CHANNEL: case KW_PORTNO: SwitchChannel(args); break;
    case KW_CONFIRM: Confirm(args); break;
    case KW_CLOSECHAN: CloseChannel(args); break;
    case KW_CLONE: Clone(args); break;
    case KW_LOG: Log(args, false); break;
    case KW_SCRIPTLOG: Log(args, true); break;
    case KW_OPENCHAN: OpenChannel(args); break;
    case KW_XMODEMRCV: XModem(args, true); break;
    case KW_XMODEMSEND: XModem(args, false); break;
    default:
      // The commands that are not built yet.
      return 0;
  }
  return 2;
}

int TChannel::LineReceived(const char* line) {
  std::string received = line ? line : "";
  const char* stripped = SkipBlanks(received.c_str());
  ReceiveAction* action = receiveActions;
  while (action && !strstr(received.c_str(), action->pattern.c_str())) action = action->next;
  if (action) {
    // A match restarts both pools, and the matching line goes in before the command runs, so the
    // command finds it as {_LINE0}. If ONE, MARKB and TWO arrive and the pattern is MARK, the
    // pools end up with MARKB and TWO.
    lines.Clear();
    rcvLines.Clear();
  }
  lines.AppendLine(stripped);
  rcvLines.AppendLine(received.c_str());
  if (!action) {
    // The host asks the check entry only after a line that did something:
    // the text a transfer waited for is such a line.
    if (xmodemPending && !(xmodemPending & 0x100) && xmodemFile) {
      // With _XMODEMWAIT unset, no line releases the transfer here; with an empty text the next
      // line does, because strstr finds an empty text in any string.
      TVar* wait = context->FindVariable("_XMODEMWAIT", false);
      if (wait && strstr(received.c_str(), wait->text.c_str())) {
        xmodemPending |= 0x100;
        return 1;
      }
    }
    return 0;
  }
  // Copied because the command may free the action it came from: CLEAR calls FreeReceiveActions.
  std::string command = action->command;
  unsigned actionLine = action->line;
  context->SetVariableFromText(false, "_ONRCVLINE", Format("%d", lineNo).c_str(), false, -1);
  ExecuteLine(command.c_str(), actionLine, lineNo, 0, 0);
  return 1;
}

int TChannel::ScriptEvent(int event) {
  switch (event) {
    case 1: context->BeginTransmission(); break;
    case 2:
      formContext = nullptr;
      context->EndTransmission(!preserve);
      FreeReceiveActions();
      break;
    case 5: context = new TScriptContext(context, this, systemVars); break;
    case 6:
      // The outermost level is never removed, so a surplus event 6 does nothing and context stays
      // non-null for the methods that use it unchecked.
      if (context->parent) {
        if (formContext == context) formContext = nullptr;
        TScriptContext* parent = context->parent;
        delete context;
        context = parent;
      }
      break;
    case 9: RunOnError(); break;
  }
  return 1;
}

void TChannel::RunOnError() {
  errorFlag = 1;
  // The error flag is set even when no command is stored. The inOnError test keeps a failure
  // inside the ONERROR command from starting that command again.
  if (!onErrorCmd || inOnError || inSetError) return;
  std::string command = onErrorCmd;
  unsigned line = onErrorLine;
  inOnError = 1;
  int result = ExecuteLine(command.c_str(), line, lineNo, 0, 0);
  inOnError = 0;
  if (result == 0) Error(Format("Incorrect script command at line %d", line));
}

// Does nothing until 0x100 is set in xmodemPending. If the host refuses the transfer, the request
// is dropped as well, not kept for another try.
int TChannel::StartPendingTransfer() {
  if (!(xmodemPending & 0x100) || !xmodemFile) return 0;
  std::string file = xmodemFile;
  // The low byte picks the host command: 0x102 gives 7, any other low byte gives 8.
  int code = (xmodemPending & 0xFF) == 2 ? 7 : 8;
  // A transfer starts once: a later check must not start it again.
  int started = Command(code, 0, file.c_str());
  if (!started) Error(Format("Cannot transfer file '%s'", file.c_str()));
  xmodemPending = 0;
  free(xmodemFile);
  xmodemFile = nullptr;
  return started ? 1 : 0;
}

// The record is read as 32-bit words: 1 and 2 are text addresses, 3 is a kind from 1 to 6. A null
// record clears the current level's list; a bad one changes nothing and returns 0.
int TChannel::AddBreakPoint(const DWORD* record) {
  if (!context) return 0;
  if (!record) {
    context->breakPoints.clear();
    return 1;
  }
  const char* first = (const char*)(DWORD_PTR)record[1];
  const char* second = (const char*)(DWORD_PTR)record[2];
  int kind = (int)record[3];
  if (!first || !second || strlen(first) >= 2000 || strlen(second) >= 2000 || kind < 1 || kind > 6) return 0;
  TBreakPoint point;
  point.first = first;
  point.second = second;
  point.kind = kind;
  context->breakPoints.insert(context->breakPoints.begin(), point);
  return 1;
}

// Moves the variable levels, settings and receive actions of source into this channel. The ONERROR
// command and a waiting transfer are not moved.
void TChannel::TakeOver(TChannel* source) {
  if (!source || source == this) return;
  while (context) {
    TScriptContext* parent = context->parent;
    delete context;
    context = parent;
  }
  context = source->context;
  // Every level's list ends in its channel's system variables: the moved
  // levels end in this channel's, and the source keeps its own intact.
  for (TScriptContext* c = context; c; c = c->parent) {
    // A level whose list runs X, Y, source's system variables becomes X, Y, this channel's.
    // Holding the address of the link also covers a level with no variables of its own, where vars
    // itself is redirected.
    TVar** link = &c->vars;
    while (*link && *link != source->systemVars) link = &(*link)->next;
    if (*link) *link = systemVars;
  }
  context->SetOwner(this);
  // The old levels now belong to this channel, so source needs a new outermost level to stay
  // usable.
  source->context = new TScriptContext(nullptr, source, source->systemVars);
  source->context->SetVariableFromText(false, "_XMODEMWAIT", "READY FOR TRANSMISSION", false, -1);
  preserve = source->preserve;
  quiet = source->quiet;
  searchParents = source->searchParents;
  lineNo = source->lineNo;
  errorFlag = 0;
  FreeReceiveActions();
  receiveActions = source->receiveActions;
  // Ownership has moved; with the pointer left in place both channels would free the same actions.
  source->receiveActions = nullptr;
  lines.Clear();
  rcvLines.Clear();
}
