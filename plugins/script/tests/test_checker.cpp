// The script check over small command files: what each rule reports, the
// cross-checks at the end and the cap on findings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker.h"

namespace {

// Findings as "line kind: text", kind E, W or I; a "-" after the kind
// when the finding came without the checked line.
struct Recorder : CheckReport {
  std::vector<std::string> findings;
  void Finding(int kind, unsigned line, const std::string& text, const char* lineText) override {
    char head = kind == kCheckError ? 'E' : kind == kCheckWarning ? 'W' : kind == kCheckInfo ? 'I' : '?';
    findings.push_back(std::to_string(line) + " " + head + (lineText ? "" : "-") + ": " + text);
  }
};

std::vector<std::string> Check(const std::vector<std::string>& file, long channels = 8) {
  Recorder recorder;
  ScriptChecker checker(&recorder, channels);
  checker.Run([&](int index, std::string& line) {
    if (index >= (int)file.size()) return false;
    line = file[index];
    return true;
  });
  return recorder.findings;
}

// One line whose own finding (the first of the run) is asked for; the
// cross-checks after it are left out. "" when the line passes.
std::string LineFinding(const std::string& line) {
  for (const std::string& f : Check({line})) {
    bool crossCheck = f.find("W-: Variable '") != std::string::npos || f.find("W-: Label '") != std::string::npos ||
                      f.find("definition(s) missing") != std::string::npos;
    if (!f.compare(0, 2, "1 ") && !crossCheck) return f.substr(2);
  }
  return "";
}

TEST(ScriptCheck, RulesPerCommand) {
  struct Case {
    const char* line;
    const char* finding;
  } cases[] = {
      // Keywords and the common arguments.
      {"@SET{A} = 1", "E: Space expected after script command"},
      {"@FOO 1", "E: Unknown script command"},
      {"@QUIET now", "E: Extra characters on line"},
      {"@TRIM", "E: Missing variable"},
      {"@TRIM {1A}", "E: Invalid variable"},
      {"@TRIM {A B}", "E: Invalid variable"},
      {"@TRIM {A[{I}+1]} ! comment", ""},
      {"@TRIM {A[1;]}", "E: Invalid variable"},
      {"\t@set {A} = 1 /* note", ""},
      // Numbers.
      {"@ITEM {A} {B} \",\" -1", "E: Numeric value cannot be negative"},
      {"@ITEM {A} {B} \",\" x", "E: Numeric value expected"},
      {"@ITEM {A} {B} \",\" \"2\"", "E: Numeric value expected"},
      {"@ITEM {A} {B}", "E: Missing delimiter string"},
      {"@CLOSECHAN -1", ""},
      {"@CHANNEL 8", ""},
      {"@CHANNEL 9", "E: Channel number must be between 1 and 8"},
      {"@PORTNO 0", "E: Channel number must be between 1 and 8"},
      {"@INC {A} -2", ""},
      // Texts, files and strings.
      {"@COMMENT", "W: No comment defined"},
      {"@NODE", "W: Node selection is missing"},
      {"@OPENCHAN", "W: Channel selection is missing"},
      {"@CONFIRM \"Go on? \\\" yes\"", ""},
      {"@CONFIRM \"open", "E: Missing end quote"},
      {"@EXECUTE", "E: Missing file name"},
      {"@INCLUDE =x", "E: Invalid file name"},
      {"@BEEP", ""},
      {"@REPLACE {A} \"x\"", "E: Missing 'to' string"},
      {"@INSERT {A}", "E: Missing position value"},
      {"@FIND {A} {B} \"x\"", "E: Missing start variable"},
      {"@GREP {A}", "E: Missing source variable"},
      {"@HEX", "E: Missing parameters"},
      {"@HEX 255", "E: Missing out variable"},
      {"@HEX {H}", "E: Missing parameters"},
      {"@LENGTH", "E: Missing string or string variable"},
      {"@LENGTH {S} {N}", ""},
      {"@READ", "E: Missing filename"},
      {"@READ file.txt", "E: Missing destination variable"},
      {"@APPEND \"f.txt\" {A} {B}", "E: Missing plus-sign"},
      {"@APPEND \"f.txt\" {A} + x", "E: Format error"},
      {"@ERASE \"\"", "E: Missing file name"},
      {"@PUTFILE {F} local", "E: Invalid destination URL"},
      {"@PUTFILE {F}", "E: Missing destination URL"},
      {"@SENDFILE binary \"a.bin\" / text", ""},
      {"@SENDFILE zip", "E: Format error"},
      {"@SELECTFILE {F}", "E: Missing parameters"},
      {"@SELECTFILE {F} \"*.txt\" \"Text\" {DIR}", ""},
      {"@CONCAT {A} {B} x", "E: Format error"},
      {"@FORMAT {A} \"%d\" 12 {B}", ""},
      {"@PASTE {A} {B} SEP \";\"", ""},
      {"@CUT {A} {B} COL 1-3,5 SEP \",\"", ""},
      {"@CUT {A} {B} POS 1-", "E: Invalid format of column or position"},
      {"@CUT {A} {B} ROW 1", "E: Format error"},
      // Expressions.
      {"@SET {A}", "E: Missing equal sign (=)"},
      {"@SET {A} = *2", "E: Incorrect character after equal sign"},
      {"@SET {A} =", "E: Missing expression after ="},
      {"@SET {A} = 12x + 1", "E: Incorrect number (12x)"},
      {"@SET {A} = {B} % 2", "E: Incorrect operator '%'"},
      {"@SET {A} = abc - 1", "E: Incorrect operator '-', '+' expected"},
      {"@SET {A} = 2 * \"x\"", "E: Numeric value expected"},
      {"@SET {A} = \"x\" + {B} + 1", ""},
      {"@MERGE {A} = {B} & {C}", "E: Incorrect operator '&'"},
      {"@CALC {A} = max(1, {B}) * -2.5", ""},
      {"@CALC {A}", "E: Missing equal sign '='"},
      {"@CALC {A} = *2", "E: Incorrect character after equal sign"},
      {"@CALC {A} = sqrt(2)", "E: Unknown function"},
      {"@CALC {A} = pow 2", "E: Missing '('"},
      {"@CALC {A} = min(1, 2", "E: Missing ')'"},
      {"@CALC {A} = (1 + 2))", "E: Mismatching parentheses"},
      {"@CALC {A} = 1 +", "E: Invalid expression"},
      {"@CALC {A} = 1 2", "E: Missing or incorrect operator"},
      {"@CALC {A} = 1 # 2", "E: Format error in line"},
      {"@CALC {A} = {B C}", "E: Non-numeric variable"},
      {"@GETDATE {D} DD.MM.YYYY", ""},
      {"@GETDATE {D} DD.MM.YYY", "E: Invalid format string"},
      {"@GETTIME {T} HH:MM:SS:HH", "E: Invalid format string"},
      {"@GETTIME {T} HH:MM x", "E: Extra characters on line"},
      {"@GETDAY {D} Mo Tu We", "E: Too few days specified"},
      {"@GETDAY {D} 1 2 3 4 5 6 7 8", "E: Too many days specified"},
      // Control flow.
      {"@WHILE {A}", "E-: Missing operator"},
      {"@WHILE {A} !", "E-: Missing operator"},
      {"@WHILE {A} # 2", "E: Incorrect operator"},
      {"@WHILE {A} <", "E-: Missing compare value"},
      {"@IF {A} = 1 @STOP", "E: 'THEN' expected"},
      {"@IF {A} = THEN STOP", "E: Missing compare value"},
      {"@IF {A} # 1 THEN STOP", "E: Incorrect operator"},
      {"@IF {A} IN [a,b THEN STOP", "E: Invalid string list format"},
      {"@IF {A} IN {L} {M} THEN STOP", "E: Invalid array format"},
      {"@IF {A} IN x THEN STOP", "E: Invalid condition format"},
      {"@IF {A} IN THEN STOP", "E: Missing string list/variable"},
      {"@IF {A} matches abc THEN STOP", "E: Invalid regular expression"},
      {"@IF {A} MATCHES \"a.*\" then @GOTO END", ""},
      {"@IF {A} = 1 THEN", "E: Script command expected after 'THEN'"},
      {"@IF {A} = 1 THEN FOO", "E: Incorrect script command after 'THEN'"},
      {"@IF {A} = 1 THEN IF {B} = 2 THEN STOP", "E: Script command not allowed after 'THEN'"},
      {"@IF {A} = 1 THEN ONERROR STOP", ""},
      {"@IFDEF {A} THEN ONERROR STOP", "E: Script command not allowed after 'THEN'"},
      {"@IFDEF {A} STOP", "E: 'THEN' expected"},
      {"@IFERROR THEN SET {A} 1", "E: Missing equal sign (=)"},
      {"@FOREACH {A} ONRECEIVE \"x\" STOP", "E: Script command not allowed after 'FOREACH'"},
      {"@ONERROR @IFERROR THEN STOP", "E: Script command not allowed after 'ONERROR'"},
      {"@ONRECEIVE \"OK\"", "E: Missing script command after text"},
      {"@ONRECEIVE OK STOP", "E: Text must be variable or between quotes"},
      {"@ONRECEIVE \"OK\" FOO", "E: Incorrect script command after text"},
      {"@ONRECEIVE", ""},
      {"@GOTO", "E: Missing label"},
      {"@GOTO A.B", "E: Invalid label"},
      {"@LOG", "E: Missing ON or OFF"},
      {"@LOG on", "E: Missing file name"},
      {"@SCRIPTLOG APPEND \"c:\\log.txt\"", ""},
      {"@PRINTER maybe", "E: Missing ON or OFF"},
      {"@WAITPROMPT", "E: Missing ON or OFF"},
      {"@WAITPROMPT maybe", "E: Invalid option"},
      {"@SETPROMPT", "E: Missing ON or OFF"},
      {"@OPTION VAR", "E: +VAR or -VAR expected"},
      {"@OPTION -var", ""},
      {"@WAITFOR /OK/", ""},
      {"@WAITFOR OK", "E: Missing slash (/)"},
      {"@WAITFOR /OK,/", "E: Missing text to wait for"},
      {"@WAITFOR /OK", "E: Missing slash (/)"},
      {"@SENDHEX h'FF 0x1B {A} \"x\" 27", ""},
      {"@SENDHEX hFF", ""},
      {"@SENDHEX 256", "E: Incorrect hex code"},
      {"@SENDHEX", "E: Missing hex code"},
      {"@EXTRACT {A} \"x\"", "E: Missing variable name"},
      {"@PARSE", "E: Missing filename"},
      // Forms.
      {"@FORM create \"Daily\"", ""},
      {"@FORM CREATEX", "E: Incorrect @FORM sub command"},
      {"@FORM TEXT", "E: Missing text"},
      {"@FORM TEXT Name 1 2 3 4", "E: Incorrect text"},
      {"@FORM TEXT \"Name\" 1 2 3", "E: Numeric value expected"},
      {"@FORM EDITNUMBER {N} 1 2 3 -5 5 1", ""},
      {"@FORM EDITNUMBER {N} 1 2 3 -5 5 -1", "E: Numeric value cannot be negative"},
      {"@FORM GETCHANNEL 1 2 3", "E: Missing variable"},
      {"@FORM RUN now", "E: Extra characters on line"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.finding, LineFinding(c.line)) << c.line;
}

TEST(ScriptCheck, SingleLetterCommands) {
  struct Case {
    const char* line;
    const char* finding;
  } cases[] = {
      {"@!", ""},
      {"@@ anything", ""},
      {"@/ x", ""},
      {"@Q", "E: Unknown script command"},
      {"@A+", ""},
      {"@A", "E: Sign expected (+, -)"},
      {"@E+", "E: No sign allowed (+, -)"},
      {"@E", ""},
      {"@B", ""},
      {"@B- x", "E: Extra characters on line"},
      {"@C- 1X", "E: Destination label expected"},
      {"@L", "E: Missing sign or file name"},
      {"@L  +", ""},
      {"@L+ \"out.log\"", ""},
      {"@L log.txt", ""},
      {"@I", "E: Missing file name"},
      {"@I =x", "E: Invalid file name"},
      {"@D", "E: Missing label"},
      {"@J =X", "E: Invalid character"},
      {"@M", "E: Missing delay"},
      {"@M 10", ""},
      {"@T x", "E: Numeric value expected"},
      {"@W", ""},
      {"@W OK", "E: Text must start with quote"},
      {"@W \"OK\"", ""},
      {"@K", "E: Missing time (HH:MM:SS)"},
      {"@K 23:59:59", ""},
      {"@K 235959", ""},
      {"@K 24:00:00", "E: Hours must be less than 23"},
      {"@K 12:60:00", "E: Minutes must be less than 59"},
      {"@K 12:00:60", "E: Seconds must be less than 59"},
      {"@K 1x:00:00", "E: Invalid hour"},
      {"@K 12:0", "E: Invalid minute"},
      {"@K 12:00:", "E: Invalid second"},
      {"@K (12", "E: Invalid character"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.finding, LineFinding(c.line)) << c.line;
}

TEST(ScriptCheck, CrossChecks) {
  struct Case {
    std::vector<std::string> file;
    std::vector<std::string> findings;
  } cases[] = {
      {{}, {"0 I-: No errors found"}},
      // A jump forward is fine; the label nobody jumps to is not.
      {{"@GOTO LATER", "@SET {A} = 1", "@LABEL later", "@LABEL UNUSED"},
       {"4 W-: Label 'UNUSED' defined but not referenced"}},
      {{"@C+ NOWHERE", "@J HERE", "@D HERE"}, {"1 W-: Label 'NOWHERE' referenced but not defined"}},
      {{"@LABEL A", "@LABEL A", "@GOTO A"}, {"2 E: Label already defined at line 1"}},
      // Variables: defined anywhere in the file counts, also below.
      {{"EXA:P={X};", "@SET {X} = {_PROMPT}", "! {Y} in a comment", "EXB:{Z}; ! {W}"},
       {"2 W-: Variable '_PROMPT' referenced but not defined", "4 W-: Variable 'Z' referenced but not defined"}},
      {{"@LOOP 0", "@LOOP {N}", "@ENDLOOP"},
       {"1 W: Commands inside loop will not be sent", "2 W-: Variable 'N' referenced but not defined",
        "0 E-: 1 @ENDLOOP definition(s) missing"}},
      {{"@ENDLOOP", "@ENDLOOP"}, {"0 E-: 2 @LOOP definition(s) missing"}},
      // What a command writes counts as defined.
      {{"@HEX {H} 255", "@DECIMAL {D} {H}", "@GETDATE {T}", "@CALC {C} = {D} + 1", "@READ \"f\" {R}",
        "EXA:{H}{D}{T}{C}{R};"},
       {"0 I-: No errors found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.empty() ? "empty" : c.file[0]);
    EXPECT_EQ(c.findings, Check(c.file));
  }
}

// After 100 findings no line is read. A count of exactly 100 at the end
// adds "Too many errors found"; the cross-checks run while the count is not
// above 100, each one only when the one before left it there.
TEST(ScriptCheck, CapOfOneHundredFindings) {
  struct Case {
    const char* first;
    const char* second;
    size_t findings;
    const char* last;
  } cases[] = {
      {"@FOO", "@FOO", 101, "0 E-: Too many errors found"},
      // The label warning takes the count to 101: the variable check and the
      // notice are left out.
      {"@GOTO NOWHERE X", "@TRIM {V} x", 101, "1 W-: Label 'NOWHERE' referenced but not defined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<std::string> file(150, "@FOO");
    file[0] = c.first;
    file[1] = c.second;
    int read = 0;
    Recorder recorder;
    ScriptChecker checker(&recorder, 8);
    checker.Run([&](int index, std::string& line) {
      if (index >= (int)file.size()) return false;
      ++read;
      line = file[index];
      return true;
    });
    EXPECT_EQ(100, read);
    ASSERT_EQ(c.findings, recorder.findings.size());
    EXPECT_EQ("100 E: Unknown script command", recorder.findings[99]);
    EXPECT_EQ(c.last, recorder.findings.back());
  }
}

TEST(ScriptCheck, SilentLineCheck) {
  struct Case {
    const char* line;
    bool correct;
  } cases[] = {
      {"@SET {A} = 1", true}, {"@SET {A} 1", false}, {"@LOOP 0", false},
      {"EXA;", true},         {"@GOTO NOWHERE", true}, {"@K 24:00:00", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.correct, ScriptChecker(nullptr, 8).LineIsCorrect(c.line)) << c.line;
}

}  // namespace
