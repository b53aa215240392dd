// The undo and redo lists of a view.
#include <string>
#include <vector>

#include "docwin.h"
#include "edithooks.h"
#include "prefs.h"
#include "tabline.h"
#include "viewwin.h"

namespace {

// The editor option, bounded as the preferences page bounds it.
int UndoLevels() {
  // Bounds the level count to 0..500: a stored 900 gives 500 and -3 gives 0. At 0 PushUndo deletes
  // a new record instead of keeping it.
  int levels = (int)ProgramPreferences.iUndoLevels;
  return levels < 0 ? 0 : levels > 500 ? 500 : levels;
}

// A modifying record waits while a transmission runs; a paused one lets
// single-line records through.
int LockAllows(const TUndo* record, int lock) {
  // Lock 0 lets any record pass and lock 1 stops only modifying records that span several lines.
  // Any other value, such as 2 or 4, stops every modifying record. Records that leave the text
  // alone, such as caret moves, pass whatever the lock.
  return !record->IsModifying() || lock == 0 || (lock == 1 && !record->IsMultiLine());
}

}  // namespace

TUndoPlace TViewWin::UndoPlace() const {
  return TUndoPlace{caretColumn, caretLine, anchorColumn, anchorLine, endColumn, endLine};
}

void TViewWin::NotifyUndoStates() {
  if (!owner) return;
  owner->SetUndoEnabled(CanUndo());
  owner->SetRedoEnabled(CanRedo());
}

// A negative count leaves the list at its length and serves just to refresh the owner's button.
void TViewWin::UpdateUndoState(int count, int notify) {
  if (count >= 0) undoList.Trim(count);
  if (notify && owner) owner->SetUndoEnabled(CanUndo());
}

void TViewWin::UpdateRedoState(int count, int notify) {
  if (count >= 0) redoList.Trim(count);
  if (notify && owner) owner->SetRedoEnabled(CanRedo());
}

// Takes ownership of the record: it ends up in the undo list or is deleted here, so a caller must
// not touch it afterwards. Type 1 joins the record to the one before it, type 2 forbids merging.
void TViewWin::PushUndo(TUndo* record, int type) {
  if (!record) return;
  redoList.Clear();
  const int levels = UndoLevels();
  // StepUndo clears VfUndo while it applies a record, so edits pushed during that time are dropped
  // here instead of entering the history a second time.
  if (!(flags & VfUndo) || levels == 0) {
    delete record;
    NotifyUndoStates();
    return;
  }
  TUndo* newest = undoList.Newest();
  if (newest && type != 2 && newest->CanMerge(record)) {
    delete record;
    record = newest;
  } else {
    // StepUndo goes on to the next older record while joined is set, so the first record of a
    // group must be pushed with a type other than 1.
    record->joined = type == 1;
    record->modified = owner ? owner->Modified() : 0;
    record->square = SquareBlockMode;
    undoList.Append(record);
    undoList.Trim(levels);
  }
  NotifyUndoStates();
  // The position after the move is read from the view now, so the caret and block must already be
  // at their new place when a move is pushed. A merged move gets its end position renewed the same
  // way.
  if (TUndoMove* move = dynamic_cast<TUndoMove*>(record)) move->SetAfter(UndoPlace());
  TEditHooks::Call(TEditHooks::UndoNames, this, 0, 0);
}

// The saved text is the state after the newest record. Going back from there, a record leaves the
// file's text only once a modifying one has been met: for a move, a typed text and a move, newest
// first, the marks become 0, 1, 1.
void TViewWin::MarkUndoAfterSave() {
  int changesText = 0;
  for (TUndo* record = undoList.Newest(); record; record = record->older) {
    if (record->IsModifying()) changesText = 1;
    record->modified = changesText;
  }
}

void TViewWin::SetSquareBlocks(int on) {
  // A nonzero answer from the hook means the switch was dealt with there, and the mode stays as it
  // is here.
  if (!TEditHooks::Call(TEditHooks::SquareBlocks, this, on ? 1 : 0, 0)) {
    SquareBlockMode = on ? 1 : 0;
    if (owner) owner->RedrawBlock();
  }
}

void TViewWin::ShiftLines(int add, int first, const std::vector<std::string>& prefixes) {
  const int count = (int)prefixes.size();
  {
    // The lock covers just the line changes. It ends with this inner block, before the hooks and
    // the repainting run.
    TDocLock lock(document);
    for (int i = 0; i < count && first + i < GetLineCount(); ++i) {
      const std::string& prefix = prefixes[(size_t)i];
      if (prefix.empty()) continue;
      // The text is copied into a string because SetLine below replaces the stored line this
      // pointer refers to.
      const char* stored = document->GetLinePtr(first + i);
      std::string text = stored ? stored : "";
      if (add)
        text = prefix + text;
      else
        text.erase(0, prefix.size() < text.size() ? prefix.size() : text.size());
      document->SetLine(first + i, text.c_str());
      document->SetLineFlags(first + i, 0);
      // A tab moves the rest of the line by a whole tab stop.
      int width = prefix.back() == '\t' ? TTabLine::TabSize : (int)prefix.size();
      AdjustBookmarks(first + i, 0, 0, add ? width : -width);
    }
  }
  NotifyLinesChanged(first, count);
  InvalidateLines(first, count);
}

int TViewWin::CanUndo() {
  const TUndo* newest = undoList.Newest();
  return newest && (flags & VfUndo) && LockAllows(newest, GetEditLock());
}

int TViewWin::CanRedo() {
  const TUndo* newest = redoList.Newest();
  return newest && (flags & VfUndo) && LockAllows(newest, GetEditLock());
}

const char* TViewWin::UndoName() const { return undoList.Newest() ? undoList.Newest()->GetName() : nullptr; }

const char* TViewWin::RedoName() const { return redoList.Newest() ? redoList.Newest()->GetName() : nullptr; }

int TViewWin::Undo() { return StepUndo(undoList, redoList); }

int TViewWin::Redo() { return StepUndo(redoList, undoList); }

int TViewWin::StepUndo(TUndoList& from, TUndoList& to) {
  if (!from.Newest()) return 0;
  // The name is copied because the record that holds it is deleted inside the loop, while the
  // group is named after it.
  const std::string groupName = from.Newest()->GetName();
  std::vector<TUndo*> inverses;
  int undone = 0, changed = 0;
  while ((flags & VfUndo) && from.Newest()) {
    TUndo* record = from.Newest();
    // Tested before the record is taken from its list, so a refused record stays there and can be
    // undone once the lock has gone.
    if (!LockAllows(record, GetEditLock())) {
      MessageBeep(MB_OK);
      return 0;
    }
    // Edits that keep no record may have changed the text since: the
    // history no longer fits it and goes, the text stays.
    if (!record->Matches(this)) {
      MessageBeep(MB_OK);
      from.Clear();
      to.Clear();
      // The vector only borrows the inverses, which the target list owns. They went with that
      // list, so the pointers must not reach the grouping below.
      inverses.clear();
      break;
    }
    from.TakeNewest();
    flags &= ~VfUndo;
    // The inverse is built before Apply, while the text the record is about to change is still
    // there to be captured.
    TUndo* inverse = record->MakeInverse(this);
    record->Apply(this);
    flags |= VfUndo;
    if (record->IsModifying()) changed = 1;
    const int joined = record->joined;
    delete record;
    if (inverse) {
      to.Append(inverse);
      inverses.push_back(inverse);
    } else {
      // Without an inverse the chain in the other direction has a gap, and the older records
      // beyond it would not fit the text, so that list is emptied.
      to.Clear();
      inverses.clear();
    }
    ++undone;
    if (!joined) break;
  }
  // The inverses of one call redo as one group under its name.
  if (inverses.size() > 1) {
    // The last inverse appended is the newest and is taken first when stepping back. It therefore
    // needs joined set, and the first one ends the group: three inverses get 0, 1, 1.
    inverses[0]->joined = 0;
    for (size_t i = 1; i < inverses.size(); ++i) {
      inverses[i]->joined = 1;
      inverses[i]->SetName(groupName.c_str());
    }
  }
  to.Trim(UndoLevels());
  NotifyUndoStates();
  TEditHooks::Call(TEditHooks::UndoNames, this, 0, 0);
  // Undoing leaves the modified state to the records; a redone change
  // is a change.
  if (changed && &from == &redoList) SetModified(1);
  return undone > 0;
}
