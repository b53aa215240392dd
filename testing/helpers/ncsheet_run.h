// Test helper: a channel's property sheet run modally by the naming module,
// with the test's script run inside the sheet's own message loop once the
// sheet is up. A script that leaves the sheet open has it cancelled, so a
// failing test never hangs in the modal loop.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "cfgvault.h"

namespace ncsheet {

struct TRun {
  std::function<void(HWND)> script;
  DWORD started = 0;
  bool ran = false;
  HWND sheet = 0;
};

inline TRun*& Current() {
  static TRun* run = 0;
  return run;
}

inline BOOL CALLBACK FindSheet(HWND window, LPARAM found) {
  if (GetPropA(window, "NCPropPtr") && IsWindowVisible(window)) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}

// An open sheet of this thread, or null.
inline HWND OpenSheet() {
  HWND sheet = 0;
  EnumThreadWindows(GetCurrentThreadId(), FindSheet, (LPARAM)&sheet);
  return sheet;
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
  TRun* run = Current();
  if (!run || run->ran) return;
  HWND sheet = OpenSheet();
  if (!sheet) {
    // The sheet never came up: nothing more to wait for.
    if (GetTickCount() - run->started > 30000) KillTimer(0, timer);
    return;
  }
  KillTimer(0, timer);
  run->ran = true;
  run->sheet = sheet;
  run->script(sheet);
  if (IsWindow(sheet) && GetPropA(sheet, "NCPropPtr"))
    PostMessageA(sheet, WM_COMMAND, 295, 0);
}

// Opens the sheet with NCShowProperties through the given entry point and
// returns its result; script gets the sheet window.
template <class TShow>
int Run(TShow show, NCHANNEL channel, unsigned page, const char* caption, std::function<void(HWND)> script,
        HWND parent = 0, bool* ran = 0) {
  TRun run;
  run.script = script;
  run.started = GetTickCount();
  TRun* outer = Current();
  Current() = &run;
  UINT_PTR timer = SetTimer(0, 0, 20, Tick);
  int result = show(channel, parent, page, caption);
  if (!run.ran) KillTimer(0, timer);
  Current() = outer;
  if (ran) *ran = run.ran;
  return result;
}

// The sheet's tree and its entries' texts in display order.
inline HWND Tree(HWND sheet) { return GetDlgItem(sheet, 291); }

inline std::string EntryText(HWND tree, HTREEITEM entry) {
  char text[512] = "";
  TVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = entry;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&item);
  return text;
}

inline void Walk(HWND tree, HTREEITEM entry, int depth, std::vector<std::string>& out) {
  for (; entry; entry = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)entry)) {
    out.push_back(std::string(depth * 2, ' ') + EntryText(tree, entry));
    Walk(tree, (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)entry), depth + 1, out);
  }
}

// "General", "Target", "  Password" (children indented by two blanks).
inline std::vector<std::string> Entries(HWND sheet) {
  std::vector<std::string> out;
  HWND tree = Tree(sheet);
  Walk(tree, (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), 0, out);
  return out;
}

inline HTREEITEM Selected(HWND sheet) {
  return (HTREEITEM)SendMessageA(Tree(sheet), TVM_GETNEXTITEM, TVGN_CARET, 0);
}

inline std::string SelectedText(HWND sheet) { return EntryText(Tree(sheet), Selected(sheet)); }

// The entry with this text, or null.
inline HTREEITEM Find(HWND sheet, const std::string& text) {
  HWND tree = Tree(sheet);
  std::vector<HTREEITEM> stack;
  HTREEITEM entry = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  while (entry || !stack.empty()) {
    if (!entry) {
      entry = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)stack.back());
      stack.pop_back();
      continue;
    }
    if (EntryText(tree, entry) == text) return entry;
    stack.push_back(entry);
    entry = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)entry);
  }
  return 0;
}

// Selects an entry as a click would; false when the current page refused.
inline bool Choose(HWND sheet, const std::string& text) {
  HTREEITEM entry = Find(sheet, text);
  if (!entry) return false;
  SendMessageA(Tree(sheet), TVM_SELECTITEM, TVGN_CARET, (LPARAM)entry);
  return Selected(sheet) == entry;
}

// The page window shown for the current entry.
inline HWND CurrentPage(HWND sheet) {
  TVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = Selected(sheet);
  if (!item.hItem || !SendMessageA(Tree(sheet), TVM_GETITEMA, 0, (LPARAM)&item)) return 0;
  return (HWND)item.lParam;
}

inline void Press(HWND sheet, int id) { SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

enum { OK = 294, CANCEL = 295, SAVE_DEFAULT = 307 };

}  // namespace ncsheet
