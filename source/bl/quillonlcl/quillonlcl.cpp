// quillonlcl.brs: the browser driver for the Quillon Explorer of local
// document libraries, reached by DDE as service "Quillon" and started as
// "quillon.exe". A request made while the explorer starts is kept and sent
// once it has registered.
#include <string.h>

#include "ddeview.h"

namespace {

const TViewerKind Quillon = {
    "Quillon", "QuillonMainWindow", "quillon.exe", "SOFTWARE\\Norvalis\\Quillon\\CurrentVersion\\AppPaths",
    "Quillon", {0x45E70C91, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    "quillonlocal.book=", false};

const UINT GiveUpAfter = 10000, SendAfter = 100;

class TQuillon : public TBrowse {
 public:
  explicit TQuillon(const BrowserInitRecord& init) : TBrowse(Quillon, init) {}

  int Activate(int type) override {
    if (!Connected() && !OpenConversation()) {
      if (ViewerWindow() || type == BRWSACT_RAISE || type == BRWSACT_CHECK) return BRWS_CANNOT_RUN;
      return StartViewer(nullptr, false);
    }
    if (type == BRWSACT_START_RAISE || type == BRWSACT_RAISE) {
      state = LV_IDLE;
      SendAsync("[Activate]");
    }
    return BRWS_OK;
  }

 protected:
  void ReadInformation(const char* text, TViewerAbilities& abilities) override {
    abilities.categoryNames = true;
    if (!strstr(text, "1.0")) {
      const char* first = strstr(text, "1.1");
      if (!first || strcmp(first, "1.1")) abilities.fileFetch = true;
    }
    if (strstr(text, "4.2")) abilities.manualPages = true;
  }

  const char* CategoryName(DWORD category) const override {
    if (category == 13) return "FULL";
    if (category == 14) return Abilities().manualPages ? "MAN" : "FULL";
    return CommonCategoryName(category);
  }

  // Four fields, empty ones kept.
  std::string Command(const char* book, const char* word, const char* faultCode, DWORD category) override {
    const char* name = CategoryName(category);
    return std::string("[Search(") + (book ? book : "") + "," + word + "," + (name ? name : "") + "," +
           (faultCode ? faultCode : "") + ")]";
  }

  const char* DefaultBook() const override { return book[0] ? book : nullptr; }

  // The explorer takes no switches: the request waits for its registration.
  int StartViewer(const TPendingRequest* request, bool keep) override {
    if (request) {
      if (keep) pending.reset(new TPendingRequest(*request));
      state = LV_STARTING;
      SetTimer(hidden, LV_TIMER_GIVE_UP, GiveUpAfter, nullptr);
    }
    int answer = RunProgram(FindProgram(nullptr, false), std::string());
    if (request && answer != BRWS_OK) {
      pending.reset();
      state = LV_IDLE;
      KillTimer(hidden, LV_TIMER_GIVE_UP);
    }
    return answer;
  }

  void Opened() override {
    if (Connected() && pending) SetTimer(hidden, LV_TIMER_SEND, SendAfter, nullptr);
  }
};

}  // namespace

const BrwsIdentity DriverIdentity = {0x220, "Quillon Explorer (local)", 0x22900};

TBrowse* NewBrowse(const BrowserInitRecord& init) { return new TQuillon(init); }
