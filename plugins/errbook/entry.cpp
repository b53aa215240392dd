// The error-log plug-in's handlers of the entry kit: a record per channel
// slot that follows the lines of a command-file transmission and logs the
// commands the host reports a faulty reply for.
#include <windows.h>

#include <string.h>

#include "errlog.h"
#include "plkit.h"
#include "plpage.h"
#include "plslots.h"
#include "setupdlg.h"

namespace {

HWND MainWindow = nullptr;
TChannelSlots<ErrbookChannel> Records;
char HelpPath[MAX_PATH] = "";

// One object serves both sides: the log code sees it as TErrbookHost, the setup page as
// TErrbookStore. It holds no state of its own, so the single Host below does for all channels.
class TKitErrbookHost : public TErrbookHost, public TErrbookStore {
 public:
  bool ChannelInfo(void* window, QvChannelInfo& info) override { return QvGetChannelInfo(window, &info) != 0; }
  void Message(void* window, const char* text) override {
    // Kind 1 (error), selected, with the message window brought up.
    QvUserMsg message = {sizeof message, 260, 0, "Error log", text, nullptr};
    QvAddUserMsg(window, &message);
  }
  SYSTEMTIME Now() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
  }
  void PutSettings(int channel, const ErrbookSettings& settings) override {
    QvPutProp(channel, &GUID_ERRBOOK_SETTINGS, 0, &settings, sizeof settings);
  }
};
TKitErrbookHost Host;

// The size QvGetProp returns goes along with the bytes, because SettingsFrom takes the record at
// exactly 280 bytes; with another size the channel starts with logging off and an empty path.
ErrbookSettings ReadSettings(int channel) {
  ErrbookSettings stored = {};
  int size = QvGetProp(channel, &GUID_ERRBOOK_SETTINGS, 0, &stored, sizeof stored);
  return SettingsFrom(&stored, size);
}

int ReadTargetType(int channel) {
  DWORD target[11] = {};
  int size = QvGetProp(channel, &GUID_ERRBOOK_TARGET, 0, target, sizeof target);
  // The second word counts when at least 8 bytes were read. Otherwise the type is 0, for which
  // ChooseDelimiters picks "!" and ";".
  return size >= 8 ? (int)target[1] : 0;
}

void Open(ErrbookChannel& record, void* window, int channel) {
  OpenErrbookChannel(record, window, channel, ReadSettings(channel), ReadTargetType(channel));
}

}  // namespace

int QvGetPluginInfo(PLInfo* info, const char* host) {
  return QvFillPluginInfo(info, host, "Error log plug-in", 256, "Error log plug-in=errbook.hlp");
}

int QvInitPlugin(HINSTANCE, HWND mainWindow, DWORD) {
  MainWindow = mainWindow;
  QvHelpFilePath("errbook.hlp", HelpPath, sizeof HelpPath);
  Records.Make();
  return 1;
}

int QvDonePlugin(DWORD) {
  // CloseErrbookChannel is handed over as the clean-up because a record owns an open log file and
  // a heap-allocated reply buffer.
  Records.Free(CloseErrbookChannel);
  return 1;
}

int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD) {
  ErrbookChannel* record = Records.Of(channel);
  if (!record) return 0;
  switch (code) {
    case QVN_CHNLNEW: Open(*record, window, channel); break;
    case QVN_CHNLCLOSE: CloseErrbookChannel(*record); break;
    // A property change renews just the delimiters; the record's settings, its counts and an open
    // log stay as they are.
    case QVN_CHNLPROP: ChooseDelimiters(*record, ReadTargetType(channel)); break;
    case QVN_TRMSTART: ErrbookTransmissionStarted(*record, Host); break;
    case QVN_TRMSTOP: ErrbookTransmissionStopped(*record, Host); break;
    // A prompt has no line end: it comes as this notification.
    case QVN_PROMPT: ErrbookPrompt(*record); break;
  }
  return 0;
}

int QvWillSend(int channel, const char* line, int kind) {
  ErrbookChannel* record = Records.Of(channel);
  // A closed record has a null window and no reply buffer, so its lines are not followed. The
  // result is 1 either way.
  if (record && record->window) ErrbookLineSent(*record, line, kind, Host);
  return 1;
}

int QvHasReceived(int channel, const char* line, int kind) {
  ErrbookChannel* record = Records.Of(channel);
  if (record && record->window) ErrbookLineReceived(*record, line, kind);
  return 0;
}

int QvErrorReceived(int channel, const char*, const char*, const char*, int) {
  ErrbookChannel* record = Records.Of(channel);
  if (record && record->window) ErrbookFaultyReply(*record, Host);
  return 1;
}

int QvCanAddPropertyPage(HWND parent, int channel) {
  // A sheet's record gets the window value 1, which is not a real window but makes the record
  // count as open. Such a record is still filled from the channel's stored settings, and
  // CloseErrbookChannel releases it.
  return AddChannelPage(
      Records, parent, channel, [](ErrbookChannel& record, int channel) { Open(record, (void*)1, channel); },
      CloseErrbookChannel, [](ErrbookChannel* record, bool owned) { return new TSetupDlg(record, owned, Host, HelpPath); },
      "Error log", "Define how to log errors");
}
