// The channel's target driver (.trg) as the program hosts it: one loaded
// driver entry, its 17 TRG_ entry points bound by name, its info record and
// the init record through which the target reaches the login engine and the
// channel's properties.
#pragma once

#include <windows.h>

#include "target.h"  // TargetInitRecord, TargetInfoRecord, the TRG_ types

// The 17 names, in binding order.
extern const char* const TargetEntryNames[17];

#include <string>

// The naming module's own directory, with a closing backslash.
std::string NamingModuleDirectory();

// Names of the port states 0 to 6 ("CLOSED" ... "BREAKSTATE"); "?" past 6.
const char* PortStateName(int state);

class TTargetLib {
 public:
  // Loads the library, binds the entry and fills the init record. The
  // library is freed on destruction.
  TTargetLib(const char* path, int typeIndex, int hostFlag);
  ~TTargetLib();
  TTargetLib(const TTargetLib&) = delete;
  TTargetLib& operator=(const TTargetLib&) = delete;

  int IsLoaded() const { return module != nullptr; }
  int IsValid() const { return valid; }
  HTARGET Handle() const { return target; }

  // Creates the target object; false when not loaded, not valid or a
  // target exists already, or when the driver refuses.
  int InitTarget(HCHANNEL channel, HWND mainWindow);
  // TRG_Done with the save flag; false when there was no target.
  int ReleaseTarget(int saveFlag);
  // The identity record and the four key bytes as channel properties; true
  // only when all five writes succeeded.
  int StoreTargetProperties(HCHANNEL channel);

  HMODULE module;
  int valid;
  HTARGET target;
  int hostFlag;
  TargetEntryPoints entry;
  TargetInfoRecord info;
  TargetInitRecord init;

 private:
  void FillHostFunctions();
};
