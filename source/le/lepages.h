// The login engine's property pages (lepages.cpp, lescrpage.cpp).
#pragma once

#include <windows.h>

// The dialog procedure of the four script pages; the creation parameter is
// a ScriptSource made with new, which the page frees.
INT_PTR CALLBACK LeScriptPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
