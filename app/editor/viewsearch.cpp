// The line search of the editor's find and replace commands, and the
// search for the next or previous error line.
#include <string.h>

#include <string>

#include "docwin.h"
#include "edithooks.h"
#include "dociter.h"
#include "tabline.h"
#include "viewwin.h"

int ReplaceMode = 0;

namespace {

// Does the search text stand at column, as a whole word when asked?
bool MatchAt(const char* line, int length, int column, const char* search, int searchLength, int wholeWords) {
  if (line[column] != search[0]) return false;
  if (column + searchLength > length) return false;
  if (memcmp(line + column, search, searchLength) != 0) return false;
  if (wholeWords) {
    if (column > 0 && !IsWordSeparator(line[column - 1])) return false;
    // The end of the line counts as a delimiter after a word.
    if (!IsWordSeparator(line[column + searchLength])) return false;
  }
  return true;
}

}  // namespace

int FindInLine(const char* lineText, const char* search, int line, int startColumn, int startLine, int endColumn,
               int endLine, int backward, int caseSensitive, int wholeWords, int square) {
  if (!lineText || !search || !*search) return -1;
  char buffer[TTabLine::Size + 1];
  int length;
  if (!strchr(lineText, '\t')) {
    // Without tabs the columns are the characters.
    length = (int)strnlen(lineText, TTabLine::MaxColumns);
    memcpy(buffer, lineText, (size_t)length);
  } else {
    static TTabLine work;  // UI thread only; too large for the stack
    work.Assign(lineText);
    length = work.Columns();
    memcpy(buffer, work.Expanded(), length);
  }
  buffer[length] = 0;
  if (!caseSensitive) CharUpperBuffA(buffer, length);
  int searchLength = static_cast<int>(strlen(search));
  bool firstLine = line == startLine || square;
  bool lastLine = line == endLine || square;

  if (!backward) {
    if (lastLine && endColumn >= 0 && endColumn < length) {
      length = endColumn;
      buffer[length] = 0;
    }
    int column = firstLine ? startColumn : 0;
    if (column < 0) column = 0;
    for (; column < length; ++column)
      if (MatchAt(buffer, length, column, search, searchLength, wholeWords)) return column;
    return -1;
  }

  int lower = firstLine ? startColumn : 0;
  if (lower < 0) lower = 0;
  int column;
  if (lastLine) {
    column = endColumn - searchLength;
    if (column < lower) return -1;
  } else {
    column = length;
  }
  if (column > length) column = length;
  for (; column >= lower; --column)
    if (MatchAt(buffer, length, column, search, searchLength, wholeWords)) return column;
  return -1;
}

int TViewWin::SearchText(const char* lineText, const char* search, int line, int startColumn, int startLine,
                         int rangeEndColumn, int rangeEndLine, int backward, int caseSensitive, int wholeWords,
                         int method) {
  int column = FindInLine(lineText, search, line, startColumn, startLine, rangeEndColumn, rangeEndLine, backward,
                          caseSensitive, wholeWords, SquareBlockMode && searchSquare);
  if (column < 0) return 0;
  int end = column + static_cast<int>(strlen(search));
  int oldCaretLine = caretLine, oldAnchorLine = anchorLine, oldEndLine = endLine;
  const int oldCaretColumn = caretColumn, oldAnchorColumn = anchorColumn, oldEndColumn = endColumn;

  if (ReplaceMode == 2 && method == 2) {
    // Quiet replace-all: no painting or scrolling per hit.
    anchorColumn = column;
    anchorLine = line;
    endColumn = end;
    endLine = line;
    caretColumn = end;
    caretLine = line;
  } else {
    caretColumn = column;
    caretLine = line;
    ClearBlock(column, line);
    if ((ReplaceMode == 1 || ReplaceMode == 2) && method == 1) {
      endColumn = end;
      endLine = line;
      searchColumn = end;
      searchLine = line;
      SetCaretPos(end, line);
    } else {
      searchColumn = end;
      searchLine = line;
      SetBlock(end, line, 0);
      SetCaretPos(end, line);
      ScrollCaretIntoView(method == 0 ? 2 : 1);
    }
  }
  int first = oldCaretLine, last = oldCaretLine;
  for (int value : {oldAnchorLine, oldEndLine, caretLine, anchorLine, endLine}) {
    if (value < first) first = value;
    if (value > last) last = value;
  }
  InvalidateLines(first, last - first + 1);
  PushMoveUndo(oldCaretColumn, oldCaretLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 0);
  return 1;
}

namespace {

// A line counts as an error when the plug-ins mark a run of it as faulty
// (that run is the match), or when it is a printout of an error word (the
// match runs from the first non-blank character for the word's length).
// Columns are tab-expanded.
int ErrorSpanOf(TViewWin* view, int channel, const char* text, int* first, int* length) {
  int last = 0;
  if (view->FindMarkedSpan(text, first, &last)) {
    *length = last - *first + 1;
    return 1;
  }
  int word = TEditHooks::MatchErrorWord(channel, text);
  if (word <= 0) return 0;
  static TTabLine work;  // UI thread only; too large for the stack
  work.Assign(text);
  const char* expanded = work.Expanded();
  int column = 0;
  while (column < work.Columns() && (expanded[column] == ' ' || expanded[column] == '\t')) ++column;
  *first = column;
  *length = word;
  return 1;
}

}  // namespace

int TViewWin::FindNextError(int forward) {
  const int count = GetLineCount();
  const bool announce = count > 10000;
  if (announce) TEditHooks::Prompt(forward ? "Searching next error..." : "Searching previous error...", 0);
  POINT start = {0, 0};
  GetSearchPos(&start);
  const int channel = owner ? owner->ChannelNumber() : 0;
  int foundLine = -1, foundColumn = 0, foundLength = 0;
  std::string text;
  for (int line = start.y + (forward ? 1 : -1); line >= 0 && line < count; line += forward ? 1 : -1) {
    {
      TDocLock lock(document);
      const char* stored = document->GetLinePtr(line);
      text.assign(stored ? stored : "");
    }
    if (ErrorSpanOf(this, channel, text.c_str(), &foundColumn, &foundLength)) {
      foundLine = line;
      break;
    }
  }
  if (announce) TEditHooks::Prompt(nullptr, 0);
  if (foundLine < 0) {
    TEditHooks::Prompt(forward ? "No errors found (next error)" : "No errors found (previous error)", 1);
    return 0;
  }
  int oldColumn = caretColumn, oldLine = caretLine;
  int oldAnchorColumn = anchorColumn, oldAnchorLine = anchorLine, oldEndColumn = endColumn, oldEndLine = endLine;
  SelectRange(foundLine, foundColumn, foundLength);
  searchColumn = caretColumn;
  searchLine = caretLine;
  PushMoveUndo(oldColumn, oldLine, oldAnchorColumn, oldAnchorLine, oldEndColumn, oldEndLine, 1);
  return 1;
}
