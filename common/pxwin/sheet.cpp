// Sheet dialogs: the tab strip, the sheet dialog with its page dialogs,
// property sheet pages and the title bar of pages.
#include "pxsheet.h"

#include <string.h>

#include "pxapp.h"
#include "pxdc.h"
#include "pxgdi.h"

namespace {

// The comparison ignores case. cls starts out empty, so a failed GetClassNameA, as for a null
// window, matches no real class name.
int ClassIs(HWND wnd, const char* name) {
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  return lstrcmpiA(cls, name) == 0;
}

// The font of the dialog that holds the window.
HFONT ParentFont(HWND wnd) {
  HWND parent = GetParent(wnd);
  if (!parent)
    return 0;
  // The test for 1 guards the cast: only then is the parent taken for a TDialog. A TSheet answers
  // 2 and must not be cast that way.
  TWin* win = TWin::GetWin(parent);
  if (win && win->IsDialog() == 1 && static_cast<TDialog*>(win)->GetFont())
    return static_cast<TDialog*>(win)->GetFont();
  // Plain windows, and dialogs without a font of their own, are asked by message. The result may
  // be 0, and callers have to allow for that.
  return (HFONT)SendMessageA(parent, WM_GETFONT, 0, 0);
}

}  // namespace

// --- TSheet ---

TSheet::TSheet(TWin* parent, int id, long style)
    : TControl("static", parent, id, style), titles(0), tabPos(0), enabled(0), count(0),
      active(0), tabHeight(0), focus(0) {}

// titles is not freed here because the strip only borrows that array. TSheetDlg allocates and
// deletes the one it passes in.
TSheet::~TSheet() {
  delete[] tabPos;
  delete[] enabled;
}

TControl* TSheet::New(TWin* parent, int id) { return new TSheet(parent, id, 9); }

// The value 2 marks a tab strip. TSheetDlg::InitDlg relies on it before casting the window object
// to TSheet, so it must stay distinct from the 1 that stands for dialogs.
int TSheet::IsDialog() { return 2; }

void TSheet::SetDataLink(void* data, int size) { SetDataLink((const char**)data, size); }

// Keeps the pointer to the titles without copying them, so the array must outlive the strip or be
// replaced by another call. A call also enables all pages again.
void TSheet::SetDataLink(const char** pageTitles, int pageCount) {
  if (pageCount < 0)
    pageCount = 0;
  titles = pageTitles;
  delete[] tabPos;
  delete[] enabled;
  count = pageCount;
  // One more entry than there are tabs: tab i covers tabPos[i] up to, but not including, tabPos[i
  // + 1]. The values set here are placeholders until Paint measures the titles.
  tabPos = new int[count + 1];
  // At least one element is allocated, so enabled is non-null after the link even with no pages.
  enabled = new int[count ? count : 1];
  for (int i = 0; i <= count; ++i)
    tabPos[i] = i;
  for (int i = 0; i < count; ++i)
    enabled[i] = 1;
}

int TSheet::PageEnabled(int page) const {
  return enabled && page >= 0 && page < count ? enabled[page] : 0;
}

// Changes the state of one page and keeps the active page an enabled one where possible. With
// three enabled pages and page 0 active, disabling page 0 finds first = 1 and selects page 1.
// Disabling the last enabled page disables the whole strip and leaves active as it was.
void TSheet::EnablePage(int page, int enable) {
  if (!enabled || page < 0 || page >= count)
    return;
  int flag = enable ? 1 : 0;
  if (enabled[page] == flag)
    return;
  enabled[page] = flag;
  RedrawTabs();
  int first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (enabled[i])
      first = i;
  if (first < 0) {
    Enable(0);
    return;
  }
  // A strip disabled for want of pages takes input again.
  if (flag && !IsEnabled())
    Enable(1);
  if (!PageEnabled(active))
    Select(first);
}

// Changes the page in a fixed order. Leaving is sent while active still names the old page,
// because TSheetDlg::Command reads it to find the dialog to hide; Selected follows once active
// names the new one. Both are sent, not posted, so the page dialogs have been switched before the
// tabs are redrawn. Selecting the active page sends nothing.
void TSheet::Select(int page) {
  if (page == active)
    return;
  HWND parent = ::GetParent(hWnd);
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, Leaving), (LPARAM)hWnd);
  active = page;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, Selected), (LPARAM)hWnd);
  RedrawTabs();
}

void TSheet::RedrawTabs() {
  if (!hWnd)
    return;
  HWND parent = ::GetParent(hWnd);
  TRect r = WindowRect();
  // Mapping two points converts the whole rectangle from screen to parent coordinates.
  MapWindowPoints(0, parent, (POINT*)&r, 2);
  // The extra pixel takes in the line under the tabs, which Paint interrupts below the active tab.
  r.bottom = r.top + tabHeight + 1;
  InvalidateRect(parent, &r, TRUE);
  TRect own(0, 0, r.Width(), tabHeight + 1);
  InvalidateRect(hWnd, &own, TRUE);
  UpdateWindow(parent);
  UpdateWindow(hWnd);
}

// Searches to the right of the active page first and then, if wrap is set, from page 0 up to the
// active one. With four pages, page 2 active and page 3 disabled, wrapping finds page 0 if it is
// enabled. If no other page is enabled, the search ends at the active page and nothing is sent.
void TSheet::NextPage(int wrap) {
  if (!enabled || !count)
    return;
  int found = -1;
  for (int i = active + 1; i < count && found < 0; ++i)
    if (enabled[i])
      found = i;
  for (int i = 0; wrap && found < 0 && i <= active && i < count; ++i)
    if (enabled[i])
      found = i;
  if (found >= 0 && found != active && enabled[found])
    Select(found);
}

// The mirror image of NextPage: from page 0 of three, wrapping tries page 2 first. The i < count
// test covers an active index that lies beyond a page count that has since become smaller.
void TSheet::PrevPage(int wrap) {
  if (!enabled || !count)
    return;
  int found = -1;
  for (int i = active - 1; i >= 0 && found < 0; --i)
    if (i < count && enabled[i])
      found = i;
  for (int i = count - 1; wrap && found < 0 && i >= active && i >= 0; --i)
    if (enabled[i])
      found = i;
  if (found >= 0 && found != active && enabled[found])
    Select(found);
}

// Takes a point in the strip's own client coordinates and returns 1 if it hit an enabled tab. It
// depends on the positions stored by Paint: before the first one tabHeight is 0, so no point gets
// past the height test.
int TSheet::MouseClick(TPoint p) {
  if (!count || !tabPos || !enabled)
    return 0;
  if (p.y <= 0 || p.y > tabHeight)
    return 0;
  for (int i = 0; i < count; ++i) {
    if (p.x < tabPos[i] || p.x >= tabPos[i + 1])
      continue;
    if (!enabled[i])
      return 0;
    if (i != active) {
      // Changing the page leaves the focus to the parent's Selected handling; only a click on the
      // tab that is already active takes the focus here.
      Select(i);
    } else if (!focus) {
      ::SetFocus(hWnd);
      focus = 1;
      SendMessageA(::GetParent(hWnd), DM_GETDEFID, 0, 0);
    }
    return 1;
  }
  return 0;
}

// Handles keys only while the strip has the focus. A key pressed with Shift, Ctrl or Alt counts as
// handled but changes no page, and the arrows stop at the first and last enabled page instead of
// wrapping.
int TSheet::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN || !focus)
    return 0;
  if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
    return 1;
  switch (msg.wParam) {
    case VK_LEFT:
      PrevPage(0);
      return 1;
    case VK_RIGHT:
      NextPage(0);
      return 1;
  }
  return 0;
}

int TSheet::Other(TMsg& msg) {
  if (msg.message == WM_GETDLGCODE) {
    // Without this answer the dialog manager would use the arrow keys to move between controls,
    // and Key would not see them.
    msg.result = DLGC_WANTARROWS;
    return 1;
  }
  return 0;
}

namespace {

// The focus rectangle round the active tab's title (drawn inverted, so a
// second call removes it).
void DrawTabFocus(HWND wnd, int left, int right, int tabHeight) {
  // The tab height is 0 until the first Paint, and there is no tab to frame before that.
  if (tabHeight <= 0)
    return;
  TWinDC dc(wnd);
  TRect r(left + 4, 3, right - 3, tabHeight - 1);
  dc.DrawFocusRect(r);
}

}  // namespace

int TSheet::IntoFocus(TWin*) {
  focus = 1;
  // With a repaint pending, the rectangle is left to Paint, which draws it when focus is set.
  // Drawing it here as well could invert it twice and so remove it.
  if (count && tabPos && active >= 0 && active < count && !GetUpdateRect(hWnd, 0, FALSE))
    DrawTabFocus(hWnd, tabPos[active], tabPos[active + 1], tabHeight);
  return 0;
}

int TSheet::OutofFocus(TWin*) {
  focus = 0;
  // This second inverted drawing removes the rectangle. If a repaint is pending, Paint finds focus
  // already 0 and draws none, so nothing may be inverted here.
  if (count && tabPos && active >= 0 && active < count && !GetUpdateRect(hWnd, 0, FALSE))
    DrawTabFocus(hWnd, tabPos[active], tabPos[active + 1], tabHeight);
  SendMessageA(::GetParent(hWnd), DM_GETDEFID, 0, 0);
  return 0;
}

// Draws the page frame and the tabs, and also measures them: tabHeight and tabPos are set here and
// used by MouseClick, RedrawTabs and the focus drawing. A changed title therefore moves the
// clickable areas only after a repaint.
int TSheet::Paint() {
  TPaintDC dc(this);
  HFONT fontHandle = ParentFont(hWnd);
  TFont font(fontHandle, 0);
  if (fontHandle)
    dc.Select(font);
  dc.BkMode(TRANSPARENT);
  dc.BkColor(GetSysColor(COLOR_BTNFACE));

  int h = dc.TextExtent("X", 1).y + 4;
  tabHeight = h;
  TRect client = ClientRect();
  int right = client.right - 1;
  int bottom = client.bottom - 1;

  TBrush face(GetSysColor(COLOR_BTNFACE));
  dc.Fill(TRect(0, 0, client.right, h), face);

  TPen highlight(GetSysColor(COLOR_BTNHIGHLIGHT), PS_SOLID, 1);
  TPen shadow(GetSysColor(COLOR_BTNSHADOW), PS_SOLID, 1);
  TPen frame(GetSysColor(COLOR_WINDOWFRAME), PS_SOLID, 1);
  TPen facePen(GetSysColor(COLOR_BTNFACE), PS_SOLID, 1);

  // The page's double frame below the tabs.
  dc.Select(highlight);
  // LineTo continues from the current position, so the order of the calls matters: highlight runs
  // up the left side and along the top, then the frame colour goes down the right side and back
  // along the bottom. The inner frame follows the same path one pixel further in.
  dc.MoveTo(0, bottom);
  dc.LineTo(0, h);
  dc.LineTo(right, h);
  dc.Select(frame);
  dc.LineTo(right, bottom);
  dc.LineTo(0, bottom);
  dc.Select(facePen);
  dc.MoveTo(1, bottom - 1);
  dc.LineTo(1, h + 1);
  dc.LineTo(right - 1, h + 1);
  dc.Select(shadow);
  dc.LineTo(right - 1, bottom - 1);
  dc.LineTo(1, bottom - 1);

  int x = 0;
  for (int i = 0; i < count; ++i) {
    const char* text = titles && titles[i] ? titles[i] : "";
    // The 16 pixels give the title 8 on either side, matching the x + 8 at which it is drawn.
    // Titles 40 and 30 pixels wide give tabs of 56 and 46, so tabPos becomes 0, 56, 102.
    int w = dc.TextExtent(text).x + 16;
    if (tabPos)
      tabPos[i] = x;
    int isActive = i == active;
    // Inactive tabs begin two pixels lower, and their text moves down by the same amount, so the
    // active one stands out.
    int top = isActive ? 0 : 2;
    int l = x;
    int r = x + w - 1;
    dc.Select(highlight);
    dc.MoveTo(l, h);
    dc.LineTo(l, top + 2);
    dc.LineTo(l + 2, top);
    dc.LineTo(r - 1, top);
    dc.Select(frame);
    dc.LineTo(r, top + 1);
    dc.LineTo(r, h);
    dc.Select(shadow);
    dc.MoveTo(r - 1, top + 1);
    dc.LineTo(r - 1, h);
    if (isActive) {
      // The active tab joins its page: no line below it.
      dc.Select(facePen);
      dc.MoveTo(l + 1, h);
      dc.LineTo(r - 1, h);
    }
    int ty = isActive ? 3 : 5;
    if (enabled && !enabled[i]) {
      dc.TextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
      // A disabled title is drawn twice, a light copy one pixel right and down and then the shadow
      // colour over it, which gives the engraved look.
      TextOutA(dc.Handle(), x + 9, ty + 1, text, lstrlenA(text));
      dc.TextColor(GetSysColor(COLOR_BTNSHADOW));
    } else {
      dc.TextColor(GetSysColor(COLOR_BTNTEXT));
    }
    TextOutA(dc.Handle(), x + 8, ty, text, lstrlenA(text));
    x += w;
  }
  if (tabPos)
    tabPos[count] = x;

  // These coordinates must agree with those in DrawTabFocus, otherwise its inverted drawing would
  // not remove this rectangle.
  if (focus && count && tabPos && active >= 0 && active < count)
    dc.DrawFocusRect(TRect(tabPos[active] + 4, 3, tabPos[active + 1] - 3, h - 1));
  return 1;
}

// --- TSheetDlg ---

TSheetDlg* TSheetDlg::DlgList = 0;
// One hook serves all listed dialogs. InitDlg installs it for the first and Unlist removes it
// after the last.
HHOOK TSheetDlg::hDlgHook = 0;

// Entry 0 of the map describes the sheet dialog itself and entries 1 to pageCount its pages, which
// is why page i is looked up as sheetMap[i + 1]. The window-dependent members stay 0 until
// InitDlg.
void TSheetDlg::InitSheet(int pageCount, int id, TSheetMap* map) {
  pages = pageCount > 0 ? pageCount : 0;
  page = 0;
  sheetId = id;
  sheetMap = map;
  titles = 0;
  childDlgs = 0;
  sheet = 0;
  nextSheet = 0;
}

TSheetDlg::TSheetDlg(HINSTANCE instance, TWin* parent, int pageCount, int id, TSheetMap* map,
                     int x, int y)
    : TModalDlg(instance, map ? map->templ : 0, parent, map ? map->map : 0, x, y) {
  InitSheet(pageCount, id, map);
}

TSheetDlg::TSheetDlg(TWin* parent, int pageCount, int id, TSheetMap* map, int x, int y)
    : TModalDlg(map ? map->templ : 0, parent, map ? map->map : 0, x, y) {
  InitSheet(pageCount, id, map);
}

TSheetDlg::~TSheetDlg() {
  Unlist();
  delete[] titles;
  delete[] childDlgs;
}

void TSheetDlg::Unlist() {
  // link points at the pointer that leads to the current entry, so removing the head needs no
  // special case. A dialog that was never listed leaves the list unchanged.
  for (TSheetDlg** link = &DlgList; *link; link = &(*link)->nextSheet) {
    if (*link == this) {
      *link = nextSheet;
      nextSheet = 0;
      break;
    }
  }
  if (!DlgList && hDlgHook) {
    UnhookWindowsHookEx(hDlgHook);
    hDlgHook = 0;
  }
}

// Turns Ctrl+Tab and Ctrl+Shift+Tab into page changes. It sees messages of the dialog loop before
// the dialog manager does, and climbs from the window that got the key to the nearest listed sheet
// dialog.
LRESULT CALLBACK TSheetDlg::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = (MSG*)lParam;
  if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB &&
      GetKeyState(VK_CONTROL) < 0) {
    for (HWND wnd = msg->hwnd; wnd; wnd = ::GetParent(wnd)) {
      TWin* win = GetWin(wnd);
      if (!win)
        continue;
      for (TSheetDlg* dlg = DlgList; dlg; dlg = dlg->nextSheet) {
        // GetWin returns a TWin pointer, so the dialog is converted to that base before the
        // addresses are compared.
        if (static_cast<TWin*>(dlg) != win)
          continue;
        // The command is posted, so the page changes after the hook has returned. A disabled
        // dialog changes no page, but the key is still swallowed by returning 1.
        if (IsWindowEnabled(wnd))
          PostMessageA(wnd, WM_COMMAND,
                       MAKEWPARAM(dlg->sheetId,
                                  GetKeyState(VK_SHIFT) < 0 ? PrevPageCode : NextPageCode),
                       0);
        return 1;
      }
    }
  }
  return CallNextHookEx(hDlgHook, code, wParam, lParam);
}

int TSheetDlg::InitDlg(int focusId) {
  if (!DlgList && !hDlgHook)
    hDlgHook = SetWindowsHookExA(WH_MSGFILTER, HookProc, 0, GetCurrentThreadId());
  int listed = 0;
  // Listing a dialog twice would make nextSheet point back to the dialog itself and turn the walks
  // over the list into endless loops.
  for (TSheetDlg* dlg = DlgList; dlg && !listed; dlg = dlg->nextSheet)
    listed = dlg == this;
  if (!listed) {
    nextSheet = DlgList;
    DlgList = this;
  }

  if (sheetMap && sheetMap->title)
    SetWindowTextA(hWnd, sheetMap->title);

  HWND item = GetDlgItem(hWnd, sheetId);
  TWin* object = GetWin(item);
  // An existing window object is used only if it identifies itself as a tab strip. A control
  // without an object gets a new TSheet; anything else ends the initialization with 0.
  sheet = object && object->IsDialog() == 2 ? static_cast<TSheet*>(object) : (TSheet*)0;
  if (!sheet && item && !object)
    sheet = new TSheet(this, sheetId, 9);
  if (!sheet || !sheet->Handle())
    return 0;

  delete[] titles;
  // The array is rebuilt from the map and stays a member because the strip keeps only a pointer to
  // it.
  titles = new const char*[pages ? pages : 1];
  for (int i = 0; i < pages; ++i)
    titles[i] = sheetMap ? sheetMap[i + 1].title : 0;
  sheet->SetDataLink(titles, pages);

  delete[] childDlgs;
  childDlgs = new TModelessDlg*[pages ? pages : 1];
  // All slots are cleared before the first page is created, so code that runs during creation
  // finds null and not an undefined pointer.
  for (int i = 0; i < pages; ++i)
    childDlgs[i] = 0;
  for (int i = pages - 1; i >= 0; --i)
    childDlgs[i] = CreateChildDlg(i, 0);

  // SetPage may have chosen a page before the strip existed. If that page is out of range or
  // disabled, page 0 is used.
  if (!sheet->PageEnabled(page))
    page = 0;
  sheet->Active(page);
  // Posted, so the first page is shown when the message loop runs and not in the middle of the
  // initialization. Command then handles it like any other page change.
  PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(sheetId, TSheet::Selected), (LPARAM)sheet->Handle());
  return focusId;
}

// Creates the window of a page, hidden unless show is set. Returns 0 for a bad index, a map entry
// without template or factory, or a failed creation, so each user of childDlgs must expect null
// slots.
TModelessDlg* TSheetDlg::CreateChildDlg(int index, int show) {
  if (index < 0 || index >= pages || !sheetMap)
    return 0;
  TSheetMap& entry = sheetMap[index + 1];
  if (!entry.templ || !entry.factory)
    return 0;
  TModelessDlg* dlg = entry.factory(entry.templ, this, entry.map);
  if (!dlg)
    return 0;
  dlg->Run(entry.helpId);
  if (!dlg->Handle()) {
    if (dlg->IsAutoDelete())
      delete dlg;
    return 0;
  }
  dlg->Show(show ? SW_SHOW : SW_HIDE);
  return dlg;
}

namespace {

// Looks at direct children only, in their window order. On 0 the caller gives the focus to the
// tabs instead.
HWND FirstTabStop(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP)
      return child;
  return 0;
}

}  // namespace

// Handles the strip's notifications and the hook's page commands, both of which arrive under
// sheetId, and then the closing commands, which it passes to the pages before the base class acts
// on them.
int TSheetDlg::Command(int id, unsigned code) {
  if (sheet && childDlgs && id == sheetId) {
    switch (code) {
      case TSheet::Leaving: {
        int leaving = sheet->Active();
        TModelessDlg* dlg = leaving >= 0 && leaving < pages ? childDlgs[leaving] : 0;
        if (dlg) {
          // An open drop-down list would stay on the screen.
          HWND focus = ::GetFocus();
          // In a combo box with an edit field the focus is on the inner edit, so the parent's
          // class is checked too.
          HWND combo = focus && ClassIs(focus, "COMBOBOX") ? focus
                       : focus && ::GetParent(focus) && ClassIs(::GetParent(focus), "COMBOBOX")
                           ? ::GetParent(focus)
                           : (HWND)0;
          if (combo)
            SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
          dlg->SendMsg(WM_COMMAND, MAKEWPARAM(sheetId, TSheet::Leaving), 0);
          dlg->Hide();
        }
        return 1;
      }
      case TSheet::Selected: {
        // Must be read before the new page is shown. If the user is moving along the tabs, the
        // focus stays there so that the arrow keys keep working.
        int onSheet = ::GetFocus() == sheet->Handle();
        page = sheet->Active();
        if (page < 0 || page >= pages)
          return 1;
        // A page that could not be created earlier gets another try each time it is selected.
        if (!childDlgs[page])
          childDlgs[page] = CreateChildDlg(page, 0);
        TModelessDlg* dlg = childDlgs[page];
        if (!dlg)
          return 1;
        int pageHelp = sheetMap ? sheetMap[page + 1].helpId : 0;
        if (pageHelp) {
          HelpID(pageHelp);
          helpId = 0;
        } else if (sheetMap && sheetMap->helpId) {
          HelpID(sheetMap->helpId);
        }
        dlg->Show(SW_SHOW);
        dlg->SendMsg(WM_COMMAND, MAKEWPARAM(sheetId, TSheet::Selected), 0);
        HWND first = onSheet ? (HWND)0 : FirstTabStop(dlg->Handle());
        if (first) {
          // WM_NEXTDLGCTL with TRUE takes wParam as a window handle and lets the dialog manager
          // move the focus, which also keeps the default button right.
          dlg->PostMsg(WM_NEXTDLGCTL, (WPARAM)first, TRUE);
        } else {
          sheet->Update();
          sheet->SetFocus();
        }
        return 1;
      }
      case NextPageCode:
        sheet->NextPage(1);
        return 1;
      case PrevPageCode:
        sheet->PrevPage(1);
        return 1;
    }
  }
  if (!code && childDlgs) {
    // All pages are asked before any of them is closed, so a refusal by the last one leaves the
    // whole sheet as it was.
    if (id == IDOK)
      for (int i = 0; i < pages; ++i)
        if (childDlgs[i] && !childDlgs[i]->QueryEnd(0))
          return 1;
    if (id == IDOK || id == 8 || id == 10) {
      for (int i = 0; i < pages; ++i)
        if (TModelessDlg* dlg = childDlgs[i]) {
          // The slot is emptied before the message goes out, so code that runs during the closing
          // can no longer reach the page through childDlgs. Command 10 makes a TChildDlg collect
          // its data.
          childDlgs[i] = 0;
          dlg->SendMsg(WM_COMMAND, 10, 0);
        }
    } else if (id == IDCANCEL || id == IDNO) {
      for (int i = 0; i < pages; ++i)
        if (TModelessDlg* dlg = childDlgs[i]) {
          childDlgs[i] = 0;
          dlg->SendMsg(WM_COMMAND, id, 0);
        }
    }
  }
  return TModalDlg::Command(id, code);
}

// Clicks are taken at the dialog and converted through screen coordinates into those of the strip,
// as MouseClick expects.
int TSheetDlg::Mouse(unsigned message, TPoint p, unsigned) {
  if (message != WM_LBUTTONDOWN || !sheet || !sheet->Handle())
    return 0;
  POINT q = p;
  ClientToScreen(hWnd, &q);
  ScreenToClient(sheet->Handle(), &q);
  return sheet->MouseClick(TPoint(q.x, q.y));
}

void TSheetDlg::FocusChanged(int) {}

// Before InitDlg there is no strip, and the value simply waits in page until the strip is set up.
void TSheetDlg::SetPage(int newPage) {
  page = newPage;
  if (sheet)
    sheet->Active(newPage);
}

TModelessDlg* TSheetDlg::GetChildDlg(int index) const {
  return childDlgs && index >= 0 && index < pages ? childDlgs[index] : 0;
}

// Closes one page, with its data applied or cancelled, and creates it anew from the map. The new
// page is visible only if it is the active one. The result 1 does not promise that the creation
// succeeded.
int TSheetDlg::EndChildDlg(int index, int apply) {
  if (!hWnd || !childDlgs || index < 0 || index >= pages)
    return 0;
  if (TModelessDlg* dlg = childDlgs[index]) {
    childDlgs[index] = 0;
    // The handle is saved first because dlg may no longer exist once the message has been handled.
    HWND old = dlg->Handle();
    dlg->SendMsg(WM_COMMAND, apply ? 10 : IDCANCEL, 0);
    // Applying leaves the page's window open; the new one replaces it.
    if (IsWindow(old))
      DestroyWindow(old);
  }
  childDlgs[index] = CreateChildDlg(index, sheet && sheet->Active() == index);
  return 1;
}

// --- TChildDlg ---

TModelessDlg* TChildDlg::NewChildDlg(const char* templ, TWin* parent, TControlMap* map) {
  return new TChildDlg(templ, parent, map, KeepPos, KeepPos);
}

int TChildDlg::Command(int id, unsigned code) {
  // The data is collected before the base class sees the command, while the controls can still be
  // read.
  if (id == 10 && code == 0)
    GetData();
  return TModelessDlg::Command(id, code);
}

void TChildDlg::FocusChanged(int) {}

// --- TPageDlg ---

int TPageDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (id == 162 && hdr && (int)hdr->code == -202) {
    // The controls are read first so that Apply works on current data. If it returns 0, the result
    // is set to 1 and the base class is not called.
    GetData();
    if (!Apply()) {
      if (result)
        *result = 1;
      return 1;
    }
  }
  return TModelessDlg::Notify(id, hdr, result);
}

int TPageDlg::Apply() { return 1; }

// --- TTitleCtrl ---

TTitleCtrl::TTitleCtrl(TWin* parent, int id)
    : TControl("static", parent, id, 0), normalFont(0), boldFont(0), palette(0), bkColor(0) {
  caption[0] = 0;
  hint[0] = 0;
  if (parent && parent->Handle())
    normalFont = (HFONT)SendMessageA(parent->Handle(), WM_GETFONT, 0, 0);
  LOGFONTA lf;
  HGDIOBJ base = normalFont ? (HGDIOBJ)normalFont : GetStockObject(DEFAULT_GUI_FONT);
  // Copies the description of the dialog's font and changes only the weight, so the bold caption
  // matches the hint in face and size.
  if (GetObjectA(base, sizeof lf, &lf)) {
    lf.lfWeight = FW_BOLD;
    boldFont = CreateFontIndirectA(&lf);
  }

  int bits = 0;
  if (HDC screen = GetDC(0)) {
    bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(0, screen);
  }
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  // From 8 bits per pixel on, the background is halfway between the two button colours: channel
  // values 192 and 128 give 160. Below that the plain shadow colour is used.
  if (bits >= 8)
    bkColor = RGB((GetRValue(face) + GetRValue(shadow)) / 2,
                  (GetGValue(face) + GetGValue(shadow)) / 2,
                  (GetBValue(face) + GetBValue(shadow)) / 2);
  else
    bkColor = shadow;
  if (bits == 8) {
    // Laid out like a LOGPALETTE with a single entry. bkColor then becomes an index into that
    // palette, so it is meaningful only in a device context where the palette is selected.
    struct {
      WORD version;
      WORD entries;
      PALETTEENTRY entry;
    } pal = {0x300, 1, {GetRValue(bkColor), GetGValue(bkColor), GetBValue(bkColor), 0}};
    palette = CreatePalette((LOGPALETTE*)&pal);
    if (palette)
      bkColor = PALETTEINDEX(0);
  }
}

// normalFont is left alone because it was obtained with WM_GETFONT and belongs to the parent
// window. Only objects created here are deleted.
TTitleCtrl::~TTitleCtrl() {
  if (boldFont)
    DeleteObject(boldFont);
  if (palette)
    DeleteObject(palette);
}

TControl* TTitleCtrl::New(TWin* parent, int id) { return new TTitleCtrl(parent, id); }

void TTitleCtrl::SetHint(HWND wnd) {
  // Cleared first, so a null window removes the hint. Longer text is cut to fit the buffer.
  hint[0] = 0;
  if (wnd)
    GetWindowTextA(wnd, hint, TextSize);
}

int TTitleCtrl::Paint() {
  TPaintDC dc(this);
  TPalette pal(palette, 0);
  // The palette has to be selected and realized before the brush is made, since bkColor may be an
  // index into it.
  if (palette) {
    dc.Select(pal);
    dc.RealizePalette();
  }
  TRect r = ClientRect();
  {
    TBrush back(bkColor);
    dc.Fill(r, back);
  }
  dc.BkMode(TRANSPARENT);
  TFont bold(boldFont, 0);
  TFont normal(normalFont, 0);
  if (boldFont)
    dc.Select(bold);
  TRect left = r;
  left.left += 5;
  // DT_NOPREFIX shows an ampersand as it is, and DT_VCENTER works only together with
  // DT_SINGLELINE.
  dc.DrawTextA(left, caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (hint[0]) {
    if (normalFont)
      dc.Select(normal);
    else
      dc.Select((TFont*)0);
    TRect right = r;
    right.right -= 5;
    dc.DrawTextA(right, hint, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  return 1;
}
