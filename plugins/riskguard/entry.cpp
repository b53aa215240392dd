// The command-check plug-in's handlers of the entry kit: a record per
// channel slot, opened and closed with the channel windows, and the check
// of every line the host is about to send.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "cmdcheck.h"
#include "plkit.h"
#include "pxapp.h"
#include "warndlg.h"

namespace {

const char kTitle[] = "Dangerous commands";
// Kind 1 (error), selected, with the message window brought to the front.
const DWORD kMessageKind = 261;

char HostName[64] = "";
HWND MainWindow = nullptr;
CheckChannel* Records = nullptr;
int RecordCount = 0;
char HelpPath[MAX_PATH] = "";

class TKitCheckHost : public TCheckHost {
 public:
  int GetProp(int channel, int index, char* buffer, int size) override {
    return QvGetProp(channel, &GUID_RISKGUARD_LISTS, index, buffer, size);
  }
  void Message(void* window, const char* text) override {
    QvUserMsg message = {sizeof message, kMessageKind, 0, kTitle, text, nullptr};
    QvAddUserMsg(window, &message);
  }
};
TKitCheckHost Host;

CheckChannel* RecordOf(int channel) {
  if (!Records || channel < 1 || channel > RecordCount) return nullptr;
  return &Records[channel - 1];
}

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
  if (!host || strcmp(host, "Tellarc") != 0) return 0;
  lstrcpynA(HostName, host, sizeof HostName);
  info->name = "Dangerous commands plug-in";
  info->apiVersion = QV_PLUGIN_API;
  info->version = 512;
  info->flags = 0;
  info->zero = 0;
  info->copyright = "";
  info->help = "Dangerous commands=riskguard.hlp";
  return 1;
}

int QvInitPlugin(HINSTANCE, HWND mainWindow, DWORD) {
  MainWindow = mainWindow;
  RecordCount = QvGetFreeValue(5);
  if (RecordCount < 0) RecordCount = 0;
  Records = new CheckChannel[RecordCount ? RecordCount : 1]();
  // Beside the host program.
  GetModuleFileNameA(nullptr, HelpPath, sizeof HelpPath);
  char* slash = strrchr(HelpPath, '\\');
  if (slash)
    slash[1] = 0;
  else
    HelpPath[0] = 0;
  strncat(HelpPath, "riskguard.hlp", sizeof HelpPath - strlen(HelpPath) - 1);
  return 1;
}

int QvDonePlugin(DWORD) {
  for (int n = 0; Records && n < RecordCount; ++n) CloseCheckChannel(Records[n]);
  delete[] Records;
  Records = nullptr;
  RecordCount = 0;
  return 0;
}

int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD) {
  if (code == QVN_CHNLNEW) {
    if (CheckChannel* record = RecordOf(channel)) OpenCheckChannel(*record, window, channel, Host);
  } else if (code == QVN_CHNLCLOSE) {
    if (CheckChannel* record = RecordOf(channel)) CloseCheckChannel(*record);
  }
  return 0;
}

int QvWillSend(int channel, const char* line, int kind) {
  if (UncheckedSendKind(kind)) return 1;
  CheckChannel* record = RecordOf(channel);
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
int QvCanAddPropertyPage(HWND, int) { return 0; }
int QvPluginWindowProc(DWORD) { return 0; }
int QvHasReceived(int, const char*, int) { return 0; }
int QvLineAttr2(const char*, DWORD*, DWORD, DWORD) { return 0; }
int QvDdeRequest(DWORD, DWORD, DWORD) { return 0; }
int QvDdeExecute(DWORD, DWORD, DWORD) { return 0; }
int QvScriptEvent(QvScriptContext*, int) { return 0; }
int QvScriptSend(QvScriptContext*, const char*, int) { return 0; }
int QvScriptCheck(QvScriptContext*) { return 0; }
int QvScriptReceived(QvScriptContext*, const char*, int) { return 0; }
int QvScriptLabel(DWORD, DWORD, DWORD, DWORD) { return 0; }
int QvScriptBreakPoint(QvScriptContext*, DWORD) { return 0; }
int QvScriptHelp(const char*) { return 0; }
