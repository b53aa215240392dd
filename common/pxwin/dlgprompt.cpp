// The prompt line of a dialog.
#include "pxstatus.h"

// Lays a shadowed prompt line along the bottom edge of a dialog and draws its text. The
// constructor works out the rectangle from the dialog's client area and creates the window at
// once. A text set later marks the window for repainting, and Paint then draws promptText.
TDlgPromptWin::TDlgPromptWin(TWin* dialog, HFONT font, int height)
    : TPromptWin("PxDlgPromptWin", dialog), fontPrompt(font, 0) {
  HWND dlgWnd = dialog ? dialog->Handle() : (HWND)0;
  if (!height) {
    // Measured with the context's own font, as the dialog measured the
    // room it made for the line.
    TWinDC dc(dlgWnd);
    height = dc.TextExtent("X").y;
  }
  TRect client;
  if (dlgWnd)
    GetClientRect(dlgWnd, &client);
  wca.wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wca.x = client.left + 1;
  wca.cx = client.Width() - 2;
  // With a client height of 200 and a line height of 16, y is 183, which leaves one pixel free
  // below.
  wca.y = client.bottom - height - 1;
  wca.cy = height;
  Create();
}

TDlgPromptWin::~TDlgPromptWin() {}

int TDlgPromptWin::Prompt(HINSTANCE module, int id, unsigned mode, int update) {
  // Id 0 stops before the base class, so the line keeps its text.
  if (!id)
    return 0;
  return TPromptWin::Prompt(module, id, mode, update);
}

void TDlgPromptWin::Prompt(const char* text, int update) {
  TPromptWin::Prompt(text, update);
  Invalidate(1);
  if (update)
    Update();
}

int TDlgPromptWin::Paint() {
  TPaintDC dc(this);
  TRect r = ClientRect();
  r.right -= 1;
  r.bottom -= 1;
  dc.PaintShadow(r, 1);
  if (fontPrompt.GetHandle())
    dc.Select(fontPrompt);
  dc.BkMode(TRANSPARENT);
  dc.TextColor(RGB(0, 0, 0));
  dc.TextOutA(TPoint(4, 1), promptText, lstrlenA(promptText));
  return 1;
}
