// The documentation link through the browser library.
#include "docbrowser.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "cfwin.h"
#include "chancmds.h"
#include "docwin.h"
#include "edithooks.h"
#include "iowin.h"
#include "linekinds.h"
#include "msgdlg.h"
#include "ncbind.h"
#include "plugins.h"
#include "pxapp.h"
#include "pxhelp.h"
#include "tabline.h"
#include "viewwin.h"

namespace {

// Holds each link made by NewChannelLink until that link's destructor takes it out. The list does
// not own the links, and one may be in it without a window, so the searches below test Window()
// first.
std::vector<TChannelDocLink*>& Links() {
  static std::vector<TChannelDocLink*> links;
  return links;
}

// Windows 2000 and older raise the browser at start.
bool OldWindows() {
  // The first member must hold the structure's size, or GetVersionExA fails. A failed query counts
  // as a newer system. Version 5.0 gives true, 5.1 gives false.
  OSVERSIONINFOA version = {sizeof version};
  if (!GetVersionExA(&version)) return false;
  return version.dwMajorVersion < 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion == 0);
}

// Routes a library notification to its channel. The owner value is compared with the window handle
// cut to 32 bits, the same cast that Start used when it filled the record. With no matching window
// the answer is 0, as for an unknown type in Notify.
DWORD WINAPI OwnerCallback(void*, DWORD ownerValue, DWORD type, DWORD value, DWORD text) {
  for (TChannelDocLink* link : Links())
    if (link->Window() && (DWORD)(DWORD_PTR)link->Window()->Handle() == ownerValue) return link->Notify(type, value, text);
  return 0;
}

// The target's capability bits for manual-page references: its prompt
// marks them, and one character stands between the mark and the name.
enum : unsigned { TargetMarksManualPages = 0x1000000, TargetManualPageGap = 0x2000000 };

// A channel's output pane as the look-ups read it.
class TOutputLines : public TDocLines {
 public:
  // Borrows both pointers, so it must not outlive the call that makes it. Either may be null:
  // without a document there are no lines, and without a window no line is a prompt, fault or
  // header.
  TOutputLines(TIOWin* win, TDocument* document) : win(win), document(document) {}
  int Count() const override { return document ? document->GetLineCount() : 0; }
  std::string Line(int index) const override {
    const char* text = document ? document->GetLinePtr(index) : nullptr;
    return text ? text : "";
  }
  bool IsPrompt(const std::string& text) const override {
    return win && win->Engine().receive.IsPromptLine(text.c_str(), nullptr);
  }
  int FaultCode(const std::string& text) const override {
    int code = 0;
    if (win) win->Link().FaultCode(text.c_str(), &code);
    return code;
  }
  int LineKind(const std::string& text) const override {
    switch (win ? win->Link().ClassifyLine(text.c_str()) : LineOther) {
      case LineHeader: return KindHeader;
      case LineAlarm: return KindAlarm;
      case LineCeasing: return KindCeasing;
    }
    return KindOther;
  }
  bool StartsWithReplyWord(const std::string& text) const override {
    return win && win->Engine().receive.MatchWordList(text.c_str(), TRG_LIST_EXECUTED) != nullptr;
  }
  // The gap bit counts only together with the mark bit: both set give ManPagesMarkedSkipOne, the
  // gap bit alone gives ManPagesNone.
  int ManualPageMarks() const override {
    const unsigned caps = win ? win->Link().DriverCaps() : 0;
    if (!(caps & TargetMarksManualPages)) return ManPagesNone;
    return caps & TargetManualPageGap ? ManPagesMarkedSkipOne : ManPagesMarked;
  }

 private:
  TIOWin* win;
  TDocument* document;
};

const char* Named(const std::string& name) { return name.empty() ? "<unknown>" : name.c_str(); }

// A request's further values are texts for the library; a plug-in may give
// a column or a count there, which no driver may read as a text: the lowest
// 64 KB of a process hold no data.
const char* AsText(unsigned value) { return value < 0x10000 ? nullptr : (const char*)(DWORD_PTR)value; }

// Cuts the text to size - 1 bytes and ends it with a null: 40 bytes into a field of 32 keep the
// first 31. The size must be at least 1, since size - 1 would wrap round at 0.
void Copy(char* to, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  memcpy(to, text.data(), n);
  to[n] = 0;
}

}  // namespace

// ------------------------------------------------------ a channel's link

TChannelDocLink::~TChannelDocLink() {
  // The window is going: only the library's context is ended.
  if (state != NotStarted && !shutDownCalled && Nc.BLShutDown) Nc.BLShutDown(channel);
  FreePending();
  auto& links = Links();
  // Without this, OwnerCallback and LinkOf would meet a dead pointer at their next search.
  links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

// Opens the library's context for the channel. The state goes from NotStarted to Started here and
// to LinkReady in GetDocBrowserInfo; requests, fetches and activation need LinkReady.
void TChannelDocLink::Start() {
  icon = nullptr;
  name.clear();
  flags = 0;
  if (!win || !Nc.LoadBrowser() || !Nc.BLStartUp) {
    noBrowser = 1;
    return;
  }
  ChannelDdeSettings& options = win->Records().dde;
  BrowserStartupRecord record = {};
  record.size = sizeof record;
  record.ownerValue = (DWORD)(DWORD_PTR)win->Handle();
  record.callback = OwnerCallback;
  record.ownerWord = (DWORD)number;
  record.owner = win->Host().FrameWindow();
  record.driverOptions = 5;
  // The library gets the addresses of the channel's own setting words, not their values.
  // ErrorReplyLine tests this same word before it plans a look-up.
  record.faultLookup = (DWORD*)&options.reserved0;
  record.startImmediately = (DWORD*)&options.reserved12;
  record.hyperlinks = (DWORD*)&options.fastMachine;
  record.commandSensing = &libraryWord;
  DWORD version = 0;
  if (!Nc.BLStartUp(win->NcChannel(), &record, &version)) {
    noBrowser = 1;
    return;
  }
  channel = win->NcChannel();
  // Must be set before GetDocBrowserInfo, which returns at once in NotStarted. Clearing
  // shutDownCalled below lets ShutDown or the destructor end this new context after an earlier one
  // was ended.
  state = Started;
  noBrowser = 0;
  shutDownCalled = 0;
  GetDocBrowserInfo();
  // When the browser information could not be read, the state is still Started and this call does
  // nothing; its result is not needed here.
  if (options.reserved12 || OldWindows()) ActivateDocBrowser(1);
  // The flags are also 0 when no information came, so the model is reloaded then too. Flags of
  // 0x2100 reload it, flags of 0x100 do not.
  if (!flags || (flags & 0x2000)) win->ReloadCommandModel();
}

// Asks the library about the browser and, on success, makes the link ready. It may fail without
// harm: the state then stays as it was, and the command states are refreshed either way.
void TChannelDocLink::GetDocBrowserInfo() {
  if (state == NotStarted || !Nc.BLGetInfo) return;
  BrowserInfoSummary info = {};
  info.size = sizeof info;
  if (Nc.BLGetInfo(channel, &info)) {
    state = LinkReady;
    icon = info.icon;
    name = info.name ? info.name : "";
    flags = info.flags;
  } else if (!Nc.BLGetLastError || Nc.BLGetLastError(channel) != 7) {
    // Error 7 leaves noBrowser as it is; another code, or no way to read the code, marks the
    // browser as missing.
    noBrowser = 1;
  }
  if (win) win->Host().RefreshCommandStates();
}

// Ends the link in a fixed order: the waiting look-up first, even when nothing was started, then
// the command model, then the library's context. A second call stops at the state test.
void TChannelDocLink::ShutDown() {
  if (win && win->Handle()) KillTimer(win->Handle(), LookUpTimer);
  FreePending();
  if (state == NotStarted) return;
  if (win) {
    // The catalogues stay locked from before the command model is freed until the state, name and
    // flags are reset, so the syntax check does not work on a model that is going away.
    win->Host().SyntaxCheck().LockCatalogues();
    win->FreeCommandModel();
  }
  if (!shutDownCalled && Nc.BLShutDown) {
    // Set before the call, so that coming here again while the library shuts down does not end the
    // context twice. The destructor tests the same flag.
    shutDownCalled = 1;
    shutDownMarker = Nc.BLShutDown(channel);
  }
  state = NotStarted;
  icon = nullptr;
  name.clear();
  flags = 0;
  if (win) {
    win->Host().SyntaxCheck().UnlockCatalogues();
    win->Host().RefreshCommandStates();
  }
}

// Gives 0 on success, otherwise the library's error code, or 1 when the link is not ready or no
// code can be read. ActivateBrowser relies on that 1.
int TChannelDocLink::ActivateDocBrowser(int flag) {
  if (state != LinkReady || !Nc.BLActivate) return 1;
  if (Nc.BLActivate(channel, flag)) return 0;
  return Nc.BLGetLastError ? (int)Nc.BLGetLastError(channel) : 1;
}

// A line that starts with '@' after blanks is answered by HandleDocAtCommand without the browser,
// so it can be looked up in any state. Null counts as an empty text.
int TChannelDocLink::CanLookUpDocument(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '@' || state == LinkReady;
}

// Sends a request and returns 0 or an error code without showing it; 7 stands for a link that is
// not ready. The two values are addresses of texts carried as numbers, and AsText turns those
// below 0x10000 into null.
int TChannelDocLink::Request(const char* text, unsigned value1, unsigned value2, int category) {
  int result = 7;
  if (state == LinkReady && Nc.BLRequest) {
    BrowserRequestRecord record = {sizeof record, 0, nullptr, text, AsText(value1), AsText(value2), (DWORD)category};
    result = Nc.BLRequest(channel, &record, 0) ? 0 : (Nc.BLGetLastError ? (int)Nc.BLGetLastError(channel) : 1);
  }
  return result;
}

// The request made for the user: unlike LookUp it shows an error in the status line. It also drops
// a look-up still waiting from an error reply, and if that timer fires later, LookUp finds nothing
// to do.
int TChannelDocLink::RequestDocument(const char* text, unsigned value1, unsigned value2, int category) {
  int result = Request(text, value1, value2, category);
  FreePending();
  ReportDocBrowserError(result);
  return result;
}

// An empty book or fault text is passed as null, meaning not given. The keyword must not be null.
// A look-up that is waiting is left alone, unlike in RequestDocument.
int TChannelDocLink::FindDocument(const char* book, const char* keyword, const char* faultText, int category) {
  int result = 7;
  if (state == LinkReady && Nc.BLRequest && keyword) {
    BrowserRequestRecord record = {sizeof record, 0, book && *book ? book : nullptr, keyword,
                                   faultText && *faultText ? faultText : nullptr, nullptr, (DWORD)category};
    result = Nc.BLRequest(channel, &record, 0) ? 0 : (Nc.BLGetLastError ? (int)Nc.BLGetLastError(channel) : 1);
  }
  ReportDocBrowserError(result);
  return result;
}

// Turns the error code round into 1 for success. A channel of 0 or less means the active channel,
// by the rule in LinkOf.
int TClientDocuments::FindDocument(int channel, const char* book, const char* keyword, const char* faultText,
                                   int category) {
  TChannelDocLink* link = TDocumentation::LinkOf(channel);
  return link && link->FindDocument(book, keyword, faultText, category) == 0;
}

int TChannelDocLink::FetchDocument(const char* text, char* buffer, int size) {
  if (state != LinkReady || !text || !buffer || !Nc.BLFetch) return 0;
  BrowserFetchRecord record = {sizeof record, 0, nullptr, text, buffer};
  return Nc.BLFetch(channel, &record, (DWORD)size);
}

int TChannelDocLink::FetchFile(const char* file, const char* path) {
  // The path is the buffer for the result despite its const, so the caller must pass writable
  // memory of MAX_PATH bytes.
  return FetchDocument(file, (char*)path, MAX_PATH) ? 1 : 0;
}

int TChannelDocLink::BrowserError(char* text, int size) {
  if (state == NotStarted || !Nc.BLGetLastError || !text || size <= 0) return 0;
  DWORD code = Nc.BLGetLastError(channel);
  if (!code) return 0;
  // Leaves an empty text when the library has no BLFormatError; the result is still 1, because
  // there is an error.
  text[0] = 0;
  if (Nc.BLFormatError) Nc.BLFormatError(code, text, size, nullptr);
  return 1;
}

// Shows the message for a known code; 0 and codes without a row show nothing. Code 2 with no
// browser name gives "<unknown> has not found any documents with specified text."
void TChannelDocLink::ReportDocBrowserError(int code) {
  static const struct {
    int code;
    const char* text;
  } prompts[] = {{2, "%s has not found any documents with specified text."},
                 {3, "%s is busy."},
                 {4, "%s cannot be started or located."},
                 {7, "No documentation browser loaded."},
                 {10, "The name of the book is invalid."},
                 {12, "%s not yet ready -please retry."}};
  for (const auto& row : prompts) {
    if (row.code != code) continue;
    char text[300];
    snprintf(text, sizeof text, row.text, Named(name));
    if (win) win->Host().TimedStatus(text, 5000);
    return;
  }
}

void TChannelDocLink::SetPending(const std::string& text, const std::string& text2, int category) {
  // One record is kept for the link and reused, so at most one look-up waits at a time.
  if (!pending) pending = new TPendingLookUp;
  // What the exchange sent is cut to the record's fields.
  Copy(pending->text, sizeof pending->text, text);
  Copy(pending->text2, sizeof pending->text2, text2);
  pending->category = category;
}

void TChannelDocLink::FreePending() {
  delete pending;
  pending = nullptr;
}

// Runs the waiting look-up. A window timer repeats until it is killed, so it is stopped first.
void TChannelDocLink::LookUp() {
  if (win && win->Handle()) KillTimer(win->Handle(), LookUpTimer);
  if (!pending) return;
  // The request works on a copy, so the texts given to the library stay valid even if the waiting
  // record is replaced or freed during the call.
  TPendingLookUp look = *pending;
  // The program's own request: its result is not shown.
  Request(look.text, (unsigned)(DWORD_PTR)(look.text2[0] ? look.text2 : nullptr), 0, look.category);
  FreePending();
}

// Announces the fault code and plans a look-up for the error reply. The answer is 0 only when a
// running transmission that does not pause on errors holds the look-up back; in the other cases it
// is 1, with or without a look-up.
int TChannelDocLink::ErrorReplyLine(const char* line, int faultCode) {
  (void)line;
  if (!win) return 1;
  // Code 17 gives "FAULT CODE 17". With code 0 the text stays empty, and LookUp then passes null
  // in its place.
  char fault[32] = "";
  if (faultCode) {
    snprintf(fault, sizeof fault, "FAULT CODE %d", faultCode);
    // Comes before the readiness test, so the fault code is announced even when there is no
    // browser.
    win->Host().Messages().FaultCodeFound(fault);
  }
  if (state != LinkReady || !win->Records().dde.reserved0) return 1;
  // A transmission that goes on past its errors would have the browser
  // come up between the lines it sends: only one that pauses on an error
  // lets the look-up through.
  if (win->TransmissionState() && !win->traffic.pauseError) return 0;
  TDocKeyword found;
  TOutputLines lines(win, win->OutputPane() ? win->OutputPane()->GetDocument() : nullptr);
  if (!ExtractPrintoutKeyword(lines, found, false)) return 1;
  // A later error reply replaces the one waiting.
  SetPending(found.keyword, fault, found.category);
  // Setting a timer with the same id starts its delay again. A burst of error replies therefore
  // leads to one look-up, for the last reply, LookUpDelay after it.
  if (win->Handle()) SetTimer(win->Handle(), LookUpTimer, LookUpDelay, nullptr);
  return 1;
}

// Looks up the keyword of a printout in the output pane. Gives 2 after a beep when there is no
// keyword, otherwise the result of RequestDocument. The keyword and fault texts are passed as
// addresses, so they must live until that call returns.
int TChannelDocLink::RequestOutputKeyword(TDocument* output) {
  TDocKeyword found;
  TOutputLines lines(win, output);
  if (!ExtractPrintoutKeyword(lines, found, true)) {
    MessageBeep(0);
    return 2;
  }
  return RequestDocument(found.keyword.c_str(),
                         (unsigned)(DWORD_PTR)(found.faultCode.empty() ? nullptr : found.faultCode.c_str()), 0,
                         found.category);
}

void TChannelDocLink::HandleDocAtCommand(const char* line) {
  if (!win) return;
  // Script help has the first chance at the line; the help file is opened only when it declines.
  if (ScriptHelp(win, line)) return;
  TApp* app = TApp::GetApp();
  const char* file = app && app->GetHelpFile() ? app->GetHelpFile() : "tellarc.hlp";
  PxHelp(win->Host().FrameWindow(), file, HELP_CONTEXT, (ULONG_PTR)AtCommandHelpContext(line));
}

// Brings the command model up to date, then checks the open texts again. The order matters: a
// check made before the reload would use the old model.
void TChannelDocLink::RefreshModels() {
  if (!win) return;
  if (flags & 0x2000) {
    win->Host().SyntaxCheck().LockCatalogues();
    win->FreeCommandModel();
    win->Host().SyntaxCheck().UnlockCatalogues();
    win->ReloadCommandModel();
  }
  if (TViewWin* input = win->InputPane()) input->RecheckDocument();
  // The command-file windows of this channel check theirs again too.
  HWND client = win->Handle() ? GetParent(win->Handle()) : nullptr;
  // Command-file windows are found through the parent of the channel window, and those of other
  // channels are passed over.
  for (TCFWin* cmd = NextCmdWin(client, nullptr); cmd; cmd = NextCmdWin(client, cmd))
    if (cmd->ChannelNumber() == number) cmd->RecheckSyntax();
}

// Handles what the library reports: 1 for a type dealt with, 0 for an unknown one. Types that need
// the window still answer 1 when it is gone.
DWORD TChannelDocLink::Notify(DWORD type, DWORD value, DWORD text) {
  switch (type) {
    case 1:
    case 5:
      RefreshModels();
      return 1;
    case 2:
      // Posted, not sent, so the command runs after the library's callback has returned. The value
      // travels in the high word, so its low 16 bits arrive.
      if (win && win->Handle()) PostMessageA(win->Handle(), WM_COMMAND, MAKEWPARAM(CmChanBrowserError, value), 0);
      return 1;
    case 3:
      if (win) {
        if (HWND frame = win->Host().FrameWindow()) SetForegroundWindow(frame);
        // The text is an address and the value its length in bytes, so the text is first copied
        // into a string that ends with a null.
        if (text) win->PasteToInput(std::string((const char*)(DWORD_PTR)text, value).c_str());
      }
      return 1;
  }
  return 0;
}

// ------------------------------------------------------ the frame's

TDocumentation::TDocumentation() {
  // The list of links outlives the frame's object.
  Links();
  // The hooks are plain functions without captures: they reach the links through the static list,
  // not through this object. The destructor clears all four.
  TEditHooks::hooks[TEditHooks::Documentation] = [](TViewWin* view, int, int) {
    return ShowDocumentation(view, nullptr);
  };
  TEditHooks::hooks[TEditHooks::LookUpReady] = [](TViewWin*, int channel, int) {
    // The test for a positive number is needed because LinkOf would answer 0 with the active
    // channel's link.
    TChannelDocLink* link = channel > 0 ? LinkOf(channel) : nullptr;
    return link && link->Ready() ? 1 : 0;
  };
  TEditHooks::docLinkAt = [](TViewWin* view, const char* text, int line, int* first, int* last) {
    TMdiWin* owner = view ? view->GetOwner() : nullptr;
    TChannelDocLink* link = owner && owner->ChannelNumber() > 0 ? LinkOf(owner->ChannelNumber()) : nullptr;
    // The channel's fifth documentation word allows hot spots under the mouse.
    if (!link || !link->Ready() || !text || !link->Window()->Records().dde.fastMachine) return 0;
    TOutputLines lines(link->Window(), view->GetDocument());
    int start = 0, end = 0;
    const int kind = ClassifyDocText(lines, text, line, false, start, end);
    if (!kind) return 0;
    if (first) *first = start;
    // ClassifyDocText gives an end one past the last character, while the hook gives the last
    // character itself: start 4 and end 9 become 4 and 8.
    if (last) *last = end - 1;
    return kind;
  };
  TEditHooks::docOpen = [](TViewWin*, const char* text, int kind) {
    TChannelDocLink* active = ActiveLink();
    if (!active || !text) return 0;
    // The request goes to the active channel's link, whichever view was clicked. The hook answers
    // 1 even if the request fails, as RequestDocument has then shown the error.
    active->RequestDocument(text, 0, 0, DocKindCategory(kind));
    return 1;
  };
}

TDocumentation::~TDocumentation() {
  TEditHooks::hooks[TEditHooks::Documentation] = nullptr;
  TEditHooks::hooks[TEditHooks::LookUpReady] = nullptr;
  TEditHooks::docLinkAt = nullptr;
  TEditHooks::docOpen = nullptr;
}

TDocLink* TDocumentation::NewChannelLink(int number) {
  TChannelDocLink* link = new TChannelDocLink(number);
  Links().push_back(link);
  return link;
}

// Finds a channel's link; 0 or a negative number means the active channel. Links without a window
// are skipped, so a caller may use Window() on a result that is not null.
TChannelDocLink* TDocumentation::LinkOf(int number) {
  if (number <= 0) return ActiveLink();
  for (TChannelDocLink* link : Links())
    if (link->Number() == number && link->Window()) return link;
  return nullptr;
}

TChannelDocLink* TDocumentation::ActiveLink() {
  for (TChannelDocLink* link : Links())
    if (link->Window() && link->Window()->Host().IsActiveChannel()) return link;
  return nullptr;
}

// Brings the browser up and explains a failure in a dialog. The dialog needs a visible frame;
// without an active link there is none, and 7 is returned silently.
int TDocumentation::ActivateBrowser() {
  TChannelDocLink* link = ActiveLink();
  int result = link ? link->ActivateDocBrowser(0) : 7;
  if (link && link->Ready() && result == 0) return 0;
  // A link that is not ready answers 1 without asking the library. Making it 7 gives the message
  // about a browser that is not defined instead of the one about an unknown reason.
  if (result == 1 && link && !link->Ready()) result = 7;
  HWND frame = link ? link->Window()->Host().FrameWindow() : nullptr;
  if (!frame || !IsWindowVisible(frame)) return result;
  const char* browser = link ? Named(link->Name()) : "<unknown>";
  char text[400];
  switch (result) {
    case 4:
      snprintf(text, sizeof text,
               "Could not start %s.\n\nIt may be that the browser setup is incorrect (Browser page in Channel "
               "Properties). Otherwise, Tellarc cannot find the browser program.",
               browser);
      break;
    case 7:
      snprintf(text, sizeof text,
               "Could not start browser.\n\nA documentation browser is not defined (see Browser page in Channel "
               "Properties).");
      break;
    case 10:
      snprintf(text, sizeof text,
               "Cannot start %s. The name of the book is invalid.\n\nChange the name of the book in the Browser "
               "page of the Channel Properties",
               browser);
      break;
    default:
      snprintf(text, sizeof text, "Cannot not start or activate %s. The reason is unknown.", browser);
  }
  // The text goes through "%s" so that a percent sign in the browser's name is not read as a
  // format.
  ShowMsgDlg("COMMERRDLG", frame, 4034, "Tellarc - Browser", 1, "%s", text);
  return result;
}

int TDocumentation::AtCaret() { return 1; }

HICON TDocumentation::BrowserIcon(int channel) {
  TChannelDocLink* link = LinkOf(channel);
  return link && link->Ready() ? link->Icon() : nullptr;
}

std::string TDocumentation::BrowserName(int channel) {
  TChannelDocLink* link = LinkOf(channel);
  return link && link->Ready() ? link->Name() : std::string();
}

int TDocumentation::CanShowDocuments() {
  for (TChannelDocLink* link : Links())
    if (link->Window() && link->Ready()) return 1;
  return 0;
}

// Finds what to look up, in the order block, given text, caret line. An '@' line goes to the help,
// then a recognised reference to the browser, then the first word. Gives 1 when the request was
// handled, 0 when there was nothing to do or no active channel.
int TDocumentation::ShowDocumentation(TViewWin* view, const char* given) {
  if (!view || !view->GetDocument()) return 0;
  TDocument* document = view->GetDocument();
  TMdiWin* owner = view->GetOwner();
  TChannelDocLink* own = owner ? LinkOf(owner->ChannelNumber()) : nullptr;
  TChannelDocLink* active = ActiveLink();
  const bool block = view->BlockActive() != 0;
  // Block and caret columns are display columns: the line is read with its
  // tabs expanded.
  std::string text;
  int caretColumn = view->CaretColumn();
  TTabLine tab;
  if (block) {
    POINT first, last;
    view->GetBlockRange(&first, &last);
    tab.Load(document, first.y);
    std::string whole = tab.Expanded();
    // The block may start beyond the end of the line, and substr throws for a start past the text.
    size_t from = std::min((size_t)first.x, whole.size());
    // A block on one line from column 4 to 9 takes five characters. A block over several lines
    // gives the rest of its first line only.
    size_t count = first.y == last.y && last.x > first.x ? (size_t)(last.x - first.x) : std::string::npos;
    text = whole.substr(from, count);
  } else if (given) {
    text = given;
  } else {
    tab.Load(document, view->CaretLine());
    text = tab.Expanded();
  }
  // A blank line without a block offers the keywords on view. A blank block does not come here and
  // goes on to the steps below.
  if (!block && text.find_first_not_of(" \t") == std::string::npos) return ChooseDocument(view);
  size_t lead = text.find_first_not_of(" \t");
  if (lead != std::string::npos && text[lead] == '@') {
    TChannelDocLink* link = own ? own : active;
    if (link) link->HandleDocAtCommand(text.c_str() + lead);
    return 1;
  }
  // Tested after the '@' case, because that help can also be reached through the view's own
  // channel.
  if (!active) return 0;
  int start = 0, end = 0;
  const int line = block ? std::min(view->AnchorLine(), view->EndLine()) : view->CaretLine();
  // The view's own channel, when it has one, decides how lines are read, though the request goes
  // to the active channel's browser.
  TOutputLines lines(own ? own->Window() : active->Window(), document);
  if (int kind = ClassifyDocText(lines, text, line, false, start, end)) {
    active->RequestDocument(text.substr(start, end - start).c_str(), 0, 0, DocKindCategory(kind));
    return 1;
  }
  TDocTextRequest request;
  if (!FirstWordRequest(text.c_str(), block, caretColumn, false, request)) {
    MessageBeep(0);
    return 0;
  }
  // The parameter travels as the second value; the first is where ErrorReplyLine and
  // RequestOutputKeyword have their fault text. The request object must live through the call,
  // since only the address is passed.
  active->RequestDocument(request.text.c_str(), 0,
                          (unsigned)(DWORD_PTR)(request.hasParameter ? request.parameter.c_str() : nullptr),
                          request.category);
  return 1;
}

// Lets the user pick from the keywords in the visible lines. Gives 0 when the link is not ready,
// the dialog is cancelled or no keyword was chosen.
int TDocumentation::ChooseDocument(TViewWin* view) {
  TChannelDocLink* active = ActiveLink();
  if (!view || !view->GetDocument() || !active || !active->Ready()) return 0;
  TOutputLines lines(active->Window(), view->GetDocument());
  std::vector<TDocListItem> items;
  int top = view->TopLine();
  // A view not laid out yet shows every line.
  int last = view->LinesPerPage() > 0 ? top + view->LinesPerPage() - 1 : lines.Count() - 1;
  BuildDocKeywordList(lines, top, last, items);
  TBModDlg dialog(view, items, active->Flags());
  TApp* app = TApp::GetApp();
  int savedHelp = app ? app->GetHelpId() : 0;
  if (app) app->SetHelpId(TBModDlg::HelpContext);
  int answer = dialog.Create();
  // The earlier help context is put back before the answer is tested, so a cancelled dialog
  // restores it too.
  if (app) app->SetHelpId(savedHelp);
  if (answer != IDOK || dialog.keyword.empty()) return 0;
  // Category 0 is replaced by DocChosenAny before it goes to the browser.
  active->RequestDocument(dialog.keyword.c_str(), 0, 0, dialog.category ? dialog.category : DocChosenAny);
  return 1;
}

// ------------------------------------------------------ the dialog

namespace {

const struct {
  const char* name;
  int category;
} kDocTypes[] = {{"Any document type", DocAny},
                 {"Command Descriptions", DocCommands},
                 {"Printout Descriptions", DocPrintouts},
                 {"Operational Instructions", DocInstructions},
                 {"Manual Pages", DocManualPages},
                 {"Job Procedures", DocJobProcedures}};

}  // namespace

// Shared by all these dialogs for the life of the program; 0 means that no type has been
// remembered.
int TBModDlg::lastType = 0;

int TBModDlg::InitDlg(int focusId) {
  int focus = TModalDlg::InitDlg(focusId);
  // Job procedures are listed only when the browser has flag 0x200. A type remembered from another
  // channel's browser may not be offered here, so it falls back to instructions.
  if (lastType == DocJobProcedures && !(browserFlags & 0x200)) lastType = DocInstructions;
  // Printouts and instructions both take the remembered type: after instructions were chosen last,
  // a printout keyword is offered as an instruction. Other categories keep their own.
  if (lastType)
    for (TDocListItem& item : items)
      if (item.category == DocPrintouts || item.category == DocInstructions) item.category = lastType;
  for (const TDocListItem& item : items) {
    LRESULT at = SendDlgItemMsg(IdKeywords, LB_ADDSTRING, 0, (LPARAM)item.keyword.c_str());
    // Stores the keyword's index in items with its row, so Command finds the right entry even if
    // the list box puts the rows in another order.
    SendDlgItemMsg(IdKeywords, LB_SETITEMDATA, (WPARAM)at, (LPARAM)(&item - items.data()));
  }
  for (const auto& type : kDocTypes) {
    if (type.category == DocJobProcedures && !(browserFlags & 0x200)) continue;
    LRESULT at = SendDlgItemMsg(IdTypes, CB_ADDSTRING, 0, (LPARAM)type.name);
    SendDlgItemMsg(IdTypes, CB_SETITEMDATA, (WPARAM)at, (LPARAM)type.category);
  }
  EnableDlgItem(IdTypes, (browserFlags & 0x100) != 0);
  if (items.empty()) {
    SendDlgItemMsg(IdKeywords, LB_ADDSTRING, 0, (LPARAM) "<no keyword available>");
    EnableDlgItem(IdKeywords, 0);
    EnableDlgItem(IdOk, 0);
    SendDlgItemMsg(IdTypes, CB_SETCURSEL, 0);
    return focus;
  }
  SendDlgItemMsg(IdKeywords, LB_SETCURSEL, 0);
  ShowCategoryOf(0);
  return focus;
}

void TBModDlg::ShowCategoryOf(int index) {
  // Command passes -1 when no keyword is selected, and the type shown then stays as it is.
  if (index < 0 || index >= (int)items.size()) return;
  int category = items[index].category;
  int count = (int)SendDlgItemMsg(IdTypes, CB_GETCOUNT);
  for (int i = 0; i < count; ++i)
    if ((int)SendDlgItemMsg(IdTypes, CB_GETITEMDATA, (WPARAM)i) == category) SendDlgItemMsg(IdTypes, CB_SETCURSEL, (WPARAM)i);
}

int TBModDlg::Command(int id, unsigned notifyCode) {
  int selected = (int)SendDlgItemMsg(IdKeywords, LB_GETCURSEL);
  int item = selected >= 0 && !items.empty() ? (int)SendDlgItemMsg(IdKeywords, LB_GETITEMDATA, (WPARAM)selected) : -1;
  if (id == IdKeywords && notifyCode == LBN_SELCHANGE) {
    ShowCategoryOf(item);
    return 1;
  }
  if (id == IdTypes && notifyCode == CBN_SELCHANGE) {
    int type = (int)SendDlgItemMsg(IdTypes, CB_GETCURSEL);
    // The choice is kept with the keyword, so it is shown again when the user moves to another
    // keyword and back.
    if (item >= 0 && type >= 0) items[item].category = (int)SendDlgItemMsg(IdTypes, CB_GETITEMDATA, (WPARAM)type);
    return 1;
  }
  // A double click on a keyword counts as OK. With the OK button disabled, as in an empty list,
  // the command goes on to the base class.
  if ((id == IdOk || id == IDOK || (id == IdKeywords && notifyCode == LBN_DBLCLK)) && DlgItemEnabled(IdOk)) {
    if (item < 0) return 1;
    keyword = items[item].keyword;
    category = items[item].category;
    // Only these three types are remembered for the next dialog; choosing another leaves the
    // earlier one in force.
    if (category == DocPrintouts || category == DocInstructions || category == DocJobProcedures) lastType = category;
    EndDlg(IDOK);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}
