// The system file and the desktop file: the two program-wide property lists
// on disk, and the conversion of the older tagged-record desktop file.
#pragma once

#include <windows.h>

#include "apprec.h"
#include "propaccess.h"
#include "pxdesk.h"

enum {
  QV_LIST_VERSION = 0x720,
  QV_OLDEST_VERSION = 912,
  QV_LEGACY_VERSION = 1040,
  QV_OLDEST_LEGACY_VERSION = 912
};
constexpr char QV_LEGACY_NAME[] = "QV32A";
constexpr char QV_SYSTEM_FILE[] = "tellarc.sys";
constexpr char QV_DESKTOP_FILE[] = "tellarc.dsk";

// Named by start-up before the files are read, used for every later write.
extern char SystemFileName[MAX_PATH];
extern char DesktopFileName[MAX_PATH];

typedef int (*TDesktopConverter)(TDeskTop* legacy, TPropList* desktop);

// Make the list (empty when the file cannot be read) and read the file.
// 2 when read, 0 when not.
int ReadSystemFile(const char* name, unsigned version, unsigned oldest);
int ReadDesktopFile(const char* name, unsigned version, unsigned oldest, TDesktopConverter converter,
                    unsigned legacyVersion, unsigned oldestLegacy);
// With a nonzero flag the list is written to its file; in any case it is
// released. 0 when the list did not exist or the write failed.
int WriteDesktopFile(int write);
int WriteSystemFile(int write);
// The owners of the older records that parts above the settings files
// keep: each gives its record's defaults, under which the older record
// goes.
class TLegacyRecordDefaults {
 public:
  virtual void MsgWinDefaults(MsgWinOptions& record) = 0;
  virtual void PreferenceDefaults(PreferenceRecord& record) = 0;

 protected:
  ~TLegacyRecordDefaults() = default;
};
// Copies the records of an older desktop into the desktop list; 1.
int ConvertLegacyDesktop(TDeskTop* legacy, TPropList* desktop, TLegacyRecordDefaults& defaults);

// Where a settings file lives: the switch's parameter, the registry key's
// default value, or the default path (kept off network drives unless
// allowed). missing is set when the Windows directory was taken and has no
// such file.
void LocateSettingsFile(char* path, const char* option, const char* defaultPath, int networkAllowed,
                        const char* registryKey, char* directory, int* missing);
int ReadSystemFileLocated(const char* name, unsigned version, unsigned oldest, const char* defaultPath,
                          int networkAllowed, const char* registryKey);
int ReadDesktopFileLocated(const char* name, unsigned version, unsigned oldest, const char* defaultPath,
                           int networkAllowed, const char* registryKey, TDesktopConverter converter,
                           unsigned legacyVersion, unsigned oldestLegacy);

// Start-up's naming of both files from the command line (/S and /D) and
// the SysPath and DskPath directories.
void NameSettingsFiles(const char* commandLine);
// 1 when /S names an existing system file (or a directory that holds one).
int SystemFileFromSwitch(const char* commandLine);
