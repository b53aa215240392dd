// The message action's icon list.
#include "qvicons.h"

#include "plkit.h"
#include "qverrbook.h"

// Builds, paints and frees the owner-drawn list of message kinds. Each item loads its icon once,
// when it is made, and the combo keeps the item's pointer as the entry's data, from which drawing,
// measuring and choosing get it back. Once added, an item belongs to the list: it is deleted with
// its entry, or by the combo's destructor if the entry is still there. The page deals in flag
// values, not positions.
QvMessageIconItem::QvMessageIconItem(const char* label, WORD id, int value) : text(label), iconId(id), flags(value) {
  LoadIconFromModules();
}

QvMessageIconItem::~QvMessageIconItem() {
  // The icon was loaded without LR_SHARED, so it belongs to this item and has to be destroyed with
  // it.
  if (icon) DestroyIcon(icon);
}

int QvMessageIconItem::LoadIconFromModules() {
  icon = (HICON)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 16, 16, 0);
  if (icon) return 1;
  QvString error;
  error.FormatError(GetLastError());
  QV_TRACE("LoadIcon(app,%d) failed: %s", (int)iconId, error.Text());
  icon = (HICON)LoadImageA(QvModuleInstance(), MAKEINTRESOURCEA(604), IMAGE_ICON, 16, 16, 0);
  if (icon) return 1;
  error.FormatError(GetLastError());
  QV_TRACE("LoadIcon(hDLL,%d) failed: %s", 604, error.Text());
  return 0;
}

void QvMessageIconItem::Draw(HDC dc, int left, int top) {
  if (!icon) return;
  DrawIconEx(dc, left, top, icon, 16, 14, 0, nullptr, DI_NORMAL);
  const char* label = text.Text() ? text.Text() : "";
  TextOutA(dc, left + 20, top, label, lstrlenA(label));
}

int QvMessageIconItem::MeasureHeight(HDC dc) {
  // Zero means not measured yet. The result is kept, so the font of the first call decides: a text
  // height of 16 gives 16, one of 13 gives 14.
  if (height) return height;
  TEXTMETRICA tm = {};
  if (dc) GetTextMetricsA(dc, &tm);
  height = tm.tmHeight > 14 ? tm.tmHeight : 14;
  return height;
}

// ------------------------------------------------------------------- combo

QvMessageIconCombo::~QvMessageIconCombo() {
  // Items the list did not delete yet go with the control.
  if (hWnd && IsWindow(hWnd))
    for (int i = 0; i < Count(); ++i) {
      delete ItemAt(i);
      // With the data cleared, a later delete message for this entry deletes a null pointer, which
      // does nothing, instead of the same item twice.
      SendMessageA(hWnd, CB_SETITEMDATA, i, 0);
    }
}

QvMessageIconItem* QvMessageIconCombo::ItemAt(int index) {
  LRESULT data = SendMessageA(hWnd, CB_GETITEMDATA, index, 0);
  return data == CB_ERR ? nullptr : (QvMessageIconItem*)data;
}

int QvMessageIconCombo::AddIconItem(QvMessageIconItem* item, int position) {
  int at = (int)SendMessageA(hWnd, position < 0 ? CB_ADDSTRING : CB_INSERTSTRING, position < 0 ? 0 : position,
                             (LPARAM)item);
  // CB_ERR and CB_ERRSPACE are both negative. The refused item is freed here, so the caller must
  // not use it after a negative answer.
  if (at < 0) delete item;
  return at;
}

int QvMessageIconCombo::ChosenValue() {
  int at = GetSel();
  QvMessageIconItem* item = at >= 0 ? ItemAt(at) : nullptr;
  return item ? item->Flags() : 0;
}

void QvMessageIconCombo::ChooseValue(int value) {
  for (int i = 0; i < Count(); ++i)
    if (QvMessageIconItem* item = ItemAt(i))
      if (item->Flags() == value) {
        SetSel(i);
        return;
      }
  SetSel(-1);
}

int QvMessageIconCombo::DrawItem(DRAWITEMSTRUCT* draw) {
  if (!draw) return 0;
  int selected = (draw->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  SetBkColor(draw->hDC, back);
  SetTextColor(draw->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // An empty list reports item -1, and its itemData is then no item pointer.
  QvMessageIconItem* item = (int)draw->itemID >= 0 ? (QvMessageIconItem*)draw->itemData : nullptr;
  if (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(draw->hDC, &draw->rcItem, brush);
    DeleteObject(brush);
    if (item) item->Draw(draw->hDC, draw->rcItem.left, draw->rcItem.top);
  }
  if (draw->itemAction & ODA_FOCUS) {
    // The focus frame is the inverse of the background, black on white for instance; when the
    // focus leaves, a frame in the background colour wipes it out.
    COLORREF frame = (draw->itemState & ODS_FOCUS) ? RGB(255 - GetRValue(back), 255 - GetGValue(back),
                                                         255 - GetBValue(back))
                                                   : back;
    HBRUSH brush = CreateSolidBrush(frame);
    FrameRect(draw->hDC, &draw->rcItem, brush);
    DeleteObject(brush);
  }
  return 1;
}

int QvMessageIconCombo::DeleteItem(DELETEITEMSTRUCT* item) {
  if (!item) return 0;
  delete (QvMessageIconItem*)item->itemData;
  return 1;
}

int QvMessageIconCombo::MeasureItem(MEASUREITEMSTRUCT* measure) {
  if (!measure) return 0;
  QvMessageIconItem* item = (int)measure->itemID >= 0 ? (QvMessageIconItem*)measure->itemData : nullptr;
  HDC dc = GetDC(hWnd);
  measure->itemHeight = item ? item->MeasureHeight(dc) : 14;
  measure->itemWidth = item ? item->MeasureWidth() : 100;
  ReleaseDC(hWnd, dc);
  return 1;
}

void QvFillIconCombo(QvMessageIconCombo& combo) {
  static const struct {
    const char* text;
    WORD icon;
    int flags;
  } items[] = {{"Error", 20485, 256},
               {"Solved", 20486, 512},
               {"Skipped", 20487, 768},
               {"Question", 20488, 1024},
               {"Exclamation", 20489, 1280}};
  // The lowest flag value is 256, which keeps 0 free for ChosenValue to mean that nothing is
  // selected.
  for (const auto& item : items) combo.AddIconItem(new QvMessageIconItem(item.text, item.icon, item.flags));
}
