// The VCL's tab set: a row of tabs along the top edge of a strip (the
// tabs of a window's bottom), each a text with an object, drawn by the
// owner when it asks to.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "forms.h"

class TTabSet : public TWinControl {
 public:
  explicit TTabSet(TWinControl* parent);
  int AddTab(const AnsiString& text, void* object);
  void Clear();
  int Count() const { return (int)tabs_.size(); }
  const AnsiString& Tab(int index) const { return tabs_[index].text; }
  void* Object(int index) const { return tabs_[index].object; }
  int TabIndex() const { return index_; }
  // Selects the tab (-1 for none) without calling OnClick.
  void SetTabIndex(int index);
  // The tab's place in the strip, by the measured widths.
  RECT TabRect(int index) const;
  // The tab at a point of the strip, or -1.
  int TabAt(POINT client) const;
  // Owner drawing: the width of a tab and its picture.
  bool OwnerDraw = false;
  std::function<void(int index, int& width)> OnMeasureTab;
  std::function<void(TCanvas& canvas, int index, const RECT& rect, bool selected)> OnDrawTab;
  // The operator clicked a tab; TabIndex is the new one.
  TNotifyEvent OnClick;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  struct Entry {
    AnsiString text;
    void* object;
  };
  int TabWidth(int index) const;
  void Paint(TCanvas& canvas);
  std::vector<Entry> tabs_;
  int index_ = -1;
};
