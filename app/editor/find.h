// The find and replace commands: the texts they search for and put in,
// and their dialogs.
#pragma once

#include <windows.h>

class TMdiWin;
class TViewWin;
class TWin;

enum { FindTextSize = 2048 };
// What the last find or replace dialog asked for; the search of the views
// reads them.
extern char FindText[FindTextSize];
extern char ReplaceText[FindTextSize];
struct FindOptions;
// The find options as the dialogs left them (read from the desktop file
// the first time, stored after each dialog); the searches use them.
FindOptions& SearchOptions();

// The Find dialog ("FINDDLG") for the active document window (may be
// null): 1 when a search should follow. A second call while one is open
// gives 0.
int CmdFind(TWin* frame, TMdiWin* active);
// The Replace dialog ("REPLACEDLG"): 1 when a search should follow; the
// replace mode is 1 (Replace) or 2 (Repl. All).
int CmdReplace(TWin* frame, TMdiWin* active);

// "GOTODLG": the caret to a line of the view, from 1 to its number of
// lines, at column 0. 1 when it moved.
int RunGoToLineDialog(TWin* parent, TViewWin* view);
// "UNDRESSDLG" and "CAPITALDLG" for a command-file view; 1 when the text
// was reworked. The case mode lasts while the program runs.
int RunUndressDialog(TWin* parent, TViewWin* view);
int RunCapitalsDialog(TWin* parent, TViewWin* view);
extern int CaseMode;
// "MARKERDLG": the set bookmarks; Set drops the chosen one (1 to 9, only
// when canSet) at the active window's caret, Goto goes to it. 1 when one
// of them was done.
int RunBookmarkDialog(TWin* frame, TMdiWin* active, int canSet);
