// The channel property sheet: a tree of pages that the module and every
// registered client layer contribute, the page exports and the General page.
#include "ncint.h"
#include "ncsheetres.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpcall.h"
#include "nclink.h"
#include "pxapp.h"
#include "pxprop.h"
#include "pxutil.h"
#include "textutil.h"

// Runs a modal property sheet for one channel, with a tree whose entries each carry a page window.
// NCShowChannelSheet starts the dialog, and Start builds a TSheet, adds the General page and lets
// the providers add theirs through NCAddPropertyPage. From then on tree notifications drive
// PageChanged, while Save and Cancel send NCPN_ codes to the pages. The TSheet is shared state,
// found from a window through SheetOf, so it must be linked and set as a window property before a
// page is added. Destroyed undoes this and frees it.
INT_PTR CALLBACK NCGeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

const char kSheetProp[] = "NCPropPtr";
const size_t kTextSize = 2048;

// State of one open sheet, created in Start and deleted in Destroyed. The page windows are not
// listed here: each tree entry holds its own in lParam.
struct TSheet {
  HWND window = 0;
  TChannel* channel = 0;
  // Stays 1 until Start has made its first selection. Meanwhile AddPage looks for the remembered
  // page, and no page is asked whether it may be left.
  int initialising = 1;
  // 0 when no training card is showing, otherwise the help context number of the card on screen,
  // from 768 to 780.
  int tcardState = 0;
  // Help file path plus the window name ">PROPDLG". That suffix takes 8 characters and the
  // terminator, so the 16 extra bytes hold it even after a path of full length.
  char tcardPath[MAX_PATH + 16] = "";
  HWND currentPage = 0;
  HTREEITEM currentEntry = 0;
  // Entries by page number, with number n in slot n - 1. An empty slot means that the number is
  // free.
  HTREEITEM numbered[32] = {};
  HTREEITEM toSelect = 0;
  // Top left corner for the pages, in client coordinates of the sheet, taken from the placeholder
  // control.
  POINT origin = {0, 0};
  char title[kTextSize] = "";
  char pageText[kTextSize] = "";
  HWND tree = 0;
  HWND titleBar = 0;
  WNDPROC titleBarProc = 0;
  HFONT font = 0;
  HFONT boldFont = 0;
  COLORREF barColour = 0;
  // Created only on 8-bit displays; barColour is then an index into it instead of an RGB value.
  HPALETTE palette = 0;
  // A rename the General page made, finished once the file is written.
  char renamedFrom[MAX_PATH] = "";
  TSheet* next = 0;
};

// Lives on the stack of NCShowChannelSheet, which is enough because DialogBoxParamA does not
// return before the dialog has ended.
struct TOpenRequest {
  TChannel* channel;
  const char* caption;
};

// Open sheets, newest first, and the thread's keyboard hook; used only from
// the threads that open sheets.
TSheet* firstSheet;
// One hook serves all open sheets: the first sheet installs it and the last one to close removes
// it.
HHOOK keyHook;
// CRC of the title of the page to open first, or 0 for none. It outlives the sheet, so the next
// one opens on the page where the last one was closed.
DWORD rememberedPage;

DWORD TitleCrc(const char* title) { return (DWORD)CalcCRC(title, (unsigned)strlen(title), 0xFFFFFFFFUL); }

// The property value is compared with the list of open sheets before anyone dereferences it, so a
// window without a sheet, or one whose sheet is already unlinked, gives 0. Callers must handle
// that 0.
TSheet* SheetOf(HWND window) {
  if (!window || !IsWindow(window)) return 0;
  TSheet* sheet = (TSheet*)GetPropA(window, kSheetProp);
  for (TSheet* open = firstSheet; open; open = open->next)
    if (open == sheet) return sheet;
  return 0;
}

HWND PageOf(TSheet* sheet, HTREEITEM entry) {
  if (!entry) return 0;
  TVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = entry;
  if (!TreeView_GetItem(sheet->tree, &item)) return 0;
  return (HWND)item.lParam;
}

// Sends a notification that looks as if it came from the placeholder control; pages recognise it
// by that id. The result is what the page left in DWLP_MSGRESULT, and for NCPN_KILLACTIVE a
// nonzero value refuses. A missing page gives 0, which counts as consent.
LRESULT Notify(HWND page, int code) {
  if (!page || !IsWindow(page)) return 0;
  HWND sheet = GetParent(page);
  PSHNOTIFY note;
  memset(&note, 0, sizeof note);
  note.hdr.hwndFrom = GetDlgItem(sheet, IDC_NC_PLACEHOLDER);
  note.hdr.idFrom = IDC_NC_PLACEHOLDER;
  note.hdr.code = (UINT)code;
  return SendMessageA(page, WM_NOTIFY, IDC_NC_PLACEHOLDER, (LPARAM)&note);
}

// Every entry of the tree, each one's children before itself.
void ChildrenFirst(HWND tree, HTREEITEM entry, std::vector<HTREEITEM>& out) {
  for (; entry; entry = TreeView_GetNextSibling(tree, entry)) {
    // For a root A with child B, followed by a root C, this order gives B, A, C, where
    // DisplayOrder gives A, B, C.
    ChildrenFirst(tree, TreeView_GetChild(tree, entry), out);
    out.push_back(entry);
  }
}

// The entries as the tree shows them, depth first.
void DisplayOrder(HWND tree, HTREEITEM entry, std::vector<HTREEITEM>& out) {
  for (; entry; entry = TreeView_GetNextSibling(tree, entry)) {
    out.push_back(entry);
    DisplayOrder(tree, TreeView_GetChild(tree, entry), out);
  }
}

// The entries are collected before the first message goes out, so a page added by a handler is not
// notified in the same round.
void NotifyAll(TSheet* sheet, int code) {
  std::vector<HTREEITEM> entries;
  ChildrenFirst(sheet->tree, TreeView_GetRoot(sheet->tree), entries);
  for (HTREEITEM entry : entries) Notify(PageOf(sheet, entry), code);
}

void EntryText(HWND tree, HTREEITEM entry, char* text, int size) {
  text[0] = 0;
  TVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = entry;
  item.pszText = text;
  item.cchTextMax = size;
  if (!TreeView_GetItem(tree, &item)) text[0] = 0;
}

// ---------------------------------------------------------- title bar

void PaintTitleBar(TSheet* sheet, HWND bar) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(bar, &paint);
  HPALETTE oldPalette = 0;
  // The palette must be in the DC before the bar is filled, since barColour may be
  // PALETTEINDEX(0), which refers to the palette selected there.
  if (sheet->palette) {
    oldPalette = SelectPalette(dc, sheet->palette, FALSE);
    RealizePalette(dc);
  }
  RECT area;
  GetClientRect(bar, &area);
  HBRUSH brush = CreateSolidBrush(sheet->barColour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT text = area;
  text.left += 5;
  text.right -= 5;
  // If the bold font could not be made, the title uses the dialog's own font. The first font is
  // kept in oldFont, so one restore is enough after both selections.
  HGDIOBJ oldFont = SelectObject(dc, sheet->boldFont ? sheet->boldFont : sheet->font);
  DrawTextA(dc, sheet->title, -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (sheet->pageText[0]) {
    SelectObject(dc, sheet->font);
    DrawTextA(dc, sheet->pageText, -1, &text, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  EndPaint(bar, &paint);
}

// Replaces the window procedure of the title bar control. The original procedure is stored in the
// TSheet, so without a sheet there is nothing to chain to and the system default answers.
LRESULT CALLBACK TitleBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  TSheet* sheet = SheetOf(GetParent(bar));
  if (!sheet) return DefWindowProcA(bar, message, wParam, lParam);
  if (message == WM_PAINT) {
    PaintTitleBar(sheet, bar);
    return 0;
  }
  // Claims the background as erased, because PaintTitleBar fills the whole client area anyway;
  // erasing first would only add flicker.
  if (message == WM_ERASEBKGND) return 1;
  return CallWindowProcA(sheet->titleBarProc, bar, message, wParam, lParam);
}

void PrepareTitleBar(TSheet* sheet) {
  sheet->titleBar = GetDlgItem(sheet->window, IDC_NC_TITLEBAR);
  sheet->font = (HFONT)SendMessageA(sheet->window, WM_GETFONT, 0, 0);
  LOGFONTA bold;
  // The font from WM_GETFONT belongs to the dialog and is not deleted here. The bold copy belongs
  // to the sheet and is deleted in Destroyed.
  if (sheet->font && GetObjectA(sheet->font, sizeof bold, &bold)) {
    bold.lfWeight = FW_BOLD;
    sheet->boldFont = CreateFontIndirectA(&bold);
  }
  HDC screen = GetDC(0);
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(0, screen);
  COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  // Takes the midpoint of the face and shadow colours for each component: 240 and 160 give 200.
  // Displays with fewer than 8 bits cannot show such a mixture well, so they get the plain shadow
  // colour.
  COLORREF colour = bits >= 8 ? RGB((GetRValue(face) + GetRValue(shadow)) / 2, (GetGValue(face) + GetGValue(shadow)) / 2,
                                    (GetBValue(face) + GetBValue(shadow)) / 2)
                              : shadow;
  sheet->barColour = colour;
  // With 256 colours the mixture may be missing from the system palette. A palette of one entry
  // asks for exactly this colour, and if it cannot be created the RGB value stays in use.
  if (bits == 8) {
    LOGPALETTE one = {0x300, 1, {{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0}}};
    sheet->palette = CreatePalette(&one);
    if (sheet->palette) sheet->barColour = PALETTEINDEX(0);
  }
  if (sheet->titleBar)
    sheet->titleBarProc = (WNDPROC)SetWindowLongPtrA(sheet->titleBar, GWLP_WNDPROC, (LONG_PTR)TitleBarProc);
}

// ------------------------------------------------------- training card

void CloseLeftoverCard() {
  if (FindWindowA("MS_TCARDHELP", 0)) {
    Sleep(100);  // the help engine closes its own window when it can
    // Looked up again, because the window may have gone during the pause and the first handle
    // would then be stale.
    if (HWND card = FindWindowA("MS_TCARDHELP", 0)) SendMessageA(card, WM_DESTROY, 0, 0);
  }
}

// Pass quitHelp as true when the sheet ends the card, and false when help has reported that the
// user closed it. Without a card this does nothing, so Destroyed can call it unconditionally.
void EndCard(TSheet* sheet, bool quitHelp) {
  if (!sheet->tcardState) return;
  if (quitHelp) CallPxHelp(sheet->window, sheet->tcardPath, HELP_TCARD | HELP_QUIT, 0);
  CloseLeftoverCard();
  sheet->tcardState = 0;
}

// The state number is also the help context to show. Help takes the activation when it opens the
// card, so the sheet takes it back afterwards.
void ShowCard(TSheet* sheet, int state) {
  sheet->tcardState = state;
  CallPxHelp(sheet->window, sheet->tcardPath, HELP_TCARD | HELP_CONTEXT, (ULONG_PTR)state);
  SetActiveWindow(sheet->window);
}

bool IsNumbered(TSheet* sheet, HTREEITEM entry, int number) { return entry && sheet->numbered[number - 1] == entry; }

// Advances the cards that wait for the user to press on. From 768 the walk skips 769 if the first
// page is already current; later 770 goes to 771, 772 to 773 and so on. After 776 it continues at
// 777 only if a page number 8 exists, otherwise it jumps to the last card, 780. Cards such as 769
// or 771 wait for a page instead and are left by CardPageSelected.
void CardNext(TSheet* sheet) {
  int state = sheet->tcardState;
  if (state == 768)
    state = sheet->currentEntry == TreeView_GetRoot(sheet->tree) ? 770 : 769;
  else if (state == 770 || state == 772 || state == 774 || state == 778 || state == 779)
    ++state;
  else if (state == 776)
    state = sheet->numbered[8 - 1] ? 777 : 780;
  else
    return;
  ShowCard(sheet, state);
}

// Advances the cards that wait for a certain page to be selected. The state is read once, so one
// selection moves at most one card. State 773 compares the title, so PageChanged must have filled
// sheet->title before calling this.
void CardPageSelected(TSheet* sheet, HTREEITEM entry) {
  int state = sheet->tcardState, next = 0;
  if (state == 769 && IsNumbered(sheet, entry, 1)) next = 770;
  if (state == 771 && IsNumbered(sheet, entry, 4)) next = 772;
  if (state == 773 && !strcmp(sheet->title, "Setup")) next = 774;
  if (state == 775 && IsNumbered(sheet, entry, 5)) next = 776;
  if (state == 777 && IsNumbered(sheet, entry, 8)) next = 778;
  if (next) ShowCard(sheet, next);
}

// ------------------------------------------------------------- pages

void PageChanged(TSheet* sheet, HTREEITEM entry) {
  HWND page = PageOf(sheet, entry);
  if (sheet->currentPage && sheet->currentPage != page) ShowWindow(sheet->currentPage, SW_HIDE);
  sheet->currentPage = page;
  sheet->currentEntry = entry;
  // Sent before the window text is read and before the page is shown, so a page can still change
  // its description or contents in the handler.
  Notify(page, NCPN_SETACTIVE);
  EntryText(sheet->tree, entry, sheet->title, sizeof sheet->title);
  sheet->pageText[0] = 0;
  if (page) GetWindowTextA(page, sheet->pageText, sizeof sheet->pageText);
  if (sheet->titleBar) InvalidateRect(sheet->titleBar, 0, TRUE);
  if (page) ShowWindow(page, SW_SHOW);
  CardPageSelected(sheet, entry);
}

// Moves the selection; false when the current page refused to be left.
bool Select(TSheet* sheet, HTREEITEM entry) {
  if (!entry) return false;
  if (entry == sheet->currentEntry) return TreeView_GetSelection(sheet->tree) == entry;
  TreeView_SelectItem(sheet->tree, entry);
  // The tree sends its changing and changed notifications before TreeView_SelectItem returns, and
  // PageChanged updates currentEntry. If it still holds the old entry, the change did not happen.
  return sheet->currentEntry == entry;
}

void StepPage(TSheet* sheet, bool forward) {
  std::vector<HTREEITEM> entries;
  DisplayOrder(sheet->tree, TreeView_GetRoot(sheet->tree), entries);
  if (entries.empty()) return;
  size_t at = 0;
  while (at < entries.size() && entries[at] != sheet->currentEntry) ++at;
  size_t count = entries.size();
  // Wraps at both ends: with 4 pages, forward from 3 gives 4 % 4 = 0 and back from 0 gives 3 % 4 =
  // 3. Adding count before subtracting keeps the unsigned value from going below zero. If the
  // current entry is not found, the first page is taken.
  size_t target = at == count ? 0 : forward ? (at + 1) % count : (at + count - 1) % count;
  Select(sheet, entries[target]);
}

// Adds a page either from a window the caller has made, which must already be a child of the
// sheet, or from a dialog template. Returns the tree entry, which serves as the handle in the
// exported calls, or 0.
HTREEITEM AddPage(TSheet* sheet, const PropertyPageRecord* record) {
  HWND page = record->page;
  if (page) {
    if (GetParent(page) != sheet->window) return 0;
  } else {
    page = CreateDialogParamA(record->instance, record->pageTemplate, sheet->window, record->procedure,
                              record->parameter);
    if (!page) return 0;
  }
  ShowWindow(page, SW_HIDE);
  SetWindowPos(page, 0, sheet->origin.x, sheet->origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The description becomes the window text of the page, from where PageChanged copies it to the
  // right side of the title bar.
  if (record->description && *record->description) SetWindowTextA(page, record->description);

  TVINSERTSTRUCTA insert;
  memset(&insert, 0, sizeof insert);
  insert.hParent = (HTREEITEM)record->parent;
  insert.hInsertAfter = record->after ? (HTREEITEM)record->after : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = (LPSTR)(record->title ? record->title : "");
  insert.item.lParam = (LPARAM)page;
  HTREEITEM entry = (HTREEITEM)SendMessageA(sheet->tree, TVM_INSERTITEMA, 0, (LPARAM)&insert);
  if (!entry) {
    // Only a window created here is destroyed on failure; one passed in by the caller remains the
    // caller's.
    if (!record->page) DestroyWindow(page);
    return 0;
  }
  if (sheet->initialising) {
    // The first entry with a matching title wins. Start selects it once all providers have run, so
    // it does not matter when the page is added.
    if (!sheet->toSelect && rememberedPage && record->title && TitleCrc(record->title) == rememberedPage)
      sheet->toSelect = entry;
  } else {
    TreeView_EnsureVisible(sheet->tree, entry);
  }
  // One number names one page: the first page given it keeps it.
  if (record->number >= 1 && record->number <= 32 && !sheet->numbered[record->number - 1])
    sheet->numbered[record->number - 1] = entry;
  return entry;
}

// ------------------------------------------------------------ the sheet

void Centre(HWND window, HWND owner) {
  RECT work, own, box;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window, &box);
  int width = box.right - box.left, height = box.bottom - box.top;
  if (owner && IsWindow(owner) && !IsIconic(owner))
    GetWindowRect(owner, &own);
  else
    own = work;
  // Halves the difference in size, which may be negative: an owner from 100 to 500 and a width of
  // 600 give 100 + (400 - 600) / 2 = 0.
  int x = own.left + (own.right - own.left - width) / 2, y = own.top + (own.bottom - own.top - height) / 2;
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  // Left and top are corrected last, so a sheet larger than the work area keeps its title and
  // upper left corner visible and runs over on the other side.
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sees the messages of the modal dialog loop before the dialog manager does, which would otherwise
// use Tab for moving between controls. Ctrl+Tab, Ctrl+Shift+Tab and plain F1 become commands for
// the nearest sheet above the focused window, and returning 1 swallows the key.
LRESULT CALLBACK KeyFilter(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = (MSG*)lParam;
  if (code == MSGF_DIALOGBOX && message && message->message == WM_KEYDOWN) {
    bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    int command = 0;
    if (message->wParam == VK_TAB && control)
      command = shift ? IDC_NC_PREVPAGE : IDC_NC_NEXTPAGE;
    else if (message->wParam == VK_F1 && !control && !shift && !alt)
      command = IDC_NC_HELP;
    if (command) {
      for (HWND window = message->hwnd; window; window = GetParent(window)) {
        TSheet* sheet = SheetOf(window);
        if (!sheet) continue;
        // A disabled sheet has a modal window open above it, so the key is left to that window and
        // the sheet does not change page underneath.
        if (!IsWindowEnabled(window)) break;
        SendMessageA(window, WM_COMMAND, command, 0);
        return 1;
      }
    }
  }
  return CallNextHookEx(keyHook, code, wParam, lParam);
}

void Unlink(TSheet* sheet) {
  for (TSheet** link = &firstSheet; *link; link = &(*link)->next) {
    if (*link == sheet) {
      *link = sheet->next;
      break;
    }
  }
}

// Handles WM_INITDIALOG. The sheet is linked and its property set first, because NCAddPropertyPage
// finds it through SheetOf while the providers run.
BOOL Start(HWND window, TOpenRequest* request) {
  TSheet* sheet = new TSheet;
  sheet->window = window;
  sheet->channel = request->channel;
  snprintf(sheet->tcardPath, sizeof sheet->tcardPath, "%s>PROPDLG", NCHelpFilePath());
  sheet->next = firstSheet;
  firstSheet = sheet;
  if (!keyHook) keyHook = SetWindowsHookExA(WH_MSGFILTER, KeyFilter, 0, GetCurrentThreadId());
  SetPropA(window, kSheetProp, sheet);

  Centre(window, GetWindow(window, GW_OWNER));
  if (request->caption) SetWindowTextA(window, request->caption);
  sheet->tree = GetDlgItem(window, IDC_NC_TREE);
  SetFocus(sheet->tree);
  HWND placeholder = GetDlgItem(window, IDC_NC_PLACEHOLDER);
  if (placeholder) {
    ShowWindow(placeholder, SW_HIDE);
    // The hidden placeholder only marks the place for the pages. Its rectangle comes in screen
    // coordinates and has to be converted to those of the sheet.
    RECT place;
    GetWindowRect(placeholder, &place);
    sheet->origin.x = place.left;
    sheet->origin.y = place.top;
    ScreenToClient(window, &sheet->origin);
  }
  PrepareTitleBar(sheet);
  if (!sheet->channel->writable) EnableWindow(GetDlgItem(window, IDC_NC_SAVEDEFAULT), FALSE);

  PropertyPageRecord general;
  memset(&general, 0, sizeof general);
  general.size = sizeof general;
  general.instance = g_ncModule;
  general.pageTemplate = MAKEINTRESOURCEA(IDD_NC_GENERAL);
  general.procedure = NCGeneralPageProc;
  general.parameter = (LPARAM)sheet->channel;
  general.title = "General";
  general.description = "Define general channel settings";
  general.parent = TVI_ROOT;
  general.after = TVI_FIRST;
  general.number = 1;
  AddPage(sheet, &general);
  NCCallPageProviders(sheet->channel, window);

  HTREEITEM first = sheet->toSelect ? sheet->toSelect : TreeView_GetRoot(sheet->tree);
  if (first) {
    // Selecting an entry that is already selected sends no notification, so in that case
    // PageChanged is called directly.
    if (TreeView_GetSelection(sheet->tree) == first)
      PageChanged(sheet, first);
    else
      TreeView_SelectItem(sheet->tree, first);
  }
  sheet->initialising = 0;
  ShowWindow(window, SW_SHOW);
  // FALSE tells the dialog manager to leave the focus on the tree, where it was set above.
  return FALSE;
}

// Runs at WM_DESTROY, while the child windows still exist. The title bar gets its old procedure
// back, and the property and list entry go before the help call, so that later messages no longer
// find the sheet. The deletion has to come last.
void Destroyed(HWND window) {
  TSheet* sheet = SheetOf(window);
  if (!sheet) return;
  if (sheet->boldFont) DeleteObject(sheet->boldFont);
  if (sheet->palette) DeleteObject(sheet->palette);
  if (sheet->titleBar && sheet->titleBarProc)
    SetWindowLongPtrA(sheet->titleBar, GWLP_WNDPROC, (LONG_PTR)sheet->titleBarProc);
  RemovePropA(window, kSheetProp);
  Unlink(sheet);
  if (!firstSheet && keyHook) {
    UnhookWindowsHookEx(keyHook);
    keyHook = 0;
  }
  EndCard(sheet, true);
  delete sheet;
}

// Only the current page is asked for consent, since the others gave theirs when they were left.
// Then every page applies its values to the channel, and the file is written after that. If
// writing fails, the sheet stays open and renamedFrom is kept, so the next attempt can still
// finish the rename.
void Save(TSheet* sheet, int command) {
  if (sheet->currentPage && Notify(sheet->currentPage, NCPN_KILLACTIVE)) return;
  NotifyAll(sheet, NCPN_APPLY);
  TChannel* channel = sheet->channel;
  // The General page shows when the channel was last changed: now.
  SYSTEMTIME now;
  GetLocalTime(&now);
  channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
  // A channel made from attributes has no file to write.
  bool hasFile = channel->FileName() && *channel->FileName();
  if (hasFile && !channel->WriteFile()) {
    NCTrace("Property sheet: Err. Channel file %s not written.", channel->FileName() ? channel->FileName() : "");
    NCSetModuleError(NCERR_WRITE_FILE);
    MessageBoxA(sheet->window, "The channel file could not be written.", "Channel properties",
                MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (sheet->renamedFrom[0]) {
    NCFinishRename(sheet->renamedFrom, channel->FileName() ? channel->FileName() : "");
    sheet->renamedFrom[0] = 0;
  }
  if (command == IDC_NC_SAVEDEFAULT) channel->WriteDefaultFile();
  rememberedPage = TitleCrc(sheet->title);
  EndDialog(sheet->window, command);
}

void Command(TSheet* sheet, int id, WPARAM wParam, LPARAM lParam) {
  switch (id) {
    case IDC_NC_OK:
    case IDC_NC_SAVEDEFAULT:
      Save(sheet, id);
      return;
    case IDC_NC_CANCEL:
    // The dialog manager sends IDCANCEL for the Escape key and the close box, so these also reset
    // the pages.
    case IDCANCEL:
      NotifyAll(sheet, NCPN_RESET);
      rememberedPage = TitleCrc(sheet->title);
      EndDialog(sheet->window, id);
      return;
    case IDC_NC_HELP:
      Notify(sheet->currentPage, NCPN_HELP);
      return;
    case IDC_NC_ASSIST:
      ShowCard(sheet, 768);
      return;
    case IDC_NC_PREVPAGE:
    case IDC_NC_NEXTPAGE:
      StepPage(sheet, id == IDC_NC_NEXTPAGE);
      return;
    case 3: case 5: case 6: case 7: case 1047: case 1056: case 1057: case 1058: case 1059: case 1064:
      // Passed on with the original wParam and lParam, so the page also receives the notification
      // code and the control handle.
      if (sheet->currentPage) SendMessageA(sheet->currentPage, WM_COMMAND, wParam, lParam);
      return;
  }
}

INT_PTR CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Must come before the lookup, because the sheet does not exist until Start has run. Messages
  // that arrive earlier fall through to the default handling.
  if (message == WM_INITDIALOG) return Start(window, (TOpenRequest*)lParam);
  TSheet* sheet = SheetOf(window);
  if (!sheet) return FALSE;
  switch (message) {
    case WM_COMMAND:
      Command(sheet, LOWORD(wParam), wParam, lParam);
      return TRUE;
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      if (header->idFrom != IDC_NC_TREE) return FALSE;
      if (header->code == TVN_SELCHANGINGA || header->code == TVN_SELCHANGINGW) {
        LRESULT refuse = sheet->currentPage && !sheet->initialising ? Notify(sheet->currentPage, NCPN_KILLACTIVE) : 0;
        // For a notification the dialog procedure's own return value only says that it was
        // handled; the answer to the tree goes into DWLP_MSGRESULT, where TRUE keeps the old
        // selection.
        SetWindowLongPtrA(window, DWLP_MSGRESULT, refuse ? TRUE : FALSE);
        return TRUE;
      }
      if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
        PageChanged(sheet, ((NMTREEVIEWA*)lParam)->itemNew.hItem);
        return TRUE;
      }
      return FALSE;
    }
    case WM_HELP: {
      HELPINFO* help = (HELPINFO*)lParam;
      // Plain F1 asks for help on the whole page and is turned into IDC_NC_HELP by KeyFilter. The
      // popup, with the control id as its context, is left for the question mark button and
      // Shift+F1.
      bool plainF1 = GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0;
      if (help->iContextType == HELPINFO_WINDOW && help->iCtrlId > 0 && !plainF1)
        CallPxHelp((HWND)help->hItemHandle, NCHelpFilePath(), HELP_CONTEXTPOPUP, (ULONG_PTR)(DWORD)help->iCtrlId);
      return TRUE;
    }
    case WM_TCARD:
      if (!sheet->tcardState) return TRUE;
      if (wParam == IDOK)
        CardNext(sheet);
      else if (wParam == HELP_TCARD_OTHER_CALLER)
        EndCard(sheet, true);
      else if (wParam == IDCANCEL || wParam == IDABORT || wParam == IDCLOSE)
        EndCard(sheet, false);
      return TRUE;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      if (sheet->palette && sheet->titleBar) InvalidateRect(sheet->titleBar, 0, FALSE);
      return FALSE;
    case WM_DESTROY:
      Destroyed(window);
      return FALSE;
  }
  return FALSE;
}

// Maps the page codes of callers to titles. Pages are matched by the CRC of the title, so a text
// here must equal the title the page is added with, as "General" does in Start.
const struct {
  unsigned page;
  const char* title;
} kPageTitles[] = {{NCPAGE_GENERAL, "General"}, {NCPAGE_PROTOCOL, "Protocol"}, {NCPAGE_TARGET, "Target"},
                   {NCPAGE_BROWSER, "Browser"}, {NCPAGE_FORM, "Form"},         {NCPAGE_SCRIPT, "Script"}};

// ----------------------------------------------------------- General page

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

void ShowTime(HWND page, int id, TChannel* channel, const GUID* guid) {
  SYSTEMTIME time;
  // The exact size proves that the whole structure was filled before its fields are read. The
  // weekday check keeps the index inside the seven names; a value that fails either test shows as
  // an empty field.
  if (channel->GetProp(guid, 0, &time, sizeof time) != sizeof time || time.wDayOfWeek > 6) {
    SetDlgItemTextA(page, id, "");
    return;
  }
  char date[MAX_PATH] = "", clock[MAX_PATH] = "", text[3 * MAX_PATH];
  FormatDate(date, time.wYear, time.wMonth, time.wDay, time.wDayOfWeek);
  FormatTime(clock, time.wHour, time.wMinute, time.wSecond);
  snprintf(text, sizeof text, "%s  %s  %s", kDayNames[time.wDayOfWeek], date, clock);
  SetDlgItemTextA(page, id, text);
}

void ShowText(HWND page, int id, TChannel* channel, const GUID* guid, unsigned index) {
  char text[100];
  channel->GetText(guid, index, text, sizeof text);
  SetDlgItemTextA(page, id, text);
}

TChannel* GeneralChannel(HWND page) { return (TChannel*)GetWindowLongPtrA(page, DWLP_USER); }

void ApplyGeneral(HWND page, TChannel* channel) {
  char typed[128] = "", name[2048] = "";
  GetDlgItemTextA(page, IDC_NC_NAME, typed, sizeof typed);
  channel->GetText(&GUID_NC_NAME, 0, name, sizeof name);
  // A rename is started only when the text differs from the stored name, so pressing OK without an
  // edit leaves the name alone.
  if (strcmp(typed, name)) {
    char oldPath[MAX_PATH], path[MAX_PATH];
    if (NCRenameInMemory(channel, typed, oldPath, path)) {
      TSheet* sheet = SheetOf(GetParent(page));
      // A second rename within one sheet still starts from the file on disk.
      if (sheet && !sheet->renamedFrom[0] && lstrcmpiA(oldPath, path)) CopyStringN(sheet->renamedFrom, oldPath, MAX_PATH);
    }
  }
  char owner[128] = "";
  GetDlgItemTextA(page, IDC_NC_OWNER, owner, sizeof owner);
  channel->SetText(&GUID_NC_OWNER, 0, owner);
}

}  // namespace

INT_PTR CALLBACK NCGeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    TChannel* channel = (TChannel*)lParam;
    SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)channel);
    SendDlgItemMessageA(page, IDC_NC_NAME, EM_LIMITTEXT, 99, 0);
    SendDlgItemMessageA(page, IDC_NC_OWNER, EM_LIMITTEXT, 99, 0);
    char name[2048] = "";
    channel->GetText(&GUID_NC_NAME, 0, name, sizeof name);
    // Cuts the name to the 99 characters the edit field accepts from the user.
    name[99] = 0;
    SetDlgItemTextA(page, IDC_NC_NAME, name);
    ShowText(page, IDC_NC_OWNER, channel, &GUID_NC_OWNER, 0);
    SetDlgItemTextA(page, IDC_NC_FILENAME, channel->FileName() ? channel->FileName() : "");
    SendDlgItemMessageA(page, IDC_NC_FILENAME, EM_SETSEL, 0x7FFF, 0x7FFF);
    ShowTime(page, IDC_NC_CREATED, channel, &GUID_NC_CREATED_TIME);
    ShowTime(page, IDC_NC_MODIFIED, channel, &GUID_NC_MODIFIED_TIME);
    ShowText(page, IDC_NC_CONFIGURATION, channel, &GUID_NC_CHANNEL_ID, NCPROP_CONFIGURATION);
    ShowText(page, IDC_NC_ELEMENT, channel, &GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME);
    return TRUE;
  }
  TChannel* channel = GeneralChannel(page);
  // Messages that arrive before WM_INITDIALOG find no channel in DWLP_USER and are left to the
  // default handling.
  if (!channel || message != WM_NOTIFY) return FALSE;
  NMHDR* header = (NMHDR*)lParam;
  if (header->idFrom != IDC_NC_PLACEHOLDER) return FALSE;
  switch ((int)header->code) {
    case NCPN_SETACTIVE: {
      char name[16] = "";
      GetDlgItemTextA(page, IDC_NC_NAME, name, sizeof name);
      // Compares the first 11 characters without regard to case, so "New Channel 2" matches too.
      // The whole default name is then selected, so that typing replaces it.
      if (!_strnicmp(name, "New Channel", 11)) {
        SetFocus(GetDlgItem(page, IDC_NC_NAME));
        SendDlgItemMessageA(page, IDC_NC_NAME, EM_SETSEL, 0, -1);
      }
      break;
    }
    case NCPN_APPLY:
      ApplyGeneral(page, channel);
      break;
    case NCPN_HELP:
      CallPxHelp(GetWindow(GetParent(page), GW_OWNER), NCHelpFilePath(), HELP_CONTEXT, IDD_NC_GENERAL);
      break;
    default:
      return FALSE;
  }
  // Zero tells Notify's caller that the page has no objection.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
  return TRUE;
  (void)wParam;
}

// Runs the sheet and blocks until it is closed; a channel can have one sheet at a time, and a
// second request gets 0. The low five bits of page choose the first page. If they match no known
// code, the page remembered from the last sheet stays in force.
int NCShowChannelSheet(TChannel* channel, HWND parent, unsigned page, const char* caption) {
  if (channel->sheetOpen) return 0;
  for (const auto& known : kPageTitles)
    if (known.page == (page & 0x1F)) rememberedPage = TitleCrc(known.title);
  // A caller that is not built on the class library gets its objects for
  // the run, so that pages of the class library work inside the sheet.
  TNCParent owner(parent);
  // Pages may point the program's help elsewhere while the sheet is open.
  TApp* app = TApp::GetApp();
  char* helpFile = app ? app->GetHelpFile() : 0;
  channel->sheetOpen = 1;
  channel->sheetMessage = caption;
  TOpenRequest request = {channel, caption};
  INT_PTR result = DialogBoxParamA(g_ncModule, MAKEINTRESOURCEA(IDD_NC_SHEET), parent, SheetProc, (LPARAM)&request);
  channel->sheetMessage = 0;
  channel->sheetOpen = 0;
  // Puts back the help file that was set before the sheet opened.
  if (app) app->SetHelpFile(helpFile);
  return result == IDC_NC_OK ? 1 : 0;
}

// ------------------------------------------------------------- exported

NCAPI int WINAPI NCShowProperties(NCHANNEL handle, HWND parent, unsigned page, const char* caption) {
  NCSetModuleError(NCERR_SUCCESS);
  if (!handle || !NCIsLiveChannel(handle)) {
    NCSetModuleError(NCERR_INVALID_CHANNEL);
    return 0;
  }
  TChannel* channel = (TChannel*)handle;
  // Checked here as well, so that no NCEVENT_PROPERTIES event goes out for a sheet that will not
  // open.
  if (channel->sheetOpen) return 0;
  NCNotify(NCEVENT_PROPERTIES, channel);
  return NCShowChannelSheet(channel, parent, page, caption);
}

NCAPI HANDLE WINAPI NCAddPropertyPage(HWND window, const PropertyPageRecord* record) {
  NCSetModuleError(NCERR_SUCCESS);
  TSheet* sheet = SheetOf(window);
  // The size must match exactly, which turns away callers built with a different record layout.
  if (!sheet || !record || record->size != sizeof(PropertyPageRecord)) return 0;
  // These two values are positions for the after field and cannot name a parent entry.
  if ((HTREEITEM)record->parent == TVI_FIRST || (HTREEITEM)record->parent == TVI_LAST) return 0;
  return AddPage(sheet, record);
}

NCAPI HANDLE WINAPI NCGetPropertyPage(HWND window, int number) {
  NCSetModuleError(NCERR_SUCCESS);
  TSheet* sheet = SheetOf(window);
  if (!sheet || number < 1 || number > 32) return 0;
  return sheet->numbered[number - 1];
}

// Removes a page with all pages below it. The current page is left first, which it may refuse;
// then nothing is deleted and the result is 0.
NCAPI int WINAPI NCDeletePropertyPage(HWND window, HANDLE handle) {
  NCSetModuleError(NCERR_SUCCESS);
  TSheet* sheet = SheetOf(window);
  HTREEITEM entry = (HTREEITEM)handle;
  if (!sheet || !entry) return 0;
  HWND page = PageOf(sheet, entry);
  if (!page) return 0;
  if (entry == sheet->currentEntry) {
    HTREEITEM first = TreeView_GetRoot(sheet->tree);
    HTREEITEM other = first == entry ? TreeView_GetNextSibling(sheet->tree, entry) : first;
    if (!other && first == entry) other = TreeView_GetChild(sheet->tree, entry);
    if (!other || !Select(sheet, other)) return 0;
  }
  // Its children go with it: their pages too.
  std::vector<HTREEITEM> entries;
  entries.push_back(entry);
  // Starting at the first child keeps the walk inside this branch; starting at the entry itself
  // would also collect its siblings.
  ChildrenFirst(sheet->tree, TreeView_GetChild(sheet->tree, entry), entries);
  // The current page may also be a child of the entry and would be destroyed with it, so the call
  // fails here before anything is removed.
  if (std::find(entries.begin(), entries.end(), sheet->currentEntry) != entries.end()) return 0;
  for (HTREEITEM gone : entries) {
    HWND goneWindow = PageOf(sheet, gone);
    // Frees the number, so that a page added later can take it.
    for (HTREEITEM& slot : sheet->numbered)
      if (slot == gone) slot = 0;
    if (goneWindow && IsWindow(goneWindow)) DestroyWindow(goneWindow);
  }
  // Deleting the entry removes its children from the tree as well. It comes after the loop,
  // because PageOf needs the entries to find their windows.
  return TreeView_DeleteItem(sheet->tree, entry) ? 1 : 0;
}

// The tree gets the focus even if the current page refuses to be left; the result tells whether
// the requested page is now selected.
NCAPI int WINAPI NCFocusPropertyPage(HWND window, HANDLE handle) {
  NCSetModuleError(NCERR_SUCCESS);
  TSheet* sheet = SheetOf(window);
  if (!sheet || !handle) return 0;
  bool selected = Select(sheet, (HTREEITEM)handle);
  SetFocus(sheet->tree);
  return selected ? 1 : 0;
}
