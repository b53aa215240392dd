// In-place editing of a report list's value cells: the list that lays an
// edit box over one cell at a time and walks on from row to row by the key
// that ended the edit, and the edit box itself.
#pragma once

#include <string>

#include "winfw.h"

class CEditListCtrl;

// The edit box over one cell. It reports the end of the edit to the list's
// parent as LVN_ENDLABELEDIT (the text null when cancelled, the ending key
// in item.lParam) and then goes, deleting itself.
class CInPlaceEdit : public CEdit {
 public:
  // Keys an edit ends with; Shift+Tab is reported as 16.
  static const int kNoKey = -1;
  static const int kShiftTab = 16;

  CInPlaceEdit(CEditListCtrl* list, int row, int column, const char* text);
  BOOL Open(const RECT& rect, int alignment, UINT id);
  // Ends the edit now, as if the focus had gone elsewhere.
  void Finish();
  int Row() const { return m_row; }
  int Column() const { return m_column; }
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  DECLARE_MESSAGE_MAP()
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnChar(WPARAM, LPARAM);
  LRESULT OnKillFocus(WPARAM, LPARAM);
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  void PostNcDestroy() override;

 private:
  // Gives the focus back to the list, which ends the edit.
  void EndWith(int key, bool cancel);
  void Report();
  void FitText();
  CEditListCtrl* m_list;
  int m_row, m_column;
  std::string m_initial;
  int m_key = kNoKey;
  bool m_cancelled = false;
  bool m_reported = false;
};

// A report list whose value cells (column 1) are edited in place in the
// rows whose item data is 1.
class CEditListCtrl : public CListCtrl {
 public:
  static const int kValueColumn = 1;
  // The edit box's control id.
  static const UINT kEditId = 1;

  // The row edited when the list gets the focus with none selected.
  void SetFirstEditRow(int row) { m_firstEdit = row; }
  int FirstEditRow() const { return m_firstEdit; }
  // Selects the row and edits its value cell when it may be edited.
  void EditRow(int row);
  // Lays an edit box over the cell; false when nothing was opened.
  bool EditCell(int row, int column);
  // The text the cell had when its editing began.
  const std::string& RememberedText() const { return m_remembered; }
  // Ends an open edit, its text kept.
  void FinishEditing();
  int OpenEditors() const { return m_editors; }
  CInPlaceEdit* Editor() const { return m_editor; }
  // The edit has ended (its text set by the dialog): walks on by the key.
  void EditEnded(int row, int column, const char* text, int key);
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  DECLARE_MESSAGE_MAP()
  LRESULT OnSetFocus(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnIgnoredClick(WPARAM, LPARAM);
  LRESULT OnVScroll(WPARAM, LPARAM);
  LRESULT OnHScroll(WPARAM, LPARAM);
  LRESULT OnMouseWheel(WPARAM, LPARAM);
  LRESULT OnStep(WPARAM, LPARAM);
  void OnDestroy();

 private:
  friend class CInPlaceEdit;
  void EditorGone(CInPlaceEdit* editor);
  bool Destroying() const { return m_destroying; }
  // A step run once the focus has settled: editing a row, or walking on
  // from an ended edit.
  void PostStep(int action, int row);
  void Continue(int row, int key);
  void LeaveList(bool previous);
  // Scrolling takes the focus to the list first, which ends an edit.
  void FocusBeforeScroll();
  std::string m_remembered;
  bool m_hadFocus = false;
  int m_editors = 0;
  int m_firstEdit = 0;
  bool m_stepPending = false;
  bool m_clicking = false;
  bool m_destroying = false;
  CInPlaceEdit* m_editor = nullptr;
};
