// The documentation link: each channel window's browser, reached through
// the browser library (bound by ordinal, ncbind.h). The frame's object
// makes one link per channel and answers the frame's questions from them.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "automationframe.h"
#include "doclink.h"
#include "doctext.h"
#include "pxdlg.h"

class TViewWin;

// The look-up waiting for timer 48: the record the library's request is
// filled from.
#pragma pack(push, 4)
struct TPendingLookUp {
  char text[2048];
  char text2[2048];
  int category;
};
#pragma pack(pop)
static_assert(sizeof(TPendingLookUp) == 4100, "pending look-up record is 4100 bytes");

class TChannelDocLink : public TDocLink {
 public:
  enum { NotStarted = 0, Started = 1, LinkReady = 2 };
  enum { LookUpTimer = 48, LookUpDelay = 800 };

  explicit TChannelDocLink(int number) : number(number) {}
  ~TChannelDocLink() override;
  void SetWindow(TIOWin* window) override { win = window; }

  void Start() override;
  void ShutDown() override;
  int BrowserError(char* text, int size) override;
  void ShowError(unsigned parameter) override { ReportDocBrowserError((int)parameter); }
  void Activate() override { ActivateDocBrowser(1); }
  void ReloadBrowserInfo() override { GetDocBrowserInfo(); }
  void LookUp() override;
  int RequestDocument(const char* text, unsigned value1, unsigned value2, int category) override;
  // An automation or DDE client's look-up: a book of its own (null for the
  // channel's), the keyword and fault-code text; 0 or the library's code.
  int FindDocument(const char* book, const char* keyword, const char* faultText, int category);
  int FetchDocument(const char* text, char* buffer, int size) override;
  int FetchFile(const char* name, const char* path) override;
  int Ready() override { return state == LinkReady; }
  int RequestOutputKeyword(TDocument* output) override;
  int ErrorReplyLine(const char* line, int faultCode) override;

  int State() const { return state; }
  int ActivateDocBrowser(int flag);
  void GetDocBrowserInfo();
  void ReportDocBrowserError(int code);
  // 1 when an "@" line or a ready link can look the text up.
  int CanLookUpDocument(const char* text);
  // An "@" line: the script plug-in's help, or the program's.
  void HandleDocAtCommand(const char* line);
  HICON Icon() const { return icon; }
  const std::string& Name() const { return name; }
  DWORD Flags() const { return flags; }
  const TPendingLookUp* Pending() const { return pending; }
  TIOWin* Window() const { return win; }
  int Number() const { return number; }
  // The library's notifications (the start record's callback).
  DWORD Notify(DWORD type, DWORD value, DWORD text);

 private:
  int Request(const char* text, unsigned value1, unsigned value2, int category);
  void SetPending(const std::string& text, const std::string& text2, int category);
  void FreePending();
  void RefreshModels();

  int number;
  TIOWin* win = nullptr;
  int state = NotStarted;
  int noBrowser = 0;
  // BLShutDown once per start; its result kept.
  int shutDownCalled = 0;
  int shutDownMarker = 0;
  void* channel = nullptr;
  HICON icon = nullptr;
  std::string name;
  DWORD flags = 0;
  TPendingLookUp* pending = nullptr;
  // The channel window's word for the library's use.
  DWORD libraryWord = 0;
};

// The document-type dialog: a keyword of the lines shown and the kind of
// document wanted.
class TBModDlg : public TModalDlg {
 public:
  enum { IdKeywords = 666, IdTypes = 667, IdOk = 668, HelpContext = 4035 };
  TBModDlg(TWin* parent, const std::vector<TDocListItem>& items, DWORD browserFlags)
      : TModalDlg("BMODDLG", parent), items(items), browserFlags(browserFlags) {}
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  // What OK took.
  std::string keyword;
  int category = DocAny;
  // The printout type chosen last (6, 8 or 11; 0 none), which printout
  // keywords start with the next time.
  static int lastType;

 private:
  void ShowCategoryOf(int index);
  std::vector<TDocListItem> items;
  DWORD browserFlags;
};

// The look-ups of automation and DDE clients, through the channel's link.
class TClientDocuments : public TDocumentRequests {
 public:
  int FindDocument(int channel, const char* book, const char* keyword, const char* faultText, int category) override;
};

// The frame's documentation: a link per channel, the frame's browser
// command and the views' documentation command.
class TDocumentation : public TDocLink {
 public:
  TDocumentation();
  ~TDocumentation() override;

  TDocLink* NewChannelLink(int number) override;
  int ActivateBrowser() override;
  int AtCaret() override;
  HICON BrowserIcon(int channel) override;
  std::string BrowserName(int channel) override;
  int CanShowDocuments() override;

  // The live link of a channel number, null when none.
  static TChannelDocLink* LinkOf(int number);
  // The active channel's link.
  static TChannelDocLink* ActiveLink();
  // Ctrl+F1 in a view: the text at the caret or the block looked up.
  static int ShowDocumentation(TViewWin* view, const char* text);
  // The document-type dialog over the view's visible lines; the chosen
  // keyword is looked up.
  static int ChooseDocument(TViewWin* view);
};
