// The script variable store: variables with a text, an integer and a
// numeric flag (optionally with elements), the per-level script contexts
// with their stacks, and the text helpers every command reads with.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

class TChannel;

// Longest name, value or line the language keeps (a line holds 1999
// characters).
enum { kMaxText = 1999 };

// ---- text helpers
bool IsBlank(char c);
// Blanks and tabs only; util's SkipBlanks, linked into the same DLL, also
// skips line ends, so this one has a namespace of its own.
namespace scripttext {
const char* SkipBlanks(const char* text);
}
using scripttext::SkipBlanks;
int CountBlanks(const char* text);
std::string FirstWord(const char* text);
// An unsigned decimal number at the start, or -1.
long ReadUnsigned(const char* text, const char** end);
// The text begins with the keyword (any case) followed by a character of
// code 32 or lower, or the end.
bool StartsWithKeyword(const char* text, const char* keyword);
bool IsDigitChar(char c, bool hex);
bool IsAlnumChar(char c);
bool IsIntegerText(const char* text, bool loose);
bool ParseInteger(const char* text, long* value);
bool ParseSignedNumber(const char* text, long* value);
bool IsDigits(const char* text);
const char* ParseQuoted(const char* text, std::string& out, bool keepBackslashes);
std::string Unescape(const char* text, bool requireQuote);
const char* SkipArgument(const char* text);
std::string UpperCase(std::string text);
// printf into a string of at most 2047 characters.
std::string Format(const char* format, ...);
// The comparison operator at the start of text (code 1 to 6), and what
// follows it; null when there is none.
const char* ReadComparison(const char* text, int* code);

// One element of a variable.
struct TArrayEntry {
  virtual ~TArrayEntry() {}
  std::string text;
  long value = 0;
  int numeric = 0;
};

// A variable. Index -1 (anything below 1) is the scalar, n >= 1 element n;
// element 0 mirrors the scalar.
class TVar {
 public:
  TVar(const char* name, TVar* next = nullptr);
  virtual ~TVar();

  std::string name;
  bool predefined = false;
  bool readOnly = false;
  std::vector<TArrayEntry> elements;
  int numeric = 0;
  std::string text;
  long value = 0;
  TVar* next = nullptr;

  int Count() const { return (int)elements.size(); }
  // Null beyond the last element.
  const char* GetText(int index) const;
  long GetInt(int index) const;
  int IsNumeric(int index) const;
  long* IntAddress(int index);
  void Resize(int index);
  void SetText(const char* text, int index);
  void SetInt(long value, int index);
  void SetNumeric(int flag, int index);
  void SetFromText(const char* text, int index);
  void SetCount(long value, int index);
  void SetNumber(double x, int index);
  void AppendLine(const char* text);
  void ForceText(const char* text);
  void ForceInt(long value);
  void Clear();
  void EraseMatching(const char* text);
  std::string NameWithIndex(int index) const;
  long GetIntLoose(int index);
  bool IsNumberLike(int index, bool allowFloat) const;
  double ToFloat();

 private:
  void SyncElementZero();
};

// System variables: predefined and read-only.
class TString : public TVar {
 public:
  TString(const char* name, TVar* next) : TVar(name, next) { predefined = readOnly = true; }
};
class TInteger : public TVar {
 public:
  TInteger(const char* name, TVar* next) : TVar(name, next) {
    predefined = readOnly = true;
    numeric = 1;
  }
};
// The received-line pools.
class TRcvPool : public TVar {
 public:
  explicit TRcvPool(const char* name = "_LINES") : TVar(name) { predefined = readOnly = true; }
};
class TRcvLinePool : public TRcvPool {
 public:
  TRcvLinePool() : TRcvPool("_RCVLINES") {}
};

struct TReturnEntry {
  std::string label;
  bool savedPosition = false;
};

struct TBreakPoint {
  std::string first, second;
  int kind = 0;
};

// The variables and stacks of one transmission level.
class TScriptContext {
 public:
  enum { kMaxLoops = 9, kMaxWhiles = 9 };
  TScriptContext(TScriptContext* parent, TChannel* owner, TVar* systemVars);
  ~TScriptContext();

  TScriptContext* parent;
  TChannel* owner;
  int level;
  std::vector<TReturnEntry> returns;  // top at the back
  TVar* vars;
  TVar* formItems = nullptr;
  std::vector<TBreakPoint> breakPoints;  // head first
  int loopDepth = 0;
  long loops[kMaxLoops] = {};
  std::vector<std::string> whiles;
  unsigned skipCounter = 0;
  unsigned returnCounter = 0;
  std::deque<std::pair<std::string, std::string>> savedPositions;

  TVar* FindVariable(const char* name, bool searchParents) const;
  TVar* SetVariable(bool searchParents, const char* name, const char* text, long value, bool hasIndex, int index);
  TVar* SetVariableFromText(bool searchParents, const char* name, const char* text, bool hasIndex, int index);
  TVar* AddFormItem(const char* name, const TVar* source, int numeric, const char* text, long value);
  void RemoveVariable(const char* name);
  bool ReplaceVariable(const char* name, TVar* variable);
  void SetOwner(TChannel* channel);
  int PushLoopCounter(long n);
  int NextLoopIteration();
  int PushWhile(const char* text);
  int PopWhile();
  const char* TopWhile(int* depth) const;
  TReturnEntry* PushReturn();
  void PopReturn();
  void ClearContext(bool returns, bool userVariables, bool breakPoints, bool formItems);
  void BeginTransmission() { ++level; }
  void EndTransmission(bool clearVariables) {
    ClearContext(true, clearVariables, true, true);
    --level;
  }
};
