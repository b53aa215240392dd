// The settings and pages that the telnet and SSH drivers share.
#include "prtstream.h"

#include <commctrl.h>
#include <prsht.h>
#include <string.h>

#include "prtconfig.h"
#include "sessdlg.h"

// All texts start empty and all switches off until the driver loads its record or its defaults.
TStreamSetup::TStreamSetup() {
  memset(&settings, 0, sizeof settings);
  memset(&node, 0, sizeof node);
}

TStreamSetup::~TStreamSetup() {}

namespace {

template <size_t N>
void Terminate(char (&field)[N]) {
  // A text that fills its field loses its last character: Host, with 80 bytes, keeps at most 79.
  field[N - 1] = 0;
}

// Any other value, such as "true" or "on", counts as off.
bool Switch(const char* value) { return strcmp(value, "1") == 0 || lstrcmpiA(value, "yes") == 0; }

bool HasDomain(const TStreamSetup& setup) { return setup.TargetType() == STREAM_TARGET_DOMAIN; }

// The prompt fields follow the box: filled and enabled when it is ticked;
// the domain prompt only for the target with a domain.
void ShowPrompts(TStreamSetup& setup, HWND page, bool on) {
  // Unticking blanks the fields on the page only. Ticking again fills them from the settings, so
  // prompts typed but not applied are lost.
  const TStreamPageLayout& ids = setup.PageLayout();
  const TStreamSettings& s = setup.settings;
  bool domain = on && HasDomain(setup);
  // The limit of 19 leaves room for the null in the 20-byte fields.
  PageSetText(page, ids.userPrompt, on ? s.UserPrompt : "", 19);
  PageSetText(page, ids.passwordPrompt, on ? s.PasswordPrompt : "", 19);
  PageSetText(page, ids.domainPrompt, domain ? s.DomainPrompt : "", 19);
  EnableDlgControl(page, ids.userPrompt, on);
  EnableDlgControl(page, ids.passwordPrompt, on);
  EnableDlgControl(page, ids.domainPrompt, domain);
  if (ids.userLabel) EnableDlgControl(page, ids.userLabel, on);
  if (ids.passwordLabel) EnableDlgControl(page, ids.passwordLabel, on);
  if (ids.domainLabel) EnableDlgControl(page, ids.domainLabel, domain);
}

// Pairs a check box with its setting through member pointers, so the Advanced page loads and
// stores from one table and the two directions cannot drift apart.
struct TTrafficBox {
  int TStreamPageLayout::*id;
  DWORD TStreamSettings::*field;
};
const TTrafficBox kTrafficBoxes[] = {
    {&TStreamPageLayout::addLF, &TStreamSettings::AddLF},
    {&TStreamPageLayout::filterCR, &TStreamSettings::FilterCR},
    {&TStreamPageLayout::translateRelease, &TStreamSettings::TranslateRelease},
    {&TStreamPageLayout::filterXonXoff, &TStreamSettings::FilterXonXoff},
};

}  // namespace

// A text field added to TStreamSettings needs its line here. NulChar is a single character and
// padding is kept as stored, so neither is ended.
void TerminateStreamTexts(TStreamSettings& s) {
  Terminate(s.Host);
  Terminate(s.TermType);
  Terminate(s.UserName);
  Terminate(s.UserPrompt);
  Terminate(s.PasswordPrompt);
  Terminate(s.DomainPrompt);
  Terminate(s.Domain);
}

bool StreamTrafficItem(const std::string& item, TStreamSettings& s, bool* valid) {
  static const struct {
    const char* key;
    DWORD TStreamSettings::*field;
  } switches[] = {{"traffic.addlf=", &TStreamSettings::AddLF},
                  {"traffic.filtercr=", &TStreamSettings::FilterCR},
                  {"traffic.filterxonxoff=", &TStreamSettings::FilterXonXoff},
                  {"traffic.translaterelease=", &TStreamSettings::TranslateRelease}};
  for (const auto& sw : switches) {
    // The match is case-sensitive. Each key ends in "=", so a longer name that merely begins like
    // a key does not match.
    if (item.compare(0, strlen(sw.key), sw.key) != 0) continue;
    char value[20];
    *valid = ConfigTextItem(item, sw.key, value, sizeof value);
    // A refused value leaves the setting as it was, but the item still counts as recognised.
    if (*valid) s.*sw.field = Switch(value);
    return true;
  }
  // *valid is not written on this path.
  return false;
}

// Fills the fields once, refreshes what is enabled at each activation, and stores on apply. The
// window procedure goes through PageChannelObject, so channel and setup are the same driver
// object.
INT_PTR StreamSetupPage(TBaseChannel& channel, TStreamSetup& setup, HWND page, UINT message, WPARAM,
                        LPARAM lParam) {
  const TStreamPageLayout& ids = setup.PageLayout();
  if (PageHelpMessage(page, channel.AppWindow, message, lParam, ids.setupHelp)) return TRUE;
  UINT code = PageSheetCode(message, lParam);
  TStreamSettings& s = setup.settings;
  // Activation only renews the enabled state. Filling the fields again would throw away what the
  // user typed before visiting another page.
  if (message == WM_INITDIALOG || code == (UINT)PSN_SETACTIVE) {
    if (message == WM_INITDIALOG) {
      PageSetText(page, ids.host, s.Host, 79);
      SetDlgItemInt(page, ids.port, s.Port, FALSE);
      SendDlgItemMessageA(page, ids.port, EM_LIMITTEXT, 6, 0);
      PageSetText(page, ids.termType, s.TermType, 15);
      PageSetText(page, ids.nodeA, setup.node.NodeA, 79);
      PageSetText(page, ids.nodeB, setup.node.NodeB, 79);
    }
    bool editable = !setup.FixedDestination();
    for (int id : {ids.host, ids.port, ids.termType}) EnableDlgControl(page, id, editable);
    setup.ShowTargetType(page, ids.setupDialog);
    return message == WM_INITDIALOG ? TRUE : PageHandled(page);
  }
  if (code == (UINT)PSN_APPLY) {
    if (!setup.FixedDestination()) {
      setup.ShowTargetType(page, ids.setupDialog);
      BOOL ok = FALSE;
      UINT port = GetDlgItemInt(page, ids.port, &ok, FALSE);
      // Text that is no number, or a number above 65535, keeps the stored port without a message:
      // with 23 stored, an entry of 70000 leaves 23.
      if (!ok || port > 65535) port = s.Port;
      char host[sizeof s.Host];
      PageReadText(page, ids.host, host);
      // Must be worked out before the settings are overwritten, or old and new would always be
      // equal. The host comparison is case-sensitive, so a change of case alone counts as a new
      // destination.
      bool changed = channel.State != PRT_CLOSED && (port != s.Port || strcmp(host, s.Host) != 0);
      s.Port = port;
      // PageReadText zeroed the whole buffer first, so copying the full field carries no stray
      // bytes into the stored record.
      memcpy(s.Host, host, sizeof host);
      PageReadText(page, ids.termType, s.TermType);
      PageReadText(page, ids.nodeA, setup.node.NodeA);
      PageReadText(page, ids.nodeB, setup.node.NodeB);
      // Saved before the driver is told, so DestinationApplied runs with the new settings already
      // handed to storage.
      setup.SaveSettings();
      setup.DestinationApplied(changed);
    }
    return PageHandled(page);
  }
  return FALSE;
}

// The prompts follow the login box, and the target type and a fixed destination can each overrule
// it.
INT_PTR StreamLoginPage(TBaseChannel& channel, TStreamSetup& setup, HWND page, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  const TStreamPageLayout& ids = setup.PageLayout();
  if (PageHelpMessage(page, channel.AppWindow, message, lParam, ids.loginHelp)) return TRUE;
  UINT code = PageSheetCode(message, lParam);
  // Activation does not return here; it runs on to the FALSE at the end, while WM_INITDIALOG
  // continues with filling the controls.
  if (message == WM_INITDIALOG || code == (UINT)PSN_SETACTIVE) setup.ShowTargetType(page, ids.loginDialog);
  bool forbidden = setup.TargetType() == STREAM_TARGET_NO_LOGIN;
  bool fixed = setup.FixedDestination();
  TStreamSettings& s = setup.settings;
  if (message == WM_INITDIALOG) {
    bool on = s.ShowLoginDialog && !forbidden;
    SetDlgCheck(page, ids.showLogin, on);
    EnableDlgControl(page, ids.showLogin, !forbidden && !fixed);
    // A fixed destination still shows the box as stored, but its prompt fields stay blank and
    // disabled.
    ShowPrompts(setup, page, on && !fixed);
    // The target type has the last word on the login controls.
    setup.ShowTargetType(page, ids.loginDialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == ids.showLogin && HIWORD(wParam) == BN_CLICKED) {
    ShowPrompts(setup, page, GetDlgCheck(page, ids.showLogin) && !fixed && !forbidden);
    return TRUE;
  }
  if (code == (UINT)PSN_APPLY) {
    if (!fixed) {
      // Applying with a target that forbids login stores the box as off, even if it was on before.
      s.ShowLoginDialog = GetDlgCheck(page, ids.showLogin) && !forbidden;
      // With the box off, the stored prompts and detect switches are left alone, so ticking it
      // later brings the old prompts back.
      if (s.ShowLoginDialog) {
        PageReadText(page, ids.userPrompt, s.UserPrompt);
        PageReadText(page, ids.passwordPrompt, s.PasswordPrompt);
        // Without domainPromptAlways, a target that has no domain keeps its stored domain prompt,
        // which ShowPrompts blanked on the page; reading the field would overwrite it.
        if (ids.domainPromptAlways || HasDomain(setup)) PageReadText(page, ids.domainPrompt, s.DomainPrompt);
        // An empty prompt switches detection off for its own step: a user prompt of "login:" with
        // no password prompt gives 1 and 0.
        s.DetectUser = s.UserPrompt[0] != 0;
        s.DetectPassword = s.PasswordPrompt[0] != 0;
        // Follows the target type alone, so it is set even when the domain prompt is empty.
        s.DetectDomain = HasDomain(setup);
      }
      setup.SaveSettings();
    }
    return PageHandled(page);
  }
  return FALSE;
}

// Fills the boxes once at WM_INITDIALOG and reads them only on apply, so switching between pages
// keeps unsaved ticks.
INT_PTR StreamAdvancedPage(TBaseChannel& channel, TStreamSetup& setup, HWND page, UINT message, WPARAM,
                           LPARAM lParam) {
  const TStreamPageLayout& ids = setup.PageLayout();
  if (PageHelpMessage(page, channel.AppWindow, message, lParam, ids.advancedHelp)) return TRUE;
  if (message == WM_INITDIALOG) {
    for (const TTrafficBox& box : kTrafficBoxes) {
      // Any nonzero stored value shows as ticked, and applying writes it back as exactly 1.
      SetDlgCheck(page, ids.*box.id, setup.settings.*box.field != 0);
      EnableDlgControl(page, ids.*box.id, !setup.FixedDestination());
    }
    return TRUE;
  }
  if (PageSheetCode(message, lParam) == (UINT)PSN_APPLY) {
    // With a fixed destination nothing is read or saved, yet the sheet still gets its answer, so
    // the page does not hold up the others.
    if (!setup.FixedDestination()) {
      for (const TTrafficBox& box : kTrafficBoxes) setup.settings.*box.field = GetDlgCheck(page, ids.*box.id) ? 1 : 0;
      setup.SaveSettings();
    }
    return PageHandled(page);
  }
  return FALSE;
}
