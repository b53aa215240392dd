// The VCL's spin edit (a number edit with up and down arrows) and track
// bar, over the system's up-down and track bar controls.
#pragma once

#include <windows.h>

#include "stdctrls.h"

class TSpinEdit : public TWinControl {
 public:
  explicit TSpinEdit(TWinControl* parent);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetRange(int min, int max);
  // The edit's number; the minimum when it holds none.
  int Value() const;
  void SetValue(int value);
  TEdit* Edit() const { return edit_; }
  HWND UpDown() const { return updown_; }
  void SetBounds(int left, int top, int width, int height) override;
  // The number changed, by the arrows or by typing.
  TNotifyEvent OnChange;

 private:
  TEdit* edit_;
  HWND updown_ = nullptr;
  int min_ = 0, max_ = 100;
};

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TWinControl* parent);
  void SetRange(int min, int max);
  int Min() const { return min_; }
  int Max() const { return max_; }
  // Ticks every n positions.
  void SetFrequency(int n);
  int Position() const;
  void SetPosition(int position);
  HWND Bar() const { return bar_; }
  void SetBounds(int left, int top, int width, int height) override;
  // The position changed, by the operator or by SetPosition.
  TNotifyEvent OnChange;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HWND bar_ = nullptr;
  int min_ = 0, max_ = 10;
};
