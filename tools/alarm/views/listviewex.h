// The alarm lists' list view, which tells its owner when the operator
// begins, drags and ends the resizing of a column, and the hidden
// Performance page's view.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "comctrls.h"
#include "forms.h"
#include "subject.h"

class TListViewEx;
typedef std::function<void(TListViewEx* sender, int column, int width)> TColumnResizeEvent;

class TListViewEx : public TListView {
 public:
  explicit TListViewEx(TWinControl* parent = nullptr);
  TColumnResizeEvent OnBeginColumnResize;
  TColumnResizeEvent OnColumnResize;
  TColumnResizeEvent OnEndColumnResize;
  HWND Header() const;
  // The list column whose caption the header item at the position shows:
  // the same index when its caption matches, else the first column of that
  // caption, else -1.
  int ColumnIndexAt(int position) const;
  // The notified width, or -1 without the width bit.
  static int NotifiedWidth(const HDITEMA* item);
  // A header notification, as the header sends it.
  void HeaderNotification(const NMHEADERA& notice);

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class TViewPerformance : public TView {
 public:
  // The page's one paint box becomes the drawing surface; the page's tab
  // is hidden.
  explicit TViewPerformance(TTabSheet* page);
  void Paint(TCanvas& canvas);
  TPaintBox* PaintBox() const { return box_; }

 private:
  TTabSheet* page_;
  TPaintBox* box_ = nullptr;
};
