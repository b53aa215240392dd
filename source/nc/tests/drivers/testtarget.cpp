// A target driver for tests. As "nctesttarget.trg" it lists "NC Test
// Target 2" (index 0) and "NC Test Target 1" (index 1), then a hidden
// target (index 2) and a visible one after it (index 3) that a reader must
// never reach. Copies: "v271*" and "v273*" report those interface
// versions, "many*" lists twelve targets named "<file> 00" to "<file> 11",
// "fail*" describes nothing, "nullname*" answers index 0 without a name,
// and any other copy lists one target named as its file.
#include <stdio.h>

#include "drvinfo.h"
#include "drvname.h"

static HMODULE self;
static char baseName[MAX_PATH];
static char manyNames[12][MAX_PATH + 4];

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    DriverBaseName(instance, baseName, sizeof baseName);
    for (int i = 0; i < 12; ++i)
      snprintf(manyNames[i], sizeof manyNames[i], "%s %02d", baseName, i);
  }
  return TRUE;
}

static const char* EntryName(int index, DWORD* flags) {
  *flags = 0;
  if (_stricmp(baseName, "nctesttarget") == 0 || NameStarts(baseName, "v27")) {
    static const char* const names[] = {"NC Test Target 2", "NC Test Target 1", "NC Test Hidden Target",
                                        "NC Test Target After Hidden"};
    if (index == 2)
      *flags = TARGET_FLAG_HIDDEN;
    return index < 4 ? names[index] : 0;
  }
  if (NameStarts(baseName, "many"))
    return index < 12 ? manyNames[index] : 0;
  return index == 0 ? baseName : 0;
}

extern "C" int WINAPI TRG_GetInfo(TargetInfoRecord* record, int index) {
  if (!record || record->size < sizeof(TargetInfoRecord) || index < 0)
    return 0;
  if (NameStarts(baseName, "fail"))
    return 0;
  DWORD flags;
  const char* name = EntryName(index, &flags);
  bool nullName = NameStarts(baseName, "nullname") && index == 0;
  if (!name && !nullName)
    return 0;
  DWORD version = TARGET_INTERFACE_VERSION;
  if (NameStarts(baseName, "v271"))
    version = 271;
  else if (NameStarts(baseName, "v273"))
    version = 273;
  record->size = sizeof(TargetInfoRecord);
  record->version = version;
  record->version2 = version;
  record->driverValue = 0;
  record->type = 100 + index;
  record->name = nullName ? 0 : name;
  record->flags = flags;
  record->vendor = "Norvalis AB";
  record->module = self;
  record->icon = 0;
  return 1;
}
