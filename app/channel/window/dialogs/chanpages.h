// The channel pages of the naming module's property sheet ("Mode",
// "Logging", "Links", "DDE / COM") and the change flags through which the
// channel window learns what the sheet changed.
#pragma once

#include <windows.h>

#include "cfgvault.h"
#include "chanrec.h"
#include "ncbind.h"

class TChannelPagesHost;
class TIOWin;

// Change flags of a channel window while its sheet runs.
enum {
  CHG_TRANSLATION = 0x1,
  CHG_APPEARANCE = 0x2,
  CHG_FONT = 0x4,
  CHG_SHEET = 0x8,
  CHG_DDE = 0x10,
  CHG_SHORT_CMD_FILE = 0x20,
  CHG_SWITCH_TEXT = 0x40,
  CHG_COMMON_TRAFFIC = 0x80,
  CHG_DAILY_LOG = 0x100,
  CHG_TARGET = 0x400,
  CHG_TARGET_STRINGS = 0x800,
  CHG_COM = 0x2000,
  CHG_NODE_PREFIX = 0x4000,
};

enum {
  // Mode page
  IDC_MODE_OPEN_PORT = 896,
  IDC_MODE_GROUP = 897,
  IDC_MODE_TTY = 898,
  IDC_MODE_SETUP = 899,
  IDC_MODE_BUFFERED = 900,
  IDC_MODE_SWITCH = 901,
  IDC_MODE_SWITCH_TEXT = 902,
  IDC_MODE_DIAGNOSTICS = 904,
  // Logging page
  IDC_LOG_RAW = 942,
  IDC_LOG_DAILY = 943,
  IDC_LOG_NODE_PREFIX = 947,
  // Links page
  IDC_LINK_PHONE_BOOK = 903,
  IDC_LINK_HIGH_SECURITY = 930,
  IDC_LINK_SHORT_FILE = 931,
  IDC_LINK_BROWSE = 932,
  IDC_LINK_SAVE_INPUT = 939,
  IDC_LINK_SAVE_OUTPUT = 940,
  IDC_LINK_COMMON_TRAFFIC = 941,
  // DDE / COM page
  IDC_DDE_CLIENTS = 933,
  IDC_DDE_CLIENTS_SPIN = 934,
  IDC_DDE_NEVER = 936,
  IDC_DDE_ON_REQUEST = 937,
  IDC_DDE_ALWAYS = 938,
  IDC_COM_CLIENTS = 944,
  IDC_COM_CLIENTS_SPIN = 945,
};

enum { QV_HELP_MODE = 3888, QV_HELP_LINKS = 3890, QV_HELP_DDE = 3891, QV_HELP_LOGGING = 3895, QV_HELP_RAW_WARNING = 3880 };
// The target type whose channels always start in TTY mode.
enum { QV_TARGET_TTY_ONLY = 12, QV_TARGET_NODE_ID = 7 };

// Set when the program runs with COM switched off.
extern int ComSwitchedOff;

int WINAPI ChannelPagesProvider(NCHANNEL channel, HWND sheet);
// Registers the program's page providers with the naming module, once;
// host answers what the pages ask of the program (it outlives the pages).
void RegisterChannelPageProviders(TChannelPagesHost* host);
HANDLE AddChannelPage(HWND sheet, HWND page, HANDLE parent, HANDLE position, const char* title,
                      const char* description);
// A page window of the program's, or a template the sheet makes a page of
// with the procedure and parameter; number 1 to 32 finds it again.
HANDLE AddSheetPage(HWND sheet, HWND page, const char* templ, DLGPROC procedure, LPARAM parameter, HANDLE parent,
                    HANDLE position, const char* title, const char* description, DWORD number);
// ORs the bits into the channel window's change flags when the channel is
// selected; that window, else null.
TIOWin* MarkChannelChanged(NCHANNEL channel, unsigned bits);

// A page of the sheet: a dialog made by the program as a child of the
// sheet; the object lives as long as its window.
class TChannelPage {
 public:
  TChannelPage(NCHANNEL channel, int helpId) : channel(channel), helpId(helpId) {}
  virtual ~TChannelPage() {}
  // Creates the page window from the template; null when it fails.
  HWND Create(HWND sheet, const char* templ);
  HWND Handle() const { return window; }

 protected:
  virtual void Init() = 0;
  virtual void Command(int id, unsigned code) { (void)id, (void)code; }
  // -200 activated, -201 deactivated, -202 apply.
  virtual void Notify(int code);
  virtual void Apply() = 0;
  int Checked(int id) const { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
  void Check(int id, int on) { CheckDlgButton(window, id, on ? BST_CHECKED : BST_UNCHECKED); }
  void Enable(int id, int on) { EnableWindow(GetDlgItem(window, id), on); }
  ChannelUsageRecord Usage() const;

  NCHANNEL channel;
  HWND window = nullptr;
  int helpId;
  int initialising = 0;

 private:
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // The application's help file while the page shows the program's own.
  char* savedHelpFile = nullptr;
  int helpSwitched = 0;
};

// The high-security choice of the Links page, which the Logging page reads.
struct TSecurityState {
  int known = 0;
  int high = 0;
  int users = 0;
};

class TModeDlg : public TChannelPage {
 public:
  TModeDlg(NCHANNEL channel, HWND sheet);

 protected:
  void Init() override;
  void Command(int id, unsigned code) override;
  void Notify(int code) override;
  void Apply() override;

 private:
  void FollowProtocol();
  void ApplyTargetType();
  ChannelOpenModeSettings record;
  char switchText[160];
  DWORD lastKind, lastCapabilities;
};

class TLoggingDlg : public TChannelPage {
 public:
  TLoggingDlg(NCHANNEL channel, HWND sheet, TSecurityState* security);
  ~TLoggingDlg() override;

 protected:
  void Init() override;
  void Command(int id, unsigned code) override;
  void Notify(int code) override;
  void Apply() override;

 private:
  ChannelLoggingOptions record;
  TSecurityState* security;
};

class TLinkDlg : public TChannelPage {
 public:
  TLinkDlg(NCHANNEL channel, HWND sheet, TSecurityState* security);
  ~TLinkDlg() override;

 protected:
  void Init() override;
  void Command(int id, unsigned code) override;
  void Notify(int code) override;
  void Apply() override;

 private:
  void FollowProtocol();
  ChannelPreferenceSettings record;
  char shortFile[260];
  TSecurityState* security;
  DWORD lastKind, lastCapabilities;
};

class TDdeDlg : public TChannelPage {
 public:
  TDdeDlg(NCHANNEL channel, HWND sheet);

 protected:
  void Init() override;
  void Apply() override;

 private:
  ChannelDdeSettings record;
};
