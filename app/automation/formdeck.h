// The command-form host: the bridge library formdeck.dll shows a form for
// the MML command at a view's caret and hands the finished command back
// through four callbacks. Every call into the bridge is guarded; the first
// fault unloads it for the rest of the run.
#pragma once

#include <windows.h>

#include <string>

#include "commandforms.h"
#include "pxapp.h"

class TIOWin;
class TViewWin;
typedef void* HCHANNEL;

typedef void(WINAPI* FormDeckCmdReadyFn)(const char* text, void* view);
typedef int(WINAPI* FormDeckGetDefaultFn)(HCHANNEL channel, int flags, const char* name, char* buffer, int size);
typedef int(WINAPI* FormDeckSetDefaultFn)(HCHANNEL channel, int flags, const char* name, const char* value);
typedef int(WINAPI* FormDeckRequestDocFn)(HCHANNEL channel, const char* text, unsigned value1, unsigned value2);

// The record newCmForm2 takes.
#pragma pack(push, 4)
struct FormDeckRequest {
  DWORD size;              // 60
  const char* command;     // the command text as taken from the window
  const char* code;        // its command code
  const char* grammar;     // the grammar model file
  const char* action;      // "Insert", "Send" or null
  void* view;              // the view's window, handed back to FormDeckCmdReady
  HCHANNEL channel;        // handed back to the other callbacks
  int linkState;           // the documentation link: 2 ready
  int targetType;          // 0 without a target driver
  FormDeckCmdReadyFn cmdReady;
  FormDeckGetDefaultFn getDefault;
  FormDeckSetDefaultFn setDefault;
  FormDeckRequestDocFn requestDoc;
  DWORD reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(FormDeckRequest) == 60, "form request record");

// The callbacks, on the UI thread.
void WINAPI FormDeckCmdReady(const char* text, void* view);
int WINAPI FormDeckGetDefault(HCHANNEL channel, int flags, const char* name, char* buffer, int size);
int WINAPI FormDeckSetDefault(HCHANNEL channel, int flags, const char* name, const char* value);
int WINAPI FormDeckRequestDoc(HCHANNEL channel, const char* text, unsigned value1, unsigned value2);

// The MML command text of a view: the block, else the caret line (line >= 0:
// that line), without leading blanks, cut at its first ';'. Empty for
// comments, "#", ":" and "@" lines.
std::string GetMmlCommandAt(TViewWin* view, int line = -1);

// Writes folder\filelist.xml listing the folder's ".pcm" files, unless the
// list is there already or there is no such file; 1 when written.
int WriteGrammarFileList(const char* folder);
// The temporary and grammar directories, and the grammar directory's list.
void InitTempDirectory();

// The loaded bridge.
class TFormDeckLib : public TLib {
 public:
  typedef int(WINAPI* Plain)();
  typedef int(WINAPI* NewForm)(FormDeckRequest* request);
  explicit TFormDeckLib(const char* path);
  HINSTANCE Instance() const { return hInstance; }

  int ready = 0;
  Plain initCmForm2 = nullptr;
  Plain closeCmForm2 = nullptr;
  Plain exitCmForm2 = nullptr;
  NewForm newCmForm2 = nullptr;
};

class TFormDeck : public TCommandForms {
 public:
  // folder: where formdeck.dll is looked for; the program's own folder when
  // null.
  explicit TFormDeck(const char* folder = nullptr);
  ~TFormDeck() override;

  void PrepareTempDirectory() override { InitTempDirectory(); }
  void SetFrame(TFormsFrame* owner) override { frame = owner; }
  void Load() override { LoadFormDeckDll(); }
  int Loaded() const override { return lib != nullptr; }
  void Unload() override { UnloadFormDeckDll(); }
  void CloseForms() override { CloseFormDeckForms(); }
  int CanOpen(TMdiWin* window) override;

  void LoadFormDeckDll();
  void UnloadFormDeckDll();
  void CloseFormDeckForms();
  // The command-form command of a view.
  void OpenFormDeck(TViewWin* view);
  // The form for the command text on the channel: 1 when shown, -1 when
  // the bridge refused it or faulted (reported), 0 when it was not asked.
  int OpenFormDeck(TIOWin& channel, const char* text, TViewWin* view);
  // 1 when the form was shown, 0 on a negative answer or a fault.
  int ShowFormDeck(FormDeckRequest& request);
  void DropFormDeck();
  // 1 once a fault dropped the bridge: it is not loaded again.
  int Dropped() const { return dropped; }

  // The host the callbacks reach: the last one loaded.
  static TFormDeck* Current() { return current; }
  HWND MainWindow() { return frame ? frame->MainWindow() : nullptr; }

 private:
  std::string folder;
  TFormDeckLib* lib = nullptr;
  TFormsFrame* frame = nullptr;
  int dropped = 0;
  static TFormDeck* current;
};
