// What a channel's script requests ask of the window side: the run-time
// form, the transfer dialog, the script output window, a wait cursor, the
// message pump while a file goes out, and what only the window knows of its
// channel (its file, its node switch). Without a window every answer is
// neutral: nothing is shown, 0 is returned, a send goes on.
#pragma once

struct TFormElement;

class TScriptUi {
 public:
  virtual ~TScriptUi() {}

  // ---- the run-time script form: 0 without a form or without room
  virtual int CreateScriptForm(const char* title) { return 0; }
  virtual int AddFormText(const TFormElement* e) { return 0; }
  virtual int AddFormEdit(const TFormElement* e) { return 0; }
  virtual int AddFormSpin(const TFormElement* e) { return 0; }
  virtual int AddFormChannelList(const TFormElement* e) { return 0; }
  virtual int AddFormCheckBox(const TFormElement* e) { return 0; }
  // 1 when a form existed; it is deleted after the run.
  virtual int RunScriptForm() { return 0; }

  // ---- the X-modem transfer with its dialog; 0 when it did not start
  virtual int StartXModem(const char* name, int send, int closeWhenDone) { return 0; }

  // ---- the script output window: 0 when the channel has none
  virtual void OpenScriptWindow(const char* file, int channel) {}
  virtual int ClearScriptWindow() { return 0; }
  virtual int AppendScriptLine(const char* line) { return 0; }
  virtual int SaveScriptWindow() { return 0; }

  // ---- the window
  // A request that may take long shows the wait cursor meanwhile.
  virtual void BeginWait() {}
  virtual void EndWait() {}
  // The output pane redrawn before a local line is written into it.
  virtual void RefreshOutput() {}
  // The channel's timer that ends a wait for a macro or a transfer.
  virtual void KillWaitTimer() {}
  // Messages dispatched while a file goes out: whether the send goes on.
  // Gone: the channel closed meanwhile, and its engine with it.
  enum { PumpGone = -1, PumpStop = 0, PumpGoOn = 1 };
  virtual int PumpWhileSending() { return PumpGoOn; }

  // ---- the channel as its window keeps it
  // The channel file's full path (MAX_PATH characters); 0 when it has none.
  virtual int ChannelFilePath(char* path) { return 0; }
  // Node 1 the active one, 2 node A, 3 node B.
  virtual int SwitchNodeConnection(int node) { return 0; }
};
