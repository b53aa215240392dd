// The channel window's side of its script requests and transfers: it owns
// the run-time script form, the X-modem dialog, the queue dialog's run and
// the script output window, and answers what the engine's script commands
// ask of a window.
#pragma once

#include <windows.h>

#include <vector>

#include "scriptui.h"

class TChannelEngine;
class TChannelHost;
class TIOWin;
class TScriptForm;
class TXModemDlg;

class TChannelScriptUi : public TScriptUi {
 public:
  TChannelScriptUi(TIOWin& win, TChannelHost& host, TChannelEngine& engine) : win(win), host(host), engine(engine) {}
  ~TChannelScriptUi() override;
  TChannelScriptUi(const TChannelScriptUi&) = delete;
  TChannelScriptUi& operator=(const TChannelScriptUi&) = delete;

  // ---- run-time script form (at most one)
  int CreateScriptForm(const char* title) override;
  int AddFormText(const TFormElement* e) override;
  int AddFormEdit(const TFormElement* e) override;
  int AddFormSpin(const TFormElement* e) override;
  int AddFormChannelList(const TFormElement* e) override;
  int AddFormCheckBox(const TFormElement* e) override;
  int RunScriptForm() override;
  void DeleteScriptForm();
  TScriptForm* ScriptForm() const { return scriptForm; }

  // ---- transmit and queue dialogs
  // Transmits the file, with autoLog first opening a new output log named
  // after it; 0 when the log or the transmission did not start.
  int TransmitFileWithLog(const char* file, int startLine, int autoLog);
  int RunQueueDlg();
  // Keeps the entries of the queue whose indexes are given, in that order,
  // and those queued after the first 'seen' entries.
  void KeepQueued(const std::vector<int>& keep, int seen);

  // ---- X-modem transfer and its dialog
  int StartXModem(const char* name, int send, int closeWhenDone) override;
  // The frame's X-modem command: the file and direction asked first.
  int CmdXModem();
  // The channel's read while the dialog is there: the transfer's.
  int ReceiveXModem();
  TXModemDlg* XModemDlg() const { return xmodemDlg; }
  void XModemDlgGone() { xmodemDlg = nullptr; }
  void KeepXModemPos(int x, int y) { xmodemX = x, xmodemY = y; }
  void EndXModemWait(int ready);
  // The channel goes: its transfer dialog with it.
  void DropXModem();
  int Number() const;
  // The dialog's accelerators for the channel window's commands.
  int ChannelCommand(int id, unsigned notifyCode);

  // ---- the script output window
  void OpenScriptWindow(const char* file, int channel) override;
  int ClearScriptWindow() override;
  int AppendScriptLine(const char* line) override;
  int SaveScriptWindow() override;
  HWND ScriptWindow() const { return scriptWindow; }

  // ---- the window
  void BeginWait() override;
  void EndWait() override;
  void RefreshOutput() override;
  void KillWaitTimer() override;
  int PumpWhileSending() override;
  int ChannelFilePath(char* path) override;
  int SwitchNodeConnection(int node) override;

 private:
  class TCFWin* ScriptOutput() const;

  TIOWin& win;
  TChannelHost& host;
  TChannelEngine& engine;
  TScriptForm* scriptForm = nullptr;
  TXModemDlg* xmodemDlg = nullptr;
  int xmodemX = (int)0x80000000;
  int xmodemY = (int)0x80000000;
  HWND scriptWindow = nullptr;
  HCURSOR waitOld = nullptr;
  int waits = 0;
};
