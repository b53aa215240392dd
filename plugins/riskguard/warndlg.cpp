/*
 * Puts up a modal warning about a command that matched a public entry, a system entry or both, and
 * ends with 1 to transmit or 2 to reject. The constructor keeps a reference to the caller's record
 * and bare pointers to the entries, so these must outlive the dialog, while the host name is
 * copied. InitDlg fills the controls from the static text builders, and Command then answers the
 * buttons. Where both entries exist, the system one is shown and the public one is reached through
 * the More button.
 */
#include "warndlg.h"

#include "plkit.h"

TWarningDlg::TWarningDlg(TWin* parent, const CheckChannel& record, const DangerousCommandEntry* publicMatch,
                         const DangerousCommandEntry* systemMatch, const char* hostName)
    : TModalDlg(QvModuleInstance(), "WARNINGDLG", parent, nullptr, CentreOnParent, CentreOnParent),
      record(record),
      publicMatch(publicMatch),
      systemMatch(systemMatch),
      host(hostName ? hostName : ""),
      title(TitleOf(hostName, systemMatch != nullptr)) {
  SetTitle(title.c_str());
}

std::string TWarningDlg::TitleOf(const char* hostName, bool system) {
  return std::string(hostName ? hostName : "") +
         (system ? " - Dangerous command (system warning)" : " - Dangerous command (public warning)");
}

std::string TWarningDlg::WarningOf(const DangerousCommandEntry* publicMatch,
                                   const DangerousCommandEntry* systemMatch) {
  // A system match hides the public text even when it has no warning of its own; the box is then
  // empty.
  std::string text;
  if (systemMatch)
    text = systemMatch->warning ? systemMatch->warning->text : "";
  else if (publicMatch)
    text = (publicMatch->warning ? publicMatch->warning->text : "") + "\r\n";
  return ExpandWarningBreaks(text, "\r\n");
}

std::string TWarningDlg::MoreInfoOf(const DangerousCommandEntry* publicMatch) {
  if (!publicMatch) return "";
  // Later lines of the warning start with two tabs, to stand under the first one's text.
  return "Command:\t" + publicMatch->command + "\n\nPublic warning:\t" +
         ExpandWarningBreaks(publicMatch->warning ? publicMatch->warning->text : "", "\n\t\t");
}

int TWarningDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  const DangerousCommandEntry* shown = systemMatch ? systemMatch : publicMatch;
  SetDlgItemTextA(IDC_WARN_COMMAND, shown ? shown->command.c_str() : "");
  SetDlgItemTextA(IDC_WARN_TEXT, WarningOf(publicMatch, systemMatch).c_str());
  // With only one match its text is already in the dialog, so More has nothing to add.
  EnableDlgItem(IDC_WARN_MORE, publicMatch && systemMatch);
  QvChannelInfo info = {};
  info.size = sizeof info;
  // The && skips canLookUp when the host call fails, which leaves the button disabled.
  EnableDlgItem(IDC_WARN_DOCS, QvGetChannelInfo(record.window, &info) && info.canLookUp);
  // The default button, not the warning's text, has the focus.
  return IDC_WARN_TRANSMIT;
}

int TWarningDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_WARN_TRANSMIT:
      EndDlg(1);
      return 1;
    case IDC_WARN_REJECT:
      EndDlg(2);
      return 1;
    case IDC_WARN_MORE:
      // The box gets the public title, whatever the dialog's own title says, because its text is
      // the public entry's.
      if (publicMatch)
        MessageBoxA(hWnd, MoreInfoOf(publicMatch).c_str(), TitleOf(host.c_str(), false).c_str(), MB_OK);
      return 1;
    case IDC_WARN_DOCS: {
      const DangerousCommandEntry* shown = systemMatch ? systemMatch : publicMatch;
      if (shown) QvShowDoc2(record.channel, shown->command.c_str(), 0, 7);
      return 1;
    }
    case IDC_WARN_HELP:
      Help(WARN_HELP_CONTEXT, HELP_CONTEXT);
      return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}
