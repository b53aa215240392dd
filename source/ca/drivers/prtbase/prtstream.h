// What the drivers that carry a telnet stream (telnet and SSH) keep alike:
// the settings of the destination, the login prompts and the traffic
// filters, which each stores behind a head of its own, and the Setup, Login
// and Advanced pages that edit them. Each driver gives its dialogs, its
// defaults, its target type rules and what a new destination sets off.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <string>

#include "cfgvault.h"
#include "prtbase.h"
#include "prtpage.h"

// The shared part of both stored records: the same bytes in the same
// order, 280 bytes. Stored in channel files, so every offset is fixed.
#pragma pack(push, 1)
struct TStreamSettings {
  char Host[80];
  DWORD Port;
  char TermType[16];
  DWORD ShowLoginDialog;
  char UserName[40];
  DWORD DetectUser;
  DWORD DetectPassword;
  char UserPrompt[20];
  char PasswordPrompt[20];
  DWORD ReplaceNul;
  char NulChar;
  char padding[3];  // kept as stored
  DWORD FilterCR;
  DWORD AddLF;
  DWORD TranslateRelease;
  DWORD FilterXonXoff;
  DWORD DetectDomain;
  char DomainPrompt[20];
  char Domain[40];
};
#pragma pack(pop)

static_assert(sizeof(TStreamSettings) == 280, "stream settings are 280 bytes");
static_assert(offsetof(TStreamSettings, Port) == 80, "Port at 80");
static_assert(offsetof(TStreamSettings, TermType) == 84, "TermType at 84");
static_assert(offsetof(TStreamSettings, ShowLoginDialog) == 100, "ShowLoginDialog at 100");
static_assert(offsetof(TStreamSettings, UserName) == 104, "UserName at 104");
static_assert(offsetof(TStreamSettings, DetectUser) == 144, "DetectUser at 144");
static_assert(offsetof(TStreamSettings, DetectPassword) == 148, "DetectPassword at 148");
static_assert(offsetof(TStreamSettings, UserPrompt) == 152, "UserPrompt at 152");
static_assert(offsetof(TStreamSettings, PasswordPrompt) == 172, "PasswordPrompt at 172");
static_assert(offsetof(TStreamSettings, ReplaceNul) == 192, "ReplaceNul at 192");
static_assert(offsetof(TStreamSettings, NulChar) == 196, "NulChar at 196");
static_assert(offsetof(TStreamSettings, FilterCR) == 200, "FilterCR at 200");
static_assert(offsetof(TStreamSettings, AddLF) == 204, "AddLF at 204");
static_assert(offsetof(TStreamSettings, TranslateRelease) == 208, "TranslateRelease at 208");
static_assert(offsetof(TStreamSettings, FilterXonXoff) == 212, "FilterXonXoff at 212");
static_assert(offsetof(TStreamSettings, DetectDomain) == 216, "DetectDomain at 216");
static_assert(offsetof(TStreamSettings, DomainPrompt) == 220, "DomainPrompt at 220");
static_assert(offsetof(TStreamSettings, Domain) == 240, "Domain at 240");

// Target types the pages know: the domain prompt and the nodes belong to
// one, and one forbids the login dialog.
enum { STREAM_TARGET_DOMAIN = 7, STREAM_TARGET_NO_LOGIN = 9 };

// A driver's three pages: dialogs, help topics and control numbers.
struct TStreamPageLayout {
  int setupDialog, loginDialog, advancedDialog;
  DWORD setupHelp, loginHelp, advancedHelp;
  // Setup
  int host, port, termType, nodeA, nodeB;
  // Login; labels that follow the box with their fields (0: they follow
  // the target type only).
  int showLogin, userPrompt, passwordPrompt, domainPrompt;
  int userLabel, passwordLabel, domainLabel;
  // The domain prompt field is read for every target, not only for the
  // one that has a domain.
  bool domainPromptAlways;
  // Advanced
  int addLF, filterCR, translateRelease, filterXonXoff;
};

// The settings of a channel object and what its driver gives the pages.
class TStreamSetup {
 public:
  TStreamSetup();
  virtual ~TStreamSetup();

  virtual const TStreamPageLayout& PageLayout() const = 0;
  // Stores the node record and the driver's settings record.
  virtual void SaveSettings() = 0;
  virtual int TargetType() const = 0;
  // While set, the pages show the destination, login and traffic settings
  // disabled and leave them unchanged.
  virtual bool FixedDestination() const { return false; }
  // A page (by its dialog) came up or became active, or the Setup page is
  // about to store: the controls that the target type admits.
  virtual void ShowTargetType(HWND page, int dialog) = 0;
  // The Setup page stored a destination; `changed` when the channel is not
  // closed and its port or host changed.
  virtual void DestinationApplied(bool changed) = 0;

  TStreamSettings settings;
  NodeSelectionRecord node;

 private:
  TStreamSetup(const TStreamSetup&) = delete;
  TStreamSetup& operator=(const TStreamSetup&) = delete;
};

// Every text of a record read from storage ends within its field.
void TerminateStreamTexts(TStreamSettings& settings);

// One of the configuration text's traffic switches ("traffic.addlf=",
// "traffic.filtercr=", "traffic.filterxonxoff=",
// "traffic.translaterelease="; on for "1" or "yes" in any case): true when
// the item names one; *valid false when its value was refused.
bool StreamTrafficItem(const std::string& item, TStreamSettings& settings, bool* valid);

// The three pages, for the channel object and its settings.
INT_PTR StreamSetupPage(TBaseChannel& channel, TStreamSetup& setup, HWND page, UINT message, WPARAM wParam,
                        LPARAM lParam);
INT_PTR StreamLoginPage(TBaseChannel& channel, TStreamSetup& setup, HWND page, UINT message, WPARAM wParam,
                        LPARAM lParam);
INT_PTR StreamAdvancedPage(TBaseChannel& channel, TStreamSetup& setup, HWND page, UINT message, WPARAM wParam,
                           LPARAM lParam);

template <class T, INT_PTR (*Page)(TBaseChannel&, TStreamSetup&, HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK StreamPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  T* channel = PageChannelAs<T>(page, message, lParam);
  return channel ? Page(*channel, *channel, page, message, wParam, lParam) : FALSE;
}

// Adds Setup, Login and Advanced, in that order, for a driver whose channel
// object is a T.
template <class T>
void AddStreamPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage, const TStreamPageLayout& layout) {
  AddDriverPage(record, addPage, layout.setupDialog, StreamPageProc<T, StreamSetupPage>, "Setup",
                "Define destination and node options");
  AddDriverPage(record, addPage, layout.loginDialog, StreamPageProc<T, StreamLoginPage>, "Login",
                "Define login options");
  AddDriverPage(record, addPage, layout.advancedDialog, StreamPageProc<T, StreamAdvancedPage>, "Advanced",
                "Define advanced telnet options");
}
