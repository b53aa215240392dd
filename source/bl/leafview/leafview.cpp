// leafview.brs: the browser driver for the Leafview document viewer,
// reached by DDE as service "Leafview" and started as "wlv.exe".
#include <string.h>

#include "ddeview.h"

namespace {

const TViewerKind Leafview = {
    "Leafview", "WLeafview", "wlv.exe", "SOFTWARE\\Norvalis\\Leafview\\CurrentVersion\\AppPaths", "Leafview",
    {0x45E70C92, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}, "leafview.book=", true};

// Supplies what differs for this viewer: which abilities a version text grants, how a request
// becomes one string of bracketed commands, and how the same request becomes start switches.
class TLeafview : public TBrowse {
 public:
  explicit TLeafview(const BrowserInitRecord& init) : TBrowse(Leafview, init) {}

  int Activate(int type) override {
    HWND window;
    if (!ViewerWindow(&window)) {
      // Raising and checking need a viewer that is already up, so they fail here instead of
      // starting one.
      if (type == BRWSACT_RAISE || type == BRWSACT_CHECK) return BRWS_CANNOT_RUN;
      return StartViewer(nullptr, false);
    }
    if (type == BRWSACT_START_RAISE || type == BRWSACT_RAISE) {
      if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
      else
        BringWindowToTop(window);
    }
    return BRWS_OK;
  }

 protected:
  // The comma belongs to each pattern, so "3.0," does not match within "3.01,". The early return
  // leaves both abilities as they came in.
  void ReadInformation(const char* text, TViewerAbilities& abilities) override {
    // Viewers before 3.1 take no category; 4.0 and older fetch no files.
    if (strstr(text, "3.0,") || strstr(text, "3.01,")) return;
    abilities.categoryNames = true;
    if (!strstr(text, "4.0,")) abilities.fileFetch = true;
  }

  const char* CategoryName(DWORD category) const override {
    return category == 14 ? "FULL" : CommonCategoryName(category);
  }

  // The book is selected before the document is loaded. With book "B", word "open" and category 14
  // the result is [Database(B)][LoadDoc(open,FULL)]. A null book or faultCode drops its command,
  // but word is appended unchecked and must not be null.
  std::string Command(const char* book, const char* word, const char* faultCode, DWORD category) override {
    std::string command;
    if (book) command += std::string("[Database(") + book + ")]";
    command += std::string("[LoadDoc(") + word;
    const char* name = CategoryName(category);
    if (name && Abilities().categoryNames) command += std::string(",") + name;
    command += ")]";
    if (faultCode) command += std::string("[SearchText(") + faultCode + ")]";
    return command;
  }

  // The request goes along as start switches.
  int StartViewer(const TPendingRequest* request, bool) override {
    std::string folder;
    std::string line = FindProgram(&folder, true);
    if (line.empty()) return BRWS_CANNOT_RUN;
    if (request) {
      if (request->hasBook && !request->book.empty()) line += " /A=\"" + request->book + "\"";
      if (!request->word.empty()) line += " /F=\"" + request->word + "\"";
      if (const char* name = CategoryName(request->category)) line += std::string(" /C=") + name;
      if (request->hasFault && !request->faultCode.empty()) line += " /L=\"" + request->faultCode + "\"";
    }
    return RunProgram(line, folder);
  }
};

}  // namespace

const BrwsIdentity DriverIdentity = {0x220, "Leafview", 0x22900};

TBrowse* NewBrowse(const BrowserInitRecord& init) { return new TLeafview(init); }
