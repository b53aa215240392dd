// The windows bound to objects of the library in this process. GetWin asks
// this record rather than the windows' marks, which under Wine cost a round
// trip to the server on every message.
#pragma once

#include <windows.h>

void MarkOwnWindow(HWND wnd);
void UnmarkOwnWindow(HWND wnd);
bool IsOwnWindow(HWND wnd);
