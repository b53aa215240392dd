// Version texts and the splash library's boxes, over the suite's one
// version reader and splash-library caller.
#include "version.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "fileversion.h"
#include "settings.h"

// Only these ten names are asked for, so a value stored under another name in the resource is not
// found through Values().
const char* const TVersionInfo::Keys[10] = {"CompanyName",     "FileDescription",  "FileVersion", "InternalName",
                                            "LegalCopyright",  "LegalTradeMarks",  "OriginalFilename",
                                            "ProductName",     "ProductVersion",   "Comments"};

TVersionInfo::TVersionInfo(const AnsiString& fileName) {
  VS_FIXEDFILEINFO fixed;
  // Leaves the object as the class initialised it: eight zeros and no values. Callers see no
  // error, only an empty result.
  if (!GetFileVersionFixed(fileName.c_str(), &fixed)) return;
  // Each DWORD packs two numbers, the higher-ranking one in the high word: version 2.4 arrives as
  // 0x00020004 and gives 2 and 4.
  FileVersion[0] = HIWORD(fixed.dwFileVersionMS);
  FileVersion[1] = LOWORD(fixed.dwFileVersionMS);
  FileVersion[2] = HIWORD(fixed.dwFileVersionLS);
  FileVersion[3] = LOWORD(fixed.dwFileVersionLS);
  ProductVersion[0] = HIWORD(fixed.dwProductVersionMS);
  ProductVersion[1] = LOWORD(fixed.dwProductVersionMS);
  ProductVersion[2] = HIWORD(fixed.dwProductVersionLS);
  ProductVersion[3] = LOWORD(fixed.dwProductVersionLS);
  for (const char* key : Keys) {
    char value[1024];
    // Only values that were found are added, so Count() tells how many there are, and Values()
    // answers an empty text for the others.
    if (GetFileVersionString(fileName.c_str(), "040904E4", key, value, sizeof value))
      Add(AnsiString(key) + "=" + value);
  }
}

TProductTexts MakeProductTexts(const TVersionInfo& info) {
  TProductTexts texts;
  char text[64];
  texts.ProductName = info.Values("ProductName");
  snprintf(text, sizeof text, "%d.%d", info.FileVersion[0], info.FileVersion[1]);
  texts.VersionText = text;
  texts.ProductVersion = info.Values("ProductVersion");
  texts.BuildText = "(Build " + IntToStr(info.FileVersion[3]) + ")";
  if (info.FileVersion[2] > 0) texts.ServicePack = "SP" + IntToStr(info.FileVersion[2]);
  return texts;
}

namespace {

// The one holder that ProductTexts and SetProductTexts share. As a static inside a function it is
// built at first use, so a call during another file's static initialisation works too.
std::unique_ptr<TProductTexts>& KeptTexts() {
  static std::unique_ptr<TProductTexts> texts;
  return texts;
}

}  // namespace

const TProductTexts& ProductTexts() {
  std::unique_ptr<TProductTexts>& kept = KeptTexts();
  if (!kept) {
    // Starts empty, so that a failed call leaves a valid empty path and not an uninitialised
    // buffer.
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    kept.reset(new TProductTexts(MakeProductTexts(TVersionInfo(path))));
    if (kept->ProductName.empty()) kept->ProductName = "Alertdesk";
  }
  return *kept;
}

// The copy is made before the old texts are freed, so passing ProductTexts() itself works.
// References and records taken from the old texts dangle afterwards.
void SetProductTexts(const TProductTexts& texts) { KeptTexts().reset(new TProductTexts(texts)); }

TProductRecord MakeProductRecord(const TProductTexts& texts) {
  TProductRecord record;
  // Clears the reserved bytes and the pointers that are not set below, so the library never reads
  // leftovers from the stack.
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.productName = texts.ProductName.c_str();
  record.productIdentity = texts.ProductVersion.c_str();
  record.empty = texts.ServicePack.empty() ? nullptr : texts.ServicePack.c_str();
  record.versionText = texts.VersionText.c_str();
  record.buildText = texts.BuildText.c_str();
  return record;
}

TProductRecord MakeAboutRecord(const TVersionInfo& info, TAboutTexts& texts) {
  // All texts are set before the first pointer is taken: assigning to one after its c_str() was
  // stored could leave the record with a dangling pointer.
  texts.name = info.Values("ProductName");
  texts.version = info.Values("ProductVersion");
  texts.copyright = info.Values("LegalCopyright");
  texts.servicePack = info.FileVersion[2] > 0 ? "SP" + IntToStr(info.FileVersion[2]) : AnsiString();
  texts.versionText = IntToStr(info.FileVersion[0]) + "." + IntToStr(info.FileVersion[1]);
  // Without the parentheses that MakeProductTexts puts around the build.
  texts.build = "Build " + IntToStr(info.FileVersion[3]);
  TProductRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.reserved1[0] = 3;
  record.productName = texts.name.c_str();
  record.productIdentity = texts.version.c_str();
  record.empty = texts.servicePack.empty() ? nullptr : texts.servicePack.c_str();
  record.versionText = texts.versionText.c_str();
  record.buildText = texts.build.c_str();
  record.fixedLine = texts.copyright.c_str();
  return record;
}

bool ShowSplashBox(HWND parent, const TProductRecord& record, DWORD mode) {
  return SplashLibraryShowSplash(parent, &record, mode);
}

bool ShowAboutBox(HWND owner, const TProductRecord& record) { return SplashLibraryShowAbout(owner, &record); }

bool ShowProgramAboutBox(HWND owner) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  // Reads the program file anew and not through ProductTexts(), so texts set by SetProductTexts do
  // not show in this box.
  TVersionInfo info(path);
  // Must live until the box returns, because the record points into it.
  TAboutTexts texts;
  TProductRecord record = MakeAboutRecord(info, texts);
  return ShowAboutBox(owner, record);
}

bool ShowStartSplash(const TSettings& settings) {
  // Checked before anything else, so a switched-off splash does not load the library.
  if (!settings.GetShowSplashScreen()) return false;
  TProductRecord record = MakeProductRecord(ProductTexts());
  return ShowSplashBox(nullptr, record, 2);
}
