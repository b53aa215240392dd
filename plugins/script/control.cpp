// Control-flow commands: labels, jumps, loop ends, conditions, handlers
// for errors and received text, waits and the script's options.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "channel.h"
#include "keywords.h"

namespace {

// The percent sign is in this set, so no script can define or jump to the internal labels such as
// %RET%7 or %LOOP%2. Those go straight to Command and bypass IsValidLabel.
const char kLabelBad[] = "~@#$%^&*()-+={}[];:'<>,./?|\\\"";

bool IsValidLabel(const std::string& label) {
  if (label.empty() || label.size() > 255) return false;
  for (char c : label)
    if (strchr(kLabelBad, c) || IsBlank(c)) return false;
  return true;
}

// The label word: up to the end, "!", "/*" or a blank.
std::string LabelWord(const char* text) {
  const char* p = SkipBlanks(text);
  const char* end = p;
  while (*end && *end != '!' && !IsBlank(*end) && !(end[0] == '/' && end[1] == '*')) ++end;
  return std::string(p, end);
}

bool OnlyComment(const char* text) {
  const char* p = SkipBlanks(text);
  return !*p || *p == '!';
}

}  // namespace

// Cuts the text in place at the first blank followed by THEN in either case. "{A} = 1 THEN GOTO X"
// leaves "{A} = 1" in the buffer and returns a pointer to "GOTO X" inside it, so the result lives
// only as long as the buffer. Without THEN the text stays untouched and the result is null.
char* SplitThen(char* text) {
  for (char* p = text; *p; ++p)
    if (IsBlank(*p) && !_strnicmp(p + 1, "THEN", 4)) {
      *p = 0;
      return const_cast<char*>(SkipBlanks(p + 5));
    }
  return nullptr;
}

// Returns 0 only for a missing or malformed label. A duplicate is reported as an error but still
// returns 1, as a failed jump does in Goto.
int TChannel::Label(const char* args) {
  std::string word = LabelWord(args);
  if (word.empty()) return Error("Missing label"), 0;
  if (!IsValidLabel(word)) return Error("Invalid label"), 0;
  if (Command(3, 0, word.c_str()))
    Info(Format("Label '%s' registered", word.c_str()));
  else
    Error(Format("Label '%s' already exists", word.c_str()));
  return 1;
}

// Expects word to start with "{" and replaces it with the text of the variable it names. Braces
// are counted so that a nested reference stays whole: in {A[{I}]} the depth runs 1, 2, 1, 0 and
// the last bracket closes it. Anything behind that bracket is dropped, and on failure word is left
// unchanged.
bool TChannel::ResolveLabelRef(std::string& word) {
  int depth = 0;
  size_t close = std::string::npos;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '{') ++depth;
    if (word[i] == '}' && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close == std::string::npos) {
    Error(Format("Closing curly bracket expected (%s)", word.c_str()));
    return false;
  }
  std::string inner = UpperCase(word.substr(1, close - 1));
  std::string base = inner.substr(0, inner.find('[') == 0 ? std::string::npos : inner.find('['));
  TVar* v = Lookup(base.c_str(), searchParents != 0);
  if (!v) {
    Error(Format("Cannot find variable {%s}", inner.c_str()));
    return false;
  }
  // Index -1 stands for a reference without brackets, which is why a negative result of
  // EvaluateIndex has to be refused below.
  int index = -1;
  size_t open = inner.find('[');
  if (open != std::string::npos && open > 0) {
    // EvaluateIndex gets the whole reference with its braces, in the case it was written in, while
    // the lookup above uses the upper-case base name.
    index = EvaluateIndex(word.substr(0, close + 1).c_str());
    if (index < 0) {
      Error(Format("Illegal array index %s", inner.c_str()));
      return false;
    }
    // Indexes start at 0: a count of 3 admits 0 to 2, and index 3 fails because 3 is less than 4.
    if (v->Count() < index + 1) {
      Error(Format("Index out of bound %s", inner.c_str()));
      return false;
    }
  }
  // The cut matches the length limit of IsValidLabel, so a longer text is shortened rather than
  // refused. The result may be empty or hold forbidden characters, so Goto checks it again after
  // this call.
  word = std::string(v->GetText(index)).substr(0, 255);
  return true;
}

int TChannel::Goto(const char* args, bool gosub) {
  std::string word = LabelWord(args);
  if (!word.empty() && word[0] == '{' && !ResolveLabelRef(word)) return 0;
  if (word.empty()) return Error("Missing destination to jump to"), 0;
  if (!IsValidLabel(word)) return Error("Invalid label"), 0;
  if (gosub) {
    TReturnEntry* entry = context->PushReturn();
    // The counter gives each subroutine call in this context its own label, for example %RET%7. It
    // is registered before the jump, while the script still stands at the call.
    entry->label = Format("%%RET%%%u", ++context->returnCounter);
    std::string label = entry->label;
    Command(3, 1, label.c_str());
  }
  if (Command(4, 0, word.c_str()))
    Info(Format("Jumped to label '%s'", word.c_str()));
  else
    Error(Format("Cannot find label '%s'", word.c_str()));
  return 1;
}

// The offset of 5 in the failure message skips the "%RET%" prefix, so %RET%7 is shown as 7.
int TChannel::Return() {
  if (context->returns.empty()) return Error("No subroutine to return from"), 0;
  std::string label = context->returns.back().label;
  TScriptContext* level = context;
  if (Command(4, 0, label.c_str()))
    Info("Returned from subroutine");
  else
    Error(Format("Cannot return to line '%s'", label.c_str() + 5));
  // The jump may have ended the level; pop only where the entry lives.
  if (level == context) context->PopReturn();
  return 1;
}

int TChannel::EndLoop() {
  if (context->loopDepth == 0) return Error("Unexpected command, no loop is active"), 0;
  // A nonzero result is the depth of the loop that has another pass to run, and it names the label
  // to jump back to: depth 2 gives %LOOP%2. Zero means the loop is finished, and its label is then
  // deleted.
  if (int depth = context->NextLoopIteration()) {
    if (Command(4, 0, Format("%%LOOP%%%d", depth).c_str()))
      Info("Next loop iteration");
    else
      Error("Cannot find start of loop");
  } else if (Command(17, 0, nullptr)) {
    Info("End of loop");
  } else {
    Error("Failed to delete loop label");
  }
  return 1;
}

// A command given as the argument of another: with its "@", and not one
// that the argument form cannot run.
bool TChannel::CheckCommand(std::string& command, const char* what) {
  // The caller's string itself gets the "@", so what is later stored or executed is already in the
  // form ExecuteLine is given.
  if (command.empty() || command[0] != '@') command = "@" + command;
  int id = QvScriptKeywordLookup(command.c_str() + 1, nullptr);
  if (!id) return Error(Format("Unknown script command following %s", what)), false;
  if (id == KW_IF || id == KW_IFERROR || id == KW_ONERROR || id == KW_ONRECEIVE)
    return Error(Format("Incorrect script command following %s", what)), false;
  return true;
}

// The command is checked even when the condition does not hold, so a wrong command after THEN is
// reported either way. A condition that is false still returns 1.
int TChannel::RunAfterThen(const char* text, unsigned line, bool holds) {
  const char* p = SkipBlanks(text);
  if (_strnicmp(p, "THEN", 4)) return Error("'THEN' expected"), 0;
  // Requiring a blank here also keeps p + 5 within the string when the text ends right after THEN.
  if (!IsBlank(p[4])) return Error("Expression expected after 'THEN'"), 0;
  std::string command = SkipBlanks(p + 5);
  if (!CheckCommand(command, "'THEN'")) return 0;
  if (holds) ExecuteLine(command.c_str(), line, lineNo, 0, 0);
  return 1;
}

// The flag is read before RunAfterThen starts, so an error reported in there cannot change whether
// the command runs.
int TChannel::IfError(const char* args, unsigned line) { return RunAfterThen(args, line, errorFlag != 0); }

// Serves both the positive and the negative test: the command runs when existence equals the flag
// passed in. Only the name counts; the index that ParseRef found is not looked at.
int TChannel::IfDef(const char* args, unsigned line, bool defined) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  std::string text;
  bool exists = LineVariable(name, text) || Lookup(name.c_str(), searchParents != 0);
  return RunAfterThen(after, line, exists == defined);
}

int TChannel::OnError(const char* args, unsigned line) {
  if (OnlyComment(args)) {
    free(onErrorCmd);
    onErrorCmd = nullptr;
    Info("Cleared ONERROR");
    return 1;
  }
  std::string command = SkipBlanks(args);
  if (!CheckCommand(command, "ONERROR")) return 0;
  // The old handler is released only after the new command has passed its check, so a rejected
  // command leaves the previous one in force. The string comes from _strdup and must be released
  // with free.
  free(onErrorCmd);
  onErrorCmd = _strdup(command.c_str());
  onErrorLine = line;
  Info("Set ONERROR");
  return 1;
}

int TChannel::SetError(const char* args) {
  std::string text;
  if (!ReadArgument(text, args, true)) return 0;
  if (text.empty()) return 0;
  // The flag is up only while the command runs, and must be lowered again before returning.
  inSetError = 1;
  Command(15, 15, text.c_str());
  inSetError = 0;
  return 1;
}

// Has three forms: no argument clears every action, a pattern alone clears that one, and a pattern
// with a command adds or replaces it. A quoted pattern ends at the next quote, with no escape for
// a quote inside it.
int TChannel::OnReceive(const char* args, unsigned line) {
  if (OnlyComment(args)) {
    FreeReceiveActions();
    Info("Cleared ONRECEIVE");
    return 1;
  }
  const char* p = SkipBlanks(args);
  std::string pattern;
  const char* rest;
  if (*p == '"') {
    const char* close = strchr(p + 1, '"');
    if (!close) return Error("Format error"), 0;
    pattern.assign(p + 1, close);
    rest = close + 1;
  } else if (*p == '{') {
    rest = ParseRef(p);
    if (!rest) return Error("Format error"), 0;
    std::string name = refName;
    int index = refIndex;
    TVar* v = Lookup(name.c_str(), searchParents != 0);
    if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
    const char* t = v->GetText(index);
    pattern = std::string(t ? t : "").substr(0, kMaxText);
  } else {
    return Error("Format error"), 0;
  }
  // The cut comes before the search, so that an overlong pattern finds the entry stored earlier
  // under its shortened text.
  pattern = pattern.substr(0, 2047);
  // The link points at the pointer that leads to the entry, so the head and a middle entry are
  // unlinked alike. It ends on a null pointer when no pattern matches exactly, case included.
  ReceiveAction** link = &receiveActions;
  while (*link && (*link)->pattern != pattern) link = &(*link)->next;
  if (OnlyComment(rest)) {
    if (*link) {
      ReceiveAction* gone = *link;
      *link = gone->next;
      delete gone;
    }
    Info("Cleared ONRECEIVE");
    return 1;
  }
  std::string command = SkipBlanks(rest);
  if (!CheckCommand(command, "ONRECEIVE")) return 0;
  // A known pattern keeps its place in the list and gets the new command; a new one goes to the
  // front.
  ReceiveAction* entry = *link;
  if (!entry) {
    entry = new ReceiveAction;
    entry->next = receiveActions;
    receiveActions = entry;
  }
  entry->pattern = pattern;
  entry->command = command.substr(0, 2047);
  entry->line = line;
  Info("Set ONRECEIVE");
  return 1;
}

int TChannel::ForEach(const char* args, unsigned line) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  if (IsLineVariableName(name)) return Error("User variable expected after 'FOREACH'"), 0;
  std::string command = SkipBlanks(after);
  if (!CheckCommand(command, "'FOREACH'")) return 0;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  // An unknown variable counts as an empty list and is no error, though the command has been
  // checked by then.
  if (!v) return 1;
  // The count is taken once, so elements the command appends are not visited. With three elements
  // _CURRIDX runs 0, 1, 2, unless an element is gone by its turn, which ends the loop early.
  int count = v->Count();
  for (int i = 0; i < count; ++i) {
    // The command may change or remove the variable.
    v = Lookup(name.c_str(), searchParents != 0);
    const char* element = v ? v->GetText(i) : nullptr;
    if (!element) break;
    std::string current = element;
    context->SetVariableFromText(true, "_CURRIDX", Format("%d", i).c_str(), false, -1);
    context->SetVariableFromText(true, "_CURRLINE", current.c_str(), false, -1);
    ExecuteLine(command.c_str(), line, lineNo, 0, 0);
  }
  context->RemoveVariable("_CURRIDX");
  context->RemoveVariable("_CURRLINE");
  return 1;
}

int TChannel::WaitFor(const char* args) {
  std::string text;
  if (!ReadArgument(text, args, true) || !Command(24, 0, text.c_str())) return Error("Format error"), 0;
  Info("Waiting for specified text");
  return 1;
}

int TChannel::WaitPrompt(const char* args) {
  // Only the first letters are compared below, so a comment may follow the option, as in "on !
  // text".
  std::string option = UpperCase(SkipBlanks(args));
  if (option.empty()) return Error("Missing option"), 0;
  if (!option.compare(0, 2, "ON")) {
    Command(54, 1, nullptr);
    Info("Waitprompt mode is ON");
  } else if (!option.compare(0, 3, "OFF")) {
    Command(54, 0, nullptr);
    Info("Waitprompt mode is OFF");
  } else {
    return Error(Format("Invalid option: %s", option.c_str())), 0;
  }
  return 1;
}

int TChannel::RestorePrompt(const char* args) {
  if (*SkipBlanks(args)) return Error("Format error"), 0;
  if (Command(56, 0, nullptr))
    Info("Default prompts restored");
  else
    Error("Failed to restore prompts");
  return 1;
}

int TChannel::Option(const char* args) {
  const char* p = SkipBlanks(args);
  // Offset 4 is the sign plus the three letters of VAR; only blanks or a comment may follow.
  if ((*p == '+' || *p == '-') && !_strnicmp(p + 1, "VAR", 3) && OnlyComment(p + 4) &&
      (!p[4] || IsBlank(p[4]) || p[4] == '!')) {
    int flag = *p == '+' ? 1 : 0;
    if (hostContext) hostContext->variables = flag;
    Command(39, flag, nullptr);
    return 1;
  }
  return Error("Format error"), 0;
}

// Returns 1 or 0 for the outcome and -1 on failure. Failures found here put their text into msgBuf
// instead of calling Error, leaving the report to the caller.
int TChannel::EvaluateCondition(const char* text) {
  const char* after = ParseRef(text);
  if (!after) return msgBuf = "Format error", -1;
  std::string name = refName;
  int index = refIndex;
  std::string left;
  bool numeric = false;
  long value = 0;
  if (!LineVariable(name, left)) {
    TVar* v = Lookup(name.c_str(), searchParents != 0);
    if (!v) return msgBuf = Format("Cannot find variable %s", name.c_str()), -1;
    const char* t = v->GetText(index);
    left = t ? t : "";
    value = v->GetInt(index);
    numeric = v->IsNumeric(index) != 0;
  }
  long parsed;
  // Line variables and text variables carry no numeric type, so their text is tried as an integer
  // before an ordering operator may use it.
  if (!numeric && IsIntegerText(left.c_str(), false) && ParseInteger(left.c_str(), &parsed)) {
    numeric = true;
    value = parsed;
  }
  int code;
  const char* rest = ReadComparison(SkipBlanks(after), &code);
  if (!rest) return msgBuf = "Incorrect operator", -1;
  if (!EvaluateValue(rest)) return -1;
  std::string right = valueBuf;
  // Equality compares texts, even for numbers: a left side of 05 and a right side of 5 are
  // unequal. Only the ordering operators below need integers on both sides.
  if (code == 1) return left == right;
  if (code == 6) return left != right;
  if (!numeric) return msgBuf = Format("Variable must be numeric (%s)", name.c_str()), -1;
  long other;
  if (!ParseInteger(right.c_str(), &other)) return msgBuf = Format("Numeric value expected (%s)", right.c_str()), -1;
  switch (code) {
    case 2: return value < other;
    case 3: return value <= other;
    case 4: return value >= other;
    default: return value > other;
  }
}

// Returns 0 when the line holds no label, 1 when it holds another one and 2 when it is the one
// searched for. A label found is copied to out if given, which needs room for 255 characters and
// the terminator.
int TChannel::ScriptLabel(const char* line, const char* searched, char* out) {
  const char* p = SkipBlanks(line ? line : "");
  searched = searched ? searched : "";
  if (!_strnicmp(p, "@LABEL ", 7)) {
    p = SkipBlanks(p + 7);
    const char* end = p;
    while (*end && !IsBlank(*end) && *end != '!') ++end;
    if (end - p > 255) return 0;
    std::string word(p, end);
    if (out) strcpy(out, word.c_str());
    return _stricmp(word.c_str(), searched) ? 1 : 2;
  }
  // Lets a loop's end line act as a label while a skip number is set: with skipLoopNo 2, a line
  // starting with @ENDLOOP matches a search for %ENDLOOP%2. Unlike @LABEL, such a line gives 2 or
  // 0, never 1.
  auto skip = [&](unsigned number, const char* keyword, const char* prefix) {
    if (!number || searched[0] != '%' || _strnicmp(p, keyword, strlen(keyword))) return false;
    std::string label = Format("%s%u", prefix, number);
    if (_stricmp(label.c_str(), searched)) return false;
    if (out) strcpy(out, label.c_str());
    return true;
  };
  if (skip(skipLoopNo, "@ENDLOOP", "%ENDLOOP%")) return 2;
  if (skip(skipWhileNo, "@ENDWHILE", "%ENDWHILE%")) return 2;
  return 0;
}
