// Dialog and list-view helpers, and the dialogs of the session-parameter
// layer: the parameter dialog and the host application's small text boxes.
#pragma once

#include <windows.h>

#include "sessdlgid.h"
#include "sessparam.h"

void EnableDlgControl(HWND dialog, int id, BOOL enable);
void SetDlgCheck(HWND dialog, int id, BOOL state);
BOOL GetDlgCheck(HWND dialog, int id);

// Row data are blocks from malloc.
void ListViewDeleteItemData(HWND list, int row);
void ListViewFreeAllItemData(HWND list);
// Subclass procedure: a left press selects and focuses the row under the
// pointer. The original procedure is kept in the "OrigProc" window property.
LRESULT CALLBACK ListViewSelectOnClick(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// Template 2020 of the given module: one row per parameter, "Remember" and
// "Open Alarm Channel". On OK the values and choices are written back, 1.
int RunMtspSetupDlg(HINSTANCE module, TSessionParamList& list, int& remember, int& openAlarmChannel);

// The host application's "CMDIDDLG" and "OUTPUTDEVDLG": one text field of
// at most size - 1 characters; 1 on OK with the text in buffer.
int AskCommandIdDlg(HWND parent, char* buffer, int size);
int AskOutputDeviceDlg(HWND parent, char* buffer, int size);
int AskOutputDeviceDlgTitled(HWND parent, const char* title, char* buffer, int size);
