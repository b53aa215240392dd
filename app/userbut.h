// User buttons: the 384-byte record and its picture record in the desktop
// file, and the texts and states a button takes from its record.
#pragma once

#include <windows.h>

#include <string>

#include "appguids.h"

enum { QV_USER_BUTTON_RECORD = 384, QV_MAX_USER_BUTTONS = 64, QV_PICTURE_WIDTH = 20, QV_PICTURE_HEIGHT = 18 };

#pragma pack(push, 1)
// The picture's description as Windows keeps a bitmap's; type 0 = the
// button has a picture, 1 = none.
struct UserPictureHeader {
  LONG type;
  LONG width;
  LONG height;
  LONG widthBytes;
  WORD planes;
  WORD bitsPixel;
  LONG bits;  // meaningless when stored
};
struct UserButtonRecord {
  LONG hotKey;
  char oldCommand[64];
  LONG reserved;
  UserPictureHeader picture;
  char name[32];
  char command[256];

  bool HasPicture() const { return picture.type == 0; }
};
#pragma pack(pop)
static_assert(sizeof(UserPictureHeader) == 24, "picture header is 24 bytes");
static_assert(sizeof(UserButtonRecord) == QV_USER_BUTTON_RECORD, "user button record is 384 bytes");
static_assert(offsetof(UserButtonRecord, oldCommand) == 4, "older command at 4");
static_assert(offsetof(UserButtonRecord, picture) == 72, "picture header at 72");
static_assert(offsetof(UserButtonRecord, name) == 96, "name at 96");
static_assert(offsetof(UserButtonRecord, command) == 128, "command at 128");

// Reads record n: the older command field moves to the command, texts end
// inside their fields. False when it is missing or not 384 bytes.
bool LoadUserButtonRecord(int n, UserButtonRecord& record);
int SaveUserButtonRecord(int n, const UserButtonRecord& record);
int DeleteUserButtonRecord(int n);
int UserButtonCount();
// The picture of record n as a screen bitmap (null when there is none or
// the stored picture does not fit the header or 20 x 18).
HBITMAP LoadUserButtonPicture(int n, const UserButtonRecord& record);
// The bytes a picture header asks for in the picture record.
unsigned UserPictureSize(const UserPictureHeader& header);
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
// A picture without any black pixel vanishes when the button is greyed.
bool PictureHasBlack(HBITMAP picture);
