// The combo box over the system's class.
#include "combobox.h"

// Wraps the system's combo box: nearly every method is a message to the window, which holds the
// items, the selection and the text itself. The style is kept because Text and SetText depend on
// it: a drop-down list works through its selected item, the other kind through its edit field.
// Notification codes arrive through Command, which passes them to the handlers that are set.
TComboBox::TComboBox(TWinControl* parent, TComboStyle style) : style_(style) {
  DWORD kind = style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL;
  CreateHandle("COMBOBOX", WS_TABSTOP | WS_VSCROLL | kind, 0, parent ? parent->Handle() : nullptr);
  SendMessageA(handle_, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
  if (parent) parent->Add(this);
}

void TComboBox::Clear() { SendMessageA(handle_, CB_RESETCONTENT, 0, 0); }

int TComboBox::AddItem(const AnsiString& text) {
  return (int)SendMessageA(handle_, CB_ADDSTRING, 0, (LPARAM)text.c_str());
}

int TComboBox::Count() const { return (int)SendMessageA(handle_, CB_GETCOUNT, 0, 0); }

AnsiString TComboBox::Item(int index) const {
  LRESULT length = SendMessageA(handle_, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return AnsiString();
  // One more byte for the terminator that CB_GETLBTEXT writes; the resize below cuts it off again.
  AnsiString text(length + 1, '\0');
  SendMessageA(handle_, CB_GETLBTEXT, index, (LPARAM)&text[0]);
  text.resize(length);
  return text;
}

// CB_GETCURSEL gives -1 when nothing is selected, and setting -1 clears the selection.
int TComboBox::ItemIndex() const { return (int)SendMessageA(handle_, CB_GETCURSEL, 0, 0); }
void TComboBox::SetItemIndex(int index) { SendMessageA(handle_, CB_SETCURSEL, index, 0); }

AnsiString TComboBox::Text() const {
  if (style_ == csDropDownList) {
    int index = ItemIndex();
    return index < 0 ? AnsiString() : Item(index);
  }
  return WindowTextOf(handle_);
}

void TComboBox::SetText(const AnsiString& text) {
  // The -1 makes the search cover the whole list from its start. It ignores case, and a text that
  // is not found gives -1, which clears the selection.
  if (style_ == csDropDownList)
    SetItemIndex((int)SendMessageA(handle_, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text.c_str()));
  else
    SetWindowTextA(handle_, text.c_str());
}

void TComboBox::SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }
bool TComboBox::Enabled() const { return IsWindowEnabled(handle_) != 0; }

// True means that the code is one handled here, whether or not a handler is set.
bool TComboBox::Command(WORD code) {
  switch (code) {
    case CBN_DROPDOWN:
      if (OnDropDown) OnDropDown();
      return true;
    case CBN_SELCHANGE:
    case CBN_EDITCHANGE:
      if (OnChange) OnChange();
      return true;
    default:
      return false;
  }
}
