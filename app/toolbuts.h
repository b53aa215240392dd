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
