// The monitor plug-in: the one plug-in object, which turns what the host
// reports into events for the live configuration and keeps that
// configuration in a property of channel 0.
#pragma once

#include "qvmodel.h"

class QvStorage;

class QvDll {
 public:
  virtual ~QvDll() = default;
};

class QvMonitorPlugin : public QvDll {
 public:
  QvMonitorPlugin();
  ~QvMonitorPlugin() override;
  virtual void DeleteDocument();
  virtual int RunMonitorDialog(QvStorage& store);
  virtual int LoadDocument(QvStorage* store);
  virtual int SaveDocument(QvStorage& store);
  virtual int OnTransmissionPaused(int channel, int how);
  virtual int OnTransmissionStopped(int channel, int how);
  virtual int Reserved7() { return 0; }
  virtual int Reserved8() { return 0; }
  virtual int OnCommandError(int channel, int word, const char* cause, const char* faultCode);
  virtual int OnTextReceived(int channel, const char* line);
  virtual int OnAlarm(int channel, const char* alarmClass, const char* category, const char* name);
  virtual int OnAlarmCeasing(int channel, const char* alarmClass, const char* category, const char* name);
  virtual int OnDdeExecute(int channel, const char* function, const char* parameters);
  virtual int OnPortClosed(int channel);
  virtual int OnPortError(int channel);
  // Offers the event to the live document and deletes it.
  virtual int Dispatch(QvEvent* event);

  QvEveMonDocument* Live() const { return live; }
  static QvMonitorPlugin* Instance();

 private:
  int Alarm(int channel, int on, const char* alarmClass, const char* category, const char* name);
  QvEveMonDocument* live = nullptr;
};

// The configuration's property: {C8888EE1-A9DD-11D1-B9D8-00A0C930D913},
// index 0 of channel 0.
extern const GUID GUID_MONITOR_CONFIGURATION;

// Class and category from an alarm header line ("... ALARM 123 A2/EQUIP ...").
int QvParseAlarmHeader(const char* line, char* category, char* alarmClass);

// The plug-in's state, for the tests that drive its handlers.
struct QvMonitorState {
  HWND mainWindow;
  int commandId;
  int disabled;
  QvStorage* store;
  // The property's bytes as read at start; kept until the user confirms a
  // configuration, so a failed load or a full store never loses them.
  int storeConfirmed;
};
QvMonitorState& QvMonitor();
