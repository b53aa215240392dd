// Shared parts of the configuration utility's tests: a clean set of the
// settings it edits, its main window made and worked by messages, and the
// tree's pages by title.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "configdlg.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "regset.h"
#include "regutil.h"

namespace cfgtest {

inline std::string AppPathsKey() { return std::string(QV_PRODUCT_KEY) + "\\AppPaths"; }
const char kKitKey[] = "Software\\Norvalis\\Orvel Kit";

// Everything the utility writes, under both roots.
inline void CleanSettings() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    SHDeleteKeyA(root, QV_PRODUCT_KEY);
    SHDeleteKeyA(root, (std::string(kKitKey) + "\\Network").c_str());
    SHDeleteKeyA(root, (std::string(kKitKey) + "\\ChnFiles").c_str());
  }
}

// The terminal program's installation as its set-up leaves it: the
// program's path and the product text (each left out when null).
inline void Install(const char* program, const char* product) {
  if (program) RegWriteValue(HKEY_LOCAL_MACHINE, AppPathsKey().c_str(), nullptr, program, REG_SZ);
  if (product) RegWriteValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, nullptr, product, REG_SZ);
}

inline std::string Read(HKEY root, const std::string& key, const char* value) {
  char text[2048];
  if (!RegReadValue(root, key.c_str(), value, text, sizeof text)) return "<none>";
  return text;
}

inline std::string Text(HWND wnd) {
  char text[2048] = "";
  if (wnd) GetWindowTextA(wnd, text, sizeof text);
  return text;
}

inline std::string ItemText(HWND dlg, int id) { return Text(GetDlgItem(dlg, id)); }

// A tree row: its depth and its title.
struct TRow {
  int depth;
  std::string title;
  bool operator==(const TRow& other) const { return depth == other.depth && title == other.title; }
};
inline std::ostream& operator<<(std::ostream& out, const TRow& row) {
  return out << row.depth << ":" << row.title;
}

inline std::string ItemTitle(HWND tree, HTREEITEM item) {
  char text[256] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  TreeView_GetItem(tree, &tv);
  return text;
}

inline void Walk(HWND tree, HTREEITEM item, int depth, std::vector<std::pair<TRow, HTREEITEM>>& out) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    out.push_back({{depth, ItemTitle(tree, item)}, item});
    Walk(tree, TreeView_GetChild(tree, item), depth + 1, out);
  }
}

// The main window made as the program makes it, with its own answer to
// whether the user is an administrator.
class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() : lock("tellarc-app-registry") {}
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    DrainMessages();
    CleanSettings();
    app = new TTestApp;
    PrepareConfigWindows();
  }
  void TearDown() override {
    if (main && IsWindow(main)) DestroyWindow(main);
    DrainMessages();
    delete app;
    app = nullptr;
    CleanSettings();
  }
  // Without an answer, the program's own: the prefix runs as an
  // administrator; a plain user is the answer 0.
  enum { AsThePrefixRuns = -1 };
  TConfigDlg* Open(int administrator = AsThePrefixRuns) {
    dlg = new TConfigDlg(administrator == AsThePrefixRuns ? IsUserAdministrator() : administrator);
    dlg->Run();
    main = dlg->Handle();
    // As the application's loop shows its main window.
    if (main) ShowWindow(main, SW_SHOW);
    return dlg;
  }
  HWND Tree() const { return GetDlgItem(main, SheetTreeId); }
  std::vector<std::pair<TRow, HTREEITEM>> Items() const {
    std::vector<std::pair<TRow, HTREEITEM>> items;
    Walk(Tree(), TreeView_GetRoot(Tree()), 0, items);
    return items;
  }
  std::vector<TRow> Rows() const {
    std::vector<TRow> rows;
    for (auto& item : Items()) rows.push_back(item.first);
    return rows;
  }
  HTREEITEM Item(const char* title) const {
    for (auto& item : Items())
      if (item.first.title == title) return item.second;
    return nullptr;
  }
  // The page of a tree title, selected as the user selects it.
  HWND Page(const char* title) {
    HTREEITEM item = Item(title);
    if (!item) return nullptr;
    TreeView_SelectItem(Tree(), item);
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    TreeView_GetItem(Tree(), &tv);
    return (HWND)tv.lParam;
  }
  void Click(HWND page, int id) {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
  }
  void SetCheck(HWND page, int id, bool on) {
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(page, id);
  }
  // A radio button of a group, as a click leaves it.
  void Choose(HWND page, int first, int last, int id) {
    CheckRadioButton(page, first, last, id);
    Click(page, id);
  }
  void SetText(HWND page, int id, const std::string& text) { SetDlgItemTextA(page, id, text.c_str()); }
  // The edit loses the focus.
  void LeaveEdit(HWND page, int id) {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), (LPARAM)GetDlgItem(page, id));
  }
  void PressOk() {
    SendMessageA(main, WM_COMMAND, IDOK, 0);
    PumpPending();
  }
  bool MainAlive() const { return main && IsWindow(main); }
  std::vector<std::string> Messages() const {
    TErrorWin* win = MainAlive() && dlg ? dlg->MessageWindow() : nullptr;
    return win ? win->Lines() : std::vector<std::string>();
  }

  TTestLock lock;
  TTestApp* app = nullptr;
  TConfigDlg* dlg = nullptr;
  HWND main = nullptr;
};

}  // namespace cfgtest
