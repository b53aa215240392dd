// The per-channel interpreter: one per open channel, with its system
// variables, its current variable context and the state the commands keep
// between lines. The host may call the plug-in again from inside any host
// call, so a command keeps what it needs in locals and never trusts the
// shared result fields (refName, refIndex, valueBuf, msgBuf) across one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plrecords.h"
#include "store.h"

class ScriptParseTree;

struct ReceiveAction {
  ReceiveAction* next = nullptr;
  unsigned line = 0;
  std::string pattern;
  std::string command;  // begins with "@"
};

class TChannel {
 public:
  explicit TChannel(int number);
  ~TChannel();

  int refIndex = -1;
  std::string wordBuf;
  std::string refName;
  std::string valueBuf;
  std::string msgBuf;
  TString* promptVar = nullptr;
  TInteger* channelVar = nullptr;
  TString* nameVar = nullptr;
  TString* nodeVar = nullptr;
  TString* cmdDirVar = nullptr;
  TString* logDirVar = nullptr;
  TString* chnDirVar = nullptr;
  TString* versionVar = nullptr;
  TVar* systemVars = nullptr;
  QvScriptContext* hostContext = nullptr;
  TScriptContext* context = nullptr;
  unsigned preserve = 0;
  unsigned errorFlag = 0;
  int quiet = 1;
  unsigned searchParents = 0;
  unsigned skipLoopNo = 0;
  unsigned skipWhileNo = 0;
  int lineIndex = 0;
  int rcvLineIndex = 0;
  unsigned xmodemPending = 0;
  char* xmodemFile = nullptr;
  ReceiveAction* receiveActions = nullptr;
  unsigned lineNo = 0;
  unsigned onErrorLine = 0;
  unsigned inOnError = 0;
  char* onErrorCmd = nullptr;
  unsigned inSetError = 0;
  TRcvPool lines;
  TRcvLinePool rcvLines;
  TVar* linesRef = &lines;
  // The trees PARSE made; a tree's number is its position.
  std::vector<std::shared_ptr<ScriptParseTree>> parsers;

  int Number() const { return (int)channelVar->value; }

  // ---- engine
  int SendLine(const char* text, unsigned lineNumber, int restricted);
  int ExecuteLine(const char* text, unsigned commandLine, unsigned currentLine, int echo, int restricted);
  int LineReceived(const char* line);
  int ScriptEvent(int event);
  void RunOnError();
  int StartPendingTransfer();
  int AddBreakPoint(const DWORD* record);
  void TakeOver(TChannel* source);
  void FreeReceiveActions();

  // ---- references and values
  void ReadWord(const char* text);
  const char* ParseRef(const char* text);
  int EvaluateIndex(const char* refText);
  const char* ReadNumericRef(const char* text, long* value, TVar** variable);
  const char* ReadFloatRef(const char* text, double* value, TVar** variable);
  bool LineVariable(const std::string& name, std::string& out);
  int Substitute(std::string& line, int echo);
  int SubstituteString(std::string& text);
  bool ReadArgument(std::string& out, const char* text, bool allowBlanks);
  int EvaluateValue(const char* text);
  TVar* FindPool(const char* name);
  TVar* Lookup(const char* name, bool parents);

  // ---- control flow
  int Label(const char* args);
  int Goto(const char* args, bool gosub);
  int Return();
  int EndLoop();
  int IfError(const char* args, unsigned line);
  int IfDef(const char* args, unsigned line, bool defined);
  int OnError(const char* args, unsigned line);
  int SetError(const char* args);
  int OnReceive(const char* args, unsigned line);
  int ForEach(const char* args, unsigned line);
  int WaitFor(const char* args);
  int WaitPrompt(const char* args);
  int RestorePrompt(const char* args);
  int Option(const char* args);
  int EvaluateCondition(const char* text);
  int ScriptLabel(const char* line, const char* searched, char* out);

  // ---- variable and number commands
  int Set(const char* args);
  int Unset(const char* args);
  int Ask(const char* args);
  int Param(const char* args, bool ask);
  int IncDec(const char* args, int sign);
  int Round(const char* args);
  int Abs(const char* args);
  int Hex(const char* args);
  int Decimal(const char* args);
  int Size(const char* args);
  int GetDateTime(const char* args, bool date);
  int GetDay(const char* args);

  // ---- calculator, string and pattern commands
  int Calc(const char* args);
  int Item(const char* args, bool fromEnd);
  int AfterBefore(const char* args, bool after);
  int Scan(const char* args);
  int Copy(const char* args);
  int Length(const char* args);
  int ChangeText(const char* args, int keyword);
  int Replace(const char* args);
  int Insert(const char* args);
  int FormatText(const char* args);
  int Paste(const char* args);
  int Pattern(const char* args, int keyword);

  // ---- list, loop, condition and file commands
  int Merge(const char* args);
  int Rebuild(const char* args, int keyword);
  int Concat(const char* args);
  int Cut(const char* args);
  int Read(const char* args);
  int Write(const char* args);
  int Append(const char* args);
  int Loop(const char* args);
  int While(const char* args);
  int EndWhile();
  int If(const char* args, unsigned line);
  int SendHex(const char* args);
  int SetPrompt(const char* args);

  // ---- form dialogs
  int Form(const char* args);
  // The context whose CREATE made the terminal's form; null once its items
  // are gone, for the form then points at freed buffers.
  TScriptContext* formContext = nullptr;

  // ---- printout parsing
  int Parse(const char* args);
  int Extract(const char* args);

  // ---- channel and host commands
  int SwitchChannel(const char* args);
  int OpenChannel(const char* args);
  int CloseChannel(const char* args);
  int Clone(const char* args);
  int Node(const char* args);
  int SelectChannel(const char* args);
  int Comment(const char* args);
  int Beep(const char* args);
  int Confirm(const char* args);
  int Printer(const char* args);
  // EXECUTE, EXECWAIT and MACRO.
  int RunProgram(const char* args, int keyword);

  // ---- file, URL and transfer commands
  int Log(const char* args, bool scriptLog);
  int CloseLog(bool scriptLog = false);
  int Erase(const char* args);
  int SelectFile(const char* args);
  int SendFile(const char* args);
  int Template(const char* args);
  int Include(const char* args, int nested);
  int GetFile(const char* args);
  int PutFile(const char* args);
  int XModem(const char* args, bool receive);

  // ---- arguments of the commands above; on failure null with the
  // message in msgBuf
  // A reference's text: a line variable, or the element of a variable.
  const char* RefText(const char* text, std::string& out);
  // A reference, or a non-empty quoted string (escapes expanded if asked).
  const char* TextArg(const char* text, std::string& out, bool escapes, const char* invalid);
  // A numeric reference or an integer word; invalid replaces the messages
  // of a bad word when given.
  const char* NumberArg(const char* text, long* value, const char* invalid);
  // A file name: quoted, a reference, or a word; environment expanded.
  const char* FileArg(const char* text, std::string& out);
  // Writes text into the variable, typed as integer when it is one.
  void StoreText(const std::string& name, int index, const std::string& text);
  // The terminal's command-file directory.
  std::string CommandDirectory();
  // A channel number: a numeric reference or a word.
  const char* ChannelArg(const char* text, long* value);
  // The interpreter of the channel the argument names; null, reported,
  // when it is no valid number or has none.
  TChannel* ExistingChannel(const char* args);
  // A bare file name placed in the command-file directory.
  std::string InCommandDirectory(const std::string& file);

  // ---- reporting: errors always, information unless quiet
  int Command(int code, int number, const char* text);
  void Error(const std::string& text);
  void Info(const std::string& text);
  void Clear();

 private:
  bool ResolveLabelRef(std::string& word);
  bool CheckCommand(std::string& command, const char* what);
  int RunAfterThen(const char* text, unsigned line, bool holds);
  void CreateSystemVariables(int number);
};

// The interpreter of an open channel, or null.
TChannel* FindScriptChannel(int channel);
// Between 1 and the host's channel limit.
bool ValidChannelNumber(long n);
// The terminal's main window, the owner of the plug-in's dialogs.
HWND ScriptMainWindow();
// The name is one of the computed line variables.
bool IsLineVariableName(const std::string& name);
// Ends text at the blank before THEN; the text after THEN, or null.
char* SplitThen(char* text);
