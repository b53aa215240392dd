// A protocol driver for tests. As "nctestproto.prt" it offers one
// protocol, "NC Test Protocol". A copy named "fail*" refuses to describe
// itself, "nullname*" answers without a name, and any other copy offers
// one protocol named as its file, where "_" stands for the "/" that no
// file name holds ("TCP_IP (SSH).prt" offers "TCP/IP (SSH)").
#include "drvinfo.h"
#include "drvname.h"

static char baseName[MAX_PATH];
static char displayName[MAX_PATH];

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    DriverBaseName(instance, baseName, sizeof baseName);
    lstrcpynA(displayName, _stricmp(baseName, "nctestproto") == 0 ? "NC Test Protocol" : baseName,
              sizeof displayName);
    for (char* p = displayName; *p; ++p)
      if (*p == '_')
        *p = '/';
  }
  return TRUE;
}

extern "C" int WINAPI PROTOCOLInfo(ProtocolInfoRecord* record, int index) {
  if (!record || record->size < sizeof(ProtocolInfoRecord) || index != 0)
    return 0;
  if (NameStarts(baseName, "fail"))
    return 0;
  record->version = 0x503;
  record->version2 = 0x503;
  record->type = 99;
  record->driverVersion = 0x100;
  record->name = NameStarts(baseName, "nullname") ? 0 : displayName;
  record->flags = 0;
  record->vendor = "Norvalis AB";
  record->helpFile = 0;
  return 1;
}
