// A plug-in's own MDI document window: every message goes to the plug-in's
// window procedure first, and the plug-in enables the frame's commands for
// it through a state word.
#pragma once

#include <windows.h>

#include "docwin.h"
#include "plrecords.h"

class TPlugin;

class TUserWin : public TMdiWin {
 public:
  // Bits of the state word.
  enum {
    StateSave = 1 << 1, StatePrint = 1 << 2, StateCut = 1 << 3, StateCopy = 1 << 4, StatePaste = 1 << 5,
    StateDelete = 1 << 6, StateUndo = 1 << 7, StateFind = 1 << 8, StateReplace = 1 << 9, State92 = 1 << 10,
    State93 = 1 << 11, StateSend = 1 << 12
  };

  TUserWin(TMdiFrame* frame, TPlugin* plugin, const QvWindowCreate& create);
  ~TUserWin() override;

  // The window, then its state word from the plug-in.
  int Create() override;
  using TWin::Create;
  LRESULT MsgProc(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int Sized(TRect& rect, unsigned type) override;
  int Other(TMsg& msg) override;
  int EditCut() override;
  int EditCopy() override;
  int EditPaste() override;
  int EditDelete() override;
  int EditUndo() override;
  int CanPaste() override;
  int CanUndo() override;
  int CreateView() override { return 0; }
  void PluginUnloading(void* plugin) override;
  void FocusChanged(int type) override;
  void EnterDialog(int) override {}
  int EditRedo() override { return 1; }
  int CanRedo() override;
  int CanSave() override;
  int CanPrint() override;
  int CanCut() override;
  int CanCopy() override;
  int CanDelete() override;
  int CanFind() override;
  int CanReplace() override;
  int CanSend() override;
  int Query92() const { return (state & State92) != 0; }
  int Query93() const { return (state & State93) != 0; }
  void Channel(int number) override;
  // The plug-in prints through its print command; the host prints nothing.
  int Print(TPrintJob* job, int selectionOnly = 0) override;

  TPlugin* Plugin() const { return plugin; }
  DWORD State() const { return state; }

 private:
  // The plug-in's answer for the message; 1 when it answered.
  int AskPlugin(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  int IsActive();

  TPlugin* plugin;
  DWORD pluginValue;
  DWORD printCommand;
  DWORD state;
  // The plug-in saw the window's WM_DESTROY.
  int destroySeen;
};
