// The program's ten bookmarks: positions in any open text view, kept in
// place while the text is edited.
#pragma once

class TViewWin;

struct TBookmark {
  TViewWin* view;  // null: not set
  int column;
  int line;
};

enum { BookmarkCount = 10 };
extern TBookmark Bookmarks[BookmarkCount];

// Brings the bookmark's window to the top and its caret to the bookmark;
// an empty entry shows "Bookmark %d does not exist". 1 when it went there.
int GoToBookmark(int number);
// Empties every entry (a channel's input window is created).
void ClearAllBookmarks();
// The first free bookmark of 1 to 9; 1 when all are set.
int FirstFreeBookmark();
