// The pieces every browser driver shares.
#include "brwsdriver.h"

#include <string.h>

#include <string>

#include "cfgvault.h"
#include "helpcall.h"

// Gathers what the drivers have in common: filling the information record, finding a quoted book
// value in the channel's settings text, opening context help, adding and removing a property page,
// and testing a DDE conversation. The functions keep no state between calls; the library's page
// functions and its property reader come in as arguments and are tested for null before use. Here
// the size field is checked first, as the caller's record may be too short to write to.
int BrwsFillInfo(BrowserInfoRecord* info, const BrwsIdentity& identity, HINSTANCE module) {
  if (!info || info->size < sizeof(BrowserInfoRecord)) return 0;
  info->icon = nullptr;
  info->vendor = nullptr;
  info->reserved = 0;
  info->size = sizeof(BrowserInfoRecord);
  info->interfaceVersion = BRWS_INTERFACE_VERSION;
  info->version = identity.version;
  info->name = identity.name;
  info->flags = identity.flags;
  info->icon = LoadIconA(module, MAKEINTRESOURCEA(100));
  info->vendor = "Norvalis AB";
  return 1;
}

bool BreaksCommand(const char* value) { return value && strpbrk(value, ")]\""); }

bool BrwsFindBook(const char* text, const char* key, char* destination, unsigned size) {
  if (!text || !key || !destination) return false;
  const char* found = strstr(text, key);
  if (!found) return false;
  const char* value = found + strlen(key);
  if (*value != '"') return false;
  ++value;
  const char* end = strchr(value, '"');
  if (!end) return false;
  size_t length = end - value;
  // With the key leafview.book= the text leafview.book="a.bk" gives length 4, so size must be at
  // least 5. An empty pair of quotes is found too and yields an empty string.
  if (length + 1 > size) return false;
  memcpy(destination, value, length);
  destination[length] = '\0';
  return true;
}

bool BrwsSettingsBook(BRWSGETPROP getProp, void* channel, const char* key, char* destination, unsigned size) {
  if (!getProp) return false;
  // Called without a buffer, the reader is taken to answer the length needed; zero ends the
  // lookup.
  unsigned length = getProp(channel, &GUID_NC_BROWSER_DATA, 0, nullptr, 0);
  if (!length) return false;
  // One byte more keeps a text without its NUL terminated.
  std::string text(length + 1, '\0');
  if (!getProp(channel, &GUID_NC_BROWSER_DATA, 0, &text[0], length)) return false;
  return BrwsFindBook(text.c_str(), key, destination, size);
}

bool BrwsControlHelp(const HELPINFO* info, const char* helpFile) {
  if (!info || info->iContextType != HELPINFO_WINDOW || info->dwContextId == (DWORD)-1) return false;
  if ((GetKeyState(VK_F1) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000)) return false;
  CallPxHelp((HWND)info->hItemHandle, helpFile, HELP_CONTEXTPOPUP, info->dwContextId);
  return true;
}

HANDLE BrwsAddPage(HWND sheet, void* addPage, HANDLE position, HINSTANCE module, LPCSTR pageTemplate,
                   DLGPROC procedure, LPARAM parameter, const char* title, const char* description) {
  if (!addPage) return nullptr;
  PropertyPageRecord record = {};
  record.size = sizeof record;
  record.instance = module;
  record.pageTemplate = pageTemplate;
  record.procedure = procedure;
  record.parameter = parameter;
  record.title = title;
  record.description = description;
  record.parent = position;
  record.after = (HANDLE)0xFFFF0002;  // after the last entry
  return ((HANDLE(WINAPI*)(HWND, const PropertyPageRecord*))addPage)(sheet, &record);
}

bool BrwsDeletePage(HWND sheet, void* deletePage, HANDLE& page) {
  // Without the function the handle is kept, so a later call can still remove the page.
  if (!page || !deletePage) return false;
  ((int(WINAPI*)(HWND, HANDLE))deletePage)(sheet, page);
  page = nullptr;
  return true;
}

bool BrwsConversationUp(HCONV conversation) {
  CONVINFO info = {};
  info.cb = sizeof info;
  return conversation && DdeQueryConvInfo(conversation, QID_SYNC, &info) && (info.wStatus & ST_CONNECTED);
}
