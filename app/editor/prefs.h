// The editor preferences as the windows read them: the program-wide copies
// of the stored record and how a changed record reaches the open windows.
#pragma once

#include <windows.h>

#include "apprec.h"

// Messages to the MDI children when a preference they measure with changed.
enum { QV_WM_LINESIZE = 1538, QV_WM_UNDOLEVELS = 1540 };

// Bounds of the program-wide copies. The stored record keeps what the user
// or a settings file gave; the windows never see a tab size that would stall
// tab expansion or a line size beyond the panes' buffers.
enum { QV_TABSIZE_MIN = 2, QV_TABSIZE_MAX = 10, QV_LINESIZE_MIN = 80, QV_LINESIZE_MAX = 1999 };

// What the editor and channel windows read. AutoLogMethod, FlatToolBar and
// the sharing fields have no program-wide copy and stay as they started.
extern PreferenceRecord ProgramPreferences;

void SetPreferenceValues(const PreferenceRecord& record);
// AutoLogMethod of the stored record: 0 append, 1 overwrite.
int GetPreferenceLogMode();

// Kinds of MDI children the preferences tell apart; the windows' owners
// answer through ChildKindOf.
enum { QV_CHILD_OTHER = 0, QV_CHILD_CHANNEL = 1, QV_CHILD_CMDFILE = 2, QV_CHILD_MESSAGES = 3 };
extern int (*ChildKindOf)(HWND child);
