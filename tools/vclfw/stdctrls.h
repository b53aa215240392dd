// The VCL's standard edit controls as the tools' dialogs use them: the
// one-line edit with an edit mask, the radio button, the radio group of
// items and the panelled status bar's texts.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "forms.h"

// A one-line edit. An edit mask "[>]chars[;...]" sets the length (one
// character per mask character) and, with ">", upper case.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TWinControl* parent);
  AnsiString Text() const;
  void SetText(const AnsiString& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetMaxLength(int length);
  void SetEditMask(const AnsiString& mask);
  const AnsiString& EditMask() const { return mask_; }
  void SelectAll();
  void SetFocus();
  AnsiString Hint;
  // The text changed, by the operator or by SetText.
  TNotifyEvent OnChange;

 protected:
  bool Command(WORD code) override;

 private:
  AnsiString mask_;
  AnsiString last_;
};

// A dialog's label in the dialogs' font over the form's own background, and
// a row of a label at the left with an edit beside it.
TLabel* AddDialogLabel(TWinControl* form, const AnsiString& caption, int left, int top, int width);
TEdit* AddDialogEdit(TWinControl* form, const AnsiString& caption, int top, int labelWidth, int width);

// The length and case an edit mask asks for: 0 for no limit.
int EditMaskLength(const AnsiString& mask);
bool EditMaskUpper(const AnsiString& mask);

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TWinControl* parent, bool firstOfGroup = false);
  bool Checked() const;
  void SetChecked(bool checked);
  TNotifyEvent OnClick;

 protected:
  bool Command(WORD code) override;
};

// A framed group of radio buttons, one per item, in columns filled
// left to right.
class TRadioGroup : public TWinControl {
 public:
  explicit TRadioGroup(TWinControl* parent);
  void SetCaption(const AnsiString& caption);
  void SetItems(const std::vector<AnsiString>& items);
  int Count() const { return (int)buttons_.size(); }
  AnsiString Item(int index) const { return items_[index]; }
  TRadioButton* Button(int index) const { return buttons_[index]; }
  int ItemIndex() const;
  // Checks the item (-1 for none) without calling OnClick.
  void SetItemIndex(int index);
  void SetBounds(int left, int top, int width, int height) override;
  // Takes effect at the next SetItems or SetBounds.
  int Columns = 1;
  // The operator chose an item.
  TNotifyEvent OnClick;

 private:
  void Place();
  HWND frame_ = nullptr;
  std::vector<AnsiString> items_;
  std::vector<TRadioButton*> buttons_;
};

// A status bar of lowered panels side by side, each with its text.
class TPanelStatusBar : public TWinControl {
 public:
  explicit TPanelStatusBar(TWinControl* parent);
  // The panels' widths; the last one takes the rest when -1.
  void SetPanels(const std::vector<int>& widths);
  void SetPanelText(int index, const AnsiString& text);
  AnsiString PanelText(int index) const;
  int PanelCount() const { return (int)texts_.size(); }
  // Keeps its place at the parent's bottom.
  void Realign();

 private:
  std::vector<AnsiString> texts_;
};
