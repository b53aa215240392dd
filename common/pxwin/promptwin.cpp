// The prompt-window base of the status bar and the dialog prompt line.
#include "pxwnd.h"
#include "pxapp.h"

TPromptWin::TPromptWin(const char* className, TWin* parent)
    : TWin(className, parent, 0), focusWnd(0), focusId(0) {
  promptText[0] = 0;
}

void TPromptWin::Prompt(const char* text, int) {
  lstrcpynA(promptText, text ? text : "", TextSize);
}

int TPromptWin::Prompt(HINSTANCE instance, int id, unsigned mode, int arg) {
  TApp* app = TApp::GetApp();
  if (!app)
    return id;
  char* buffer = app->PromptBuffer();
  const char* text = buffer;
  switch (mode) {
    case 0:
    case 1:  // a menu closed
      buffer[0] = 0;
      break;
    case 2:  // a separator
      lstrcpyA(buffer, " ");
      break;
    case 4:  // a pop-up menu
    case 8:
      if (!::LoadStringA(instance, id, buffer, TApp::PromptBufferSize))
        lstrcpyA(buffer, " ");
      break;
    default:
      if (!id) {
        text = 0;
      } else if (!::LoadStringA(instance, id, buffer, TApp::PromptBufferSize)) {
        // Nothing to say about it: the prompt stays as it is.
        return id;
      }
      break;
  }
  Prompt(text, arg);
  return id;
}

void TPromptWin::Restore(int) { promptText[0] = 0; }

void TPromptWin::SetFocusCtrl(HINSTANCE instance, HWND control, int id) {
  focusWnd = control;
  if (!control) {
    focusId = 0;
    Prompt((const char*)0, 0);
    return;
  }
  focusId = id ? id : GetDlgCtrlID(control);
  if (focusId)
    Prompt(instance, focusId, 6, 0);
}
