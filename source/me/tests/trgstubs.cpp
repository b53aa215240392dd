// The parts of cmdcore that the page test does not build: the module frame
// and the channel list, as far as the pages and the driver loading reach
// them. The test links trglib.cpp and trgpage.cpp with these.
#include <windows.h>

#include <string>

#include "mmlint.h"
#include "modpath.h"
#include "trglib.h"
#include "trgstubs.h"

namespace {

std::string ExeDirectory() { return ThisModuleFolder(); }

}  // namespace

std::vector<std::pair<HCHANNEL, DWORD>> handleErrors;

HINSTANCE MmlInstance() { return GetModuleHandleA(0); }
void MmlTrace(const char*, ...) {}
bool MmlInServer() { return false; }
const char* MmlHelpPath() { return ""; }
std::string MmlModuleDirectory() { return ExeDirectory(); }
int MmlRecordHandleError(HCHANNEL channel, DWORD code) {
  handleErrors.push_back({channel, code});
  return code == 0 ? 1 : 0;
}
void MmlLockList() {}
void MmlUnlockList() {}
TChannel* MmlFirstChannel() { return 0; }
bool TChannel::Lock() { return true; }
void TChannel::Unlock() {}
void TChannel::LeaveScope() {}
