// Inside cmdcore: the loaded target driver of a channel or of the Target
// page, the list of installed target drivers, and the channel property
// pages. The resource identifiers at the top are read by the page
// templates too.
#pragma once

// Page templates and their controls.
#define IDD_TARGET_PAGE 768
#define IDD_PASSWORD_PAGE 769
#define IDD_FAILURE_PAGE 770

#define IDC_TARGET_TYPE 832
#define IDC_TARGET_ICON 833
#define IDC_SEND_KEY 835
#define IDC_CONNECT_KEY 836
#define IDC_RELEASE_KEY 837
#define IDC_BREAK_KEY 838
#define IDC_BREAK_CHECK 839
#define IDC_PROMPTS 840
#define IDC_PROMPT_TEXT 841
#define IDC_SUBCOMMAND 842
#define IDC_PROMPT_ADD 843
#define IDC_PROMPT_DELETE 844
#define IDC_TARGET_DEFAULTS 845
#define IDC_TRANSLATION 846

#define IDC_PASSWORD_LIST 1001
#define IDC_PASSWORD_ADD 1003
#define IDC_PASSWORD_DELETE 1004
#define IDC_PASSWORD_DEFAULTS 1005
#define IDC_PASSWORD_TEXT 1006

#define IDC_FAILURE_LIST 1000
#define IDC_FAILURE_DEFAULTS 1002
#define IDC_FAILURE_DELETE 1007
#define IDC_FAILURE_TEXT 1008
#define IDC_FAILURE_ADD 1009

#ifndef RC_INVOKED

#include <windows.h>

#include <string>
#include <vector>

#include "cfgvault.h"
#include "target.h"

class TChannel;

// A loaded library, freed with its owner.
class TLib {
 public:
  explicit TLib(const char* path);
  virtual ~TLib();
  HMODULE Module() const { return module; }

 protected:
  HMODULE module;

 private:
  TLib(const TLib&) = delete;
  TLib& operator=(const TLib&) = delete;
};

// A target driver loaded for one type, and the target made of it. The init
// record is shared with the target and stays at this address until Done.
class TTrgLib : public TLib, public TargetEntryPoints {
 public:
  // Loads the library, checks the type and binds the entry points; the
  // init record gets the size, type, host functions and `hostFlags`.
  TTrgLib(const char* path, int typeIndex, DWORD hostFlags);
  ~TTrgLib() override;

  bool Loaded() const { return module != 0; }
  bool Valid() const { return valid; }
  void* Target() const { return target; }
  // TRG_Init with the host's flags and window, port state 3 and result 0;
  // false when it gives no target or a target already exists.
  bool Init(HCHANNEL channel, DWORD hostFlags, HWND hostWindow);
  // TRG_Done when a target exists.
  void Done(int save);

  bool valid;
  void* target;
  TargetInfoRecord info;
  TargetInitRecord record;
};

// The type check of every driver type: interface version 0x110 and
// capability bit 2 clear. The record is filled either way.
bool TrgTypePasses(TRGGETINFOPROC getInfo, int index, TargetInfoRecord* info);

// The summary of the channel's target type: the type record and the low
// bytes of the four keys.
void TrgWriteSummary(HCHANNEL channel, const TargetInfoRecord& info, const TargetKeyCodes& keys);

// Installed target drivers, beside the module.
struct TInstalledType {
  std::string name;
  int index;
};
struct TInstalledDriver {
  std::string path;
  FILETIME written;
  std::vector<TInstalledType> types;
};
// Empty before MmlBuildInstalledDrivers and after MmlFreeInstalledDrivers.
const std::vector<TInstalledDriver>& MmlInstalledDrivers();

// List texts as the pages show them: bytes 33 to 126 as they are, every
// other byte as "(n)"; cut at 2047 characters.
std::string TrgPrintable(const char* text);
// The reverse: "(n)" with 1 to 7 digits and a value from 1 to 255 becomes
// the byte; anything else stays as typed.
std::string TrgFromPrintable(const std::string& text);
// The version word of a type as shown: major in bits 8 to 15, minor as two
// BCD digits in bits 0 to 7 without a trailing zero.
void TrgVersionParts(DWORD word, int* major, int* minor);

// The page provider registered with the naming module (order 5): adds the
// Target, Password and Failure pages to a channel's property sheet.
int WINAPI MmlAddPropertyPages(NCHANNEL channel, HWND sheet);

// The module's channel list (channel.cpp), newest first, linked by `next`;
// walk it under MmlLockList.
TChannel* MmlFirstChannel();

#endif  // RC_INVOKED
