// The active-printout plug-in's handlers of the entry kit: element 0 of
// the record array holds the common definitions, element n channel n's,
// and every received line is offered to both.
#include <windows.h>

#include <string.h>

#include "plkit.h"
#include "plpage.h"
#include "plslots.h"
#include "printouts.h"
#include "setupdlg.h"

namespace {

// The callbacks share the state kept here. QvGetPluginInfo stores the host name, then QvInitPlugin
// makes the records and loads the common definitions. Channel notifications fill and clear the
// record of a channel, and received lines are handled with that record and the common one.
// QvDonePlugin stores the common table before it frees the records.
char HostName[64] = "";
HWND MainWindow = nullptr;
// The common definitions, then the channel slots.
TChannelSlots<PrintoutChannel, 1> Records;
char HelpPath[MAX_PATH] = "";

class TKitPrintoutHost : public TPrintoutHost {
 public:
  // Asks for the size first, then for the bytes. A missing property, a failed second call or a
  // size larger than the first gives an empty string.
  std::string GetTable(int channel) override {
    int size = QvGetProp(channel, &GUID_LIVEPRINT_TABLES, 0, nullptr, 0);
    if (size <= 0) return std::string();
    std::string value((size_t)size, '\0');
    int got = QvGetProp(channel, &GUID_LIVEPRINT_TABLES, 0, &value[0], size);
    value.resize(got > 0 && got <= size ? (size_t)got : 0);
    return value;
  }
  void PutTable(int channel, const std::string& value) override {
    // The length goes along because the table has NULs inside it.
    QvPutProp(channel, &GUID_LIVEPRINT_TABLES, 0, value.data(), (int)value.size());
  }
  void Message(void* window, const char* text, const ActivePrintout* printout) override {
    // Kind 1 (error), selected, with the message window brought up.
    QvUserMsg message = {sizeof message, 260, (DWORD)(DWORD_PTR)printout, "Active Printout", text, nullptr};
    QvAddUserMsg(window, &message);
  }
};
TKitPrintoutHost Host;

}  // namespace

int QvGetPluginInfo(PLInfo* info, const char* host) {
  if (!QvFillPluginInfo(info, host, "Active printout plug-in", 512, "Active Printouts=liveprint.hlp")) return 0;
  // Cuts a long name to 63 characters and always ends it with a NUL.
  lstrcpynA(HostName, host, sizeof HostName);
  return 1;
}

int QvInitPlugin(HINSTANCE, HWND mainWindow, DWORD) {
  MainWindow = mainWindow;
  Records.Make();
  QvHelpFilePath("liveprint.hlp", HelpPath, sizeof HelpPath);
  // Not a window, only a non-null mark that the record is in use.
  Records.OwnRecord().window = (void*)1;
  LoadDefinitions(Records.OwnRecord(), Host, 1);
  PrintoutView = AP_VIEW_BOTH;
  return 1;
}

int QvDonePlugin(DWORD) {
  // Storing comes before freeing, and is skipped if the records were never made.
  if (Records.Made()) StoreDefinitions(Records.OwnRecord(), Host);
  Records.Free(FreeDefinitions);
  return 1;
}

int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD) {
  PrintoutChannel* record = Records.Of(channel);
  if (!record) return 0;
  if (code == QVN_CHNLNEW) {
    // The old definitions are freed before the record is zeroed, or their pointers would be lost.
    FreeDefinitions(*record);
    memset(record, 0, sizeof *record);
    // Set before loading, since LoadDefinitions is given the channel only through the record.
    record->window = window;
    record->channel = channel;
    LoadDefinitions(*record, Host, 0);
  } else if (code == QVN_PROMPT) {
    // A prompt has no line end: it comes as this notification, not as a
    // received line.
    if (record->window) PromptReceived(*record, Records.OwnRecord());
  } else if (code == QVN_CHNLCLOSE) {
    FreeDefinitions(*record);
    // The null window makes later prompts and lines for this channel pass unhandled.
    memset(record, 0, sizeof *record);
  }
  return 0;
}

int QvHasReceived(int channel, const char* line, int kind) {
  PrintoutChannel* record = Records.Of(channel);
  if (record && record->window) HandleReceivedLine(*record, Records.OwnRecord(), line, kind, Host);
  return 0;
}

int QvCanAddPropertyPage(HWND parent, int channel) {
  // The first function fills a record as QVN_CHNLNEW does, but with the mark 1 for a window. The
  // page gets the common record too, as it edits both kinds.
  return AddChannelPage(
      Records, parent, channel,
      [](PrintoutChannel& record, int channel) {
        record.window = (void*)1;
        record.channel = channel;
        LoadDefinitions(record, Host, 0);
      },
      FreeDefinitions,
      [](PrintoutChannel* record, bool owned) {
        return new TSetupDlg(record, owned, &Records.OwnRecord(), Host, HelpPath, HostName);
      },
      "Active printouts", "Define which printouts to log");
}

// This and the next callback answer 1 whatever they are given.
int QvWillSend(int, const char*, int) { return 1; }
int QvErrorReceived(int, const char*, const char*, const char*, int) { return 1; }
