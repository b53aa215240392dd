// Undress and case conversion of lines, and the views' commands for them.
#include "undress.h"

#include <windows.h>
#include <string.h>

#include "apprec.h"
#include "docwin.h"
#include "edithooks.h"
#include "tabline.h"
#include "textutil.h"
#include "viewwin.h"

namespace {

// Blanks next to one of these can go, so "a = b" strips to "a=b". '!' and '/' are in the set
// because they start comments.
const char Separators[] = ":=,-&;!/";
// Within quotes the quote mark counts as well, so blanks just inside the quotes go: "\" ab \""
// becomes "\"ab\"".
const char QuotedSeparators[] = ":=,-&;!/\"";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Counts display columns, not bytes: a tab moves on to the next multiple of TabSize, so it adds
// between one and TabSize columns depending on where it stands.
int Width(const std::string& text) {
  int width = 0;
  for (char c : text) width = c == '\t' ? (width / TTabLine::TabSize + 1) * TTabLine::TabSize : width + 1;
  return width;
}

// The index of the character at a display column (the text's end past it).
size_t IndexAt(const std::string& text, int column) {
  if (column <= 0) return 0;
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int next = text[i] == '\t' ? (width / TTabLine::TabSize + 1) * TTabLine::TabSize : width + 1;
    // A column anywhere inside a tab gives the tab's own index, so a span edge never cuts a tab in
    // two.
    if (next > column) return i;
    width = next;
  }
  return text.size();
}

// A line split into the part before the span, the part in it and the part
// after it.
struct TSplit {
  std::string front, part, aside;
};

// A negative start or end leaves that side open. The three parts put together give the text back
// unchanged, which is what lets the callers rework only the middle one.
TSplit Split(const std::string& text, int start, int end) {
  TSplit split;
  size_t from = start >= 0 ? IndexAt(text, start) : 0;
  size_t to = end >= 0 ? IndexAt(text, end) : text.size();
  // Without this, an end left of the start would wrap the unsigned length below and take the rest
  // of the line into the part.
  if (to < from) to = from;
  split.front = text.substr(0, from);
  split.part = text.substr(from, to - from);
  split.aside = text.substr(to);
  return split;
}

// strchr also finds the terminating zero, so a zero character, which PutBlanks uses for the line's
// ends, must be ruled out first.
bool Contains(const char* set, char c) { return c && strchr(set, c) != nullptr; }

size_t SkipBlanks(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && IsBlank(text[n])) ++n;
  return n;
}

// One matching rule is enough. UndressLines passes the part before StripLine has worked on it, so
// comments and extra blanks still count here.
bool MatchesDeletion(const std::string& text, const UndressOptions& o, THeaderTest isHeader, void* context) {
  // An empty search text is skipped because a comparison of length zero would match every line
  // that has a character at the tested place.
  if (o.useString && o.text60[0]) {
    size_t at = o.stringAtFirst ? 0 : SkipBlanks(text);
    size_t length = strnlen(o.text60, sizeof o.text60);
    if (at < text.size() && text.compare(at, length, o.text60, length) == 0) return true;
  }
  if (o.usePattern && o.text316[0]) {
    // The copy is bounded by the field's size and gives WildcardMatch a terminated string even
    // when the field is full.
    std::string pattern(o.text316, strnlen(o.text316, sizeof o.text316));
    if (WildcardMatch(text.c_str(), pattern.c_str())) return true;
  }
  if (o.useChars && o.lineChars[0]) {
    std::string chars(o.lineChars, strnlen(o.lineChars, sizeof o.lineChars));
    // Only spaces are skipped here, while the string test above skips tabs too; a leading tab is
    // therefore itself the character looked up.
    size_t at = o.charsAtFirst ? 0 : text.find_first_not_of(' ');
    if (at != std::string::npos && at < text.size() && chars.find(text[at]) != std::string::npos) return true;
  }
  if (o.headings && isHeader && isHeader(text.c_str(), context)) return true;
  return false;
}

// A run of blanks and tabs from i: one blank, or none next to a separator.
void PutBlanks(const std::string& text, size_t* i, std::string& out, const char* separators) {
  size_t end = *i;
  while (end < text.size() && IsBlank(text[end])) ++end;
  // The left neighbour comes from the output, not the input, so a comment already removed does not
  // count: "A !x! B" drops the first run before '!', then sees 'A' and 'B' around the second and
  // gives "A B". At the line's ends the neighbour is 0, which is no separator, so a run there
  // shrinks to one blank.
  char before = out.empty() ? 0 : out.back();
  char after = end < text.size() ? text[end] : 0;
  if (!Contains(separators, before) && !Contains(separators, after)) out += ' ';
  *i = end;
}

std::string StripLine(const std::string& text, const UndressOptions& o) {
  std::string out;
  // The loop has no step of its own: each branch moves i past what it consumed, and a new branch
  // must do the same.
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (IsBlank(c) && o.spaces) {
      // A comment right after the run counts as the separator it starts with.
      PutBlanks(text, &i, out, Separators);
      continue;
    }
    if (c == '!' && o.comments) {
      // "A!x!B" becomes "AB" and "A!x;B" becomes "A;B". With neither mark following, the rest of
      // the line is comment and is dropped.
      size_t end = text.find_first_of("!;", i + 1);
      if (end == std::string::npos) break;
      // The closing '!' goes with the comment; a ';' ends the command and stays.
      i = text[end] == '!' ? end + 1 : end;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*' && o.comments) {
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) break;
      i = end + 2;
      continue;
    }
    if (c == '"') {
      out += c;
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (IsBlank(text[i]) && o.spaces) {
          PutBlanks(text, &i, out, QuotedSeparators);
          continue;
        }
        out += text[i++];
      }
      if (i < text.size()) out += text[i++];
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

bool WhiteOnly(const std::string& text) { return SkipBlanks(text) == text.size(); }

}  // namespace

std::vector<std::string> UndressLines(const std::vector<std::string>& lines, const UndressOptions& o,
                                      const TTextSpan& span, THeaderTest isHeader, void* context) {
  // Joining erases lines, so the work is done on a copy, and in.size() has to be read afresh
  // wherever the last line is looked for.
  std::vector<std::string> in(lines), out;
  for (size_t n = 0; n < in.size(); ++n) {
    const bool firstLine = n == 0, lastLine = n + 1 == in.size();
    TSplit split = Split(in[n], firstLine || span.square ? span.startColumn : -1,
                         lastLine || span.square ? span.endColumn : -1);
    // Each further pass has joined one more line and erased it from the copy, so the loop ends at
    // the latest when no line follows. Deletion rules and stripping run again on the joined text.
    for (;;) {
      const bool matched = MatchesDeletion(split.part, o, isHeader, context);
      std::string text = StripLine(split.part, o);
      const char end = text.empty() ? 0 : text.back();
      // Text behind the span would end up in the middle of a joined line, so only a line whose
      // span reaches its end is continued.
      if (o.unwrap && (end == '&' || end == ')' || end == ',') && n + 1 < in.size() && split.aside.empty()) {
        TSplit next = Split(in[n + 1], span.square ? span.startColumn : -1,
                            n + 2 == in.size() || span.square ? span.endColumn : -1);
        std::string joined = text + next.part;
        // The joined line must fit by bytes and by display columns, since tabs make these differ.
        // If it doesn't fit, this line is put out as it is and the next one is handled on its own.
        if (joined.size() < TTabLine::Size && Width(split.front + joined) < TTabLine::Size) {
          split.part = joined;
          split.aside = next.aside;
          in.erase(in.begin() + (long)n + 1);
          continue;
        }
        out.push_back(split.front + text + split.aside);
        break;
      }
      if (matched || (o.emptyLines && WhiteOnly(text))) {
        // Text outside the span stays.
        if (!split.front.empty() || !split.aside.empty()) out.push_back(split.front + split.aside);
      } else {
        out.push_back(split.front + text + split.aside);
      }
      break;
    }
  }
  return out;
}

std::vector<std::string> ConvertCaseLines(const std::vector<std::string>& lines, const CaseOptions& o, int mode,
                                          const TTextSpan& span, std::vector<int>* changed) {
  std::vector<std::string> out;
  for (size_t n = 0; n < lines.size(); ++n) {
    const bool firstLine = n == 0, lastLine = n + 1 == lines.size();
    TSplit split = Split(lines[n], firstLine || span.square ? span.startColumn : -1,
                         lastLine || span.square ? span.endColumn : -1);
    std::string& text = split.part;
    // The state starts anew for each line and at the span's start, so quotes and comments do not
    // carry over from the line before.
    int state = 0;  // 1 quoted, 2 comment
    for (char& c : text) {
      if (state == 0 && (c == '"' || c == '!')) {
        state = c == '"' ? 1 : 2;
        continue;
      }
      if ((state == 1 && c == '"') || (state == 2 && c == '!')) {
        state = 0;
        continue;
      }
      bool convert = state == 0 ? o.commands != 0 : state == 1 ? o.quoted != 0 : o.comments != 0;
      if (!convert) continue;
      char upper = c, lower = c;
      CharUpperBuffA(&upper, 1);
      CharLowerBuffA(&lower, 1);
      // Any mode other than upper and lower swaps the case. A character without case equals both
      // its forms and stays as it is.
      if (mode == CaseUpper)
        c = upper;
      else if (mode == CaseLower)
        c = lower;
      else
        c = c == upper ? lower : upper;
    }
    std::string result = split.front + text + split.aside;
    if (changed && result != lines[n]) changed->push_back((int)n);
    out.push_back(result);
  }
  return out;
}

// ------------------------------------------------------------ the views

namespace {

bool OwnerHeader(const char* line, void* context) {
  TMdiWin* owner = static_cast<TMdiWin*>(context);
  return owner && owner->IsPrintoutHeader(line);
}

}  // namespace

// Returns 0 when there is nothing to work on: no lines, or a selection asked for without a block.
// The default span of -1 columns takes whole lines.
int TViewWin::TextSpan(int selection, int* first, int* last, TTextSpan* span) {
  *first = 0;
  *last = GetLineCount() - 1;
  *span = TTextSpan();
  if (!selection) return *last >= 0;
  if (!blockActive) return 0;
  POINT a, b;
  GetBlockRange(&a, &b);
  *first = a.y;
  *last = b.y;
  span->startColumn = a.x;
  span->endColumn = b.x;
  span->square = SquareBlockMode;
  if (!span->square && b.x == 0 && b.y > a.y) {
    // A block ending at column 0 holds nothing of its last line.
    --*last;
    span->endColumn = -1;
  }
  return 1;
}

// Needs at most as many new lines as old ones, because nothing is inserted here. UndressLines only
// keeps or lowers the count, and ConvertCaseLines keeps it.
void TViewWin::ReplaceRange(int first, int last, const std::vector<std::string>& lines) {
  const int old = last - first + 1;
  const int now = (int)lines.size();
  {
    TDocLock lock(document);
    for (int i = 0; i < now && i < old; ++i) {
      document->SetLine(first + i, lines[(size_t)i].c_str());
      document->SetLineFlags(first + i, 0);
    }
    if (old > now) document->DeleteLines(first + now, old - now);
    if (document->GetLineCount() == 0) document->InitEmpty();
  }
  if (old > now) {
    RemoveBookmarks(first + now, old - now);
    AdjustBookmarks(first + old - 1, now - old, 0, 0);
    MoveBreakpoints(first + now, now - old);
  }
}

void TViewWin::AfterBulkChange(int first, int selection, int anchorColumn, int endColumn, int endLine) {
  RelayoutWindow();
  // The lines from first on may all have been deleted at the document's end, so the caret line is
  // held within what is left.
  int line = first < GetLineCount() ? first : GetLineCount() - 1;
  if (line < 0) line = 0;
  HScroll(SkStart, 0);
  VScroll(SkThumbPos, line > 2 ? line - 2 : 0);
  SetCaretPos(0, line);
  if (selection && endLine >= 0)
    SetBlock(endColumn, endLine < GetLineCount() ? endLine : GetLineCount() - 1, 0, anchorColumn, line);
  else
    ClearBlock(0, line);
  // The records name lines that moved: the history goes.
  undoList.Clear();
  redoList.Clear();
  NotifyUndoStates();
  TEditHooks::Call(TEditHooks::UndoNames, this, 0, 0);
  SetModified(1);
  if (hWnd) Invalidate();
  TEditHooks::Prompt(nullptr, 0);
}

int TViewWin::Undress(const UndressOptions& options) {
  int first, last;
  TTextSpan span;
  if (!TextSpan(options.selection, &first, &last, &span)) return 0;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  TEditHooks::Prompt("Undressing ...", 0);
  std::vector<std::string> lines;
  for (int line = first; line <= last; ++line) {
    // The text is copied out because ReplaceRange overwrites these lines; a null line counts as
    // empty.
    const char* text = document->GetLinePtr(line);
    lines.push_back(text ? text : "");
  }
  std::vector<std::string> result = UndressLines(lines, options, span, OwnerHeader, owner);
  ReplaceRange(first, last, result);
  RecheckDocument();
  // With no line left this is first - 1, so the column is not measured then and -1 is passed on,
  // which clears the block.
  const int endLine = first + (int)result.size() - 1;
  const int endColumn = result.empty() ? 0 : GetLineColumns(endLine < first ? first : endLine);
  AfterBulkChange(first, options.selection, span.startColumn < 0 ? 0 : span.startColumn, endColumn,
                  result.empty() ? -1 : endLine);
  SetCursor(old);
  return 1;
}

int TViewWin::ConvertCase(const CaseOptions& options, int mode) {
  int first, last;
  TTextSpan span;
  if (!TextSpan(options.selection, &first, &last, &span)) return 0;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  // The order must follow CaseUpper, CaseLower and CaseOpposite, which index it.
  const char* names[] = {"upper", "lower", "opposite"};
  char text[64];
  snprintf(text, sizeof text, "Converting to %s case ...", names[mode >= 0 && mode <= 2 ? mode : 0]);
  TEditHooks::Prompt(text, 0);
  std::vector<std::string> lines;
  for (int line = first; line <= last; ++line) {
    const char* stored = document->GetLinePtr(line);
    lines.push_back(stored ? stored : "");
  }
  std::vector<int> changed;
  std::vector<std::string> result = ConvertCaseLines(lines, options, mode, span, &changed);
  ReplaceRange(first, last, result);
  // The line count is unchanged, so an index in the result still names the document line first +
  // index.
  for (int index : changed) NotifyLinesChanged(first + index, 1);
  AfterBulkChange(first, options.selection, span.startColumn < 0 ? 0 : span.startColumn,
                  span.endColumn < 0 ? GetLineColumns(last) : span.endColumn, last);
  SetCursor(old);
  return 1;
}
