// Hot-key codes of the user buttons, documentation kind names and button
// pictures made from program icons.
#pragma once

#include <windows.h>

// F1-F12 (bits 0-3) with 0x10 Shift, 0x20 Ctrl or 0x30 Alt; 0 when the key
// is no function key or the combination cannot be encoded.
DWORD MakeFKeyCode(UINT virtualKey, int shift, int ctrl, int alt);
// "%sF%d" behind its modifier; empty for 0 and for codes of 0x50 or more.
// Without a buffer a shared one is used.
char* FKeyText(DWORD code, char* buffer = nullptr);
const char* GetDocKindText(int index);
// The first large icon of a program, else the icon of its file type; null
// when the file does not exist. The caller destroys it.
HICON GetProgramIcon(const char* file);
// A (button - 4) picture on the button face with the file's icon centred;
// null without an icon. The caller deletes it.
HBITMAP IconToBitmap(const char* file, int large);

// ------------------------------------------------------------------ buttons

#include <string>

#include "pxtool.h"
#include "userbut.h"

enum { QV_HELP_USER_BUTTON = 431, QV_HELP_SHARE_BUTTON = 1352, QV_HELP_TOPICS_BUTTON = 50 };

// A built-in command button with the bars' context menu.
class TQvToolBut : public TToolBut {
 public:
  TQvToolBut(TToolBar* bar, int tool, unsigned kind = KindPush);
  int Command(int id, unsigned notifyCode) override;
  HMENU BuildPopupMenu() override;
  int HelpId() const { return helpId; }
  // The tool number changes when an earlier user button goes.
  void Renumber(int tool) { iID = tool; }

 protected:
  int helpId;
};

class THelpBut : public TQvToolBut {
 public:
  THelpBut(TToolBar* bar, int tool) : TQvToolBut(bar, tool) { helpId = QV_HELP_TOPICS_BUTTON; }
};

// Shows the active channel's documentation browser while it has one.
class TDocBut : public TQvToolBut {
 public:
  // A command button like the others: only its tool map entry has an extent
  // of its own.
  TDocBut(TToolBar* bar, int tool) : TQvToolBut(bar, tool) {}
  int PaintBitmap(TDC& dc, int x, int y, int enabled) override;
};

class TPluginBut : public TQvToolBut {
 public:
  TPluginBut(TToolBar* bar, int tool, const char* name, const char* prompt, HBITMAP bitmap);
  int PaintBitmap(TDC& dc, int x, int y, int enabled) override;
  void ShowPrompt(unsigned flags) override;
  const char* Prompt() const { return prompt; }

 private:
  HBITMAP face;  // the plug-in's
  char prompt[128];
};

// A button with a picture of its own (20 x 18 or 30 x 26).
class TBMBut : public TQvToolBut {
 public:
  TBMBut(TToolBar* bar, int tool);
  ~TBMBut() override;
  int PaintBitmap(TDC& dc, int x, int y, int enabled) override;
  void ShowPrompt(unsigned flags) override;
  // Takes the picture over and makes its disabled mask.
  void SetPicture(HBITMAP picture);
  HBITMAP Picture() const { return picture; }
  const char* Prompt() const { return prompt; }

 protected:
  HBITMAP picture = nullptr;
  HBITMAP mask = nullptr;
  char prompt[128];
};

// What pressing a user button does with its command: a web address opens,
// a macro or a program runs, anything else goes to the active channel;
// non-zero when it was done.
int RunUserButtonCommand(const char* command);
// The same for the user button of a hot-key code; 0 when none has it.
int RunUserButtonByHotKey(DWORD code);

class TUserBut : public TBMBut {
 public:
  TUserBut(TToolBar* bar, int n, const UserButtonRecord& record);
  void Tell(int inside, int shift) override;
  HMENU BuildPopupMenu() override;
  int Enable(int flags) override;
  void LoadPicture(const UserButtonRecord& record, int n);
  void SetTexts(const UserButtonRecord& record);
  const char* CommandText() const { return command; }

 private:
  char command[256];
};

class TShareBut : public TBMBut {
 public:
  // The picture is made by the caller; without one there is no button.
  TShareBut(TToolBar* bar, int tool, HBITMAP picture, const char* name);
  void Tell(int inside, int shift) override;
};

// The two menu buttons; their menus are the frame's.
class TModeBut : public TMenuBut {
 public:
  TModeBut(TToolBar* bar, int tool, HWND owner) : TMenuBut(bar, tool, nullptr, owner) {}
};
class TAssocBut : public TMenuBut {
 public:
  TAssocBut(TToolBar* bar, int tool, HWND owner) : TMenuBut(bar, tool, nullptr, owner) {}
  void AboutToShowMenu() override;
  void HasShownMenu(int shown) override;
};
