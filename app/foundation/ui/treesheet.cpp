// Tree-navigated sheets, modal and modeless.
#include "treesheet.h"

#include <string.h>

#include <type_traits>

#include "pxprop.h"

namespace {

const char kPageProp[] = "HPAGEPROP";

// The sign bit tells that the key is down, as of the message being handled and not of this very
// moment.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

// The list and the hook exist once for each Base, so modal and modeless sheets are listed and
// filtered separately.
template <class Base>
TTreeSheet<Base>* TTreeSheet<Base>::sheets = 0;
template <class Base>
HHOOK TTreeSheet<Base>::hook = 0;

template <class Base>
TTreeSheet<Base>::TTreeSheet(HINSTANCE instance, TWin* owner, const char* templ, int x, int y)
    : Base(instance, templ, owner, 0, x, y) {
  Init();
}

template <class Base>
TTreeSheet<Base>::TTreeSheet(TWin* owner, const char* templ, int x, int y)
    : Base(templ, owner, 0, x, y) {
  Init();
}

// Both constructors end here. The initialising flag stays set until InitDlg has added and selected
// the first pages, and AddPage acts differently while it is.
template <class Base>
void TTreeSheet<Base>::Init() {
  nextSheet = 0;
  tree = 0;
  title = 0;
  currentPage = 0;
  currentItem = 0;
  pageOrigin.x = pageOrigin.y = 0;
  initialising = 1;
  pageMemory = 0;
  rememberedItem = 0;
  // The template's tree can only be made once its class is registered.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
}

template <class Base>
TTreeSheet<Base>::~TTreeSheet() {
  Unlist();
}

// Walks the links themselves rather than the sheets, so the head of the list needs no special
// case. A sheet that was never listed changes nothing in the list. The key hook goes with the last
// sheet.
template <class Base>
void TTreeSheet<Base>::Unlist() {
  for (TTreeSheet** link = &sheets; *link; link = &(*link)->nextSheet) {
    if (*link == this) {
      *link = nextSheet;
      nextSheet = 0;
      break;
    }
  }
  if (!sheets && hook) {
    UnhookWindowsHookEx(hook);
    hook = 0;
  }
}

// The base has no pages. InitDlg calls this once the tree and the page origin are ready, which
// AddPage needs.
template <class Base>
void TTreeSheet<Base>::AddPages() {}

// Called on OK after the pages have applied their data. Zero keeps a modeless sheet open; see
// Finish.
template <class Base>
int TTreeSheet<Base>::Commit() {
  return 1;
}

template <class Base>
int TTreeSheet<Base>::InitDlg(int focusId) {
  Base::InitDlg(focusId);
  if (!sheets && !hook)
    hook = SetWindowsHookExA(WH_MSGFILTER, KeyFilter, 0, GetCurrentThreadId());
  int listed = 0;
  // Linking a sheet twice would make the list point back into itself and its walks endless, so it
  // is looked up first.
  for (TTreeSheet* s = sheets; s && !listed; s = s->nextSheet)
    listed = s == this;
  if (!listed) {
    nextSheet = sheets;
    sheets = this;
  }

  HWND wnd = this->hWnd;
  tree = new TTreeView(this, SheetTreeId, 0);
  title = new TTitleCtrl(this, SheetTitleId);
  // The template marks the place of the pages with a control that is itself never seen. Its top
  // left corner, in client coordinates, is where AddPage puts each page.
  if (HWND area = GetDlgItem(wnd, SheetPageAreaId)) {
    ShowWindow(area, SW_HIDE);
    RECT r;
    GetWindowRect(area, &r);
    MapWindowPoints(0, wnd, (POINT*)&r, 2);
    pageOrigin.x = r.left;
    pageOrigin.y = r.top;
  }

  AddPages();

  // AddPage has set rememberedItem if a page's title matched the one kept in pageMemory. Selecting
  // the item makes the tree notify the sheet, and PageSelected then shows the page.
  HTREEITEM first = rememberedItem ? rememberedItem : tree->GetRoot();
  if (first)
    tree->SelectItem(first);
  initialising = 0;
  tree->SetFocus();
  // Not the focus the system proposed: the tree keeps it.
  return SheetTreeId;
}

// ------------------------------------------------------------------- pages

template <class Base>
HWND TTreeSheet<Base>::PageOf(HTREEITEM item) const {
  // Each item carries the window of its page as its parameter, 0 for an item that has no page.
  if (!item || !tree)
    return 0;
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_PARAM;
  tv.hItem = item;
  return tree->GetItem(&tv) ? (HWND)tv.lParam : (HWND)0;
}

// Identifies a page by its title, because item handles do not outlast the tree. Titles are cut to
// TextSize, and pages with equal titles cannot be told apart: AddPage keeps the first match.
template <class Base>
DWORD TTreeSheet<Base>::TitleChecksum(HTREEITEM item) const {
  char text[TTitleCtrl::TextSize] = "";
  if (item && tree) {
    TVITEMA tv = {};
    tv.mask = TVIF_HANDLE | TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    tree->GetItem(&tv);
  }
  return CalcCRC(text, (unsigned)strlen(text), 0xFFFFFFFFUL);
}

template <class Base>
HTREEITEM TTreeSheet<Base>::AddPage(TModelessDlg* page, HTREEITEM parent, HTREEITEM after,
                                    const char* text, const char* hint) {
  // TVI_FIRST and TVI_LAST are places among siblings, not items, so they can serve as after but
  // not as parent.
  if (parent == TVI_FIRST || parent == TVI_LAST || !page)
    return 0;
  // A page without a window is created now, as the other form of AddPage works on the handle.
  if (!page->Handle())
    page->Run();
  return AddPage(page->Handle(), parent, after, text, hint);
}

template <class Base>
HTREEITEM TTreeSheet<Base>::AddPage(HWND page, HTREEITEM parent, HTREEITEM after,
                                    const char* text, const char* hint) {
  if (parent == TVI_FIRST || parent == TVI_LAST || !tree)
    return 0;
  // The page is placed hidden and stays so until PageSelected shows it. Its hint is kept as its
  // window text, and the title control is later given the page's window.
  if (page) {
    ShowWindow(page, SW_HIDE);
    SetWindowPos(page, 0, pageOrigin.x, pageOrigin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextA(page, hint ? hint : "");
  }
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = after ? after : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = (char*)(text ? text : "");
  insert.item.lParam = (LPARAM)page;
  HTREEITEM item = tree->Insert(&insert);
  if (!item)
    return 0;
  // Only pages of a modeless sheet carry their item as a property; RemovePage takes it off again
  // before the window goes.
  if (std::is_same<Base, TModelessDlg>::value && page)
    SetPropA(page, kPageProp, (HANDLE)item);
  // While the sheet is starting the tree is not scrolled; the new title is compared with the
  // remembered one instead. Later additions are brought into view.
  if (!initialising)
    tree->EnsureVisible(item);
  else if (pageMemory && !rememberedItem && TitleChecksum(item) == *pageMemory)
    rememberedItem = item;
  return item;
}

template <class Base>
HTREEITEM TTreeSheet<Base>::AddPage(const SheetPageRecord& r) {
  if (r.parent == TVI_FIRST || r.parent == TVI_LAST)
    return 0;
  // The page is made as a child of the sheet's window, so this can only be used while the sheet
  // has one.
  HWND page = CreateDialogParamA(r.instance, r.templ, this->hWnd, r.proc, r.param);
  if (!page)
    return 0;
  return AddPage(page, r.parent, r.after, r.title, r.hint);
}

// The current page has to be left before it can be destroyed. Removing the root tries its next
// sibling and then its first child; removing another page goes to the root. If there is nothing
// else to select, the page stays.
template <class Base>
void TTreeSheet<Base>::RemovePage(HTREEITEM item) {
  if (!item || !tree)
    return;
  HWND page = PageOf(item);
  if (page && page == currentPage) {
    HTREEITEM root = tree->GetRoot();
    HTREEITEM other = root;
    if (item == root) {
      other = tree->GetNextSibling(root);
      if (!other)
        other = tree->GetChild(root);
    }
    if (!other)
      return;
    // The tree asks the page and switches during this call, so currentPage tells straight
    // afterwards whether the change took place.
    tree->SelectItem(other);
    // The page refused to be left: it stays.
    if (currentPage == page)
      return;
  }
  if (page) {
    RemovePropA(page, kPageProp);
    DestroyWindow(page);
  }
  tree->Delete(item);
}

template <class Base>
void TTreeSheet<Base>::SelectPage(HTREEITEM item) {
  if (!tree)
    return;
  tree->SelectItem(item);
  tree->SetFocus();
}

// Goes backwards through the tree in the order it shows when fully expanded. With A (A1, A2) and
// B, B leads to A2, A1 to its parent A, and A wraps round to B.
template <class Base>
void TTreeSheet<Base>::PrevPage() {
  if (!tree)
    return;
  // Follows the last child of each level down to an item without children, which is the item
  // itself if it has none.
  auto lastDescendant = [this](HTREEITEM item) {
    for (;;) {
      HTREEITEM child = tree->GetChild(item);
      if (!child)
        return item;
      for (HTREEITEM next; (next = tree->GetNextSibling(child)) != 0;)
        child = next;
      item = child;
    }
  };
  HTREEITEM item = currentItem ? currentItem : tree->GetSelection();
  HTREEITEM target = 0;
  if (item) {
    if (HTREEITEM prev = tree->GetPrevSibling(item))
      target = lastDescendant(prev);
    else
      target = tree->GetParent(item);
  }
  if (!target) {
    HTREEITEM last = tree->GetRoot();
    for (HTREEITEM next; last && (next = tree->GetNextSibling(last)) != 0;)
      last = next;
    target = last ? lastDescendant(last) : (HTREEITEM)0;
  }
  if (target)
    tree->SelectItem(target);
}

// The reverse of PrevPage: with A (A1, A2) and B the order is A, A1, A2, B and then A again.
template <class Base>
void TTreeSheet<Base>::NextPage() {
  if (!tree)
    return;
  HTREEITEM item = currentItem ? currentItem : tree->GetSelection();
  HTREEITEM target = 0;
  if (item) {
    target = tree->GetChild(item);
    // Without a child the next sibling is taken, or that of the nearest ancestor that has one: A2
    // has none, its parent A has B.
    for (HTREEITEM up = item; !target && up; up = tree->GetParent(up))
      target = tree->GetNextSibling(up);
  }
  if (!target)
    target = tree->GetRoot();
  if (target)
    tree->SelectItem(target);
}

// ---------------------------------------------------------- notifications

template <class Base>
LRESULT TTreeSheet<Base>::SendToPage(HWND page, int code) {
  // An item without a page answers 0, which counts as agreement.
  if (!page)
    return 0;
  NMHDR hdr;
  hdr.hwndFrom = this->hWnd;
  hdr.idFrom = SheetPageAreaId;
  hdr.code = (UINT)code;
  return SendMessageA(page, WM_NOTIFY, SheetPageAreaId, (LPARAM)&hdr);
}

// Visits the children before their parent and goes on after a refusal, so every page hears the
// code. The answers are combined with OR: one nonzero answer makes the result nonzero.
template <class Base>
LRESULT TTreeSheet<Base>::SendToTree(HTREEITEM item, int code) {
  LRESULT answers = 0;
  for (; item; item = tree->GetNextSibling(item)) {
    answers |= SendToTree(tree->GetChild(item), code);
    answers |= SendToPage(PageOf(item), code);
  }
  return answers;
}

// The old page is hidden first, and the new one hears PageSetActive before it is shown, so it can
// fill its controls unseen. An item without a page leaves the area empty and the title unchanged.
template <class Base>
void TTreeSheet<Base>::PageSelected(HTREEITEM item) {
  if (currentPage)
    ShowWindow(currentPage, SW_HIDE);
  currentItem = item;
  currentPage = PageOf(item);
  if (!currentPage)
    return;
  SendToPage(currentPage, PageSetActive);
  if (title) {
    title->SetHint(currentPage);
    TVITEMA tv = {};
    tv.mask = TVIF_HANDLE | TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = title->Name();
    tv.cchTextMax = TTitleCtrl::TextSize;
    // Emptied first, so that a failed GetItem does not leave the previous page's name standing.
    title->Name()[0] = 0;
    tree->GetItem(&tv);
    title->Invalidate();
  }
  ShowWindow(currentPage, SW_SHOW);
}

template <class Base>
int TTreeSheet<Base>::Notify(int id, NMHDR* hdr, long* result) {
  if (id == SheetTreeId && hdr && tree) {
    switch (hdr->code) {
      case TVN_SELCHANGINGA:
      case TVN_SELCHANGINGW:
        // A nonzero answer from the page means it refuses to be left. The result 1 tells the tree
        // to keep its selection, and no change notification follows.
        if (currentPage && SendToPage(currentPage, PageKillActive)) {
          if (result)
            *result = 1;
          return 1;
        }
        return 0;
      case TVN_SELCHANGEDA:
      case TVN_SELCHANGEDW:
        // The new item's handle lies at the same place in both forms.
        PageSelected(((NMTREEVIEWA*)hdr)->itemNew.hItem);
        return 1;
    }
  }
  return Base::Notify(id, hdr, result);
}

// ---------------------------------------------------------------- commands

template <class Base>
int TTreeSheet<Base>::Finish(int id) {
  // Ends the sheet in a fixed order: pages, memory, Commit, base class. A nonzero answer from any
  // page keeps the sheet open, on Cancel as well as on OK.
  HTREEITEM root = tree ? tree->GetRoot() : (HTREEITEM)0;
  if (SendToTree(root, id == IDOK ? PageApply : PageReset))
    return 1;
  // Stored before Commit, so the page is remembered even if Commit then refuses.
  if (pageMemory)
    *pageMemory = TitleChecksum(currentItem);
  // Commit is called for both kinds of sheet, but its refusal holds back only the modeless one.
  if (id == IDOK && !Commit() && std::is_same<Base, TModelessDlg>::value)
    return 1;
  return Base::Command(id, 0);
}

template <class Base>
int TTreeSheet<Base>::Command(int id, unsigned notifyCode) {
  // Only clicks and menu or posted commands, which have code 0, are looked at here; other
  // notifications go straight to the base class.
  if (!notifyCode) {
    switch (id) {
      case IDOK:
      case IDCANCEL:
        return Finish(id);
      case 9:
        SendToPage(currentPage, PageHelp);
        return 1;
      case SheetPrevPageCmd:
        PrevPage();
        return 1;
      case SheetNextPageCmd:
        NextPage();
        return 1;
    }
    // A button of the page with this id hears the command too.
    if (HWND control = currentPage ? GetDlgItem(currentPage, id) : (HWND)0) {
      // The page gets the sheet's window in lParam, where a click of its own would bring the
      // button's. The base class still handles the command afterwards.
      char cls[16] = "";
      GetClassNameA(control, cls, sizeof cls);
      if (!lstrcmpiA(cls, "button"))
        SendMessageA(currentPage, WM_COMMAND, MAKEWPARAM(id, 0), (LPARAM)this->hWnd);
    }
  }
  return Base::Command(id, notifyCode);
}

// ------------------------------------------------------------ keyboard

template <class Base>
TTreeSheet<Base>* TTreeSheet<Base>::FindSheet(HWND wnd) {
  // The key goes to a control deep inside a page, so each parent in turn is compared with the
  // listed sheets.
  for (; wnd; wnd = GetParent(wnd))
    for (TTreeSheet* s = sheets; s; s = s->nextSheet)
      if (s->Handle() == wnd)
        return s;
  return 0;
}

// Sees the keys of dialog message loops before the controls do. Returning 1 swallows the key;
// whatever is not handled goes on to the next hook.
template <class Base>
LRESULT CALLBACK TTreeSheet<Base>::KeyFilter(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = (MSG*)lParam;
  if (code != MSGF_DIALOGBOX || !msg || msg->message != WM_KEYDOWN)
    return CallNextHookEx(hook, code, wParam, lParam);
  if (msg->wParam == VK_TAB && KeyDown(VK_CONTROL)) {
    if (TTreeSheet* sheet = FindSheet(msg->hwnd)) {
      // A disabled sheet, such as one behind a modal dialog, gets no command, yet the key is still
      // swallowed. The command is posted so that the page does not change inside the hook.
      if (IsWindowEnabled(sheet->Handle()))
        PostMessageA(sheet->Handle(), WM_COMMAND,
                     KeyDown(VK_SHIFT) ? SheetPrevPageCmd : SheetNextPageCmd, 0);
      return 1;
    }
  } else if (msg->wParam == VK_F1 && !KeyDown(VK_MENU) && !KeyDown(VK_CONTROL) &&
             !KeyDown(VK_SHIFT)) {
    HWND target = 0;
    if (std::is_same<Base, TModelessDlg>::value) {
      // The modeless sheet also serves any dialog of the class library
      // (a sheet is one of them).
      for (HWND wnd = msg->hwnd; wnd && !target; wnd = GetParent(wnd)) {
        TWin* win = TWin::GetWin(wnd);
        if (win && win->IsDialog() == 1)
          target = wnd;
      }
    } else if (TTreeSheet* sheet = FindSheet(msg->hwnd)) {
      target = sheet->Handle();
    }
    if (target) {
      if (IsWindowEnabled(target))
        PostMessageA(target, WM_COMMAND, 9, 0);
      // Windows makes a help message of the key as well; that one is not
      // handled a second time.
      TWin::bEatHelpMessage = 1;
      return 1;
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

// The member functions are compiled here for these two bases only; a sheet on another base would
// need a line of its own.
template class TTreeSheet<TModalDlg>;
template class TTreeSheet<TModelessDlg>;
