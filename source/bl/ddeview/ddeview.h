// The DDE client that the document viewer drivers share: one conversation
// per module with the viewer's service on the topic "Browser", advise loops
// on its data items, and the driver objects (TBrowse) that send it
// commands. Each driver module names its viewer and overrides the few steps
// in which its viewer differs.
#pragma once

#include <windows.h>
#include <dde.h>
#include <ddeml.h>

#include <memory>
#include <string>

#include "brwsdriver.h"

// The data items of the conversation, by index.
enum {
  LV_INFORMATION = 0,
  LV_DATABASE = 1,
  LV_DOCUMENT = 2,
  LV_FIRSTFOUND = 3,
  LV_NEXTFOUND = 4,
  LV_TRANSFER = 5,
  LV_ITEM_COUNT = 6
};

// Timers on a driver's hidden window.
enum { LV_TIMER_OPEN = 512, LV_TIMER_SEND = 513, LV_TIMER_GIVE_UP = 514 };

// Request states.
enum { LV_IDLE = 0, LV_STARTING = 1, LV_SEARCHING = 2 };

// What names a viewer.
struct TViewerKind {
  const char* service;      // DDE service; the topic is "Browser"
  const char* windowClass;  // the viewer's main window
  const char* program;      // file name of the viewer program
  const char* appPathsKey;  // below HKEY_LOCAL_MACHINE
  const char* iniSection;   // WIN.INI section with "AppPaths"
  GUID bookProperty;        // the driver's current book, per channel
  const char* settingsKey;  // book key in the channel's browser settings
  bool transfer;            // an advise loop on "Transfer"
};

// What a driver's viewer could do, learnt from its "Information" text when
// the conversation opens; once set, a flag stays set.
struct TViewerAbilities {
  bool categoryNames = false;
  bool fileFetch = false;
  bool manualPages = false;  // category 14 has its own name
};

class TLVDDE {
 public:
  explicit TLVDDE(HWND hidden);
  virtual ~TLVDDE();
  // An advised item (its index) or a DDE event of the conversation.
  virtual HDDEDATA Event(int item, HDDEDATA data);
  static HDDEDATA CALLBACK DdeCallBack(UINT type, UINT format, HCONV conversation, HSZ first, HSZ second,
                                       HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

 protected:
  HWND hidden;
};

// A request kept while the viewer starts, with its own copies of the texts.
struct TPendingRequest {
  std::string book, word, faultCode, parameter;
  bool hasBook, hasFault;
  DWORD category;
};

class TBrowse : public TLVDDE, public TBrwsDriver {
 public:
  TBrowse(const TViewerKind& kind, const BrowserInitRecord& init);
  ~TBrowse() override;
  HDDEDATA Event(int item, HDDEDATA data) override;

  void Begin() { OpenConversation(); }
  int Config(int operation, void* buffer, unsigned size) override;
  int Request(const DriverRequestRecord& request) override;
  int Fetch(const DriverFetchRecord& fetch) override;
  int Message(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override;
  int CanClose() override { return state != LV_STARTING; }
  void Done() override;

  static HDDEDATA CALLBACK FetchCallBack(UINT type, UINT format, HCONV conversation, HSZ first, HSZ second,
                                         HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

 protected:
  // The viewer's own ways.
  virtual void ReadInformation(const char* text, TViewerAbilities& abilities) = 0;
  virtual const char* CategoryName(DWORD category) const = 0;
  virtual std::string Command(const char* book, const char* word, const char* faultCode, DWORD category) = 0;
  // The book of a request or fetch that names none (null: none).
  virtual const char* DefaultBook() const { return nullptr; }
  // Starts the viewer; a request is handed over or kept as the viewer
  // wants it. keep: the request may be kept for later.
  virtual int StartViewer(const TPendingRequest* request, bool keep) = 0;
  // After the conversation opened on the viewer's registration.
  virtual void Opened() {}

  // Shared steps.
  bool OpenConversation();
  bool Connected() const;
  bool ViewerWindow(HWND* window = nullptr) const;
  // The program's command text, quoted, and its folder when the viewer
  // runs from the library's folder; empty when there is none.
  std::string FindProgram(std::string* folder, bool besideLibrary) const;
  int RunProgram(const std::string& commandLine, const std::string& folder) const;
  int Send(const TPendingRequest& request, bool keep);
  void SendAsync(const std::string& command);
  void Notify(DWORD type, DWORD first, DWORD second) const;
  static const TViewerAbilities& Abilities();

  const TViewerKind& kind;
  HINSTANCE library;
  void* channel;
  void* context;
  BRWSGETPROP getProp;
  BRWSSETPROP setProp;
  BRWSNOTIFY notify;
  DWORD thread;
  DWORD fetchInstance = 0;  // only while fetching from another thread
  int state = LV_IDLE;
  char book[256] = "";
  std::unique_ptr<TPendingRequest> pending;
};

// Each driver module makes its objects and names itself.
TBrowse* NewBrowse(const BrowserInitRecord& init);

// The category names both viewers know (6 to 12); null for the others.
const char* CommonCategoryName(DWORD category);

