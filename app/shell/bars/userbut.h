// User buttons: the 384-byte record and its picture record in the desktop
// file, and the texts and states a button takes from its record.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "apprec.h"

enum { QV_USER_BUTTON_RECORD = 384, QV_MAX_USER_BUTTONS = 64, QV_PICTURE_WIDTH = 20, QV_PICTURE_HEIGHT = 18 };

// The record is the program's UserButton (apprec.h): hot key, the older
// command field, the picture's BITMAP header (type 0 = a picture, 1 =
// none), name and command.
typedef UserButton UserButtonRecord;
static_assert(sizeof(UserButton) == QV_USER_BUTTON_RECORD, "user button record is 384 bytes");
static_assert(offsetof(UserButton, oldCommand) == 4, "older command at 4");
static_assert(offsetof(UserButton, BitMap) == 72, "picture header at 72");
static_assert(offsetof(UserButton, name) == 96, "name at 96");
static_assert(offsetof(UserButton, Command) == 128, "command at 128");
inline bool HasPicture(const UserButton& b) { return b.BitMap.bmType == 0; }

// Reads record n: the older command field moves to the command, texts end
// inside their fields. False when it is missing or not 384 bytes.
bool LoadUserButtonRecord(int n, UserButtonRecord& record);
int SaveUserButtonRecord(int n, const UserButtonRecord& record);
int DeleteUserButtonRecord(int n);
int UserButtonCount();
// The picture of record n as a screen bitmap (null when there is none or
// the stored picture does not fit the header or 20 x 18).
HBITMAP LoadUserButtonPicture(int n, const UserButtonRecord& record);
// The bytes a 20 x 18 DIB of the header's depth takes; 0 for a header of
// another size or an unknown depth.
unsigned UserPictureDibSize(const BITMAP& header);
// Writes the picture as a device-independent bitmap and fills the header;
// with no picture (or unreadable pixels) the header says none and the
// picture record goes.
int SaveUserButtonPicture(int n, UserButtonRecord& record, HBITMAP picture);

// Types by the command's first characters.
enum UserButtonType { UserMml = 0, UserScript = 1, UserMacro = 2, UserWeb = 3, UserProgram = 4 };
UserButtonType UserButtonTypeOf(const char* command);
// The status-line prompt, at most 127 characters.
std::string UserButtonPrompt(const UserButtonRecord& record);
// Enable flags (bit 0 enable, bit 1 a channel takes commands) -> enabled.
bool UserButtonEnabled(const char* command, unsigned flags);
// The name the dialog derives from an action (macro titles come from the
// caller, empty when none).
std::string DeriveUserButtonName(const std::string& action, const std::string& macroTitle);
// The macro file named after the '%' of a macro button, without quotes.
std::string UserButtonMacroFile(const std::string& command);
// A picture without any black pixel vanishes when the button is greyed.
bool PictureHasBlack(HBITMAP picture);

// The index of the user buttons' hot keys, rebuilt from the stored records
// whenever they change: each code with the number of its button, in button
// order.
struct UserButtonHotKey {
  DWORD code;
  int button;
};
void BuildUserButtonIndex();
const std::vector<UserButtonHotKey>& UserButtonIndex();
// The button whose hot key the code is; -1 when none.
int FindUserButtonByHotKey(DWORD code);

// Takes user button n out: the later records (and their pictures) move
// down one index and the last record goes. False when n has no record.
bool RemoveUserButtonRecord(int n);

// The hot keys in use, one entry per code.
class THotKeySet {
 public:
  THotKeySet() { Clear(); }
  void Clear();
  // The keys the program keeps for itself.
  void Reserve();
  bool InUse(DWORD code) const { return code < 0x50 && used[code]; }
  void Take(DWORD code) {
    if (code && code < 0x50) used[code] = true;
  }
  void Release(DWORD code) {
    if (code < 0x50) used[code] = false;
  }

 private:
  bool used[0x50];
};

// What a key press in the hot-key field does.
enum HotKeyOutcome {
  HotKeyToEdit,      // not a hot key: the edit field takes it as usual
  HotKeyPass,        // handed on (to the dialog)
  HotKeyBeepPass,    // refused with a beep, handed on
  HotKeyBeepSwallow, // refused with a beep, swallowed
  HotKeySame,        // the current key again
  HotKeyTaken,       // the field shows the new key
  HotKeyCleared,     // no key any more
};
// Applies a key-down to the field's code and the keys in use.
HotKeyOutcome PressHotKey(THotKeySet& keys, DWORD& code, UINT virtualKey, int shift, int ctrl, int alt);

#include "pxedit.h"

// The hot-key field: takes function keys with their modifier, shows their
// text, and beeps at keys in use or not encodable.
class TKeyEdit : public TEdit {
 public:
  TKeyEdit(TWin* parent, int id, THotKeySet* keysInUse);
  int Key(TMsg& msg) override;
  // System key-downs (Alt held) come here.
  int Other(TMsg& msg) override;
  DWORD Code() const { return code; }
  // Shows a code without touching the keys in use.
  void SetCode(DWORD value);

 private:
  DWORD code = 0;
  THotKeySet* keys;
};
