// The channel pages of the property sheet.
#include "chanpages.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlwapi.h>
#include <string.h>

#include "appguids.h"
#include "chanpageshost.h"
#include "filetypes.h"
#include "iowin.h"
#include "modpath.h"
#include "msgdlg.h"
#include "pxapp.h"
#include "styledlg.h"
#include "targetpages.h"
#include "textutil.h"

// Builds four dialog pages for a channel's property sheet and moves settings between their
// controls and the channel's records. A page loads its record in the constructor, Create makes the
// window, Proc routes messages to the virtual methods, and the apply notification leads to Apply,
// which stores the values and flags changes for the channel window. The page object dies with its
// window. Logging and Links share a counted TSecurityState, so a choice on Links reaches Logging
// before it is applied. RegisterChannelPageProviders sets the host and hooks in the provider that
// creates the pages.
int ComSwitchedOff = 0;

namespace {

const char kProgramHelp[] = "tellarc.hlp";
// The program's own help file beside the program, which the pages show
// while they are active.
char* ProgramHelpFile() {
  // Built on first use and not changed afterwards, so the returned pointer stays valid while the
  // application holds it as its help file.
  static std::string path;
  if (path.empty()) path = ModuleFolder(GetModuleHandleA(nullptr)) + "tellarc.hlp";
  return &path[0];
}

TChannelPagesHost* PagesHost = nullptr;

// Reads at most size bytes and returns the text up to the first zero byte. The reported length is
// clamped, so a value of 200 for a size of 159 counts as 159. A missing binding gives an empty
// string.
std::string ReadText(NCHANNEL channel, const GUID& guid, unsigned size) {
  std::string text(size + 1, '\0');
  unsigned got = Nc.GetChannelProp ? Nc.GetChannelProp(channel, &guid, 0, &text[0], size) : 0;
  text.resize(got > size ? size : got);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// The length includes the terminator, so "abc" is passed as 4 bytes. Null or empty text is passed
// as a null pointer with length 0.
void WriteText(NCHANNEL channel, const GUID& guid, const char* text) {
  if (!Nc.SetChannelProp) return;
  if (text && *text)
    Nc.SetChannelProp(channel, &guid, 0, text, (unsigned)strlen(text) + 1);
  else
    Nc.SetChannelProp(channel, &guid, 0, nullptr, 0);
}

void SetSpin(HWND window, int spin, int low, int high) { SendDlgItemMessageA(window, spin, UDM_SETRANGE32, low, high); }

// Returns -1 for an empty or unreadable field, which lets the caller tell it from a typed 0. The
// number is read as unsigned, so a minus sign also makes it unreadable.
int EditNumber(HWND window, int id) {
  BOOL ok = FALSE;
  int value = (int)GetDlgItemInt(window, id, &ok, FALSE);
  return ok ? value : -1;
}

}  // namespace

// ------------------------------------------------------------- helpers

HANDLE AddSheetPage(HWND sheet, HWND page, const char* templ, DLGPROC procedure, LPARAM parameter, HANDLE parent,
                    HANDLE position, const char* title, const char* description, DWORD number) {
  // The sheet needs either a finished page window or a template to make one from; with neither, no
  // record is passed on.
  if (!Nc.AddPropertyPage || (!page && !templ)) return nullptr;
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.instance = GetModuleHandleA(nullptr);
  record.page = page;
  record.pageTemplate = templ;
  record.procedure = procedure;
  record.parameter = parameter;
  record.title = title;
  record.description = description;
  record.parent = parent;
  record.after = position;
  record.number = number;
  return Nc.AddPropertyPage(sheet, &record);
}

// Takes the result of Create directly: a null page adds nothing and gives null, which the provider
// uses to choose another parent.
HANDLE AddChannelPage(HWND sheet, HWND page, HANDLE parent, HANDLE position, const char* title,
                      const char* description) {
  if (!page) return nullptr;
  return AddSheetPage(sheet, page, nullptr, nullptr, 0, parent, position, title, description, 0);
}

// The bits accumulate until some other code clears them. They are dropped without notice when the
// channel is not selected, the window class has no local data slot, or the channel has no window.
TIOWin* MarkChannelChanged(NCHANNEL channel, unsigned bits) {
  if (!Nc.IsChannelSelected || !Nc.IsChannelSelected(channel)) return nullptr;
  if (TIOWin::LocalDataSlot < 0 || !Nc.GetHandleToLocalData) return nullptr;
  TIOWin* win = (TIOWin*)Nc.GetHandleToLocalData(channel, TIOWin::LocalDataSlot);
  if (win) win->changeFlags |= bits;
  return win;
}

// ----------------------------------------------------------- page base

HWND TChannelPage::Create(HWND sheet, const char* templ) {
  // The object travels as the creation parameter and reaches Proc as the lParam of WM_INITDIALOG,
  // so Init has already run when this call returns.
  window = CreateDialogParamA(GetModuleHandleA(nullptr), templ, sheet, Proc, (LPARAM)this);
  // Pages must be allocated with new, because they delete themselves; after a null result the
  // caller must not touch the object.
  if (!window) delete this;
  return window;
}

// Reads the property afresh on each call, so a page sees a protocol or target changed elsewhere in
// the sheet. The record is zeroed first and stays so when the binding is missing.
ChannelUsageRecord TChannelPage::Usage() const {
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  if (Nc.GetChannelProp) Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
  return usage;
}

// Before a host is registered, callers get a default-constructed one, so they need no null check.
TChannelPagesHost& ChannelPagesHost() {
  static TChannelPagesHost none;
  return PagesHost ? *PagesHost : none;
}

// Runs Apply and lends the application the program's help file while the page is active. Overrides
// do their own work first and then call this one.
void TChannelPage::Notify(int code) {
  if (code == NCPN_APPLY) Apply();
  TApp* app = TApp::GetApp();
  // helpSwitched stops a second activation from saving the program's own help file as the one to
  // restore.
  if (code == NCPN_SETACTIVE && app && !helpSwitched) {
    savedHelpFile = app->GetHelpFile();
    app->SetHelpFile(ProgramHelpFile());
    helpSwitched = 1;
  } else if (code == NCPN_KILLACTIVE && app && helpSwitched) {
    app->SetHelpFile(savedHelpFile);
    helpSwitched = 0;
  }
}

INT_PTR CALLBACK TChannelPage::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, hence the tests of
  // page below.
  TChannelPage* page = (TChannelPage*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG:
      page = (TChannelPage*)lParam;
      SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)page);
      page->window = dialog;
      // Filling the controls in Init raises WM_COMMAND notifications; while this is set they are
      // not passed on as if the user had made them.
      page->initialising = 1;
      page->Init();
      page->initialising = 0;
      return TRUE;
    case WM_COMMAND:
      if (page && !page->initialising) page->Command(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      if (page) {
        NMHDR* hdr = (NMHDR*)lParam;
        int code = (int)hdr->code;
        if (code == NCPN_SETACTIVE || code == NCPN_KILLACTIVE || code == NCPN_APPLY || code == NCPN_RESET) {
          page->Notify(code);
          // A dialog procedure's return value only says that the message was handled. The answer
          // to the notification itself travels in DWLP_MSGRESULT, which must be set before
          // returning TRUE.
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
          return TRUE;
        }
      }
      return FALSE;
    case WM_HELP:
      // Taken: the program has no help viewer yet to show the page's topic.
      return TRUE;
    case WM_NCDESTROY:
      // Cleared before the delete so that a later message finds null instead of a dead object.
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      delete page;
      return FALSE;
  }
  return FALSE;
}

// --------------------------------------------------------------- Mode

TModeDlg::TModeDlg(NCHANNEL channel, HWND sheet) : TChannelPage(channel, QV_HELP_MODE) {
  (void)sheet;
  record.Load(channel);
  // Reads one byte less than the buffer holds: at most 159 characters, which leaves room for the
  // terminator in switchText.
  std::string text = ReadText(channel, GUID_QV_SWITCH_TEXT, sizeof switchText - 1);
  lstrcpynA(switchText, text.c_str(), sizeof switchText);
  ChannelUsageRecord usage = Usage();
  lastKind = usage.protocolKind;
  lastCapabilities = usage.protocolCapabilities;
}

void TModeDlg::Init() {
  Check(IDC_MODE_OPEN_PORT, record.openPort);
  int mode = record.initialMode;
  // A stored value outside 0 to 2 is shown as buffered. The value is an offset from IDC_MODE_TTY,
  // so 2 gives 898 + 2 = 900; the three button ids must stay consecutive.
  if (mode < 0 || mode > 2) mode = 2;
  CheckRadioButton(window, IDC_MODE_TTY, IDC_MODE_BUFFERED, IDC_MODE_TTY + mode);
  Check(IDC_MODE_SWITCH, record.switchOnText);
  Check(IDC_MODE_DIAGNOSTICS, record.showDiagnostics);
  char shown[40 + 8];
  MakePrintable(shown, switchText, 40);
  SetDlgItemTextA(window, IDC_MODE_SWITCH_TEXT, shown);
  Enable(IDC_MODE_SWITCH_TEXT, record.switchOnText);
  ApplyTargetType();
}

// For the TTY-only target type the three mode buttons are disabled and TTY is checked; for other
// types they are enabled and the present choice is kept.
void TModeDlg::ApplyTargetType() {
  if (Usage().targetType != QV_TARGET_TTY_ONLY) {
    for (int id = IDC_MODE_TTY; id <= IDC_MODE_BUFFERED; ++id) Enable(id, 1);
    return;
  }
  for (int id = IDC_MODE_TTY; id <= IDC_MODE_BUFFERED; ++id) Enable(id, 0);
  CheckRadioButton(window, IDC_MODE_TTY, IDC_MODE_BUFFERED, IDC_MODE_TTY);
}

void TModeDlg::FollowProtocol() {
  ChannelUsageRecord usage = Usage();
  // Leaves the user's choice alone unless the kind and the capabilities both differ from the
  // values last seen.
  if (usage.protocolKind == lastKind || usage.protocolCapabilities == lastCapabilities) return;
  lastKind = usage.protocolKind;
  lastCapabilities = usage.protocolCapabilities;
  CheckRadioButton(window, IDC_MODE_TTY, IDC_MODE_BUFFERED,
                   (usage.protocolCapabilities & 2) ? IDC_MODE_SETUP : IDC_MODE_BUFFERED);
}

void TModeDlg::Command(int id, unsigned code) {
  if (id == IDC_MODE_SWITCH && code == BN_CLICKED) Enable(IDC_MODE_SWITCH_TEXT, Checked(IDC_MODE_SWITCH));
}

void TModeDlg::Notify(int code) {
  if (code == NCPN_SETACTIVE) {
    // The order matters: FollowProtocol may check another button, and ApplyTargetType then has the
    // last word for a TTY-only target.
    FollowProtocol();
    ApplyTargetType();
  }
  // Must come before the base call, which runs Apply and reads the radio buttons.
  if (code == NCPN_APPLY) FollowProtocol();
  TChannelPage::Notify(code);
}

void TModeDlg::Apply() {
  record.openPort = Checked(IDC_MODE_OPEN_PORT);
  // Turns the buttons back into the offset Init used: TTY 0, setup 1, otherwise buffered 2.
  record.initialMode = Checked(IDC_MODE_TTY) ? 0 : Checked(IDC_MODE_SETUP) ? 1 : 2;
  record.switchOnText = Checked(IDC_MODE_SWITCH);
  record.showDiagnostics = Checked(IDC_MODE_DIAGNOSTICS);
  char typed[200] = "", decoded[200] = "";
  GetDlgItemTextA(window, IDC_MODE_SWITCH_TEXT, typed, sizeof typed);
  DecodeCharCodes(decoded, typed);
  // Cut to the 159 characters switchText can hold, so that the text compared, the text written and
  // the text remembered are the same.
  decoded[sizeof switchText - 1] = 0;
  if (strcmp(decoded, switchText)) {
    WriteText(channel, GUID_QV_SWITCH_TEXT, decoded);
    lstrcpynA(switchText, decoded, sizeof switchText);
    MarkChannelChanged(channel, CHG_SWITCH_TEXT);
  }
  record.Save(channel);
}

// ------------------------------------------------------------ Logging

TLoggingDlg::TLoggingDlg(NCHANNEL channel, HWND sheet, TSecurityState* security)
    : TChannelPage(channel, QV_HELP_LOGGING), security(security) {
  (void)sheet;
  // Matched by the decrement in the destructor; whichever holder lets go last deletes the shared
  // state.
  ++security->users;
  memset(static_cast<void*>(&record), 0, sizeof record);
  record.Load(channel);
}

TLoggingDlg::~TLoggingDlg() {
  if (--security->users == 0) delete security;
}

void TLoggingDlg::Init() {
  Check(IDC_LOG_NODE_PREFIX, record.nodePrefix);
  Check(IDC_LOG_DAILY, record.dailyLog);
  Check(IDC_LOG_RAW, record.rawData);
  // Takes the activation path once so that the boxes have the right enabled state from the start.
  Notify(NCPN_SETACTIVE);
}

void TLoggingDlg::Notify(int code) {
  if (code == NCPN_SETACTIVE) {
    // The first page to need the security choice loads it from the stored link settings. After
    // that the shared value rules, including a click on Links that has not been applied yet.
    if (!security->known) {
      ChannelPreferenceSettings links;
      links.Load(channel);
      security->high = links.highSecurity != 0;
      security->known = 1;
    }
    Enable(IDC_LOG_RAW, !security->high);
    Enable(IDC_LOG_NODE_PREFIX, Usage().targetType == QV_TARGET_NODE_ID);
  }
  TChannelPage::Notify(code);
}

void TLoggingDlg::Command(int id, unsigned code) {
  // Only ticking the raw data box asks for confirmation; unticking it passes without a question.
  if (id != IDC_LOG_RAW || code != BN_CLICKED || !Checked(IDC_LOG_RAW)) return;
  int answer = ShowMsgDlg("COMMERRDLG", window, QV_HELP_RAW_WARNING, "Tellarc - Warning", 8,
                          "The communication protocol driver will log all send and received data to the file "
                          "'RawLogx.log' in the default log directory, where x is the channel number.\n\n"
                          "Use this option for debugging purposes only!");
  // Any answer other than 8 takes the tick back. CheckDlgButton raises no BN_CLICKED, so this does
  // not come back here.
  if (answer != 8) Check(IDC_LOG_RAW, 0);
}

void TLoggingDlg::Apply() {
  unsigned bits = 0;
  int prefix = Checked(IDC_LOG_NODE_PREFIX), daily = Checked(IDC_LOG_DAILY);
  // Compared with the old record before it is overwritten below. A change of the raw data option
  // is saved but sets no change flag.
  if (daily != record.dailyLog) bits |= CHG_DAILY_LOG;
  if (prefix != record.nodePrefix) bits |= CHG_NODE_PREFIX;
  record.nodePrefix = prefix;
  record.dailyLog = daily;
  record.rawData = Checked(IDC_LOG_RAW);
  if (bits) MarkChannelChanged(channel, bits);
  record.Save(channel);
}

// -------------------------------------------------------------- Links

TLinkDlg::TLinkDlg(NCHANNEL channel, HWND sheet, TSecurityState* security)
    : TChannelPage(channel, QV_HELP_LINKS), security(security) {
  (void)sheet;
  ++security->users;
  record.Load(channel);
  std::string text = ReadText(channel, GUID_QV_SHORT_CMD_FILE, sizeof shortFile - 1);
  lstrcpynA(shortFile, text.c_str(), sizeof shortFile);
  ChannelUsageRecord usage = Usage();
  lastKind = usage.protocolKind;
  lastCapabilities = usage.protocolCapabilities;
}

TLinkDlg::~TLinkDlg() {
  if (--security->users == 0) delete security;
}

void TLinkDlg::Init() {
  // Skipped when the Logging page has already filled the shared state; the provider creates that
  // page first.
  if (!security->known) {
    security->high = record.highSecurity != 0;
    security->known = 1;
  }
  Check(IDC_LINK_SAVE_OUTPUT, record.saveOutput);
  Check(IDC_LINK_SAVE_INPUT, record.saveInput);
  Check(IDC_LINK_COMMON_TRAFFIC, record.commonTraffic);
  Check(IDC_LINK_HIGH_SECURITY, security->high);
  // A stored value of 2 fixes the choice: the box shows as ticked but cannot be changed, and Apply
  // leaves the 2 in place.
  Enable(IDC_LINK_HIGH_SECURITY, record.highSecurity != 2);
  // The position in this list is the stored phoneBookEntry, so the order must not change. An entry
  // outside 0 to 4, such as 7, is shown as "None".
  static const char* const lists[] = {"None", "Number", "Macro A", "Macro B", "Command"};
  for (const char* item : lists) SendDlgItemMessageA(window, IDC_LINK_PHONE_BOOK, CB_ADDSTRING, 0, (LPARAM)item);
  int entry = record.phoneBookEntry >= 0 && record.phoneBookEntry < 5 ? record.phoneBookEntry : 0;
  SendDlgItemMessageA(window, IDC_LINK_PHONE_BOOK, CB_SETCURSEL, entry, 0);
  SendDlgItemMessageA(window, IDC_LINK_SHORT_FILE, EM_LIMITTEXT, sizeof shortFile - 1, 0);
  SetDlgItemTextA(window, IDC_LINK_SHORT_FILE, shortFile);
}

void TLinkDlg::FollowProtocol() {
  ChannelUsageRecord usage = Usage();
  if (usage.protocolKind == lastKind || usage.protocolCapabilities == lastCapabilities) return;
  lastKind = usage.protocolKind;
  lastCapabilities = usage.protocolCapabilities;
  // Capability bit 2 wins over bit 0x100000: a value of 0x100002 selects entry 2, "Macro A",
  // 0x100000 alone selects "Number", and neither bit gives "None".
  int entry = (usage.protocolCapabilities & 2) ? 2 : (usage.protocolCapabilities & 0x100000) ? 1 : 0;
  SendDlgItemMessageA(window, IDC_LINK_PHONE_BOOK, CB_SETCURSEL, entry, 0);
}

void TLinkDlg::Notify(int code) {
  // Runs ahead of the base call because Apply, called from there, reads the list selection this
  // may change.
  if (code == NCPN_SETACTIVE || code == NCPN_APPLY) FollowProtocol();
  TChannelPage::Notify(code);
}

void TLinkDlg::Command(int id, unsigned code) {
  // Goes into the shared state at once, so the Logging page follows it when next activated; the
  // record itself waits for Apply.
  if (id == IDC_LINK_HIGH_SECURITY && code == BN_CLICKED) security->high = Checked(IDC_LINK_HIGH_SECURITY);
  if (id != IDC_LINK_BROWSE || code != BN_CLICKED) return;
  char path[MAX_PATH] = "";
  GetDlgItemTextA(window, IDC_LINK_SHORT_FILE, path, sizeof path);
  char directory[MAX_PATH] = "";
  // The host's default directory is asked for only when the edit names no file yet.
  if (!path[0]) ChannelPagesHost().DefaultDirectory(QV_FT_COMMAND, directory);
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window;
  // The filter list must end with two zero bytes; the literal's own terminator supplies the
  // second.
  dialog.lpstrFilter = "Command files (*.cmd)\0*.cmd\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrInitialDir = directory[0] ? directory : nullptr;
  dialog.lpstrTitle = "Tellarc - Select short command file";
  dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  // Cancelling returns false and leaves the edit as it was.
  if (GetOpenFileNameA(&dialog)) SetDlgItemTextA(window, IDC_LINK_SHORT_FILE, path);
}

void TLinkDlg::Apply() {
  unsigned bits = 0;
  if (record.highSecurity != 2) record.highSecurity = security->high ? 1 : 0;
  char path[MAX_PATH] = "";
  GetDlgItemTextA(window, IDC_LINK_SHORT_FILE, path, sizeof path);
  // The comparison ignores case, so a path that differs only in case sets no flag, though it is
  // still written below.
  if (lstrcmpiA(path, shortFile)) {
    bits |= CHG_SHORT_CMD_FILE;
    lstrcpynA(shortFile, path, sizeof shortFile);
  }
  WriteText(channel, GUID_QV_SHORT_CMD_FILE, path);
  int common = Checked(IDC_LINK_COMMON_TRAFFIC);
  if (common != record.commonTraffic) bits |= CHG_COMMON_TRAFFIC;
  record.commonTraffic = common;
  record.saveOutput = Checked(IDC_LINK_SAVE_OUTPUT);
  record.saveInput = Checked(IDC_LINK_SAVE_INPUT);
  int entry = (int)SendDlgItemMessageA(window, IDC_LINK_PHONE_BOOK, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL returns -1 when nothing is selected; that is stored as 0, "None".
  record.phoneBookEntry = entry < 0 ? 0 : entry;
  if (bits) MarkChannelChanged(channel, bits);
  record.Save(channel);
}

// ----------------------------------------------------------- DDE / COM

TDdeDlg::TDdeDlg(NCHANNEL channel, HWND sheet) : TChannelPage(channel, QV_HELP_DDE) {
  (void)sheet;
  record.Load(channel);
}

void TDdeDlg::Init() {
  // An unknown value is shown as the middle choice, on request. The buttons are consecutive, so
  // locking 2 gives 936 + 2 = 938, always.
  int locking = record.locking >= 0 && record.locking <= 2 ? record.locking : 1;
  CheckRadioButton(window, IDC_DDE_NEVER, IDC_DDE_ALWAYS, IDC_DDE_NEVER + locking);
  SetSpin(window, IDC_DDE_CLIENTS_SPIN, 0, 5);
  SetSpin(window, IDC_COM_CLIENTS_SPIN, 0, 5);
  SendDlgItemMessageA(window, IDC_DDE_CLIENTS, EM_LIMITTEXT, 1, 0);
  SendDlgItemMessageA(window, IDC_COM_CLIENTS, EM_LIMITTEXT, 1, 0);
  SetDlgItemInt(window, IDC_DDE_CLIENTS, record.maxDdeClients, FALSE);
  // The 0 shown with COM switched off is for display only; Apply skips the field then, so the
  // stored count survives.
  SetDlgItemInt(window, IDC_COM_CLIENTS, ComSwitchedOff ? 0 : record.maxComClients, FALSE);
  Enable(IDC_COM_CLIENTS, !ComSwitchedOff);
  Enable(IDC_COM_CLIENTS_SPIN, !ComSwitchedOff);
}

void TDdeDlg::Apply() {
  unsigned bits = 0;
  // A count the controls cannot hold leaves the word as it was.
  int dde = EditNumber(window, IDC_DDE_CLIENTS);
  // The edit accepts any single digit, so a typed 7 gets this far and is passed over.
  if (dde >= 0 && dde <= 5 && dde != record.maxDdeClients) {
    record.maxDdeClients = dde;
    bits |= CHG_DDE;
  }
  if (!ComSwitchedOff) {
    int com = EditNumber(window, IDC_COM_CLIENTS);
    if (com >= 0 && com <= 5 && com != record.maxComClients) {
      record.maxComClients = com;
      bits |= CHG_COM;
    }
  }
  int locking = Checked(IDC_DDE_NEVER) ? 0 : Checked(IDC_DDE_ALWAYS) ? 2 : 1;
  if (locking != record.locking) {
    record.locking = locking;
    // The locking choice concerns both kinds of client, so both flags are set.
    bits |= CHG_DDE | CHG_COM;
  }
  // Unlike the other pages, this one saves nothing when no value changed.
  if (!bits) return;
  record.Save(channel);
  MarkChannelChanged(channel, bits);
}

// ------------------------------------------------------------ provider

int WINAPI ChannelPagesProvider(NCHANNEL channel, HWND sheet) {
  // When the sheet has a protocol page, Mode goes under it as first child; otherwise it goes to
  // the end of the top level.
  HANDLE protocol = Nc.GetPropertyPage ? Nc.GetPropertyPage(sheet, NCPAGE_PROTOCOL) : nullptr;
  HANDLE root = (HANDLE)TVI_ROOT, last = (HANDLE)TVI_LAST, first = (HANDLE)TVI_FIRST;

  if (HWND page = (new TModeDlg(channel, sheet))->Create(sheet, "CHNLMODEDLG"))
    AddChannelPage(sheet, page, protocol ? protocol : root, protocol ? first : last, "Mode",
                   "Change channel mode settings");
  TSecurityState* security = new TSecurityState;
  // Without this extra count, a Logging page that fails to be created would take the count to 0
  // and delete the state before the Links page receives it.
  ++security->users;  // held until both pages exist
  if (HWND page = (new TLoggingDlg(channel, sheet, security))->Create(sheet, "CHNLLOGDLG"))
    AddChannelPage(sheet, page, root, last, "Logging", "Change log settings");
  HANDLE links = nullptr;
  if (HWND page = (new TLinkDlg(channel, sheet, security))->Create(sheet, "CHNLLINKDLG"))
    links = AddChannelPage(sheet, page, root, last, "Links", "Change channel link settings");
  // Drops the provider's own count. With both pages alive it goes from 3 to 2; with neither it
  // reaches 0 and the state is deleted here.
  if (--security->users == 0) delete security;
  if (HWND page = (new TDdeDlg(channel, sheet))->Create(sheet, "CHNLDDEDLG"))
    AddChannelPage(sheet, page, links ? links : root, last, "DDE / COM", "Change DDE and COM settings");
  // The plug-ins' pages go under "Links", then the appearance pages.
  TIOWin* win = GetChannelWindowOf(channel);
  // Without a Links page the plug-in pages go to the top level, and without a channel window the
  // number passed is -1.
  ChannelPagesHost().AddPluginPages(channel, sheet, links ? links : root, win ? win->Number() : -1);
  CreateAppearancePage(channel, sheet);
  return 1;
}

void RegisterChannelPageProviders(TChannelPagesHost* host) {
  // Set on each call, even when no callback can be registered, so the latest host is the one the
  // pages ask.
  PagesHost = host;
  static int targetDone = 0, channelDone = 0;
  if (!Nc.RegisterCallBack) return;
  // Each provider has its own flag, so a later call retries only a registration that failed and
  // does not repeat one that succeeded.
  if (!targetDone) targetDone = Nc.RegisterCallBack(NC_ORDER_TARGET_PAGES, TargetPagesProvider) != 0;
  if (!channelDone) channelDone = Nc.RegisterCallBack(NC_ORDER_CHANNEL_PAGES, ChannelPagesProvider) != 0;
}
