// The column-resize list view and the performance page.
#include "listviewex.h"

// Turns the header's divider tracking into resize events for the owner, and paints the placeholder
// on the Performance page. Message picks the header's tracking notifications out of WM_NOTIFY, and
// HeaderNotification maps each to one of three callbacks with the column and width. A callback
// that is not set is skipped.
TListViewEx::TListViewEx(TWinControl* parent) : TListView(parent) {
  // Without full drag the header reports the tracking of a divider.
  HWND header = Header();
  if (header) SetWindowLongPtrA(header, GWL_STYLE, GetWindowLongPtrA(header, GWL_STYLE) & ~(LONG_PTR)HDS_FULLDRAG);
}

HWND TListViewEx::Header() const { return (HWND)SendMessageA(Handle(), LVM_GETHEADER, 0, 0); }

// Matching by caption copes with header items and list columns that are not in the same order. The
// same index is tried first, so that columns sharing a caption are told apart where possible.
int TListViewEx::ColumnIndexAt(int position) const {
  char text[129] = "";
  HDITEMA item = {};
  item.mask = HDI_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  if (!SendMessageA(Header(), HDM_GETITEMA, position, (LPARAM)&item)) return -1;
  AnsiString caption = text;
  if (position >= 0 && position < ColumnCount() && Column(position).Caption == caption) return position;
  for (int i = 0; i < ColumnCount(); ++i)
    if (Column(i).Caption == caption) return i;
  return -1;
}

// The width field has meaning only when the mask says so, and a notification may come without an
// item.
int TListViewEx::NotifiedWidth(const HDITEMA* item) { return item && (item->mask & HDI_WIDTH) ? item->cxy : -1; }

void TListViewEx::HeaderNotification(const NMHEADERA& notice) {
  const TColumnResizeEvent* event = nullptr;
  // Both the A and W codes are accepted. The fields read here lie at the same place in either form
  // of the structure.
  switch ((int)notice.hdr.code) {
    case (int)HDN_BEGINTRACKA:
    case (int)HDN_BEGINTRACKW:
      event = &OnBeginColumnResize;
      break;
    case (int)HDN_TRACKA:
    case (int)HDN_TRACKW:
      event = &OnColumnResize;
      break;
    case (int)HDN_ENDTRACKA:
    case (int)HDN_ENDTRACKW:
      event = &OnEndColumnResize;
      break;
  }
  if (event && *event) (*event)(this, ColumnIndexAt(notice.iItem), NotifiedWidth(notice.pitem));
}

bool TListViewEx::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_NOTIFY && lParam && ((const NMHDR*)lParam)->hwndFrom == Header()) {
    int code = (int)((const NMHDR*)lParam)->code;
    if (code == (int)HDN_BEGINTRACKA || code == (int)HDN_BEGINTRACKW || code == (int)HDN_TRACKA ||
        code == (int)HDN_TRACKW || code == (int)HDN_ENDTRACKA || code == (int)HDN_ENDTRACKW) {
      // The list view's own handling first.
      result = CallWindowProcA(systemProcedure_, Handle(), message, wParam, lParam);
      HeaderNotification(*(const NMHEADERA*)lParam);
      return true;
    }
  }
  return TListView::Message(message, wParam, lParam, result);
}

TViewPerformance::TViewPerformance(TTabSheet* page) : page_(page) {
  if (!page_) return;
  // If the page has several paint boxes, the last one is used.
  for (TControl* control : page_->Controls())
    if (TPaintBox* box = dynamic_cast<TPaintBox*>(control)) box_ = box;
  // The handler keeps a pointer to this view, which must therefore exist whenever the box paints.
  if (box_) box_->OnPaint = [this](TCanvas& canvas) { Paint(canvas); };
  page_->SetTabVisible(false);
}

void TViewPerformance::Paint(TCanvas& canvas) {
  if (!box_) return;
  canvas.BrushColour = SystemColour(COLOR_BTNFACE);
  canvas.FillRect(RECT{0, 0, box_->Width(), box_->Height()});
  canvas.FontName = "Arial";
  canvas.FontColour = clGray;
  canvas.FontHeight = box_->Height() / 10;
  canvas.FontStyle = fsNormal;
  const AnsiString text = "Not yet implemented";
  canvas.TextOut(10, (box_->Height() - canvas.TextHeight(text)) / 2, text);
}
