// The command-form host.
#include "formdeck.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "cmdmodels.h"
#include "cmdwin.h"
#include "docwin.h"
#include "edithooks.h"
#include "faultguard.h"
#include "grammardirs.h"
#include "install.h"
#include "iowin.h"
#include "messagesink.h"
#include "propaccess.h"
#include "pxprop.h"
#include "pxtrace.h"
#include "senselist.h"
#include "tabline.h"
#include "viewwin.h"

// Hosts a bridge library that shows a form for an MML command and takes the finished text back.
// LoadFormDeckDll installs the edit hook and starts the library; the hook leads to OpenFormDeck,
// which takes the command text, gets its grammar file, fills the request and hands it to
// ShowFormDeck. The callbacks at the end are plain functions, so they reach the host through the
// static pointer below, and the view or channel through the handles that travelled in the request.
// A fault while showing or closing forms ends in DropFormDeck, after which LoadFormDeckDll no
// longer loads the library.
TFormDeck* TFormDeck::current = nullptr;

namespace {

// {48B0D601-6A6D-11D3-B8A8-0008C7826433}: the forms' default values.
const GUID kFormDefaults = {0x48B0D601, 0x6A6D, 0x11D3, {0xB8, 0xA8, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
// A finished command longer than an editor line is refused.
const size_t kMaxCommand = TTabLine::MaxColumns;

void Log(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Cuts the message at 1023 characters. The finished text goes on through "%s", so a percent sign
// in a path is not read as a format again.
void Log(unsigned level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TPxTrace::instance().Log(level, "%s", text);
}
enum { LevelError = 0x8001, LevelWarning = 0x8003, LevelDetail = 0x8007 };

// Runs a call into the bridge; the exception code, 0 when it returned.
template <class Call>
DWORD Guard(Call call) {
  // The lambda captures nothing and so converts to a plain function pointer; the callable travels
  // as its address. Results come back through references the callable holds, so a variable keeps
  // its starting value when the call faults before assigning it.
  return CallWithFaultGuard([](void* c) { (*(Call*)c)(); }, &call);
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // On a path that does not fit, the call returns the buffer size, so that case counts as a
  // failure too.
  if (!length || length >= sizeof path) return std::string();
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = 0;
  return path;
}

bool FileThere(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The get and set callbacks both find a value by this CRC of its name; with another seed, values
// stored earlier would no longer be found.
unsigned DefaultIndex(const char* name) { return (unsigned)CalcCRC(name, (unsigned)strlen(name), 0xFFFFFFFFUL); }

}  // namespace

// ------------------------------------------------------------ commands and files

std::string GetMmlCommandAt(TViewWin* view, int line) {
  if (!view || !view->GetDocument()) return std::string();
  std::string text;
  // A line number of 0 or more passes over an active block. The block's text comes as a new array
  // that has to be released here.
  if (line < 0 && view->BlockActive()) {
    int length = 0;
    char* block = view->GetBlockText(&length);
    if (block) text.assign(block, (size_t)length);
    delete[] block;
  } else {
    TTabLine tab;
    tab.Load(view->GetDocument(), line < 0 ? view->CaretLine() : line);
    text = tab.Text();
  }
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  const char* p = text.c_str() + start;
  if (*p == '#' || *p == ':' || *p == '@') return std::string();
  if ((view->Flags() & TViewWin::VfBangComments) ? *p == '!' : (p[0] == '/' && p[1] == '*')) return std::string();
  const char* semicolon = strchr(p, ';');
  return semicolon ? std::string(p, (size_t)(semicolon - p)) : std::string(p);
}

int WriteGrammarFileList(const char* folder) {
  if (!folder || !folder[0]) return 0;
  std::string dir = folder;
  if (dir.back() != '\\') dir += '\\';
  const std::string list = dir + "filelist.xml";
  // An existing list is kept as it is, even when ".pcm" files were added after it was written.
  if (FileThere(list)) return 0;
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "*.pcm").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  if (names.empty()) return 0;
  std::string text = "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n";
  for (const std::string& name : names) text += "<file>" + name + "</file>\n";
  text += "</filelist>";
  // Written beside the list and put in place whole, so that no reader sees
  // half a list.
  const std::string part = list + ".new";
  FILE* file = fopen(part.c_str(), "wb");
  if (!file) return 0;
  bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered bytes may reach the disk as late as fclose, so its failure counts as a failed write.
  if (fclose(file) != 0) written = false;
  // Without the replace flag the move fails if a list has appeared in the meantime; that one stays
  // and the new part is deleted.
  if (!written || !MoveFileExA(part.c_str(), list.c_str(), 0)) {
    DeleteFileA(part.c_str());
    return 0;
  }
  return 1;
}

void InitTempDirectory() {
  ReadGrammarDirectories();
  WriteGrammarFileList(GetPcmDir());
}

// ------------------------------------------------------------ the library

TFormDeckLib::TFormDeckLib(const char* path) : TLib(path) {
  if (!hInstance) return;
  initCmForm2 = (Plain)GetProcAddress(hInstance, "initCmForm2");
  closeCmForm2 = (Plain)GetProcAddress(hInstance, "closeCmForm2");
  exitCmForm2 = (Plain)GetProcAddress(hInstance, "exitCmForm2");
  newCmForm2 = (NewForm)GetProcAddress(hInstance, "newCmForm2");
  // One missing entry point leaves the library unusable: LoadFormDeckDll then skips initCmForm2
  // and deletes the object.
  ready = initCmForm2 && closeCmForm2 && exitCmForm2 && newCmForm2;
  if (!ready) Log(LevelError, "Missing function(s) in command form DLL");
}

TFormDeck::TFormDeck(const char* where) : folder(where ? where : "") {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
}

TFormDeck::~TFormDeck() {
  UnloadFormDeckDll();
  // A host loaded later may have taken over the pointer; it must stay reachable for the callbacks.
  if (current == this) current = nullptr;
}

void TFormDeck::LoadFormDeckDll() {
  current = this;
  // The hook is set before the early returns below, so the command also answers with a prompt when
  // no bridge is loaded. It looks up the current host at each call instead of holding on to this
  // one.
  TEditHooks::hooks[TEditHooks::CommandForm] = [](TViewWin* view, int, int) {
    if (current) current->OpenFormDeck(view);
    return 1;
  };
  if (lib || dropped) return;
  if (IsFormDeckOff()) {
    Log(LevelWarning, "The command form has been disabled");
    return;
  }
  const std::string path = (folder.empty() ? ProgramFolder() : folder) + "formdeck.dll";
  if (!FileThere(path)) {
    Log(LevelWarning, "The command form DLL '%s' does not exist", path.c_str());
    return;
  }
  TFormDeckLib* loaded = new TFormDeckLib(path.c_str());
  // Taken now because the unload message below still needs it after the object is deleted.
  const unsigned long address = (unsigned long)(DWORD_PTR)loaded->Instance();
  if (!loaded->Instance()) {
    Log(LevelError, "Could not initialise command form DLL");
    delete loaded;
    return;
  }
  Log(LevelDetail, "Command form DLL loaded at address 0x%08lX : %s", address, path.c_str());
  // Starts as a failure, so that a fault inside initCmForm2 cannot pass for the 0 that means
  // success.
  int result = -1;
  DWORD fault = 0;
  if (loaded->ready) fault = Guard([&] { result = loaded->initCmForm2(); });
  if (loaded->ready && !fault && result == 0) {
    lib = loaded;
    return;
  }
  if (fault)
    Log(LevelError, "Exception occurred in command form DLL");
  else if (loaded->ready)
    Log(LevelError, "Could not initialise command form DLL");
  // A start that failed leaves both lib and dropped unset, so a later call tries the library
  // again.
  if (Guard([&] { delete loaded; }))
    Log(LevelError, "Exception occurred when unloading command form DLL");
  else
    Log(LevelDetail, "Command form DLL unloaded from address 0x%08lX", address);
}

void TFormDeck::UnloadFormDeckDll() {
  if (!lib) return;
  TFormDeckLib* going = lib;
  // Cleared before the bridge is called, so that anything reaching the host during the exit finds
  // no bridge. Unlike DropFormDeck, this leaves dropped alone and the library can be loaded again.
  lib = nullptr;
  if (Guard([&] {
        if (going->ready) going->exitCmForm2();
        delete going;
      }))
    Log(LevelError, "Exception occurred when unloading command form DLL");
}

void TFormDeck::CloseFormDeckForms() {
  if (!lib) return;
  TFormDeckLib* open = lib;
  if (Guard([&] { open->closeCmForm2(); })) DropFormDeck();
}

// Runs after a fault in the bridge, so exitCmForm2 is not called any more; the object is just
// deleted, itself under Guard. Without a frame the user gets the log entry and the beep but no
// message.
void TFormDeck::DropFormDeck() {
  TFormDeckLib* going = lib;
  lib = nullptr;
  dropped = 1;
  if (going) Guard([&] { delete going; });
  Log(LevelError, "FormDeck unloaded, exception occurred");
  TMessageItem item = {nullptr, MsgKindError | MsgOpenWindow | MsgSelect, 0, "Error", "FormDeck unloaded",
                       "Exception occurred", {0, 0}, 0};
  if (frame) frame->AddMessage(item);
  MessageBeep(MB_ICONHAND);
}

int TFormDeck::ShowFormDeck(FormDeckRequest& request) {
  if (!lib) return 0;
  TFormDeckLib* shown = lib;
  int result = -1;
  if (Guard([&] { result = shown->newCmForm2(&request); })) {
    DropFormDeck();
    return 0;
  }
  // A negative answer is a refusal: it is prompted here and the bridge stays loaded. Zero and
  // above count as shown.
  if (result < 0) {
    char text[2100];
    snprintf(text, sizeof text, "Error showing FormDeck for command %s", request.command ? request.command : "");
    TEditHooks::Prompt(text, 1);
    return 0;
  }
  return 1;
}

// ------------------------------------------------------------ opening a form

int TFormDeck::CanOpen(TMdiWin* window) {
  if (!lib || !window || !window->CanOpenForm()) return 0;
  TViewWin* view = window->GetActiveView();
  return view && (view->GetCaretLineFlags() & 4) ? 1 : 0;
}

void TFormDeck::OpenFormDeck(TViewWin* view) {
  TMdiWin* owner = view ? view->GetOwner() : nullptr;
  TIOWin* channel = owner ? owner->GetChannel() : nullptr;
  // A view without a channel is passed over silently; from here on, failures are prompted.
  if (!channel) return;
  const std::string text = GetMmlCommandAt(view);
  if (text.empty()) {
    TEditHooks::Prompt("No MML command to open a FormDeck for", 1);
    return;
  }
  // A bridge that refused the form, or faulted, has told so already.
  if (!OpenFormDeck(*channel, text.c_str(), view)) TEditHooks::Prompt("Could not open FormDeck", 1);
}

int TFormDeck::OpenFormDeck(TIOWin& win, const char* text, TViewWin* view) {
  if (!win.NcChannel() || !lib) return 0;
  // From this point each way out has to put the earlier cursor back.
  HCURSOR cursor = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  const std::string code = GetMmlCommandCode(text);
  char path[MAX_PATH];
  int fetched = 0;
  TDocLink& link = win.Host().DocLink();
  // An empty command code ends the test before a file name is built from it. Otherwise path
  // receives the grammar file, and fetched tells whether it has to be deleted afterwards.
  if (code.empty() || !win.CommandModels().GetGrammarFile(link, (code + ".pcm").c_str(), path, &fetched)) {
    SetCursor(cursor);
    return 0;
  }
  const char* action = view ? view->GetActionWord() : nullptr;
  FormDeckRequest request = {};
  request.size = sizeof request;
  request.command = text;
  request.code = code.c_str();
  request.grammar = path;
  request.action = action && action[0] ? action : nullptr;
  request.view = view ? (void*)view->Handle() : nullptr;
  request.channel = win.NcChannel();
  request.linkState = link.Ready() ? 2 : 0;
  request.targetType = win.TargetType();
  request.cmdReady = FormDeckCmdReady;
  request.getDefault = FormDeckGetDefault;
  request.setDefault = FormDeckSetDefault;
  request.requestDoc = FormDeckRequestDoc;
  // Turns the 0 of ShowFormDeck into -1: the user has been told already, and the calling
  // OpenFormDeck adds its own prompt for 0 alone.
  int shown = ShowFormDeck(request) ? 1 : -1;
  // A fetched grammar file goes as soon as newCmForm2 has returned, so the bridge can count on it
  // just during that call. The same holds for the text, code and path the request points to.
  if (fetched) DeleteFileA(path);
  SetCursor(cursor);
  return shown;
}

// ------------------------------------------------------------ callbacks

void WINAPI FormDeckCmdReady(const char* text, void* view) {
  // The view travels as its window: one that has gone since is not reached.
  HWND window = (HWND)view;
  TViewWin* target = window && IsWindow(window) ? dynamic_cast<TViewWin*>(TWin::GetWin(window)) : nullptr;
  if (!target || !text) return;
  // Looks at one character past the limit at most, so an overlong text is not read to its end. A
  // text of exactly kMaxCommand characters is accepted.
  if (strnlen(text, kMaxCommand + 1) > kMaxCommand) {
    Log(LevelError, "Command from the command form refused: longer than %u characters", (unsigned)kMaxCommand);
    MessageBeep(MB_ICONHAND);
    return;
  }
  if (TFormDeck* host = TFormDeck::Current())
    if (HWND main = host->MainWindow()) SetForegroundWindow(main);
  // The text goes into the view first, because the send command that follows for a TCmdWin works
  // on the caret line.
  target->CompleteLine(text, 0);
  if (TCmdWin* input = dynamic_cast<TCmdWin*>(target)) input->Command(TCmdWin::CmSendCaretLine, 0);
}

int WINAPI FormDeckGetDefault(HCHANNEL channel, int flags, const char* name, char* buffer, int size) {
  if (!name || !name[0]) return -4;
  const unsigned index = DefaultIndex(name);
  unsigned length = 0;
  HCHANNEL from = nullptr;
  // With flag 2 the channel's own value comes first; with flag 1 as well, the common value (null
  // channel) stands in when the channel has none. Answers are 0 for found, 1 for no value, -3 for
  // a missing channel and -4 for a missing name.
  if (flags & 2) {
    if (!channel) return -3;
    length = TPropPlace::Channel(channel).Has(kFormDefaults, index);
    if (length) from = channel;
  }
  if (!length && (flags & 1)) length = GetPropAny(nullptr, &kFormDefaults, index, nullptr, 0);
  if (!length) return 1;
  // Without a buffer this is a size question: for a stored length of 4, a size of 3 answers 2 and
  // a size of 4 answers 0.
  if (!buffer) return size < (int)length ? 2 : 0;
  if (size <= 0) return 0;
  unsigned got = GetPropAny(from, &kFormDefaults, index, buffer, (unsigned)size);
  // The text is ended even when it was cut: "ABC" read into 3 bytes comes out as "AB".
  buffer[got < (unsigned)size ? got : (unsigned)size - 1] = 0;
  return 0;
}

int WINAPI FormDeckSetDefault(HCHANNEL channel, int flags, const char* name, const char* value) {
  // A value is stored in one place, so asking for both is refused. Without flag 1 the channel is
  // meant, and it must be given.
  if ((flags & 3) == 3) return -2;
  if (!name || !name[0]) return -4;
  if (!(flags & 1) && !channel) return -3;
  HCHANNEL to = (flags & 1) ? nullptr : channel;
  const unsigned index = DefaultIndex(name);
  int ok = value ? SetPropAny(to, &kFormDefaults, index, value, (unsigned)strlen(value) + 1)
                 : SetPropAny(to, &kFormDefaults, index, nullptr, 0);
  // A null value removes the default, and that answers 0 even if nothing was stored.
  return ok || !value ? 0 : -1;
}

int WINAPI FormDeckRequestDoc(HCHANNEL channel, const char* text, unsigned value1, unsigned value2) {
  TIOWin* win = channel ? GetChannelWindowOf(channel) : nullptr;
  if (!win || !text) return 0;
  return win->Host().DocLink().RequestDocument(text, 0, value1, (int)value2);
}
