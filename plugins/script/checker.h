// The script check: parses the "@" lines of a command file (and the
// terminal's single-letter commands) without running anything, and
// cross-checks labels, variables and loops over the whole file.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Scanning helpers the rules share.
namespace checkscan {
// What may not begin a label, a file name or a letter command's argument.
extern const char kPunctuation[];
// The end of a statement: the line's end, a "!" comment or "/*".
bool StatementEnds(const char* p);
// The word at p, up to a blank or the end of the statement; p moves past it.
std::string Word(const char*& p);
// The word at p is this one, any case.
bool WordIs(const char* p, const char* word);
}  // namespace checkscan

enum { kCheckError = 256, kCheckWarning = 1280, kCheckInfo = 512 };

// Where the findings go; none for the silent line check.
class CheckReport {
 public:
  virtual ~CheckReport() {}
  // lineText is the checked line, or null.
  virtual void Finding(int kind, unsigned line, const std::string& text, const char* lineText) = 0;
};

class ScriptChecker {
 public:
  enum { kMaxFindings = 100 };

  // channelLimit: the highest channel number CHANNEL and PORTNO accept.
  ScriptChecker(CheckReport* report, long channelLimit);

  // The whole file: readLine(index, text) gives line index (from 0) until
  // it answers false.
  void Run(const std::function<bool(int, std::string&)>& readLine);
  // One "@" line alone; true when it has no error.
  bool LineIsCorrect(const char* line);

  int ErrorCount() const { return errors; }

 private:
  struct LabelEntry {
    std::string name;
    unsigned line;
    bool used;
  };
  struct VariableEntry {
    std::string name;
    unsigned line;
    bool defined;
  };

  CheckReport* report;
  long channelLimit;
  unsigned lineNo = 1;
  int errors = 0;
  bool lineHasError = false;
  const char* lineText = nullptr;
  std::vector<LabelEntry> labelRefs;
  std::vector<LabelEntry> labelDefs;
  std::vector<VariableEntry> variables;
  long loopBalance = 0;

  void Report(int kind, const std::string& text, bool withLine = true);
  bool Fail(const std::string& text, bool withLine = true) {
    Report(kCheckError, text, withLine);
    return false;
  }
  void ScriptLine(const char* line);
  void CommandLine(const char* line);
  void CrossCheckLabels();
  void CrossCheckVariables();

  // ---- the rules; each answers false after reporting
  bool Command(int keyword, const char*& p);
  bool AfterCommand(const char*& p, int parent, const char* what);
  bool SingleLetter(const char* p);
  bool If(const char*& p);
  bool ValueExpression(const char*& p, const char* operators);
  bool Arithmetic(const char*& p);
  bool DateTimeFormat(const char*& p, bool date);
  bool Time(const char*& p);
  bool Form(const char*& p);
  bool Cut(const char*& p);
  bool SendHex(const char*& p);

  // ---- arguments
  // A reference at p: 1 read, 0 none there, -1 malformed (reported).
  int Ref(const char*& p, bool define);
  bool NeedRef(const char*& p, bool define, const char* missing = "Missing variable");
  bool Number(const char*& p, bool negative, bool optional = false, long* literal = nullptr, bool* isLiteral = nullptr);
  bool Text(const char*& p, bool required, const char* missing = nullptr, int missingKind = kCheckError,
            bool stopAtRef = false);
  bool Quoted(const char*& p);
  bool String(const char*& p, const char* missing);
  bool FileOrRef(const char*& p, const char* missing, const char* invalid);
  bool Label(const char*& p, bool define, const char* missing);
  bool Trailing(const char* p);
  void UseVariable(const std::string& name, bool define);
};
