// Tree view control object.
#include "pxtree.h"

namespace {

// The common controls register their window classes on request; without
// that, Create would register a plain class of the same name.
const char* TreeClass() {
  INITCOMMONCONTROLSEX init = {sizeof init, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&init);
  return WC_TREEVIEWA;
}

}  // namespace

TTreeView::TTreeView(TWin* parent, int id, long style)
    : TControl(TreeClass(), parent, id, style) {}

TTreeView::~TTreeView() {
  // Also when the object goes while its window stays: the items would
  // outlive the object that names them.
  if (hWnd)
    DeleteAllItems();
}

void TTreeView::SetDataLink(void*, int) {}

int TTreeView::GetItemRect(HTREEITEM item, TRect* rect, int textOnly) {
  if (!rect)
    return 0;
  *(HTREEITEM*)(RECT*)rect = item;
  return (int)SendMessageA(hWnd, TVM_GETITEMRECT, textOnly, (LPARAM)(RECT*)rect);
}
