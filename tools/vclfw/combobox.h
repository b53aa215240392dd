// The VCL's combo box: a drop-down list of items, alone (csDropDownList)
// or under an edit the operator may type into (csDropDown).
#pragma once

#include <windows.h>

#include "forms.h"

enum TComboStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  TComboBox(TWinControl* parent, TComboStyle style = csDropDown);
  void Clear();
  int AddItem(const AnsiString& text);
  int Count() const;
  AnsiString Item(int index) const;
  int ItemIndex() const;  // -1 without a selection
  void SetItemIndex(int index);
  // The edit's text; in a list, the selected item's.
  AnsiString Text() const;
  // In a list, selects the item of that text (none when absent).
  void SetText(const AnsiString& text);
  void SetEnabled(bool enabled);
  bool Enabled() const;
  // Bounds take the closed box's height and its list's together.
  // The selection or the edit's text changed.
  TNotifyEvent OnChange;
  // The list is about to open.
  TNotifyEvent OnDropDown;

 protected:
  bool Command(WORD code) override;

 private:
  TComboStyle style_;
};
