// The program's message dialog: a template of the program's resources with
// an optional system icon and sound, a formatted text it grows for, the
// template's buttons and help; and the small UI kit's start and end with
// the hook that turns the help key into the main window's help command.
#pragma once

#include <windows.h>

#include "pxdlg.h"

// Ids a message template uses.
enum {
  IDC_MSG_ICON_HAND = 11,
  IDC_MSG_ICON_QUESTION = 12,
  IDC_MSG_ICON_EXCLAMATION = 13,
  IDC_MSG_ICON_ASTERISK = 14,
  IDC_MSG_TEXT = 15,
  IDC_MSG_FRAME = 47,
  IDC_MSG_HELP = 9
};

// Flags of InitUiKit; start-up passes UIKIT_STARTUP.
enum {
  UIKIT_3DLOOK = 1,
  UIKIT_SPINBUTTON = 2,
  UIKIT_HELPHOOK = 8,
  UIKIT_STARTUP = 27
};

// A placement value that was not given.
const int MsgDlgNoPos = (int)0x80000000;
// The longest message text.
enum { MsgDlgTextSize = 1024 };

class TMsgDlg : public TModalDlg {
 public:
  TMsgDlg(const char* templ, HWND owner, const char* text, int defaultButton, int yAbove = MsgDlgNoPos,
          int yBelow = MsgDlgNoPos);
  ~TMsgDlg() override;
  int HelpContext(HELPINFO* info) override;
  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;
  // The owner is a window handle that need not have an object.
  int Create() override;
  using TModalDlg::Create;

 protected:
  const char* text;
  HWND owner;
  int defaultButton;
  int yAbove;
  int yBelow;

 private:
  void ShowIcon();
  void FitText();
  void Place();
};

// Formats the text (cut at 1024 characters), shows the template modally
// under the title and returns the id of the button that ended it.
int ShowMsgDlg(const char* templ, HWND owner, int helpContext, const char* title, int defaultButton,
               const char* format, ...);
// The same, placed above or below a line of text at those screen rows.
int ShowMsgDlgEx(const char* templ, HWND owner, int yAbove, int yBelow, int helpContext, const char* title,
                 int defaultButton, const char* format, ...);
int ShowMsgDlgV(const char* templ, HWND owner, int yAbove, int yBelow, int helpContext, const char* title,
                int defaultButton, const char* format, va_list args);

// The "Memory full" warning, with no owner: it may come while no window
// can be made.
int ShowMemoryFull();

// Options from the preferences: a sound with the icon, the pointer onto
// the default button.
extern int MsgDlgSound;
extern int MsgDlgPointerToDefault;
// The key that asks for help in dialogs and menus; the main frame sets it.
extern int HelpKey;

void InitUiKit(unsigned flags);
void DoneUiKit();
void InstallHelpHook();
// The hook handle, null when not installed.
HHOOK HelpHookHandle();
extern "C" LRESULT CALLBACK FilterF1(int code, WPARAM wParam, LPARAM lParam);
