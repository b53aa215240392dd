// Finding what to look up in the documentation: the keyword of the last
// command or printout in a channel's output, the help context of an "@"
// line, the word a typed line asks for. Pure text work over the lines of a
// window, so the channel's target answers only the two questions a line
// source is asked.
#pragma once

#include <string>
#include <vector>

// The lines of a text window as the look-ups read them.
class TDocLines {
 public:
  virtual ~TDocLines() {}
  virtual int Count() const = 0;
  virtual std::string Line(int index) const = 0;
  // The channel's prompt test.
  virtual bool IsPrompt(const std::string& text) const { return false; }
  // The fault code the channel's target reads on the line; 0 for none.
  virtual int FaultCode(const std::string& text) const { return 0; }
  // The target's kind of a printout line.
  enum { KindOther = 0, KindHeader = 1, KindAlarm = 2, KindCeasing = 3 };
  virtual int LineKind(const std::string& text) const { return KindOther; }
  // Whether the text starts with a word of the target's list 5, the words
  // that end a command's reply.
  virtual bool StartsWithReplyWord(const std::string& text) const { return false; }
  // How the target marks manual-page references: not at all, or by one of
  // ">", "$", "#" and "%" before the page's name, either right before it
  // or with one more character between.
  enum { ManPagesNone = 0, ManPagesMarked = 1, ManPagesMarkedSkipOne = 2 };
  virtual int ManualPageMarks() const { return ManPagesNone; }
};

// Browser categories the link asks for.
enum {
  DocAny = 0,
  DocInstructions = 6,
  DocCommands = 7,
  DocPrintouts = 8,
  DocJobProcedures = 11,
  DocChosenAny = 13,
  DocManualPages = 14
};

struct TDocKeyword {
  std::string keyword;
  std::string faultCode;  // "FAULT CODE n", or empty
  int category = DocAny;
};

// The keyword of the last command of the window (or of what an ordered
// job printed), with its fault-code text unless faultCodes is false; 0
// when nothing is found.
int ExtractPrintoutKeyword(const TDocLines& lines, TDocKeyword& out, bool faultCodes = true);
// "FAULT CODE n" for the first line from first on that carries a fault
// code; empty when none does.
std::string FindFaultCode(const TDocLines& lines, int first);

// The program's help context for a line that starts with "@" after blanks.
int AtCommandHelpContext(const char* line);

// A typed text's request when no kind of word was recognised in it: its
// first word (or, with a block, the whole text), the category and the
// parameter under the caret. 0 when the text gives nothing to look up
// (empty, "#", a comment start).
struct TDocTextRequest {
  std::string text;
  int category = DocAny;
  bool hasParameter = false;
  std::string parameter;
};
int FirstWordRequest(const char* text, bool block, int caretColumn, bool slashComments, TDocTextRequest& out);

// The command word of a line holding ";": after blanks, a command-start
// character ("<" or ":"; "<" or "*" for targets with "/*" comments), an
// optional comment start, then the word to a tab, blank, ":" or ";". 1
// with the word's columns when it is longer than two characters.
int CommandWordSpan(const char* text, bool slashComments, int& start, int& end);

// What a text at a line of the window is, for a look-up: 1 a command, 2 a
// printout, 3 an instruction (an alarm's), 4 a manual page, 0 nothing; the
// span of columns to look up. The kind's category is DocKindCategory.
enum { DocKindNone = 0, DocKindCommand = 1, DocKindPrintout = 2, DocKindInstruction = 3, DocKindManualPage = 4 };
int ClassifyDocText(const TDocLines& lines, const std::string& text, int line, bool slashComments, int& start,
                    int& end);
int DocKindCategory(int kind);

// The keywords of the document-type dialog for the lines from first to
// last of a window, with their categories, as the list shows them.
struct TDocListItem {
  std::string keyword;
  int category;
};
void BuildDocKeywordList(const TDocLines& lines, int firstVisible, int lastVisible, std::vector<TDocListItem>& out);
