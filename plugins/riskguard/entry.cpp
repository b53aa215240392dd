// The command-check plug-in's handlers of the entry kit: a record per
// channel slot, opened and closed with the channel windows, and the check
// of every line the host is about to send.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "cmdcheck.h"
#include "plkit.h"
#include "plpage.h"
#include "plslots.h"
#include "pxapp.h"
#include "setupdlg.h"
#include "warndlg.h"

namespace {

const char kTitle[] = "Dangerous commands";
// Kind 1 (error), selected, with the message window brought to the front.
const DWORD kMessageKind = 261;

char HostName[64] = "";
HWND MainWindow = nullptr;
TChannelSlots<CheckChannel> Records;
char HelpPath[MAX_PATH] = "";

class TKitCheckHost : public TCheckHost {
 public:
  int GetProp(int channel, int index, char* buffer, int size) override {
    return QvGetProp(channel, &GUID_RISKGUARD_LISTS, index, buffer, size);
  }
  int PutProp(int channel, int index, const void* data, int size) override {
    return QvPutProp(channel, &GUID_RISKGUARD_LISTS, index, data, size);
  }
  void Message(void* window, const char* text) override {
    QvUserMsg message = {sizeof message, kMessageKind, 0, kTitle, text, nullptr};
    QvAddUserMsg(window, &message);
  }
};
TKitCheckHost Host;

// The dialog with the plug-in's help file as the application's while it
// runs; 1 for Transmit.
int AskOperator(CheckChannel& record, const DangerousCommandEntry* publicMatch,
                const DangerousCommandEntry* systemMatch) {
  TWarningDlg dialog(TWin::GetWin(MainWindow), record, publicMatch, systemMatch, HostName);
  char* oldHelp = TWin::HelpFile();
  TWin::HelpFile(HelpPath);
  int answer = dialog.Run(WARN_HELP_CONTEXT);
  TWin::HelpFile(oldHelp);
  return answer == 1 ? 1 : 0;
}

}  // namespace

int QvGetPluginInfo(PLInfo* info, const char* host) {
  if (!QvFillPluginInfo(info, host, "Dangerous commands plug-in", 512, "Dangerous commands=riskguard.hlp")) return 0;
  lstrcpynA(HostName, host, sizeof HostName);
  return 1;
}

int QvInitPlugin(HINSTANCE, HWND mainWindow, DWORD) {
  MainWindow = mainWindow;
  Records.Make();
  QvHelpFilePath("riskguard.hlp", HelpPath, sizeof HelpPath);
  return 1;
}

int QvDonePlugin(DWORD) {
  Records.Free(CloseCheckChannel);
  return 0;
}

int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD) {
  if (code == QVN_CHNLNEW) {
    if (CheckChannel* record = Records.Of(channel)) OpenCheckChannel(*record, window, channel, Host);
  } else if (code == QVN_CHNLCLOSE) {
    if (CheckChannel* record = Records.Of(channel)) CloseCheckChannel(*record);
  }
  return 0;
}

int QvWillSend(int channel, const char* line, int kind) {
  if (UncheckedSendKind(kind)) return 1;
  CheckChannel* record = Records.Of(channel);
  if (!record || !record->window) return 1;
  std::string name = CommandNameOf(line);
  if (name.empty()) return 1;
  const DangerousCommandEntry* publicMatch = record->publicList ? record->publicList->Lookup(name.c_str()) : nullptr;
  const DangerousCommandEntry* systemMatch = record->systemList ? record->systemList->Lookup(name.c_str()) : nullptr;
  if (!publicMatch && !systemMatch) return 1;
  if (!TApp::TheApp || !TWin::GetWin(MainWindow)) {
    // Nobody to ask: the line stays back, and the operator learns why.
    char text[2100];
    snprintf(text, sizeof text, "The dangerous command %s was not sent: there is no window to confirm it in",
             name.c_str());
    Host.Message(record->window, text);
    return 0;
  }
  return AskOperator(*record, publicMatch, systemMatch);
}

int QvErrorReceived(int, const char*, const char*, const char*, int) { return 1; }
int QvCanAddPropertyPage(HWND parent, int channel) {
  return AddChannelPage(
      Records, parent, channel,
      [](CheckChannel& record, int channel) { OpenCheckChannel(record, nullptr, channel, Host); }, CloseCheckChannel,
      [](CheckChannel* record, bool owned) { return new TSetupDlg(record, owned, Host, HelpPath, HostName); },
      "Dangerous cmds.", "Define dangerous MML commands");
}
int QvHasReceived(int, const char*, int) { return 0; }
