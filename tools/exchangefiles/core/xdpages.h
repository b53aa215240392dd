// The file tool's two pages in a channel's property sheet: "Xferdesk" with
// the number of SPGs, the delay between commands and the destination, and
// under it "File Copy" with the FTP file copy through the X.25 mediator.
// Both are channel properties that the session reads when it opens.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "cfgvault.h"

#pragma pack(push, 1)
struct ChannelSettingsRecord {
  int32_t spgs;
  int32_t delay;  // milliseconds between the steps of an operation
  char destination[100];
};
// The password is kept as typed: the tool's other half, which reads this
// record too, knows no other form.
struct FileCopySettingsRecord {
  uint8_t enabled;
  char server[100];
  char user[100];
  char password[100];
  char ravix[100];
};
#pragma pack(pop)
static_assert(sizeof(ChannelSettingsRecord) == 108, "channel settings are 108 bytes");
static_assert(offsetof(ChannelSettingsRecord, delay) == 4, "delay at 4");
static_assert(offsetof(ChannelSettingsRecord, destination) == 8, "destination at 8");
static_assert(sizeof(FileCopySettingsRecord) == 401, "file-copy settings are 401 bytes");
static_assert(offsetof(FileCopySettingsRecord, server) == 1, "server at 1");
static_assert(offsetof(FileCopySettingsRecord, user) == 101, "user at 101");
static_assert(offsetof(FileCopySettingsRecord, password) == 201, "password at 201");
static_assert(offsetof(FileCopySettingsRecord, ravix) == 301, "Ravix name at 301");

// {AE1FB371-2BA2-11D2-B44F-00C04FA9975C}
NC_GUID(GUID_XD_CHANNEL_SETTINGS, 0xAE1FB371, 0x2BA2, 0x11D2, 0xB4, 0x4F, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C);
// {4B3B470B-5D4A-11D2-B45A-00C04FA9975C}
NC_GUID(GUID_XD_FILE_COPY_SETTINGS, 0x4B3B470B, 0x5D4A, 0x11D2, 0xB4, 0x5A, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C);

// The dialogs and controls of the two pages.
enum {
  IDD_XD_SETTINGS_PAGE = 199,
  IDC_XD_SPGS = 200,
  IDC_XD_SPGS_SPIN = 1095,
  IDC_XD_DELAY = 1021,
  IDC_XD_DELAY_SPIN = 1022,
  IDC_XD_DESTINATION = 1028,
  IDC_XD_DESTINATION_LABEL = 1027,
  IDD_XD_FILE_COPY_PAGE = 235,
  IDC_XD_FILE_COPY_ON = 1123,
  IDC_XD_SERVER = 1146,
  IDC_XD_USER = 1004,
  IDC_XD_PASSWORD = 1005,
  IDC_XD_RAVIX = 1006,
};

// The page provider the session registers (order 16): "Xferdesk" and
// under it "File Copy"; the last page added, 0 when none was.
int WINAPI AddChannelPages(NCHANNEL channel, HWND sheet);
INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FileCopyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
