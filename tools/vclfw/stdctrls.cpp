// Edits, radio buttons and groups, the panelled status bar.
#include "stdctrls.h"

#include <commctrl.h>

#include <algorithm>

namespace {

void SetGuiFont(HWND window) { SendMessageA(window, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE); }

}  // namespace

TLabel* AddDialogLabel(TWinControl* form, const AnsiString& caption, int left, int top, int width) {
  TLabel* label = form->Add(new TLabel);
  label->Caption = caption;
  label->FontName = "MS Sans Serif";
  label->Transparent = true;
  label->SetBounds(left, top, width, 16);
  return label;
}

// With a labelWidth of 100 the edit starts at 112. The label stands 3 lower than the edit, which
// centres its height of 16 in the edit's 22.
TEdit* AddDialogEdit(TWinControl* form, const AnsiString& caption, int top, int labelWidth, int width) {
  AddDialogLabel(form, caption, 12, top + 3, labelWidth);
  TEdit* edit = new TEdit(form);
  edit->SetBounds(12 + labelWidth, top, width, 22);
  return edit;
}

// Counts the characters before the first semicolon, leaving out the signs >, < and !, so ">AAA;0"
// gives 3. A mask without such characters gives 0, which EM_LIMITTEXT takes as its default
// maximum.
int EditMaskLength(const AnsiString& mask) {
  AnsiString chars = mask.substr(0, mask.find(';'));
  int length = 0;
  for (char c : chars)
    if (c != '>' && c != '<' && c != '!') ++length;
  return length;
}

bool EditMaskUpper(const AnsiString& mask) { return mask.substr(0, mask.find(';')).find('>') != AnsiString::npos; }

TEdit::TEdit(TWinControl* parent) {
  CreateHandle("EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent ? parent->Handle() : nullptr);
  SetGuiFont(handle_);
  if (parent) parent->Add(this);
}

AnsiString TEdit::Text() const { return WindowTextOf(handle_); }
void TEdit::SetText(const AnsiString& text) { SetWindowTextA(handle_, text.c_str()); }
bool TEdit::ReadOnly() const { return (GetWindowLongA(handle_, GWL_STYLE) & ES_READONLY) != 0; }
void TEdit::SetReadOnly(bool readOnly) { SendMessageA(handle_, EM_SETREADONLY, readOnly, 0); }
void TEdit::SetEnabled(bool enabled) { EnableWindow(handle_, enabled); }
bool TEdit::Enabled() const { return IsWindowEnabled(handle_); }
void TEdit::SetMaxLength(int length) { SendMessageA(handle_, EM_LIMITTEXT, length, 0); }
void TEdit::SelectAll() { SendMessageA(handle_, EM_SETSEL, 0, -1); }
void TEdit::SetFocus() { ::SetFocus(handle_); }

// Text already in the edit is neither cut nor put in upper case; the mask acts on what is typed
// afterwards. A mask without ">" takes away the upper case an earlier one set.
void TEdit::SetEditMask(const AnsiString& mask) {
  mask_ = mask;
  SetMaxLength(EditMaskLength(mask));
  LONG style = GetWindowLongA(handle_, GWL_STYLE);
  style = EditMaskUpper(mask) ? style | ES_UPPERCASE : style & ~ES_UPPERCASE;
  SetWindowLongA(handle_, GWL_STYLE, style);
}

bool TEdit::Command(WORD code) {
  if (code != EN_CHANGE) return false;
  // A refused character still notifies: only a new text is a change.
  AnsiString text = Text();
  if (text == last_) return true;
  // Kept before the call, so that a handler which sets the text itself is compared with the new
  // text, and setting the same text again does not call it once more.
  last_ = text;
  if (OnChange) OnChange();
  return true;
}

// WS_GROUP starts a new group: a click on an automatic radio button clears the others of its own
// group only.
TRadioButton::TRadioButton(TWinControl* parent, bool firstOfGroup)
    : TButtonControl(parent, BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP : 0)) {}

bool TRadioButton::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// BM_SETCHECK sends no BN_CLICKED, so OnClick stays quiet, and it leaves the other buttons of the
// group as they are.
void TRadioButton::SetChecked(bool checked) {
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TRadioButton::Command(WORD code) {
  if (code != BN_CLICKED) return false;
  if (OnClick) OnClick();
  return true;
}

TRadioGroup::TRadioGroup(TWinControl* parent) {
  CreateHandle(ContainerClass(), WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, parent ? parent->Handle() : nullptr);
  Colour = SystemColour(COLOR_BTNFACE);
  frame_ = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 0, 0, handle_, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  SetGuiFont(frame_);
  if (parent) parent->Add(this);
}

void TRadioGroup::SetCaption(const AnsiString& caption) { SetWindowTextA(frame_, caption.c_str()); }

// The buttons are made anew, so no item is checked afterwards. Do not call this from OnClick: it
// would delete the button whose handler is still running.
void TRadioGroup::SetItems(const std::vector<AnsiString>& items) {
  for (TRadioButton* button : buttons_) delete button;
  buttons_.clear();
  items_ = items;
  for (size_t i = 0; i < items.size(); ++i) {
    TRadioButton* button = new TRadioButton(this, i == 0);
    button->SetCaption(items[i]);
    // The group's OnClick is looked up at each click, so it may be set after the items.
    button->OnClick = [this] {
      if (OnClick) OnClick();
    };
    buttons_.push_back(button);
  }
  Place();
}

int TRadioGroup::ItemIndex() const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->Checked()) return (int)i;
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  // Each button is set, because checking one by message does not clear the rest. An index outside
  // the items clears them all.
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked((int)i == index);
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  Place();
}

// The rows are rounded up: 5 items in 2 columns make 3 rows. At a size of 216 by 100 a column is
// 100 wide and a row max(16, 80 / 3) = 26 high, so the item at index 3 goes to x 108, y 42.
// Without buttons it returns early, as rows would be 0 and a divisor.
void TRadioGroup::Place() {
  MoveWindow(frame_, 0, 0, width_, height_, TRUE);
  if (buttons_.empty()) return;
  int columns = std::max(1, Columns);
  int rows = ((int)buttons_.size() + columns - 1) / columns;
  int row = std::max(16, (height_ - 20) / rows), column = (width_ - 16) / columns;
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->SetBounds(8 + (int)i % columns * column, 16 + (int)i / columns * row, column, 16);
}

TPanelStatusBar::TPanelStatusBar(TWinControl* parent) {
  INITCOMMONCONTROLSEX common = {sizeof common, ICC_BAR_CLASSES};
  InitCommonControlsEx(&common);
  CreateHandle(STATUSCLASSNAMEA, CCS_BOTTOM, 0, parent ? parent->Handle() : nullptr);
  if (parent) parent->Add(this);
}

// SB_SETPARTS wants right edges, not widths: 100, 50, -1 becomes 100, 150, -1, where -1 reaches to
// the bar's right end. The kept texts start empty again, so set them after this call.
void TPanelStatusBar::SetPanels(const std::vector<int>& widths) {
  std::vector<int> rights;
  int right = 0;
  for (int width : widths) {
    right = width < 0 ? -1 : right + width;
    rights.push_back(right);
  }
  texts_.assign(widths.size(), AnsiString());
  SendMessageA(handle_, SB_SIMPLE, FALSE, 0);
  SendMessageA(handle_, SB_SETPARTS, rights.size(), (LPARAM)rights.data());
}

// PanelCount comes from texts_, so a text set before SetPanels is ignored. The copy kept there is
// what PanelText answers from.
void TPanelStatusBar::SetPanelText(int index, const AnsiString& text) {
  if (index < 0 || index >= PanelCount()) return;
  texts_[index] = text;
  SendMessageA(handle_, SB_SETTEXTA, index, (LPARAM)text.c_str());
}

AnsiString TPanelStatusBar::PanelText(int index) const {
  return index >= 0 && index < PanelCount() ? texts_[index] : AnsiString();
}

// On WM_SIZE the status bar works out its own place from the parent's size, whatever the
// parameters. The resulting rectangle is then read back, turned from screen to parent coordinates,
// so that the control's stored bounds match the window.
void TPanelStatusBar::Realign() {
  SendMessageA(handle_, WM_SIZE, 0, 0);
  RECT r;
  GetWindowRect(handle_, &r);
  MapWindowPoints(nullptr, GetParent(handle_), (POINT*)&r, 2);
  left_ = r.left, top_ = r.top, width_ = r.right - r.left, height_ = r.bottom - r.top;
}
