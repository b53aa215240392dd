// The terminal program's main frame: its two-step construction, timers,
// close query, closing of the child windows, emergency save and end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "apprec.h"
#include "mdiwin.h"

class TTrafficSetup;
class TIOWin;

// A plug-in's notification entry; until the plug-in loader exists the list
// is filled by whoever hosts plug-ins (tests do).
typedef void (*TPluginNotify)(int code, WPARAM wParam, LPARAM lParam);
extern std::vector<TPluginNotify> LoadedPlugins;

// Calls into parts of the program that come later: each is traced and kept
// in order, so that the order of a start or an end can be checked.
void QvSeam(const char* name);
extern std::vector<std::string> SeamLog;

// The command line a second start handed over, as the command-line handling
// gets it; until that exists the last one is kept here.
void CmdLineFromSecondInstance(const char* text);
extern std::string LastSecondInstanceLine;

class TQuiskWin : public TMdiFrame {
 public:
  // Frame commands of the start-up.
  enum { CloseTargetWindows = 245, CmSecondInstance = 230, CmStartupDone = 236 };
  enum { TimerRead = 32, TimerSecond = 33, TimerQuarter = 36, TimerLong = 49 };

  TQuiskWin();
  ~TQuiskWin() override;

  // 1 when the frame is ready, 0 when the communication start failed.
  int DeferredConstructor(int showState, int phoneBookMode);
  int QueryEnd(int ending) override;
  void CloseChildren(int mode) override;
  void SaveDesktopState();
  // Runs after a crash: writes new files and replaces the old ones only when
  // the new ones are complete. 1 when every write succeeded.
  int EmergencySave();
  int Timer(int id) override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;
  // Shift+close: the settings without a dialog, to the current files.
  int SaveOptions(int withDialog);
  void NotifyPlugins(int code, WPARAM wParam = 0, LPARAM lParam = 0);

  void ApplyPreferences(const PreferenceRecord& preferences);
  TTrafficSetup* GetCurrentTrafficSetup();
  void ReapplyTrafficToAll();
  // Fills the frame's channel directory through QueryChannelDirectory.
  void InitChannelDirectory();

  unsigned ChannelLimit() const { return channelLimit; }
  int PhoneBookMode() const { return phoneBookMode; }
  int StartupFlag() const { return startupFlag; }
  const std::string& SecondInstanceLine() const { return secondInstanceLine; }
  int TimerTicks(int id) const;
  int ClosingFlag() const { return closingFlag; }

  // The test of a close query sees the Shift key through this.
  static int (*ShiftDown)();

  // Splash, about and information dialogs.
  int AboutDlg();
  int ShowInfoDlg(int page);

 private:
  COLORREF colours[18];
  TIOWin** channels;
  unsigned channelLimit;
  int phoneBookMode;
  int startupFlag;
  int closingFlag;
  int quietClose;
  int uiDisabled;
  int checkPeriod;
  HMENU menu;
  char channelDir[256];
  char lastCmdDir[256];
  char lastTransmitDir[256];
  char lastLogDir[256];
  std::string secondInstanceLine;
  int ticks[4];
};

TQuiskWin* CreateMainFrame();
