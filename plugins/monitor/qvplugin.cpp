// The monitor plug-in's object and the handlers the entry kit forwards to.
#include "qvplugin.h"

#include <stdio.h>
#include <string.h>

#include "plkit.h"
#include "qvdrivers.h"
#include "qverrbook.h"
#include "qvevents.h"
#include "qvmondlg.h"
#include "qvstorage.h"

// Configuration bytes travel from the host's property into State.store in QvInitPlugin, from there
// into the live document on notification 1, and after a confirmed dialog through a fresh store in
// MonitoringCommand back to the property in QvDonePlugin. The event handlers reach the one plug-in
// object through Designated and build a QvEvent for each report, which Dispatch offers to the live
// document and frees. State.disabled stops the reports made by QvNotifyPlugin, QvHasReceived,
// QvErrorReceived and QvDdeExecute, while loading and the channel windows carry on.
const GUID GUID_MONITOR_CONFIGURATION = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

namespace {

const int kStoreSize = 65536;

QvMonitorPlugin* Designated = nullptr;
QvMonitorState State = {nullptr, -1, 0, nullptr, 0};
char HelpFileName[128] = "monitor.hlp";
// The last received line and its kind.
char PreviousLine[2000];
int PreviousKind = 0;

void ReadHelpFileName() {
  QvString value;
  if (value.ReadRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Monitor", "helpfile") &&
      !value.IsEmpty())
    lstrcpynA(HelpFileName, value.Text(), sizeof HelpFileName);
  else
    strcpy(HelpFileName, "monitor.hlp");
}

// A null text becomes "" and a long one is cut to size - 1 characters, because lstrcpynA counts
// the terminator in its limit.
void Copy(char* out, size_t size, const char* text) {
  lstrcpynA(out, text ? text : "", (int)size);
}

// The one plug-in object of the library.
QvMonitorPlugin ThePlugin;

}  // namespace

QvMonitorState& QvMonitor() { return State; }

QvMonitorPlugin* QvMonitorPlugin::Instance() { return Designated; }

QvMonitorPlugin::QvMonitorPlugin() {
  if (Designated) MessageBoxA(nullptr, "Only one instance of Monitor Plugin is allowed !", nullptr, MB_OK);
  Designated = this;
  QvChannelTable();
}

QvMonitorPlugin::~QvMonitorPlugin() {
  // The constructor lets a newer object take Designated over, so an older one must not clear it on
  // its way out.
  if (Designated == this) Designated = nullptr;
  delete live;
  live = nullptr;
}

void QvMonitorPlugin::DeleteDocument() {
  delete live;
  // Dispatch and SaveDocument test live, so while it is null events are freed without being
  // offered and a save answers 0.
  live = nullptr;
}

// After a failed load live still points at the new document, so QvNotifyPlugin calls again with a
// null store, which stops after Clear and leaves an empty one.
int QvMonitorPlugin::LoadDocument(QvStorage* store) {
  ReadHelpFileName();
  DeleteDocument();
  live = new QvEveMonDocument;
  if (!live->Clear()) return 0;
  if (!store) return 1;
  int loaded = live->Load(*store);
  if (!loaded) QV_TRACE("stored component at byte %d could not be loaded", store->Position());
  return loaded;
}

int QvMonitorPlugin::SaveDocument(QvStorage& store) { return live ? live->Save(store) : 0; }

// The dialog edits a separate document loaded from the store, so cancelling needs no undo: the
// live one is replaced only after IDOK. The caller must rewind the store first, because reading
// goes on from its position.
int QvMonitorPlugin::RunMonitorDialog(QvStorage& store) {
  QvEveMonDocument* edited = new QvEveMonDocument;
  if (!edited->Clear()) {
    delete edited;
    return 0;
  }
  if (!edited->Load(store)) edited->Clear();
  TWin* parent = State.mainWindow ? TWin::GetWin(State.mainWindow) : nullptr;
  QvMonitorDialog dialog(parent, *edited, State.disabled);
  if (!parent && State.mainWindow) TDialog::SetDlgPos(nullptr, State.mainWindow, TDialog::KeepPos, TDialog::KeepPos);
  int answer = dialog.Run(State.commandId > 0 ? State.commandId : 130);
  if (answer != IDOK) {
    delete edited;
    return 0;
  }
  delete live;
  live = edited;
  return 1;
}

int QvMonitorPlugin::Dispatch(QvEvent* event) {
  int ran = live ? live->Dispatch(*event) : 0;
  // The event is freed whether or not a live document took it, so callers must pass one made with
  // new and not touch it afterwards.
  delete event;
  return ran;
}

int QvMonitorPlugin::OnTransmissionPaused(int channel, int how) {
  QvEvent1* event = new QvEvent1;
  event->SetChannel(channel);
  event->paused = 1;
  event->finished = 0;
  // Exactly one of the two flags is set: how 1 gives automatically 1 and byUser 0, any other
  // value, such as 2, the reverse.
  event->automatically = how == 1;
  event->byUser = how != 1;
  return Dispatch(event);
}

int QvMonitorPlugin::OnTransmissionStopped(int channel, int how) {
  QvEvent1* event = new QvEvent1;
  event->SetChannel(channel);
  event->paused = 0;
  event->finished = 1;
  event->automatically = how == 1;
  event->byUser = how != 1;
  return Dispatch(event);
}

int QvMonitorPlugin::OnCommandError(int channel, int word, const char* cause, const char* faultCode) {
  QvEvent2* event = new QvEvent2;
  event->SetChannel(channel);
  event->unused = word;
  event->cause.Assign(cause ? cause : "");
  // A null fault code leaves the event's own initial value, unlike a null cause, which becomes an
  // empty text.
  if (faultCode) event->faultCode.Assign(faultCode);
  return Dispatch(event);
}

int QvMonitorPlugin::OnTextReceived(int channel, const char* line) {
  QvEvent3* event = new QvEvent3;
  event->SetChannel(channel);
  event->receivedText.Assign(line ? line : "");
  return Dispatch(event);
}

int QvMonitorPlugin::Alarm(int channel, int on, const char* alarmClass, const char* category, const char* name) {
  QvEvent4* event = new QvEvent4;
  event->SetChannel(channel);
  event->alarm = on;
  event->alarmClass.Assign(alarmClass ? alarmClass : "");
  event->category.Assign(category ? category : "");
  event->alarmName.Assign(name ? name : "");
  return Dispatch(event);
}

int QvMonitorPlugin::OnAlarm(int channel, const char* c, const char* g, const char* n) { return Alarm(channel, 1, c, g, n); }

int QvMonitorPlugin::OnAlarmCeasing(int channel, const char* c, const char* g, const char* n) {
  return Alarm(channel, 0, c, g, n);
}

int QvMonitorPlugin::OnDdeExecute(int channel, const char* function, const char* parameters) {
  QvEvent5* event = new QvEvent5;
  event->SetChannel(channel);
  event->function.Assign(function ? function : "");
  event->parameters.Assign(parameters ? parameters : "");
  return Dispatch(event);
}

int QvMonitorPlugin::OnPortClosed(int channel) {
  QvEvent6* event = new QvEvent6;
  event->SetChannel(channel);
  event->portClosed = 1;
  event->portError = 0;
  return Dispatch(event);
}

int QvMonitorPlugin::OnPortError(int channel) {
  QvEvent6* event = new QvEvent6;
  event->SetChannel(channel);
  event->portClosed = 0;
  event->portError = 1;
  return Dispatch(event);
}

// The alarm number is skipped whole, with its blanks: a fixed three-place
// skip would eat the class of a one-digit number and keep a digit of a
// four-digit one.
int QvParseAlarmHeader(const char* line, char* category, char* alarmClass) {
  category[0] = 0;
  alarmClass[0] = 0;
  const char* at = line ? strstr(line, "ALARM ") : nullptr;
  if (!at) return 0;
  at += 6;
  if (strncmp(at, "CEASING ", 8) == 0) at += 8;
  while (*at >= '0' && *at <= '9') ++at;
  while (*at == ' ') ++at;
  // 16-byte buffers: longer words are cut.
  size_t n = 0;
  while (at[n] && at[n] != '/') ++n;
  // For "A2/EQUIP" n is 2 and the limit 3, two characters and the terminator; from 15 characters
  // on the limit is 16 and the first 15 stay.
  lstrcpynA(alarmClass, at, (int)(n < 15 ? n + 1 : 16));
  at += n;
  // Without a slash the class has taken the rest of the line; the category stays empty and the
  // result is still 1.
  if (!*at) return 1;
  ++at;
  n = 0;
  while (at[n] && at[n] != ' ') ++n;
  lstrcpynA(category, at, (int)(n < 15 ? n + 1 : 16));
  return 1;
}

// ------------------------------------------------------------------ handlers

int QvGetPluginInfo(PLInfo* info, const char* host) {
  // Comparing 8 bytes takes in the terminator, so only the exact name matches and "Tellarc2" is
  // refused. The size test vouches for the 32 bytes cleared next.
  if (!Designated || !info || info->size < 32 || !host || memcmp(host, "Tellarc", 8) != 0) return 0;
  memset(info, 0, 32);
  info->name = "Monitoring plug-in";
  info->apiVersion = 1280;
  info->version = 512;
  info->copyright = "";
  info->help = "Monitoring Help=monitor.hlp";
  return 1;
}

namespace {

HBITMAP ButtonBitmap(int id) { return LoadBitmapA(QvModuleInstance(), MAKEINTRESOURCEA(id)); }

}  // namespace

int QvInitPlugin(HINSTANCE, HWND mainWindow, DWORD) {
  if (!Designated) return 0;
  State.mainWindow = mainWindow;
  int id = QvGetFreeValue(2);
  State.commandId = id ? id : -1;
  if (id) {
    QvPluginMenu menu = {};
    menu.size = sizeof menu;
    menu.id = (DWORD)id;
    menu.target = 6;
    menu.position = -1;
    menu.text = "&Monitoring";
    menu.prompt = "Activate monitoring dialog box";
    QvNewMenu(&menu);
    QvPluginMenu button = {};
    button.size = sizeof button;
    button.id = (DWORD)id;
    button.target = 14;
    button.position = -1;
    button.text = "Monitoring";
    for (int i = 0; i < 3; ++i) button.bitmaps[i] = ButtonBitmap(608 + i);
    QvNewMenu(&button);
  }
  int size = QvGetProp(0, &GUID_MONITOR_CONFIGURATION, 0, nullptr, 0);
  // Without a property the store stays null, and MonitoringCommand makes one when the dialog is
  // first asked for.
  if (size <= 0) return 1;
  char* bytes = new char[size];
  int got = QvGetProp(0, &GUID_MONITOR_CONFIGURATION, 0, bytes, size);
  State.store = new QvStorage(bytes, got > 0 && got <= size ? got : size);
  State.storeConfirmed = 0;
  delete[] bytes;
  return 1;
}

int QvDonePlugin(DWORD) {
  if (!State.store) return 1;
  // Only a configuration the user confirmed is written: the property's own
  // bytes stay when they failed to load or the store ran out of room.
  if (State.storeConfirmed) {
    int used = State.store->CopyOut(nullptr, kStoreSize, 1);
    // CopyOut caps its count at kStoreSize, so a count of 65536 could stand for a cut one; the
    // largest configuration written is 65535 bytes.
    if (used < kStoreSize) {
      char* bytes = new char[used ? used : 1];
      State.store->CopyOut(bytes, used, 1);
      QvPutProp(0, &GUID_MONITOR_CONFIGURATION, 0, used ? bytes : nullptr, used);
      delete[] bytes;
    } else {
      QV_TRACE("QvDonePlugin: store failed, buffer too short (%d)", kStoreSize);
    }
  }
  delete State.store;
  State.store = nullptr;
  return 1;
}

namespace {

int MonitoringCommand() {
  if (!State.store) {
    QV_TRACE("QVN_COMMAND: plugin not initialized");
    // A new store holds only zero bytes, on which ReadInt fails; when Load reports a failure,
    // RunMonitorDialog shows an empty configuration.
    State.store = new QvStorage(kStoreSize);
  }
  // Reading and writing share one position, which earlier use may have moved; Rewind also clears a
  // failure flag that would make ReadInt and ReadString answer 0.
  State.store->Rewind();
  if (!Designated->RunMonitorDialog(*State.store)) return 0;
  // Saving into a second store keeps the old bytes whole until the new ones are known to be
  // complete.
  QvStorage* saved = new QvStorage(kStoreSize);
  int result = Designated->SaveDocument(*saved);
  // Failed() is tested as well as the result, since a write that did not fit sets the flag and a
  // later, shorter one can still succeed.
  if (result && !saved->Failed()) {
    delete State.store;
    State.store = saved;
    State.storeConfirmed = 1;
  } else {
    // The edited document stays live; the old store keeps the property.
    delete saved;
    if (result) QV_TRACE("the configuration does not fit its store and was not kept");
    result = 0;
  }
  return result;
}

}  // namespace

int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD extra) {
  if (!Designated) return 0;
  switch (code) {
    case 1:
      if (!Designated->LoadDocument(State.store)) {
        QV_TRACE("loading failed");
        // The store keeps the property's bytes; the live document is empty.
        Designated->LoadDocument(nullptr);
      }
      return 0;
    case 2:
      Designated->DeleteDocument();
      return 0;
    case 3:
      // The range check keeps any other channel number from indexing the table.
      if (channel >= 1 && channel <= 99) QvChannelTable()[channel].window = window;
      return 0;
    case 4:
      if (channel >= 1 && channel <= 99) QvChannelTable()[channel].window = nullptr;
      return 0;
    case 6:
      return extra == 0 && !State.disabled ? Designated->OnPortClosed(channel) : 0;
    case 21:
      return State.disabled ? 0 : Designated->OnTransmissionStopped(channel, (int)extra);
    case 22:
      return State.disabled ? 0 : Designated->OnTransmissionPaused(channel, (int)extra);
    case 26:
      return (int)extra == State.commandId ? MonitoringCommand() : 0;
    case 27:
      if ((int)extra == State.commandId) QvHelp(QvCurrentHelpContext, HELP_CONTEXT);
      return 0;
  }
  return 0;
}

// An alarm spans two lines: one of kind 4 or 5 carries the header, and the line after it the name.
// After "ALARM 123 A2/EQUIP" of kind 4, the line "  MAINS FAILURE" leads to OnAlarm with "A2",
// "EQUIP" and "MAINS FAILURE"; after kind 5 it is OnAlarmCeasing. The result is 1 when the live
// document answered non-zero to either event.
int QvHasReceived(int channel, const char* line, int kind) {
  if (!Designated || State.disabled) return 0;
  int result = 0;
  if (kind != 3 && Designated->OnTextReceived(channel, line)) result = 1;
  if (PreviousKind == 4 || PreviousKind == 5) {
    char alarmClass[16], category[16];
    QvParseAlarmHeader(PreviousLine, category, alarmClass);
    const char* name = line ? line : "";
    while (*name == ' ') ++name;
    char cut[2000];
    Copy(cut, sizeof cut, name);
    int ran = PreviousKind == 4 ? Designated->OnAlarm(channel, alarmClass, category, cut)
                                : Designated->OnAlarmCeasing(channel, alarmClass, category, cut);
    if (ran) result = 1;
  }
  // Stored last, because the block above still needs the line before this one.
  Copy(PreviousLine, sizeof PreviousLine, line);
  PreviousKind = kind;
  return result;
}

int QvErrorReceived(int channel, const char*, const char* command, const char* fault, int) {
  if (Designated && !State.disabled) Designated->OnCommandError(channel, 0, command, fault);
  return 1;
}

int QvDdeExecute(DWORD channel, DWORD function, DWORD parameter) {
  if (!Designated || State.disabled) return 0;
  return Designated->OnDdeExecute((int)channel, (const char*)function, (const char*)parameter) ? 0x8000 : 0;
}

int QvWillSend(int, const char*, int) { return 1; }
int QvPluginWindowProc(DWORD) { return 0; }
int QvLineAttr2(const char*, DWORD*, DWORD, DWORD) { return 0; }
int QvCanAddPropertyPage(HWND, int) { return 0; }
int QvDdeRequest(DWORD, DWORD, DWORD) { return 0; }

// Raised whether or not monitoring is disabled.
extern "C" int WINAPI QvDispatchEvent(QvEventDriverRecord* record, void* data) {
  if (!Designated || !record || !data) return 0;
  return Designated->Dispatch(new QvEventX(record, data));
}
