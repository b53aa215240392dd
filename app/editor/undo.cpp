// Undo records and their lists.
#include "undo.h"

#include "viewwin.h"

void TUndo::CopyTo(TUndo* inverse) const {
  inverse->name = name;
  inverse->joined = joined;
}

int TUndoMove::HadBlock() const {
  return before.anchorColumn != before.endColumn || before.anchorLine != before.endLine;
}

void TUndoMove::Apply(TViewWin* view) {
  view->SetCaretPos(before.caretColumn, before.caretLine);
  view->ScrollCaretIntoView(0);
  if (view->AnchorColumn() != before.anchorColumn || view->AnchorLine() != before.anchorLine ||
      view->EndColumn() != before.endColumn || view->EndLine() != before.endLine)
    view->SetBlock(before.endColumn, before.endLine, 0, before.anchorColumn, before.anchorLine);
}

TUndo* TUndoMove::MakeInverse(TViewWin*) const {
  TUndoMove* inverse = new TUndoMove("");
  CopyTo(inverse);
  inverse->before = after;
  inverse->after = before;
  return inverse;
}

int TUndoLine::Matches(TViewWin* view) const {
  TQvDocument* document = view->GetDocument();
  if (!document || line < 0 || line >= document->GetLineCount()) return 0;
  const char* text = document->GetLinePtr(line);
  return newText == (text ? text : "");
}

void TUndoLine::Apply(TViewWin* view) {
  view->SetLineText(line, oldText.c_str());
  TUndoMove::Apply(view);
}

TUndo* TUndoLine::MakeInverse(TViewWin*) const {
  TUndoLine* inverse = new TUndoLine("", line, newText.c_str(), oldText.c_str());
  CopyTo(inverse);
  inverse->before = after;
  inverse->after = before;
  return inverse;
}

void TUndoList::Append(TUndo* record) {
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
  record->older = record->newer = nullptr;
  --count;
  return record;
}

void TUndoList::Trim(int keep) {
  if (keep < 0) keep = 0;
  while (count > keep && oldest) {
    TUndo* record = oldest;
    oldest = record->newer;
    if (oldest)
      oldest->older = nullptr;
    else
      newest = nullptr;
    delete record;
    --count;
  }
}
