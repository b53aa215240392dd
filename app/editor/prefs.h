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

// The stored record over the defaults; what was read.
unsigned LoadPreferences(PreferenceRecord& record);
int SavePreferences(const PreferenceRecord& record);
void SetPreferenceValues(const PreferenceRecord& record);
// AutoLogMethod of the stored record: 0 append, 1 overwrite.
int GetPreferenceLogMode();

// The stored record as the program-wide copies.
void InitPreferenceValues();

// Kinds of MDI children the preferences tell apart.
enum { QV_CHILD_OTHER = 0, QV_CHILD_CHANNEL = 1, QV_CHILD_CMDFILE = 2, QV_CHILD_MESSAGES = 3 };
typedef int (*TChildKindOf)(HWND child);
// The kind of a document window's child window; QV_CHILD_OTHER for any
// other window.
int DocumentChildKind(HWND child);
// Takes the record as the program-wide copies and tells the children of
// the MDI client what changed: a changed tab size or right margin measures
// again, changed undo levels go to all but the message window, and a line
// size to the channel and command-file windows.
void ApplyPreferencesTo(HWND client, const PreferenceRecord& record, TChildKindOf kindOf = DocumentChildKind);
