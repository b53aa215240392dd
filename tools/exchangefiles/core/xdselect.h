// Which object kinds accept which commands, which accept files from the PC
// and which may be copied onto which: constant tables the frame's command
// enabling reads.
#pragma once

#include "xdfsobject.h"

// One bit per command family.
enum TKindCapability : unsigned {
  kCapDelete = 0x1,
  kCapRefresh = 0x2,
  kCapNewSubfile = 0x10,
  kCapFpuRemove = 0x40,
  kCapFpuDefine = 0x80,
  kCapSendTo = 0x200,
  kCapProperties = 0x400,
  kCapMount = 0x800,
  kCapDismount = 0x1000,
  kCapFormat = 0x2000,
  kCapNewExternalFile = 0x20000,
  kCapRename = 0x200000,
  kCapProtection = 0x400000,
  kCapFields = 0x800000,
  kCapSize = 0x1000000,
  kCapNewFile = 0x2000000,
};

// The icon resource of each kind, in kind order: the list's and the
// search's.
extern const UINT kKindIcons[kFsTypeCount];

// The commands the kind accepts; 0 for a kind outside 0 to 14.
unsigned KindCapabilities(int kind);
// Only volumes and composite files take files dropped or pasted from the PC.
bool KindAcceptsPcFiles(int kind);
// Whether an object of the source kind may be copied onto a target of the
// target kind on the exchange.
bool CopyMatrix(int targetKind, int sourceKind);
