// Binding of one target driver entry and its target object.
#include "targetlib.h"

#include <string.h>

#include "chanrefs.h"
#include "modpath.h"
#include "ncbind.h"

// Loads a target driver module, checks one of its entries and creates a target object from it. The
// constructor does the loading and checking and sets valid only when every step succeeds;
// InitTarget refuses to work without it. The destructor ends the target before it unloads the
// module. The free functions at the end read and change channel properties through the Nc function
// table and give 0 when its functions are not bound.
const char* const TargetEntryNames[17] = {
    "TRG_GetInfo",  "TRG_Init",  "TRG_Done",   "TRG_GetStrings", "TRG_SetStrings", "TRG_IsPrintout",
    "TRG_FaultCode", "TRG_Default", "TRG_Read", "TRG_Write",      "TRG_XModem",     "TRG_Connect",
    "TRG_Release",  "TRG_Break", "TRG_CanConnect", "TRG_CanRelease", "TRG_CanBreak"};

const char* PortStateName(int state) {
  static const char* const kNames[7] = {"CLOSED", "XMODEM", "SETUP", "RELEASED", "CONNECTED", "CONNECTING",
                                        "BREAKSTATE"};
  return state >= 0 && state < 7 ? kNames[state] : "?";
}

TTargetLib::TTargetLib(const char* path, int typeIndex, int flag)
    : module(nullptr), valid(0), target(nullptr), hostFlag(flag) {
  memset(&entry, 0, sizeof entry);
  memset(&info, 0, sizeof info);
  memset(&init, 0, sizeof init);
  module = path ? LoadLibraryA(path) : nullptr;
  init.typeIndex = (DWORD)typeIndex;
  FillHostFunctions();
  // Each early return leaves valid at 0. A module that was loaded but rejected stays loaded until
  // the destructor.
  if (!module) return;
  entry.getInfo = (TRGGETINFOPROC)(void*)GetProcAddress(module, "TRG_GetInfo");
  if (!entry.getInfo) return;
  info.size = sizeof info;
  if (!entry.getInfo(&info, typeIndex)) return;
  if (info.version != TARGET_INTERFACE_VERSION || (info.flags & TARGET_FLAG_HIDDEN)) return;
  valid = TrgBindEntryPoints(module, &entry) ? 1 : 0;
}

TTargetLib::~TTargetLib() {
  // This must come before FreeLibrary, because the driver's done function is code inside the
  // module.
  ReleaseTarget(0);
  if (module) FreeLibrary(module);
  module = nullptr;
}

void TTargetLib::FillHostFunctions() {
  init.size = sizeof init;
  init.read = Nc.CARead;
  init.write = Nc.CAWrite;
  init.mode = Nc.CAMode;
  init.getProp = Nc.GetChannelProp;
  init.setProp = Nc.SetChannelProp;
  init.hostFlags = (DWORD)hostFlag;
}

int TTargetLib::InitTarget(HCHANNEL channel, HWND mainWindow) {
  // One object holds one target at a time; a second call gives 0 until ReleaseTarget has run.
  if (!module || !valid || target) return 0;
  // Filled again, so the target gets the function pointers as they are bound now, not as they were
  // at construction.
  FillHostFunctions();
  init.hostWindow = mainWindow;
  init.portState = PORT_CLOSED;
  init.result = 0;
  init.userName = nullptr;
  init.loggedOff = 0;
  target = entry.init(channel, &init);
  return target != nullptr;
}

int TTargetLib::ReleaseTarget(int saveFlag) {
  if (!target) return 0;
  if (entry.done) entry.done(target, saveFlag);
  target = nullptr;
  return 1;
}

int TTargetLib::StoreTargetProperties(HCHANNEL channel) {
  return Nc.SetChannelProp && TrgStoreSummary(Nc.SetChannelProp, channel, info, init.keys) ? 1 : 0;
}

std::string NamingModuleDirectory() { return ModuleFolder(Nc.nc); }

int GetTargetTypeOf(HCHANNEL channel) {
  ChannelUsageRecord usage;
  unsigned got = Nc.GetChannelProp ? Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) : 0;
  // The record may come back shorter than the structure; the type counts only when all four of its
  // bytes were delivered.
  if (got < offsetof(ChannelUsageRecord, targetType) + 4) return 0;
  return (int)usage.targetType;
}

int GetNodeSelection(HCHANNEL channel) {
  NodeSelectionRecord record;
  if ((Nc.GetChannelProp ? Nc.GetChannelProp(channel, &GUID_NC_TERMINAL_SETTINGS, 0, &record, sizeof record) : 0) < 8) return 0;
  return (int)record.choice;
}

int SetNodeSelection(HCHANNEL channel, int value) {
  NodeSelectionRecord record;
  memset(&record, 0, sizeof record);
  unsigned got = (Nc.GetChannelProp ? Nc.GetChannelProp(channel, &GUID_NC_TERMINAL_SETTINGS, 0, &record, sizeof record) : 0);
  if (got < 8 || !record.choice) return 0;
  record.choice = (DWORD)value;
  // Only the choice changes: the record read above is written back with the length it came in, so
  // its other fields survive.
  return Nc.SetChannelProp ? Nc.SetChannelProp(channel, &GUID_NC_TERMINAL_SETTINGS, 0, &record, got) : 0;
}
