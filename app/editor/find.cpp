// The search loop of the views, the replacement of one match in the edit
// view, and the find and replace dialogs.
#include "find.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "apprec.h"
#include "docwin.h"
#include "edithooks.h"
#include "editwin.h"
#include "msgdlg.h"
#include "tabline.h"
#include "viewwin.h"

// Walks the lines of a document looking for the find text and, in replace mode, puts the
// replacement in its place. Search sets the scope and the start, calls SearchText line by line and
// hands a hit to ReplaceAtMatch, whose result says whether to go on. Both work on the selection
// fields: Search reads the match from anchorColumn and endColumn, and a replacement sets them
// around the new text. FindText, ReplaceText, ReplaceMode and the options must be set before
// Search starts.
char FindText[FindTextSize] = "";
char ReplaceText[FindTextSize] = "";

// Loaded on first use. Callers get the one shared object, so a change to it holds for later
// searches, while a running Search works on its own copy.
FindOptions& SearchOptions() {
  static FindOptions options;
  static bool loaded = false;
  if (!loaded) {
    options.Load();
    loaded = true;
  }
  return options;
}

namespace {

std::string LineOf(TDocument* document, int line) {
  const char* text = document->GetLinePtr(line);
  return text ? text : "";
}

}  // namespace

int TViewWin::Search(int again) {
  if (!document || !FindText[0]) return 0;
  const FindOptions options = SearchOptions();
  const int count = GetLineCount();
  if (count <= 0) return 0;
  POINT first = {0, 0}, last = {TTabLine::MaxColumns, count - 1};
  const int inBlock = options.selection != 0;
  if (inBlock) {
    if (!blockActive) return 1;
    GetBlockRange(&first, &last);
  }
  const int backward = options.backward != 0;
  const int square = inBlock && SquareBlockMode;
  searchSquare = square;
  if (count > 10000) {
    char text[FindTextSize + 40];
    snprintf(text, sizeof text, "Searching for '%s'...", FindText);
    TEditHooks::Prompt(text, 0);
  }
  HCURSOR oldCursor = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  document->Lock();
  char pattern[FindTextSize];
  snprintf(pattern, sizeof pattern, "%s", FindText);
  const int length = (int)strlen(pattern);
  // Only the copy is changed to upper case, so the messages still show FindText as it was entered.
  if (!options.caseSensitive) CharUpperBuffA(pattern, (DWORD)length);

  // Where the search starts.
  POINT at = backward ? last : first;
  POINT position = {0, 0};
  int fromPosition = again;
  if (GetSearchPos(&position) && !options.entireScope) fromPosition = 1;
  if (fromPosition) {
    if (!GetSearchPos(&position)) position = POINT{searchColumn, searchLine};
    at = position;
    if (backward && again && at.x > 0) --at.x;
    if (at.y < first.y || (at.y == first.y && at.x < first.x && !backward)) at = first;
    if (at.y > last.y) at = last;
  }

  // A local copy, because ReplaceAtMatch may switch it to Quiet in the middle of a run, and that
  // must not change the saved options.
  int method = options.method;
  int matches = 0, total = 0, stopped = 0;
  // A match found: replaced (or not) and counted; 0 ends the search.
  auto take = [&](int line, int* scopeEnd) {
    int replaced = 0;
    int result = ReplaceAtMatch(&method, line, &replaced, scopeEnd);
    // A match that was passed over counts in matches but not in total: three matches with one
    // answered No give 3 and 2. A single replacement returns 0 yet sets replaced, so it is counted
    // before the search stops. A plain find ends with stopped set and matches 0, which is why the
    // final result tests both.
    if (result || replaced) {
      ++matches;
      total += replaced;
    }
    if (!result) stopped = 1;
    return result;
  };
  if (!backward) {
    int column = at.x;
    // The scope's end on the current line, which follows its replacements.
    int lineEnd = -1, endOfLine = at.y;
    for (int line = at.y; line <= last.y && !stopped;) {
      const std::string text = LineOf(document, line);
      // The end is worked out once per line and then kept, because a replacement may have moved
      // it. The text, however, is read again on each pass, since the last pass may have changed
      // it.
      if (lineEnd < 0 || endOfLine != line) {
        lineEnd = line == last.y || square ? last.x : TTabLine::MaxColumns + 1;
        endOfLine = line;
      }
      int startColumn = square ? (column > first.x ? column : first.x) : column;
      int endColumn = lineEnd;
      if (!SearchText(text.c_str(), pattern, line, startColumn, line, endColumn, square ? line : last.y, 0,
                      options.caseSensitive, options.wholeWords, method)) {
        ++line;
        column = square ? first.x : 0;
        continue;
      }
      int scopeEnd = endColumn;
      if (!take(line, &scopeEnd)) break;
      // On from the end of the match or of its replacement.
      column = this->endColumn;
      if (line == last.y || square) lineEnd = scopeEnd;
    }
  } else {
    int column = at.x;
    for (int line = at.y; line >= first.y && !stopped;) {
      const std::string text = LineOf(document, line);
      int lower = line == first.y || square ? first.x : 0;
      if (!SearchText(text.c_str(), pattern, line, lower, line == first.y || square ? line : -1, column, line, 1,
                      options.caseSensitive, options.wholeWords, method)) {
        --line;
        column = square ? last.x : TTabLine::MaxColumns + 1;
        continue;
      }
      // The match may be selected in either direction, so the smaller column is its start. The
      // next pass ends there, left of the replacement, so a change in length does not matter and
      // scopeEnd is not carried on.
      const int matchStart = anchorColumn < this->endColumn ? anchorColumn : this->endColumn;
      int scopeEnd = last.x;
      if (!take(line, &scopeEnd)) break;
      column = matchStart;
    }
  }
  searchSquare = 0;
  const int found = stopped || matches > 0;
  // A quiet replacement sets the caret fields without scrolling or drawing, so the block state,
  // the scrolling and the repaint follow here once for the whole run.
  if (ReplaceMode == 2 && method != 0 && matches > 0) {
    caretColumn = endColumn;
    caretLine = endLine;
    blockActive = IsBlockActive(anchorColumn, anchorLine, endColumn, endLine);
    ScrollCaretIntoView(1, 1);
    CaretMoved();
    FireEditCommands();
    if (hWnd) Invalidate();
  }
  if (ReplaceMode != 0 && matches > 0) {
    char text[2 * FindTextSize + 80];
    snprintf(text, sizeof text, "Replaced %d occurencies of '%s' into '%s'.", total, FindText, ReplaceText);
    TEditHooks::Prompt(text, 0);
  } else if (count > 10000) {
    TEditHooks::Prompt(nullptr, 0);
  }
  document->Unlock(ReplaceMode ? 2 : 1);
  SetCursor(oldCursor);
  return found;
}

void TEditWin::GrabFindText() {
  if (blockActive) {
    // A block over several lines leaves FindText as it was.
    if (anchorLine != endLine) return;
    int length = 0;
    char* text = TViewWin::GetBlockText(&length);
    if (text && *text) snprintf(FindText, sizeof FindText, "%s", text);
    delete[] text;
    return;
  }
  POINT at = {caretColumn, caretLine};
  TTabLine tab;
  tab.Load(document, caretLine);
  // GetWordBounds moves at.x to the word's start. It is a column, so the word is cut from the
  // expanded text and not from the stored line.
  int length = tab.GetWordBounds(&at);
  if (length <= 0) return;
  std::string word(tab.Expanded() + at.x, (size_t)length);
  snprintf(FindText, sizeof FindText, "%s", word.c_str());
}

int TEditWin::ReplaceAtMatch(int* method, int line, int* replaced, int* scopeEnd) {
  if (replaced) *replaced = 0;
  if (ReplaceMode == 0) return 0;
  const int all = ReplaceMode == 2;
  RECT place = {0, LineToY(line) - 10, 0, LineToY(line) + lineHeight + 10};
  if (hWnd) MapWindowPoints(hWnd, nullptr, (POINT*)&place, 2);
  if (*method == FindOptions::Prompt) {
    int answer = ShowMsgDlgEx(all ? "ASKREPL2DLG" : "ASKREPL1DLG", hWnd, place.top, place.bottom, 3908,
                              "Tellarc - Replace", IDYES, "Replace this occurrence of '%s'?", FindText);
    // Cancel ends the whole search, No leaves this match and goes on to the next. Answer 5
    // replaces this match and, through the caller's method, the later ones without asking.
    if (answer == IDCANCEL) return 0;
    if (answer == IDNO) return 1;
    if (answer == 5) *method = FindOptions::Quiet;
  }
  const char* stored = document->GetLinePtr(line);
  const std::string old = stored ? stored : "";
  // Columns and characters are the same on a line without tabs; only
  // other lines need the expansion.
  static TTabLine tab, fitted;  // UI thread only; too large for the stack
  const bool plain = old.find('\t') == std::string::npos && !strchr(ReplaceText, '\t');
  if (!plain) tab.Assign(old.c_str());
  const int oldColumns = plain ? (int)old.size() : tab.Columns();
  // Columns at or beyond the end of the text map to its length, which keeps the substr calls below
  // within range.
  auto indexOf = [&](int column) {
    if (column >= oldColumns) return (int)old.size();
    return plain ? column : tab.ColumnToChar(column);
  };
  const int from = anchorColumn < endColumn ? anchorColumn : endColumn;
  const int to = anchorColumn < endColumn ? endColumn : anchorColumn;
  const int fromIndex = indexOf(from);
  const int toIndex = indexOf(to);
  std::string text = old.substr(0, (size_t)fromIndex) + ReplaceText + old.substr((size_t)toIndex);
  int width = 0;
  if (plain)
    width = (int)text.size();
  else
    for (char c : text) width = c == '\t' ? (width / TTabLine::TabSize + 1) * TTabLine::TabSize : width + 1;
  // Characters and columns are both checked, because a tab is one character but can fill several
  // columns. This happens before the document is touched, so a refused line keeps its text.
  if (text.size() >= TTabLine::Size || width >= TTabLine::Size) {
    const TUndoPlace before = UndoPlace();
    SetCaretPos(from, line);
    ScrollCaretIntoView(2, 1);
    PushMoveUndo(before.caretColumn, before.caretLine, before.anchorColumn, before.anchorLine, before.endColumn,
                 before.endLine, 0);
    int answer = ShowMsgDlgEx(all ? "DELBUTDLG" : "COMMERRDLG", hWnd, place.top, place.bottom, 3860,
                              "Tellarc - Replace", all ? IDYES : IDOK,
                              all ? "Cannot replace '%s' into '%s' on this line (maximum line length exceeded)"
                                    "\n\nDo you want to continue replace?"
                                  : "Cannot replace '%s' into '%s' on this line (maximum line length exceeded)",
                              FindText, ReplaceText);
    return all && answer == IDYES;
  }
  // Taken before the line and the selection change, so that the undo step can bring back the old
  // caret and block.
  const TUndoPlace before = UndoPlace();
  if (!plain) fitted.Assign(text.c_str());
  {
    TDocLock lock(document);
    document->SetLine(line, text.c_str());
    document->SetLineFlags(line, 0);
  }
  NotifyLinesChanged(line, 1);
  if (replaced) *replaced = 1;
  auto columnOf = [&](int index) {
    if (index >= (int)text.size()) return width + (index - (int)text.size());
    return plain ? index : fitted.CharToColumn(index);
  };
  // For "foo bar" with "foo" replaced by "quux", from is 0, to is 3 and newEnd is 4. A forward
  // search continues at newEnd, so replacing "a" by "aa" does not find its own result again.
  const int newEnd = columnOf(fromIndex + (int)strlen(ReplaceText));
  const int grown = (int)text.size() - (int)old.size();
  AdjustBookmarks(line, 0, to, width - oldColumns);
  // The end is turned into a character index, shifted by the growth in characters and turned back
  // into a column, since tabs may now have another width. In the example above, a scope end at
  // column 5 moves to 6.
  if (scopeEnd) {
    // The scope's end keeps its place in the text.
    int index = *scopeEnd < oldColumns ? indexOf(*scopeEnd) : (int)old.size() + (*scopeEnd - oldColumns);
    int column = columnOf(index + grown);
    *scopeEnd = column > TTabLine::MaxColumns ? TTabLine::MaxColumns : column;
  }
  anchorColumn = from;
  endColumn = newEnd;
  endLine = anchorLine = line;
  if (all && *method == FindOptions::Quiet) {
    caretColumn = newEnd;
    caretLine = line;
  } else {
    SetCaretPos(newEnd, line);
    blockActive = IsBlockActive(anchorColumn, anchorLine, endColumn, endLine);
    ScrollCaretIntoView(0);
    DrawLineNow(line);
  }
  RecordLine("Replace", before, line, old, text, 1);
  SetModified(1);
  // When replacing all, 1 lets Search go on; for a single replacement, 0 stops it at this match.
  return all ? 1 : 0;
}
