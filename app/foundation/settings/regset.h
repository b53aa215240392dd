// Installation and user settings kept in the registry under the product key:
// default directories, the channel limit, plug-ins and launch tools.
#pragma once

#include <windows.h>

// Below HKEY_CURRENT_USER (the user) and HKEY_LOCAL_MACHINE (all users).
constexpr char QV_PRODUCT_KEY[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2";

// Directory kinds of GetAppPath and WriteAppPath.
enum {
  QV_DIR_DEFAULT = 0,
  QV_DIR_DESKTOP = 1,
  QV_DIR_SYSTEM = 2,
  QV_DIR_CMDFILES = 3,
  QV_DIR_TRANSMIT = 4,
  QV_DIR_LOGFILES = 5,
  QV_DIR_SCHEDULER = 6,
  QV_DIR_MACRO = 7,
  QV_DIR_MESSAGE = 8,
  QV_DIR_XMODEM = 9,
  QV_DIR_CHANNELS = 10
};

enum { QV_MAX_REG_ENTRIES = 32 };

// The value of a directory kind under AppPaths; null for the channel kind.
const char* AppPathValueName(int kind);
int GetAppPath(int kind, char* out, int size);
int WriteAppPath(int kind, const char* text, int allUsers);
int WriteDefaultDir(const char* text, int allUsers);
int SetDefaultDir(const char* text, int allUsers);
int WriteDskPath(const char* text, int allUsers);
int WriteSysPath(const char* text, int allUsers);
int ReadDefaultDirValue(char* out, int size);
int GetDefaultDir(char* out, int size);
int GetDocumentsProductDir(char* out, int size);
int GetCmdFilesDir(char* out, int size);
int GetTransmitDir(char* out, int size);
int GetLogFilesDir(char* out, int size);
int GetMacroDir(char* out, int size);
int GetSchedulerDir(char* out, int size);
int GetMessageDir(char* out, int size);
int GetXModemDir(char* out, int size);
int GetDefaultDskDir(char* out, int size);
int GetDefaultSysDir(char* out, int size);
int GetInstallDir(char* out, int size);
int IsInstallDirKnown();
int GetResourcesDir(char* out, int size);
int GetInstalledProductText(char* out, int size);
int GetSpecialFolder(int folder, unsigned flags, char* out);

unsigned ReadMaxChannels();
int WriteMaxChannels(unsigned count, int allUsers);
int DeleteMaxChannels(int allUsers);

int EnumPluginEntries(char* name, int nameSize, char* file, int fileSize, int index);
int WritePluginEntry(const char* name, const char* file, int allUsers);
int DeletePluginEntries(int machineToo);
int EnumLaunchEntries(char* name, int nameSize, char* command, int commandSize, int index);
int WriteLaunchEntry(const char* name, const char* command, int allUsers);
int DeleteLaunchEntries(int allUsers);

// 0 when equal, 2 when they differ.
int RectChangeFlag(const RECT* first, const RECT* second);
