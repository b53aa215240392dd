// Command files through the script plug-in's check: every "@" line parsed
// by its rule, labels, variables and loops cross-checked over the file,
// with at most the check's cap of findings reported.
#include <string>
#include <vector>

#include "checker.h"
#include "plugintargets.h"

namespace {

// Counts what the checker reports while one input goes through it twice: first as a whole file,
// its lines handed over by index, then line by line with a fresh checker each time. The counts
// serve both to test the checker's promises and to build the outcome.
struct TCount : CheckReport {
  int findings = 0, errors = 0;
  void Finding(int kind, unsigned line, const std::string& text, const char* lineText) override {
    ++findings;
    if (kind == kCheckError) ++errors;
    if (kind != kCheckError && kind != kCheckWarning && kind != kCheckInfo) FuzzFail("a finding of kind %d", kind);
  }
};

int RunScriptCheck(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = FuzzSplitLines(std::string(reinterpret_cast<const char*>(data), size));
  TCount count;
  ScriptChecker checker(&count, 8);
  // An index outside the lines returns false and leaves out untouched, so an empty input offers no
  // line at all.
  checker.Run([&](int index, std::string& out) {
    if (index < 0 || index >= (int)lines.size()) return false;
    out = lines[index];
    return true;
  });
  // One finding beyond the cap is accepted; in that case the error totals below are not compared.
  if (count.findings > ScriptChecker::kMaxFindings + 1) FuzzFail("%d findings reported", count.findings);
  if (checker.ErrorCount() < count.errors && count.findings <= ScriptChecker::kMaxFindings)
    FuzzFail("%d errors reported, %d counted", count.errors, checker.ErrorCount());
  // Each line alone, as the input pane checks it.
  int correct = 0;
  // With no report to call, only the verdict counts, and no label or variable carries over between
  // lines.
  for (const std::string& one : lines)
    if (!one.empty() && one[0] == '@' && ScriptChecker(nullptr, 8).LineIsCorrect(one.c_str())) ++correct;
  // The parts cannot overlap: findings stop at 15, below the 16 that one error weighs, and both
  // together reach at most 143. Two errors, three findings and a correct line give 32 + 3 + 1000 =
  // 1035.
  return (count.errors < 8 ? count.errors : 8) * 16 + (count.findings < 16 ? count.findings : 15) +
         (correct ? 1000 : 0);
}

const char* const kScriptTokens[] = {"@SET {A} = ", "@LABEL ", "@GOTO ", "@GOSUB ", "@RETURN", "@IFERROR ",
                                     "@IFDEF ", "@IFNDEF ", "@ONERROR ", "@ONRECEIVE ", "@WAITFOR ", "@WAITPROMPT ",
                                     "@INC ", "@DEC ", "@HEX ", "@DECIMAL ", "@GETDATE ", "@CALC ", "@FOREACH ",
                                     "@ENDLOOP", "@FORM ", "@CHANNEL ", "@OPTION +VAR", "{A}", "{A[1]}", "\"x\"",
                                     "!@", "@@", "\r\n", nullptr};

}  // namespace

const TFuzzTarget kFuzzScriptCheck = {"scriptcheck", RunScriptCheck, 8192, nullptr, kScriptTokens};
