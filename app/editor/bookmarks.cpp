// The bookmark table and the views' side of it.
#include "bookmarks.h"

#include <stdio.h>

#include "docwin.h"
#include "edithooks.h"
#include "viewwin.h"

// Keeps one table of bookmarks for all text views and moves its entries as text is edited. An
// entry is free when its view is null. The table holds plain view pointers which GoToBookmark
// follows, so a view must be taken out with DropViewBookmarks before it is deleted.
TBookmark Bookmarks[BookmarkCount] = {};

void ClearAllBookmarks() {
  for (TBookmark& mark : Bookmarks) mark = TBookmark{nullptr, 0, 0};
}

int FirstFreeBookmark() {
  for (int n = 1; n < BookmarkCount; ++n)
    if (!Bookmarks[n].view) return n;
  return 1;
}

int GoToBookmark(int number) {
  if (number < 0 || number >= BookmarkCount) return 0;
  // Works on a copy, so the target stays the same if the window messages below change the table.
  const TBookmark mark = Bookmarks[number];
  if (!mark.view) {
    char text[64];
    snprintf(text, sizeof text, "Bookmark %d does not exist", number);
    TEditHooks::Prompt(text, 1);
    return 0;
  }
  if (TMdiWin* window = mark.view->GetOwner()) {
    if (window->Handle()) {
      if (IsIconic(window->Handle())) ShowWindow(window->Handle(), SW_RESTORE);
      HWND client = GetParent(window->Handle());
      if (client) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)window->Handle(), 0);
      BringWindowToTop(window->Handle());
    }
  }
  if (mark.view->Handle()) SetFocus(mark.view->Handle());
  mark.view->GoToLine(mark.line + 1, mark.column);
  return 1;
}

void TViewWin::SetBookmark(int number, int column, int line) {
  if (number < 0 || number >= BookmarkCount) return;
  Bookmarks[number] = TBookmark{this, column, line};
}

void TViewWin::DropBookmark(int number) {
  if (number < 0 || number >= BookmarkCount) return;
  char text[64];
  snprintf(text, sizeof text, "Bookmark %d dropped", number);
  TEditHooks::Prompt(text, 1);
  SetBookmark(number, caretColumn, caretLine);
}

int TViewWin::GetBookmarksAtLine(int line) const {
  // Only this view's set bookmarks count; bookmark 0 never does.
  int mask = 0;
  // Bit n stands for bookmark n: 1 and 3 on this line give 2 + 8 = 10.
  for (int n = 1; n < BookmarkCount; ++n)
    if (Bookmarks[n].view == this && Bookmarks[n].line == line) mask |= 1 << n;
  return mask;
}

void TViewWin::AdjustBookmarks(int line, int lineDelta, int column, int columnDelta) {
  for (TBookmark& mark : Bookmarks) {
    if (mark.view != this) continue;
    bool onLine = mark.line == line;
    if (lineDelta) {
      if (mark.line > line) {
        // Bookmarks below the edit move by whole lines. On the edited line, added lines take along
        // only those at or after the column.
        mark.line += lineDelta;
      } else if (onLine && (lineDelta < 0 || mark.column >= column)) {
        mark.line += lineDelta;
        if (mark.column >= column) mark.column = mark.column + columnDelta < column ? column : mark.column + columnDelta;
      }
    } else if (onLine && mark.column >= column) {
      // Never moves left of the edit: with column 5 and a delta of -3, a bookmark at 6 goes to 5,
      // not 3.
      mark.column = mark.column + columnDelta < column ? column : mark.column + columnDelta;
    }
    if (mark.line < 0) mark.line = 0;
  }
}

void TViewWin::RemoveBookmarks(int first, int count) {
  for (TBookmark& mark : Bookmarks)
    if (mark.view == this && mark.line >= first && mark.line < first + count) mark = TBookmark{nullptr, 0, 0};
}

void TViewWin::DropViewBookmarks() {
  for (TBookmark& mark : Bookmarks)
    if (mark.view == this) mark = TBookmark{nullptr, 0, 0};
}
