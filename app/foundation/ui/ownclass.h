// A window class of the program's own that draws itself (pop-ups, tips,
// indicators), set in TWin's shared creation record. The record is static
// and keeps what the window made before it set, so every field of the
// class is set here, with no title, id or creation parameter; the caller
// sets the window's styles, parent and place.
#pragma once

#include "pxwnd.h"

inline void SetOwnWindowClass(const char* name, UINT classStyle, HBRUSH background) {
  WINCREATEARGS& wca = TWin::wca;
  wca.wc.lpszClassName = name;
  wca.wc.style = classStyle;
  wca.wc.lpfnWndProc = DefWindowProcA;
  wca.wc.cbClsExtra = wca.wc.cbWndExtra = 0;
  wca.wc.hInstance = GetModuleHandleA(nullptr);
  wca.wc.hIcon = nullptr;
  wca.wc.hCursor = LoadCursorA((LPCSTR)IDC_ARROW);
  wca.wc.lpszMenuName = nullptr;
  wca.wc.hbrBackground = background;
  wca.param = nullptr;
  wca.nId = 0;
  wca.title = "";
}
