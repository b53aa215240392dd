// The number converter on a view's text: opened on the number or the
// characters at the caret, and the applied number written back.
#include <string.h>

#include <string>

#include "calcdlg.h"
#include "docwin.h"
#include "editwin.h"
#include "numconv.h"
#include "tabline.h"

namespace {

// The character index of a column, at most the line's end.
int CharAt(const TTabLine& tab, int column) {
  const int length = (int)strlen(tab.Text());
  // A column at or past the end maps to the index of the terminating null, so the result can index
  // the text or start an empty tail in substr.
  if (column >= tab.Columns()) return length;
  int index = tab.ColumnToChar(column);
  return index > length ? length : index;
}

}  // namespace

void TViewWin::ShowValueAtCaret(int column, int line) {
  if (!owner) return;
  TTabLine tab;
  tab.Load(document, line);
  POINT word = {column, line};
  const int length = GetWordAt(&word);
  DWORD value = 0;
  int format = QV_CALC_NONE;
  // Only a word of 1 to 13 characters is tried as a number; anything else leaves format at
  // QV_CALC_NONE and falls through to the characters.
  if (length >= 1 && length <= 13) format = NumberFormatOfWord(std::string(tab.Expanded() + word.x, length).c_str(), value);
  TEditWin* edit = dynamic_cast<TEditWin*>(this);
  int applyAllowed = 0;
  if (format) {
    // Selecting the word marks what ReplaceNumber will overwrite, since that method takes its
    // range from the block.
    SelectWord(word.x, line, length);
    applyAllowed = edit && (flags & VfEditable) && edit->GetEditMode() != 2;
  } else {
    POINT first, last;
    GetBlockRange(&first, &last);
    std::string chars;
    if (blockActive && first.y == line && last.y == line) {
      const int from = CharAt(tab, first.x), to = CharAt(tab, last.x);
      // At most four characters are taken, as many bytes as a DWORD holds: a block of six passes
      // on its first four.
      chars.assign(tab.Text() + from, to - from < 4 ? to - from : 4);
    } else {
      const int at = CharAt(tab, column);
      if (tab.Text()[at]) chars.assign(1, tab.Text()[at]);
    }
    value = CharsToValue(chars.c_str());
    format = value ? QV_CALC_CHARS : QV_CALC_NONE;
  }
  // applyAllowed is nonzero only when the cast gave an edit window, so edit is not null here.
  // Values read from characters are shown but not written back.
  if (owner->RunCalcDlg(value, format, applyAllowed) && applyAllowed) edit->ReplaceNumber(value, format);
}

// Bit 4 outranks the low two bits: an editLock of 5 gives mode 2, not 1.
int TEditWin::GetEditMode() const { return (editLock & 4) ? 2 : (editLock & 3); }

// Replaces the block if it lies wholly on the caret's line; otherwise from and to stay equal and
// the number is inserted at the caret.
void TEditWin::ReplaceNumber(DWORD value, int format) {
  const int mode = GetEditMode();
  if ((mode != 0 && mode != 1) || !document || caretLine < 0 || caretLine >= GetLineCount()) return;
  const std::string number = ConvertedNumberText(value, format);
  if (number.empty()) return;
  TTabLine tab;
  tab.Load(document, caretLine);
  int from = caretColumn, to = caretColumn;
  if (blockActive && anchorLine == caretLine && endLine == caretLine) {
    // The anchor may lie right of the block's end, so the smaller column comes first.
    from = anchorColumn < endColumn ? anchorColumn : endColumn;
    to = anchorColumn < endColumn ? endColumn : anchorColumn;
  }
  const int first = CharAt(tab, from), last = CharAt(tab, to);
  const std::string old = tab.Text();
  const std::string line = old.substr(0, first) + number + old.substr(last);
  if (line.size() > (size_t)TTabLine::Size) {
    MessageBeep(MB_OK);
    return;
  }
  // Taken before the line and caret change, so that the undo record can lead back to the old
  // place.
  const TUndoPlace before = UndoPlace();
  if (!ReplaceLine(caretLine, line.c_str())) {
    MessageBeep(MB_OK);
    return;
  }
  TTabLine replaced;
  replaced.Assign(line.c_str());
  // first counts characters but the caret needs a column, and tabs make the two differ, so the new
  // line is measured.
  const int column = replaced.CharToColumn(first + (int)number.size());
  SetCaretPos(column, caretLine);
  ClearBlock(column, caretLine);
  LineChanged(column, caretLine, line.c_str());
  ScrollCaretIntoView(0);
  TUndoLine* record = new TUndoLine("Convert", caretLine, old.c_str(), line.c_str());
  record->SetBefore(before);
  PushUndo(record);
  SetModified(1);
}
