// Binding of one target driver entry and its target object.
#include "targetlib.h"

#include <string.h>

#include "ncbind.h"

// Loads one target driver library, checks that it offers a usable target for a type index, and
// keeps at most one target object made from it. The constructor sets valid only when every check
// passes, and InitTarget refuses to run without it. The driver reaches the host through the
// function pointers in init, which are refilled before a target starts. Information gathered from
// the driver can then be stored as channel properties.
const char* const TargetEntryNames[17] = {
    "TRG_GetInfo",  "TRG_Init",  "TRG_Done",   "TRG_GetStrings", "TRG_SetStrings", "TRG_IsPrintout",
    "TRG_FaultCode", "TRG_Default", "TRG_Read", "TRG_Write",      "TRG_XModem",     "TRG_Connect",
    "TRG_Release",  "TRG_Break", "TRG_CanConnect", "TRG_CanRelease", "TRG_CanBreak"};

const char* PortStateName(int state) {
  static const char* const kNames[7] = {"CLOSED", "XMODEM", "SETUP", "RELEASED", "CONNECTED", "CONNECTING",
                                        "BREAKSTATE"};
  // The position in the table is the state number: 4 gives CONNECTED, while 7 or -1 gives "?".
  return state >= 0 && state < 7 ? kNames[state] : "?";
}

namespace {

NC_GUID(kIdentityGuid, 0x5A365320, 0xA937, 0x11D1, 0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(kConnectKeyGuid, 0xD6347C50, 0x977B, 0x11D3, 0x8A, 0xE4, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);
NC_GUID(kReleaseKeyGuid, 0xD6347C51, 0x977B, 0x11D3, 0x8A, 0xE4, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);
NC_GUID(kSendKeyGuid, 0xCE8C73A0, 0x9831, 0x11D3, 0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);
NC_GUID(kBreakKeyGuid, 0xCE8C73A1, 0x9831, 0x11D3, 0x8A, 0xE7, 0x00, 0x08, 0xC7, 0x25, 0x02, 0x78);

#pragma pack(push, 4)
struct TTargetIdentity {
  DWORD size;
  DWORD type;
  DWORD caps;
  char name[32];
};
#pragma pack(pop)
// Three 4-byte fields and 32 name bytes make 44; the record is stored as raw bytes, so its layout
// must not shift.
static_assert(sizeof(TTargetIdentity) == 44, "target identity is 44 bytes");

}  // namespace

TTargetLib::TTargetLib(const char* path, int typeIndex, int flag)
    : module(nullptr), valid(0), target(nullptr), hostFlag(flag) {
  memset(&entry, 0, sizeof entry);
  memset(&info, 0, sizeof info);
  memset(&init, 0, sizeof init);
  module = path ? LoadLibraryA(path) : nullptr;
  init.typeIndex = (DWORD)typeIndex;
  FillHostFunctions();
  // Each early return leaves valid at 0; a module that did load stays loaded until the destructor.
  if (!module) return;
  entry.getInfo = (TRGGETINFOPROC)(void*)GetProcAddress(module, "TRG_GetInfo");
  if (!entry.getInfo) return;
  info.size = sizeof info;
  if (!entry.getInfo(&info, typeIndex)) return;
  if (info.version != TARGET_INTERFACE_VERSION || (info.flags & TARGET_FLAG_HIDDEN)) return;
  valid = TrgBindEntryPoints(module, &entry) ? 1 : 0;
}

TTargetLib::~TTargetLib() {
  // The target's done function lives in the module, so it must run before the library is unloaded.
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
  if (!module || !valid || target) return 0;
  // Taken again from Nc, whose pointers may have changed since construction.
  FillHostFunctions();
  init.hostWindow = mainWindow;
  init.portState = PORT_CLOSED;
  init.result = 0;
  init.userName = nullptr;
  init.loggedOff = 0;
  // init is a member, so the pointer given to the driver outlives this call.
  target = entry.init(channel, &init);
  return target != nullptr;
}

int TTargetLib::ReleaseTarget(int saveFlag) {
  if (!target) return 0;
  if (entry.done) entry.done(target, saveFlag);
  // Cleared so that a second release returns 0 and done doesn't run twice for one target.
  target = nullptr;
  return 1;
}

int TTargetLib::StoreTargetProperties(HCHANNEL channel) {
  if (!Nc.SetChannelProp) return 0;
  TTargetIdentity identity;
  // Zeroing keeps leftover stack bytes behind a short name out of the stored record.
  memset(&identity, 0, sizeof identity);
  identity.size = sizeof identity;
  identity.type = info.type;
  identity.caps = info.flags;
  // Cuts the name to 31 characters and a null.
  if (info.name) lstrcpynA(identity.name, info.name, sizeof identity.name);
  int ok = Nc.SetChannelProp(channel, &kIdentityGuid, 0, &identity, sizeof identity) != 0;
  const GUID* keys[4] = {&kConnectKeyGuid, &kReleaseKeyGuid, &kSendKeyGuid, &kBreakKeyGuid};
  const DWORD words[4] = {init.keys.connect, init.keys.release, init.keys.send, init.keys.breakKey};
  for (int i = 0; i < 4; ++i) {
    unsigned char low = (unsigned char)(words[i] & TRG_KEY_CHAR);
    // A failed write doesn't stop the rest; the result is 1 only when the identity and all four
    // keys were stored.
    ok &= Nc.SetChannelProp(channel, keys[i], 0, &low, 1) != 0;
  }
  return ok;
}
