// The alarm tool's version information: the reader of a program file's
// version resource, the product texts made from the program's own, the
// record the splash library gets, and the splash and about boxes.
#pragma once

#include <windows.h>

#include "splashlib.h"
#include "vclfw.h"

// A file's version resource as name=value texts, with the file and product
// versions as four numbers each; all 0 and no values without one.
class TVersionInfo : public TStringList {
 public:
  explicit TVersionInfo(const AnsiString& fileName);
  // major, minor, release, build
  WORD FileVersion[4] = {0, 0, 0, 0};
  WORD ProductVersion[4] = {0, 0, 0, 0};
  static const char* const Keys[10];
};

// The texts the logs, titles and boxes show.
struct TProductTexts {
  AnsiString ProductName;
  AnsiString VersionText;     // "2.4"
  AnsiString ProductVersion;  // the "ProductVersion" value
  AnsiString BuildText;       // "(Build 51)"
  AnsiString ServicePack;     // "SP3", or empty for release 0
};
TProductTexts MakeProductTexts(const TVersionInfo& info);
// The program's own, made at the first call and kept. A program file
// without a product name is named "Alertdesk", so that the tool's folder
// never falls to the documents folder itself.
const TProductTexts& ProductTexts();
// Replaces the kept texts (a test runs under its own program file).
void SetProductTexts(const TProductTexts& texts);

// The 48-byte record over the texts, which must outlive it.
TProductRecord MakeProductRecord(const TProductTexts& texts);

// The texts of the about box's record, kept while the record is used.
struct TAboutTexts {
  AnsiString name, version, servicePack, versionText, build, copyright;
};
// The product record of a program's version: "SP" and the release when it
// is above 0, "%d.%d", "Build " and the build, byte 1 set to 3 and the
// copyright at offset 32; the company name is not handed on.
TProductRecord MakeAboutRecord(const TVersionInfo& info, TAboutTexts& texts);

// The splash library's splash (loaded the first time and kept); false when
// the library cannot be loaded. A missing export is silent.
bool ShowSplashBox(HWND parent, const TProductRecord& record, DWORD mode);
// Its about box (loaded for the call); false when it cannot be loaded.
bool ShowAboutBox(HWND owner, const TProductRecord& record);
// The about box of the running program's own version (MakeAboutRecord).
bool ShowProgramAboutBox(HWND owner);

class TSettings;
// The start's splash: the library's, with the program's product record and
// mode 2, when "ShowSplashScreen" is on. False when it is off or the
// library cannot be loaded.
bool ShowStartSplash(const TSettings& settings);
