// Undo records and their lists.
#include "undo.h"

#include <new>

#include "msgdlg.h"
#include "viewwin.h"

void TUndo::CopyTo(TUndo* inverse) const {
  inverse->name = name;
  inverse->joined = joined;
  inverse->modified = modified;
  inverse->square = square;
}

void TUndo::ApplyState(TViewWin* view) const {
  view->SetModified(modified);
  if (SquareBlockMode != square) view->SetSquareBlocks(square);
}

// Swapping the two places means that applying the inverse puts the caret and block where the
// original change left them, while undoing that again returns to where they were before it.
void TUndoMove::CopyMoveTo(TUndoMove* inverse) const {
  CopyTo(inverse);
  inverse->before = after;
  inverse->after = before;
}

int TUndoMove::HadBlock() const {
  // A block is empty when its anchor and end coincide: anchor (3, 5) with end (3, 5) gives 0, with
  // end (7, 5) gives 1. The caret plays no part.
  return before.anchorColumn != before.endColumn || before.anchorLine != before.endLine;
}

void TUndoMove::Apply(TViewWin* view) {
  // Set ahead of the caret and block, so the calls below already run in the record's mode.
  SquareBlockMode = square;
  view->SetCaretPos(before.caretColumn, before.caretLine);
  view->ScrollCaretIntoView(0);
  if (view->AnchorColumn() != before.anchorColumn || view->AnchorLine() != before.anchorLine ||
      view->EndColumn() != before.endColumn || view->EndLine() != before.endLine)
    view->SetBlock(before.endColumn, before.endLine, 0, before.anchorColumn, before.anchorLine);
  ApplyState(view);
}

TUndo* TUndoMove::MakeInverse(TViewWin*) const {
  // The empty name is filled in by CopyMoveTo, through CopyTo; the other MakeInverse methods rely
  // on this too.
  TUndoMove* inverse = new (std::nothrow) TUndoMove("");
  if (!inverse) {
    ShowMemoryFull();
    return nullptr;
  }
  CopyMoveTo(inverse);
  return inverse;
}

int TUndoLine::Matches(TViewWin* view) const {
  TQvDocument* document = view->GetDocument();
  // A line number outside the document counts as no match, and a null line pointer below compares
  // as empty text.
  if (!document || line < 0 || line >= document->GetLineCount()) return 0;
  const char* text = document->GetLinePtr(line);
  return newText == (text ? text : "");
}

void TUndoLine::Apply(TViewWin* view) {
  view->SetLineText(line, oldText.c_str());
  TUndoMove::Apply(view);
}

TUndo* TUndoLine::MakeInverse(TViewWin*) const {
  // The texts trade places: for a change from "a" to "ab", the inverse writes "ab" and its Matches
  // expects "a".
  TUndoLine* inverse = new TUndoLine("", line, newText.c_str(), oldText.c_str());
  CopyMoveTo(inverse);
  return inverse;
}

namespace {

std::string LineText(TViewWin* view, int line) {
  TQvDocument* document = view->GetDocument();
  const char* text = document && line >= 0 && line < document->GetLineCount() ? document->GetLinePtr(line) : nullptr;
  return text ? text : "";
}

// The lines between the first and the last of a CR LF joined text.
std::vector<std::string> MiddleLines(const std::string& text) {
  // "a\r\nb\r\nc" splits into a, b and c, and only b is returned. With two parts or fewer there is
  // no middle.
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // CR LF counts as one break; skipping the LF here avoids an extra empty part.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      parts.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  parts.push_back(current);
  if (parts.size() <= 2) return {};
  return std::vector<std::string>(parts.begin() + 1, parts.end() - 1);
}

}  // namespace

int TUndoRange::Matches(TViewWin* view) const {
  TQvDocument* document = view->GetDocument();
  if (!document || startLine < 0 || startLine >= document->GetLineCount()) return 0;
  return startNow == LineText(view, startLine);
}

void TUndoDelete::Apply(TViewWin* view) {
  TQvDocument* document = view->GetDocument();
  const int lines = endLine - startLine;
  // With startLine 4 and endLine 7, three lines go in at 5, 6 and 7: two from the middle of text,
  // then endText. A range within one line skips this and only has its start line rewritten.
  if (lines > 0) {
    std::vector<std::string> middle = MiddleLines(text);
    {
      TDocLock lock(document);
      for (int i = 0; i < lines; ++i) {
        const char* line = i == lines - 1 ? endText.c_str() : i < (int)middle.size() ? middle[(size_t)i].c_str() : "";
        document->InsertLine(startLine + 1 + i, line);
      }
    }
    view->NotifyLinesInserted(startLine + 1, lines);
    view->AdjustBookmarks(startLine, lines, startColumn, 0);
  }
  view->SetLineText(startLine, startText.c_str());
  if (lines > 0) view->SetLineText(endLine, endText.c_str());
  view->RelayoutWindow();
  view->InvalidateLines(startLine, view->GetLineCount() - startLine + 1);
  // Comes last because the restored caret or block may lie on lines that were only just put back.
  TUndoMove::Apply(view);
}

TUndo* TUndoDelete::MakeInverse(TViewWin* view) const {
  TUndoInsert* inverse = new (std::nothrow) TUndoInsert("", startColumn, startLine, endColumn, endLine);
  if (!inverse) return nullptr;
  inverse->text = text;
  // Read from the view as it is now, so the inverse has to be made before Apply overwrites this
  // line.
  inverse->startText = LineText(view, startLine);
  // Apply will leave startText on the start line, which is what the inverse's Matches must find.
  inverse->startNow = startText;
  CopyMoveTo(inverse);
  return inverse;
}

void TUndoInsert::Apply(TViewWin* view) {
  TQvDocument* document = view->GetDocument();
  const int lines = endLine - startLine;
  if (lines > 0) {
    {
      TDocLock lock(document);
      document->DeleteLines(startLine + 1, lines);
    }
    view->NotifyLinesDeleted(startLine + 1, lines);
    // Bookmarks on the deleted lines go first; once later ones have moved up by that many lines,
    // they could fall in the same range.
    view->RemoveBookmarks(startLine + 1, lines);
    view->AdjustBookmarks(startLine + 1, -lines, 0, 0);
  }
  view->SetLineText(startLine, startText.c_str());
  view->RelayoutWindow();
  view->InvalidateLines(startLine, view->GetLineCount() - startLine + 1);
  TUndoMove::Apply(view);
}

// Must run before Apply, which deletes the very lines collected here.
TUndo* TUndoInsert::MakeInverse(TViewWin* view) const {
  TUndoDelete* inverse = new (std::nothrow) TUndoDelete("", startColumn, startLine, endColumn, endLine);
  if (!inverse) return nullptr;
  // The lines as the insertion left them, whole.
  for (int line = startLine; line <= endLine; ++line) {
    if (line > startLine) inverse->text += "\r\n";
    inverse->text += LineText(view, line);
  }
  inverse->startText = LineText(view, startLine);
  inverse->endText = LineText(view, endLine);
  inverse->startNow = startText;
  CopyMoveTo(inverse);
  return inverse;
}

void TUndoSquare::Apply(TViewWin* view) {
  TQvDocument* document = view->GetDocument();
  int appended = 0;
  {
    TDocLock lock(document);
    for (size_t i = 0; i < lines.size(); ++i) {
      int line = first + (int)i;
      if (line < document->GetLineCount())
        document->SetLine(line, lines[i].c_str());
      else if (document->InsertLine(document->GetLineCount(), lines[i].c_str()))
        ++appended;
      document->SetLineFlags(line, 0);
    }
  }
  if (appended) view->NotifyLinesInserted(view->GetLineCount() - appended, appended);
  view->NotifyLinesChanged(first, (int)lines.size());
  // Measured after the writes above, so lines they appended count as well. A lineCount of 0 or
  // less turns the trimming off.
  const int extra = view->GetLineCount() - lineCount;
  if (lineCount > 0 && extra > 0) {
    {
      TDocLock lock(document);
      document->DeleteLines(lineCount, extra);
    }
    view->NotifyLinesDeleted(lineCount, extra);
    view->RemoveBookmarks(lineCount, extra);
  }
  view->RelayoutWindow();
  view->InvalidateLines(first, view->GetLineCount() - first + 1);
  TUndoMove::Apply(view);
}

TUndo* TUndoSquare::MakeInverse(TViewWin* view) const {
  const int count = view->GetLineCount();
  // Lines that Apply drops at the end are kept too, so redoing brings
  // them back.
  int last = first + (int)lines.size() - 1;
  // With first 2, three saved lines, lineCount 10 and 12 lines now, last moves from 4 to 11.
  if (count > lineCount && count - 1 > last) last = count - 1;
  std::vector<std::string> now;
  for (int line = first; line <= last && line < count; ++line) now.push_back(LineText(view, line));
  // Passing the present count lets the inverse drop lines that Apply is about to append.
  TUndoSquare* inverse = new (std::nothrow) TUndoSquare("", left, first, std::move(now), count);
  if (!inverse) return nullptr;
  CopyMoveTo(inverse);
  return inverse;
}

void TUndoShift::Apply(TViewWin* view) {
  view->ShiftLines(add, first, prefixes);
  TUndoMove::Apply(view);
}

TUndo* TUndoShift::MakeInverse(TViewWin*) const {
  // The same prefixes serve both ways; only the direction flips.
  TUndoShift* inverse = new (std::nothrow) TUndoShift("", first, prefixes, !add);
  if (!inverse) return nullptr;
  CopyMoveTo(inverse);
  return inverse;
}

void TUndoList::Append(TUndo* record) {
  // A failed MakeInverse can be passed straight in, as null is ignored. Otherwise the list takes
  // ownership and overwrites both links, so the record must not be in another list.
  if (!record) return;
  record->older = newest;
  record->newer = nullptr;
  if (newest)
    newest->newer = record;
  else
    oldest = record;
  newest = record;
  ++count;
}

TUndo* TUndoList::TakeNewest() {
  TUndo* record = newest;
  if (!record) return nullptr;
  newest = record->older;
  if (newest)
    newest->newer = nullptr;
  else
    oldest = nullptr;
  // The caller now owns the record, and cleared links keep it from pointing into the list.
  record->older = record->newer = nullptr;
  --count;
  return record;
}

void TUndoList::Trim(int keep) {
  if (keep < 0) keep = 0;
  while (count > keep && oldest) {
    TUndo* record = oldest;
    // The link is read before the record is deleted. With five records and keep 3, the two oldest
    // go; a negative keep empties the list.
    oldest = record->newer;
    if (oldest)
      oldest->older = nullptr;
    else
      newest = nullptr;
    delete record;
    --count;
  }
}
